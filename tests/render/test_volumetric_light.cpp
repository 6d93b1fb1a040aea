// Volumetric light: the sizes of its textures, the values its ray march is given, the dither
// texture and corner order, what happens without a camera or light, the switching component, and
// the picture it draws.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/CameraDepthTexture.h"
#include "engine/render/Light.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTexturePool.h"
#include "engine/render/Sampling.h"
#include "engine/render/Shader.h"
#include "render/features/SceneShaders.h"
#include "render/features/VolumetricLight.h"

namespace {

using engine::GameObject;
using engine::Vector3;
using engine::Vector4;

// Twice as wide as high. Tests that name single pixels, such as (24, 16) on the quad and (56, 16)
// beside it, rely on this size.
constexpr int kW = 64, kH = 32;

// The rotation that turns +z onto `dir`.
engine::Quaternion facing(Vector3 dir) {
    // With unit length, the dot product below is the cosine of the angle, as acos needs.
    dir = glm::normalize(dir);
    const Vector3 z(0, 0, 1);
    const float c = glm::dot(z, dir);
    // Near either end the cross product shrinks to zero and could not be normalised, so both ends
    // are answered apart from the rest. Along +z no turn is needed.
    if (c > 0.99999f) return engine::Quaternion(1, 0, 0, 0);
    // For the opposite direction a half turn about an axis square to z will do. The tests that
    // shine along (0, 0, −1) come through here.
    if (c < -0.99999f) return glm::angleAxis(3.14159265f, Vector3(0, 1, 0));
    // For (0, −1, 1) the cosine is 0.7071 and the axis comes out as +x, giving a turn of 45
    // degrees.
    return glm::angleAxis(std::acos(c), glm::normalize(glm::cross(z, dir)));
}

// Gives each test a player, a log capture, the feature's shaders and a small target. The tests
// work on the feature that sits in the shared pipeline asset or make their own passes, so TearDown
// has to put the shared rendering state back.
class VolumetricLight : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::LogCapture log;
    // No test uses these four by name. As members they exist for as long as the test runs.
    engine::Shader sampleDepth{VolumetricLightFeature::kSampleDepthTexShader},
        rayMarch{VolumetricLightFeature::kRayMarchLightShader},
        blur{VolumetricLightFeature::kBilateralBlurShader}, apply{VolumetricLightFeature::kApplyShader};
    engine::RenderTexture target{kW, kH, 24};
    engine::Material body{SceneShaders::kUnlit};

    void SetUp() override {
        // A fatal failure here keeps the test body from running against a target that was never
        // made.
        ASSERT_TRUE(target.Create());
        body.SetColor("_Color", {0.2f, 0.4f, 0.6f, 1});
    }
    void TearDown() override {
        // The thread count, the pipeline's features with their settings, and the texture pool are
        // shared between tests, and several tests change them.
        engine::ScriptableRenderContext::current().threads = 0;
        engine::RenderPipeline::reset();
        engine::RenderTexturePool::Clear();
    }

