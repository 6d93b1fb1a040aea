// The stylised effects on recorded operations (gradient keys and transition, speed-line parameters
// and keyword, bullet time's timer, the flow map's fallback and keywords, the noise texture bound
// once, nothing recorded without its inputs), then on pixels: a hard two-colour gradient and every
// kernel giving the same bits on one thread and on the pool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Random.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTexturePool.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderKernels.h"
#include "engine/render/Texture2D.h"
#include "engine/render/Volume.h"
#include "render/postprocessing/CustomPostProcess.h"
#include "render/postprocessing/StylisedEffects.h"

namespace QKPostProcessing {
namespace {

using engine::Color;
using engine::CommandOp;
using engine::Vector4;

// Fixture that takes an effect from its settings to a recorded blit. SetUp creates the shaders and
// a volume that shares the profile, on() adds settings to that profile, and record() blends the
// volumes before it lets a renderer write into a fresh command buffer. Tests that need real pixels
// then run such a buffer through a ScriptableRenderContext.
class StylisedEffects : public ::testing::Test {
protected:
    // A tick advances the clock by exactly 0.5 s, a value binary floats hold without rounding, so
    // the timer sums below come out exact. Being declared first, the player is also destroyed
    // after the other members.
    engine::Player player{engine::Player::Options::fixed(0.5)};
    // Owns the shaders; clearing the vector destroys them, which is how one test takes them away
    // from the renderers.
    std::vector<std::unique_ptr<engine::Shader>> shaders;
    std::shared_ptr<engine::VolumeProfile> profile = std::make_shared<engine::VolumeProfile>();
    engine::RenderTexture src{16, 16, 0}, dst{16, 16, 0};

