#pragma once
// Lua routines: coroutines that wait across frames, resumed by the engine's frame loop as routines of a
// host behaviour (they stop with it). In Lua:
//   local co = coroutine.start(fn, ...)   runs fn at once up to its first wait; returns its coroutine
//   coroutine.wait(seconds)               waits for game time (follows the time scale; one frame at least)
//   coroutine.step([frames])              waits one frame, or that many
//   coroutine.waitUntil(fn)               waits until fn() is true, tested once per frame
//   coroutine.stop(co)
// A plain coroutine.yield() inside a routine waits one frame. A Lua error ends the routine and is logged
// with its traceback.
#include "engine/core/Behaviour.h"
#include "engine/lua/LuaState.h"

namespace engine::lua {

void RegisterRoutines(LuaState& state, Behaviour* host);

}  // namespace engine::lua
