// The engine's share of the volumetric light: lights, vector arrays on materials and property
// blocks, the renderer's halving shader, and the camera depth texture of a camera without depth.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/device/Screen.h"
#include "engine/render/CameraDepthTexture.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Light.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Sampling.h"
#include "engine/render/Shader.h"

namespace {

using engine::Vector3;
using engine::Vector4;

// Keeps a player alive around each test; none of them ticks it, so they drive lights, materials
// and render contexts directly.
class LightsAndDepth : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.02)};
};

TEST_F(LightsAndDepth, ALightShinesAlongItsLocalZ) {
    auto* light = engine::GameObject::Create("Sun")->AddComponent<engine::Light>();
    EXPECT_EQ(light->type, engine::LightType::Directional);
    EXPECT_EQ(light->cullingMask, -1);
    EXPECT_EQ(light->range, 10.0f);
    EXPECT_EQ(light->intensity, 1.0f);
    // Unrotated, the light points along +Z. A yaw of 90 turns that to +X, and a pitch of 90 turns
    // it to -Y, straight down.
    struct Case {
        Vector3 euler, forward;
    } cases[] = {{{0, 0, 0}, {0, 0, 1}}, {{0, 90, 0}, {1, 0, 0}}, {{90, 0, 0}, {0, -1, 0}}};
    for (const Case& c : cases) {
        light->transform()->setEulerAngles(c.euler);
        const Vector3 f = light->forward();
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(f[k], c.forward[k], 1e-5f) << c.euler.x << " " << c.euler.y;
    }
    // The copy has a Light only if the component is cloned along with its object.
    auto* copy = static_cast<engine::GameObject*>(engine::Object::Instantiate(light->gameObject()));
    EXPECT_NE(copy->GetComponent<engine::Light>(), nullptr);
}

TEST_F(LightsAndDepth, VectorArraysTravelWithMaterialsBlocksAndRecordedBlits) {
    engine::Material m("Hidden/X");
    EXPECT_TRUE(m.GetVectorArray("_A").empty());
    // Reading a missing array gives an empty one and does not create the property.
    EXPECT_FALSE(m.HasProperty("_A"));
    const std::vector<Vector4> a = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    m.SetVectorArray("_A", a);
    EXPECT_TRUE(m.HasProperty("_A"));
    EXPECT_EQ(m.GetVectorArray("_A"), a);
    engine::MaterialPropertyBlock block;
    block.SetVectorArray("_B", {{9, 9, 9, 9}});
    EXPECT_FALSE(block.isEmpty());
    // The result joins both sources: _A from the material and _B from the block.
    const auto applied = block.ApplyTo(m);
    EXPECT_EQ(applied->GetVectorArray("_A"), a);
    EXPECT_EQ(applied->GetVectorArray("_B").size(), 1u);
    block.Clear();
    EXPECT_TRUE(block.isEmpty());
    engine::CommandBuffer cmd;
    // The buffer is not executed, so default identifiers are enough; only the recorded material
    // matters.
    cmd.Blit(engine::RenderTargetIdentifier(), engine::RenderTargetIdentifier(), &m, 0);
    // Emptied after recording: a blit that merely pointed at m would now show no values.
    m.SetVectorArray("_A", {});
    EXPECT_EQ(cmd.ops().back().material->GetVectorArray("_A"), a)
        << "the blit keeps the values it was recorded with";
}

TEST_F(LightsAndDepth, TheSamplingShaderHalvesToTheMeanOfEachTwoByTwo) {
    engine::Shader* shader = engine::SamplingShader::Builtin();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(engine::Shader::Find(engine::SamplingShader::kName), shader);
    engine::RenderTexture from(4, 2, 0), to(2, 1, 0);
    ASSERT_TRUE(from.Create());
    ASSERT_TRUE(to.Create());
    // Two rows of four. The left block is 0, 0.25, 0.5 and 0.25, mean 0.25; the right one is 1,
    // 0.5, 0 and 0.5, mean 0.5.
    const float values[8] = {0, 0.25f, 1, 0.5f, 0.5f, 0.25f, 0, 0.5f};
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 4; ++c) from.pixels()[i * 4 + c] = values[i];
    engine::Material halve(*shader);
    for (unsigned threads : {1u, 0u}) {
        engine::ScriptableRenderContext context;
        context.threads = threads;
        engine::CommandBuffer cmd;
        cmd.Blit(&from, &to, &halve, 0);
        context.ExecuteCommandBuffer(cmd);
        // Pixels hold four floats, so 0 and 4 are the first channels of the two target pixels.
        EXPECT_FLOAT_EQ(to.pixels()[0], 0.25f);
        EXPECT_FLOAT_EQ(to.pixels()[4], 0.5f);
    }
}

TEST_F(LightsAndDepth, ACameraWithoutDepthGivesTheFarValue) {
    // With no colour target in the frame, the capture takes its size from the screen.
    engine::Screen::setResolution(8, 4);
    engine::CameraRenderData frame;  // a screen camera: no texture, no depth
    engine::RenderTexture* depth = engine::CameraDepthTexture::Capture(frame);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth, engine::CameraDepthTexture::current());
    EXPECT_EQ(depth->width, 8);
    EXPECT_EQ(depth->height, 4);
    for (std::size_t i = 0; i < depth->pixels().size(); ++i) ASSERT_EQ(depth->pixels()[i], 1.0f) << i;
    engine::RenderTexture target(6, 3, 24);
    ASSERT_TRUE(target.Create());
    // Depth holds one float per pixel, so index 7 in a target 6 wide is x 1, y 1. The captured
    // texture holds four, so the same pixel starts at 28 and its last channel is 31.
    target.depthValues()[7] = 0.25f;
    frame.colorTarget = &target;
    frame.depthTarget = &target.depthValues();
    depth = engine::CameraDepthTexture::Capture(frame);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->width, 6) << "made again at the target's size";
    EXPECT_EQ(depth->pixels()[7 * 4], 0.25f);
    EXPECT_EQ(depth->pixels()[7 * 4 + 3], 1.0f);
    engine::CommandBuffer cmd;
    // Bind only records; the context has the global texture once the buffer is executed.
    engine::CameraDepthTexture::Bind(cmd);
    engine::ScriptableRenderContext context;
    context.ExecuteCommandBuffer(cmd);
    EXPECT_EQ(context.globalTexture(engine::CameraDepthTexture::kName), depth);
}

}  // namespace
