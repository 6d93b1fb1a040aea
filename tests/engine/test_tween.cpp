// The tweening module: easing equations by code, and tweens advancing on scaled time.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine/anim/Tween.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace {

using engine::EaseValue;

// Each code is sampled at 0, 0.5 and 1. The middle value tells an ease-in from its ease-out, and
// the two add up to 1: code 8 gives 0.5 cubed = 0.125, code 9 gives 1 - 0.125 = 0.875. Codes 23,
// 24, 26 and 27 leave the range 0 to 1 on the way, so an eased value must not be taken as clamped.
TEST(Easing, EveryCodeAtStartMiddleAndEnd) {
    struct Case {
        int code;
        float at0, at05, at1;
    } cases[] = {
        {0, 0, 0.75f, 1},  // none chosen: OutQuad
        {1, 0, 0.5f, 1},
        {2, 0, 0.2928932f, 1},
        {3, 0, 0.7071068f, 1},
        {4, 0, 0.5f, 1},
        {5, 0, 0.25f, 1},
        {6, 0, 0.75f, 1},
        {7, 0, 0.5f, 1},
        {8, 0, 0.125f, 1},
        {9, 0, 0.875f, 1},
        {10, 0, 0.5f, 1},
        {11, 0, 0.0625f, 1},
        {12, 0, 0.9375f, 1},
        {13, 0, 0.5f, 1},
        {14, 0, 0.03125f, 1},
        {15, 0, 0.96875f, 1},
        {16, 0, 0.5f, 1},
        {17, 0, 0.03125f, 1},
        {18, 0, 0.96875f, 1},
        {19, 0, 0.5f, 1},
        {20, 0, 0.1339746f, 1},
        {21, 0, 0.8660254f, 1},
        {22, 0, 0.5f, 1},
        {23, 0, -0.015625f, 1},
        {24, 0, 1.015625f, 1},
        {25, 0, 0.5f, 1},
        {26, 0, -0.0876975f, 1},
        {27, 0, 1.0876975f, 1},
        {28, 0, 0.5f, 1},
        {29, 0, 0.234375f, 1},
        {30, 0, 0.765625f, 1},
        {31, 0, 0.5f, 1},
        // One flash: out to the end and back.
        {32, 0, 1, 0},
        {33, 0, 1, 0},
        {34, 0, 1, 0},
        {35, 0, 1, 0},
        {36, 0, 0.5f, 1},
        {37, 0, 0.5f, 1},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(EaseValue(c.code, 0), c.at0, 1e-5) << c.code;
        EXPECT_NEAR(EaseValue(c.code, 0.5f), c.at05, 1e-5) << c.code;
        EXPECT_NEAR(EaseValue(c.code, 1), c.at1, 1e-5) << c.code;
    }
}

// One tick is 0.25 s, so a one-second tween takes four. The player is declared before the object
// and therefore exists when Create runs.
class Tweening : public ::testing::Test {
protected:
    // Time scale and tweens are reached through static calls, not through the fixture, so both are
    // put back here; otherwise a scale of 0 or a half-run tween could reach the next test.
    ~Tweening() override {
        engine::Time::setTimeScale(1);
        engine::Tweens::KillAll();
    }
    engine::Player player{engine::Player::Options::fixed(0.25)};
    engine::GameObject* go = engine::GameObject::Create("fish");
};

TEST_F(Tweening, MoveAdvancesOnScaledTimeAndIsDiscardedWhenComplete) {
    // With the linear ease over 4 units, the first 0.25 s step lands on x = 1. The tick at scale 0
    // must add nothing; after it three ticks finish the move and two spare ones show that it stays
    // at 4.
    engine::Tweens::DOMove(go->transform(), {4, 0, 0}, 1)->SetEase(1).SetAutoKill().Play();
    player.tick();
    EXPECT_NEAR(go->transform()->position().x, 1, 1e-5);
    engine::Time::setTimeScale(0);
    player.tick();
    EXPECT_NEAR(go->transform()->position().x, 1, 1e-5);
    engine::Time::setTimeScale(1);
    for (int i = 0; i < 5; ++i) player.tick();
    EXPECT_NEAR(go->transform()->position().x, 4, 1e-5);
    EXPECT_EQ(engine::Tweens::count(), 0);
}

