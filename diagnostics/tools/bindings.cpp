// What scripts reach of the debugging behaviours: the frame-rate display switch.
#include "diagnostics/tools/DIDidToFile.h"
#include "diagnostics/tools/FPSDebug.h"
#include "diagnostics/tools/MonoLog.h"
#include "engine/lua/Bind.h"

FISH_LUA_BINDINGS(DiagnosticsTools) {
    // Types that only scenes add: named so that every program that binds the tools keeps them.
    (void)engine::ComponentType::of<ROZazuvi::MonoLog>();
    (void)engine::ComponentType::of<ROZazuvi::DIDidToFile>();
    r.beginClass<ROZazuvi::FPSDebug, engine::Behaviour>("FPSDebug")
        .property("isShowFps", &ROZazuvi::FPSDebug::isShowFps, &ROZazuvi::FPSDebug::setIsShowFps);
}
