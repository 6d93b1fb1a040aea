// The model panel: its private scene, the texture made once on the stage, drags that turn the model
// and report deltas, models placed and handed back, and the scripts' side.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/lua/LuaState.h"
#include "engine/render/BuiltinResources.h"
#include "engine/ui/UIPackage.h"
#include "render/ui/ModelPanelExtension.h"
#include "tests/lua/LuaTestSupport.h"

namespace ROZazuvi {
namespace {

namespace ui = engine::ui;

// Builds the model panel as a designed package item, puts it on the stage root and checks the
// private scene, the texture, the touches and the models it holds. Each panel comes from a small
// JSON package written into the built-in resources, so the design width is a parameter of the
// test. Touches are fed straight to the stage by finger id, and the panel's events and the model's
// rotation show what they did. Destroyed models are checked after a player tick. The last test
// reaches the same panel class from Lua.
class ModelPanel : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.02)};
    // The body runs before the members are destroyed, so the static package, factory and resource
    // tables are emptied while the player still exists. Without it the next test would start with
    // this one's package and extension registered.
    ~ModelPanel() override {
        ui::UIPackage::RemoveAllPackages();
        ui::UIObjectFactory::Clear();
        engine::BuiltinResources::reset();
    }
    // A package "UIModel" whose item "ModelPanel" is designed at `designWidth` and has its holder.
    std::shared_ptr<ModelPanelExtension> panel(float designWidth, float designHeight = 400) {
        // The widths go in as std::to_string prints them, so 800 becomes 800.000000, which is
        // still a valid JSON number.
        engine::BuiltinResources::addText(
            "UI/UIModel_fui",
            R"({"id": "m0d3", "name": "UIModel", "items": [{"id": "p1", "name": "ModelPanel", "width": )" +
                std::to_string(designWidth) + R"(, "height": )" + std::to_string(designHeight) +
                R"(, "children": [{"name": "holder", "type": "loader"}]}]})");
        // A test may call this several times with other design widths; the package loaded by the
        // earlier call has to go before the same name is added again.
        ui::UIPackage::RemoveAllPackages();
        EXPECT_NE(ui::UIPackage::AddPackage("UI/UIModel"), nullptr);
        // The item's URL is looked up by package name, so the package must be loaded first, and
        // the extension must be registered before CreateObject for the item to be built as the
        // panel class.
        ui::UIObjectFactory::SetPackageItemExtension(ui::UIPackage::GetItemURL("UIModel", "ModelPanel"),
                                                     ModelPanelExtension::kTypeName);
        auto obj = ui::UIPackage::CreateObject("UIModel", "ModelPanel");
        // Gives null when the item was built as some other class; callers assert on the pointer
        // before they use it.
        return std::dynamic_pointer_cast<ModelPanelExtension>(obj);
    }
    static engine::GameObject* model(const char* name) { return engine::GameObject::Create(name); }
};

TEST_F(ModelPanel, ThePrivateSceneIsFarAwayWithItsOwnCamera) {
    auto p = panel(800);
    ASSERT_TRUE(p);
    ASSERT_NE(p->holder, nullptr);
    ASSERT_TRUE(p->rootGo && p->wrapper && p->camera);
    const engine::Vector3 at = p->rootGo->transform()->position();
    // Checks a range on each axis rather than one fixed position.
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(at[i], -1500.0f);
        EXPECT_LE(at[i], -500.0f);
    }
    EXPECT_EQ(p->wrapper->transform()->localPosition(), engine::Vector3(0, -30, 400));
    const engine::Vector3 e = p->wrapper->transform()->localEulerAngles();
    EXPECT_NEAR(e.x, 1, 1e-3f);
    EXPECT_NEAR(e.y, 1, 1e-3f);
    engine::Camera* cam = p->camera.get();
    // 0x200000 is 1 << 21, the layer the models are put on, so this camera draws that layer alone.
    EXPECT_EQ(cam->cullingMask, 0x200000);
    EXPECT_EQ(cam->clearFlags, engine::CameraClearFlags::SolidColor);
    EXPECT_FLOAT_EQ(cam->nearClipPlane, 3);
    EXPECT_FLOAT_EQ(cam->farClipPlane, 1000);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 24);
    EXPECT_EQ(p->rt.get(), nullptr) << "no texture before the stage";
}

