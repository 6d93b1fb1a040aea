// Fish colliders in stage coordinates, the lock centre and whether a fish may be locked.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "tests/scene/SceneFixture.h"

namespace {

using engine::LogSeverity;
using engine::Vector2;
using engine::Vector3;
using scenetest::Battle;

// A fish held at logic (1000, 540), i.e. stage (1000, -540), heading the static angle.
std::string heldFish(const std::string& extra = "", int angle = 90) {
    // The leg starts and ends at one point, so it gives no heading and fishAngle decides the turn.
    // extra is pasted in before the closing brace and has to begin with a comma.
    return "newFish{fishAngle = " + std::to_string(angle) + ", legs = {line({1000, 540}, {1000, 540}, 100)}" +
           extra + "}";
}

TEST_F(Battle, WholeFishRectangleTurnsWithTheFish) {
    auto fish = addFish(1, heldFish());
    // 100 is the length along the heading, 40 the width across it. At 90 degrees the rectangle
    // reaches 50 units along y and 20 along x, so a point 45 away is inside along y and outside
    // along x.
    fish->CreateCollider(0, 0, 100, 40);
    fish->SetCanMove(true);
    frames(1);
    ASSERT_EQ(fish->collisionRects().size(), 1u);
    EXPECT_EQ(fish->collisionRects()[0].center, Vector2(1000, -540));
    EXPECT_FALSE(fish->TestPointCollision({1000 + 45, -540})) << "45 along x: across the turned rectangle";
    EXPECT_TRUE(fish->TestPointCollision({1000, -540 + 45})) << "45 along y: along it";
    // Turned, the rectangle reaches its half height, 20 units, to each side along x.
    EXPECT_TRUE(fish->TestCircleCollision({{1000 + 20 + 36, -540}, 37}));
    // The gap to the rectangle is 37, equal to the radius: touching from outside is not a hit.
    EXPECT_FALSE(fish->TestCircleCollision({{1000 + 20 + 37, -540}, 37}));

    // An offset centre turns with the fish: (30, 0) turned by 90 degrees is (0, 30).
    fish->CreateCollider(30, 0, 100, 40);
    frames(1);
    EXPECT_NEAR(fish->collisionRects()[0].center.x, 1000, 1e-3);
    EXPECT_NEAR(fish->collisionRects()[0].center.y, -510, 1e-3);
    fish->RemoveCollider();
    // No frame has passed since the removal and the point is the last rectangle's centre, so the
    // hit test must refuse at once. The emptied list is checked a frame later.
    EXPECT_FALSE(fish->TestPointCollision({1000, -510}));
    frames(1);
    EXPECT_TRUE(fish->collisionRects().empty());
}

TEST_F(Battle, BoneRectanglesStayUprightAndFollowTheirBones) {
    auto* model = engine::GameObject::Create("model");
    auto* fin = engine::GameObject::Create("fin");
    fin->transform()->SetParent(model->transform(), false);
    fin->SetActive(false);  // inactive bones are found too
    auto fish = addFish(1, heldFish());
    run("Shapes = {{10, 0, 100, 40}}");
    engine::LogCapture log;
    fish->CreateCollider(model->transform(), "fin;nope", table("Shapes"));
    // The second name has no shape to pair with, yet it is looked up and reported.
    EXPECT_EQ(log.count(LogSeverity::Error, "[Collision][Bones]:骨骼未找到：model-nope"), 1u);
    ASSERT_EQ(fish->shapes().size(), 1u) << "the smaller of the two counts";
    fish->SetCanMove(true);
    frames(1);
    // The bone at the world origin is stage (1170, -540); the offset (10, 0) turns to (0, 10).
    ASSERT_EQ(fish->collisionRects().size(), 1u);
    EXPECT_NEAR(fish->collisionRects()[0].center.x, 1170, 1e-3);
    EXPECT_NEAR(fish->collisionRects()[0].center.y, -530, 1e-3);
    // Width and height stay on the axes here, reaching 50 along x and 20 along y, so 45 is inside
    // and 25 outside. The fish's 90 degrees turn the offset but not the rectangle.
    EXPECT_TRUE(fish->TestPointCollision({1170 + 45, -530})) << "upright: 45 along x is inside";
    EXPECT_FALSE(fish->TestPointCollision({1170, -530 + 25}));
    fin->transform()->setPosition({1, 0, 0});
    frames(1);
    EXPECT_NEAR(fish->collisionRects()[0].center.x, 1170 + 18, 1e-3) << "one world unit is 18 stage units";
    // The lock centre is the bone's own position in world units; the shape's offset (10, 0) plays
    // no part in it.
    EXPECT_EQ(fish->GetWorldLockCenterPos(), Vector3(1, 0, 0)) << "the first bone";

    run("Empty = {}");
    log.clear();
    // An empty name list still counts as one empty name, which gives one error. The call also
    // replaces the shape left by the first one.
    fish->CreateCollider(model->transform(), "", table("Empty"));
    EXPECT_EQ(log.count(LogSeverity::Error, "[Collision][Bones]:骨骼未找到：model-"), 1u);
    EXPECT_TRUE(fish->shapes().empty());
}

TEST_F(Battle, LockCentreOfTheWholeFish) {
    auto fish = addFish(1, heldFish(", lock = {{x = 10, y = 0}}"));
    fish->CreateCollider(0, 0, 100, 40);
    fish->SetFishModelReady(true);
    fish->SetCanMove(true);
    frames(1);
    float x = -1, y = -1;
    ASSERT_TRUE(fish->TryGetLogicLockCenterPos(x, y));
    // Logic (1000, 540) plus the offset (10, 0) turned by 90 degrees.
    EXPECT_NEAR(x, 1000, 1e-3);
    // The lock offset turns in logic coordinates, whose y runs opposite to the stage's: 540 + 10 =
    // 550 is stage -550. A collider offset turns in stage coordinates and goes the other way, as
    // from -540 to -510 in the first test.
    EXPECT_NEAR(y, 550, 1e-3);
    EXPECT_TRUE(fish->CanBeLocked());

    frames(1);  // a new frame: the cache is stale
    // The state changes before this frame's first question. Had the centre been asked for already,
    // the cached one would still be returned.
    fish->SetInEntryState(true);
    EXPECT_FALSE(fish->TryGetLogicLockCenterPos(x, y));
    // x and y held 1000 and 550 from the first call, so the zeros show that a failed call
    // overwrites them.
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(fish->GetLogicLockCenterPos(), Fishing::Fish::InvalidLogicLockCenterPos);
    EXPECT_FALSE(fish->CanBeLocked());
}

TEST_F(Battle, LockCentreIsComputedOnceAFrame) {
    auto fish = addFish(1, "newFish{legs = {line({0, 500}, {2000, 500}, 10)}}");
    fish->SetCanMove(true);
    frames(1);
    Vector3 first = fish->GetLogicLockCenterPos();
    manager->FrameUpdate();  // the fish moves on within the same frame
    EXPECT_NE(fish->currPos().x, first.x);
    EXPECT_EQ(fish->GetLogicLockCenterPos(), first);
    frames(1);
    EXPECT_NE(fish->GetLogicLockCenterPos(), first);
}

TEST_F(Battle, LockingNeedsACentreOnTheField) {
    struct Case {
        const char* range;
        bool lockable;
    };
    // The fish's centre is logic (1000, 540). The lower bounds of the test are 0, not minX and minY.
    const Case cases[] = {
        {"{minX = 0, minY = 0, maxX = 2340, maxY = 1080}", true},
        {"{minX = 1500, minY = 900, maxX = 2340, maxY = 1080}", true},
        {"{minX = 0, minY = 0, maxX = 999, maxY = 1080}", false},
        {"{minX = 0, minY = 0, maxX = 2340, maxY = 539}", false},
    };
    // Each fish gets a new id, because the registry refuses an id it still holds.
    int id = 0;
    for (const auto& c : cases) {
        auto fish = addFish(++id, heldFish(std::string(", range = ") + c.range));
        fish->CreateCollider(0, 0, 100, 40);
        fish->SetFishModelReady(true);
        fish->SetCanMove(true);
        frames(1);
        // With the centre at (1000, 540), a maxX of 999 or a maxY of 539 is one unit short and
        // rules out the lock, while a minX of 1500 changes nothing.
        EXPECT_EQ(fish->CanBeLocked(), c.lockable) << c.range;
        manager->RemoveFish(id);
    }
    auto shapeless = addFish(++id, heldFish());
    shapeless->SetFishModelReady(true);
    shapeless->SetCanMove(true);
    frames(1);
    EXPECT_FALSE(shapeless->CanBeLocked()) << "no shapes";
}

TEST_F(Battle, BonesOutsideTheFieldGiveNoLockCentre) {
    auto* model = engine::GameObject::Create("model");
    auto* head = engine::GameObject::Create("head");
    head->transform()->SetParent(model->transform(), false);
    head->transform()->setPosition({0, 0, 0});  // stage (1170, -540): logic (1170, 540)
    auto fish = addFish(1, heldFish(", range = {minX = 0, minY = 0, maxX = 1000, maxY = 1080}"));
    run("Shapes = {{0, 0, 50, 50}}");
    fish->CreateCollider(model->transform(), "head", table("Shapes"));
    fish->SetFishModelReady(true);
    fish->SetCanMove(true);
    frames(1);
    // The only bone is at x 1170, beyond the maxX of 1000, so there is no centre; the fish's own
    // position does not stand in for it.
    EXPECT_EQ(fish->GetLogicLockCenterPos(), Fishing::Fish::InvalidLogicLockCenterPos);
    EXPECT_FALSE(fish->CanBeLocked());
    head->transform()->setPosition({-20, 0, 0});  // stage x (-20 + 65) * 18 = 810
    frames(1);
    Vector3 c = fish->GetLogicLockCenterPos();
    EXPECT_NEAR(c.x, 810, 1e-3);
    EXPECT_NEAR(c.y, 540, 1e-3);
    EXPECT_EQ(c.z, 0);
    EXPECT_TRUE(fish->CanBeLocked());
}

}  // namespace

