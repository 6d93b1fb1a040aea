/*
 * Runs a Lua state's frame hooks, asking luaState() anew each time, so that without an open state
 * the hooks do nothing.
 */
#include "engine/lua/LuaLooper.h"

#include "engine/core/Time.h"
#include "engine/lua/LuaCore.h"

namespace engine::lua {

void LuaLooper::SetLuaState(LuaState* state) {
    state_ = state;
    core_.reset();
    if (state && !state->closed()) core_ = detail::weakCoreOf(state->L());
}

LuaState* LuaLooper::luaState() const {
    // The raw state_ is handed out only while its core is alive and open.
    auto c = core_.lock();
    return c && c->open() ? state_ : nullptr;
}

void LuaLooper::update() {
    if (LuaState* s = luaState()) {
        s->core().drainPending();
        s->Call("Update", Time::deltaTime(), Time::unscaledDeltaTime());
    }
}

void LuaLooper::lateUpdate() {
    if (LuaState* s = luaState()) s->Call("LateUpdate");
}

void LuaLooper::fixedUpdate() {
    if (LuaState* s = luaState()) s->Call("FixedUpdate", Time::fixedDeltaTime());
}

}  // namespace engine::lua