TEST_F(ModelPanel, TheTextureIsMadeOnceOnTheStageAndCappedByTheDesignWidth) {
    struct Case {
        float designWidth, width;
        int side;
    };
    // The side is the panel's width up to a cap chosen by the design width: 1500 is cut to 1024 at
    // design width 1000 but kept at 1200, where 3000 is cut to 2048.
    for (Case c : {Case{1000, 1500, 1024}, Case{1200, 1500, 1500}, Case{1200, 3000, 2048}}) {
        SCOPED_TRACE(c.designWidth);
        auto p = panel(c.designWidth);
        p->SetSize(c.width, 600);
        // A side above the engine's own texture limit can't be checked here, so that case is
        // passed over.
        if (c.side > engine::RenderTexture::kMaxSize) continue;
        ui::GRoot::inst().AddChild(p);
        ASSERT_NE(p->rt.get(), nullptr);
        EXPECT_EQ(p->rt->width, c.side);
        EXPECT_EQ(p->rt->height, c.side);
        EXPECT_EQ(p->rt->depth(), 16);
        EXPECT_EQ(p->camera->targetTexture(), p->rt.get());
        // The scale makes up for the cap: 1500 / 1024 is about 1.46, while an uncapped 1500 gives
        // 1.
        EXPECT_FLOAT_EQ(p->holder->scaleX, c.width / static_cast<float>(c.side));
        EXPECT_EQ(p->holder->texture->nativeTexture(), p->rt.get());
        p->SetSize(900, 500);
        EXPECT_EQ(p->holder->width, 900) << "the holder follows the panel's size";
        // Kept as a bare address to compare after the panel has left the stage and come back.
        engine::RenderTexture* first = p->rt.get();
        p->RemoveFromParent();
        EXPECT_FALSE(p->rootGo->activeSelf()) << "off the stage the private scene stops";
        ui::GRoot::inst().AddChild(p);
        EXPECT_TRUE(p->rootGo->activeSelf());
        EXPECT_EQ(p->rt.get(), first) << "made once";
        p->Dispose();
        EXPECT_EQ(p->rt.get(), nullptr);
        // One frame between the cases, so that objects awaiting destruction are gone before the
        // next panel is built.
        player.tick();
    }
}

TEST_F(ModelPanel, DragsReportDeltasAndTurnTheModel) {
    auto p = panel(800);
    p->SetSize(800, 400);
    ui::GRoot::inst().AddChild(p);
    auto* fish = model("fish");
    p->SetModel(fish, 2, 30);
    std::vector<double> dxs, dys;
    p->onChangeX.Add([&](ui::EventContext& c) { dxs.push_back(c.data); });
    p->onChangeY.Add([&](ui::EventContext& c) { dys.push_back(c.data); });
    auto& stage = ui::Stage::inst();
    // Read after SetModel, which has already applied its own angle; the drag is measured from
    // here.
    const float yaw0 = fish->transform()->localEulerAngles().y;
    stage.TouchBegin(1, 100, 100, p->holder);
    stage.TouchBegin(2, 300, 300, p.get());  // a second finger is ignored
    EXPECT_EQ(p->touchId, 1);
    stage.TouchMove(1, 110, 100.5f);  // dy below one pixel: nothing on y, reference kept
    // The skipped half pixel isn't lost: the reference stayed at 100, so this move reports 101.2 -
    // 100 = 1.2 and not 0.7. On x nothing moved since 110, so no second delta is added.
    stage.TouchMove(1, 110, 101.2f);
    stage.TouchEnd(2, 0, 0);
    EXPECT_EQ(p->touchId, 1) << "the other finger's end does not stop the tracking";
    EXPECT_EQ(dxs, std::vector<double>{10});
    ASSERT_EQ(dys.size(), 1u);
    EXPECT_NEAR(dys[0], 1.2, 1e-5);
    // Ten pixels to the right turn the model by minus ten degrees, one degree a pixel.
    EXPECT_NEAR(fish->transform()->localEulerAngles().y, yaw0 - 10, 1e-3f);

    p->enableRotate = false;
    // 20 pixels on x with rotation off: listeners still get the delta, while the yaw stays where
    // it was.
    stage.TouchMove(1, 130, 101.2f);
    EXPECT_EQ(dxs.size(), 2u) << "the delta still fires";
    EXPECT_NEAR(fish->transform()->localEulerAngles().y, yaw0 - 10, 1e-3f);
    stage.TouchEnd(1, 0, 0);
    EXPECT_EQ(p->touchId, -1);
    // With no finger tracked, the move must not reach the listeners, so the count stays at two.
    stage.TouchMove(1, 200, 200);
    EXPECT_EQ(dxs.size(), 2u);
}

