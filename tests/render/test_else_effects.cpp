// Fast bloom's chains of temporaries and blits per pass count and screen size, and lens
// distortion's derived parameters and activity, on recorded operations; then both on pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Random.h"
#include "engine/device/Screen.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTexturePool.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "engine/render/Volume.h"
#include "render/postprocessing/CustomPostProcess.h"
#include "render/postprocessing/ElseEffects.h"

namespace QKPostProcessing {
namespace {

using engine::CommandOp;
using engine::Shader;

// Drives the fast bloom, lens distortion and film grain renderers and checks the operations they
// record, plus the resulting pixels for the first two. A test sets overrides on components of the
// shared profile, has VolumeManager::Update resolve them, then calls Init, IsActive and Render on
// a renderer, or lets CustomPostProcessPass render into a camera target. Update comes after the
// overrides and before rendering. Screen size, random generator and renderer data are global
// state, which the tests that depend on them set for themselves.
class ElseEffects : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::Shader bloomShader{"Hidden/PostProcessing/Else/FastBloom"};
    engine::Shader lensShader{"Hidden/PostProcessing/Else/LensDistortion"};
    engine::Shader grainShader{"Hidden/PostProcessing/Else/FilmGrain"};
    // Shared by the volume and on<T>(): a component added to the profile later belongs to the
    // volume's settings without the scene being touched again.
    std::shared_ptr<engine::VolumeProfile> profile = std::make_shared<engine::VolumeProfile>();

