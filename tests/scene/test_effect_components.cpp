// Effect quality levels, the grab pass while an effect needs it, particle drawing order, the fish
// model's mirror with its lighting, and the timed spin.
#include <gtest/gtest.h>

#include <climits>

#include <cmath>
#include <string>
#include <vector>

#include "client/core/app/FxLevel.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"
#include "game/scene/EffectComponents.h"
#include "render/features/GrabPassRendererFeature.h"
#include "tests/scene/SceneFixture.h"

namespace {

using Fishing::EFxLevel;
using Fishing::FxLevel;
using scenetest::Battle;

// A test here builds its objects in code, ticks the player by hand in steps of 0.25 s and reads
// the result. The captured log lets a test count error lines. The device level is state shared by
// the tests, so the fixture puts it back to High when it goes; without that, a case ending on
// VeryLow would change what the next test keeps.
class Effects : public ::testing::Test {
protected:
    ~Effects() override { FxLevel::FxDeviceLevel() = EFxLevel::High; }
    // The active flag is set last, after the new object hangs under its parent. The caller gets a
    // plain pointer, so a test that expects the object to be destroyed must wrap it in a Ref
    // first.
    engine::GameObject* child(engine::GameObject* parent, const std::string& name, bool active = true) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetParent(parent->transform(), false);
        go->SetActive(active);
        return go;
    }

    engine::Player player{engine::Player::Options::fixed(0.25)};
    engine::LogCapture log;
};

// A part stays when its priority is not above the level in force. That level is the override if
// one was given, otherwise the device level, and a reserve brings it down to Low. With device
// Medium the first three parts stay; with an override of High plus the reserve the level is Low,
// so the first two stay.
TEST_F(Effects, QualityLevelKeepsThePartsItAllows) {
    struct Case {
        const char* what;
        EFxLevel device;
        bool reserve;
        EFxLevel setBeforeActive;  // Invalid: none
        std::vector<bool> kept;    // parts of priority VeryLow, Low, Medium, High
    };
    const Case cases[] = {
        {"device Medium", EFxLevel::Medium, false, EFxLevel::Invalid, {true, true, true, false}},
        {"device Medium, reserved to Low",
         EFxLevel::Medium,
         true,
         EFxLevel::Invalid,
         {true, true, false, false}},
        {"device High", EFxLevel::High, false, EFxLevel::Invalid, {true, true, true, true}},
        {"device VeryLow", EFxLevel::VeryLow, false, EFxLevel::Invalid, {true, false, false, false}},
        {"Low given while inactive wins over High",
         EFxLevel::High,
         false,
         EFxLevel::Low,
         {true, true, false, false}},
        {"a reserve caps a High override",
         EFxLevel::Medium,
         true,
         EFxLevel::High,
         {true, true, false, false}},
    };
    const EFxLevel priorities[] = {EFxLevel::VeryLow, EFxLevel::Low, EFxLevel::Medium, EFxLevel::High};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FxLevel::FxDeviceLevel() = c.device;
        auto* root = engine::GameObject::Create("effect");
        // Activation is what starts the set-up, so the root stays off until the part list, the
        // reserve flag and the override are filled in. On an active root the set-up would meet an
        // empty list.
        root->SetActive(false);
        std::vector<engine::Ref<engine::GameObject>> parts;
        auto* fx = root->AddComponent<FxLevel>();
        for (EFxLevel p : priorities) {
            auto* part = child(root, "part", false);  // parts start off; the kept ones are switched on
            // A Ref turns false once its object is destroyed, which is how the loop after the tick
            // tells a dropped part from a kept one. A raw pointer could not be asked.
            parts.emplace_back(part);
            fx->_FxItem.push_back({part->transform(), p});
        }
        fx->_FxItem.push_back({nullptr, EFxLevel::High});  // an empty slot is passed over
        fx->_Reserve = c.reserve;
        if (c.setBeforeActive != EFxLevel::Invalid) fx->SetFxLevel(c.setBeforeActive);
        // This has to be taken before the tick: afterwards the component is gone and the raw
        // pointer must not be used.
        engine::Ref<FxLevel> component(fx);
        root->SetActive(true);
        // Removal takes effect at the end of the frame, so one tick has to pass before the parts
        // and the component can be checked.
        player.tick();
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_EQ(static_cast<bool>(parts[i]), c.kept[i]) << "part " << i;
            if (parts[i]) {
                EXPECT_TRUE(parts[i]->activeSelf()) << "part " << i;
            }
        }
        EXPECT_FALSE(component) << "the component removes itself after its set-up";
        engine::Object::DestroyImmediate(root);
    }
    // The null slot was part of every case above, so a count of zero also shows that an empty slot
    // is skipped without an error line.
    EXPECT_EQ(log.count(engine::LogSeverity::Error), 0u);
}