namespace {

// The hit test first rejects circles beyond a bound around the rectangles; it must never reject a
// circle that one of the rectangles meets.
TEST_F(Battle, QuickRejectionNeverMissesAHit) {
    auto* model = engine::GameObject::Create("model");
    const engine::Vector3 bones[] = {{-3, 1, 0}, {2, -2, 0}, {4, 3, 0}};
    for (int i = 0; i < 3; ++i) {
        auto* b = engine::GameObject::Create("b" + std::to_string(i));
        b->transform()->SetParent(model->transform(), false);
        b->transform()->setPosition(bones[i]);
    }
    auto boned = addFish(1, heldFish("", 37));
    run("Shapes = {{10, 0, 100, 40}, {-20, 5, 30, 90}, {0, 0, 8, 8}}");
    boned->CreateCollider(model->transform(), "b0;b1;b2", table("Shapes"));
    auto whole = addFish(2, heldFish("", -120));
    whole->CreateCollider(15, -25, 140, 30);
    boned->SetCanMove(true);
    whole->SetCanMove(true);
    frames(1);
    engine::Random::InitState(11);
    int hits = 0;
    for (auto& fish : {boned, whole}) {
        // The reference has to use the same axes as the hit test: bone rectangles are upright
        // whatever the fish's angle, while the whole-fish rectangle turns with the fish's
        // direction.
        Vector2 dir = fish == boned ? Vector2(0, 1) : fish->dir();
        for (int i = 0; i < 4000; ++i) {
            // The area takes in the whole fish at (1000, -540) and the bones, which lie at stage
            // (1116, -522), (1206, -576) and (1242, -486).
            Fishing::Collision::Circle c{
                {engine::Random::Range(700.0f, 1500.0f), engine::Random::Range(-800.0f, -300.0f)},
                engine::Random::Range(0.0f, 60.0f)};
            bool exact = false;
            for (const auto& r : fish->collisionRects())
                exact |= Fishing::Collision::Intersection::CircleIntersectRect(c, r, dir);
            // Equality works both ways: a hit lost to the quick rejection fails the test, and so
            // does a hit that no rectangle bears out.
            ASSERT_EQ(fish->TestCircleCollision(c), exact)
                << c.center.x << "," << c.center.y << " r " << c.radius;
            hits += exact;
        }
    }
    EXPECT_GT(hits, 100) << "the circles reach the rectangles often enough to matter";
}

}  // namespace
