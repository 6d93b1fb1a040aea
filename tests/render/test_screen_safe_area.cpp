/*
 * Drives the safe-area component against a screen set by the test and a live Lua state, then reads
 * back what reached the script. The fixture starts an application root, luaState() loads a handler
 * that appends each report to a list, and reports() returns that list as text. The tests set the
 * screen, let the component wake, change the screen again and expect the earlier values. The order
 * counts: the screen must be set before the component is made, and luaState() must run before
 * reports().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/app/ClientServices.h"
#include "client/core/app/DOZuvora.h"
#include "client/core/lua/LuaScriptManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/device/Screen.h"
#include "engine/lua/LuaState.h"
#include "render/ui/ScreenSafeArea.h"

namespace ROZazuvi {
namespace {

using engine::ScreenOrientation;

// The script side: every report lands in a list that the test reads back as text.
const char* const kGame = R"(
Game = { reports = {} }
function Game.OnScreenAdaptation(hasCutout, orientation)
    Game.reports[#Game.reports + 1] = tostring(hasCutout) .. "/" .. math.tointeger(orientation)
end
function Game.Reports() return table.concat(Game.reports, " ") end
)";

class ScreenSafeAreaTest : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.02)};

    ScreenSafeAreaTest() {
        // The application root hosts the Lua host's routines; it waits in the privacy step.
        ClientServices::current().ShowPrivace = [](auto, auto) {};
        engine::GameObject::Create("root")->AddComponent<DOZuvora>();
    }
    // The destructor body runs before the player member is destroyed, so the Lua host and the
    // services are torn down while the engine still exists.
    ~ScreenSafeAreaTest() override {
        LuaScriptManager::DestroyInstance();
        ClientServices::reset();
    }
    static LuaScriptManager& lua() { return LuaScriptManager::Instance(); }
    // A Lua state with the scripts' adaptation handler.
    void luaState() {
        lua().Init();
        // The state is brought up over several frames, so the player has to run before it can be
        // used; the assertion checks that five were enough.
        for (int i = 0; i < 5; ++i) player.tick();
        ASSERT_NE(lua().LuaState(), nullptr);
        lua().LuaState()->DoString(kGame, "Game");
    }
    std::string reports() { return lua().Invoke<std::string>("Game.Reports"); }
    // Builds the same text as the script handler, with the orientation as its integer value, so
    // the two sides can be compared as strings.
    static std::string report(bool cutout, ScreenOrientation o) {
        return std::string(cutout ? "true" : "false") + "/" + std::to_string(static_cast<int>(o));
    }
};

TEST_F(ScreenSafeAreaTest, NotifyLuaReportsTheScreenAsItWasWhenTheComponentWoke) {
    struct Case {
        const char* what;
        std::vector<engine::Rect> cutouts;
        ScreenOrientation orientation;
    };
    const Case cases[] = {
        {"plain landscape", {}, ScreenOrientation::LandscapeLeft},
        {"notch, landscape right", {{900, 0, 120, 40}}, ScreenOrientation::LandscapeRight},
        {"two cutouts, portrait", {{0, 0, 50, 50}, {500, 0, 80, 30}}, ScreenOrientation::Portrait},
    };
    luaState();
    // The script's list is not emptied between cases, so the expected text grows with it: after
    // the second case it holds two reports parted by a space.
    std::string expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Screen::setCutouts(c.cutouts);
        engine::Screen::setOrientation(c.orientation);
        // With no reporter in the scene, this call makes one, and it takes its values from the
        // screen as it wakes. It must therefore come after the two setters above.
        ScreenSafeArea* area = ScreenSafeArea::Instance();
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(ScreenSafeArea::ScreenHasCutout(), !c.cutouts.empty());

        // Later changes of the screen are not what the component reports.
        engine::Screen::setCutouts({});
        engine::Screen::setOrientation(ScreenOrientation::PortraitUpsideDown);
        area->NotifyLua();
        expected += (expected.empty() ? "" : " ") + report(!c.cutouts.empty(), c.orientation);
        EXPECT_EQ(reports(), expected);
        EXPECT_EQ(area->HasCutout(), !c.cutouts.empty());
        EXPECT_EQ(area->ScreenOrientation(), c.orientation);
        // Destroyed at once so that the next case gets a new component; a surviving one would go
        // on reporting this case's screen.
        engine::Object::DestroyImmediate(area->gameObject());
    }
}

TEST_F(ScreenSafeAreaTest, AComponentPlacedInTheSceneIsTheOneReachedAndKeepsItsWakeValues) {
    engine::Screen::setOrientation(ScreenOrientation::LandscapeRight);
    auto* placed = engine::GameObject::Create("SafeArea")->AddComponent<ScreenSafeArea>();
    engine::Screen::setOrientation(ScreenOrientation::Portrait);
    EXPECT_EQ(ScreenSafeArea::Instance(), placed);
    luaState();
    ScreenSafeArea::Instance()->NotifyLua();
    EXPECT_EQ(reports(), report(false, ScreenOrientation::LandscapeRight));
}

TEST_F(ScreenSafeAreaTest, WithoutALuaStateNotifyLuaDoesNothing) {
    ASSERT_EQ(lua().LuaState(), nullptr);
    engine::LogCapture cap;
    ScreenSafeArea::Instance()->NotifyLua();
    // A missing state is expected during start-up and shutdown, so the call must be silent and not
    // merely survive.
    EXPECT_TRUE(cap.lines().empty());

    // Nor once the host has released its state.
    luaState();
    LuaScriptManager::DestroyInstance();
    ScreenSafeArea::Instance()->NotifyLua();
    EXPECT_TRUE(cap.lines().empty());
}

}  // namespace
}  // namespace ROZazuvi