// Between the set-up and the end of that same frame the component still exists and accepts another
// level. The test works inside that gap, so no tick may come between the activation and
// SetFxLevel.
TEST_F(Effects, ALevelGivenAfterTheSetUpAppliesAtOnce) {
    FxLevel::FxDeviceLevel() = EFxLevel::High;
    auto* root = engine::GameObject::Create("effect");
    root->SetActive(false);
    auto* fx = root->AddComponent<FxLevel>();
    engine::Ref<engine::GameObject> low = child(root, "low"), high = child(root, "high");
    fx->_FxItem = {{low->transform(), EFxLevel::Low}, {high->transform(), EFxLevel::High}};
    root->SetActive(true);  // set-up: everything stays
    EXPECT_TRUE(fx->activated());
    // Still there until the end of the frame: a new level applies at once.
    fx->SetFxLevel(EFxLevel::Low);
    EXPECT_EQ(fx->levelOverride(), EFxLevel::Low);
    player.tick();
    EXPECT_TRUE(low);
    EXPECT_FALSE(high);
    EXPECT_EQ(root->GetComponent<FxLevel>(), nullptr);
}

// The user count is shared by the features, and a feature is active while the count is above zero.
// The count runs 1, 2, 1, 0 through adding a, adding b, deactivating a and disabling b, then back
// to 1 and to 0 when b is enabled and destroyed.
TEST_F(Effects, TheGrabPassIsOnWhileAnEffectUsesIt) {
    GrabPassRendererFeature feature;
    EXPECT_FALSE(feature.isActive());
    auto* a = engine::GameObject::Create("distortion a");
    auto* deep = child(child(a, "inner"), "deeper");
    a->AddComponent<Fishing::UseGrabPass>();
    EXPECT_EQ(GrabPassRendererFeature::users(), 1);
    EXPECT_TRUE(feature.isActive());
    EXPECT_EQ(a->layer(), 29);
    EXPECT_EQ(deep->layer(), 29) << "the whole tree moves to the grab layer";
    GrabPassRendererFeature later;
    EXPECT_TRUE(later.isActive()) << "a feature made while in use starts on";

    auto* b = engine::GameObject::Create("distortion b");
    auto* grabB = b->AddComponent<Fishing::UseGrabPass>();
    EXPECT_EQ(GrabPassRendererFeature::users(), 2);
    a->SetActive(false);
    EXPECT_EQ(GrabPassRendererFeature::users(), 1);
    EXPECT_TRUE(feature.isActive()) << "one user is left";
    grabB->setEnabled(false);
    EXPECT_EQ(GrabPassRendererFeature::users(), 0);
    EXPECT_FALSE(feature.isActive());
    EXPECT_FALSE(later.isActive());
    EXPECT_EQ(a->layer(), 29) << "the layer is not given back";
    // Enabling b again brings the count back to 1, so that the destruction has a user to release.
    // If b stayed disabled, the zero below would prove nothing.
    grabB->setEnabled(true);
    engine::Object::DestroyImmediate(b);
    EXPECT_EQ(GrabPassRendererFeature::users(), 0) << "destruction releases the user";
}

