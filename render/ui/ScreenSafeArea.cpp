#include "render/ui/ScreenSafeArea.h"

#include "client/core/LuaScriptManager.h"

namespace ROZazuvi {

ENGINE_REGISTER_COMPONENT(ScreenSafeArea);

namespace {
ScreenSafeArea::LuaCall& luaCall() {
    static ScreenSafeArea::LuaCall call;
    return call;
}
}  // namespace

void ScreenSafeArea::SetLuaCall(LuaCall call) {
    luaCall() = std::move(call);
}

bool ScreenSafeArea::ScreenHasCutout() {
    return !engine::Screen::cutouts().empty();
}

void ScreenSafeArea::awake() {
    // The screen's own answer: a fixed "no cutout" would misplace interface screens on notched devices.
    _hasCutout = ScreenHasCutout();
    _screenOrientation = engine::Screen::orientation();
}

void ScreenSafeArea::NotifyLua() {
    if (const auto& call = luaCall()) {
        call(kOnScreenAdaptation, _hasCutout, _screenOrientation);
        return;
    }
    LuaScriptManager::Instance().Call(kOnScreenAdaptation, _hasCutout, _screenOrientation);
}

}  // namespace ROZazuvi
