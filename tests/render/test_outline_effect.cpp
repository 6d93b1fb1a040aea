// The outline effect: the silhouettes drawn into their own texture and composited over the camera,
// the feature's checks, and the camera component that hands it its materials.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/Camera.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderPipeline.h"
#include "render/features/OutlineEffect.h"
#include "render/features/SceneShaders.h"

namespace {

using engine::Color;
using engine::GameObject;

// Renders small scenes with the outline renderer into a 32 by 32 target and reads the pixels back,
// next to direct checks of the two passes. The colours are chosen so that one channel tells the
// story: the body is blue, the rim green and the background black. Most tests set the feature's
// fields by hand and tick the player to draw a frame; the last one lets the camera component fill
// them. The feature lives in the shared pipeline asset, so its state carries over between tests
// unless the pipeline is reset.
class Outline : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::LogCapture log;
    engine::RenderTexture target{32, 32, 24};
    engine::Material silhouette{"Hidden/Outline/Silhouette"}, composite{"Hidden/Outline/Composite"};
    engine::Material body{SceneShaders::kUnlit};

    void SetUp() override {
        // A fatal failure here skips the test body, so no test reads pixels from a target that
        // wasn't created.
        ASSERT_TRUE(target.Create());
        composite.SetColor("_Color", {0, 1, 0, 1});
        body.SetColor("_Color", {0, 0, 1, 1});
    }
    // Runs before the fixture's members are destroyed: the shared feature may still refer to the
    // materials declared above, and the reset comes while they are alive.
    void TearDown() override { engine::RenderPipeline::reset(); }

