// What the battle asks of the engine: viewport projection, signed Euler angles, a seeded random
// source, the interface root's size with its change event, and legacy clip states.
#include <gtest/gtest.h>

#include <set>

#include "engine/anim/Animation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/device/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIToolkit.h"

namespace {

using engine::Vector3;

// Each axis is checked on its own with an absolute tolerance, so eps bounds the error per
// component, not the distance between the points.
void expectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(CameraProjection, ViewportPointsOfPerspectiveAndOrthographicCameras) {
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::Screen::setResolution(2000, 1000);
    auto* go = engine::GameObject::Create("cam");
    auto* cam = go->AddComponent<engine::Camera>();
    cam->fieldOfView = 90;  // at distance d the view is 2d high and 4d wide
    EXPECT_EQ(cam->aspect(), 2);
    // The third component carries the distance along the view. At distance 10 the half height is
    // 10 * tan(45°) = 10 and the half width 20, so {20, 10, 10} lands on the corner {1, 1}.
    expectNear(cam->WorldToViewportPoint({0, 0, 10}), {0.5f, 0.5f, 10});
    expectNear(cam->WorldToViewportPoint({20, 10, 10}), {1, 1, 10});
    expectNear(cam->WorldToViewportPoint({-20, -10, 10}), {0, 0, 10});

    // Moved and turned to look along world -x from x = 5.
    go->transform()->setPosition({5, 0, 0});
    // A yaw of -90 turns the forward axis from +z to -x, which puts {-5, 0, 0} ten units ahead of
    // the camera at x = 5.
    go->transform()->setEulerAngles({0, -90, 0});
    expectNear(cam->WorldToViewportPoint({-5, 0, 0}), {0.5f, 0.5f, 10});
    Vector3 p{-7, 3, 4};
    expectNear(cam->ViewportToWorldPoint(cam->WorldToViewportPoint(p)), p, 1e-3f);

    cam->orthographic = true;
    cam->orthographicSize = 5;
    // This replaces the 2:1 ratio taken from the screen. With half the height at 5 the view is 10
    // by 10, so x = 5 maps to 1, y = -5 to 0 and y = 2.5 to 0.5 + 2.5 / 10 = 0.75.
    cam->setAspect(1);
    go->transform()->setPosition({0, 0, 0});
    go->transform()->setEulerAngles({0, 0, 0});
    expectNear(cam->WorldToViewportPoint({5, -5, 3}), {1, 0, 3});
    // Distance does not shrink an orthographic view.
    expectNear(cam->WorldToViewportPoint({0, 2.5f, 100}), {0.5f, 0.75f, 100});
}

TEST(EulerAngles, NormalisedIntoSignedHalfTurns) {
    // The result lies in (-180, 180]: -180 and 540 both come out as 180, while 181 wraps to 181 -
    // 360 = -179.
    const std::pair<float, float> cases[] = {{0, 0},      {180, 180}, {181, -179}, {359, -1},
                                             {-180, 180}, {540, 180}, {-190, 170}, {720.5f, 0.5f}};
    for (auto [in, out] : cases) EXPECT_NEAR(engine::normalizeAngle(in), out, 1e-4) << in;
    engine::Player player{engine::Player::Options::fixed(0.02)};
    auto* t = engine::GameObject::Create("t")->transform();
    t->setLocalEulerAngles({10, -30, 200});
    // Normalising first makes the check independent of which full turn the transform reports, such
    // as 330 for -30.
    expectNear(engine::normalizeEuler(t->localEulerAngles()), {10, -30, -160}, 1e-3f);
}

TEST(RandomSource, SeededRunsRepeatAndRangesHold) {
    // Draws from the shared random source, so each call moves the sequence on for whatever draws
    // next.
    auto draw = [] {
        std::vector<int> v;
        for (int i = 0; i < 50; ++i) v.push_back(engine::Random::Range(2, 5));
        return v;
    };
    engine::Random::InitState(42);
    auto first = draw();
    engine::Random::InitState(42);
    EXPECT_EQ(draw(), first);
    std::set<int> seen(first.begin(), first.end());
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4})) << "the upper bound is excluded";
    // An empty range yields its bound.
    EXPECT_EQ(engine::Random::Range(7, 7), 7);
    for (int i = 0; i < 50; ++i) {
        // The first argument is the included one in either direction, so 5 can come up here and 2
        // cannot.
        int r = engine::Random::Range(5, 2);  // the wrong way round: (2, 5]
        EXPECT_TRUE(r > 2 && r <= 5) << r;
        float f = engine::Random::Range(1.5f, 2.5f);
        EXPECT_TRUE(f >= 1.5f && f <= 2.5f) << f;
    }
    // A fixed-time player starts every run from the same seed.
    std::vector<int> a, b;
    {
        // The scopes end one player before the next is built. Without the seeding at construction,
        // the second draw would continue the first sequence.
        engine::Player p{engine::Player::Options::fixed(0.02)};
        a = draw();
    }
    {
        engine::Player p{engine::Player::Options::fixed(0.02)};
        b = draw();
    }
    EXPECT_EQ(a, b);
}

