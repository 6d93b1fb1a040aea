// The panels animation assets are shown in: the lookup by layer, where a director hangs each
// instance's holder (and moves it when a script changed the layer), and what exit leaves behind.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "FakeResLoader.h"
#include "FishAnimTestUtil.h"
#include "client/resources/ResourceManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/UIToolkit.h"
#include "game/fishanim/AnimManager.h"
#include "tests/lua/LuaTestSupport.h"

namespace fishanim_test {
namespace {

using namespace Fishing::FishAnim;
using engine::ui::GComponent;
using engine::ui::UI3DHolder;
using engine::ui::UIPanelComponent;

// Drives AnimManager with a fake loader to check which panel each asset's holder hangs in. The
// document has two assets and one stage that needs both. A director test loads it, completes the
// loader so that the document arrives, runs the director, ticks, and completes the loader again to
// bring in the instances. MakePanel remembers each panel's root by name, so that a holder's parent
// can be compared with it. The panel cache and the resource loader are static, so the fixture
// clears or resets them around each test.
const char* kDoc = R"({
    "assets":[{"name":"fish","path":"Fish/Shark.prefab"},{"name":"fx","path":"Fx/Splash.prefab"}],
    "stages":[{"name":"swim","assets":["fish","fx"],"tracks":[{"clips":[
        {"type":1,"start":0,"duration":0.5,"transformClip":{"asset":"fish"}}]}]}],
    "nodes":[{"nodeType":0,"root":{},"nodes":[{"nodeType":1,"repeatTimes":{"dataParam":{},"value":1},
        "stageNode":{"stages":["swim"],"sequenceSelecterParam":{}}}]}],
    "setting":{}})";

class Panels : public luatest::LuaFixture {
protected:
    Panels() {
        loader->documents["QK_1001.bytes"] = Doc(kDoc);
        ROZazuvi::ResourceManager::SetLoader(loader);
        // The cache outlives a test, so roots left by an earlier one must go before the first
        // lookup.
        AnimManager::panelDic().clear();
        m = AnimManager::Instance();
    }
    ~Panels() override {
        // Stopping comes first, while the loader is still installed; only then is the loader taken
        // away.
        m->StopAllAnim();
        ROZazuvi::ResourceManager::SetLoader(nullptr);
    }
    // Making a panel again under the same name overwrites its entry in roots, so the map holds the
    // newest root.
    GComponent* MakePanel(const std::string& name) {
        auto* root = engine::GameObject::Create(name)->AddComponent<UIPanelComponent>()->root();
        roots[name] = root;
        return root;
    }
    // The holder of the asset in the director, and the panel root it hangs in (or null).
    static UI3DHolder* Holder(AnimDirector& d, const std::string& asset) {
        auto it = d.loader3Ds.find(asset);
        return it == d.loader3Ds.end() ? nullptr : it->second.get();
    }

    std::shared_ptr<FakeLoader> loader = std::make_shared<FakeLoader>();
    engine::LogCapture log;
    AnimManager* m = nullptr;
    std::map<std::string, GComponent*> roots;
};

