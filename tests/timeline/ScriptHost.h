/*
 * Brings up a player, a fresh Lua host and the application component, then loads script stubs that
 * log their arguments. A test derives from the fixture, drives frames with ticks() and reads the
 * log with calls(), which also empties it. Set-up order matters: members are built first, then the
 * host is initialised, and only after five frames are the stubs defined.
 */
#pragma once
// The client's Lua host started as the game starts it, with script tables NotifyConsts and Notifier
// whose functions note every call, so tests read what reached the scripts.
#include <gtest/gtest.h>

#include "client/core/app/ClientServices.h"
#include "client/core/app/DOZuvora.h"
#include "client/core/lua/LuaScriptManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "tests/support/Scratch.h"

namespace timelinetest {

class ScriptHostTest : public ::testing::Test {
protected:
    ScriptHostTest() {
        ROZazuvi::ClientServices::current().ShowPrivace = [](auto, auto) {};  // no start-up chain
        engine::GameObject::Create("root")->AddComponent<ROZazuvi::DOZuvora>();
        host.Init();
        ticks(5);
        // table.pack keeps the argument count in n, so nil arguments are logged as "nil" instead
        // of ending the list. The Notifier table itself is logged by name, and userdata is read as
        // a vector, such as "(1,2,3)".
        lua().DoString(R"lua(
            NotifyConsts = { FISH_IDLE_PLAY_SOUND = "idle_sound", SHOW_FISH_CAMERA = "show_camera", NUMBER = 5 }
            local calls = {}
            local function note(name, ...)
                local t, parts = table.pack(...), { name }
                for i = 1, t.n do
                    local v = t[i]
                    if v == Notifier then v = "Notifier"
                    elseif type(v) == "userdata" then v = string.format("(%g,%g,%g)", v.x, v.y, v.z) end
                    parts[#parts + 1] = tostring(v)
                end
                calls[#calls + 1] = table.concat(parts, " ")
            end
            Notifier = {}
            function Notifier.TriggerEvent(...) note("TriggerEvent", ...) end
            function Notifier.TriggerTimelineEvent(...) note("TriggerTimelineEvent", ...) end
            function Calls() local s = table.concat(calls, "; ") calls = {} return s end
        )lua");
    }
    // Runs before the members are destroyed, so the host goes while the player still exists.
    ~ScriptHostTest() override {
        ROZazuvi::LuaScriptManager::DestroyInstance();
        ROZazuvi::ClientServices::reset();
    }

    engine::lua::LuaState& lua() { return *host.LuaState(); }
    // A second call with nothing logged in between returns an empty string.
    std::string calls() { return lua().Invoke<std::string>("Calls"); }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) player.tick();
    }

    // Must stay above player, which is built from it and therefore has to be destroyed first.
    fishtest::ScratchDir scratch{"fish-timeline-scripts"};
    engine::Player player{fishtest::playerIn(scratch, 0.25)};
    ROZazuvi::LuaScriptManager& host = []() -> ROZazuvi::LuaScriptManager& {
        ROZazuvi::LuaScriptManager::DestroyInstance();  // a fresh host, whatever ran before
        return ROZazuvi::LuaScriptManager::Instance();
    }();
};

}  // namespace timelinetest
