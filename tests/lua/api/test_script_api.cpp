// The script surface as a contract: every entry of every list in this folder is bound as listed, takes
// the listed argument counts, and refuses a call with one argument too many.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/services/sdk/SDKManager.h"
#include "client/services/sdk/ZOZAD.h"
#include "engine/core/Player.h"
#include "engine/lua/Bind.h"
#include "engine/lua/LuaState.h"
#include "engine/render/BuiltinResources.h"
#include "engine/ui/UIPackage.h"
#include "platform/StandIns.h"
#include "tests/support/Scratch.h"

namespace fs = std::filesystem;

namespace {

const fs::path kListDir = fs::path(FISH_SOURCE_DIR) / "tests/lua/api";

// A missing file fails the test and names the path, but reading still goes on, because EXPECT_TRUE
// does not return.
std::string readText(const fs::path& p) {
    EXPECT_TRUE(fs::is_regular_file(p)) << p;
    return fishtest::readFile(p);
}

// The length is passed along, so quotes, line breaks or NUL bytes in the text need no escaping.
// lua_setglobal pops the value, which leaves the stack as it was.
void setGlobal(lua_State* L, const char* name, const std::string& text) {
    lua_pushlstring(L, text.data(), text.size());
    lua_setglobal(L, name);
}

std::vector<std::string> listNames() {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(kListDir))
        if (e.path().extension() == ".txt" && e.path().filename() != "CMakeLists.txt")
            names.push_back(e.path().stem().string());
    // Directory order is unspecified, so sorting keeps the order of the tests stable.
    std::sort(names.begin(), names.end());
    return names;
}

class ScriptApiFixture : public ::testing::Test {
protected:
    ScriptApiFixture() {
        lua.OpenLibs();
        lua.Bind();
        lua_register(lua.L(), "__describeMember", &engine::lua::describeMember);
    }
    // The device SDKs are there, as on a device; the SDK facade made by a sample goes with them.
    ~ScriptApiFixture() override {
        ROZazuvi::SDKManager::DestroyInstance();
        zozad::ZOZAD::ReleaseInstance();
        platform::removeStandIns();
    }
    fishtest::ScratchDir scratch{"script-api"};
    engine::Player player{fishtest::playerIn(scratch)};
    struct StandIns {
        StandIns() { platform::installStandIns({}); }
    } standIns;
    // An interface package whose panel item is a model panel, for the samples.
    struct Packages {
        Packages() {
            // The text must be there before AddPackage asks for UI/UIModel, and the package must
            // be loaded before the URL of its item is looked up.
            engine::BuiltinResources::addText(
                "UI/UIModel_fui",
                R"({"id": "m0d3", "name": "UIModel", "items": [{"id": "p1", "name": "ModelPanel", "width": 400,)"
                R"( "height": 300, "children": [{"name": "holder", "type": "loader"}]}]})");
            engine::ui::UIPackage::AddPackage("UI/UIModel");
            engine::ui::UIObjectFactory::SetPackageItemExtension(
                engine::ui::UIPackage::GetItemURL("UIModel", "ModelPanel"), "ModelPanelExtension");
        }
        // Both registries are reached through static calls and outlast the fixture, so what is
        // left in them would be seen by the next test.
        ~Packages() {
            engine::ui::UIPackage::RemoveAllPackages();
            engine::ui::UIObjectFactory::Clear();
        }
    } packages;
    engine::lua::LuaState lua;
};

std::vector<std::string> check(engine::lua::LuaState& lua, const std::string& listName,
                               const std::string& text) {
    setGlobal(lua.L(), "__checkSource", readText(kListDir / "check.lua"));
    setGlobal(lua.L(), "__samplesSource", readText(kListDir / "samples.lua"));
    // Runs samples.lua first and hands its result, with the describe function, to check.lua, whose
    // return value becomes the checker. The '=' in the chunk names makes errors read as check.lua
    // and a line number.
    lua.DoString(
        "__check = assert(load(__checkSource, '=check.lua'))(__describeMember, "
        "assert(load(__samplesSource, '=samples.lua'))())");
    return lua.Invoke<std::vector<std::string>>("__check", listName, text);
}

using ScriptApiChecker = ScriptApiFixture;
class ScriptApi : public ScriptApiFixture, public ::testing::WithParamInterface<std::string> {};

// One test runs for each list, and its problems are joined into one message, so a single run shows
// them all.
TEST_P(ScriptApi, EveryEntryIsBoundAsListed) {
    const std::string name = GetParam();
    auto problems = check(lua, name + ".txt", readText(kListDir / (name + ".txt")));
    std::string all;
    for (auto& p : problems) all += "\n  " + p;
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems:" << all;
}

// The checker itself: each kind of mismatch is reported, and nothing else.
TEST_F(ScriptApiChecker, ReportsEveryKindOfMismatch) {
    auto problems = check(lua, "faults", R"(
        Nope.Missing            # no such class
        DOZuvora.Missing        # no such member
        DOZuvora:Instance       # a static written as an instance member
        DOZuvora.ExitGame       # an instance method written as a static
        Transform:IsParent/0    # wrong counts
        Not an entry
        Transform:IsParent/1,2  # right
        _G.IsNull               # right: a global function
        _G.NoSuchGlobal
    )");
    std::vector<std::string> want = {
        "faults:2: Nope.Missing: not bound",
        "faults:3: DOZuvora.Missing: not bound",
        "faults:4: DOZuvora:Instance: bound as staticProperty, so written DOZuvora.Instance",
        "faults:5: DOZuvora.ExitGame: bound as method, so written DOZuvora:ExitGame",
        "faults:6: Transform:IsParent/0: takes 1,2 arguments",
        "faults:7: Not an entry: not an entry (Class.member, Class:member, optional /counts)",
        "faults:10: _G.NoSuchGlobal: not bound",
    };
    EXPECT_EQ(problems, want);
}

// The list name becomes the test name, so a list file may be named with letters, digits and
// underscores only, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Lists, ScriptApi, ::testing::ValuesIn(listNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