    static VolumetricLightFeature* feature() {
        // Looks through renderer 1 in order and gives the first match, or null if there is none.
        // The tests use the result without checking it, so that renderer must hold the feature.
        for (const auto& f : engine::PipelineAsset::current().renderer(1)->rendererFeatures)
            if (auto* v = dynamic_cast<VolumetricLightFeature*>(f.get())) return v;
        return nullptr;
    }
    // Perspective, looking along +z from the origin, drawing into `target` with the renderer that
    // holds the feature.
    engine::Camera* camera(const char* name = "Main Camera") {
        // The name matters: with no override set, the ray march finds its camera by the name "Main
        // Camera".
        auto* go = GameObject::Create(name);
        auto* c = go->AddComponent<engine::Camera>();
        c->fieldOfView = 60;
        c->nearClipPlane = 0.5f;
        c->farClipPlane = 40;
        c->clearFlags = engine::CameraClearFlags::SolidColor;
        // On black, the light that the effect adds can be read straight from the pixel values.
        c->backgroundColor = {0, 0, 0, 1};
        c->setTargetTexture(&target);
        go->AddComponent<engine::AdditionalCameraData>()->SetRenderer(
            engine::PipelineAsset::kPostProcessingRenderer);
        return c;
    }
    // Shining along `dir`.
    static engine::Light* light(const Vector3& dir, const char* name = "Directional Light") {
        // Found by name in the same way as the camera, so a test that passes another name hides
        // this light from the default lookup.
        auto* l = GameObject::Create(name)->AddComponent<engine::Light>();
        l->transform()->setRotation(facing(dir));
        l->range = 100;
        return l;
    }
    // A quad left of the view's centre (columns 14 to 31), 6 units out.
    GameObject* quad() {
        auto* q = engine::CreatePrimitive(engine::PrimitiveType::Quad);
        // Six units out, a 60 degree view reaches 3.46 up and, at 2 : 1, 6.93 sideways. The quad
        // spans x from −4 to 0, and −4 lands at 32 · (1 − 4 / 6.93) = 13.5, hence column 14. Its 8
        // units of height cover every row.
        q->transform()->setPosition({-2, 0, 6});
        q->transform()->setLocalScale({4, 8, 1});
        q->GetComponent<engine::MeshRenderer>()->setSharedMaterials({&body});
        return q;
    }
    engine::Color at(int x, int y) const {
        // Pixels are stored row by row with four floats each. Nothing checks the position, so x
        // must stay below 64 and y below 32.
        const float* p = &target.pixels()[(static_cast<std::size_t>(y) * target.width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // The picture one frame draws with the feature on or off.
    std::vector<float> frame(bool on) {
        // Set on each call, so the result does not depend on whether an earlier frame had the
        // feature on.
        feature()->SetActive(on);
        player.tick();
        // Returned as a copy, so a picture kept by a test is not changed by later frames. It comes
        // from `target`, even when the camera has been pointed at another texture.
        return target.pixels();
    }
};

// Gives the texture now behind a handle, or null when none is allocated, which the size test below
// counts as 0 x 0.
engine::RenderTexture* resolve(const engine::RenderTargetHandle& h) {
    return engine::ScriptableRenderContext::current().Resolve(h);
}

TEST_F(VolumetricLight, TexturesAreSizedByTheResolutionReadWhenThePassesAreMade) {
    // Both sides divide evenly by 4, so no rounding enters the expected sizes.
    engine::RenderTexture big(1920, 1080, 24);
    ASSERT_TRUE(big.Create());
    struct Size {
        int w, h;
    };
    struct Case {
        VolumtericResolution resolution;
        int divisor;
        // Quarter resolution also needs the half-size texture, while half resolution leaves the
        // quarter one unallocated.
        Size half, quarter, reduced;  // 0 x 0: not allocated
    } cases[] = {
        {VolumtericResolution::Full, 1, {0, 0}, {0, 0}, {1920, 1080}},
        {VolumtericResolution::Half, 2, {960, 540}, {0, 0}, {960, 540}},
        {VolumtericResolution::Quarter, 4, {960, 540}, {480, 270}, {480, 270}},
    };
    auto size = [](engine::RenderTexture* rt) { return rt ? Size{rt->width, rt->height} : Size{0, 0}; };
    auto same = [](Size a, Size b) { return a.w == b.w && a.h == b.h; };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.resolution));
        EXPECT_EQ(VolumtericResolutionDivisor(c.resolution), c.divisor);
        VolumetricLightFeature f;
        f.setting.resolution = c.resolution;
        engine::CameraRenderData frame;
        frame.colorTarget = &big;
        // Stands in for the renderer: it notes the passes without running them, so the test calls
        // Configure, Execute and FrameCleanup itself.
        struct Queue : engine::RenderPassQueue {
            std::vector<engine::RenderPass*> passes;
            void EnqueuePass(engine::RenderPass* p) override { passes.push_back(p); }
        } queue;
        f.AddRenderPasses(queue, frame);
        ASSERT_EQ(queue.passes.size(), 3u);
        EXPECT_TRUE(frame.requiresDepthTexture);
        // These three numbers set the order in the frame: depth copy first, then the march, then
        // the blend onto the picture.
        EXPECT_EQ(queue.passes[0]->renderPassEvent, 301);
        EXPECT_EQ(queue.passes[1]->renderPassEvent, 549);
        EXPECT_EQ(queue.passes[2]->renderPassEvent, 550);
        EXPECT_EQ(f.m_BlitAddPass->m_ApplyMaterial->GetInt("_DownSampleCount"), c.divisor);
        // The pass holds the address of the feature's settings rather than a copy. Later changes
        // therefore reach it, except for the resolution, which is fixed when the pass is made.
        EXPECT_EQ(f.m_RayMarchLightPass->m_Settings, &f.setting);
        // Changing the resolution now changes nothing until the feature is made anew.
        f.setting.resolution = VolumtericResolution::Half;
        // The queue keeps its earlier entries, so the loops below also reach the passes from the
        // first call.
        f.AddRenderPasses(queue, frame);
        for (engine::RenderPass* p : queue.passes) p->Configure(frame);
        SampleDepthTexPass& depth = *f.m_SampleDepthTexPass;
        RayMarchLightPass& march = *f.m_RayMarchLightPass;
        EXPECT_TRUE(same(size(resolve(depth.FullCameraDepthTexture)), {1920, 1080}));
        EXPECT_TRUE(same(size(resolve(depth.HalfCameraDepthTexture)), c.half));
        EXPECT_TRUE(same(size(resolve(depth.QuarterCameraDepthTexture)), c.quarter));
        // The march texture keeps the camera's size at each resolution. The blur textures and the
        // last pass's temporary shrink, at a quarter to 1920 / 4 = 480 by 1080 / 4 = 270.
        EXPECT_TRUE(same(size(resolve(march.RayMarchTexture)), {1920, 1080}));
        EXPECT_TRUE(same(size(resolve(march.TempBlurTexture_1)), c.reduced));
        EXPECT_TRUE(same(size(resolve(march.TempBlurTexture_2)), c.reduced));
        EXPECT_TRUE(same(size(resolve(f.m_BlitAddPass->m_TemporaryColorTexture)), c.reduced));
        EXPECT_EQ(resolve(march.TempBlurTexture_1)->filterMode, engine::FilterMode::Bilinear);
        // Running the depth pass publishes its result under a global name, which must be the
        // texture for the chosen resolution and not one made on the way to it.
        depth.Execute(frame);
        EXPECT_EQ(engine::ScriptableRenderContext::current().globalTexture("_SampleCameraDepthTexture"),
                  resolve(depth.CurrentCameraDepthTexture()));
        EXPECT_EQ(resolve(depth.CurrentCameraDepthTexture()),
                  resolve(c.resolution == VolumtericResolution::Full   ? depth.FullCameraDepthTexture
                          : c.resolution == VolumtericResolution::Half ? depth.HalfCameraDepthTexture
                                                                       : depth.QuarterCameraDepthTexture));
        for (engine::RenderPass* p : queue.passes) p->FrameCleanup(frame);
        // Every temporary texture that Configure took must have been given back.
        EXPECT_EQ(engine::ScriptableRenderContext::current().temporaryCount(), 0u);
        f.Create();
        f.AddRenderPasses(queue, frame);
        EXPECT_EQ(f.m_SampleDepthTexPass->m_VolumtericResolution, VolumtericResolution::Half)
            << "made anew, the passes take the resolution set now";
    }
    // Each of the three cases calls Create at least once, hence a lower bound and not an exact
    // count.
    EXPECT_GE(log.count(engine::LogSeverity::Plain, "VolumetricLightFeature Create"), 3u);
}

