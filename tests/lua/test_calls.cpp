// Calling Lua from C++: names, arguments, results, errors, references and scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "LuaTestSupport.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/device/Input.h"
#include "engine/lua/Bind.h"
#include "engine/lua/Profiler.h"

using namespace engine;
using namespace engine::lua;

namespace {

// Lets CaptureTraceback, which takes no arguments, reach the state under test. The test sets it
// and puts it back to null, because the fixture's state ends with the test and the pointer would
// dangle.
LuaState* gTracedState = nullptr;
std::string gTraceback;

}  // namespace

FISH_LUA_BINDINGS(CallTests) {
    r.function("CaptureTraceback", [] { gTraceback = gTracedState ? gTracedState->Traceback("here") : ""; });
    // A body that only throws would deduce void; the stated type binds Fail as a function with a
    // result.
    r.function("Fail", []() -> int { throw std::runtime_error("native failure"); });
}

namespace {

class LuaCallTest : public luatest::LuaFixture {};

TEST_F(LuaCallTest, NamesWithNothingToCallDoNothingAndLogNothing) {
    lua.DoString(R"lua(
        Game = { count = 0, Sub = {} }
        Number = 5
        Strict = setmetatable({}, { __index = function(_, k) error("undefined " .. k) end })
        Holder = { notAFunction = 3 }
    )lua");
    LogCapture log;
    // The names cover missing keys, steps through a number, values that are no functions, empty
    // parts and a second colon. Each of the five ways in must give its default and leave the stack
    // empty.
    for (const char* name : {"Nope", "Game.Nope", "Game.Sub.Deep.Deeper", "Number.x", "Holder.notAFunction",
                             "Game.count", "", "Game..x", ".x", "Game.", "a:b:c", ":x", "Game:Nope"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(lua.Call(name));
        EXPECT_FALSE(lua.Call(name, 1, "two"));
        EXPECT_EQ(lua.Invoke<int>(name), 0);
        EXPECT_EQ(lua.Invoke<std::string>(name), "");
        EXPECT_FALSE(lua.GetFunction(name).valid());
        EXPECT_EQ(lua.GetTop(), 0);
    }
    EXPECT_TRUE(log.lines().empty());

    // Silence is the default for a missing name; the reportMissing tag asks for an error instead.
    EXPECT_FALSE(lua.Call(reportMissing, "Game.Nope"));
    EXPECT_EQ(log.count(LogSeverity::Error, "Game.Nope"), 1u);

    // Scripts in strict mode make reading an undefined global an error: still nothing to call, and
    // the error is told once for each name.
    lua.DoString(R"lua(
        function Game.Fine() Game.count = Game.count + 1 end
        setmetatable(_G, { __index = function(_, k) error("undefined global " .. k, 2) end })
    )lua");
    log.clear();
    EXPECT_FALSE(lua.Call("Undefined.Function"));
    EXPECT_TRUE(lua.Call("Game.Fine"));
    EXPECT_EQ(lua.GetTable("Game").get<int>("count"), 1);
    EXPECT_EQ(lua.GetTop(), 0);
    EXPECT_EQ(log.count(LogSeverity::Error, "looking up 'Undefined.Function' failed"), 1u);
    EXPECT_EQ(log.count(LogSeverity::Error, "undefined global Undefined"), 1u);
}

TEST_F(LuaCallTest, LookupsThatRaiseCallNothingAndAreToldOncePerName) {
    lua.DoString(R"lua(
        Strict = setmetatable({}, { __index = function(_, k) error("undefined " .. k) end })
        Odd = setmetatable({}, { __index = function() error({}) end })
        -- Modules loaded on first use; this one cannot be.
        Lazy = setmetatable({}, { __index = function(_, k) return assert(load("function (", "=" .. k))() end })
    )lua");
    LogCapture log;
    // cause is the text that the failed lookup must report. Odd raises a table, which has no text,
    // so a fixed description stands in. Lazy compiles a chunk named after the key it is asked for,
    // so Lazy.Game.Update already fails at Game and reports Game:1.
    struct Case {
        const char* name;
        const char* cause;
    } cases[] = {
        {"Strict.x", "undefined x"},
        {"Strict.y", "undefined y"},
        {"Odd.x", "(error object is a table value)"},
        {"Lazy.Game.Update", "Game:1: <name> expected near '('"},
        {"Lazy.Net:Send", "Net:1: <name> expected near '('"},
    };
    // Each name is looked up four ways in each of three rounds, twelve times in all, yet the
    // counts below expect one line per name.
    for (int round = 0; round < 3; ++round) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_FALSE(lua.Call(c.name, 1));
            EXPECT_EQ(lua.Invoke<int>(c.name), 0);
            EXPECT_FALSE(lua.GetFunction(c.name).valid());
            EXPECT_FALSE(lua.GetTable(c.name).valid());
            EXPECT_EQ(lua.GetTop(), 0);
        }
    }
    for (const auto& c : cases) {
        EXPECT_EQ(log.count(LogSeverity::Error, std::string("Lua: looking up '") + c.name + "' failed: "), 1u)
            << c.name;
        EXPECT_EQ(log.count(LogSeverity::Error, c.cause), 1u) << c.name;
    }
    EXPECT_EQ(log.lines().size(), std::size(cases));
}