    void SetUp() override {
        auto* v = engine::GameObject::Create("Global Volume")->AddComponent<engine::Volume>();
        v->profile = profile;
    }
    // gtest calls TearDown before it destroys the fixture's members, so the pool is emptied while
    // the player and the shaders still exist, and no pooled texture reaches the next test.
    void TearDown() override { engine::RenderTexturePool::Clear(); }
    // Returns the component with enableEffect already overridden, ready for further overrides. The
    // profile holds it, so a test that clears profile->components has to ask for a new pointer.
    template <class T>
    T* on() {
        T* s = profile->Add<T>();
        s->enableEffect.Override(true);
        return s;
    }
    // Temporaries are told apart by property name. Any other target collapses to one fixed text,
    // so a check for a particular texture must compare the identifier itself, as the one on the
    // last blit does.
    static std::string name(const engine::RenderTargetIdentifier& id) {
        return id.type == engine::RenderTargetIdentifier::Type::Temporary ? Shader::PropertyName(id.nameId)
                                                                          : "<tex>";
    }
};

TEST_F(ElseEffects, FastBloomTakesTheChainOfItsPassCount) {
    struct Case {
        int W, H, passes;
        float blurAmount;
        std::vector<std::string> temps;  // "name WxH" after "_TempCopy"
        std::vector<std::string> blits;  // "from>to:pass" of the chain
    };
    // Sizes follow the screen by integer division: at 1921x1081 the four-pass row divides by 4, 8
    // and 16, giving 480x270, 240x135 and 120x67 with the remainders dropped. One and two passes
    // use a half-size _BlurTex instead. All chains end in _BlurTex, and a blur amount of 0 takes
    // the one-pass chain even when five passes are set.
    const Case cases[] = {
        {1920, 1080, 1, 1, {"_BlurTex 960x540"}, {"_TempCopy>_BlurTex:0"}},
        {1920, 1080, 5, 0, {"_BlurTex 960x540"}, {"_TempCopy>_BlurTex:0"}},
        {1920,
         1080,
         2,
         1,
         {"_BlurTex 960x540", "_BlurTemp 480x270"},
         {"_TempCopy>_BlurTemp:0", "_BlurTemp>_BlurTex:1"}},
        {1920,
         1080,
         3,
         1,
         {"_BlurTex 480x270", "_BlurTemp 240x135"},
         {"_TempCopy>_BlurTex:0", "_BlurTex>_BlurTemp:1", "_BlurTemp>_BlurTex:1"}},
        {1921,
         1081,
         4,
         1,
         {"_BlurTex 480x270", "_BlurTemp 240x135", "_BlurTemp2 120x67"},
         {"_TempCopy>_BlurTemp:0", "_BlurTemp>_BlurTemp2:1", "_BlurTemp2>_BlurTemp:1",
          "_BlurTemp>_BlurTex:1"}},
        {1921,
         1081,
         5,
         1,
         {"_BlurTex 480x270", "_BlurTemp 240x135", "_BlurTemp2 120x67"},
         {"_TempCopy>_BlurTex:0", "_BlurTex>_BlurTemp:1", "_BlurTemp>_BlurTemp2:1", "_BlurTemp2>_BlurTemp:1",
          "_BlurTemp>_BlurTex:1"}},
        {1921, 1081, 1, 1, {"_BlurTex 960x540"}, {"_TempCopy>_BlurTex:0"}},
    };
    // The source stays 64x32 while the screen changes, which separates the size taken from the
    // source (_TempCopy) from those taken from the screen (the chain).
    engine::RenderTexture source(64, 32, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.W << "x" << c.H << " n=" << c.passes << " blur=" << c.blurAmount);
        engine::Screen::setResolution(c.W, c.H);
        // Drops the previous row's component together with its overrides; otherwise the profile
        // would hold the settings of two rows at once.
        profile->components.clear();
        FastBloom* s = on<FastBloom>();
        s->NumberOfPasses.Override(c.passes);
        s->BlurAmount.Override(c.blurAmount);
        s->BloomThreshold.Override(0.3f);
        engine::VolumeManager::Update(~0);
        FastBloomRenderer r;
        r.Init();
        ASSERT_NE(r.m_BlitMaterial, nullptr);
        ASSERT_TRUE(r.IsActive());
        engine::CommandBuffer cmd;
        engine::RenderTexture target(64, 32, 0);
        r.Render(cmd, &source, &target, 3);
        const auto temps = cmd.opsOf(CommandOp::Kind::GetTemporaryRT);
        ASSERT_EQ(temps.size(), c.temps.size() + 1);
        EXPECT_EQ(Shader::PropertyName(temps[0]->nameId), "_TempCopy");
        EXPECT_EQ(temps[0]->descriptor.width, 64) << "the copy has the source's size";
        std::vector<std::string> got;
        for (std::size_t i = 1; i < temps.size(); ++i)
            got.push_back(Shader::PropertyName(temps[i]->nameId) + " " +
                          std::to_string(temps[i]->descriptor.width) + "x" +
                          std::to_string(temps[i]->descriptor.height));
        EXPECT_EQ(got, c.temps);
        const auto blits = cmd.opsOf(CommandOp::Kind::Blit);
        // Two more than the row lists, for the copy in front and the composite at the end. The
        // loop below skips both: a one-pass row records three blits and compares just the middle
        // one.
        ASSERT_EQ(blits.size(), c.blits.size() + 2);
        EXPECT_EQ(blits.front()->material, nullptr) << "plain copy first";
        got.clear();
        for (std::size_t i = 1; i + 1 < blits.size(); ++i)
            got.push_back(name(blits[i]->source) + ">" + name(blits[i]->dest) + ":" +
                          std::to_string(blits[i]->pass));
        EXPECT_EQ(got, c.blits);
        const CommandOp* last = blits.back();
        EXPECT_EQ(name(last->source), "_TempCopy");
        EXPECT_EQ(last->dest, engine::RenderTargetIdentifier(&target));
        EXPECT_EQ(last->pass, 2);
        EXPECT_FLOAT_EQ(last->material->GetFloat("_Threshold"), 0.3f);
        EXPECT_EQ(cmd.opsOf(CommandOp::Kind::ReleaseTemporaryRT).size(), 4u) << "all four, taken or not";
        // The blurred picture reaches the composite as a global texture, because the blit's source
        // is already _TempCopy.
        EXPECT_EQ(Shader::PropertyName(cmd.opsOf(CommandOp::Kind::SetGlobalTexture)[0]->nameId), "_BlurTex");
    }
}

