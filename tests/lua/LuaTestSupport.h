#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Player.h"
#include "engine/lua/LuaState.h"

namespace luatest {

// Opens the libraries and the bindings as the host does, and defines the helpers of the tests:
//   eval(code, ...)     the results of `code` (with `c` bound to the first extra argument) as one text
//   errorOf(code, ...)  the message of the error that `code` raises, or "no error"
//   note(what)          a function that records `what` when called; trail() gives the records so far
inline void prepareState(engine::lua::LuaState& lua) {
    lua.OpenLibs();
    lua.SetTop(0);
    lua.Bind();
    lua.DoString(R"lua(
        function eval(code, ...)
            local f = assert(load("local c = ... return " .. code, "=eval"))
            local t = table.pack(f(...))
            local out = {}
            for i = 1, t.n do out[i] = tostring(t[i]) end
            return table.concat(out, ",")
        end
        function errorOf(code, ...)
            local f = assert(load("local c = ... " .. code, "=eval"))
            local ok, err = pcall(f, ...)
            return ok and "no error" or tostring(err)
        end
        calls = {}
        function note(what) return function() calls[#calls + 1] = what end end
        function trail() return table.concat(calls, " ") end
    )lua");
}

// A player (clean engine) and a state prepared as above.
class LuaFixture : public ::testing::Test {
protected:
    LuaFixture() { prepareState(lua); }

    template <class... A>
    std::string eval(const std::string& code, const A&... args) {
        return lua.Invoke<std::string>("eval", code, args...);
    }
    template <class... A>
    std::string errorOf(const std::string& code, const A&... args) {
        return lua.Invoke<std::string>("errorOf", code, args...);
    }

    engine::Player player{engine::Player::Options::fixed(0.25)};
    engine::lua::LuaState lua;
};

}  // namespace luatest