// SetOrders sorts the systems by authored order and gives them base plus rank, with ranks starting
// at 1. Authored orders 5, 0, 3 have ranks 3, 1, 2, so base 100 yields 103, 101, 102. The children
// are made out of order on purpose, so hierarchy order would give other numbers.
TEST_F(Effects, ParticleOrdersAreRenumberedInTheirAuthoredOrder) {
    auto* root = engine::GameObject::Create("particles");
    root->SetActive(false);
    std::vector<engine::Renderer*> renderers;
    for (int order : {5, 0, 3}) {
        auto* go = child(root, "ps " + std::to_string(order));
        go->AddComponent<engine::ParticleSystem>();
        auto* r = go->AddComponent<engine::ParticleSystemRenderer>();
        r->sortingOrder = order;
        renderers.push_back(r);
    }
    auto* hidden = child(root, "inactive", false);
    hidden->AddComponent<engine::ParticleSystem>();
    auto* hiddenRenderer = hidden->AddComponent<engine::ParticleSystemRenderer>();
    // Order 1 falls between 0 and 3. If the hidden system were counted, the systems authored 3 and
    // 5 would move up to 103 and 104.
    hiddenRenderer->sortingOrder = 1;
    auto* sorting = root->AddComponent<Fishing::ParticleSortingOrder>();
    root->SetActive(true);
    ASSERT_EQ(sorting->particleData().size(), 3u) << "systems of inactive objects are left out";

    sorting->SetOrders(100);
    EXPECT_EQ(renderers[0]->sortingOrder, 103);
    EXPECT_EQ(renderers[1]->sortingOrder, 101);
    EXPECT_EQ(renderers[2]->sortingOrder, 102);
    EXPECT_EQ(hiddenRenderer->sortingOrder, 1);
    // Near the ends of the range the orders saturate instead of wrapping round.
    sorting->SetOrders(INT_MAX - 1);
    // Rank 1 lands exactly on INT_MAX, while rank 3 would pass it by two and is held there. Both
    // renderers then share one order, so their relative order is lost at this end of the range.
    EXPECT_EQ(renderers[1]->sortingOrder, INT_MAX);
    EXPECT_EQ(renderers[0]->sortingOrder, INT_MAX);
    sorting->SetOrders(INT_MIN);
    EXPECT_EQ(renderers[1]->sortingOrder, INT_MIN + 1);
    EXPECT_EQ(renderers[0]->sortingOrder, INT_MIN + 3);
    // The authored values were kept apart from the renderers, so they come back intact even after
    // the saturated pass had made two of them equal.
    sorting->ResetOrders();
    EXPECT_EQ(renderers[0]->sortingOrder, 5);
    EXPECT_EQ(renderers[1]->sortingOrder, 0);
    EXPECT_EQ(renderers[2]->sortingOrder, 3);

    // A system without a renderer keeps its place in the order (as order 0) but is skipped.
    auto* root2 = engine::GameObject::Create("particles 2");
    root2->SetActive(false);
    child(root2, "bare")->AddComponent<engine::ParticleSystem>();
    auto* go = child(root2, "drawn");
    go->AddComponent<engine::ParticleSystem>();
    auto* drawn = go->AddComponent<engine::ParticleSystemRenderer>();
    drawn->sortingOrder = 4;
    auto* sorting2 = root2->AddComponent<Fishing::ParticleSortingOrder>();
    root2->SetActive(true);
    // The bare system sorts first and takes rank 1, leaving rank 2 for the drawn one: 10 + 2 = 12.
    sorting2->SetOrders(10);
    EXPECT_EQ(drawn->sortingOrder, 12);
}

// A negative argument means mirrored, and zero or a positive one means not mirrored. A change of
// sign negates the x scale of the listed transforms and writes the sign to the fish shader's
// materials; a call with the same sign does nothing.
TEST_F(Effects, MirroringFlipsTheModelOnceAndTellsItsLighting) {
    auto* root = engine::GameObject::Create("fish model");
    auto* body = child(root, "body");
    auto* fin = child(root, "fin");
    // A scale other than 1 shows that a flip keeps the size: 2 becomes -2 and then 2 again.
    fin->transform()->setLocalScale({2, 1, 1});
    auto* skinned = body->AddComponent<engine::SkinnedMeshRenderer>();
    engine::Material fishPbr(Fishing::QKEffScaleFollower::kFishShader), other("Other/Shader");
    skinned->setSharedMaterials({&fishPbr, &other});
    auto* hidden = child(root, "hidden", false)->AddComponent<engine::SkinnedMeshRenderer>();
    engine::Material hiddenPbr(Fishing::QKEffScaleFollower::kFishShader);
    hidden->setSharedMaterials({&hiddenPbr});
    auto* follower = root->AddComponent<Fishing::QKEffScaleFollower>();
    follower->trans = {root->transform(), nullptr, fin->transform()};

    struct Step {
        int mirror;
        float rootX, finX, light;
        bool right;
        std::size_t errors;  // lines about the empty slot so far
    };
    // The error count rises with real flips, not with calls. Steps 1 and 3 change the sign and
    // meet the null slot, giving 1 and then 2 lines; step 4 goes from 0 to 5, which is the same
    // sign, and adds none.
    const Step steps[] = {
        {-1, -1, -2, -1, false, 1},
        {-1, -1, -2, -1, false, 1},  // the same sign again flips nothing
        {0, 1, 2, 1, true, 2},
        {5, 1, 2, 1, true, 2},
    };
    for (const auto& s : steps) {
        follower->SetScaleMirror(s.mirror);
        EXPECT_EQ(root->transform()->localScale().x, s.rootX) << s.mirror;
        EXPECT_EQ(fin->transform()->localScale().x, s.finX) << s.mirror;
        auto mats = skinned->materials();
        EXPECT_EQ(mats[0]->GetFloat("_MirrorLight"), s.light);
        EXPECT_FALSE(mats[1]->HasProperty("_MirrorLight")) << "other shaders are left alone";
        EXPECT_EQ(follower->scaleRight(), s.right);
        EXPECT_EQ(log.count(engine::LogSeverity::Error, "trans 变量没有被赋值！"), s.errors);
    }
    EXPECT_FALSE(fishPbr.HasProperty("_MirrorLight"))
        << "the renderer's own copy changes, not the shared one";
    EXPECT_NE(skinned->materials()[0], &fishPbr);
    EXPECT_EQ(skinned->materials()[0]->name(), fishPbr.name() + " (Instance)");
    EXPECT_FALSE(hiddenPbr.HasProperty("_MirrorLight"));
    EXPECT_EQ(hidden->sharedMaterial(), &hiddenPbr) << "renderers of inactive objects are not found";
}

