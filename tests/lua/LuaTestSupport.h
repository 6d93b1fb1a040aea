#pragma once
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Player.h"
#include "engine/lua/LuaState.h"

namespace luatest {

// A player (clean engine) and a state with libraries and bindings, as the host sets it up.
class LuaFixture : public ::testing::Test {
protected:
    LuaFixture() {
        lua.OpenLibs();
        lua.SetTop(0);
        lua.Bind();
        lua.DoString(R"lua(
            -- The results of `code` (with `c` bound to the first extra argument) as one text.
            function eval(code, ...)
                local f = assert(load("local c = ... return " .. code, "=eval"))
                local t = table.pack(f(...))
                local out = {}
                for i = 1, t.n do out[i] = tostring(t[i]) end
                return table.concat(out, ",")
            end
            -- The message of the error that `code` raises, or "no error".
            function errorOf(code, ...)
                local f = assert(load("local c = ... " .. code, "=eval"))
                local ok, err = pcall(f, ...)
                return ok and "no error" or tostring(err)
            end
        )lua");
    }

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
