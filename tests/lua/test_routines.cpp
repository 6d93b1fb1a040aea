// Lua driven by the engine's frame loop: routines that wait across frames, and the looper.
#include <gtest/gtest.h>

#include "LuaTestSupport.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/lua/LuaLooper.h"
#include "engine/lua/LuaRoutines.h"

using namespace engine;
using namespace engine::lua;

namespace {

// Ties the Lua routines to a Behaviour on a root object, so that ticking the player resumes them
// and destroying the root ends them.
class LuaFrameTest : public luatest::LuaFixture {
protected:
    LuaFrameTest() {
        root = GameObject::Create("root");
        host = root->AddComponent<Behaviour>();
        RegisterRoutines(lua, host);
    }
    // Ticks until the global `done` is true; the number of frames it took, or -1. The global `ticks`
    // counts the frames as they start.
    int framesUntilDone(int limit = 20) {
        // `ticks` goes up before the frame runs, so a predicate such as `ticks >= 4` first holds
        // within the fourth frame, and the count returned is 4.
        for (int frames = 1; frames <= limit; ++frames) {
            lua.DoString("ticks = ticks + 1");
            player.tick();
            if (eval("done") == "true") return frames;
        }
        return -1;
    }
    GameObject* root = nullptr;
    Behaviour* host = nullptr;
};

TEST_F(LuaFrameTest, RoutinesWaitAcrossFrames) {
    struct Case {
        const char* wait;
        int frames;  // with a fixed step of 0.25 s
    };
    // At 0.25 s a frame, a wait of 0.5 s takes two frames. A wait of 0 still gives up the rest of
    // the current frame, and a bare yield counts as one step.
    const Case cases[] = {
        {"coroutine.step()", 1},  {"coroutine.step(3)", 3},
        {"coroutine.yield()", 1}, {"coroutine.wait(0.5)", 2},
        {"coroutine.wait(0)", 1}, {"coroutine.waitUntil(function() return ticks >= 4 end)", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait);
        // `done` and `ticks` are set again for each case because the Lua state is shared by the
        // loop. The routine runs up to its wait inside `coroutine.start`, so `done` must still be
        // false afterwards.
        lua.DoString(std::string("done, ticks = false, 0; coroutine.start(function() ") + c.wait +
                     " done = true end)");
        EXPECT_EQ(eval("done"), "false");
        EXPECT_EQ(framesUntilDone(), c.frames);
    }
}

TEST_F(LuaFrameTest, RoutinesGetTheirArgumentsAndResumeInOrder) {
    lua.DoString(R"lua(
        log = {}
        local function worker(name, n)
            for i = 1, n do
                table.insert(log, name .. i)
                coroutine.step()
            end
        end
        coroutine.start(worker, "a", 3)
        coroutine.start(worker, "b", 2)
    )lua");
    // Both workers have already logged once without a tick, since starting a routine runs it to
    // its first step.
    EXPECT_EQ(eval("table.concat(log, ' ')"), "a1 b1");
    player.tick();
    EXPECT_EQ(eval("table.concat(log, ' ')"), "a1 b1 a2 b2");
    player.tick();
    // The second tick logs a3 and lets b run off its end; this third one is needed for a to return
    // from its last step, after which the host holds no routines.
    player.tick();
    EXPECT_EQ(eval("table.concat(log, ' ')"), "a1 b1 a2 b2 a3");
    EXPECT_EQ(host->routineCount(), 0u);
}

TEST_F(LuaFrameTest, AFailingRoutineIsLoggedWithItsTracebackAndOthersGoOn) {
    lua.DoString(R"lua(
        ticks = 0
        local function explode() error("routine broke") end
        coroutine.start(function() coroutine.step() explode() end)
        coroutine.start(function() while true do ticks = ticks + 1 coroutine.step() end end)
        coroutine.start(function() coroutine.waitUntil(function() error("bad predicate") end) end)
    )lua");
    // Created after the routines have started, so the errors counted are those raised during the
    // ticks. A count of 1 after two ticks also shows that a failed routine is not resumed.
    LogCapture log;
    player.tick();
    player.tick();
    EXPECT_EQ(log.count(LogSeverity::Error, "routine broke"), 1u);
    EXPECT_EQ(log.count(LogSeverity::Error, "bad predicate"), 1u);
    EXPECT_EQ(log.count(LogSeverity::Error, "explode"), 1u);  // the traceback names the function
    // Once at the start and once in each of the two frames, undisturbed by the failures beside it.
    EXPECT_EQ(eval("ticks"), "3");
}

TEST_F(LuaFrameTest, StoppedRoutinesAndRoutinesOfADestroyedHostEndAndAreReleased) {
    // `watch` holds its value weakly, so after a collection the entry survives only if something
    // other than the script still refers to the routine. That lets `alive` tell whether a routine
    // was released.
    lua.DoString(R"lua(
        count, watch = 0, setmetatable({}, { __mode = "v" })
        local function loop() while true do count = count + 1 coroutine.step() end end
        stopped = coroutine.start(loop)
        watch[1] = coroutine.start(loop)
        function alive() collectgarbage(); collectgarbage(); return watch[1] ~= nil end
    )lua");
    EXPECT_EQ(eval("count"), "2");
    lua.DoString("coroutine.stop(stopped)");
    player.tick();
    EXPECT_EQ(eval("count"), "3");
    EXPECT_TRUE(lua.Invoke<bool>("alive"));

    // Destroy is deferred, so the routine runs once more in the coming frame and `count` goes from
    // 3 to 4; the second tick must add nothing.
    Object::Destroy(root);
    player.tick();  // destruction comes at the end of the frame
    player.tick();
    EXPECT_EQ(eval("count"), "4");
    EXPECT_FALSE(lua.Invoke<bool>("alive"));
    std::string err = errorOf("coroutine.start(function() end)");
    EXPECT_NE(err.find("the routine host is gone"), std::string::npos) << err;
    EXPECT_NE(errorOf("coroutine.wait(1)").find("outside a coroutine"), std::string::npos);
}

TEST_F(LuaFrameTest, TheLooperDrivesLuaEachFrame) {
    lua.DoString(R"lua(
        calls = {}
        function Update(dt, unscaled) table.insert(calls, "U" .. dt .. "/" .. unscaled) end
        function LateUpdate() table.insert(calls, "L") end
        function FixedUpdate(step) table.insert(calls, "F" .. step) end
    )lua");
    // The scale of 0.5 turns the 0.25 s frame into 0.125 s of game time, equal to the fixed step,
    // so one FixedUpdate falls in each frame. These values are exact in binary, which keeps the
    // concatenated text exact too.
    Time::setFixedDeltaTime(0.125f);
    Time::setTimeScale(0.5f);
    auto* looper = root->AddComponent<LuaLooper>();
    player.tick();  // no state yet
    looper->SetLuaState(&lua);
    player.tick();
    player.tick();
    EXPECT_EQ(eval("table.concat(calls, ' ')"), "F0.125 U0.125/0.25 L F0.125 U0.125/0.25 L");

    // A failing Update is logged and the next frame goes on.
    lua.DoString("calls = {}; function Update() error('update failed') end");
    LogCapture log;
    player.tick();
    EXPECT_EQ(log.count(LogSeverity::Error, "update failed"), 1u);
    // FixedUpdate and LateUpdate still run in the frame whose Update raised.
    EXPECT_EQ(eval("table.concat(calls, ' ')"), "F0.125 L");

    // The looper holds a plain pointer to the state, so closing the state has to clear it before
    // the next tick.
    lua.Close();
    EXPECT_EQ(looper->luaState(), nullptr);
    player.tick();  // nothing to drive
}

}  // namespace
