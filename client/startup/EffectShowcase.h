#pragma once
// The demo's tour of post-processing looks on the scene's global volume: the two-strip film look,
// a 3 x 3 edge detector, digital stripes, hexagon pixelation and the aurora vignette, one after
// the other every `interval` frames (then round again), each switch on the log as
// "fishclient: effect <component>".
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"

namespace ROZazuvi::startup {

class EffectShowcase : public engine::Behaviour {
public:
    int interval = 20;
    // The component shown now; empty before the first switch.
    const std::string& current() const { return current_; }

    ENGINE_CLONEABLE(EffectShowcase)

protected:
    void start() override;
    void update() override;

private:
    void show(std::size_t index);
    int frames_ = 0;
    std::size_t next_ = 0;
    // Looks asked to be captured, one round's worth (each lasts too short for a periodic capture).
    std::size_t capturesAsked_ = 0;
    std::string current_;
};

}  // namespace ROZazuvi::startup
