#pragma once
// A component type as scripts name it: a class table (`Transform`) or a type name, the full one
// ("ROZazuvi.DOZuvora") or the bound class's ("DOZuvora"). Binders of any subsystem take it as a
// parameter where a member asks for a component type.
#include <lua.hpp>

#include "engine/core/Component.h"
#include "engine/lua/Stack.h"

namespace engine::lua {

struct ComponentTypeArg {
    const ComponentType* type = nullptr;  // null: no such component type
};

template <>
struct Stack<ComponentTypeArg> {
    static bool is(lua_State* L, int idx, bool) {
        return lua_type(L, idx) == LUA_TSTRING || lua_istable(L, idx);
    }
    static ComponentTypeArg get(lua_State* L, int idx);
};

}  // namespace engine::lua