TEST_F(ElseEffects, LensDistortionParametersAndActivity) {
    struct Case {
        float intensity, x, y, scale;
        bool active;
        engine::Vector4 params, centerAxis;
    };
    // The first two numbers fit an angle of 160 degrees times the strength: 0.5 gives 80 degrees,
    // or 1.3963 rad, and 2 tan(40 degrees) = 1.6782. A negative intensity sends the reciprocal, 1
    // / 1.3963 = 0.7162. The third number is 1 / scale and the fourth the intensity. A multiplier
    // of 0 on one axis is raised to 0.0001 and the effect stays active; 0 on both turns it off.
    const Case cases[] = {
        {0.5f, 1, 1, 1, true, {1.3963f, 1.6782f, 1, 0.5f}, {0.5f, 0.5f, 1, 1}},
        {-0.5f, 1, 1, 2, true, {0.7162f, 1.6782f, 0.5f, -0.5f}, {0.5f, 0.5f, 1, 1}},
        {1, 1, 0, 1, true, {2.7925f, 11.3426f, 1, 1}, {0.5f, 0.5f, 1, 0.0001f}},
        {-1, 0.5f, 1, 1, true, {1 / 2.7925f, 11.3426f, 1, -1}, {0.5f, 0.5f, 0.5f, 1}},
        {0, 1, 1, 1, false, {}, {}},
        {0.3f, 0, 0, 1, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "intensity " << c.intensity);
        profile->components.clear();
        QKLensDistortion* s = on<QKLensDistortion>();
        s->intensity.Override(c.intensity);
        s->xMultiplier.Override(c.x);
        s->yMultiplier.Override(c.y);
        s->scale.Override(c.scale);
        engine::VolumeManager::Update(~0);
        QKLensDistortionRenderer r;
        r.Init();
        ASSERT_EQ(r.IsActive(), c.active);
        if (!c.active) continue;
        engine::CommandBuffer cmd;
        engine::RenderTexture src(8, 8, 0), dst(8, 8, 0);
        r.Render(cmd, &src, &dst, 0);
        const auto blits = cmd.opsOf(CommandOp::Kind::Blit);
        ASSERT_EQ(blits.size(), 1u);
        const engine::Vector4 p = blits[0]->material->GetVector("_DistortionParams");
        const engine::Vector4 a = blits[0]->material->GetVector("_DistortionCenterAndAxis");
        for (int i = 0; i < 4; ++i) {
            // The expected angles are rounded to four places and need the wider tolerance. The
            // axis needs the tight one: within 2e-3 a plain 0 would pass for 0.0001.
            EXPECT_NEAR(p[i], c.params[i], 2e-3f) << "params " << i;
            EXPECT_NEAR(a[i], c.centerAxis[i], 1e-6f) << "centre and axis " << i;
        }
    }
}

TEST_F(ElseEffects, OnPixelsBloomBrightensOnlyAboveTheThresholdAndLensKeepsTheCentre) {
    engine::Screen::setResolution(64, 32);
    engine::RenderTexture target(64, 32, 0);
    ASSERT_TRUE(target.Create());
    target.Fill({0.2f, 0.2f, 0.2f, 1});
    FastBloom* bloom = on<FastBloom>();
    bloom->BloomThreshold.Override(0.5f);
    CustomPostProcessPass pass;
    pass.AddEffect(std::make_shared<FastBloomRenderer>());
    engine::CameraRenderData data;
    data.target = &target;
    engine::VolumeManager::Update(~0);
    pass.Execute(data);
    EXPECT_FLOAT_EQ(target.pixels()[0], 0.2f) << "a flat image below the threshold is unchanged";

    // A bright square in the middle lends light to its surroundings.
    auto& px = target.pixels();
    // Offset (y * 64 + x) * 4 is the red channel, so the 8x8 square gets full red while its green
    // and blue stay at 0.2.
    for (int y = 12; y < 20; ++y)
        for (int x = 28; x < 36; ++x) px[(static_cast<std::size_t>(y) * 64 + x) * 4] = 1.0f;
    // Column 38 lies three texels to the right of the square's last column, 35. The square's loop
    // does not write it, so a rise there comes from the bloom.
    const float nearBefore = px[(static_cast<std::size_t>(16) * 64 + 38) * 4];
    pass.Execute(data);
    EXPECT_GT(px[(static_cast<std::size_t>(16) * 64 + 38) * 4], nearBefore);
    EXPECT_FLOAT_EQ(px[1], 0.2f) << "green stays below the threshold";

    // Lens distortion leaves a flat picture flat.
    profile->components.clear();
    QKLensDistortion* lens = on<QKLensDistortion>();
    lens->intensity.Override(0.6f);
    target.Fill({0.3f, 0.6f, 0.9f, 1});
    // A separate pass, because the first one still holds the bloom renderer.
    CustomPostProcessPass lensPass;
    lensPass.AddEffect(std::make_shared<QKLensDistortionRenderer>());
    engine::VolumeManager::Update(~0);
    lensPass.Execute(data);
    for (std::size_t i = 0; i < target.pixels().size(); i += 4)
        ASSERT_NEAR(target.pixels()[i + 1], 0.6f, 1e-6f);
}