    void SetUp() override {
        // The names are the tails of the full shader names, which the pixel tests repeat when they
        // build their materials. The shaders must exist before a renderer's Init.
        for (const char* n : {"BrokenGlass", "BulletTime", "ColorDichotomization", "ColorGradientMapping",
                              "Line", "QKBlackWhite", "QKDarken", "RGSplit", "Flowmap"})
            shaders.push_back(
                std::make_unique<engine::Shader>(std::string("Hidden/PostProcessing/Else/") + n));
        // The volume and the fixture hold the same profile object, so settings added by a test
        // later reach the volume without assigning the profile again.
        auto* v = engine::GameObject::Create("Global Volume")->AddComponent<engine::Volume>();
        v->profile = profile;
        ASSERT_TRUE(src.Create());
        ASSERT_TRUE(dst.Create());
    }
    // The pool is static and would carry its textures into the next test. TearDown runs before the
    // fixture's members are destroyed, so the player still exists here.
    void TearDown() override { engine::RenderTexturePool::Clear(); }
    // Adds the settings of one effect and overrides its enable switch, since an effect is tested
    // as switched on unless the test says otherwise. After profile->components.clear() the pointer
    // must not be used again; the case loops call on() anew.
    template <class T>
    T* on() {
        T* s = profile->Add<T>();
        s->enableEffect.Override(true);
        return s;
    }
    // Update comes first so that overrides changed since the last call are blended before Render
    // reads them; the mask ~0 has each layer bit set. Render is called directly, without asking
    // IsActive, so a renderer's own guards decide whether anything is recorded.
    template <class R>
    engine::CommandBuffer record(R& r) {
        engine::VolumeManager::Update(~0);
        engine::CommandBuffer cmd;
        r.Render(cmd, &src, &dst, 0);
        return cmd;
    }
    // The reference points into the command buffer, so that buffer must outlive it. EXPECT_EQ does
    // not stop the test, and at(0) then throws when there is no blit instead of reading past the
    // end.
    static const CommandOp& onlyBlit(const engine::CommandBuffer& cmd) {
        const auto blits = cmd.opsOf(CommandOp::Kind::Blit);
        EXPECT_EQ(blits.size(), 1u);
        return *blits.at(0);
    }
};

// Compares with an absolute tolerance of 1e-5, because the expected values are worked out in
// floats by another route than the renderer's. The failure text names the property and the
// component.
void expectVector(const Vector4& got, const Vector4& want, const char* what) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << what << " [" << i << "]";
}
void expectColor(const Color& got, const Color& want, const char* what) {
    expectVector({got.r, got.g, got.b, got.a}, {want.r, want.g, want.b, want.a}, what);
}

// The enabled interior keys are packed to the front, and an unused slot gets position 1 and the
// end colour, white here. The transition runs from threshold * (1 - smoothness / 2) to threshold +
// (1 - threshold) * smoothness / 2.
TEST_F(StylisedEffects, GradientMappingCollectsInteriorKeysAndTheTransition) {
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, white{1, 1, 1, 1};
    // The on flags and p values are inputs. The c colours, positions and transition are the
    // expected contents of the slots after packing, so c1 need not be the colour of key 1.
    struct Case {
        const char* what;
        bool on1, on2, on3;
        float p1, p2, p3, threshold, smoothness;
        Color c1, c2, c3;
        Vector4 positions, transition;
    };
    // First case: 0.5 * 0.995 = 0.4975 and 0.5 + 0.5 * 0.005 = 0.5025. In the second, key 2 moves
    // to slot 1 with its position 0.6. In the third, 0.3 follows 0.7 and is raised to 0.7, so
    // positions never fall; smoothness 0 makes both transition ends the threshold. In the last,
    // 0.8 gives 0.6 and 0.85.
    const Case cases[] = {
        {"no interior key",
         false,
         false,
         false,
         0.25f,
         0.5f,
         0.75f,
         0.5f,
         0.01f,
         white,
         white,
         white,
         {1, 1, 1, 0},
         {0.4975f, 0.5025f, 0, 0}},
        {"only color2 at 0.6",
         false,
         true,
         false,
         0.25f,
         0.6f,
         0.75f,
         0.5f,
         1,
         green,
         white,
         white,
         {0.6f, 1, 1, 0},
         {0.25f, 0.75f, 0, 0}},
        {"out of order raised",
         true,
         true,
         false,
         0.7f,
         0.3f,
         0.75f,
         0.3f,
         0,
         red,
         green,
         white,
         {0.7f, 0.7f, 1, 0},
         {0.3f, 0.3f, 0, 0}},
        {"all three",
         true,
         true,
         true,
         0.2f,
         0.4f,
         0.8f,
         0.8f,
         0.5f,
         red,
         green,
         blue,
         {0.2f, 0.4f, 0.8f, 0},
         {0.8f * 0.75f, 0.8f + 0.2f * 0.25f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The profile is shared by the cases, so settings left from the previous one would still
        // be blended in.
        profile->components.clear();
        auto* s = on<ColorGradientMapping>();
        s->color4.Override(white);
        // A key gets its colour and position even when it is off. In the second case key 1 is red
        // but off, so red turning up in slot 1 would show that the override state was ignored.
        s->color1 = red;
        s->color1.overrideState = c.on1;
        s->color2 = green;
        s->color2.overrideState = c.on2;
        s->color3 = blue;
        s->color3.overrideState = c.on3;
        s->position1.Override(c.p1);
        s->position2.Override(c.p2);
        s->position3.Override(c.p3);
        s->threshold.Override(c.threshold);
        s->smoothness.Override(c.smoothness);
        ColorGradientMappingRenderer r;
        r.Init();
        const auto cmd = record(r);
        const CommandOp& b = onlyBlit(cmd);
        EXPECT_EQ(b.pass, 0);
        // color0 is not overridden in this test, so this is its default, opaque black.
        expectColor(b.material->GetColor("_Color0"), {0, 0, 0, 1}, "_Color0");
        expectColor(b.material->GetColor("_Color1"), c.c1, "_Color1");
        expectColor(b.material->GetColor("_Color2"), c.c2, "_Color2");
        expectColor(b.material->GetColor("_Color3"), c.c3, "_Color3");
        expectColor(b.material->GetColor("_Color4"), white, "_Color4");
        expectVector(b.material->GetVector("_Positions"), c.positions, "_Positions");
        expectVector(b.material->GetVector("_Transition"), c.transition, "_Transition");
        // The sample around the blit carries the effect's name.
        EXPECT_EQ(cmd.opsOf(CommandOp::Kind::BeginSample).at(0)->name, "ColorGradientMapping");
    }
}

// The expected x is intensity cubed * 0.1 + 0.005, and y is 1 - 1.2 * intensity, held at 0 from
// below. Intensity 0.1 gives 0.0001 + 0.005 = 0.0051 and 0.88; intensity 1 gives 0.105 and -0.2,
// raised to 0; intensity 0.5 gives 0.0175 and 0.4.
TEST_F(StylisedEffects, SpeedLinesParamsKeywordPassAndMainTex) {
    // x and y are the expected first two components of _Params, and infinite is the expected state
    // of the keyword. The third component is checked apart, because it depends on the interval
    // type.
    struct Case {
        IntervalType interval;
        Direction direction;
        float intensity, frequency;
        float x, y;
        bool infinite;
    };
    const Case cases[] = {
        {IntervalType::Infinite, Direction::Horizontal, 0.1f, 7, 0.0051f, 0.88f, true},
        {IntervalType::Periodic, Direction::Vertical, 1, 7, 0.105f, 0, false},
        {IntervalType::Random, Direction::Slope, 0.5f, 40, 0.5f * 0.5f * 0.5f * 0.1f + 0.005f, 0.4f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.interval));
        profile->components.clear();
        auto* s = on<Line>();
        s->intervalType.Override(c.interval);
        s->JitterDirection.Override(c.direction);
        s->JitterIndensity.Override(c.intensity);
        s->frequency.Override(c.frequency);
        s->slope.Override(2);
        LineRenderer r;
        r.Init();
        EXPECT_TRUE(r.UseDepth());
        const auto cmd = record(r);
        const CommandOp& b = onlyBlit(cmd);
        const Vector4 p = b.material->GetVector("_Params");
        EXPECT_NEAR(p.x, c.x, 1e-6f);
        EXPECT_NEAR(p.y, c.y, 1e-6f);
        // With random intervals the frequency is drawn while rendering, so no fixed number can be
        // expected. The value sent must equal the one the renderer keeps, and lie between 0 and
        // the frequency set.
        if (c.interval == IntervalType::Random) {
            EXPECT_EQ(p.z, r.randomFrequency);
            EXPECT_GE(p.z, 0);
            EXPECT_LE(p.z, c.frequency);
        } else {
            EXPECT_EQ(p.z, c.frequency);
        }
        EXPECT_EQ(b.material->IsKeywordEnabled("USING_FREQUENCY_INFINITE"), c.infinite);
        // The direction's enum value is used directly as the pass index, so the order of the
        // enumerators and the order of the shader's passes have to change together.
        EXPECT_EQ(b.pass, static_cast<int>(c.direction));
        EXPECT_FLOAT_EQ(b.material->GetFloat("_Slope"), 2);
        // The source is also set on the material by name, besides being the blit's source.
        EXPECT_EQ(b.material->GetTexture("_MainTex"), &src);
    }
}

// The duration is left at its default of 5 s. The test drives IsActive by hand, because that call
// is what advances the timer, then asks for a restart through the settings, and last switches the
// effect off.
TEST_F(StylisedEffects, BulletTimeLastsItsDurationOverFramesAndRestartsOnRequest) {
    auto* s = on<BulletTime>();
    s->bulletTimesBloomSpeed.Override(2);
    // The loop below asks IsActive without going through record(), so the settings have to be
    // blended here first.
    engine::VolumeManager::Update(~0);
    BulletTimeRenderer r;
    r.Init();
    // Frames of 0.5 s, two queries each as the framework makes them: on while the time counted
    // before the frame is at most 5 s.
    int activeFrames = 0;
    for (int frame = 0; frame < 16; ++frame) {
        player.tick();
        // The second query in a frame must give the same answer and leave the timer alone. If it
        // counted too, the total after the loop would not be 5.5.
        const bool first = r.IsActive(), second = r.IsActive();
        EXPECT_EQ(first, second) << "frame " << frame;
        if (first) ++activeFrames;
    }
    // The time counted before the frame is 0, 0.5, 1 and so on up to 5, which makes 11 active
    // frames. The eleventh brings the timer to 5.5, and the five frames after it add nothing.
    EXPECT_EQ(activeFrames, 11);
    EXPECT_FLOAT_EQ(r.timeCount, 5.5f);

    // The request is set on the profile's own settings object, and the renderer clears it there
    // once it has acted on it. The count starts again at 0 and then takes in the current frame, so
    // it reads 0.5 and not 0.
    s->m_TimeReset = true;
    player.tick();
    EXPECT_TRUE(r.IsActive());
    EXPECT_FLOAT_EQ(r.timeCount, 0.5f);
    EXPECT_FALSE(s->m_TimeReset) << "the request is taken";
    const auto cmd = record(r);
    const auto blits = cmd.opsOf(CommandOp::Kind::Blit);
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0]->pass, -1) << "all passes";
    // 0.5 s counted times the speed of 2 set above.
    EXPECT_FLOAT_EQ(blits[0]->material->GetVector("_OriginPos").w, 1.0f);
    EXPECT_FLOAT_EQ(blits[0]->material->GetFloat("_BlurPower"), 0.05f);
    EXPECT_EQ(blits[0]->material->GetInt("_BlurQuality"), 5);

