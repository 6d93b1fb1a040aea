#pragma once
// The demo's overdraw monitor: a diagnostics canvas whose monitor measures a camera that sees only a
// stack of transparent quads (a veil over the whole view and three centred panes), drawn into a small
// texture of its own. "overdrawMonitor" = "True" in the game's settings switches it on; then every
// `interval` frames the monitor counts one frame and both report lines go to the log as
// "fishclient: overdraw <line>". M toggles the one-layer full-screen allowance, R clears the figures.
//
// The monitor measures every game camera and resizes its counting texture to each one it meets, so
// running it every frame would cost a reallocation per camera per frame: it is switched on, and its
// camera shown the quads, for the sampled frame alone.
#include <functional>
#include <optional>
#include <string>

#include "diagnostics/tools/OverDrawMonitor.h"
#include "engine/core/Behaviour.h"
#include "engine/render/Camera.h"

namespace ROZazuvi::startup {

class OverdrawShowcase : public engine::Behaviour {
public:
    static constexpr const char* kSetting = "overdrawMonitor";
    // The layer of the quads: the monitored camera sees it alone.
    static constexpr int kLayer = 27;
    static constexpr int kTextureWidth = 320, kTextureHeight = 180;

    int interval = 60;
    // Whether the setting switches the monitor on; none while the game's settings are not loaded
    // yet. By default the game manager's settings.
    std::function<std::optional<bool>()> setting;
    engine::Ref<OverDrawTools::OverDrawMonitor> monitor;
    engine::Ref<engine::Camera> camera;

    // Whether the settings were read and switched the monitor on.
    bool decided() const { return decided_; }
    bool on() const { return on_; }

    ENGINE_CLONEABLE(OverdrawShowcase)

protected:
    void update() override;

private:
    void setSampling(bool sampling);
    bool decided_ = false, on_ = false, sampling_ = false;
    int frames_ = 0;
};

// The canvas with the monitor, its report lines and the tier dropdown, the quads and the monitored
// camera; all idle until the showcase reads the setting.
void buildOverdrawShowcase();

}  // namespace ROZazuvi::startup