TEST_F(ElseEffects, FilmGrainActivityParametersAndPresets) {
    engine::Screen::setResolution(640, 320);
    engine::Texture2D custom("grain", 0, 0);
    engine::DecodedImage img;
    img.width = 32;
    img.height = 16;
    // The width of 32 differs from the 64 expected of the Large02 preset, so the bound texture's
    // width tells which of the two was chosen.
    img.rgba.assign(32 * 16 * 4, 128);
    custom.SetImage(img);
    struct Case {
        FilmGrainLookup type;
        float intensity;
        bool withTexture, active;
        int texWidth;
    };
    const Case cases[] = {
        {FilmGrainLookup::Thin1, 0, false, false, 0},
        {FilmGrainLookup::Custom, 0.5f, false, false, 0},
        {FilmGrainLookup::Custom, 0.25f, true, true, 32},
        {FilmGrainLookup::Large02, 0.25f, false, true, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        profile->components.clear();
        QKFilmGrain* s = on<QKFilmGrain>();
        s->type.Override(c.type);
        s->intensity.Override(c.intensity);
        if (c.withTexture) s->texture.Override(&custom);
        engine::VolumeManager::Update(~0);
        QKFilmGrainRenderer r;
        r.Init();
        ASSERT_EQ(r.IsActive(), c.active);
        if (!c.active) continue;
        engine::CommandBuffer cmd;
        engine::RenderTexture src(8, 8, 0), dst(8, 8, 0);
        r.Render(cmd, &src, &dst, 0);
        const auto blits = cmd.opsOf(CommandOp::Kind::Blit);
        ASSERT_EQ(blits.size(), 1u);
        EXPECT_EQ(blits[0]->pass, 0);
        const engine::Vector4 p = blits[0]->material->GetVector("_Grain_Params");
        EXPECT_FLOAT_EQ(p.x, 1.0f) << "four times the intensity";
        EXPECT_FLOAT_EQ(p.y, 0.8f);
        const engine::Vector4 t = blits[0]->material->GetVector("_Grain_TilingParams");
        // Tiling is taken from the screen and not from the 8-texel source: 640 / 32 = 20 for the
        // custom texture and 640 / 64 = 10 for the preset.
        EXPECT_FLOAT_EQ(t.x, 640.0f / static_cast<float>(c.texWidth));
        EXPECT_EQ(blits[0]->material->GetTexture("_Grain_Texture")->width, c.texWidth);
    }
}

TEST_F(ElseEffects, FilmGrainOffsetsFollowTheFrameAndLeaveTheGeneratorAlone) {
    QKFilmGrain* s = on<QKFilmGrain>();
    s->intensity.Override(0.5f);
    engine::VolumeManager::Update(~0);
    QKFilmGrainRenderer a, b;
    a.Init();
    b.Init();
    engine::RenderTexture src(8, 8, 0), dst(8, 8, 0);
    engine::Random::InitState(99);
    // Looks ahead at the next value and puts the state back, so the renders start where this draw
    // did. If they left the generator advanced, the draw after them would no longer give this
    // value.
    const float expected = [] {
        const auto st = engine::Random::state();
        const float v = engine::Random::value();
        engine::Random::setState(st);
        return v;
    }();
    auto offsets = [&](QKFilmGrainRenderer& r) {
        engine::CommandBuffer cmd;
        r.Render(cmd, &src, &dst, 0);
        const engine::Vector4 t =
            cmd.opsOf(CommandOp::Kind::Blit)[0]->material->GetVector("_Grain_TilingParams");
        return engine::Vector2(t.z, t.w);
    };
    const engine::Vector2 first = offsets(a);
    EXPECT_EQ(offsets(b), first) << "every camera of a frame";
    EXPECT_EQ(engine::Random::value(), expected) << "the generator goes on as before";
    player.tick();
    EXPECT_NE(offsets(a), first) << "another frame, other offsets";
}

TEST_F(ElseEffects, FilmGrainWithoutPresetsCopiesAndWarnsOnce) {
    engine::LogCapture log;
    auto& list = const_cast<std::vector<std::shared_ptr<engine::RendererData>>&>(
        engine::PipelineAsset::current().rendererDataList());
    std::vector<std::shared_ptr<engine::PostProcessData>> saved;
    // std::exchange empties the live pointer and hands back the old one; saved keeps the list's
    // order, so the last loop can restore by index.
    for (auto& r : list) saved.push_back(std::exchange(r->postProcessData, nullptr));
    QKFilmGrain* s = on<QKFilmGrain>();
    s->intensity.Override(0.5f);
    engine::VolumeManager::Update(~0);
    QKFilmGrainRenderer r;
    r.Init();
    engine::RenderTexture src(8, 8, 0), dst(8, 8, 0);
    // One renderer renders twice: both calls must fall back to the copy, while the warning count
    // after the loop stays at 1.
    for (int i = 0; i < 2; ++i) {
        engine::CommandBuffer cmd;
        r.Render(cmd, &src, &dst, 0);
        const auto blits = cmd.opsOf(CommandOp::Kind::Blit);
        ASSERT_EQ(blits.size(), 1u);
        EXPECT_EQ(blits[0]->material, nullptr) << "a plain copy";
        EXPECT_TRUE(cmd.opsOf(CommandOp::Kind::BeginSample).empty());
    }
    EXPECT_EQ(log.count(engine::LogSeverity::Warning, "film-grain preset textures failed to resolve"), 1u);
    for (std::size_t i = 0; i < list.size(); ++i) list[i]->postProcessData = saved[i];
}

}  // namespace
}  // namespace QKPostProcessing
