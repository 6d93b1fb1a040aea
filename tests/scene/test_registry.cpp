// The registry: screen scale and coordinate mapping, deferred removal, pools, queries, the error
// texts of bad registrations, and walks that survive failing scripts.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/ui/UIToolkit.h"
#include "tests/scene/SceneFixture.h"

namespace {

using engine::LogSeverity;
using engine::Vector2;
using scenetest::Battle;

// A screen resolution with the results expected of it: `size` is the stage in interface units,
// `worldToStage` the stage units per world unit, and `halfWidth` half the visible width in world
// units. The height always stands for 60 world units, so 1440 / 60 = 24 and 1920 / 24 / 2 = 40.
struct ScaleCase {
    int screenW, screenH;
    Vector2 size;
    float worldToStage, halfWidth;
};

TEST(ScreenScale, FollowsTheInterfaceRootHeight) {
    // The root is scaled by the smaller of width / 1920 and height / 1080. For 1440 x 1080 that is
    // 0.75, which gives 1920 x 1440. For 2340 x 1080 it is 1, so the size stays as it is and the
    // extra width shows more of the world.
    const ScaleCase cases[] = {
        {2340, 1080, {2340, 1080}, 18, 65},  // wide phone: the root is 1080 high
        {1920, 1080, {1920, 1080}, 18, 53.333333f},
        {1440, 1080, {1920, 1440}, 24, 40},  // 4:3: the root is taller than the design
        {2048, 1536, {1920, 1440}, 24, 40},
    };
    for (const auto& c : cases) {
        // A new player for each case, so that the registry starts uncomputed, with its scale of 18
        // and a size of zero, and keeps nothing of the case before.
        engine::Player player{engine::Player::Options::fixed(0.02)};
        engine::Screen::setResolution(c.screenW, c.screenH);
        auto* m = Fishing::FishingSceneManager::Instance();
        EXPECT_EQ(m->WorldToStage(), 18) << "before the first computation";
        EXPECT_EQ(m->ScreenSize(), Vector2(0, 0));
        player.tick();
        EXPECT_NEAR(m->ScreenSize().x, c.size.x, 1e-3) << c.screenW << "x" << c.screenH;
        EXPECT_NEAR(m->ScreenSize().y, c.size.y, 1e-3) << c.screenW << "x" << c.screenH;
        EXPECT_NEAR(m->WorldToStage(), c.worldToStage, 1e-4) << c.screenW << "x" << c.screenH;
        // h shows through the mapping: world x = -h is stage x = 0.
        EXPECT_NEAR(m->StageToWorld({0, 0}).x, -c.halfWidth, 1e-4) << c.screenW << "x" << c.screenH;
    }
}

TEST(ScreenScale, ComputedAgainWhenTheRootChangesSize) {
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::Screen::setResolution(2340, 1080);
    auto* m = Fishing::FishingSceneManager::Instance();
    player.tick();
    ASSERT_EQ(m->ScreenSize(), Vector2(2340, 1080));
    // Changed while the registry already holds a computed size. A single tick must resize the root
    // and bring the registry's values after it.
    engine::Screen::setResolution(1440, 1080);
    player.tick();
    EXPECT_NEAR(engine::ui::GRoot::inst().height, 1440, 1e-3);
    EXPECT_NEAR(m->ScreenSize().x, 1920, 1e-3);
    EXPECT_NEAR(m->ScreenSize().y, 1440, 1e-3);
    EXPECT_NEAR(m->WorldToStage(), 24, 1e-4);
}

TEST_F(Battle, StageAndWorldPositionsRoundTrip) {
    auto* t = engine::GameObject::Create("thing")->transform();
    // The points reach the corner of the visible world, 65 to each side and 30 up and down. The
    // depths differ because the stage has none: only x and y come back.
    for (engine::Vector3 p : {engine::Vector3(0, 0, 5), engine::Vector3(-65, -30, 0),
                              engine::Vector3(12.5f, 7, -3), engine::Vector3(64, 29, 1)}) {
        t->setPosition(p);
        Vector2 stage = manager->GetStagePos(t);
        Vector2 back = manager->StageToWorld(stage);
        EXPECT_NEAR(back.x, p.x, 1e-3);
        EXPECT_NEAR(back.y, p.y, 1e-3);
    }
    t->setPosition({0, 0, 0});
    // 2340 / 2 = 1170 and -1080 / 2 = -540. Stage y is 0 at the top edge and negative below it.
    EXPECT_EQ(manager->GetStagePos(t), Vector2(1170, -540));  // the middle of the stage
}

TEST_F(Battle, StagePositionThroughACameraAndTheBossView) {
    // A camera at the origin looking down +z with 30 world units above and below the middle.
    auto* camGo = engine::GameObject::Create("cam");
    auto* cam = camGo->AddComponent<engine::Camera>();
    cam->orthographic = true;
    // Half the visible height in world units. At 2340 x 1080 the width is 60 * 2340 / 1080 = 130,
    // the divisor used in the expected x.
    cam->orthographicSize = 30;
    auto* t = engine::GameObject::Create("fish")->transform();
    t->setPosition({10, 15, 20});
    // viewport (0.5 + 10 / (2 * 65), 0.5 + 15 / 60) -> stage (v.x * W, (v.y - 1) * H)
    Vector2 viaCamera = manager->GetStagePos(t, cam);
    EXPECT_NEAR(viaCamera.x, (0.5f + 10.0f / 130.0f) * 2340, 1e-2);
    EXPECT_NEAR(viaCamera.y, (0.75f - 1) * 1080, 1e-2);

    // Layer 11 is seen through the boss camera: BattleFishCamerasObj / child 1 / child 0.
    auto* rig = engine::GameObject::Create("BattleFishCamerasObj");
    // Present to take index 0, so that "second" becomes child 1. The boss camera is found by its
    // position in the rig, not by the names of the children.
    engine::GameObject::Create("first")->transform()->SetParent(rig->transform(), false);
    auto* holder = engine::GameObject::Create("second");
    holder->transform()->SetParent(rig->transform(), false);
    auto* boss = engine::GameObject::Create("boss");
    boss->transform()->SetParent(holder->transform(), false);
    // Moved 10 to the left, so the fish at x = 10 appears 20 to the right of this camera: stage x
    // is 1530 instead of 1350. Height is the same in both views.
    boss->transform()->setPosition({-10, 0, 0});
    auto* bossCam = boss->AddComponent<engine::Camera>();
    bossCam->orthographic = true;
    bossCam->orthographicSize = 30;
    // Taken before the layer changes, for comparison. The same call with the same position gives
    // another result once the fish is on layer 11.
    Vector2 plain = manager->GetStagePos(t);
    t->gameObject()->setLayer(11);
    Vector2 viaBoss = manager->GetStagePos(t);
    EXPECT_NEAR(viaBoss.x, (0.5f + 20.0f / 130.0f) * 2340, 1e-2);
    EXPECT_NEAR(viaBoss.y, (0.75f - 1) * 1080, 1e-2);
    EXPECT_NE(viaBoss, plain);
}

TEST_F(Battle, RemovalTakesEffectAtTheNextFrame) {
    auto fish = addFish(1, "newFish{}");
    ASSERT_TRUE(fish);
    EXPECT_EQ(manager->FishCount(), 1);
    manager->RemoveFish(1);
    manager->RemoveFish(1);  // twice in one frame: queued once
    // Removal has two halves: the fish is disposed at once, so holders can tell, while its id and
    // its place in the count last until the next frame.
    EXPECT_TRUE(fish->Disposed());
    EXPECT_EQ(manager->FishCount(), 1) << "still counted until the next frame";
    EXPECT_EQ(manager->GetFish(1), fish.get()) << "still found, disposed";
    {
        engine::LogCapture log;
        // An id stays taken until its removal is carried out, so adding it again in the same frame
        // fails and is logged.
        EXPECT_FALSE(addFish(1, "newFish{}")) << "a removed id is still registered";
        EXPECT_EQ(log.count(LogSeverity::Error, "Error Add Fish 1"), 1u);
    }
    frames(1);
    EXPECT_EQ(manager->FishCount(), 0);
    EXPECT_EQ(manager->GetFish(1), nullptr);
    // The pool holds the object once: two new fish are two objects, the first of them the old one.
    auto a = addFish(2, "newFish{}");
    auto b = addFish(3, "newFish{}");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a.get(), fish.get());
    EXPECT_NE(a.get(), b.get());
    // An object from the pool must have its disposed mark cleared, or the new fish would be dead
    // from the start.
    EXPECT_FALSE(a->Disposed());
    manager->RemoveFish(42);  // unknown: silent
}

