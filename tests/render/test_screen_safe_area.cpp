#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/LuaScriptManager.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Player.h"
#include "engine/Screen.h"
#include "render/ui/ScreenSafeArea.h"

namespace ROZazuvi {
namespace {

using engine::ScreenOrientation;

struct Adaptation {
    std::string function;
    bool hasCutout;
    ScreenOrientation orientation;
};

// The Lua host cannot run scripts here yet, so its call is recorded through the component's seam.
class ScreenSafeAreaTest : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.02)};
    std::vector<Adaptation> calls;

    void recordLua() {
        ScreenSafeArea::SetLuaCall([this](const std::string& f, bool cutout, ScreenOrientation o) {
            calls.push_back({f, cutout, o});
        });
    }
    ~ScreenSafeAreaTest() override { ScreenSafeArea::SetLuaCall({}); }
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
    recordLua();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        engine::Screen::setCutouts(c.cutouts);
        engine::Screen::setOrientation(c.orientation);
        ScreenSafeArea* area = ScreenSafeArea::Instance();
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(ScreenSafeArea::ScreenHasCutout(), !c.cutouts.empty());

        // Later changes of the screen are not what the component reports.
        engine::Screen::setCutouts({});
        engine::Screen::setOrientation(ScreenOrientation::PortraitUpsideDown);
        area->NotifyLua();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].function, "Game.OnScreenAdaptation");
        EXPECT_EQ(calls[0].hasCutout, !c.cutouts.empty());
        EXPECT_EQ(calls[0].orientation, c.orientation);
        EXPECT_EQ(area->HasCutout(), !c.cutouts.empty());
        EXPECT_EQ(area->ScreenOrientation(), c.orientation);
        engine::Object::DestroyImmediate(area->gameObject());
    }
}

TEST_F(ScreenSafeAreaTest, AComponentPlacedInTheSceneIsTheOneReachedAndKeepsItsWakeValues) {
    engine::Screen::setOrientation(ScreenOrientation::LandscapeRight);
    auto* placed = engine::GameObject::Create("SafeArea")->AddComponent<ScreenSafeArea>();
    engine::Screen::setOrientation(ScreenOrientation::Portrait);
    EXPECT_EQ(ScreenSafeArea::Instance(), placed);
    recordLua();
    ScreenSafeArea::Instance()->NotifyLua();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].orientation, ScreenOrientation::LandscapeRight);
}

TEST_F(ScreenSafeAreaTest, NotifyLuaWithoutALuaStateDoesNothing) {
    ASSERT_FALSE(LuaScriptManager::Instance().bInitedLua());
    engine::LogCapture cap;
    ScreenSafeArea::Instance()->NotifyLua();
    EXPECT_TRUE(cap.lines().empty());
}

}  // namespace
}  // namespace ROZazuvi
