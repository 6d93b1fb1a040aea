/*
 * Runs the client's Lua host on a small script that records each call made into it, then raises
 * engine events and compares the record. The fixture writes the script to a scratch folder, starts
 * Lua and ticks a fixed-step player; the tests raise memory, pause, thermal, touch and quit events
 * from the C++ side. Reading the record through calls() also empties it, so each check sees what
 * happened since the last one. One test swaps the recording functions for failing ones to check
 * what the hooks do when a script throws.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <fmt/format.h>
#include "client/core/app/ClientServices.h"
#include "client/core/app/DOZuvora.h"
#include "client/core/app/PackageDef.h"
#include "client/core/helpers/Utility.h"
#include "client/core/input/QKTouchSource.h"
#include "client/core/lua/LuaFileUtils.h"
#include "client/core/lua/LuaScriptManager.h"
#include "client/startup/Startup.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/device/Application.h"
#include "engine/device/Input.h"
#include "tests/support/Scratch.h"

namespace ROZazuvi {
namespace {

namespace fs = std::filesystem;

// Scripts that record what the client calls into them.
const char* kGame = R"(
Game = {}
calls = {}
local function note(what) calls[#calls + 1] = what end
function Game.OnLowMemory() note("OnLowMemory") end
function Game.OnVeryLowMemory() note("OnVeryLowMemory") end
function Game.OnGameBackend() note("OnGameBackend") end
function Game.OnGameFrontDesk(seconds) note(string.format("OnGameFrontDesk %.2f", seconds)) end
function Game.OnThermalEvent(level) note("OnThermalEvent " .. level) end
LFingerTouchEventMgr = {}
function LFingerTouchEventMgr.OnInputBegan(t) note("Began " .. t.Position.x .. "," .. t.Position.y) end
function LFingerTouchEventMgr.OnInputMove(t, n) note("Move " .. n) end
function LFingerTouchEventMgr.OnInputStationary(t) note("Stationary") end
function LFingerTouchEventMgr.OnInputEnd(t) note("End") end
function Calls() local s = table.concat(calls, "|"); calls = {}; return s end
)";

// Members are initialised in the order they are declared, and that order matters: root comes from
// scratch, the player's options read root, and the Lua manager is made anew once the player
// exists.
class LuaWiringTest : public ::testing::Test {
protected:
    fishtest::ScratchDir scratch{"fish-wiring"};
    fs::path root = scratch.path;
    // Each tick advances half a second, which is where the durations expected in the tests come
    // from.
    engine::Player player{[this] {
        auto o = engine::Player::Options::fixed(0.5);
        o.paths.persistentData = root.generic_string();
        return o;
    }()};
    DOZuvora* appRoot = nullptr;
    // Drops whatever instance an earlier test left before asking for one, so no Lua state carries
    // over.
    LuaScriptManager& lua = []() -> LuaScriptManager& {
        LuaScriptManager::DestroyInstance();
        return LuaScriptManager::Instance();
    }();

    LuaWiringTest() {
        // Game.lua is written below as plain text, so script encryption has to be off before Lua
        // loads it.
        PackageDef::LuaEnc = false;
        startup::installLuaHooks();
        // The root waits at the privacy prompt: the test drives the Lua host itself.
        ClientServices::current().ShowPrivace = [](auto, auto) {};
        fs::create_directories(Utility::GameDataPath() + "lua");
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before Init runs.
        std::ofstream(Utility::GameDataPath() + "lua/Game.lua") << kGame;
        appRoot = engine::GameObject::Create("root")->AddComponent<DOZuvora>();
        lua.Init();
        // Start-up is spread over frames: some pass after Init and more after LuaStart. The tests
        // assert bInitedLua() before relying on the result.
        ticks(5);
        lua.LuaStart();
        ticks(12);
    }
    // Puts process-wide state back for the tests that follow. The body runs before the members are
    // destroyed, so the player and the scratch folder still exist while Lua is taken down.
    ~LuaWiringTest() override {
        LuaScriptManager::DestroyInstance();
        LuaFileUtils::Instance().Reset();
        ClientServices::reset();
        PackageDef::LuaEnc = true;
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) player.tick();
    }
    std::string calls() { return lua.Invoke<std::string>("Calls"); }
};

TEST_F(LuaWiringTest, MemoryLevelsPauseAndThermalReachTheirLuaFunctions) {
    ASSERT_TRUE(lua.bInitedLua());
    // Throws away whatever start-up recorded, so the next comparison starts from an empty list.
    calls();
    using L = engine::MemoryUsageLevel;
    for (L level : {L::Low, L::Medium, L::Critical}) engine::Application::raiseMemoryUsageChanged(level);
    EXPECT_EQ(calls(), "");  // only High reaches Lua
    engine::Application::raiseMemoryUsageChanged(L::High);
    engine::Application::raiseLowMemory();
    EXPECT_EQ(calls(), "OnLowMemory|OnVeryLowMemory");

    // Read before the resume with no tick in between, so the hook should report this same time to
    // two decimals.
    double now = engine::Time::realtimeSinceStartupAsDouble();
    appRoot->onApplicationPause(false);  // a resume with no pause before it: the whole time so far
    EXPECT_EQ(calls(), fmt::format("OnGameFrontDesk {:.2f}", now));
    appRoot->onApplicationPause(true);
    // Three ticks of 0.5 s make the 1.50 seconds away that the resume reports.
    ticks(3);
    appRoot->onApplicationPause(false);
    EXPECT_EQ(calls(), "OnGameBackend|OnGameFrontDesk 1.50");

    engine::AdaptivePerformance::Instance()->raiseThermalEvent({2, 0.8f, 0.1f});
    EXPECT_EQ(calls(), "OnThermalEvent 2");
}

TEST_F(LuaWiringTest, LuaErrorsInHooksAreLoggedWithTheirTracebackAndTheHookGoesOn) {
    ASSERT_TRUE(lua.bInitedLua());
    std::vector<std::string> after;
    auto& s = ClientServices::current();
    s.BundleOnLowMemory = [&] { after.push_back("bundles freed"); };
    s.EndProcess = [&] { after.push_back("process ended"); };
    // Replaces the functions after start-up, so the fixture's own start still ran on the working
    // ones. Each closure keeps its own name, which lets the log check tell the failures apart.
    lua.LuaState()->DoString(R"lua(
        for _, name in ipairs({ "OnLowMemory", "OnVeryLowMemory", "OnGameBackend", "OnGameFrontDesk",
                                "OnThermalEvent", "OnDestroy" }) do
            Game[name] = function() error(name .. " failed") end
        end
        function LFingerTouchEventMgr.OnInputBegan() error("OnInputBegan failed") end
    )lua");
    engine::LogCapture log;
    // The cases share one player and run in order: the resume undoes the pause before it, and
    // quitting comes last because it ends the run.
    struct Case {
        const char* function;
        std::function<void()> raise;
        std::vector<std::string> after;  // what the hook still did after the script failed
    } cases[] = {
        {"OnLowMemory",
         [] { engine::Application::raiseMemoryUsageChanged(engine::MemoryUsageLevel::High); },
         {}},
        {"OnVeryLowMemory", [] { engine::Application::raiseLowMemory(); }, {"bundles freed"}},
        {"OnGameBackend", [&] { player.setPaused(true); }, {}},
        {"OnGameFrontDesk", [&] { player.setPaused(false); }, {}},
        {"OnThermalEvent",
         [] {
             engine::AdaptivePerformance::Instance()->raiseThermalEvent({2, 0.8f, 0.1f});
         },
         {}},
        {"OnInputBegan",
         [&] {
             QKTouchSource::Instance();
             engine::Input::injectTouches({engine::Touch{0, {1, 2}, {0, 0}, engine::TouchPhase::Began, 1}});
             // The tick is part of the raised action, so an error thrown while the touch is
             // delivered falls under the same no-throw check.
             ticks(1);
         },
         {}},
        {"OnDestroy", [&] { player.sendQuit(); }, {"process ended"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.function);
        after.clear();
        log.clear();
        ASSERT_NO_THROW(c.raise());
        EXPECT_EQ(after, c.after);
        std::string failed = std::string(c.function) + " failed";
        // Exactly one entry: the error must be neither swallowed nor logged a second time further
        // up.
        ASSERT_EQ(log.count(engine::LogSeverity::Error, failed), 1u);
        for (const auto& line : log.texts(engine::LogSeverity::Error)) {
            // Other errors are passed over; the traceback has to be in the same entry as the
            // message.
            if (line.find(failed) == std::string::npos) continue;
            EXPECT_NE(line.find("stack traceback:"), std::string::npos) << line;
        }
    }
}

TEST_F(LuaWiringTest, ATapReachesTheTouchManagerAsBeganStationaryEnd) {
    ASSERT_TRUE(lua.bInitedLua());
    QKTouchSource::Instance();
    calls();
    using engine::Touch;
    using engine::TouchPhase;
    // One phase per tick, so each is delivered in a frame of its own and the order of the record
    // is fixed.
    engine::Input::injectTouches({Touch{0, {100, 200}, {0, 0}, TouchPhase::Began, 1}});
    ticks(1);
    engine::Input::injectTouches({Touch{0, {100, 200}, {0, 0}, TouchPhase::Stationary, 1}});
    ticks(1);
    engine::Input::injectTouches({Touch{0, {100, 200}, {0, 0}, TouchPhase::Ended, 1}});
    ticks(1);
    // Positions reach Lua as floats, so 100 is joined into the text as 100.0. The finger stays
    // put, so no Move is recorded.
    EXPECT_EQ(calls(), "Began 100.0,200.0|Stationary|End");
}

}  // namespace
}  // namespace ROZazuvi