TEST_F(Battle, RemoveAllQueuesAndResetEmptiesAtOnce) {
    addFish(1, "newFish{}");
    addFish(2, "newFish{}");
    run("B, P = newBullet{}");
    // `newBullet` returns two tables, the bullet and its parameters, and `AddBullet` needs both.
    ASSERT_TRUE(manager->AddBullet(7, table("B"), table("P")));
    // Works like a removal of each object: the counts stay until the next frame. `Reset` below
    // differs in that it empties the registry within the call.
    manager->RemoveAll();
    EXPECT_EQ(manager->FishCount(), 2);
    EXPECT_EQ(manager->BulletCount(), 1);
    frames(1);
    EXPECT_EQ(manager->FishCount(), 0);
    EXPECT_EQ(manager->BulletCount(), 0);

    auto f = addFish(1, "newFish{record = true}");
    manager->Reset();
    EXPECT_TRUE(f->Disposed());
    EXPECT_EQ(manager->FishCount(), 0);
    // Drops what was recorded while the fish was being added, so that anything found after the
    // next frame would come from an update of the removed fish.
    takeCalls();
    frames(1);
    EXPECT_TRUE(takeCalls().empty()) << "nothing left to update";
    EXPECT_TRUE(addFish(1, "newFish{}")) << "a former id is free after Reset";
}