TEST_F(ModelPanel, ModelsArePlacedOnTheLayerAndHandedBack) {
    auto p = panel(800);
    auto* a = model("a");
    p->SetModel(a, 1.5f, 90);
    EXPECT_EQ(a->transform()->parent(), p->wrapper->transform());
    EXPECT_EQ(a->transform()->localScale(), engine::Vector3(1.5f));
    EXPECT_EQ(a->layer(), 21);
    EXPECT_EQ(p->camera->gameObject()->layer(), 21) << "everything under the root";
    p->SetModel(a, 2, 45);  // the current one again: kept, scale and angle applied again
    EXPECT_EQ(p->go.get(), a);
    EXPECT_EQ(a->transform()->localScale(), engine::Vector3(2));

    // A Ref doesn't keep its object alive; it turns false once the object is destroyed, which is
    // how the test sees a model go.
    const engine::Ref<engine::GameObject> aRef(a);
    auto* b = model("b");
    const engine::Ref<engine::GameObject> bRef(b);
    p->SetModel(b, 1, 0);
    player.tick();
    EXPECT_FALSE(aRef) << "the old model is handed back";
    auto* slotted = model("x");
    // The object takes the slot's name, and the model set without a name stays current.
    p->SetModel("weapon", slotted, 1, 0);
    EXPECT_EQ(slotted->name(), "weapon");
    EXPECT_EQ(p->go.get(), b) << "a named slot leaves the current model";
    // The form without a model clears the current one, and b is gone a frame later.
    p->SetModel(0, 0);
    player.tick();
    EXPECT_FALSE(bRef);
    EXPECT_EQ(p->go.get(), nullptr);

    p->Dispose();
    player.tick();
    auto* late = model("late");
    const engine::Ref<engine::GameObject> lateRef(late);
    p->SetModel(late, 1, 0);
    player.tick();
    EXPECT_FALSE(lateRef) << "without a wrapper a model goes back at once";
}

TEST_F(ModelPanel, ANarrowPanelGetsNoTextureUntilItHasAWidth) {
    auto p = panel(800);
    // Half a unit is less than one whole pixel, so there is no valid side to make a texture with.
    p->SetSize(0.5f, 300);
    ui::GRoot::inst().AddChild(p);
    EXPECT_EQ(p->rt.get(), nullptr);
    // The texture is made when the panel enters the stage, so the panel leaves and returns after
    // it has got a usable width.
    p->RemoveFromParent();
    p->SetSize(200, 300);
    ui::GRoot::inst().AddChild(p);
    ASSERT_NE(p->rt.get(), nullptr);
    EXPECT_EQ(p->rt->width, 200);
}

TEST_F(ModelPanel, ScriptsBuildThePanelPlaceAModelAndHearTheDrags) {
    auto p = panel(800);  // registers the package and the extension
    // Only the registration is wanted from this panel; it outlives the panel, and the script below
    // builds its own from it.
    p->Dispose();
    engine::lua::LuaState lua;
    luatest::prepareState(lua);
    lua.DoString(R"(
        panel = UIPackage.CreateObject("UIModel", "ModelPanel")
        deltas = {}
        panel.onChangeX:Add(function(context) deltas[#deltas + 1] = context.data end)
        fish = GameObject.New("fish")
        panel:SetModel(fish, 1, 0)
        panel:SetCameraPos(0, 1, -5)
        panel:SetModelColorBlack(true)
        kind = tostring(ModelPanelExtension.UIModelLayer) .. " " .. tostring(panel.go == fish)
        missing = UIPackage.CreateObject("UIModel", "Nothing")
        function getPanel() return panel end
    )");
    EXPECT_EQ(lua.Invoke<std::string>("eval", "kind"), "21 true");
    EXPECT_EQ(lua.Invoke<std::string>("eval", "tostring(missing)"), "nil");
    auto obj = lua.Invoke<std::shared_ptr<ModelPanelExtension>>("getPanel");
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->camera->transform()->localPosition(), engine::Vector3(0, 1, -5));
    EXPECT_EQ(obj->holder->color, (engine::Color{0, 0, 0, 1}));
    auto& stage = ui::Stage::inst();
    stage.TouchBegin(3, 0, 0, obj.get());
    stage.TouchMove(3, 5, 0);
    // The delta arrives as a Lua float, hence 5.0 and not 5.
    EXPECT_EQ(lua.Invoke<std::string>("eval", "tostring(deltas[1])"), "5.0");
    // The panel holds a Lua function as listener, so it is disposed while the Lua state still
    // exists.
    lua.DoString("panel:Dispose()");
}

}  // namespace
}  // namespace ROZazuvi