    // Switched off, the timer still runs.
    s->enableEffect.Override(false);
    // Without a new blend the renderer would still see the effect as enabled. The one tick that
    // follows takes the timer from 0.5 to 1.0, although IsActive answers false.
    engine::VolumeManager::Update(~0);
    player.tick();
    EXPECT_FALSE(r.IsActive());
    EXPECT_FLOAT_EQ(r.timeCount, 1.0f);
}

// Runs the renderer inside the real pass, which asks it once or more for each camera in a frame.
// The timer must follow frames and not cameras, or two cameras would use up the duration sooner
// than one.
TEST_F(StylisedEffects, BulletTimeCountsEachFrameOnceWithTwoMarkedCameras) {
    auto* s = on<BulletTime>();
    s->bulletTimesTime.Override(2);
    CustomPostProcessPass pass;
    auto renderer = std::make_shared<BulletTimeRenderer>();
    // The pass drives the renderer from here on, so the test makes no Init or Render call itself.
    // The shared pointer lets it still read the timer afterwards.
    pass.AddEffect(renderer);
    engine::RenderTexture a(8, 8, 0), b(8, 8, 0);
    ASSERT_TRUE(a.Create());
    ASSERT_TRUE(b.Create());
    engine::CameraRenderData first, second;
    first.target = &a;
    second.target = &b;
    int drawn = 0;
    for (int frame = 0; frame < 8; ++frame) {
        player.tick();
        engine::VolumeManager::Update(~0);
        pass.Execute(first);
        pass.Execute(second);
        // Read after both cameras have run, so a frame counts as drawn when the latest recording
        // still holds a blit.
        if (!pass.lastRecording().opsOf(CommandOp::Kind::Blit).empty()) ++drawn;
    }
    // 0.5 s frames: on while at most 2 s were counted before the frame, whatever the camera count.
    EXPECT_EQ(drawn, 5);
    EXPECT_FLOAT_EQ(renderer->timeCount, 2.5f);
}