TEST_F(VolumetricLight, TheRayMarchIsGivenTheSettingsTheLightAndTheMieVector) {
    engine::Camera* cam = camera();
    // Normalised, this direction is (0, −0.7071, 0.7071), the value expected in `_LightDir` below.
    engine::Light* sun = light({0, -1, 1});
    sun->range = 8;
    sun->color = {1, 0.5f, 0.25f, 1};
    sun->intensity = 2;
    struct Case {
        float g;
        // The four parts are 1 − g², 1 + g², 2g and 1 / 4π, the parts of the Henyey-Greenstein
        // phase function that do not depend on the angle. For g = 0.32, g² is 0.1024, which gives
        // 0.8976, 1.1024 and 0.64.
        Vector4 mie;
    } cases[] = {
        {0.32f, {0.8976f, 1.1024f, 0.64f, 0.07957747f}},
        {0.0f, {1, 1, 0, 0.07957747f}},
        {0.999f, {0.001999f, 1.998001f, 1.998f, 0.07957747f}},
        {-0.5f, {0.75f, 1.25f, -1, 0.07957747f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.g);
        RayMarchLightPass pass(VolumtericResolution::Half, nullptr);
        VolumetricLightFeature::Settings s;
        s.MieG = c.g;
        s.DensityCoef = 0.4f;
        s.SampleCount = 9;
        s.TintColor = {0.5f, 1, 1, 1};
        // The pass keeps this pointer, so `s` has to live for as long as the pass is configured.
        pass.Setup(&s);
        engine::CameraRenderData frame;
        frame.colorTarget = &target;
        // The material gets its values during Configure, so they can be read back without drawing
        // anything.
        pass.Configure(frame);
        const engine::Material& m = *pass.m_RayMarchLightMaterial;
        const Vector4 mie = m.GetVector("_MieG");
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(mie[i], c.mie[i], 1e-6f) << i;
        const Vector4 dir = m.GetVector("_LightDir");
        EXPECT_NEAR(dir.x, 0, 1e-6f);
        EXPECT_NEAR(dir.y, -std::sqrt(0.5f), 1e-6f);
        EXPECT_NEAR(dir.z, std::sqrt(0.5f), 1e-6f);
        // The last component carries one over the squared range, here 1 / (8 · 8).
        EXPECT_FLOAT_EQ(dir.w, 1.0f / 64.0f);
        EXPECT_EQ(m.GetInt("_SampleCount"), 9);
        EXPECT_FLOAT_EQ(m.GetFloat("_DensityCoef"), 0.4f);
        // The test never sets the extinction, shadow and fog values, so these are the defaults of
        // the settings.
        EXPECT_FLOAT_EQ(m.GetFloat("_ExtinctionCoef"), 0.18f);
        EXPECT_FLOAT_EQ(m.GetFloat("_ShadowProjCoef"), 0.03f);
        EXPECT_FLOAT_EQ(m.GetFloat("_FogHeightCoef"), 0);
        EXPECT_EQ(m.GetInt("_ZTest"), 8);
        EXPECT_EQ(m.GetColor("_TintColor").r, 0.5f);
        EXPECT_EQ(m.GetTexture("_DitherTex"), pass._ditheringTexture.get());
        EXPECT_EQ(m.GetVector("_CameraForward"), Vector4(0, 0, 1, 0));
        // The light's colour arrives multiplied by its intensity: green is 0.5 · 2 = 1.
        EXPECT_EQ(m.GetColor("_LightColor").g, 1.0f);
        // The same settings object: a change shows on the next configuration.
        s.DensityCoef = 0.05f;
        pass.Configure(frame);
        EXPECT_FLOAT_EQ(m.GetFloat("_DensityCoef"), 0.05f);
        pass.FrameCleanup(frame);
    }
    EXPECT_EQ(cam->cameraType, engine::CameraType::Game);
}

TEST_F(VolumetricLight, TheDitherRowsAndTheCornerOrder) {
    engine::Camera* cam = camera();
    // At 90 degrees and aspect 1, the view reaches 10 units to each side at the far distance of
    // 10. Seen from (1, 2, 3), the corners lie at x = 1 ± 10, y = 2 ± 10 and z = 13.
    cam->fieldOfView = 90;
    cam->setAspect(1);
    cam->farClipPlane = 10;
    cam->transform()->setPosition({1, 2, 3});
    light({0, 0, 1});
    RayMarchLightPass pass(VolumtericResolution::Full, nullptr);
    engine::CameraRenderData frame;
    frame.colorTarget = &target;
    pass.Configure(frame);

    const engine::Texture2D& dither = *pass._ditheringTexture;
    EXPECT_EQ(dither.width, 8);
    EXPECT_EQ(dither.height, 8);
    EXPECT_EQ(dither.format(), engine::TextureFormat::Alpha8);
    // Point filtering and a single mip level keep neighbouring values from being mixed when the
    // texture is read.
    EXPECT_EQ(dither.filterMode, engine::FilterMode::Point);
    EXPECT_EQ(dither.mipmapCount, 1);
    // Written out in full so that a swapped row or column shows up. Row y, column x is byte y · 8
    // + x.
    const uint8_t rows[8][8] = {
        {3, 192, 51, 239, 15, 204, 62, 251},  {129, 66, 176, 113, 141, 78, 188, 125},
        {35, 223, 19, 207, 47, 235, 31, 219}, {160, 98, 145, 82, 172, 109, 156, 94},
        {11, 200, 58, 247, 7, 196, 54, 243},  {137, 74, 184, 121, 133, 70, 180, 117},
        {43, 231, 27, 215, 39, 227, 23, 211}, {168, 105, 153, 90, 164, 102, 149, 86},
    };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(dither.pixels()[y * 8 + x], rows[y][x]) << x << ", " << y;
    pass.Configure(frame);
    EXPECT_EQ(&*pass._ditheringTexture, &dither) << "made once";

    // The order is part of what is tested: bottom left, bottom right, top left, top right, with x
    // changing first.
    struct Corner {
        Vector3 viewport, world;
    } corners[] = {
        {{0, 0, 10}, {-9, -8, 13}},
        {{1, 0, 10}, {11, -8, 13}},
        {{0, 1, 10}, {-9, 12, 13}},
        {{1, 1, 10}, {11, 12, 13}},
    };
    const std::vector<Vector4>& sent = pass.m_RayMarchLightMaterial->GetVectorArray("_FrustumCorners");
    ASSERT_EQ(sent.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // The camera's own answer, the pass's array and the values sent to the material are each
        // compared with the hand-worked corner, so an error shared between them cannot hide.
        const Vector3 expect = cam->ViewportToWorldPoint(corners[i].viewport);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(sent[i][k], corners[i].world[k], 1e-4f);
            EXPECT_NEAR(expect[k], corners[i].world[k], 1e-4f);
            EXPECT_NEAR(pass._frustumCorners[i][k], corners[i].world[k], 1e-4f);
        }
        EXPECT_EQ(sent[i].w, 0);
    }
    pass.FrameCleanup(frame);
}

