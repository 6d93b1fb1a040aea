// State animation and interface panels as scripts reach them: a controller authored in the
// AddComponent fields, the defaults of Play and CrossFade, parameters, state info, and a panel's
// root that reads nil once its object is gone.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/UIToolkit.h"
#include "tests/lua/LuaTestSupport.h"

namespace {

class AnimatorLua : public luatest::LuaFixture {
protected:
    AnimatorLua() {
        lua.DoString(R"lua(
            animator = GameObject.New("fish"):AddComponent(Animator, { speed = 2, controller = {
                layers = { { name = "Base", states = { { name = "idle", loop = true }, { name = "swim", length = 2 } } },
                           { name = "face", states = { { name = "blink", length = 0.5 } } } },
                parameters = { { name = "hit", type = "trigger" }, { name = "depth", type = "float", default = 1 } } } })
        )lua");
    }
    engine::LogCapture log;
};

TEST_F(AnimatorLua, ScriptsPlayFadeAndReadTheStates) {
    EXPECT_EQ(eval("animator.speed, animator.layerCount, animator:GetCurrentAnimatorStateInfo(0).name"),
              "2.0,2,idle");
    struct Case {
        const char* code;
        const char* state;  // of layer 0 after a frame of 0.25 s at speed 2
        const char* time;
    } cases[] = {
        {"animator:Play('swim')", "swim", "0.5"},         {"animator:Play('swim', 0, 0.5)", "swim", "1.5"},
        {"animator:CrossFade('swim', 1)", "idle", "0.5"}, {"animator:CrossFade('swim', 0)", "swim", "0.5"},
        {"animator:Play('blink')", "idle", "0.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        lua.DoString(std::string("animator:Play('idle') ") + c.code);
        player.tick();
        EXPECT_EQ(eval("animator:GetCurrentAnimatorStateInfo(0).name"), c.state);
        EXPECT_EQ(eval("animator:GetCurrentAnimatorStateInfo(0).time"), c.time);
    }
    EXPECT_EQ(eval("animator:GetCurrentAnimatorStateInfo(1).name, animator:IsInTransition(0)"),
              "blink,false");
    EXPECT_EQ(eval("animator:GetCurrentAnimatorStateInfo(0):IsName('idle'), "
                   "animator:GetCurrentAnimatorStateInfo(5).name"),
              "true,");
    EXPECT_EQ(eval("animator:Play('fly')"), "false");
    lua.DoString("animator:SetFloat('depth', 4) animator:SetTrigger('hit')");
    EXPECT_EQ(eval("animator:GetFloat('depth'), animator:GetBool('depth')"), "4.0,false");
}

TEST_F(AnimatorLua, APanelsRootIsNilOnceItsObjectIsGone) {
    lua.DoString(R"lua(
        panelObject = GameObject.New("CommonFishPanel")
        panel = panelObject:AddComponent(UIPanelComponent)
    )lua");
    EXPECT_EQ(
        eval("panel.root.name, panel.root.numChildren, panel.root.isDisposed, panel.root:GetChildAt(0)"),
        "CommonFishPanel,0,false,nil");
    lua.DoString("Object.DestroyImmediate(panelObject)");
    // The destroyed component reads as gone, or its root as nil.
    EXPECT_EQ(eval("(function() local ok, r = pcall(function() return panel.root end) return not ok or r == "
                   "nil end)()"),
              "true");
}

// A script keeps what it read of a panel past the panel's end: the root and its children read as
// disposed then, never as freed memory.
TEST_F(AnimatorLua, PanelPartsAScriptKeepsOutliveThePanel) {
    engine::GameObject* panelObject = engine::GameObject::Create("CommonFishPanel");
    auto* panel = panelObject->AddComponent<engine::ui::UIPanelComponent>();
    auto child = std::make_shared<engine::ui::GComponent>();
    child->name = "fin";
    panel->root()->AddChild(child);
    child.reset();
    lua.DoString("function keep(o) panelObject = o keptRoot = o:GetComponent(UIPanelComponent).root end");
    lua.Call("keep", panelObject);
    lua.DoString(R"lua(
        keptChild = keptRoot:GetChildAt(0)
        keptByName = keptRoot:GetChild("fin")
        Object.DestroyImmediate(panelObject)
    )lua");
    EXPECT_EQ(eval("keptRoot.isDisposed, keptRoot.numChildren, keptChild.name, keptChild.isDisposed, "
                   "keptByName.isDisposed, keptChild.parent"),
              "true,0,fin,true,true,nil");
}

}  // namespace
