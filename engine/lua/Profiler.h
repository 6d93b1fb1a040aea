#pragma once
// The Lua profiler module, "profiler" (preloaded by LuaState::OpenLibs). Its functions take the module
// as first argument: start() counts the calls and inclusive processor time of the Lua and C functions
// the main thread runs, flush() hands what it counted to the state (LuaState::profilerData()), stop()
// flushes and stops counting.
#include "engine/lua/LuaRef.h"
#include "engine/lua/LuaState.h"

namespace engine::lua {

// Loads the module into `profiler` and calls its start, unless `profiler` holds a module already (a
// disposed reference holds none).
void AttachProfiler(LuaState& state, LuaTable& profiler);
// When attached: calls its stop, releases the reference and clears the state's profiler data.
void DetachProfiler(LuaState& state, LuaTable& profiler);

}  // namespace engine::lua