TEST_F(VolumetricLight, WithoutCameraOrLightNothingIsDrawnAndOneWarningNamesWhatIsMissing) {
    // Gives the picture some content, so that leaving it unchanged means something.
    quad();
    struct Case {
        bool withCamera, withLight;
        const char* missing;
    } cases[] = {
        {false, true, "VolumetricLight: no main camera (\"Main Camera\"); "},
        {true, false, "VolumetricLight: no light (\"Directional Light\"); "},
        {false, false, "no main camera (\"Main Camera\") and no light (\"Directional Light\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing);
        // The drawing camera is the main one only by its name.
        engine::Camera* cam = camera(c.withCamera ? "Main Camera" : "Other Camera");
        engine::Light* sun = c.withLight ? light({0, 0, -1}) : nullptr;
        const std::vector<float> plain = frame(false);
        // Cleared after the plain frame, so the count below covers just the three frames with the
        // feature on.
        log.clear();
        const std::size_t pooled = engine::RenderTexturePool::inUseCount();
        // Three frames must give one warning in total, so the warning is not repeated with each
        // frame.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(frame(true), plain);
        EXPECT_EQ(log.count(engine::LogSeverity::Warning), 1u);
        EXPECT_EQ(log.count(engine::LogSeverity::Warning, c.missing), 1u);
        EXPECT_EQ(engine::ScriptableRenderContext::current().temporaryCount(), 0u);
        EXPECT_EQ(engine::RenderTexturePool::inUseCount(), pooled);
        const auto& passes = engine::RenderPipeline::lastFrame().at(0).passes;
        // The passes are still listed for the frame. They run their course and draw nothing,
        // instead of being left out.
        EXPECT_NE(std::find(passes.begin(), passes.end(), "RayMarchLightPass"), passes.end());
        EXPECT_NE(std::find(passes.begin(), passes.end(), "ApplyPass"), passes.end());
        // Destroyed at once, because the next case looks its camera and light up by name and must
        // not find these.
        GameObject::DestroyImmediate(cam->gameObject());
        if (sun) GameObject::DestroyImmediate(sun->gameObject());
        // Makes the passes anew so that the next case can warn again.
        feature()->Create();
    }
}

// Records what the camera depth name reads when it runs.
struct DepthProbe final : engine::RenderPass {
    DepthProbe(int event) : engine::RenderPass("DepthProbe", event) {}
    void Execute(engine::CameraRenderData&) override {
        // Notes which texture is bound under the name, not what it contains.
        seen.push_back(
            engine::ScriptableRenderContext::current().globalTexture(engine::CameraDepthTexture::kName));
    }
    std::vector<engine::Texture*> seen;
};
struct ProbeFeature final : engine::RendererFeature {
    ProbeFeature() : engine::RendererFeature("Probe") {}
    // 305 falls after the depth pass at 301 and before the march at 549, and 600 comes after the
    // final pass at 550. Together they show what is bound on both sides of the march.
    DepthProbe before{305}, after{600};
    void AddRenderPasses(engine::RenderPassQueue& q, engine::CameraRenderData&) override {
        q.EnqueuePass(&before);
        q.EnqueuePass(&after);
    }
};

TEST_F(VolumetricLight, TheCameraDepthIsTheRasterisersAndIsBoundAgainAfterTheRayMarch) {
    camera();
    light({0, 0, -1});
    quad();
    // At half size the march reads a 32 × 16 copy, which can be told apart from the camera's own
    // 64 × 32 depth.
    feature()->setting.resolution = VolumtericResolution::Half;
    auto probe = std::make_shared<ProbeFeature>();
    engine::PipelineAsset::current().renderer(1)->rendererFeatures.push_back(probe);
    frame(true);
    engine::RenderTexture* own = engine::CameraDepthTexture::current();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->width, kW);
    EXPECT_EQ(own->height, kH);
    // The quad covers the left of the picture and leaves the right at the far value.
    const std::vector<float>& depth = target.depthValues();
    const float* px = own->pixels().data();
    // Row 16 is the middle of the picture. Column 24 lies on the quad and column 60 well to its
    // right.
    EXPECT_LT(depth[16 * kW + 24], 1.0f);
    EXPECT_EQ(depth[16 * kW + 60], 1.0f);
    // The depth texture has four floats per pixel and holds the depth in the first. The values are
    // compared exactly, and the fatal check stops at the first mismatch instead of reporting up to
    // 2048.
    for (std::size_t i = 0; i < depth.size(); ++i) ASSERT_EQ(px[i * 4], depth[i]) << i;
    ASSERT_EQ(probe->before.seen.size(), 1u);
    EXPECT_EQ(probe->before.seen[0], own);
    ASSERT_EQ(probe->after.seen.size(), 1u);
    EXPECT_EQ(probe->after.seen[0], own) << "not the half-size copy the march read";
    const auto& passes = engine::RenderPipeline::lastFrame().at(0).passes;
    const std::vector<std::string> expect = {"CopyDepth",         "SampleDepthTexPass", "DepthProbe",
                                             "RayMarchLightPass", "ApplyPass",          "DepthProbe"};
    EXPECT_EQ(passes, expect);
}

