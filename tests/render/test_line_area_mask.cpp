// The line area mask: a screen-sized 16-bit mask, cleared to (0, 0, 0, 1), of the objects with an
// "Expand" pass, found by every shader of the camera's frame as "_LineMask".
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/device/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/RenderTexturePool.h"
#include "engine/render/SurfaceShaders.h"
#include "render/features/RenderLineAreaMask.h"

namespace {

using namespace engine;

// Builds a kernel in two stages: the outer function takes the kernel input and returns the surface
// function that gives the colour. Both capture `c` by value, so the registered kernel does not
// depend on this call's argument staying alive.
SurfaceKernel constant(Color c) {
    return [c](const KernelInput&) -> SurfaceFunction { return [c](const SurfaceInput&) { return c; }; };
}
// Drawn red by the camera, and white into the mask by its "Expand" pass.
const SurfaceRegistration regExpand(
    "Test/Expand", {RenderQueue::kGeometry,
                    {{ShaderTags::kForward, BlendMode::Off, true, true, constant({1, 0, 0, 1})},
                     {"Expand", BlendMode::Off, false, false, constant({1, 1, 1, 1})}}});
// Has a forward pass and no "Expand" pass, so the camera draws it in green while the mask has to
// stay untouched by it.
const SurfaceRegistration regPlain("Test/PlainForMask", {RenderQueue::kGeometry,
                                                         {{ShaderTags::kForward, BlendMode::Off, true, true,
                                                           constant({0, 1, 0, 1})}}});

// Copies what the frame's shaders see as "_LineMask" right after the mask pass.
struct Probe : RenderPass {
    // The event one past the mask pass's own puts the probe behind it in the frame. The copy has
    // to be taken there, since the pooled mask has been given back by the time `tick()` returns.
    Probe() : RenderPass("probe", RenderLineAreaMaskPass::kEvent + 1) {}
    void Execute(CameraRenderData&) override {
        // Set before the lookup, so a test can tell a pass that did not run from one that ran and
        // found no render texture; in the second case the size stays 0 and `pixels` stays empty.
        ran = true;
        const Texture* t = ScriptableRenderContext::current().globalTexture("_LineMask");
        const auto* rt = dynamic_cast<const RenderTexture*>(t);
        if (!rt) return;
        width = rt->width, height = rt->height, format = rt->format();
        pixels = rt->pixels();
    }
    bool ran = false;
    int width = 0, height = 0;
    RenderTextureFormat format = RenderTextureFormat::Default;
    std::vector<float> pixels;
};
struct ProbeFeature : RendererFeature {
    ProbeFeature() : RendererFeature("probe") {}
    // The queue receives the address of a member, so the feature has to outlive the frame; the
    // fixture's `shared_ptr` sees to that.
    void AddRenderPasses(RenderPassQueue& q, CameraRenderData&) override { q.EnqueuePass(&probe); }
    Probe probe;
};

// Renders through the real pipeline with the mask feature and the probe installed. The camera
// target is 32x16 and the screen 64x32, so the size of the mask tells which of the two it follows.
class LineAreaMask : public ::testing::Test {
protected:
    Player player{Player::Options::fixed(0.02)};
    RenderTexture target{32, 16, 24};
    std::shared_ptr<RenderLineAreaMask> mask = std::make_shared<RenderLineAreaMask>();
    std::shared_ptr<ProbeFeature> probe = std::make_shared<ProbeFeature>();
    // Owns the materials, because the renderers are given raw pointers.
    std::vector<std::shared_ptr<Material>> materials;

    void SetUp() override {
        ASSERT_TRUE(target.Create());
        Screen::setResolution(64, 32);
        // The renderer belongs to the shared pipeline asset, not to the fixture, so what is pushed
        // here has to be taken out again in `TearDown`, or later tests would render with these
        // features too.
        auto& features = PipelineAsset::current().renderer(0)->rendererFeatures;
        features.push_back(mask);
        features.push_back(probe);
    }
    void TearDown() override {
        auto& features = PipelineAsset::current().renderer(0)->rendererFeatures;
        std::erase(features, mask);
        std::erase(features, probe);
        RenderTexturePool::Clear();
    }
    Camera* camera() {
        auto* c = GameObject::Create("Cam")->AddComponent<Camera>();
        c->orthographic = true;
        c->orthographicSize = 1;
        c->clearFlags = CameraClearFlags::SolidColor;
        c->setTargetTexture(&target);
        return c;
    }
    void quad(const std::string& shader, const Vector3& pos) {
        GameObject* go = CreatePrimitive(PrimitiveType::Quad);
        auto m = std::make_shared<Material>(shader);
        materials.push_back(m);
        go->GetComponent<MeshRenderer>()->setSharedMaterials({m.get()});
        go->transform()->setPosition(pos);
    }
    // Counts the pixels whose red channel equals `r`. Pixels are four floats each, hence the step
    // of 4. The exact comparison works because the tests look for the plain values 0 and 1.
    int maskCount(float r) const {
        int n = 0;
        for (std::size_t i = 0; i < probe->probe.pixels.size(); i += 4) n += probe->probe.pixels[i] == r;
        return n;
    }
};

TEST_F(LineAreaMask, OnlyExpandObjectsMarkTheScreenSizedMask) {
    camera();
    quad("Test/Expand", {-1, 0, 5});
    quad("Test/PlainForMask", {1, 0, 5});
    player.tick();
    ASSERT_TRUE(probe->probe.ran);
    EXPECT_EQ(probe->probe.width, 64) << "the screen's size, not the camera target's";
    EXPECT_EQ(probe->probe.height, 32);
    EXPECT_EQ(probe->probe.format, RenderTextureFormat::R16);
    const int marked = maskCount(1.0f);
    EXPECT_GT(marked, 0);
    // Zeros and ones together make up all 2048 pixels, so no pixel holds a value in between.
    EXPECT_EQ(marked + maskCount(0.0f), 64 * 32) << "the rest stays cleared";
    // Only the left quad marks: nothing right of the middle.
    for (int y = 0; y < 32; ++y)
        for (int x = 32; x < 64; ++x)
            ASSERT_EQ(probe->probe.pixels[(static_cast<std::size_t>(y) * 64 + x) * 4], 0.0f) << x << "," << y;
    // Index 3 is the alpha of the first pixel, which the quad's red channel checks do not cover.
    EXPECT_EQ(probe->probe.pixels[3], 1.0f) << "alpha of the clear is 1";
    EXPECT_EQ(RenderTexturePool::inUseCount(), 0u) << "the mask goes back at the camera's end";
}

TEST_F(LineAreaMask, ACameraWithoutExpandObjectsGetsAClearedMask) {
    camera();
    quad("Test/PlainForMask", {0, 0, 5});
    player.tick();
    ASSERT_TRUE(probe->probe.ran);
    // This also proves that a mask was bound: without one `pixels` would be empty and the count 0
    // instead of 2048. It keeps the alpha loop below from passing over nothing.
    EXPECT_EQ(maskCount(0.0f), 64 * 32);
    for (std::size_t i = 3; i < probe->probe.pixels.size(); i += 4) ASSERT_EQ(probe->probe.pixels[i], 1.0f);
}

}  // namespace