TEST_F(LuaCallTest, NamesAreMatchedByTheirTextNotTheirAddress) {
    lua.DoString(R"lua(
        Game = { log = "" }
        function Game.A() Game.log = Game.log .. "A" end
        function Game.B() Game.log = Game.log .. "B" end
        function Game.AB() Game.log = Game.log .. "+" end
    )lua");
    std::string name = "Game.A";
    lua.Call(name);
    // Index 5 is the letter after the dot. The buffer stays where it is while its text changes, so
    // a cache that trusted the address would call Game.A again.
    name[5] = 'B';  // same buffer, another name
    lua.Call(name);
    name += "X";
    lua.Call(name);  // nothing
    name.pop_back();
    name[5] = 'A';
    name += "B";
    lua.Call(name);
    // The view ends after 6 characters and has no NUL there, so this is Game.A; reading on to the
    // NUL would give Game.ABC, which does not exist.
    lua.Call(std::string_view("Game.ABC", 6));
    // Game.A adds A, Game.B adds B, Game.BX finds nothing, Game.AB adds + and the cut view adds A
    // again.
    EXPECT_EQ(lua.GetTable("Game").get<std::string>("log"), "AB+A");
}

TEST_F(LuaCallTest, NothingIsCalledOnAClosedStateAndInvokeGivesTheDefault) {
    lua.DoString("Game = { Get = function() return 7 end, Name = function() return 'x' end }");
    // Taken before Close, to see that a handle held by C++ turns invalid once its state is closed.
    LuaFunction kept = lua.GetFunction("Game.Get");
    ASSERT_EQ(kept.Invoke<int>(), 7);
    lua.Close();
    LogCapture log;
    EXPECT_FALSE(lua.Call("Game.Get"));
    EXPECT_EQ(lua.Invoke<int>("Game.Get"), 0);
    EXPECT_EQ(lua.Invoke<bool>("Game.Get"), false);
    EXPECT_EQ(lua.Invoke<std::string>("Game.Name"), "");
    EXPECT_FALSE(kept.valid());
    EXPECT_FALSE(kept.Call());
    EXPECT_EQ(kept.Invoke<int>(), 0);
    EXPECT_EQ(lua.Traceback("msg"), "msg");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(LuaCallTest, ArgumentsOfEveryKindArriveInOrder) {
    // Record writes one text per argument. math.type tells an integer from a float and gives nil
    // for other values, which then fall through to the later branches. table.pack keeps the count
    // in n, so a nil argument is recorded too.
    lua.DoString(R"lua(
        Game = {}
        function Game.Record(...)
            local t = table.pack(...)
            local out = {}
            for i = 1, t.n do
                local v = t[i]
                if math.type(v) then
                    out[i] = math.type(v) .. ":" .. tostring(v)
                elseif type(v) == "userdata" and getmetatable(v).__name == "Touch" then
                    out[i] = string.format("touch %d %s %d", v.fingerId, tostring(v.position), v.phase)
                else
                    out[i] = tostring(v)
                end
            end
            Game.last = table.concat(out, "|")
            Game.calls = (Game.calls or 0) + 1
        end
    )lua");
    auto* ship = GameObject::Create("ship");
    Touch touch;
    touch.fingerId = 3;
    touch.position = {1.5f, 2.0f};
    touch.phase = TouchPhase::Ended;

    EXPECT_TRUE(lua.Call("Game.Record"));
    EXPECT_EQ(lua.GetTable("Game").get<std::string>("last"), "");
    // An enum arrives as its integer: Moved as 1, and the phase Ended inside the touch as 3.
    EXPECT_TRUE(lua.Call("Game.Record", true, 42, 2.5f, TouchPhase::Moved, "text", ship, touch));
    EXPECT_EQ(lua.GetTable("Game").get<std::string>("last"),
              "true|integer:42|float:2.5|integer:1|text|ship (GameObject)|touch 3 (1.50, 2.00) 3");
    // A null object pointer arrives as nil without shifting what follows, and 1 << 40 shows that
    // 64-bit values are not cut to 32 bits.
    EXPECT_TRUE(
        lua.Call("Game.Record", std::string("s"), static_cast<GameObject*>(nullptr), int64_t{1} << 40));
    EXPECT_EQ(lua.GetTable("Game").get<std::string>("last"), "s|nil|integer:1099511627776");
    EXPECT_EQ(lua.GetTable("Game").get<int>("calls"), 3);
    EXPECT_EQ(lua.GetTop(), 0);
}

TEST_F(LuaCallTest, InvokeConvertsTheFirstResultAndFallsBackToTheDefault) {
    lua.DoString(R"lua(
        Game = {}
        function Game.Int() return 12, "ignored" end
        function Game.Float() return 0.5 end
        function Game.Text() return "hi" end
        function Game.Yes() return true end
        function Game.Nothing() end
        function Game.Position() return Vector3.New(1, 2, 3) end
        function Game.Ship() return GameObject.Find("ship") end
        function Game.Add(a, b) return a + b end
    )lua");
    GameObject* ship = GameObject::Create("ship");
    EXPECT_EQ(lua.Invoke<int>("Game.Int"), 12);
    EXPECT_EQ(lua.Invoke<double>("Game.Float"), 0.5);
    EXPECT_EQ(lua.Invoke<std::string>("Game.Text"), "hi");
    EXPECT_TRUE(lua.Invoke<bool>("Game.Yes"));
    EXPECT_EQ(lua.Invoke<int>("Game.Add", 2, 40), 42);
    EXPECT_EQ(lua.Invoke<Vector3>("Game.Position"), Vector3(1, 2, 3));
    EXPECT_EQ(lua.Invoke<GameObject*>("Game.Ship"), ship);
    EXPECT_EQ(lua.Invoke<int>("Game.Nothing"), 0);

    // Begins after the call to Game.Nothing, so the two errors counted are those of the text that
    // fits neither int nor Vector3.
    LogCapture log;
    EXPECT_EQ(lua.Invoke<int>("Game.Text"), 0);
    EXPECT_EQ(lua.Invoke<Vector3>("Game.Text"), Vector3(0));
    EXPECT_EQ(log.count(LogSeverity::Error), 2u);
    EXPECT_EQ(lua.GetTop(), 0);
}

TEST_F(LuaCallTest, LuaErrorsComeBackAsExceptionsWithTheTraceback) {
    lua.DoString(R"lua(
        Game = {}
        local function explode(what) error("boom: " .. what) end
        function Game.Boom(what) explode(what) end
        function Game.Table() error({ code = 1 }) end
        function Game.Native() return Fail() end
        function Game.Fine() return 1 end
    )lua",
                 "Game.lua");
    try {
        lua.Call("Game.Boom", "now");
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        EXPECT_NE(e.message().find("boom: now"), std::string::npos) << e.message();
        EXPECT_NE(e.traceback().find("stack traceback:"), std::string::npos) << e.traceback();
        EXPECT_NE(e.traceback().find("explode"), std::string::npos) << e.traceback();
        EXPECT_NE(e.traceback().find("Game.lua:4:"), std::string::npos) << e.traceback();
        EXPECT_NE(std::string(e.what()).find(e.traceback()), std::string::npos);
    }
    try {
        lua.Invoke<int>("Game.Table");
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        EXPECT_EQ(e.message(), "(error object is a table value)");
    }
    try {
        // The std::runtime_error thrown in Fail passes through Lua as a Lua error and comes out as
        // a LuaException that still holds its text.
        lua.Call("Game.Native");
        FAIL() << "no exception";
    } catch (const LuaException& e) {
        EXPECT_NE(e.message().find("native failure"), std::string::npos) << e.message();
    }
    EXPECT_THROW(lua.DoString("this is not Lua"), LuaException);
    // The state stays usable and balanced.
    EXPECT_EQ(lua.GetTop(), 0);
    EXPECT_EQ(lua.Invoke<int>("Game.Fine"), 1);
}