TEST_F(VolumetricLight, TheEffectSwitchesTheFirstFeatureAndHandsOverItsCameraAndLight) {
    // Neither camera is called "Main Camera", so the pass can reach them only through the
    // override.
    engine::Camera* camA = camera("A");
    engine::Camera* camB = camera("B");
    engine::Light* lightA = light({0, 0, 1}, "LA");
    engine::Light* lightB = light({0, 0, 1}, "LB");
    ASSERT_FALSE(feature()->isActive());
    auto make = [](engine::Camera* c, engine::Light* l) {
        auto* go = GameObject::Create("Effect");
        // Kept inactive while the references are filled in, so that they are already set when
        // activation switches the effect on.
        go->SetActive(false);
        auto* e = go->AddComponent<VolumetricLightEffect>();
        e->mainCamera = engine::Ref<engine::Camera>(c);
        e->mainLight = engine::Ref<engine::Light>(l);
        return e;
    };
    VolumetricLightEffect* first = make(camA, lightA);
    VolumetricLightEffect* second = make(camB, lightB);
    first->gameObject()->SetActive(true);
    EXPECT_TRUE(feature()->isActive());
    EXPECT_EQ(VolumetricLightEffect::_Instance.get(), first);
    EXPECT_EQ(RayMarchLightPass::MainCameraOverride.get(), camA);
    EXPECT_EQ(log.count(engine::LogSeverity::Error), 0u);
    // A second effect is reported as an error but still takes over as the instance, with its own
    // camera and light.
    second->gameObject()->SetActive(true);
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "More than one VolumetricLightEffect exist!"), 1u);
    EXPECT_EQ(VolumetricLightEffect::_Instance.get(), second);
    EXPECT_EQ(RayMarchLightPass::MainCameraOverride.get(), camB);
    EXPECT_EQ(RayMarchLightPass::MainLightOverride.get(), lightB);
    RayMarchLightPass pass(VolumtericResolution::Full, nullptr);
    EXPECT_EQ(pass.MainCamera(), camB);
    EXPECT_EQ(pass.MainLight(), lightB);
    // Switching off the current instance turns the feature off and clears both the instance and
    // the camera override. The first effect is still active but does not step back in.
    second->setEnabled(false);
    EXPECT_FALSE(feature()->isActive());
    EXPECT_EQ(VolumetricLightEffect::_Instance.get(), nullptr);
    EXPECT_EQ(RayMarchLightPass::MainCameraOverride.get(), nullptr);
    EXPECT_EQ(pass.MainCamera(), nullptr) << "no override and no \"Main Camera\"";

    // The first match in the whole asset; none for an absent type or asset.
    engine::PipelineAsset& asset = engine::PipelineAsset::current();
    auto extra = std::make_shared<VolumetricLightFeature>();
    asset.renderer(2)->rendererFeatures.push_back(extra);
    EXPECT_EQ(ToggleRenderFeature<VolumetricLightFeature>(&asset, true), feature());
    EXPECT_TRUE(extra->isActive()) << "untouched";
    EXPECT_EQ(ToggleRenderFeature<VolumetricLightFeature>(nullptr, true), nullptr);
    // A feature type that no renderer holds, so the search goes through the whole asset and ends
    // with null.
    struct Absent : engine::RendererFeature {
        Absent() : engine::RendererFeature("Absent") {}
        void AddRenderPasses(engine::RenderPassQueue&, engine::CameraRenderData&) override {}
    };
    EXPECT_EQ(ToggleRenderFeature<Absent>(&asset, true), nullptr);
}

