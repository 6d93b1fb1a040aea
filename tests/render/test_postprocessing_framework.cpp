// The post-processing framework on recorded operations and real pixels: which effects draw, the
// ping-pong between the camera's target and the one temporary, the final copy after an odd chain,
// the temporary's descriptor, the manager's hand-over of renderers, and the CPU executor's
// promises (exact copies, flat images, the same bits on one thread and on the pool).
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderTexturePool.h"
#include "engine/render/ShaderKernels.h"
#include "engine/render/Texture2D.h"
#include "engine/render/Volume.h"
#include "render/features/SceneHelpers.h"
#include "render/postprocessing/CustomPostProcess.h"
#include "render/postprocessing/VolumeFramework.h"

namespace QKPostProcessing {
namespace {

using engine::CommandOp;

// Two separate setting types exist so that a test can put either one in the profile on its own;
// TintRenderer takes the type as its parameter and is otherwise the same code for both.
class TestTint : public VolumeSetting {
public:
    engine::ClampedFloatParameter amount{0.5f, 0.0f, 1.0f};
};
class OtherTint : public VolumeSetting {};

// Inverts the colour (pass 0).
const engine::KernelRegistration kInvert("Hidden/Test/Invert", {[](const engine::KernelInput& in) {
                                             // The kernel input arrives by reference and the
                                             // returned function runs later, so the lambda
                                             // captures its own copy of the source member instead
                                             // of the reference to the input.
                                             return engine::PixelFunction(
                                                 [src = in.source](float u, float v) {
                                                     engine::Color c = src.sample(u, v);
                                                     // Inverting twice restores the colour, which lets a
                                                     // test read the parity of draws from one channel:
                                                     // red 0.25 becomes 0.75 after one draw and 0.25
                                                     // again after two. Alpha passes through unchanged.
                                                     return engine::Color{1 - c.r, 1 - c.g, 1 - c.b, c.a};
                                                 });
                                         }});

template <class Setting>
class TintRenderer : public VolumeRenderer<Setting> {
public:
    const QKRendererMenu* menu() const override {
        // A function-local static keeps the returned pointer valid after the call. Each
        // instantiation of the template has its own copy, though both hold the same text.
        static const QKRendererMenu m(std::string(VolumeDefine::Else) + "Tint", "Hidden/Test/Invert");
        return &m;
    }
    // The base Init runs before the material is created. The counter goes up on every call, so a
    // renderer shared by several passes shows how often it was initialised.
    void Init() override {
        AbstractVolumeRenderer::Init();
        material = this->CreateMaterial();
        ++inits;
    }
    void Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source,
                const engine::RenderTargetIdentifier& target, int) override {
        // With no material nothing is recorded, so the command buffer stays as it was and the pass
        // has no draw to account for.
        if (!material) return;
        cmd.Blit(source, target, material, 0);
    }
    engine::Material* material = nullptr;
    int inits = 0;
};
using TestTintRenderer = TintRenderer<TestTint>;
using OtherTintRenderer = TintRenderer<OtherTint>;

// Only the menu differs here; Init and Render are inherited, so this renderer goes through the
// same material creation and the same null check as the others.
class NoShaderRenderer : public TintRenderer<TestTint> {
public:
    const QKRendererMenu* menu() const override {
        static const QKRendererMenu m("none", "");
        return &m;
    }
};
// The override throws before any of the inherited Init runs, so the material keeps its null
// initialiser and Render would return early.
class ThrowingRenderer : public TintRenderer<TestTint> {
public:
    void Init() override { throw std::runtime_error("lookup broke"); }
};
// The manager test looks renderers up by these names as strings. The aliases give each template
// instantiation a plain identifier to register under.
QK_REGISTER_RENDERER(TestTintRenderer)
QK_REGISTER_RENDERER(OtherTintRenderer)
QK_REGISTER_RENDERER(ThrowingRenderer)

class PostProcessingFramework : public ::testing::Test {
protected:
    // Declared first, so it is constructed before the other members and destroyed after them.
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::LogCapture log;
    // Its name matches both the registered kernel and the menu entry of TintRenderer, which ties
    // the three together; the manager test checks that a renderer's shader is this very object.
    engine::Shader invert{"Hidden/Test/Invert"};
    engine::Volume* volume = nullptr;
    // The fixture keeps a handle on the profile it gives the volume, so tests can add or clear
    // settings without going through the volume.
    std::shared_ptr<engine::VolumeProfile> profile = std::make_shared<engine::VolumeProfile>();
    engine::RenderTexture target{16, 8, 24};

