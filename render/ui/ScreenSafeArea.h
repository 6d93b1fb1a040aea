#pragma once
// Tells the scripts how the screen is shaped, so that interface screens can keep clear of a
// display cutout.
//
//   ScreenSafeArea::Instance()->NotifyLua();   // once, after the scripts have started
//
// Main thread only.
#include "client/core/helpers/Singleton.h"
#include "engine/device/Screen.h"

namespace ROZazuvi {

class ScreenSafeArea : public MonoSingleton<ScreenSafeArea> {
public:
    static constexpr const char* kOnScreenAdaptation = "Game.OnScreenAdaptation";

    // As read when the component woke.
    bool HasCutout() const { return _hasCutout; }
    engine::ScreenOrientation ScreenOrientation() const { return _screenOrientation; }
    // True when the screen reports at least one cutout.
    static bool ScreenHasCutout();
    // Calls "Game.OnScreenAdaptation"(has cutout, orientation) through the Lua host, which does
    // nothing while it has no Lua state.
    void NotifyLua();

protected:
    // Replaces the singleton's own wake step: the instance is registered when it is first asked for.
    void awake() override;

private:
    bool _hasCutout = false;
    engine::ScreenOrientation _screenOrientation = engine::ScreenOrientation::Unknown;
};

}  // namespace ROZazuvi