// Goes from no flow map, to a name without a texture, to a global texture found by name, to a
// texture set directly. One renderer serves the whole test, so later steps also show that its
// state follows the settings.
TEST_F(StylisedEffects, FlowmapFallsBackToACopyAndFollowsItsKeywords) {
    auto* s = on<Flowmap>();
    FlowmapRenderer r;
    r.Init();
    {
        const auto cmd = record(r);
        // With no flow map the picture still has to reach the target, so one plain copy is
        // recorded: a blit with no material and no profiling sample around it.
        ASSERT_EQ(cmd.ops().size(), 1u) << "no sample either";
        EXPECT_EQ(cmd.ops()[0].kind, CommandOp::Kind::Blit);
        EXPECT_EQ(cmd.ops()[0].material, nullptr);
    }
    // A name that no global texture answers to is treated like no name at all: the copy again.
    s->flowMapTexNameID.Override("_UnknownFlow");
    EXPECT_EQ(s->flowMapTexNameID.ToString(), "_UnknownFlow (True)");
    EXPECT_EQ(record(r).ops().size(), 1u);

    engine::Texture2D flow("flow", 4, 4);
    // Globals are static and outlast the test while flow is a local, which is why the entry is set
    // back to null at the end.
    engine::Shader::SetGlobalTexture("_GlobalFlow", &flow);
    s->flowMapTexNameID.Override("_GlobalFlow");
    s->RGOnlyMap.Override(false);
    {
        const auto cmd = record(r);
        const CommandOp& b = onlyBlit(cmd);
        EXPECT_EQ(b.pass, -1);
        EXPECT_EQ(b.material->GetTexture("_Flowmap"), &flow);
        EXPECT_FALSE(b.material->IsKeywordEnabled("_RG_ONLY"));
        EXPECT_FALSE(b.material->IsKeywordEnabled("_ANIMATE_ON"));
        // This holds while the speed has not yet been overridden on this renderer, so the check
        // has to stay ahead of the step that sets 1.5.
        EXPECT_FALSE(b.material->HasProperty("_Speed")) << "speed 0 is not sent";
        EXPECT_FALSE(b.material->IsKeywordEnabled("_PAN_FLOWMAP_ON"));
    }
    engine::Texture2D own("own", 4, 4);
    // The global name stays set, so both sources are present and the order of preference shows.
    s->flowMapTex.Override(&own);
    s->flowSpeed.Override(1.5f);
    s->panFlowMap.Override(true);
    s->RGOnlyMap.Override(true);
    {
        const auto cmd = record(r);
        const CommandOp& b = onlyBlit(cmd);
        EXPECT_EQ(b.material->GetTexture("_Flowmap"), &own) << "the texture wins over the name";
        EXPECT_TRUE(b.material->IsKeywordEnabled("_RG_ONLY"));
        EXPECT_TRUE(b.material->IsKeywordEnabled("_ANIMATE_ON"));
        EXPECT_FLOAT_EQ(b.material->GetFloat("_Speed"), 1.5f);
        EXPECT_TRUE(b.material->IsKeywordEnabled("_PAN_FLOWMAP_ON"));
        // The pan speed is not overridden in this test; these are its default values.
        expectVector(b.material->GetVector("_FlowmapUVSpeed"), {0, 0.2f, 0, 0}, "_FlowmapUVSpeed");
    }
    engine::Shader::SetGlobalTexture("_GlobalFlow", nullptr);
}

// One block for each effect with simple settings. Values the block does not override are checked
// at their defaults. The settings pile up in the one profile, which does no harm because each
// renderer here answers to a different effect type.
TEST_F(StylisedEffects, PlainMembersSetTheirProperties) {
    engine::Texture2D noise1("n1", 4, 4), noise2("n2", 4, 4), bump("bump", 4, 4);
    {
        auto* s = on<RGSplit>();
        RGSplitRenderer r;
        r.Init();
        auto cmd = record(r);
        // setTex is the renderer's note that the noise texture has been bound. It is still false
        // here, because no texture was given.
        EXPECT_FALSE(r.setTex);
        expectVector(onlyBlit(cmd).material->GetVector("_Params"), {0.5f, 0.5f, 0.2f, 0}, "_Params");
        expectVector(onlyBlit(cmd).material->GetVector("_RBAmplitude"), {0.03f, 0, -0.01f, 0},
                     "_RBAmplitude");
        s->noiseTex.Override(&noise1);
        cmd = record(r);
        EXPECT_EQ(onlyBlit(cmd).material->GetTexture("_NoiseTex"), &noise1);
        // The same renderer keeps the first noise texture it was given, so changing the setting
        // afterwards has no effect on the material.
        s->noiseTex.Override(&noise2);
        cmd = record(r);
        EXPECT_EQ(onlyBlit(cmd).material->GetTexture("_NoiseTex"), &noise1) << "bound once";
    }
    {
        auto* s = on<BrokenGlass>();
        BrokenGlassRenderer r;
        r.Init();
        // Unlike the flow map, this effect records no fallback copy when its texture is absent.
        EXPECT_TRUE(record(r).ops().empty()) << "nothing without the normal map";
        s->bumpTexture.Override(&bump);
        s->bumpScale.Override({2, 3});
        s->gray.Override(0.5f);
        const auto cmd = record(r);
        // The packing is scale x, scale y, gray and a constant 1; the renderer's own field must
        // hold the same vector as the material.
        expectVector(onlyBlit(cmd).material->GetVector("_Params"), {2, 3, 0.5f, 1}, "_Params");
        expectVector(r._Params, {2, 3, 0.5f, 1}, "field");
        EXPECT_EQ(onlyBlit(cmd).material->GetTexture("_BumpTex"), &bump);
    }
    {
        auto* s = on<QKDarken>();
        s->darkenProgress.Override(0.4f);
        QKDarkenRenderer r;
        r.Init();
        // The temporary command buffer lives to the end of the full expression, so reading through
        // onlyBlit works here. Keeping the returned reference for a later line would leave it
        // dangling.
        expectVector(onlyBlit(record(r)).material->GetVector("_Params"), {0.2f, 0.4f, 0, 0}, "_Params");
    }
    {
        on<ColorDichotomization>()->threshold.Override(0.7f);
        ColorDichotomizationRenderer r;
        r.Init();
        const auto cmd = record(r);
        EXPECT_FLOAT_EQ(onlyBlit(cmd).material->GetFloat("_Threshold"), 0.7f);
        EXPECT_FLOAT_EQ(onlyBlit(cmd).material->GetFloat("_Smoothness"), 0.01f);
        expectColor(onlyBlit(cmd).material->GetColor("_Color2"), {1, 1, 1, 1}, "_Color2");
    }
    {
        on<QKBlackWhite>()->addColor.Override({1, 0.5f, 0, 1});
        QKBlackWhiteRenderer r;
        r.Init();
        expectColor(onlyBlit(record(r)).material->GetColor("_AddColor"), {1, 0.5f, 0, 1}, "_AddColor");
    }
}