TEST_F(VolumetricLight, AMissingShaderSkipsItsPassButItsTexturesComeAndGo) {
    camera();
    light({0, 0, -1});
    quad();
    const std::vector<float> plain = frame(false);
    struct Case {
        const char* shader;
        bool changes;  // the picture
    } cases[] = {
        {VolumetricLightFeature::kRayMarchLightShader, false},
        {VolumetricLightFeature::kApplyShader, false},
        {VolumetricLightFeature::kBilateralBlurShader, true},  // its blits become plain copies
        {nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shader ? c.shader : "none missing");
        // Replaces the lookup, hiding one shader by name and passing other names on. It refers to
        // the loop's `c`, so it must not stay in place once the loop has ended.
        VolumetricLightFeature::FindShader = [&c](const std::string& name) {
            return c.shader && name == c.shader ? nullptr : engine::Shader::Find(name);
        };
        // Makes the passes again so that they look up their shaders through the replaced function.
        feature()->Create();
        log.clear();
        const std::size_t pooled = engine::RenderTexturePool::inUseCount();
        EXPECT_EQ(frame(true) != plain, c.changes);
        EXPECT_EQ(log.count(engine::LogSeverity::Warning, "VolumetricLight: no shader"), c.shader ? 1u : 0u);
        // A pass without its shader must still give back the textures it took.
        EXPECT_EQ(engine::ScriptableRenderContext::current().temporaryCount(), 0u);
        EXPECT_EQ(engine::RenderTexturePool::inUseCount(), pooled);
    }
    // The lookup is static and would otherwise reach into later tests.
    VolumetricLightFeature::FindShader = [](const std::string& name) { return engine::Shader::Find(name); };
}

