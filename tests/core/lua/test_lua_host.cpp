/*
 * Takes the Lua host from a bare player to running scripts, with the scripts written to a scratch
 * folder or a pack. The order is fixed: Init, a few frames until the Lua state exists, LuaStart,
 * then more frames for the start functions, and after that calls into the scripts. The fixture
 * swaps in client services that keep the root component idle and record analytics events. Host,
 * file lookup, services and flags are shared by the whole process, so the fixture puts them back.
 * A closing test checks the binding layer's folder paths.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "client/core/app/ClientServices.h"
#include "client/core/app/DOZuvora.h"
#include "client/core/app/PackageDef.h"
#include "client/core/data/I18NManager.h"
#include "client/core/helpers/Utility.h"
#include "client/core/lua/LuaConst.h"
#include "client/core/lua/LuaFileUtils.h"
#include "client/core/lua/LuaScriptManager.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/lua/Bind.h"
#include "tests/support/Scratch.h"

// Lets the test scripts stamp their notes with the frame they ran in.
FISH_LUA_BINDINGS(LuaHostTestClock) {
    r.function("FrameCount", [] { return engine::Time::frameCount(); });
}

namespace ROZazuvi {
namespace {

namespace fs = std::filesystem;

// A start script that leaves a trail of entries such as "InitData@9", name and frame. Its last
// line runs while the file itself is loading, so "Game" comes before the functions.
const char* kGame = R"(
Game = {}
trail = {}
local function note(what) trail[#trail + 1] = what .. "@" .. FrameCount() end
function Game.LoadLuaFile() note("LoadLuaFile") end
function Game.LoadCoreFile() note("LoadCoreFile") end
function Game.InitData() note("InitData") end
function Game.Initialize() note("Initialize") end
function Game.InitRes() note("InitRes") end
function Game.Trail() return table.concat(trail, " ") end
function Game.Fail() error("scripted failure") end
note("Game")
)";

class LuaHostTest : public ::testing::Test {
protected:
    fishtest::ScratchDir scratch{"fish-luahost"};
    fs::path root = scratch.path;
    engine::Player player{[this] {
        auto o = engine::Player::Options::fixed(0.02);
        o.paths.persistentData = root.generic_string();
        return o;
    }()};
    std::vector<std::pair<std::string, AnalyticsProperties>> tracked;
    // Bound after the player member, so the new host is created with a player running.
    LuaScriptManager& lua = []() -> LuaScriptManager& {
        LuaScriptManager::DestroyInstance();  // a fresh host, whatever ran before
        return LuaScriptManager::Instance();
    }();

    // The stubs are in place before the root component is created, since that component calls into
    // the services.
    LuaHostTest() {
        auto& s = ClientServices::current();
        s.ShowPrivace = [](auto, auto) {};  // the root waits in privacy: no start-up chain of its own
        s.ThinkTrack = [this](const std::string& e, const AnalyticsProperties& p) {
            tracked.push_back({e, p});
        };
        engine::GameObject::Create("root")->AddComponent<DOZuvora>();
        // Selects plain script files; the pack test turns this back on before it starts the
        // scripts.
        PackageDef::LuaEnc = false;
    }
    // The host goes first, before the file lookup and the services are reset. The player is a
    // member, so it is still alive during all of this.
    ~LuaHostTest() override {
        LuaScriptManager::DestroyInstance();
        LuaFileUtils::Instance().Reset();
        ClientServices::reset();
        PackageDef::LuaEnc = true;
        I18NManager::Enable = false;
    }
    void write(const fs::path& p, const std::string& text) { fishtest::writeFile(p, text); }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) player.tick();
    }
    // The state, then the scripts' start with `frames` frames for it.
    void startScripts(int frames) {
        lua.Init();
        // Init does not have the state ready at once, so it gets five frames before LuaStart.
        ticks(5);
        lua.LuaStart();
        ticks(frames);
    }
};

// Init is not called here. Calls are dropped, Invoke returns the type's default value, a traceback
// request returns its message unchanged, and none of it is logged.
TEST_F(LuaHostTest, WithoutAStateCallsDoNothingAndInvokeGivesDefaults) {
    engine::LogCapture cap;
    lua.Call("Game.Anything", 1, true, std::string("x"));
    EXPECT_EQ(lua.Invoke<int>("Game.Count"), 0);
    EXPECT_EQ(lua.Invoke<std::string>("Game.Name"), "");
    EXPECT_FALSE(lua.Invoke<bool>("Game.Flag"));
    EXPECT_EQ(lua.StackTraceback("msg"), "msg");
    EXPECT_TRUE(cap.lines().empty());
}

TEST_F(LuaHostTest, StartRunsGameThenTheStartFunctionsOnSuccessiveFrames) {
    write(Utility::GameDataPath() + "lua/Game.lua", kGame);
    lua.Init();
    ticks(5);
    ASSERT_NE(lua.LuaState(), nullptr);
    lua.LuaStart();
    // Polled after each frame, because the flag turning true too early would no longer show at the
    // end.
    bool sawInitedBeforeInitRes = false;
    for (int i = 0; i < 20; ++i) {
        player.tick();
        // Asking this early is harmless: until Game.Trail is defined the result is an empty
        // string.
        std::string trail = lua.Invoke<std::string>("Game.Trail");
        if (lua.bInitedLua() && trail.find("InitRes") == std::string::npos) sawInitedBeforeInitRes = true;
    }
    EXPECT_FALSE(sawInitedBeforeInitRes);
    EXPECT_TRUE(lua.bInitedLua());
    // Each step one frame after the one before.
    std::string trail = lua.Invoke<std::string>("Game.Trail");
    // Splits entries at the "@": "InitRes@12" becomes the name "InitRes" and the frame 12.
    std::istringstream in(trail);
    std::vector<long long> frames;
    std::vector<std::string> names;
    for (std::string item; in >> item;) {
        names.push_back(item.substr(0, item.find('@')));
        frames.push_back(std::stoll(item.substr(item.find('@') + 1)));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Game", "LoadLuaFile", "LoadCoreFile", "InitData",
                                               "Initialize", "InitRes"}));
    // Frames must run on without gaps or sharing, as in 7, 8, 9; starting at 1 gives each entry a
    // predecessor.
    for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i], frames[i - 1] + 1) << names[i];

    // One event is sent without a duration and a second one with it.
    ASSERT_EQ(tracked.size(), 2u);
    auto has = [](const AnalyticsProperties& p, const std::string& k) {
        for (auto& [key, v] : p)
            if (key == k) return true;
        return false;
    };
    EXPECT_EQ(tracked[0].first, "client_prepare");
    EXPECT_FALSE(has(tracked[0].second, "duration"));
    EXPECT_TRUE(has(tracked[1].second, "duration"));

    // Undefined names do nothing and log nothing; Lua errors come back as exceptions with the stack.
    engine::LogCapture cap;
    lua.Call("Game.NotThere");
    lua.Call("Nowhere.At.All", 3);
    EXPECT_TRUE(cap.lines().empty());
    try {
        lua.Call("Game.Fail");
        // Reached only if the script error did not come through as an exception.
        FAIL() << "no exception";
    } catch (const engine::lua::LuaException& e) {
        EXPECT_NE(std::string(e.what()).find("scripted failure"), std::string::npos);
        EXPECT_NE(e.traceback().find("stack traceback"), std::string::npos);
    }
}

TEST_F(LuaHostTest, SearchFoldersPutTheGeneralFolderFirst) {
    // Adds the localised folder as the second place to look.
    I18NManager::Enable = true;
    std::string rootFolder = Utility::GameDataPath();
    EXPECT_EQ(LuaScriptManager::ScriptFolders(),
              (std::vector<std::string>{rootFolder + "lua", rootFolder + "Localization/CN/lua"}));
    write(rootFolder + "lua/Game.lua", "Game = { where = 'general' }");
    write(rootFolder + "Localization/CN/lua/Game.lua", "Game = { where = 'localised' }");
    write(rootFolder + "Localization/CN/lua/Only.lua", "return 'localised only'");
    startScripts(10);
    EXPECT_EQ(LuaFileUtils::Instance().SearchPaths(),
              (std::vector<std::string>{rootFolder + "lua/?.lua", rootFolder + "Localization/CN/lua/?.lua"}));
    EXPECT_EQ(lua.Invoke<std::string>("Game.where"), "");  // a field, not a function: nothing to call
    // Both folders have a Game.lua and the general one wins, while Only.lua exists in the
    // localised folder alone and is still found.
    lua.LuaState()->DoString("where = Game.where; only = require('Only')");
    EXPECT_EQ(lua.LuaState()->Invoke<std::string>("tostring", std::string("x")), "x");
    // Invoke calls functions and does not read fields, so the values are wrapped in one.
    lua.LuaState()->DoString("function Where() return where .. '/' .. only end");
    EXPECT_EQ(lua.Invoke<std::string>("Where"), "general/localised only");
}

TEST_F(LuaHostTest, RequireTakesTheModuleNameAsItIs) {
    std::string folder = Utility::GameDataPath() + "lua";
    write(folder + "/Game.lua", "Game = {}");
    // The question mark is part of the file name here, although it is also the placeholder in the
    // search patterns.
    write(folder + "/odd?name.lua", "return 'odd'");
    startScripts(10);
    auto* state = lua.LuaState();
    ASSERT_NE(state, nullptr);
    state->DoString("found = require('odd?name')");
    EXPECT_EQ(state->GetTable("_G").get<std::string>("found"), "odd");
    // A "?" in the name is never expanded again: the miss names each place it looked, once.
    for (const char* name : {"a?b", "??", "x.?.y"}) {
        // pcall keeps the failed require from raising and leaves its message in the global err.
        state->DoString(std::string("ok, err = pcall(require, '") + name + "')");
        std::string err = state->GetTable("_G").get<std::string>("err");
        std::string place = folder + "/" + std::string(name) + ".lua";
        // Dots in a module name stand for folders. The replacement begins after the search folder
        // and stops before ".lua", so dots there are kept: "x.?.y" becomes "x/?/y.lua".
        std::replace(place.begin() + static_cast<std::ptrdiff_t>(folder.size()), place.end() - 4, '.', '/');
        EXPECT_NE(err.find("module '" + std::string(name) + "' not found"), std::string::npos) << err;
        EXPECT_NE(err.find("no file '" + place + "'"), std::string::npos) << name << "\n" << err;
    }
}

TEST_F(LuaHostTest, PackModeReadsTheScriptPack) {
    PackageDef::LuaEnc = true;
    LuaFileUtils::ScrambleKey key{1, 2, 3, 4, 5};
    // Set before the start, because the pack is opened and read while the scripts start.
    LuaFileUtils::Instance().SetScrambleKey(key);
    std::string error;
    // No plain Game.lua is written in this test, so the script can come from the pack alone.
    ASSERT_TRUE(LuaFileUtils::WritePack(
        Utility::GameDataPath() + "d9fcccaf1c92c2e4.qka",
        {{"Game.lua", "Game = {}; function Game.InitRes() packed = true end"}}, key, error));
    startScripts(12);
    EXPECT_TRUE(LuaFileUtils::Instance().PackOpen());
    // This Game defines InitRes and no other start function; the missing ones are passed over and
    // the start still completes.
    EXPECT_TRUE(lua.bInitedLua());
    lua.LuaState()->DoString("function Packed() return packed end");
    EXPECT_TRUE(lua.Invoke<bool>("Packed"));
}

}  // namespace
}  // namespace ROZazuvi

namespace ROZazuvi {
namespace {

// The binding layer's paths follow the device's folders; its switches are fixed.
TEST(LuaConstTest, PathsFollowTheDeviceFolders) {
    fishtest::ScratchDir scratch{"fish-luaconst"};
    auto o = engine::Player::Options::fixed(0.02);
    // The two folders differ, so a path built on the wrong one would fail the comparison.
    o.paths.persistentData = (scratch.path / "persistent").generic_string();
    o.paths.data = (scratch.path / "app").generic_string();
    engine::Player player(o);
    const std::string app = o.paths.data, persistent = o.paths.persistentData;
    EXPECT_EQ(LuaConst::luaDir(), app + "/Code/Lua");
    // Checks just that the path lies below the app folder, not its full name.
    EXPECT_EQ(LuaConst::toluaDir().rfind(app + "/", 0), 0u) << LuaConst::toluaDir();
    EXPECT_EQ(std::string(LuaConst::osDir), "Android");
    // The resource paths carry the osDir part below the persistent folder, whereas luaDir sits in
    // the app folder without it.
    EXPECT_EQ(LuaConst::luaResDir(), persistent + "/Android/Lua");
    EXPECT_EQ(LuaConst::zbsDir(), persistent + "/Android/Lua/mobdebug/");
    EXPECT_TRUE(LuaConst::openLuaSocket);
    EXPECT_FALSE(LuaConst::openLuaDebugger);
}

}  // namespace
}  // namespace ROZazuvi