// All five panel objects exist here, so a null result for UIBATTLE, 0 or 11 means that the layer
// has no panel, not that its object is missing.
TEST_F(Panels, EachLayerFindsItsPanelObjectAndOnlyThat) {
    for (const char* name : {"CommonFishPanel", "DeadFishPanel", "DeadFishSkillPanel", "fishAboveUIPanel",
                             "OrthogonalFishPanel"})
        MakePanel(name);
    const struct {
        int layer;
        const char* panel;  // null: none
    } cases[] = {
        {AnimLayerType::COMMON, "CommonFishPanel"},
        {AnimLayerType::DEAD, "DeadFishPanel"},
        {AnimLayerType::SKILL, "DeadFishSkillPanel"},
        {AnimLayerType::ABOVEUI, "fishAboveUIPanel"},
        {AnimLayerType::ORTHOGONAL, "OrthogonalFishPanel"},
        {AnimLayerType::UIBATTLE, nullptr},
        {0, nullptr},
        {11, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        EXPECT_EQ(AnimManager::GetPanel(c.layer), c.panel ? roots.at(c.panel) : nullptr);
    }
}

TEST_F(Panels, ADisposedOrMissingPanelIsLookedUpAgain) {
    EXPECT_EQ(AnimManager::GetPanel(AnimLayerType::COMMON), nullptr);
    auto* first = MakePanel("CommonFishPanel");
    EXPECT_EQ(AnimManager::GetPanel(AnimLayerType::COMMON), first) << "a missing panel is not cached";
    // The old object must be gone at once: the next lookup goes by the same name, and has to reach
    // the second panel instead of the cached root of the first.
    engine::Object::DestroyImmediate(engine::GameObject::Find("CommonFishPanel"));
    auto* second = MakePanel("CommonFishPanel");
    EXPECT_EQ(AnimManager::GetPanel(AnimLayerType::COMMON), second);
    // Stopping everything forgets the cache; a panel object of another kind gives none.
    m->StopAllAnim();
    EXPECT_TRUE(AnimManager::panelDic().empty());
    engine::Object::DestroyImmediate(engine::GameObject::Find("CommonFishPanel"));
    // This object has the right name but no UIPanelComponent, so there is no root to return.
    engine::GameObject::Create("CommonFishPanel");
    EXPECT_EQ(AnimManager::GetPanel(AnimLayerType::COMMON), nullptr);
}

TEST_F(Panels, InstancesHangInTheirLayersPanelAndLeaveItAtExit) {
    MakePanel("CommonFishPanel");
    MakePanel("DeadFishPanel");
    m->LoadAnim("7", "1001");
    loader->Complete();
    // The director's key joins the two arguments of LoadAnim with an underscore: "7" and "1001"
    // give "7_1001".
    auto d = m->directorDic.at("7_1001");
    // Layer 13 is every record's layer after conversion; a script moves the fish to layer 10.
    m->SetAssetGameLayer("7_1001", "fish", AnimLayerType::COMMON);
    m->RunDirector("7_1001");
    player.tick();
    loader->Complete();
    auto* fish = Holder(*d, "fish");
    auto* fx = Holder(*d, "fx");
    ASSERT_NE(fish, nullptr);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fish->parent(), roots["CommonFishPanel"]);
    // The layer of "fx" was never changed, so it hangs in the panel of layer 13 while the fish has
    // gone to another.
    EXPECT_EQ(fx->parent(), roots["DeadFishPanel"]);
    EXPECT_EQ(fish->name, "Shark") << "named after the record's path";
    ASSERT_NE(fish->wrapTarget(), nullptr);
    EXPECT_EQ(fish->wrapTarget(), m->GetAsset("7_1001", "fish"));
    // The instance is noted before StopAnim, because the holder it is read from is disposed by
    // then.
    engine::Ref<engine::GameObject> instance(fish->wrapTarget());

    // A second owner keeps the holder alive after the director empties its map, so that isDisposed
    // can still be asked.
    std::shared_ptr<UI3DHolder> keep = d->loader3Ds.at("fish");
    m->StopAnim("7_1001");
    EXPECT_EQ(roots["CommonFishPanel"]->numChildren(), 0);
    EXPECT_EQ(roots["DeadFishPanel"]->numChildren(), 0);
    EXPECT_TRUE(keep->isDisposed());
    EXPECT_TRUE(d->loader3Ds.empty());
    player.tick();
    EXPECT_FALSE(instance) << "given back";
}

TEST_F(Panels, WithoutAPanelTheHolderStaysOutside) {
    m->LoadAnim("7", "1001");
    loader->Complete();
    auto d = m->directorDic.at("7_1001");
    m->RunDirector("7_1001");
    player.tick();
    loader->Complete();
    ASSERT_NE(Holder(*d, "fish"), nullptr);
    // A missing panel does not stop the holder from being made: it wraps its instance, but has no
    // parent and the instance stays inactive.
    EXPECT_EQ(Holder(*d, "fish")->parent(), nullptr);
    EXPECT_FALSE(Holder(*d, "fish")->wrapTarget()->activeSelf());
}

TEST_F(Panels, ACachedDirectorMovesItsHoldersWhenBoundAfterTheScriptChangedTheLayer) {
    MakePanel("CommonFishPanel");
    MakePanel("DeadFishPanel");
    // No RunDirector is needed to get the instances here: the second Complete delivers them. The
    // director waits under the bare "1001", as no fish id is known yet.
    m->Preload("1001");
    loader->Complete();  // the document, then the instances
    loader->Complete();
    auto d = m->preloadedDic.at("1001");
    // Both holders must already hang in the default panel, or the check below would not prove a
    // move.
    ASSERT_EQ(roots["DeadFishPanel"]->numChildren(), 2);
    // The callback can name "7_1001" because the cached director is bound by then. No tick or
    // Complete follows, so the fish's holder has to move within this call.
    lua.DoString(R"lua(
        AnimManager.Instance:LoadAnim("7", "1001", nil, function()
            AnimManager.Instance:SetAssetGameLayer("7_1001", "fish", AnimLayerType.COMMON)
        end)
    )lua");
    EXPECT_EQ(Holder(*d, "fish")->parent(), roots["CommonFishPanel"]);
    EXPECT_EQ(Holder(*d, "fx")->parent(), roots["DeadFishPanel"]);
    EXPECT_EQ(log.count(engine::LogSeverity::Error), 0u);
}

}  // namespace
}  // namespace fishanim_test
