#pragma once
// A sound emitter on a scene object. Nothing is mixed here; the volume and mute flag are what the
// parts that route sound to it set and read.
#include "engine/core/Behaviour.h"

namespace engine {

class AudioSource : public Behaviour {
public:
    AudioSource() = default;
    AudioSource(const AudioSource&) = default;
    ENGINE_CLONEABLE(AudioSource)

    // 0 to 1.
    float volume() const { return volume_; }
    void setVolume(float v) { volume_ = v < 0 ? 0 : (v > 1 ? 1 : v); }
    bool mute = false;

private:
    float volume_ = 1;
};

}  // namespace engine