TEST_F(Tweening, LocalRotateByMode) {
    struct Case {
        engine::RotateMode mode;
        float to, halfway;
    } cases[] = {
        {engine::RotateMode::Fast, 350, -5},            // the short way round, through 0
        {engine::RotateMode::FastBeyond360, 350, 175},  // the long way
        {engine::RotateMode::LocalAxisAdd, 90, 45},
        {engine::RotateMode::WorldAxisAdd, 90, 45},
    };
    for (const auto& c : cases) {
        // The case before leaves the object turned, and the expected angles count from zero.
        go->transform()->setLocalEulerAngles({0, 0, 0});
        engine::Tweens::DOLocalRotate(go->transform(), {0, 0, c.to}, 1, c.mode)->SetEase(1).Play();
        player.tick();
        player.tick();
        float z = go->transform()->localEulerAngles().z;
        // -5 and 355 are the same angle, so both sides are wrapped into 0 to 360 before they are
        // compared: (-5 + 360) mod 360 = 355.
        float want = std::fmod(c.halfway + 360, 360.0f);
        EXPECT_NEAR(std::fmod(z + 360, 360.0f), want, 1e-3) << static_cast<int>(c.mode);
        engine::Tweens::KillAll();
    }
}

TEST_F(Tweening, CurveEaseAndDestroyedTarget) {
    engine::Tweens::DOScale(go->transform(), {3, 3, 3}, 1)
        ->SetEase(engine::AnimationCurve{{0, 0}, {1, 0}})  // flat: stays at the start
        .Play();
    player.tick();
    EXPECT_NEAR(go->transform()->localScale().x, 1, 1e-5);
    // By the end only 0.75 s of the one-second tween has passed, so the count can reach 0 only
    // because the target is gone, not because the tween completed.
    engine::Object::Destroy(go);
    player.tick();
    player.tick();
    EXPECT_EQ(engine::Tweens::count(), 0);
}

}  // namespace

namespace {

TEST_F(Tweening, CallbacksRunEachStepAndAtTheEndAndAFailingOneIsLogged) {
    engine::LogCapture log;
    int updates = 0, completions = 0;
    engine::Tweens::DOScale(go->transform(), {2, 2, 2}, 1)
        ->SetEase(1)
        .OnUpdate([&] {
            ++updates;
            throw std::runtime_error("update failed");
        })
        .OnComplete([&] { ++completions; })
        .Play();
    // Two ticks more than the tween needs, which would raise the counts if a finished tween were
    // still stepped. The fourth update throws as well, yet completion must still follow it.
    for (int i = 0; i < 6; ++i) player.tick();
    EXPECT_EQ(updates, 4);  // 0.25, 0.5, 0.75 and the completing step
    EXPECT_EQ(completions, 1);
    EXPECT_NEAR(go->transform()->localScale().x, 2, 1e-5);
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "update failed"), 4u);
}

TEST_F(Tweening, KillStopsOnlyTheTargetsTweensWhereTheyAre) {
    auto* other = engine::GameObject::Create("other");
    engine::Tweens::DOScale(go->transform(), {3, 3, 3}, 1)->SetEase(1).Play();
    engine::Tweens::DOScale(other->transform(), {3, 3, 3}, 1)->SetEase(1).Play();
    player.tick();
    EXPECT_EQ(engine::Tweens::Kill(go->transform()), 1);
    // Killed after one step, the scale stays at 1 + 2 * 0.25 = 1.5: neither put back to 1 nor
    // carried on to 3.
    for (int i = 0; i < 5; ++i) player.tick();
    EXPECT_NEAR(go->transform()->localScale().x, 1.5f, 1e-5);
    EXPECT_NEAR(other->transform()->localScale().x, 3, 1e-5);
    EXPECT_EQ(engine::Tweens::count(), 0);
}

}  // namespace
