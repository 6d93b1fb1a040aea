// What scripts see of the logger: the facade they write through and the console holder's switches.
#include "client/core/log/DIDid.h"
#include "client/core/log/GuiConsole.h"
#include "client/core/lua/SingletonBindings.h"
#include "engine/lua/Bind.h"

// The quoted names are what scripts call, so changing one breaks scripts although the C++ still
// compiles.
FISH_LUA_BINDINGS(CoreLog) {
    using namespace ROZazuvi;

    r.beginClass<LuaLog>("LuaLog")
        .staticFunction("Log", &LuaLog::Log)
        .staticFunction("Debug", &LuaLog::Debug)
        .staticFunction("Warning", &LuaLog::Warning)
        .staticFunction("Error", &LuaLog::Error)
        .staticFunction("Exception", &LuaLog::Exception)
        .staticFunction("EnableDebug", &LuaLog::EnableDebug);

    // Kept in a named variable so that the next call takes the lvalue overload of
    // bindComponentSingleton, which adds Instance and ReleaseInstance and hands the same builder
    // back for the switches.
    auto console = r.beginClass<GuiConsole, engine::Behaviour>("GuiConsole");
    bindComponentSingleton(console)
        .field("Enable", &GuiConsole::Enable)
        .field("Enable_LOG", &GuiConsole::Enable_LOG)
        .field("Enable_ERROR", &GuiConsole::Enable_ERROR)
        .field("IsVisible", &GuiConsole::IsVisible)
        .method("ClearLog", &GuiConsole::ClearLog);
}