TEST_F(LuaCallTest, ColonNamesPassTheTableAsSelf) {
    lua.DoString(R"lua(
        TimeModel = { now = 100 }
        function TimeModel:GetServerTime(offset) return self.now + offset end
    )lua");
    // The colon passes TimeModel as self, so 100 + 5 gives 105. With a dot the caller passes the
    // table itself, and 100 + 1 gives 101.
    EXPECT_EQ(lua.Invoke<int>("TimeModel:GetServerTime", 5), 105);
    EXPECT_EQ(lua.Invoke<int>("TimeModel.GetServerTime", lua.GetTable("TimeModel"), 1), 101);
}

TEST_F(LuaCallTest, FunctionAndTableReferencesKeepTheirValues) {
    lua.DoString(R"lua(
        Game = { count = 1 }
        function Game.Add(a, b) return a + b end
        function Game:Inc(n) self.count = self.count + n; return self.count end
    )lua");
    LuaFunction add = lua.GetFunction("Game.Add");
    LuaTable game = lua.GetTable("Game");
    // With both globals gone and a collection done, the two C++ references are what keeps the
    // values alive.
    lua.DoString("Game.Add = nil; Game = nil; collectgarbage()");
    EXPECT_EQ(add.Invoke<int>(2, 3), 5);
    EXPECT_EQ(game.get<int>("count"), 1);
    // From here count goes to 10, then 15 after Inc(5), then 16 after Inc(1); the missing method
    // returns false and changes nothing.
    game.set("count", 10);
    EXPECT_EQ(game.InvokeMethod<int>("Inc", 5), 15);
    EXPECT_TRUE(game.CallMethod("Inc", 1));
    EXPECT_FALSE(game.CallMethod("Missing"));
    EXPECT_EQ(game.get<int>("count"), 16);

    LuaFunction copy = add;
    EXPECT_TRUE(copy == add);
    EXPECT_FALSE(copy == game);
    // Each handle has its own hold on the function, so disposing of add leaves copy working.
    add.Dispose();
    EXPECT_FALSE(add.valid());
    EXPECT_EQ(copy.Invoke<int>(1, 1), 2);
}

