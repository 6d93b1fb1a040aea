#pragma once
// Scripts against the client core as the game's scripts meet it: a player whose folders live in a
// scratch folder, and a Lua state with every binding.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/lua/LuaState.h"
#include "test_files_support.h"

namespace fishtest {

class CoreScriptTest : public ::testing::Test {
protected:
    CoreScriptTest() {
        lua.OpenLibs();
        lua.SetTop(0);
        lua.Bind();
        lua.DoString(R"lua(
            -- Runs `code` as a chunk: its results as texts joined by ",", or "error: " and the message.
            function run(code)
                local t = table.pack(pcall(assert(load(code, "=test"))))
                if not t[1] then return "error: " .. tostring(t[2]) end
                local out = {}
                for i = 2, t.n do out[#out + 1] = tostring(t[i]) end
                return table.concat(out, ",")
            end
        )lua");
    }

    std::string run(const std::string& code) { return lua.Invoke<std::string>("run", code); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) player.tick();
    }
    // The game-data folder below the scratch folder.
    fs::path gameData() const { return dir.path / "data/zevizorerazad"; }

    ScratchDir dir{"fish-core-scripts"};
    engine::Player player{playerIn(dir)};
    engine::LogCapture cap;
    engine::lua::LuaState lua;
};

}  // namespace fishtest