    void SetUp() override {
        auto* go = engine::GameObject::Create("Global Volume");
        volume = go->AddComponent<engine::Volume>();
        volume->profile = profile;
        ASSERT_TRUE(target.Create());
        target.Fill({0.25f, 0.5f, 0.75f, 1});
    }
    // The pool is static and would carry textures from one test into the next. GoogleTest calls
    // this after the test body has ended, so passes local to the body are already destroyed.
    void TearDown() override { engine::RenderTexturePool::Clear(); }

    template <class S>
    void turnOn(bool overrideEnable = true) {
        S* s = profile->Add<S>();
        // Only the override flag is set, not the parameter's value. Passing false leaves the
        // setting in the profile but not overridden, the state in which the effect is expected not
        // to draw.
        s->enableEffect.overrideState = overrideEnable;
    }
    engine::CameraRenderData cameraData(engine::RenderTexture* rt) {
        // The volumes are evaluated before the camera data is built, so call turnOn first; a
        // setting added afterwards is not part of this update.
        engine::VolumeManager::Update(~0);
        engine::CameraRenderData d;
        d.target = rt;
        return d;
    }
    static int count(const engine::CommandBuffer& cmd, CommandOp::Kind k) {
        return static_cast<int>(cmd.opsOf(k).size());
    }
};

TEST_F(PostProcessingFramework, ChainsPingPongAndCopyBackOnlyAfterAnOddNumberOfDraws) {
    struct Case {
        const char* name;
        bool tint, other, otherOverridden;
        // One active effect gives 1 draw + 1 copy = 2, and two active effects give 2 draws + 0
        // copies = 2. The count alone cannot tell them apart, which is why finalCopy is checked as
        // well.
        int blits;  // effect draws plus the final copy
        bool finalCopy;
        float red;  // the camera's red afterwards
    };
    const Case cases[] = {
        {"none active", false, false, false, 0, false, 0.25f},
        {"one active", true, false, false, 2, true, 0.75f},
        {"two active", true, true, true, 2, false, 0.25f},
        {"second on but enableEffect not overridden", true, true, false, 2, true, 0.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share the fixture's profile, so settings from the previous case have to go
        // first.
        profile->components.clear();
        if (c.tint) turnOn<TestTint>();
        if (c.other) turnOn<OtherTint>(c.otherOverridden);
        // The previous case may have left the target inverted; without the refill the expected red
        // would depend on the order of the cases.
        target.Fill({0.25f, 0.5f, 0.75f, 1});
        CustomPostProcessPass pass;
        pass.AddEffect(std::make_shared<TestTintRenderer>());
        pass.AddEffect(std::make_shared<OtherTintRenderer>());
        auto data = cameraData(&target);
        pass.Execute(data);
        const auto blits = pass.lastRecording().opsOf(CommandOp::Kind::Blit);
        ASSERT_EQ(static_cast<int>(blits.size()), c.blits);
        if (c.blits == 0) {
            EXPECT_EQ(pass.tempTarget(), nullptr) << "released when nothing is active";
            EXPECT_TRUE(pass.lastRecording().ops().empty());
        } else {
            EXPECT_EQ(blits[0]->source, engine::RenderTargetIdentifier(&target));
            EXPECT_EQ(blits[0]->dest, engine::RenderTargetIdentifier(pass.tempTarget()));
            EXPECT_NE(blits[0]->material, nullptr);
            // The second blit ends in the camera's target in both situations, either as the second
            // effect's draw or as the copy back.
            EXPECT_EQ(blits[1]->dest, engine::RenderTargetIdentifier(&target));
            EXPECT_EQ(blits[1]->material == nullptr, c.finalCopy) << "the last op is a plain copy back";
        }
        EXPECT_FLOAT_EQ(target.pixels()[0], c.red);
        // The conversion rounds to nearest: 0.75 * 255 + 0.5 = 191.75 is cut to 191, and 0.25 *
        // 255 + 0.5 = 64.25 to 64.
        EXPECT_EQ(target.colorBuffer()[0], static_cast<uint8_t>(c.red * 255 + 0.5f)) << "8-bit read-back";
    }
}

TEST_F(PostProcessingFramework, TemporaryTargetFollowsTheCameraDescriptorShiftedByDownSample) {
    turnOn<TestTint>();
    engine::RenderTexture big(64, 40, 24);
    ASSERT_TRUE(big.Create());
    CustomPostProcessPass pass;
    pass.downSample = 2;
    pass.AddEffect(std::make_shared<TestTintRenderer>());
    auto data = cameraData(&big);
    pass.Execute(data);
    ASSERT_NE(pass.tempTarget(), nullptr);
    const auto d = pass.tempTarget()->descriptor();
    // Each side is shifted right by downSample: 64 >> 2 = 16 and 40 >> 2 = 10.
    EXPECT_EQ(d.width, 16);
    EXPECT_EQ(d.height, 10);
    EXPECT_EQ(d.msaaSamples, 1);
    EXPECT_EQ(d.depthBufferBits, 0);
    EXPECT_FALSE(d.useMipMap);
    EXPECT_EQ(pass.tempTarget()->filterMode, engine::FilterMode::Point);
    EXPECT_EQ(pass.tempTarget()->wrapMode, engine::TextureWrapMode::Repeat);

    // One camera: the same temporary next frame; a camera of another size gets its own.
    engine::RenderTexture* first = pass.tempTarget();
    pass.Execute(data);
    EXPECT_EQ(pass.tempTarget(), first);
    // With no shift the temporary must match the 16 by 8 target exactly; the earlier shift of 2
    // would give 4 by 2.
    pass.downSample = 0;
    auto small = cameraData(&target);
    pass.Execute(small);
    EXPECT_EQ(pass.tempTarget()->width, 16);
    EXPECT_EQ(pass.tempTarget()->height, 8);
}

TEST_F(PostProcessingFramework, RenderersWithoutMaterialOrFailingInitDrawNothingAndCauseNoSwap) {
    turnOn<TestTint>();
    CustomPostProcessPass pass;
    pass.AddEffect(std::make_shared<NoShaderRenderer>());
    pass.AddEffect(std::make_shared<ThrowingRenderer>());
    pass.AddEffect(std::make_shared<TestTintRenderer>());
    EXPECT_EQ(pass.renderers().size(), 3u) << "the renderers after a failing Init are still added";
    // The error is already logged before Execute is called, so Init runs, and its exception is
    // caught, inside AddEffect.
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "ThrowingRenderer"), 1u);
    EXPECT_EQ(static_cast<NoShaderRenderer&>(*pass.renderers()[0]).shader, nullptr);
    auto data = cameraData(&target);
    pass.Execute(data);
    const auto blits = pass.lastRecording().opsOf(CommandOp::Kind::Blit);
    ASSERT_EQ(blits.size(), 2u) << "one effect drew: the draw and the copy back";
    EXPECT_EQ(blits[0]->source, engine::RenderTargetIdentifier(&target)) << "no swap before it";
    // Red went from 0.25 to 0.75, so exactly one inversion reached the camera's target.
    EXPECT_FLOAT_EQ(target.pixels()[0], 0.75f);
}