TEST_F(LuaCallTest, TracebackShowsTheLuaCallersOfNativeCode) {
    gTracedState = &lua;
    lua.DoString(R"lua(
        function Outer() Inner() end
        function Inner() CaptureTraceback() end
    )lua",
                 "Traced.lua");
    lua.Call("Outer");
    gTracedState = nullptr;
    EXPECT_EQ(gTraceback.rfind("here\nstack traceback:", 0), 0u) << gTraceback;
    // The innermost call comes first, so Inner stands before Outer. Both make plain calls without
    // return, so neither frame is lost to a tail call.
    EXPECT_LT(gTraceback.find("Inner"), gTraceback.find("Outer")) << gTraceback;
    // With no Lua running there is no stack to show.
    EXPECT_EQ(lua.Traceback("quiet"), "quiet\nstack traceback:");
}

// Gives each test a script folder of its own. The process id and the test name keep parallel runs
// apart, and the folder is cleared first in case an earlier process with the same id left one
// behind.
class ScriptFolder : public luatest::LuaFixture {
protected:
    ScriptFolder() {
        root = std::filesystem::temp_directory_path() /
               ("fish_lua_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
    }
    ~ScriptFolder() override { std::filesystem::remove_all(root); }
    void write(const std::string& rel, const std::string& text) {
        auto path = root / rel;
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this line,
        // before a script can load it.
        std::ofstream(path) << text;
    }
    std::filesystem::path root;
};

TEST_F(ScriptFolder, ScriptsRunAndRequireThroughTheSearchPaths) {
    write("general/Game.lua", R"lua(
        local util = require("common.util")
        Game = { order = {} }
        for _, step in ipairs({ "LoadLuaFile", "LoadCoreFile", "InitData", "Initialize", "InitRes" }) do
            Game[step] = function() table.insert(Game.order, step) end
        end
        Game.from = util.where
    )lua");
    write("general/common/util.lua", "return { where = 'general' }");
    write("local/common/util.lua", "return { where = 'local' }");

    LogCapture log;
    EXPECT_FALSE(lua.AddSearchPath("relative/lua"));
    EXPECT_EQ(log.count(LogSeverity::Error, "relative/lua is not a full path"), 1u);
    EXPECT_TRUE(lua.AddSearchPath((root / "local").string(), true));
    // true puts a path in front, so general ends up before local although it was added later. The
    // trailing slash does not end up doubled in the stored entry, and adding the folder again
    // without it counts as a duplicate and returns false.
    EXPECT_TRUE(lua.AddSearchPath((root / "general").string() + "/", true));
    EXPECT_FALSE(lua.AddSearchPath((root / "general").string(), true));
    ASSERT_EQ(lua.scriptLoader().searchPaths().size(), 2u);
    EXPECT_EQ(lua.scriptLoader().searchPaths()[0], (root / "general").string() + "/?.lua");

    lua.Start();
    lua.DoFile("Game");
    for (const char* step :
         {"Game.LoadLuaFile", "Game.LoadCoreFile", "Game.InitData", "Game.Initialize", "Game.InitRes"})
        EXPECT_TRUE(lua.Call(step));
    EXPECT_EQ(lua.Invoke<std::string>("table.concat", lua.GetTable("Game.order"), ","),
              "LoadLuaFile,LoadCoreFile,InitData,Initialize,InitRes");
    // Both folders hold common/util.lua, and the one from the path in front is loaded.
    EXPECT_EQ(lua.GetTable("Game").get<std::string>("from"), "general");
}

TEST_F(ScriptFolder, MissingAndBrokenScriptsThrow) {
    write("lua/Broken.lua", "function (");
    write("lua/Raises.lua", "error('at load')");
    lua.AddSearchPath((root / "lua").string());
    auto messageOf = [&](const std::string& name) {
        try {
            lua.DoFile(name);
        } catch (const LuaException& e) {
            return e.message();
        }
        return std::string("no error");
    };
    EXPECT_NE(messageOf("Missing").find("no file '" + (root / "lua").string() + "/Missing.lua'"),
              std::string::npos);
    EXPECT_NE(messageOf("Broken").find("Broken.lua"), std::string::npos);
    EXPECT_NE(messageOf("Raises.lua").find("at load"), std::string::npos);
    // The dot in a module name becomes a folder, so nothing.here is sought as nothing/here.lua.
    std::string err = errorOf("require('nothing.here')");
    EXPECT_NE(err.find("module 'nothing.here' not found"), std::string::npos) << err;
    EXPECT_NE(err.find("nothing/here.lua'"), std::string::npos) << err;
}

TEST_F(ScriptFolder, RequireNeverLoadsNativeCode) {
    // What the native searchers would hand to the dynamic loader, on a path a script set itself.
    write("native/evil.so", "not a library");
    // evil.sub would map to evil/sub.so under the ?.so pattern, so both forms of name have a file
    // waiting.
    write("native/evil/sub.so", "not a library");
    lua.AddSearchPath((root / "lua").string());
    lua.DoString("package.cpath = '" + (root / "native").string() + "/?.so;./?.so'");
    for (const char* module : {"evil", "evil.sub"}) {
        std::string err = errorOf(std::string("require('") + module + "')");
        EXPECT_NE(err.find(std::string("module '") + module + "' not found"), std::string::npos) << err;
        // The standard error lists the files that were tried, so a message without .so shows that
        // cpath was not searched at all.
        EXPECT_EQ(err.find(".so"), std::string::npos) << err;
    }
    // Stock Lua has four searchers; the two for C libraries are the ones that must not be there.
    EXPECT_EQ(eval("#package.searchers"), "2");  // preloaded modules, then the script loader
    EXPECT_EQ(eval("package.loadlib"), "nil");
}

TEST_F(LuaCallTest, ProfilerCountsWhileAttachedAndClearsOnDetach) {
    lua.DoString(R"lua(
        function work(n) local s = 0 for i = 1, n do s = s + i end return s end
        function run(times) for i = 1, times do work(10) end end
    )lua");
    LuaTable profiler;
    AttachProfiler(lua, profiler);
    ASSERT_TRUE(profiler.valid());
    LuaTable again = profiler;
    AttachProfiler(lua, profiler);  // attached already: the same module goes on
    EXPECT_TRUE(profiler == again);
    lua.Call("run", 3);
    // flush comes before the samples are read, since counts may still sit in the Lua module until
    // then.
    profiler.CallMethod("flush");
    auto it = std::find_if(lua.profilerData().begin(), lua.profilerData().end(), [](const ProfileSample& s) {
        // The leading space keeps out names that merely end in work.
        return s.function.find(" work") != std::string::npos;
    });
    ASSERT_NE(it, lua.profilerData().end());
    // run(3) calls work three times, and attaching a second time must not count them twice.
    EXPECT_EQ(it->calls, 3);

    DetachProfiler(lua, profiler);
    EXPECT_FALSE(profiler.valid());
    EXPECT_TRUE(lua.profilerData().empty());
    // No hook may remain, or later scripts would still run slower and feed the profiler.
    EXPECT_EQ(eval("debug.gethook()"), "nil");
    lua.Call("run", 1);
    EXPECT_TRUE(lua.profilerData().empty());
    DetachProfiler(lua, profiler);  // detached already: nothing happens
}

}  // namespace
