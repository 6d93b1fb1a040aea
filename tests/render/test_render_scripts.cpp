// The interface helpers as scripts reach them: the safe-area reporter through its singleton.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "render/ui/ScreenSafeArea.h"
#include "tests/lua/LuaTestSupport.h"

namespace ROZazuvi {
namespace {

using RenderScripts = luatest::LuaFixture;

TEST_F(RenderScripts, ScriptsGetTheScenesOwnSafeAreaReporter) {
    // The scene's reporter is the one scripts get, and none is made beside it. (Releasing it is for
    // good in a process, so that is left to the holder's own tests.)
    auto* own = engine::GameObject::Create("safe area")->AddComponent<ScreenSafeArea>();
    EXPECT_EQ(eval("ScreenSafeArea.Instance.gameObject.name"), "safe area");
    EXPECT_EQ(ScreenSafeArea::Instance(), own);
    EXPECT_EQ(eval("ScreenSafeArea.Instance == ScreenSafeArea.Instance"), "true");
    EXPECT_EQ(engine::GameObject::FindObjectsOfType(engine::ComponentType::of<ScreenSafeArea>()).size(), 1u);
}

}  // namespace
}  // namespace ROZazuvi