TEST_F(Effects, SpinRunsForItsPeriodAndSkipsTheFrameThatEndsIt) {
    struct Case {
        const char* what;
        float cd, reset;
        int ticks;
        float degrees;  // about z, at 10 degrees a second and 0.25 s a tick
    };
    const Case cases[] = {
        // 2 s: seven turning ticks, the eighth ends the period; a next period of 0 never turns.
        {"one period, then none", 2, 0, 40, 17.5f},
        // Periods of 5 s: 19 turning ticks each after the first, one skipped at each end.
        {"repeating periods", 2, 5, 28, 17.5f + 19 * 2.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* go = engine::GameObject::Create("spinner");
        auto* spin = go->AddComponent<Fishing::AutoRotate>();
        spin->z = 10;
        spin->_CD = c.cd;
        spin->_ResetCDValue = c.reset;
        // The turn is summed from the change per tick because an Euler reading wraps round. A drop
        // of more than 180 degrees is taken as a wrap and gets 360 added, so the total keeps
        // growing past it.
        float total = 0, last = 0;
        for (int i = 0; i < c.ticks; ++i) {
            player.tick();
            float now = engine::normalizeEuler(go->transform()->localEulerAngles()).z;
            float step = now - last;
            if (step < -180) step += 360;
            total += step;
            last = now;
        }
        // A tick turns 10 * 0.25 = 2.5 degrees. The 28 ticks of the second case are 8 for the
        // first period and 20 for the next, of which 7 and 19 turn: 17.5 + 47.5 = 65 degrees.
        EXPECT_NEAR(total, c.degrees, 1e-2);
    }
    auto* go = engine::GameObject::Create("paused");
    auto* spin = go->AddComponent<Fishing::AutoRotate>();
    spin->x = 90;
    spin->_CD = 10;
    spin->SetAnimPause(true);
    player.tick();
    EXPECT_EQ(spin->_CD, 10) << "a paused spin does not count down";
    EXPECT_NEAR(engine::normalizeEuler(go->transform()->localEulerAngles()).x, 0, 1e-4);
    spin->SetAnimPause(false);
    player.tick();
    EXPECT_NEAR(engine::normalizeEuler(go->transform()->localEulerAngles()).x, 22.5f, 1e-3);
}

// A fish leg that mirrors the fish hands the new sign to the model's follower.
TEST_F(Battle, AMirroringLegTurnsTheModelsFollower) {
    // The follower is attached before the fish is added, because the sign is handed over during
    // the add. The birth time of 1.5 s lies past the 1 s first leg, so the mirroring turn is
    // already applied inside AddFish and no frame has to run before the checks.
    run(R"(
        F = newFish{ name = "mirrored", legs = { line({0, 500}, {1000, 500}, 1, {angleType = 2}),
                                                 line({1000, 500}, {2000, 500}, 2) } }
        local model = GameObject.New("model")
        model.transform:SetParent(F.fishTransfrom, false)
        follower = F.fishTransfrom.gameObject:AddComponent(QKEffScaleFollower, { trans = { model } })
    )");
    ASSERT_TRUE(manager->AddFish(1, table("F"), 1.5f, false, 0, 500));
    auto* model = engine::GameObject::Find("model");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->transform()->localScale().x, -1);
    auto* follower = engine::GameObject::Find("mirrored")->GetComponent<Fishing::QKEffScaleFollower>();
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(follower->currentMirror(), -1);
    EXPECT_FALSE(follower->scaleRight());
}

}  // namespace
