// The engine's bloom: queued after the post-processing passes only for cameras with
// post-processing on while the blended settings are active; on pixels a flat image below the
// threshold stays exact, a bright spot lends light around it, the clamp caps what feeds the
// glow, and one thread and the pool give the same bits.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/EngineBloom.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTexturePool.h"
#include "engine/render/Volume.h"

namespace {

using namespace engine;

// Fixture with a stepped player, a volume whose profile holds one Bloom, and a 32 by 32 target.
// Tests change settings through the raw pointer that SetUp takes from the profile, then tick the
// player or record the pass by hand.
class EngineBloom : public ::testing::Test {
protected:
    Player player{Player::Options::fixed(0.02)};
    std::shared_ptr<VolumeProfile> profile = std::make_shared<VolumeProfile>();
    Bloom* bloom = nullptr;
    RenderTexture target{32, 32, 0};

    void SetUp() override {
        GameObject::Create("Bloom Volume")->AddComponent<Volume>()->profile = profile;
        bloom = profile->Add<Bloom>();
        ASSERT_TRUE(target.Create());
    }
    void TearDown() override { RenderTexturePool::Clear(); }
    // Each call adds one more camera on the same target, so a test that wants a single camera must
    // destroy the last one first.
    Camera* camera(bool postProcessing) {
        auto* go = GameObject::Create("cam");
        auto* c = go->AddComponent<Camera>();
        go->AddComponent<AdditionalCameraData>()->renderPostProcessing = postProcessing;
        c->setTargetTexture(&target);
        // The picture the test paints stays: the camera clears nothing.
        c->clearFlags = CameraClearFlags::Nothing;
        return c;
    }
    // Paints a 4 by 4 block, x and y from 14 to 17, on a 0.1 grey. Alpha stays 1, since k covers
    // only the colour channels.
    void spot(float value) {
        target.Fill({0.1f, 0.1f, 0.1f, 1});
        for (int y = 14; y < 18; ++y)
            for (int x = 14; x < 18; ++x)
                for (int k = 0; k < 3; ++k)
                    target.pixels()[(static_cast<std::size_t>(y) * 32 + x) * 4 + k] = value;
    }
    float at(int x, int y) const { return target.pixels()[(static_cast<std::size_t>(y) * 32 + x) * 4]; }
};

TEST_F(EngineBloom, QueuedOnlyForPostProcessingCamerasWithActiveBloom) {
    struct Case {
        bool postProcessing;
        float intensity;
        bool active, queued;
    };
    // Only the first row meets every condition; each other row switches off exactly one, with zero
    // intensity counting as off.
    const Case cases[] = {
        {true, 1, true, true}, {false, 1, true, false}, {true, 0, true, false}, {true, 1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.postProcessing << " " << c.intensity << " " << c.active);
        bloom->intensity.Override(c.intensity);
        bloom->active = c.active;
        Camera* cam = camera(c.postProcessing);
        spot(0.2f);
        player.tick();
        const auto& frame = RenderPipeline::lastFrame();
        ASSERT_EQ(frame.size(), 1u);
        const bool queued =
            std::find(frame[0].passes.begin(), frame[0].passes.end(), "EngineBloom") != frame[0].passes.end();
        EXPECT_EQ(queued, c.queued);
        // Destroy waits for the end of a frame, so one more tick removes this camera; otherwise
        // the next case would find two frames, not one.
        Object::Destroy(cam->gameObject());
        player.tick();
    }
}

TEST_F(EngineBloom, OnPixels) {
    bloom->intensity.Override(2);
    bloom->threshold.Override(0.5f);
    camera(true);
    target.Fill({0.3f, 0.3f, 0.3f, 1});
    player.tick();
    EXPECT_EQ(at(3, 3), 0.3f) << "below the threshold: exact";

    spot(4);
    // Column 20 lies outside the block, which ends at 17, so this is the plain 0.1 and any gain is
    // glow.
    const float before = at(20, 16);
    player.tick();
    EXPECT_GT(at(20, 16), before) << "light around the spot";
    EXPECT_GT(at(16, 16), 4.0f);

    // A lower clamp feeds less glow.
    bloom->clamp.Override(1);
    // The last tick left its glow in the target, so it is painted afresh before each comparison.
    spot(4);
    player.tick();
    const float clamped = at(20, 16);
    bloom->clamp.Override(100);
    spot(4);
    player.tick();
    EXPECT_GT(at(20, 16), clamped);
}

TEST_F(EngineBloom, SameBitsOnOneThreadAndOnThePool) {
    bloom->intensity.Override(1.5f);
    bloom->threshold.Override(0.4f);
    bloom->tint.Override({1, 0.5f, 0.2f, 1});
    GameObject::Create("probe");
    // No tick runs here, so the volumes are blended by hand before Record; ~0 sets every bit of
    // the layer mask.
    VolumeManager::Update(~0);
    RenderTexture one(48, 40, 0), pool(48, 40, 0);
    ASSERT_TRUE(one.Create());
    ASSERT_TRUE(pool.Create());
    // The pattern runs from 0 to 96 / 40 = 2.4, on both sides of the 0.4 threshold; index 1 gives
    // 62 / 40 = 1.55.
    for (std::size_t i = 0; i < one.pixels().size(); ++i)
        one.pixels()[i] = pool.pixels()[i] = static_cast<float>((i * 7919) % 97) / 40.0f;
    CommandBuffer a, b;
    EngineBloomPass::Record(a, &one);
    EngineBloomPass::Record(b, &pool);
    ScriptableRenderContext single, shared;
    single.threads = 1;
    single.ExecuteCommandBuffer(a);
    shared.ExecuteCommandBuffer(b);
    // Compares bytes, not values, so even a difference in the last bit or in the sign of a zero
    // fails.
    EXPECT_EQ(std::memcmp(one.pixels().data(), pool.pixels().data(), one.pixels().size() * sizeof(float)), 0);
}

}  // namespace