TEST_F(VolumetricLight, ZeroDensityLeavesThePictureAndALitMarchBrightensTowardTheLight) {
    camera();
    engine::Light* sun = light({0, 0, -1});  // toward the camera
    quad();
    const std::vector<float> plain = frame(false);
    // Takes effect without calling Create, since the settings are read anew for each frame. The
    // comparison is exact: with no density, the whole chain has to hand the picture back bit for
    // bit.
    feature()->setting.DensityCoef = 0;
    EXPECT_EQ(frame(true), plain);

    feature()->setting.DensityCoef = 0.15f;
    frame(true);
    const engine::Color toward = at(56, 16);           // beyond the quad: the march runs to the far plane
    const engine::Color onQuad = at(24, 16);           // stops at the quad, six units out
    sun->transform()->setRotation(facing({0, 0, 1}));  // away
    frame(true);
    const engine::Color away = at(56, 16);
    // The background is black, so all the red in this pixel was added by the march.
    EXPECT_GT(toward.r, 0.05f);
    EXPECT_GT(toward.r, away.r * 2) << "forward scattering toward the light";
    EXPECT_GT(toward.r, onQuad.r - 0.2f) << "the quad's colour plus less light";
    // 0.6 is the blue of the quad's material, so what lies above it is light added in front of the
    // quad.
    EXPECT_GT(onQuad.b, 0.6f) << "the quad shows through";
    EXPECT_LT(onQuad.b - 0.6f, toward.b) << "a shorter march adds less";
    EXPECT_EQ(at(56, 16).a, 1.0f);
}

