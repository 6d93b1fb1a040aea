#pragma once
// Drives a Lua state from the frame loop: each frame it calls the scripts' global Update(deltaTime,
// unscaledDeltaTime), LateUpdate() and, per fixed step, FixedUpdate(fixedDeltaTime), when they are
// defined, and frees references that other threads dropped. It does not own the state.
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/lua/LuaState.h"

namespace engine::lua {

class LuaLooper : public Behaviour {
public:
    void SetLuaState(LuaState* state);
    // The state, or null when none was given or it has been closed.
    LuaState* luaState() const;

protected:
    void update() override;
    void lateUpdate() override;
    void fixedUpdate() override;

private:
    std::weak_ptr<detail::CoreBase> core_;
    LuaState* state_ = nullptr;
};

}  // namespace engine::lua