    engine::Camera* camera() {
        auto* go = GameObject::Create("Cam");
        auto* c = go->AddComponent<engine::Camera>();
        c->orthographic = true;
        // Half the view's height is 1, so 32 pixels span 2 units, 16 pixels a unit. A quad of one
        // unit in the middle thus covers pixels 8 to 23.
        c->orthographicSize = 1;
        c->clearFlags = engine::CameraClearFlags::SolidColor;
        c->backgroundColor = {0, 0, 0, 1};
        c->setTargetTexture(&target);
        // The feature sits on this renderer alone; a camera left on another one would draw no
        // outline at all.
        go->AddComponent<engine::AdditionalCameraData>()->SetRenderer(
            engine::PipelineAsset::kOutlineRenderer);
        return c;
    }
    GameObject* quad(int layer) {
        auto* q = engine::CreatePrimitive(engine::PrimitiveType::Quad);
        q->setLayer(layer);
        // In front of a camera that stands at the origin and looks along +z.
        q->transform()->setPosition({0, 0, 5});
        q->GetComponent<engine::MeshRenderer>()->setSharedMaterials({&body});
        return q;
    }
    // Finds the feature by its type on renderer 2. The pointer is borrowed from the pipeline
    // asset, and it is null when that renderer has no such feature.
    static OutlineEffectRendererFeature* feature() {
        for (const auto& f : engine::PipelineAsset::current().renderer(2)->rendererFeatures)
            if (auto* o = dynamic_cast<OutlineEffectRendererFeature*>(f.get())) return o;
        return nullptr;
    }
    Color at(int x, int y) const {
        // Four floats a pixel, row after row: (16, 24) starts at (24 * 32 + 16) * 4 = 3136. Row 0
        // is the top of the picture, so a larger y lies further down.
        const float* p = &target.pixels()[(static_cast<std::size_t>(y) * target.width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

TEST_F(Outline, TheOutlineRendererAloneHoldsTheFeatureAndItsTextureFollowsTheCameraTarget) {
    int holders = 0;
    for (const auto& r : engine::PipelineAsset::current().rendererDataList())
        for (const auto& f : r->rendererFeatures)
            holders += dynamic_cast<OutlineEffectRendererFeature*>(f.get()) != nullptr;
    EXPECT_EQ(holders, 1);
    ASSERT_NE(feature(), nullptr);
    struct Case {
        RTSize size;
        int w, h;
    } cases[] = {{RTSize::Full, 1918, 1080}, {RTSize::Half, 959, 540}, {RTSize::Quarter, 479, 270}};
    engine::RenderTexture big(1918, 1080, 24);
    ASSERT_TRUE(big.Create());
    auto* cam = GameObject::Create("Big")->AddComponent<engine::Camera>();
    for (const Case& c : cases) {
        // A new pass for each size, so no texture is carried over from the case before. The sizes
        // divide as whole numbers: a quarter of 1918 is 479, the half pixel dropped.
        OutlineDrawToTexturePass pass;
        pass.Setup(&silhouette, 0, -1, OutlineQueueFilter::Opaque, engine::RenderTextureFormat::R8, c.size);
        engine::CameraRenderData frame;
        frame.camera = cam;
        // The camera has no target of its own; the size comes from the colour target of the frame.
        frame.colorTarget = &big;
        pass.Configure(frame);
        engine::RenderTexture* rt = pass.OutlineColorHandle();
        ASSERT_NE(rt, nullptr);
        EXPECT_EQ(rt->width, c.w);
        EXPECT_EQ(rt->height, c.h);
        EXPECT_EQ(rt->format(), engine::RenderTextureFormat::R8);
        EXPECT_EQ(rt->depth(), 0);
        EXPECT_EQ(rt->name(), "_OutlineEffectBuffer");
        EXPECT_EQ(rt->filterMode, engine::FilterMode::Bilinear);
        // Configuring again with nothing changed must not allocate, as a pass is configured for
        // every frame it draws.
        pass.Configure(frame);
        EXPECT_EQ(pass.OutlineColorHandle(), rt) << "the same description keeps the texture";
        EXPECT_EQ(pass.filteringSettings().renderQueueMax, 2500);
    }
}

TEST_F(Outline, FaultsAreWarnedOncePerFeatureAndFaultAndNothingIsDrawn) {
    camera();
    OutlineEffectRendererFeature* f = feature();
    struct Case {
        engine::Material *outline, *comp;
        int outlinePass, compositePass;
        const char* text;
    } cases[] = {
        {nullptr, &composite, 0, 0, "未指定描边材质"},
        {&silhouette, nullptr, 0, 0, "未指定合成材质"},
        {&silhouette, &composite, 8, 0, "描边材质 Pass 索引无效"},
        {&silhouette, &composite, 0, -1, "合成材质 Pass 索引无效"},
    };
    for (const Case& c : cases) {
        // Each case sets all four fields, so the fault of the case before is gone and just one is
        // wrong at a time.
        f->m_OutlineMaterial = engine::Ref<engine::Material>(c.outline);
        f->m_CompositeMaterial = engine::Ref<engine::Material>(c.comp);
        f->m_OutlineMaterialPassIndex = c.outlinePass;
        f->m_CompositePassIndex = c.compositePass;
        player.tick();
        // The second frame has the same fault, and the count below must still be one.
        player.tick();
        EXPECT_EQ(log.count(engine::LogSeverity::Warning, c.text), 1u) << c.text;
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means that the text begins with this prefix.
        EXPECT_EQ(log.texts(engine::LogSeverity::Warning)
                      .back()
                      .rfind("[OutlineEffectRendererFeature] OutlineEffectRendererFeature：", 0),
                  0u)
            << "the feature's name in brackets first";
        // The passes of the camera drawn last in the frame, by name; a faulty setup must not have
        // queued the draw.
        const auto& passes = engine::RenderPipeline::lastFrame().back().passes;
        EXPECT_EQ(std::count(passes.begin(), passes.end(), "Outline Effect Draw"), 0);
    }
    // The last case left the pass index at -1. With 0 the setup is valid for one frame, which
    // clears the fault; when the material is then taken away the warning comes a second time,
    // after the one from the first case.
    f->m_CompositePassIndex = 0;
    player.tick();
    f->m_OutlineMaterial = {};
    player.tick();
    EXPECT_EQ(log.count(engine::LogSeverity::Warning, "未指定描边材质"), 2u)
        << "again after it cleared and returned";
}

TEST_F(Outline, BothCompositePathsDrawTheRimAroundTheOutlinedLayerOnly) {
    camera();
    quad(6);
    GameObject* other = quad(2);
    // A quarter-unit square near the lower left corner. It covers pixels 2 to 5 across and 26 to
    // 29 down, so (2, 29) is its own corner, where a rim would show.
    other->transform()->setPosition({-0.75f, -0.75f, 5});
    other->transform()->setLocalScale({0.25f, 0.25f, 1});
    OutlineEffectRendererFeature* f = feature();
    f->m_OutlineMaterial = engine::Ref<engine::Material>(&silhouette);
    f->m_CompositeMaterial = engine::Ref<engine::Material>(&composite);
    // Only bit 6 is set: the centre quad is outlined, and the small one on layer 2 is left out.
    f->m_LayerMask = 1 << 6;
    f->m_OutlineRTSize = RTSize::Full;
    // The texture name selects the way the composite is drawn, and both ways must give the same
    // picture.
    for (const char* name : {"_MainTex", "_BlitTexture"}) {
        f->m_CompositeTextureName = name;
        player.tick();
        // The quad covers pixels 8..23; the rim lies just outside it and inside it at the edge.
        EXPECT_EQ(at(16, 16), (Color{0, 0, 1, 1})) << name << ": the inside keeps its colour";
        // A threshold rather than an exact colour, as the strength of the rim may vary between
        // pixels.
        EXPECT_GT(at(7, 16).g, 0.3f) << name << ": the rim left of the quad";
        EXPECT_GT(at(16, 24).g, 0.3f) << name << ": the rim below";
        EXPECT_EQ(at(0, 31), (Color{0, 0, 0, 1})) << name << ": far from it nothing";
        EXPECT_EQ(at(2, 29).g, 0.0f) << name << ": the object on another layer gets no rim";
        const auto& passes = engine::RenderPipeline::lastFrame().back().passes;
        EXPECT_EQ(std::count(passes.begin(), passes.end(), "Outline Effect Composite"), 1);
    }
    EXPECT_EQ(OutlineCompositePass::propertyBlock().GetVector("_BlitScaleBias"), engine::Vector4(1, 1, 0, 0))
        << "a camera with a target texture";
    // The loop ended with this name, so the property block still holds the texture of the last
    // composite.
    EXPECT_NE(OutlineCompositePass::propertyBlock().GetTexture("_BlitTexture"), nullptr);
}

TEST_F(Outline, TheScaleBiasFollowsTheCameraAndTheTextureOrigin) {
    auto* cam = GameObject::Create("C")->AddComponent<engine::Camera>();
    // The vector holds the scale for x and y, then the offset. (1, -1, 0, 1) turns v into 1 - v,
    // so 0.25 reads from 0.75. Only a game camera drawing without a target texture, where textures
    // start at the top, needs that flip.
    struct Case {
        engine::CameraType type;
        bool toTexture, top;
        engine::Vector4 expected;
    } cases[] = {
        {engine::CameraType::Game, false, true, {1, -1, 0, 1}},
        {engine::CameraType::Game, false, false, {1, 1, 0, 0}},
        {engine::CameraType::Game, true, true, {1, 1, 0, 0}},
        {engine::CameraType::SceneView, false, true, {1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        cam->cameraType = c.type;
        engine::CameraRenderData frame;
        frame.camera = cam;
        frame.target = c.toTexture ? &target : nullptr;
        EXPECT_EQ(OutlineCompositePass::GetFinalBlitScaleBias(&target, frame, c.top), c.expected);
    }
}

TEST_F(Outline, TheCameraComponentSwitchesTheRendererAndWorksOnACopyOfTheComposite) {
    engine::Camera* cam = camera();
    auto* data = engine::AdditionalCameraData::Of(cam);
    // The helper has already chosen the outline renderer; back on 0, the switch made by the
    // component can be seen.
    data->SetRenderer(0);
    composite.SetColor("_MainColor", {1, 1, 1, 1});
    composite.SetFloat("_AlphaV", 0.5f);
    auto* effect = cam->gameObject()->AddComponent<OutlineEffect>();
    // Switched off while the fields are filled in, so that enabling it below finds both materials,
    // the size and the alpha in place.
    effect->setEnabled(false);
    effect->OutlineMaterial = engine::Ref<engine::Material>(&silhouette);
    effect->CompositeMaterial = engine::Ref<engine::Material>(&composite);
    effect->OutlineRTSize = RTSize::Quarter;
    // Unlike the material's own 0.5, so the copy shows which of the two values reached it.
    effect->_compositeAnimation.Alpha = 2;
    effect->setEnabled(true);
    OutlineEffectRendererFeature* f = feature();
    EXPECT_EQ(data->rendererIndex(), 2);
    ASSERT_NE(effect->compositeRuntimeInstance(), nullptr);
    EXPECT_EQ(f->runtimeOutlineMaterial(), &silhouette);
    EXPECT_EQ(f->runtimeCompositeMaterial(), effect->compositeRuntimeInstance());
    EXPECT_EQ(f->m_OutlineRTSize, RTSize::Quarter);
    EXPECT_FLOAT_EQ(effect->compositeRuntimeInstance()->GetFloat("_AlphaV"), 2.0f);
    EXPECT_FLOAT_EQ(composite.GetFloat("_AlphaV"), 0.5f) << "the shared material keeps its values";
    // Another composite material: a new copy, pushed on the next frame.
    engine::Material second("Hidden/Outline/Composite");
    effect->CompositeMaterial = engine::Ref<engine::Material>(&second);
    // The component notices the changed material during a frame, not when the field is assigned.
    player.tick();
    EXPECT_EQ(f->runtimeCompositeMaterial(), effect->compositeRuntimeInstance());
    EXPECT_EQ(effect->compositeRuntimeInstance()->shader, second.shader);
    effect->CompositeBindCameraDepth = true;
    // Called by hand, with no frame after it: the changed field must reach the feature within this
    // call.
    effect->OnDidApplyAnimationProperties();
    EXPECT_TRUE(f->m_CompositeBindCameraDepth);
    // Undoes all of it: the camera returns to renderer 0, the one it had before, the feature lets
    // go of both materials, and the copy is gone. Otherwise the feature would keep drawing for a
    // component that is off.
    effect->setEnabled(false);
    EXPECT_EQ(data->rendererIndex(), 0);
    EXPECT_EQ(f->runtimeOutlineMaterial(), nullptr);
    EXPECT_EQ(f->runtimeCompositeMaterial(), nullptr);
    EXPECT_EQ(effect->compositeRuntimeInstance(), nullptr);
}

}  // namespace