// The shaders are destroyed before Init, so the renderers have no material to draw with. Render
// must then record nothing at all, not even a sample, even for effects that are switched on.
TEST_F(StylisedEffects, WithoutTheirShaderRenderersRecordNothing) {
    shaders.clear();
    on<ColorGradientMapping>();
    on<Line>();
    on<QKDarken>();
    ColorGradientMappingRenderer g;
    LineRenderer l;
    QKDarkenRenderer d;
    BulletTimeRenderer b;
    g.Init();
    l.Init();
    d.Init();
    b.Init();
    EXPECT_TRUE(record(g).ops().empty());
    EXPECT_TRUE(record(l).ops().empty());
    EXPECT_TRUE(record(d).ops().empty());
    EXPECT_TRUE(record(b).ops().empty());
    // The registry finds renderers by class name as a string, so renaming a class or dropping its
    // registration fails here.
    for (const char* n : {"BrokenGlassRenderer", "BulletTimeRenderer", "ColorDichotomizationRenderer",
                          "ColorGradientMappingRenderer", "LineRenderer", "QKBlackWhiteRenderer",
                          "QKDarkenRenderer", "RGSplitRenderer", "FlowmapRenderer"})
        EXPECT_NE(RendererRegistry::Find(n), nullptr) << n;
}

// A source with a horizontal luminance ramp and some colour.
void fillRamp(engine::RenderTexture& t) {
    // Rows lie one after another with four floats a pixel: in a 64 wide texture, x = 3 and y = 2
    // start at (2 * 64 + 3) * 4 = 524.
    auto& px = t.pixels();
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            float* p = &px[(static_cast<std::size_t>(y) * t.width + x) * 4];
            // Taken at the pixel centre, so with width 64 the ramp runs from 0.0078125 to
            // 0.9921875 and never reaches 0 or 1.
            const float l = (static_cast<float>(x) + 0.5f) / static_cast<float>(t.width);
            // Green shifts with y % 3, so neighbouring rows differ and a kernel that reads the
            // wrong row shows up. Blue falls as red rises, which keeps the channels apart.
            p[0] = l, p[1] = l * 0.9f + 0.05f * (y % 3), p[2] = 1 - l, p[3] = 1;
        }
}

TEST_F(StylisedEffects, OnPixelsAHardTwoKeyGradientGivesExactlyItsColours) {
    engine::RenderTexture grey(64, 1, 0);
    ASSERT_TRUE(grey.Create());
    // The three colour channels are equal, so the luminance is the pixel's position. Pixel 31
    // holds 0.4921875 and pixel 32 holds 0.5078125, which puts the threshold 0.5 between two
    // pixels and not on one.
    for (int x = 0; x < 64; ++x)
        for (int k = 0; k < 3; ++k) grey.pixels()[static_cast<std::size_t>(x) * 4 + k] = (x + 0.5f) / 64.0f;
    auto* s = on<ColorGradientMapping>();
    const Color dark{0.1f, 0.2f, 0.3f, 1}, bright{0.9f, 0.7f, 0.35f, 1};
    s->color0.Override(dark);
    s->color4.Override(bright);
    s->threshold.Override(0.5f);
    // Smoothness 0 makes both ends of the transition equal the threshold, so no pixel gets a mixed
    // colour.
    s->smoothness.Override(0);
    // Render is called directly below, without record(), so the blend has to be done here.
    engine::VolumeManager::Update(~0);
    ColorGradientMappingRenderer r;
    r.Init();
    engine::RenderTexture out(64, 1, 0);
    ASSERT_TRUE(out.Create());
    // The colours as the camera's blended settings hold them.
    const auto* blended = engine::VolumeManager::stack().GetComponent<ColorGradientMapping>();
    // The pixels are compared with ==, so the expected colours are read back after blending, which
    // may change the last bits. The check that follows keeps that change within 1e-6.
    const Color darkSeen = blended->color0.value(), brightSeen = blended->color4.value();
    EXPECT_NEAR(brightSeen.b, bright.b, 1e-6f);
    engine::CommandBuffer cmd;
    r.Render(cmd, &grey, &out, 0);
    engine::ScriptableRenderContext context;
    context.ExecuteCommandBuffer(cmd);
    for (int x = 0; x < 64; ++x) {
        const float* p = &out.pixels()[static_cast<std::size_t>(x) * 4];
        // The step lies between x = 31 and x = 32: the left half takes color0 and the right half
        // color4, bit for bit.
        const Color want = x < 32 ? darkSeen : brightSeen;
        EXPECT_EQ(p[0], want.r) << x;
        EXPECT_EQ(p[1], want.g) << x;
        EXPECT_EQ(p[2], want.b) << x;
    }
}

