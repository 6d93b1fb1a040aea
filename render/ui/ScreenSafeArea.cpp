#include "render/ui/ScreenSafeArea.h"

#include "client/core/lua/LuaScriptManager.h"

namespace ROZazuvi {

ENGINE_REGISTER_COMPONENT(ScreenSafeArea);

bool ScreenSafeArea::ScreenHasCutout() {
    return !engine::Screen::cutouts().empty();
}

void ScreenSafeArea::awake() {
    // The screen's own answer: a fixed "no cutout" would misplace interface screens on notched devices.
    _hasCutout = ScreenHasCutout();
    _screenOrientation = engine::Screen::orientation();
}

void ScreenSafeArea::NotifyLua() {
    LuaScriptManager::Instance().Call(kOnScreenAdaptation, _hasCutout, _screenOrientation);
}

}  // namespace ROZazuvi
