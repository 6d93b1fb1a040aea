// The smooth trail: sampling by distance, ageing and expiry, the pause, the update interval, and
// the Catmull-Rom curve handed newest first to the line renderer.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/LineRenderer.h"
#include "render/features/SmoothTrail.h"

namespace {

class Trail : public ::testing::Test {
protected:
    // The members depend on each other in this order: the player must exist before the object, and
    // the object before its line renderer.
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::GameObject* go = engine::GameObject::Create("trail");
    engine::LineRenderer* line = go->AddComponent<engine::LineRenderer>();
    SmoothTrail* trail = nullptr;

    // The component as a scene sets it up: settings first, then it wakes.
    void make(const std::function<void(SmoothTrail&)>& settings = {}) {
        // Switched off while the component is added, so it wakes with the renderer and the
        // settings already in place.
        go->SetActive(false);
        trail = go->AddComponent<SmoothTrail>();
        trail->m_TrailRenderer = line;
        if (settings) settings(*trail);
        go->SetActive(true);
    }
    void moveTo(float x) { go->transform()->setPosition({x, 0, 0}); }
};

TEST_F(Trail, AStillObjectKeepsOnePointUntilItExpires) {
    make();
    player.tick();
    EXPECT_EQ(trail->pointCount(), 1);
    EXPECT_EQ(line->positionCount(), 1);
    const float born = trail->point(0).CreatedTime;
    while (trail->pointCount() == 1 && engine::Time::time() < 5) player.tick();
    EXPECT_EQ(trail->pointCount(), 0);
    EXPECT_EQ(line->positionCount(), 0);
    // The limit is strict. At steps of 0.02 s the point is still there at an age of 2.00 s and
    // goes on the next frame, at 2.02 s. The loop also stops at 5 s, so a point that does not
    // expire fails the test and does not hang it.
    EXPECT_NEAR(engine::Time::time() - born, 2.02f, 1e-3f) << "expires once older than 2 s";
    player.tick();
    EXPECT_EQ(trail->pointCount(), 1) << "the empty trail samples again";
}

TEST_F(Trail, OnlyAMoveBeyondTheThresholdAddsAPoint) {
    make([](SmoothTrail& t) { t.m_DistanceThreshold = 0.5f; });
    player.tick();
    struct Step {
        float x;
        int points;
    };
    // Distance is measured from the last point kept, not from the last frame. From 0, a move to
    // 0.5 only equals the threshold and adds nothing, while 0.50001 does. From there 0.9 is about
    // 0.4 away and is skipped, and 1.1 is about 0.6 away and is kept.
    for (Step s : {Step{0.5f, 1}, Step{0.50001f, 2}, Step{0.9f, 2}, Step{1.1f, 3}}) {
        moveTo(s.x);
        player.tick();
        EXPECT_EQ(trail->pointCount(), s.points) << "at " << s.x;
    }
}

TEST_F(Trail, FiftyPointsMakeFiveHundredThirtyNinePositionsNewestFirstOnTheCurve) {
    make([](SmoothTrail& t) { t.m_MaxLifetime = 100; });
    EXPECT_EQ(trail->pathArraySize(), 500u);
    for (int i = 0; i < 60; ++i) {
        moveTo(static_cast<float>(i));
        player.tick();
    }
    // Sixty samples were taken at x = 0 to 59. The cap of 50 drops the first ten, which is why the
    // oldest point left is at x = 10.
    ASSERT_EQ(trail->pointCount(), 50) << "the oldest are dropped";
    EXPECT_EQ(trail->point(0).Position.x, 10.0f);
    // Fifty points have 49 segments between them with 11 positions each, making 539. That is more
    // than the 500 the array starts with, so it has to grow.
    ASSERT_EQ(line->positionCount(), 49 * 11);
    EXPECT_EQ(trail->pathArraySize(), 539u) << "the array grew once";
    // Points on a line at spacing 1: the uniform curve through them is the line itself, and the
    // default tension halves every position.
    EXPECT_NEAR(line->GetPosition(0).x, 59 * 0.5f, 1e-4f) << "newest first";
    // The last index belongs to the oldest point: x = 10 halved is 5, while the newest, 59, gives
    // 29.5 at index 0.
    EXPECT_NEAR(line->GetPosition(538).x, 10 * 0.5f, 1e-4f);
    // Equal neighbours are allowed, with a little room for rounding, because positions may repeat
    // where two segments meet.
    for (int i = 0; i + 1 < line->positionCount(); ++i)
        ASSERT_LE(line->GetPosition(i + 1).x, line->GetPosition(i).x + 1e-5f) << i;
    // The pool keeps what the list gave back, and in the steady state makes no more records.
    const int created = trail->pool()->created();
    // The list is full, so a new point pushes out an old one, and the pool can serve the new one
    // from the record handed back.
    for (int i = 60; i < 80; ++i) {
        moveTo(static_cast<float>(i));
        player.tick();
    }
    EXPECT_EQ(trail->pool()->created(), created);

    trail->m_Tension = 0;
    moveTo(80);
    player.tick();
    EXPECT_NEAR(line->GetPosition(0).x, 80.0f, 1e-4f) << "tension 0: the curve through the points";
}

TEST_F(Trail, PausedPointsDoNotAgeAndResumeFromWhereTheyStood) {
    make([](SmoothTrail& t) { t.m_MaxLifetime = 1; });
    player.tick();
    for (int i = 0; i < 25; ++i) player.tick();  // age 0.5 s
    trail->SetPaused(true);
    // The pause is taken up by an update, so one tick passes before the flag and the age are read.
    player.tick();
    EXPECT_TRUE(trail->internalPaused());
    const float age = trail->point(0).ElapsedLifetime;
    // Two seconds is twice the lifetime of 1 s, so a point that aged during the pause would be
    // gone.
    for (int i = 0; i < 100; ++i) player.tick();  // 2 s paused
    EXPECT_EQ(trail->pointCount(), 1) << "no point expires while paused";
    EXPECT_FLOAT_EQ(trail->point(0).ElapsedLifetime, age);
    trail->SetPaused(false);
    player.tick();
    EXPECT_NEAR(trail->point(0).ElapsedLifetime, age + 0.02f, 1e-4f) << "the paused time does not count";
    int frames = 0;
    while (trail->pointCount() == 1 && frames < 100) ++frames, player.tick();
    // The point is 0.52 s old after the first tick that follows the pause. Another 24 ticks bring
    // it to 1.00 s, which is not yet over the limit, and the 25th brings it to 1.02 s and removes
    // it.
    EXPECT_EQ(frames, 25) << "the rest of its second";
}

TEST_F(Trail, AnIntervalOfThreeLeavesTheOtherFramesAlone) {
    make([](SmoothTrail& t) { t.m_UpdateInterval = 3; });
    int updates = 0;
    // Starts at a position the object does not take, so the first sample counts as an update.
    float lastX = -1;
    for (int i = 0; i < 30; ++i) {
        moveTo(static_cast<float>(i));
        player.tick();
        const int n = trail->pointCount();
        if (n > 0 && trail->point(n - 1).Position.x != lastX) {
            ++updates;
            lastX = trail->point(n - 1).Position.x;
            EXPECT_EQ(engine::Time::frameCount() % 3, 0);
        }
    }
    // Any 30 consecutive frames contain exactly ten whose number divides by 3.
    EXPECT_EQ(updates, 10);
}

TEST_F(Trail, SettersReachTheRendererAndClearEmptiesIt) {
    make();
    line->startColor = {0, 1, 0, 1};
    player.tick();
    EXPECT_EQ(line->startColor, (engine::Color{0, 1, 0, 1})) << "the stored colour waits for SetColor";
    trail->SetColor({1, 0, 0, 1});
    trail->SetWidth(0.3f);
    // Checked before the next tick, since the setters must write to the renderer directly;
    // ordinary updates do not push the colour.
    EXPECT_EQ(line->endColor, (engine::Color{1, 0, 0, 1}));
    EXPECT_FLOAT_EQ(line->startWidth, 0.3f);
    moveTo(5);
    player.tick();
    ASSERT_GT(line->positionCount(), 0);
    // Clearing empties the list and the renderer in the same call, without waiting for an update.
    trail->ClearTrail();
    EXPECT_EQ(trail->pointCount(), 0);
    EXPECT_EQ(line->positionCount(), 0);
}

}  // namespace