TEST(InterfaceRoot, SizeInDesignUnitsAndItsChangeEvent) {
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::Screen::setResolution(2340, 1080);
    auto& root = engine::ui::GRoot::inst();
    EXPECT_NEAR(root.width, 2340, 1e-3);
    EXPECT_NEAR(root.height, 1080, 1e-3);
    int changes = 0;
    // The callback refers to a local counter, and the returned id is what takes the listener off
    // again below.
    int id = root.addSizeChanged([&] { ++changes; });
    player.tick();
    EXPECT_EQ(changes, 0) << "same screen, same size";
    // The scale is 1440 / 1920 = 0.75, so the height in design units is 1080 / 0.75 = 1440.
    engine::Screen::setResolution(1440, 1080);  // narrower than the design: the width is matched
    player.tick();
    EXPECT_EQ(changes, 1);
    EXPECT_NEAR(root.width, 1920, 1e-3);
    EXPECT_NEAR(root.height, 1440, 1e-3);
    engine::Screen::setResolution(3840, 2160);
    player.tick();
    EXPECT_EQ(changes, 2);
    EXPECT_NEAR(root.height, 1080, 1e-3);
    EXPECT_NEAR(root.contentScaleFactor(), 2, 1e-4);
    root.removeSizeChanged(id);
    engine::Screen::setResolution(1000, 1000);
    player.tick();
    EXPECT_EQ(changes, 2);
    // At 3840 by 1080 the scale is now 3840 / 1920 = 2, which leaves 1080 / 2 = 540 units of
    // height. Matching the height would give a scale of 1.
    engine::ui::UIConfig::current().matchHeight = false;  // width matched always
    engine::Screen::setResolution(3840, 1080);
    root.ApplyContentScale();
    EXPECT_NEAR(root.width, 1920, 1e-3);
    EXPECT_NEAR(root.height, 540, 1e-3);
}

TEST(LegacyAnimation, ClipStatesByNameAdvanceWhilePlaying) {
    // Steps of 0.25 are exact in binary, so clip times can be compared with EXPECT_EQ, and the 0.5
    // clip ends on its second tick.
    engine::Player player{engine::Player::Options::fixed(0.25)};
    auto* anim = engine::GameObject::Create("model")->AddComponent<engine::Animation>();
    anim->AddClip("idle", 2, engine::WrapMode::Loop);
    anim->AddClip("idle_2", 0.5f);
    EXPECT_EQ(anim->GetClipCount(), 2);
    EXPECT_EQ(anim->GetState("idle_2")->length, 0.5f);
    EXPECT_EQ(anim->GetState("nope"), nullptr);
    EXPECT_FALSE(anim->Play("nope"));
    ASSERT_TRUE(anim->Play("idle_2"));
    player.tick();
    EXPECT_TRUE(anim->IsPlaying("idle_2"));
    EXPECT_EQ(anim->GetState("idle_2")->time, 0.25f);
    player.tick();
    EXPECT_FALSE(anim->IsPlaying("idle_2")) << "a clip that plays once ends at its length";
    anim->Play("idle");
    // Twelve ticks are 3 seconds, past the clip's length of 2, so it plays on only because it
    // wraps.
    for (int i = 0; i < 12; ++i) player.tick();
    EXPECT_TRUE(anim->IsPlaying("idle")) << "looping";
    EXPECT_FALSE(anim->IsPlaying("idle_2"));
}

}  // namespace
