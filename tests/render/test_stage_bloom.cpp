// Stage-bloom markers counted over enable and disable, and the bloom driver taking over and
// restoring the engine's bloom settings on "Bloom Volume".
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/render/Volume.h"
#include "render/cameras/CameraBloom.h"

namespace {

TEST(StageBloom, MarkersCountAndCreateTheManager) {
    engine::Player player{engine::Player::Options::fixed(0.1)};
    // The manager outlives a single test, so an existing one is released first; otherwise the
    // check below could pass without the marker having made it.
    CameraBloomManager::ReleaseInstance();
    EXPECT_FALSE(ActiveStageBloom::IsActive());
    auto* a = engine::GameObject::Create("a")->AddComponent<ActiveStageBloom>();
    EXPECT_TRUE(ActiveStageBloom::IsActive());
    EXPECT_TRUE(CameraBloomManager::HasInstance()) << "made on the first marker";
    auto* b = engine::GameObject::Create("b")->AddComponent<ActiveStageBloom>();
    a->setEnabled(false);
    EXPECT_TRUE(ActiveStageBloom::IsActive()) << "one still enabled";
    b->setEnabled(false);
    EXPECT_FALSE(ActiveStageBloom::IsActive());
    // Enabled again so that the count stands at 1 when the object is destroyed. Destroying a
    // disabled marker would not show that destruction counts off.
    a->setEnabled(true);
    engine::Object::Destroy(a->gameObject());
    player.tick();
    EXPECT_FALSE(ActiveStageBloom::IsActive()) << "a destroyed marker counts off";
    // Exactly 0, so a marker that is both disabled and destroyed must not be subtracted twice.
    EXPECT_EQ(ActiveStageBloom::refcount(), 0);
}

class BloomDriver : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.1)};
    engine::Volume* volume = nullptr;
    void SetUp() override {
        // The driver has no reference to this volume and finds it by the object's name, so the
        // name must match exactly.
        volume = engine::GameObject::Create("Bloom Volume")->AddComponent<engine::Volume>();
    }
};

TEST_F(BloomDriver, TakesOverAndRestoresTheThreshold) {
    volume->profile = std::make_shared<engine::VolumeProfile>();
    auto* bloom = volume->profile->Add<engine::Bloom>();
    bloom->threshold = 0.9f;
    auto* d = engine::GameObject::Create("Effect Camera")->AddComponent<CameraBloomEffect>();
    // Blends the volumes on all layers, since ~0 sets every bit of the mask. The driver took over
    // as soon as it was added, so the blended threshold is its 1 and not the profile's 0.9.
    engine::VolumeManager::Update(~0);
    EXPECT_FLOAT_EQ(engine::VolumeManager::stack().GetComponent<engine::Bloom>()->threshold.value(), 1);
    EXPECT_TRUE(bloom->tint.overrideState && bloom->scatter.overrideState && bloom->clamp.overrideState);
    d->Intensity = 5;
    d->Clamp = 4;
    // The driver copies its fields to the bloom settings during the frame, so the new values
    // arrive only after a tick.
    player.tick();
    EXPECT_FLOAT_EQ(bloom->intensity.value(), 5);
    EXPECT_FLOAT_EQ(bloom->clamp.value(), 4);
    d->setEnabled(false);
    // Disabling brings back the recorded threshold of 0.9 but sets the intensity to 0, and both
    // stop overriding.
    EXPECT_FALSE(bloom->threshold.overrideState);
    EXPECT_FLOAT_EQ(bloom->threshold.value(), 0.9f);
    EXPECT_FLOAT_EQ(bloom->intensity.value(), 0);
    EXPECT_FALSE(bloom->intensity.overrideState);
}

TEST_F(BloomDriver, AddsAMissingComponentAndProfile) {
    // The volume has no profile here, so the driver must make the profile first and then the bloom
    // settings inside it.
    auto* d = engine::GameObject::Create("Effect Camera")->AddComponent<CameraBloomEffect>();
    ASSERT_TRUE(volume->profile);
    auto* bloom = volume->profile->TryGet<engine::Bloom>();
    ASSERT_NE(bloom, nullptr);
    EXPECT_FLOAT_EQ(bloom->scatter.value(), 0.7f);
    d->setEnabled(false);
    // What the driver added stays in the profile after disabling; clearing the override flags is
    // what ends its effect.
    EXPECT_EQ(volume->profile->TryGet<engine::Bloom>(), bloom) << "kept";
    for (auto* p : bloom->parameters()) EXPECT_FALSE(p->overrideState);
    EXPECT_FLOAT_EQ(bloom->threshold.value(), 0.9f) << "the recorded defaults";
}

TEST_F(BloomDriver, WithoutTheVolumeObjectItIsIdle) {
    engine::Object::Destroy(volume->gameObject());
    // Destruction completes during the tick. Without it the driver could still find the volume by
    // name.
    player.tick();
    auto* d = engine::GameObject::Create("Effect Camera")->AddComponent<CameraBloomEffect>();
    player.tick();
    EXPECT_FALSE(d->mBloomComponent);
    // Disabling must also cope with having no bloom settings to restore.
    d->setEnabled(false);
}

}  // namespace