TEST_F(Battle, QueriesFindFishByTheirRectanglesAndPreferLowTiers) {
    // Standing fish at logic (1000, 540) and (1060, 540), i.e. stage (1000, -540) and (1060, -540).
    auto a = addFish(1, "newFish{tier = 5, legs = {standing({1000, 540}, 100)}}");
    auto b = addFish(2, "newFish{tier = 3, legs = {standing({1060, 540}, 100)}}");
    auto c = addFish(3, "newFish{tier = 3, legs = {standing({1060, 540}, 100)}}");
    // Has the lowest tier of all but stands far away. It would win each search for the best fish
    // if position were not checked first.
    auto far = addFish(4, "newFish{tier = 0, legs = {standing({200, 200}, 100)}}");
    for (auto& f : {a, b, c, far}) {
        // A rectangle of 100 x 40 around the fish: fish 1 covers x from 950 to 1050, fish 2 and 3
        // from 1010 to 1110. So 1000 meets fish 1 alone, and 1030 meets all three.
        f->CreateCollider(0, 0, 100, 40);
        f->SetCanMove(true);
    }
    EXPECT_FALSE(manager->GetTouchedFish(1000, -540)) << "no rectangles before the first move";
    frames(1);
    EXPECT_EQ(manager->GetTouchedFish(1000, -540), (std::vector<int>{1}));
    EXPECT_EQ(manager->GetTouchedFish(1030, -540), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(manager->GetTouchedFish(1500, -540)) << "none, not an empty list";
    // The circle reaches x = 955 and overlaps fish 1, which begins at 950. The next one ends
    // exactly at 950 and so does not count.
    EXPECT_EQ(manager->GetFishInArea(930, -540, 25), (std::vector<int>{1}));
    EXPECT_FALSE(manager->GetFishInArea(900, -540, 50)) << "touching is not hitting";
    EXPECT_EQ(manager->GetBestFishIdInArea(1030, -540, 10), 2) << "lowest tier, the first met on a tie";
    // The circle spans 995 to 1005 and meets fish 1 alone, which is chosen in spite of its high
    // tier.
    EXPECT_EQ(manager->GetBestFishIdInArea(Fishing::Collision::Circle{{1000, -540}, 5}), 1);
    // 0 stands for no fish here, unlike the list queries, which answer with no value.
    EXPECT_EQ(manager->GetBestFishIdInArea(1500, -540, 10), 0);
    // No frame passes before the next query. The fish is still registered then, so the search has
    // to skip it by its disposed mark.
    manager->RemoveFish(2);
    EXPECT_EQ(manager->GetBestFishIdInArea(1030, -540, 10), 3) << "disposed fish never match";
    a->RemoveCollider();
    EXPECT_EQ(manager->GetTouchedFish(1000, -540), std::nullopt);
}

TEST_F(Battle, EmptySceneAnswersNothingToScripts) {
    // A query without a result reaches Lua as nil and not as an empty table, so scripts can test
    // it directly. The search for a best fish and the count give the number 0, which Lua treats as
    // true.
    run(R"(
        local m = FishingSceneManager.Instance
        function result() return tostring(m:GetTouchedFish(1, 1)) .. " " .. tostring(m:GetFishInArea(1, 1, 5)) .. " " ..
                 tostring(m:GetFishInArea(Circle.New(Vector2.New(1, 1), 5))) .. " " ..
                 tostring(m:GetBestFishIdInArea(1, 1, 5)) .. " " .. tostring(m.FishCount) end
    )");
    EXPECT_EQ(lua.Invoke<std::string>("result"), "nil nil nil 0 0");
}

TEST_F(Battle, BadBulletsAreRefusedWithTheirTexts) {
    // `NoSpeed` has the other parameters but no `speed`, so reading the fields fails midway
    // through the set-up.
    run("B, P = newBullet{}  NoSpeed = {x = 1, y = 2, r = 0, isUp = true}");
    engine::LogCapture log;
    EXPECT_FALSE(manager->AddBullet(5, {}, table("P")));
    EXPECT_FALSE(manager->AddBullet(5, table("B"), {}));
    EXPECT_FALSE(manager->AddBullet(5, table("B"), table("NoSpeed")));
    auto errors = log.texts(LogSeverity::Error);
    // Holds `errors` by reference, so it searches whatever was read last. The list must be read
    // from the log again after each further call that is checked.
    auto has = [&](const std::string& text) {
        for (auto& e : errors)
            if (e.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("AddBullet failed: LBullet is null. id=5"));
    EXPECT_TRUE(has("AddBullet failed: Params is null. id=5"));
    EXPECT_TRUE(
        has("Bullet.Init read Params fields failed. id=5 msg=Params.speed: number expected, got nothing"));
    EXPECT_TRUE(has("AddBullet exception. id=5 LBulletNull=False ParamsNull=False"));
    EXPECT_TRUE(has("AddBullet exception detail. id=5 ex=Params.speed: number expected, got nothing"));
    // A bullet that failed during set-up leaves nothing behind, so id 5 is still free for the
    // attempt below.
    EXPECT_EQ(manager->BulletCount(), 0);

    // One function is present and one is taken away. The missing one is reported, with the state
    // of all three in the text, but the bullet is added all the same.
    run("function B:HitBattleFishs() end  B.CSCollideHandle = nil");
    auto ok = manager->AddBullet(5, table("B"), table("P"));
    EXPECT_TRUE(ok) << "set-up goes on without a function";
    errors = log.texts(LogSeverity::Error);
    EXPECT_TRUE(
        has("Bullet.Init missing lua funcs. id=5 CSCollideHandle=False HitBattleFishs=True "
            "GetNewTargetFish=True"));
    EXPECT_FALSE(manager->AddBullet(5, table("B"), table("P")));
    errors = log.texts(LogSeverity::Error);
    EXPECT_TRUE(has("Error Add Bullet duplicate id 5"));

    manager->RemoveBullet(9);
    // Removing an unknown bullet leaves a plain log line, not an error. An unknown fish is passed
    // over without one.
    EXPECT_EQ(log.count(LogSeverity::Plain, "Error Remove Bullet 9"), 1u);
}

TEST_F(Battle, OneFailingScriptDoesNotStopTheWalks) {
    // The tables' functions are taken when the fish is added.
    run(R"(
        Bad = newFish{}
        function Bad:CSUpdate() error("fish script broke") end
        Good = newFish{}
        function Good:CSUpdate() record("good fish updated") end
    )");
    ASSERT_TRUE(manager->AddFish(1, table("Bad"), 0, false, 0, 500));
    auto good = manager->AddFish(2, table("Good"), 0, false, 0, 500);
    // Bullet 1 is locked on fish 2 and within reach; its hit call fails. Bullet 2 behind it still steps.
    good->CreateCollider(0, 0, 100, 40);
    good->SetFishModelReady(true);
    good->SetCanMove(true);
    frames(1);
    takeCalls();
    float x, y;
    ASSERT_TRUE(good->TryGetLogicLockCenterPos(x, y));
    // The bullet's y counts from the opposite edge to the fish's logic y, hence 1080 - y. It
    // starts on the centre of its target, so the very next step is a hit.
    run("B1, P1 = newBullet{target = 2, x = " + std::to_string(x) + ", y = " + std::to_string(1080 - y) +
        "}  function B1:HitBattleFishs() error('bullet script broke') end");
    run("B2, P2 = newBullet{target = 2, x = " + std::to_string(x) + ", y = " + std::to_string(1080 - y) +
        "}");
    ASSERT_TRUE(manager->AddBullet(1, table("B1"), table("P1")));
    ASSERT_TRUE(manager->AddBullet(2, table("B2"), table("P2")));
    // Opened after the first frame, in which the fish script had failed already. The counts of 1
    // below are therefore the errors of a single frame.
    engine::LogCapture log;
    frames(1);
    auto calls = takeCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "good fish updated"), calls.end());
    bool bulletTwoHit = false;
    // `rfind` from position 0 tests whether the call begins with the name. Bullet 1 replaced this
    // function with one that fails, so a recorded call must be from bullet 2.
    for (auto& c : calls) bulletTwoHit |= c.rfind("HitBattleFishs", 0) == 0;
    EXPECT_TRUE(bulletTwoHit) << "the bullet after the failing one still stepped";
    EXPECT_EQ(log.count(LogSeverity::Error, "Fish update failed. id=1"), 1u);
    EXPECT_EQ(log.count(LogSeverity::Error, "fish script broke"), 1u);
    EXPECT_EQ(log.count(LogSeverity::Error, "Bullet fixed update failed. id=1"), 1u);
    EXPECT_EQ(log.count(LogSeverity::Error, "bullet script broke"), 1u);
}

