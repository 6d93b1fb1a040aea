#pragma once
// Argument shapes of the helpers' script bindings: a caller's Lua table that a call appends to (the
// helpers append to the caller's list and never clear it), and Lua callbacks whose failures are
// logged where they happen instead of unwinding into whatever C++ code raised the event.
#include <lua.hpp>

#include <exception>
#include <functional>
#include <utility>

#include "client/core/log/DIDid.h"
#include "engine/lua/Stack.h"

namespace ROZazuvi {

// The table at a Lua argument; valid during the call that received it.
template <class T>
struct AppendList {
    lua_State* L = nullptr;
    int idx = 0;
    void add(const T& value) const {
        lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, idx));
        engine::lua::Stack<T>::push(L, value);
        lua_rawseti(L, idx, n + 1);
    }
    template <class Range>
    void addAll(const Range& values) const {
        for (const auto& v : values) add(v);
    }
};

// An empty function stays empty, so "no callback" still reads as none.
template <class... A>
std::function<void(A...)> guarded(std::function<void(A...)> fn) {
    if (!fn) return {};
    return [fn = std::move(fn)](A... args) {
        try {
            fn(args...);
        } catch (...) {
            DIDid::Exception(std::current_exception());
        }
    };
}

}  // namespace ROZazuvi

namespace engine::lua {
template <class T>
struct Stack<ROZazuvi::AppendList<T>> {
    static bool is(lua_State* L, int idx, bool) { return lua_istable(L, idx); }
    static ROZazuvi::AppendList<T> get(lua_State* L, int idx) {
        if (!lua_istable(L, idx)) detail::typeError(L, idx, "table");
        return {L, lua_absindex(L, idx)};
    }
};
}  // namespace engine::lua
