// The hit-flash replay: "_HitTime" counts down over five seconds, rests five at its last value and
// starts again; without a skinned mesh renderer nothing happens.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "render/features/PlayHitColorTest.h"

namespace {

TEST(PlayHitColor, TheFlashCountsDownRestsAndRestarts) {
    engine::Player player{engine::Player::Options::fixed(0.1)};
    auto* fish = engine::GameObject::Create("fish");
    auto* body = engine::GameObject::Create("body");
    body->transform()->SetParent(fish->transform());
    auto* skin = body->AddComponent<engine::SkinnedMeshRenderer>();
    auto* base =
        static_cast<engine::Material*>(engine::Object::Adopt(std::make_unique<engine::Material>("fish")));
    auto* onHit =
        static_cast<engine::Material*>(engine::Object::Adopt(std::make_unique<engine::Material>("x")));
    base->setName("fish_body");
    onHit->setName("fish_onhit");
    skin->setSharedMaterials({base, onHit});
    auto* test = fish->AddComponent<PlayHitColorTest>();
    player.tick();
    engine::Material* instance = test->materialSphere.get();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->name(), "fish_onhit (Instance)");
    EXPECT_EQ(skin->materials()[1], instance) << "the renderer's own instance";

    std::vector<float> written;
    for (int i = 0; i < 110; ++i) {
        player.tick();
        written.push_back(instance->GetFloat("_HitTime"));
    }
    // Down from 5 in steps of the frame time to 0.
    EXPECT_NEAR(written[0], 4.8f, 1e-4f);
    EXPECT_NEAR(written[48], 0.0f, 1e-3f);
    // Then rests at the last value for the interval, and starts again from 5.
    for (int i = 49; i < 100; ++i) ASSERT_EQ(written[i], written[48]) << i;
    EXPECT_NEAR(written[100], 4.9f, 1e-3f);
}

TEST(PlayHitColor, WithoutASkinnedRendererNothingHappens) {
    engine::Player player{engine::Player::Options::fixed(0.1)};
    auto* test = engine::GameObject::Create("plain")->AddComponent<PlayHitColorTest>();
    for (int i = 0; i < 80; ++i) player.tick();
    EXPECT_EQ(test->materialSphere.get(), nullptr);
    EXPECT_FLOAT_EQ(test->_hitColorAniTime, 5);
}

}  // namespace