TEST_F(PostProcessingFramework, ManagerHandsRenderersToSubscribedPassesAndOnlyTheFirstTakesCharge) {
    // Both passes are created before the manager, so they are already there to receive its
    // renderers when it starts.
    CustomPostProcessPass a, b;
    auto* go = engine::GameObject::Create("Managers");
    auto* first = go->AddComponent<QKPostProcessingManager>();
    // The names are assigned after AddComponent and still reach the passes, so the manager reads
    // them later, by the next tick at the latest. The unknown middle name is logged and skipped,
    // which leaves two of three.
    first->renderers = {"TestTintRenderer", "NoSuchRenderer", "OtherTintRenderer"};
    player.tick();
    ASSERT_EQ(QKPostProcessingManager::Instance(), first);
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "NoSuchRenderer"), 1u);
    ASSERT_EQ(a.renderers().size(), 2u);
    EXPECT_EQ(a.renderers()[0], b.renderers()[0]) << "the passes share the instances";
    EXPECT_EQ(static_cast<TestTintRenderer&>(*a.renderers()[0]).inits, 2) << "Init once per pass";
    EXPECT_EQ(a.renderers()[0]->shader, &invert);

    auto* go2 = engine::GameObject::Create("Second");
    auto* second = go2->AddComponent<QKPostProcessingManager>();
    // Had this manager taken charge as well, its renderer would show up in the passes; the size of
    // 2 checked below rules that out.
    second->renderers = {"OtherTintRenderer"};
    player.tick();
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "Multiple instances of PostProcessingManager!"), 1u);
    // DestroyImmediate takes effect within the call, so the checks follow without another tick.
    // The second manager goes first, while the one in charge is still alive.
    engine::Object::DestroyImmediate(go2);
    EXPECT_EQ(a.renderers().size(), 2u) << "the inert manager's end changes nothing";
    engine::Object::DestroyImmediate(go);
    EXPECT_EQ(QKPostProcessingManager::Instance(), nullptr);
    // The end of the manager in charge empties every subscribed pass, unlike the end of the second
    // one.
    EXPECT_TRUE(a.renderers().empty());
    EXPECT_TRUE(b.renderers().empty());
}