TEST_F(Battle, ScriptsMayRemoveAndAddDuringTheWalk) {
    // All of this runs inside the update of fish 1. Two removals are queued, fish 3 is added, and
    // `Reset` then drops everything, so fish 4 is the one left. The walk must go on neither with
    // the dropped fish 2 nor with positions from before the reset.
    run(R"(
        First = newFish{}
        function First:CSUpdate()
            local m = FishingSceneManager.Instance
            m:RemoveFish(1)
            m:RemoveFish(2)
            m:AddFish(3, newFish{}, 0, false, 0, 500)
            m:Reset()
            m:AddFish(4, newFish{}, 0, false, 0, 500)
        end
    )");
    ASSERT_TRUE(manager->AddFish(1, table("First"), 0, false, 0, 500));
    addFish(2, "newFish{record = true}");
    frames(1);
    EXPECT_EQ(manager->FishCount(), 1);
    EXPECT_NE(manager->GetFish(4), nullptr);
    // Two more frames, in case removals queued before the reset were still waiting: they must not
    // take fish 4 away.
    frames(2);
    EXPECT_EQ(manager->FishCount(), 1);
}

}  // namespace

namespace {

using scenetest::Battle;

TEST_F(Battle, AScriptThatDestroysTheRegistryMidWalkEndsTheWalk) {
    // Both scripts destroy the registry from inside a call it is making itself: `Wrecker` in the
    // fish update, the bullets in their hit call. Afterwards the walk may touch neither the
    // registry nor its lists.
    run(R"(
        Wrecker = newFish{}
        function Wrecker:CSUpdate() Object.DestroyImmediate(FishingSceneManager.Instance) end
        function bulletWrecker()
            local b, p = newBullet{target = 1}
            function b:HitBattleFishs() Object.DestroyImmediate(FishingSceneManager.Instance) end
            return b, p
        end
    )");
    ASSERT_TRUE(manager->AddFish(1, table("Wrecker"), 0, false, 0, 500));
    addFish(2, "newFish{record = true}");
    // Empties the record of the set-up, so that a call found after the frame would show that fish
    // 2 was updated after the registry had gone.
    takeCalls();
    frames(1);
    EXPECT_EQ(takeCalls().size(), 0u) << "the walk ended with its registry";
    // A new registry; a bullet's hit call destroys it during the fixed step.
    manager = Fishing::FishingSceneManager::Instance();
    ASSERT_NE(manager, nullptr);
    frames(1);
    // The path begins and ends at the same point, so the fish stays at (1000, 540), where both
    // bullets are placed. 540 is half of 1080 and reads the same from either edge.
    auto fish = addFish(1, "newFish{legs = {line({1000, 540}, {1000, 540}, 100)}}");
    fish->CreateCollider(0, 0, 100, 40);
    fish->SetFishModelReady(true);
    fish->SetCanMove(true);
    frames(1);
    // Both bullets would destroy the registry. Whichever hits first ends the walk, and the other
    // must still end up disposed.
    run("B1, P1 = bulletWrecker() P1.x = 1000 P1.y = 540  B2, P2 = bulletWrecker() P2.x = 1000 P2.y = 540");
    auto b1 = manager->AddBullet(1, table("B1"), table("P1"));
    auto b2 = manager->AddBullet(2, table("B2"), table("P2"));
    frames(2);
    EXPECT_TRUE(b1->Disposed());
    EXPECT_TRUE(b2->Disposed());
    EXPECT_TRUE(fish->Disposed()) << "what scripts still hold is disposed and on its own";
    // Asked with the registry gone: the fish has to answer from its own state.
    EXPECT_FALSE(fish->CanBeLocked());
}

}  // namespace