TEST_F(VolumetricLight, TheChainGivesTheSameBitsOnOneThreadAndOnThePool) {
    // Large enough for the executor to split its draws over the pool.
    engine::RenderTexture wide(384, 256, 24);
    ASSERT_TRUE(wide.Create());
    // The camera now draws into `wide`, so the value that frame() returns is not used and the
    // pixels are read from `wide` itself.
    camera()->setTargetTexture(&wide);
    light({0.3f, -0.4f, -1});
    quad();
    struct Case {
        VolumtericResolution resolution;
        float fog;
    } cases[] = {{VolumtericResolution::Full, 0},
                 {VolumtericResolution::Half, 0.5f},
                 {VolumtericResolution::Quarter, 0.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.resolution));
        feature()->setting.resolution = c.resolution;
        feature()->setting.FogHeightCoef = c.fog;
        // Needed because the resolution is taken when the passes are made.
        feature()->Create();
        // One thread first, then 0, which hands the draws to the pool.
        engine::ScriptableRenderContext::current().threads = 1;
        frame(true);
        const std::vector<float> one = wide.pixels();
        engine::ScriptableRenderContext::current().threads = 0;
        frame(true);
        // Compared without a tolerance: how the work is split must not change a single value.
        EXPECT_EQ(wide.pixels(), one);
    }
}

}  // namespace