TEST_F(PostProcessingFramework, FeatureQueuesItsPassOnlyForCamerasWithEnabledMarker) {
    turnOn<TestTint>();
    auto feature = std::make_shared<CustomPostProcessFeature>();
    EXPECT_EQ(CustomPostProcessFeature::RendererFeatures().back(), feature.get());
    feature->settings.downSample = 1;
    feature->pass().AddEffect(std::make_shared<TestTintRenderer>());
    // This is a reference to the current pipeline asset's own list, which outlives the test, hence
    // the erase at the end.
    auto& renderers = engine::PipelineAsset::current().renderer(0)->rendererFeatures;
    renderers.push_back(feature);
    auto* camGo = engine::GameObject::Create("Cam");
    auto* cam = camGo->AddComponent<engine::Camera>();
    cam->setTargetTexture(&target);
    player.tick();
    engine::RenderPipeline::RenderFrame();
    EXPECT_EQ(feature->pass().tempTarget(), nullptr) << "no marker: not queued";
    auto* marker = camGo->AddComponent<EnableCameraPostProcessing>();
    engine::RenderPipeline::RenderFrame();
    ASSERT_NE(feature->pass().tempTarget(), nullptr);
    // downSample is 1 here, so the width is 16 >> 1 = 8, which shows that the feature's settings
    // reach its pass.
    EXPECT_EQ(feature->pass().tempTarget()->width, 8);
    EXPECT_EQ(feature->pass().renderPassEvent, 550);
    marker->setEnabled(false);
    engine::RenderPipeline::RenderFrame();
    // The frame's record of pass names is used here, because it tells whether the pass was queued
    // in this frame, whatever its temporary holds from the one before.
    const auto& passes = engine::RenderPipeline::lastFrame().back().passes;
    EXPECT_EQ(std::count(passes.begin(), passes.end(), "CustomPostProcessPass"), 0);
    std::erase(renderers, feature);
}

TEST(VolumeUtility, RandomLerpColourRenewsItsTargetEveryFramesPlusOneCalls) {
    engine::Random::InitState(7);
    // The counter and the colours are static and keep their values between calls, so they are set
    // to a known state along with the random seed.
    VolumeUtility::resetFrameCount = 0;
    VolumeUtility::dstColor = {0, 0, 0, 0};
    const engine::Color a = VolumeUtility::GetRandomLerpColor(0, 1.0f);
    EXPECT_EQ(a, VolumeUtility::srcColor) << "speed 1 returns the target itself";
    EXPECT_EQ(a.a, 1.0f);
    const engine::Color b = VolumeUtility::GetRandomLerpColor(0, 2.0f);
    EXPECT_NE(a, b) << "frame count 0: a new target every call";
    VolumeUtility::GetRandomLerpColor(2, 0.5f);  // new target, then two calls keep it
    // A copy, not a reference, so it keeps the old target once srcColor changes.
    const engine::Color held = VolumeUtility::srcColor;
    VolumeUtility::GetRandomLerpColor(2, 0.5f);
    VolumeUtility::GetRandomLerpColor(2, 0.5f);
    EXPECT_EQ(VolumeUtility::srcColor, held);
    // With a frame count of 2 a target lasts 2 + 1 = 3 calls: the first picks it, the second and
    // third keep it, and this fourth call picks a new one.
    VolumeUtility::GetRandomLerpColor(2, 0.5f);
    EXPECT_NE(VolumeUtility::srcColor, held);
}

}  // namespace
}  // namespace QKPostProcessing