// Draws the same blit twice from one source into two targets, once with a single thread and once
// with the context's default. The result must not depend on how the work is divided.
TEST_F(StylisedEffects, OnPixelsEveryKernelGivesTheSameBitsOnOneThreadAndOnThePool) {
    // Half a second in: the animated flow is mid-phase.
    player.tick();
    engine::RenderTexture big(96, 64, 0);
    ASSERT_TRUE(big.Create());
    fillRamp(big);
    engine::Texture2D tex("noise", 8, 8);
    engine::DecodedImage image;
    image.width = 8;
    image.height = 8;
    image.rgba.resize(8 * 8 * 4);
    // 8 * 8 * 4 is 256 bytes, and 37 shares no factor with 256, so each byte value from 0 to 255
    // occurs exactly once.
    for (std::size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = static_cast<uint8_t>((i * 37) % 256);
    tex.SetImage(std::move(image));
    struct Pass {
        const char* shader;
        int pass;
    };
    // Line has one pass for each direction, listed apart; -1 runs all of a shader's passes, as
    // BulletTime is drawn by its renderer.
    const Pass passes[] = {{"BrokenGlass", 0},
                           {"BulletTime", -1},
                           {"ColorDichotomization", 0},
                           {"ColorGradientMapping", 0},
                           {"Line", 0},
                           {"Line", 1},
                           {"Line", 2},
                           {"QKBlackWhite", 0},
                           {"QKDarken", 0},
                           {"RGSplit", 0},
                           {"Flowmap", 0}};
    for (const Pass& p : passes) {
        SCOPED_TRACE(testing::Message() << p.shader << " pass " << p.pass);
        engine::Material m(std::string("Hidden/PostProcessing/Else/") + p.shader);
        // One set of properties and keywords serves all the shaders in the table, with values
        // picked to give a visible effect. A shader added to the table needs its own properties
        // added here too.
        m.SetVector("_Params", {0.6f, 0.3f, 0.4f, 0.9f});
        m.SetVector("_OriginPos", {0, 0, 0, 0.4f});
        m.SetFloat("_BlurPower", 0.3f);
        m.SetInt("_BlurQuality", 6);
        m.SetColor("_BulletTimeColor", {1, 0.5f, 0.5f, 1});
        m.SetColor("_Color1", {0, 0, 0.5f, 1});
        m.SetColor("_Color2", {1, 1, 0, 1});
        m.SetFloat("_Threshold", 0.4f);
        m.SetFloat("_Smoothness", 0.2f);
        m.SetVector("_Positions", {0.3f, 0.5f, 0.8f, 0});
        m.SetVector("_Transition", {0.2f, 0.7f, 0, 0});
        m.SetFloat("_Slope", 1.5f);
        m.SetColor("_AddColor", {1, 0.8f, 0.6f, 0.7f});
        m.SetVector("_RBAmplitude", {0.05f, 0.01f, -0.04f, 0});
        m.SetFloat("_Intensity", 0.8f);
        m.SetFloat("_UVOffsetScale", 2);
        m.SetFloat("_Speed", 0.7f);
        m.EnableKeyword("_ANIMATE_ON");
        m.EnableKeyword("_PAN_FLOWMAP_ON");
        // Lines shown whatever the clock says (without it they show half of each period): narrow cells
        // that all pass the threshold, so the picture changes whatever the hash draws.
        m.EnableKeyword("USING_FREQUENCY_INFINITE");
        // Has to come after the general _Params above, which it replaces for this one shader.
        if (std::string(p.shader) == "Line") m.SetVector("_Params", {0.05f, -1, 0, 0});
        m.SetVector("_FlowmapUVSpeed", {0.1f, 0.2f, 0, 0});
        for (const char* t : {"_BumpTex", "_NoiseTex", "_Flowmap"}) m.SetTexture(t, &tex);
        engine::RenderTexture one(96, 64, 0), pool(96, 64, 0);
        ASSERT_TRUE(one.Create());
        ASSERT_TRUE(pool.Create());
        engine::CommandBuffer cmd;
        cmd.Blit(&big, &one, &m, p.pass);
        engine::ScriptableRenderContext single;
        // Limits this context to one thread; the second context below is left at its default.
        single.threads = 1;
        single.ExecuteCommandBuffer(cmd);
        // Without this the second run would draw into the first target again as well.
        cmd.Clear();
        cmd.Blit(&big, &pool, &m, p.pass);
        engine::ScriptableRenderContext context;
        context.ExecuteCommandBuffer(cmd);
        // Must stop the test on failure, because memcmp below reads as many bytes as the first
        // picture has.
        ASSERT_EQ(one.pixels().size(), pool.pixels().size());
        // Compares the bits and not the values: 0 and -0 count as different, and equal NaN
        // patterns as the same, which == would judge the other way round.
        EXPECT_EQ(std::memcmp(one.pixels().data(), pool.pixels().data(), one.pixels().size() * sizeof(float)),
                  0);
        // A kernel that merely copied its source would pass the thread comparison without proving
        // anything.
        EXPECT_NE(std::memcmp(one.pixels().data(), big.pixels().data(), one.pixels().size() * sizeof(float)),
                  0)
            << "the effect changes the picture";
    }
}

TEST_F(StylisedEffects, OnPixelsAFlowOffsetThatIsNotANumberReadsNothing) {
    engine::Texture2D flow("flow", 2, 2);
    engine::DecodedImage image;
    image.width = image.height = 2;
    image.rgba.assign(16, 200);
    flow.SetImage(std::move(image));
    fillRamp(src);
    engine::Material m("Hidden/PostProcessing/Else/Flowmap");
    m.SetTexture("_Flowmap", &flow);
    // Any arithmetic with NaN gives NaN, so the source coordinates are NaN at each pixel.
    // Converting such a value to an integer index is undefined in C++, so the sampler has to deal
    // with it before it indexes.
    m.SetFloat("_UVOffsetScale", std::nanf(""));
    engine::CommandBuffer cmd;
    cmd.Blit(&src, &dst, &m, 0);
    engine::ScriptableRenderContext context;
    context.ExecuteCommandBuffer(cmd);
    // The ramp has alpha 1 everywhere, so a zero in the alpha channel too shows that no source
    // texel was read.
    for (float f : dst.pixels()) EXPECT_EQ(f, 0.0f);
}

// An 8-bit alpha flow map reads as (0, 0, 0, a), within its one byte a texel: the same picture as
// a four-channel map of those texels, through the row form and through the pixel function.
TEST_F(StylisedEffects, OnPixelsAnAlphaFlowMapReadsAsBlackWithItsAlpha) {
    engine::RenderTexture picture(40, 24, 0);
    ASSERT_TRUE(picture.Create());
    fillRamp(picture);
    // The four-channel map starts as zeros, so writing just the alpha bytes gives the (0, 0, 0, a)
    // texels.
    std::vector<uint8_t> alpha(5 * 3), rgba(5 * 3 * 4, 0);
    // The values run from 40 to 40 + 13 * 14 = 222, so none wraps round in a byte. The chained
    // assignment stores the same byte in both maps.
    for (std::size_t i = 0; i < alpha.size(); ++i)
        rgba[i * 4 + 3] = alpha[i] = static_cast<uint8_t>(40 + 13 * i);
    engine::Texture2D a("alpha", 5, 3, engine::TextureFormat::Alpha8), four("four", 5, 3);
    ASSERT_TRUE(a.LoadRawTextureData(alpha));
    ASSERT_TRUE(four.LoadRawTextureData(rgba));
    // Returns a copy of the pixels, because the target is a local of the lambda. Apart from the
    // flow map and the thread count, the calls draw with the same settings.
    auto draw = [&](engine::Texture& flow, unsigned threads) {
        engine::Material m("Hidden/PostProcessing/Else/Flowmap");
        m.SetFloat("_UVOffsetScale", 1);
        m.EnableKeyword("_RG_ONLY");
        m.SetTexture("_Flowmap", &flow);
        engine::RenderTexture out(40, 24, 0);
        EXPECT_TRUE(out.Create());
        engine::CommandBuffer cmd;
        cmd.Blit(&picture, &out, &m, 0);
        engine::ScriptableRenderContext context;
        context.threads = threads;
        context.ExecuteCommandBuffer(cmd);
        return out.pixels();
    };
    const auto want = draw(four, 1);
    EXPECT_EQ(draw(a, 1), want);
    EXPECT_EQ(draw(a, 0), want);
    // Guards against an empty comparison: if the flow had no effect, the two maps would agree
    // whatever was read from them.
    EXPECT_NE(want, picture.pixels()) << "the flow moves the picture";
    // The pixel function alone, at one texel centre.
    engine::Material m("Hidden/PostProcessing/Else/Flowmap");
    m.SetFloat("_UVOffsetScale", 1);
    m.EnableKeyword("_RG_ONLY");
    m.SetTexture("_Flowmap", &a);
    engine::ScriptableRenderContext context;
    const engine::KernelInput input(m, context, engine::SampledImage::of(&picture), 40, 24);
    // Find gives the shader's kernels by pass. Entry 0 called with the input makes the pixel
    // function, which takes u and v; (10.5 / 40, 7.5 / 24) is the centre of pixel (10, 7).
    const Color c = (*engine::ShaderKernels::Find(m.shader))[0](input)(10.5f / 40, 7.5f / 24);
    // The same pixel in the picture drawn above: (7 * 40 + 10) * 4 = 1160.
    const float* w = &want[(7 * 40 + 10) * 4];
    EXPECT_EQ(c.r, w[0]);
    EXPECT_EQ(c.g, w[1]);
}

// The flow map draws through a row form: the same bits as its pixel function, over clamped,
// repeating, mirrored and point-filtered sources, byte and float flow maps, still and animated,
// panned forwards and backwards, with and without the blue channel, on one thread and on the pool.
TEST_F(StylisedEffects, OnPixelsTheFlowMapsRowFormGivesItsPixelFunctionsBits) {
    using Wrap = engine::TextureWrapMode;
    using Filter = engine::FilterMode;
    // One combination of source and flow map. floatFlow picks the float render texture over the
    // byte texture, and panU is the horizontal pan speed, whose sign sets the direction.
    struct Case {
        int width, height;
        Wrap sourceWrap;
        Filter sourceFilter, flowFilter;
        bool floatFlow, animate, pan, rgOnly;
        float panU;
    };
    // Widths 64 and 97 and heights 32 and 61 mix even sizes with odd ones, so a form that works in
    // blocks of pixels is also tried with a remainder at the end of the row.
    const Case cases[] = {
        {64, 32, Wrap::Clamp, Filter::Bilinear, Filter::Bilinear, false, true, true, false, 0.1f},
        {97, 61, Wrap::Clamp, Filter::Bilinear, Filter::Bilinear, false, false, true, false, -0.3f},
        {64, 61, Wrap::Clamp, Filter::Bilinear, Filter::Point, false, true, false, false, 0},
        {97, 32, Wrap::Repeat, Filter::Bilinear, Filter::Bilinear, false, true, true, true, 0.4f},
        {64, 32, Wrap::Mirror, Filter::Bilinear, Filter::Bilinear, false, true, true, false, -0.2f},
        {97, 61, Wrap::Clamp, Filter::Point, Filter::Bilinear, false, true, true, false, 0.2f},
        {64, 61, Wrap::Clamp, Filter::Bilinear, Filter::Bilinear, true, true, true, false, -0.7f},
        {97, 32, Wrap::Repeat, Filter::Bilinear, Filter::Point, true, false, true, true, 0.3f},
    };
    player.tick();  // half a second in: the animated flow is mid-phase
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", float flow " << c.floatFlow
                                        << ", animated " << c.animate << ", pan " << c.panU);
        engine::RenderTexture picture(c.width, c.height, 0);
        ASSERT_TRUE(picture.Create());
        fillRamp(picture);
        // Wrap and filter modes are set before the picture is wrapped as a sampled image for the
        // pixel function, so both ways of drawing see the same modes.
        picture.wrapMode = c.sourceWrap;
        picture.filterMode = c.sourceFilter;
        engine::Texture2D bytes("flow", 11, 7);
        engine::DecodedImage image;
        image.width = 11;
        image.height = 7;
        image.rgba.resize(11 * 7 * 4);
        // 11 * 7 * 4 is 308 bytes, so the pattern starts over after 256. The odd map size does not
        // divide the picture's, which puts most samples between texels.
        for (std::size_t i = 0; i < image.rgba.size(); ++i)
            image.rgba[i] = static_cast<uint8_t>((i * 37) % 256);
        bytes.SetImage(std::move(image));
        engine::RenderTexture floats(13, 9, 0);
        ASSERT_TRUE(floats.Create());
        // The remainder runs from 0 to 100, so the floats cover 0 to 1 with both ends included.
        for (std::size_t i = 0; i < floats.pixels().size(); ++i)
            floats.pixels()[i] = static_cast<float>((i * 53) % 101) / 100.0f;
        // The cast gives both branches the common base type, which the conditional operator needs
        // in order to yield a reference.
        engine::Texture& flow = c.floatFlow ? static_cast<engine::Texture&>(floats) : bytes;
        flow.filterMode = c.flowFilter;
        engine::Material m("Hidden/PostProcessing/Else/Flowmap");
        m.SetFloat("_UVOffsetScale", 3);
        m.SetFloat("_Speed", 0.7f);
        if (c.animate) m.EnableKeyword("_ANIMATE_ON");
        if (c.pan) m.EnableKeyword("_PAN_FLOWMAP_ON");
        if (c.rgOnly) m.EnableKeyword("_RG_ONLY");
        m.SetVector("_FlowmapUVSpeed", {c.panU, 0.2f, 0, 0});
        m.SetTexture("_Flowmap", &flow);

        engine::ScriptableRenderContext context;
        const engine::KernelInput input(m, context, engine::SampledImage::of(&picture), c.width, c.height);
        const engine::PixelFunction pixel = (*engine::ShaderKernels::Find(m.shader))[0](input);
        // The reference picture, filled pixel by pixel through the pixel function alone, with no
        // command buffer or row form involved.
        std::vector<float> want(static_cast<std::size_t>(c.width) * c.height * 4);
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // Both results are compared bit for bit, so the centre is worked out with one
                // float division; a reciprocal multiplied in instead could round the last bit
                // differently.
                const Color o = pixel((static_cast<float>(x) + 0.5f) / static_cast<float>(c.width),
                                      (static_cast<float>(y) + 0.5f) / static_cast<float>(c.height));
                float* p = &want[(static_cast<std::size_t>(y) * c.width + x) * 4];
                p[0] = o.r, p[1] = o.g, p[2] = o.b, p[3] = o.a;
            }
        // One thread first, then 0, which leaves the choice to the pool. Each run gets a fresh
        // target and context, so nothing carries over.
        for (unsigned threads : {1u, 0u}) {
            engine::RenderTexture out(c.width, c.height, 0);
            ASSERT_TRUE(out.Create());
            engine::CommandBuffer cmd;
            cmd.Blit(&picture, &out, &m, 0);
            engine::ScriptableRenderContext run;
            run.threads = threads;
            run.ExecuteCommandBuffer(cmd);
            ASSERT_EQ(out.pixels().size(), want.size());
            EXPECT_EQ(std::memcmp(out.pixels().data(), want.data(), want.size() * sizeof(float)), 0)
                << "threads " << threads;
        }
    }
}

}  // namespace
}  // namespace QKPostProcessing
