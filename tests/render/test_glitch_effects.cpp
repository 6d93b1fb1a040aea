// The glitch family on recorded operations: the values, keywords and passes each sends, the running
// time and its wrap, the random frequency (held by the line block, drawn per call by the others),
// the digital stripes' repaints and texels (seeded); then on pixels: identity at zero strength and
// the same bits on one thread and on the pool.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "render/postprocessing/GlitchEffects.h"
#include "tests/render/EffectFixture.h"

namespace QKPostProcessing {
namespace {

using engine::CommandOp;
using engine::Vector4;

// Checks the glitch effects by recording render calls and reading the blit's material, pass and
// keywords, then by rendering a small picture. on<T>() supplies the settings, make() builds a
// renderer by name, and record() runs it into a command buffer from which blitOf() picks the blit.
// Some renderers keep state between calls, such as a running time, a held random frequency or a
// noise texture; the tests of that state build the concrete type and read its fields across
// several record() calls. player.tick() advances frame time and frame count, and tests that replay
// or count random draws seed the generator first.
class GlitchEffects : public testing_support::EffectFixture {};

// One table entry: the effect, the change to its settings and what the blit must then carry. The
// name leaves out the Glitch prefix because it also ends the shader path; the test adds the prefix
// for component and renderer names. Vectors that a row does not list are not compared.
struct Row {
    const char* name;
    std::function<void(GlitchEffects&)> set;
    // Expected values given the renderer's state after the call.
    std::function<std::vector<std::pair<std::string, Vector4>>(AbstractVolumeRenderer&)> vectors;
    int pass;
    std::vector<std::string> on = {}, off = {};  // keywords
};

TEST_F(GlitchEffects, EachSendsItsRowKeywordsAndPass) {
    player.tick();  // a frame time to advance by
    const float dt = engine::Time::deltaTime();
    ASSERT_GT(dt, 0);
    // The running time starts at 1 and the frame time is added before it is sent, so the first
    // call already carries 1 + dt. With dt = 0.02, t1 is 1.02 and the line block's t1 * 0.8 * 0.2
    // is 0.1632.
    const float t1 = 1 + dt;  // the running time after the first call
    const std::string inf = "USING_FREQUENCY_INFINITE";
    using V = std::vector<std::pair<std::string, Vector4>>;
    // In the line block rows the first number of _Params is the frequency in use. It is 0 in the
    // default row, whose random value is not yet drawn on a first call, and 7 where the Infinite
    // interval takes it from the setting. Infinite is also the one interval type that turns the
    // keyword on; Random and Periodic leave it off.
    const Row rows[] = {
        {"AnalogNoise", [](GlitchEffects& t) { t.on<GlitchAnalogNoise>(); },
         [t1](AbstractVolumeRenderer&) {
             return V{{"_Params", {0.5f, 0, 0.8f, t1}}};
         },
         -1},
        {"ImageBlock", [](GlitchEffects& t) { t.on<GlitchImageBlock>(); },
         [t1](AbstractVolumeRenderer&) {
             return V{{"_Params", {t1 * 0.5f, 1, 0, 0}},
                      {"_Params2", {9, 9, 5, 5}},
                      {"_Params3", {0.5f, 8, 4, 0}}};
         },
         0},
        {"ImageBlock", [](GlitchEffects& t) { t.on<GlitchImageBlock>()->BlockVisualizeDebug.Override(true); },
         [](AbstractVolumeRenderer&) { return V{}; }, 1},
        {"LineBlock",
         [](GlitchEffects& t) { t.on<GlitchLineBlock>(); },
         [t1](AbstractVolumeRenderer&) {
             return V{{"_Params", {0, t1 * 0.8f * 0.2f, 0.5f, 0}}, {"_Params2", {1, 1, 1, 0}}};
         },
         0,
         {},
         {inf}},
        {"LineBlock",
         [](GlitchEffects& t) {
             auto* s = t.on<GlitchLineBlock>();
             s->intervalType.Override(IntervalType::Periodic);
             s->frequency.Override(5);
             // The width is sent as a reciprocal: 4 becomes the 0.25 in _Params2.
             s->LinesWidth.Override(4);
             s->blockDirection.Override(Direction::Slope);
         },
         [](AbstractVolumeRenderer&) {
             return V{{"_Params2", {1, 0.25f, 1, 0}}};
         },
         2,
         {},
         {inf}},
        {"LineBlock",
         [](GlitchEffects& t) {
             auto* s = t.on<GlitchLineBlock>();
             s->intervalType.Override(IntervalType::Infinite);
             s->frequency.Override(7);
         },
         [t1](AbstractVolumeRenderer&) {
             return V{{"_Params", {7, t1 * 0.8f * 0.2f, 0.5f, 0}}};
         },
         0,
         {inf}},
        {"RGBSplit", [](GlitchEffects& t) { t.on<GlitchRGBSplit>()->Speed.Override(3); },
         [t1](AbstractVolumeRenderer&) {
             return V{{"_Params", {0, 0, 3, 0}}, {"_Params2", {t1, 1, 1, 0}}};
         },
         -1},
        {"ScanLineJitter",
         [](GlitchEffects& t) { t.on<GlitchScanLineJitter>()->JitterIndensity.Override(1); },
         [](AbstractVolumeRenderer&) {
             // Together with the next row this fixes both ends of the strength: the first number
             // goes from 0.005 at 0 to 0.105 at 1, while the second goes the other way, from 1 to
             // 0.
             return V{{"_Params", {0.105f, 0, 0, 0}}};
         },
         0,
         {},
         {inf}},
        {"ScanLineJitter",
         [](GlitchEffects& t) {
             auto* s = t.on<GlitchScanLineJitter>();
             s->JitterIndensity.Override(0);
             s->intervalType.Override(IntervalType::Periodic);
             s->frequency.Override(12);
             s->JitterDirection.Override(Direction::Vertical);
         },
         [](AbstractVolumeRenderer&) {
             return V{{"_Params", {0.005f, 1, 12, 0}}};
         },
         1,
         {},
         {inf}},
        {"ScreenJump", [](GlitchEffects& t) { t.on<GlitchScreenJump>()->ScreenJumpIndensity.Override(0.5f); },
         [dt](AbstractVolumeRenderer&) {
             // The jump time starts at 0, unlike the running time, and a call adds dt * strength *
             // 9.8. With dt = 0.02 and strength 0.5 that is 0.098.
             return V{{"_Params", {0.5f, dt * 0.5f * 9.8f, 0, 0}}};
         },
         1},
        {"ScreenShake",
         [](GlitchEffects& t) {
             auto* s = t.on<GlitchScreenShake>();
             s->ScreenShakeIndensity.Override(1);
             s->ScreenShakeDirection.Override(Direction::Slope);
         },
         [](AbstractVolumeRenderer&) { return V{}; }, 2},
        {"TileJitter",
         [](GlitchEffects& t) { t.on<GlitchTileJitter>(); },
         [](AbstractVolumeRenderer&) {
             return V{{"_Params", {5, 10, 35, 0}}};
         },
         1,
         {"JITTER_DIRECTION_HORIZONTAL"},
         {inf}},
        {"TileJitter",
         [](GlitchEffects& t) {
             auto* s = t.on<GlitchTileJitter>();
             // The two directions act on different things: splitting selects the pass and jitter
             // selects the keyword. Here Horizontal splitting gives pass 0 and Vertical jitter
             // leaves the keyword off, while the default row has pass 1 with the keyword on.
             s->splittingDirection.Override(Direction::Horizontal);
             s->jitterDirection.Override(Direction::Vertical);
         },
         [](AbstractVolumeRenderer&) { return V{}; },
         0,
         {},
         {"JITTER_DIRECTION_HORIZONTAL"}},
        {"TileJitter",
         [](GlitchEffects& t) { t.on<GlitchTileJitter>()->splittingDirection.Override(Direction::Slope); },
         [](AbstractVolumeRenderer&) { return V{}; }, 1},
        {"WaveJitter", [](GlitchEffects& t) { t.on<GlitchWaveJitter>(); },
         [](AbstractVolumeRenderer&) {
             return V{{"_Params", {0, 20, 0.25f, 1}}, {"_Resolution", {1920, 1080, 0, 0}}};
         },
         0},
        {"WaveJitter",
         [](GlitchEffects& t) {
             auto* s = t.on<GlitchWaveJitter>();
             // Replaces the 1920x1080 of the row above with the setting's own 640x480 in
             // _Resolution.
             s->customResolution.Override(true);
             s->jitterDirection.Override(Direction::Vertical);
         },
         [](AbstractVolumeRenderer&) {
             return V{{"_Resolution", {640, 480, 0, 0}}};
         },
         1},
    };
    for (const Row& row : rows) {
        const std::string component = std::string("Glitch") + row.name;
        SCOPED_TRACE(component);
        row.set(*this);
        auto r = make(component + "Renderer");
        ASSERT_NE(r, nullptr);
        // rfind with position 0 can match only at the start of the string, so a result of 0 means
        // that the menu path begins with the glitch group.
        EXPECT_EQ(r->menu()->menu.rfind(VolumeDefine::Glitch, 0), 0u);
        EXPECT_EQ(r->menu()->shader, std::string("Hidden/PostProcessing/Glitch/") + row.name);
        // Held in a variable because the pointer from blitOf is used down to the keyword checks.
        const engine::CommandBuffer cmd = record(*r);
        ASSERT_EQ(cmd.ops().size(), 3u);
        EXPECT_EQ(cmd.ops().front().name, component);
        EXPECT_EQ(cmd.ops().back().name, component);
        const CommandOp* blit = blitOf(cmd);
        ASSERT_NE(blit, nullptr);
        EXPECT_EQ(blit->pass, row.pass);
        for (const auto& [n, v] : row.vectors(*r))
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(blit->material->GetVector(n)[i], v[i], 1e-5f) << n << "[" << i << "]";
        for (const auto& k : row.on) EXPECT_TRUE(blit->material->IsKeywordEnabled(k)) << k;
        for (const auto& k : row.off) EXPECT_FALSE(blit->material->IsKeywordEnabled(k)) << k;
    }
    // The shake strength is sent as a float, which the table of vectors cannot express. Full
    // strength arrives as 0.25.
    on<GlitchScreenShake>()->ScreenShakeIndensity.Override(1);
    auto shake = make("GlitchScreenShakeRenderer");
    EXPECT_FLOAT_EQ(blitOf(record(*shake))->material->GetFloat("_ScreenShake"), 0.25f);
}

// The running time of each member that keeps one: from 1, per call, exactly 0 past 100.
template <class Setting, class Renderer>
void runningTimeWraps(GlitchEffects& t) {
    SCOPED_TRACE(Renderer::PROFILER_TAG);
    t.on<Setting>();
    // The concrete type, not one from make(), because TimeX is read and written directly below.
    Renderer r;
    r.Init();
    EXPECT_FLOAT_EQ(r.TimeX, 1);
    // No tick happens inside this function, so one dt holds for all of its calls.
    const float dt = engine::Time::deltaTime();
    t.record(r);
    t.record(r);
    EXPECT_FLOAT_EQ(r.TimeX, 1 + 2 * dt) << "once per render call";
    // Half a step below the limit, so the next call reaches 100 + dt / 2. The value then drops to
    // exactly 0 and the excess is discarded, which is why the call after that gives dt and not dt
    // plus a remainder or the starting 1.
    r.TimeX = 100 - dt / 2;
    t.record(r);
    EXPECT_EQ(r.TimeX, 0);
    t.record(r);
    EXPECT_FLOAT_EQ(r.TimeX, dt);
}

TEST_F(GlitchEffects, RunningTimeStartsAtOneAndDropsToZeroPastAHundred) {
    // Without a frame time above 0, the value set just below 100 would never be carried past it.
    player.tick();
    runningTimeWraps<GlitchAnalogNoise, GlitchAnalogNoiseRenderer>(*this);
    runningTimeWraps<GlitchImageBlock, GlitchImageBlockRenderer>(*this);
    runningTimeWraps<GlitchLineBlock, GlitchLineBlockRenderer>(*this);
    runningTimeWraps<GlitchRGBSplit, GlitchRGBSplitRenderer>(*this);

    auto* jump = on<GlitchScreenJump>();
    jump->ScreenJumpIndensity.Override(1);
    GlitchScreenJumpRenderer r;
    r.Init();
    // Since 0.1 / 9.8 is about 0.0102, a frame time above that many seconds carries this past 100,
    // where a wrap like that of TimeX would show.
    r.ScreenJumpTime = 99.9f;
    record(r);
    EXPECT_FLOAT_EQ(r.ScreenJumpTime, 99.9f + engine::Time::deltaTime() * 9.8f)
        << "the jump time never wraps";
}

TEST_F(GlitchEffects, LineBlockHoldsItsRandomFrequencyWhileTheOthersDrawEveryCall) {
    // Draws are detected by a change of value, so two equal draws in a row would go unnoticed. The
    // fixed seed makes the sequence the same on each run.
    engine::Random::InitState(7);
    auto* s = on<GlitchLineBlock>();
    s->frequency.Override(5);
    GlitchLineBlockRenderer r;
    r.Init();
    std::vector<int> draws;
    float last = r.randomFrequency;
    for (int call = 1; call <= 20; ++call) {
        record(r);
        if (r.randomFrequency != last) draws.push_back(call);
        EXPECT_GE(r.randomFrequency, 0);
        EXPECT_LE(r.randomFrequency, 5);
        last = r.randomFrequency;
    }
    // The sequence fits a counter that is compared before it is raised: calls 1 to 6 take it from
    // 0 to 6, and call 7 finds 6 above the frequency of 5, draws, starts over and leaves 1. Six
    // calls later it stands above 5 again, hence 13 and 19.
    EXPECT_EQ(draws, (std::vector<int>{7, 13, 19})) << "the 7th call, then every 6th";

    s->frequency.Override(0);
    GlitchLineBlockRenderer zero;
    zero.Init();
    record(zero);
    // The same rule at its lower end: call 1 finds 0, which is not above 0, and leaves 1. Call 2
    // finds 1, draws, starts over and leaves 1 again.
    EXPECT_EQ(zero.frameCount, 1);
    record(zero);
    EXPECT_EQ(zero.frameCount, 1) << "the first draw on the second call";
    EXPECT_EQ(zero.randomFrequency, 0);

    auto* scan = on<GlitchScanLineJitter>();
    scan->frequency.Override(10);
    GlitchScanLineJitterRenderer every;
    every.Init();
    // Taken before the first call, so that the first draw counts as a change too and ten calls can
    // reach ten.
    float before = every.randomFrequency;
    int changes = 0;
    for (int call = 0; call < 10; ++call) {
        const auto cmd = record(every);
        // The value sent in z is the one the renderer keeps, so counting changes of the field also
        // counts changes of what is sent.
        EXPECT_FLOAT_EQ(blitOf(cmd)->material->GetVector("_Params").z, every.randomFrequency);
        changes += every.randomFrequency != before;
        before = every.randomFrequency;
        EXPECT_LE(every.randomFrequency, 10);
    }
    EXPECT_EQ(changes, 10) << "a new value on every call";
    scan->frequency.Override(0);
    record(every);
    EXPECT_EQ(every.randomFrequency, 0) << "frequency 0 draws 0";
}

TEST_F(GlitchEffects, DigitalStripesRepaintOnMultiplesOfTheirFrequency) {
    auto* s = on<GlitchDigitalStripe>();
    GlitchDigitalStripeRenderer r;
    r.Init();
    while (engine::Time::frameCount() % 3 != 1) player.tick();
    // The loop above stops one frame past a multiple of 3, so this first render falls between
    // repaints and there is no texture to bind yet.
    auto cmd = record(r);
    EXPECT_EQ(r._noiseTexture, nullptr);
    EXPECT_EQ(blitOf(cmd)->material->GetTexture("_NoiseTex"), nullptr) << "unset before the first repaint";
    EXPECT_FALSE(blitOf(cmd)->material->IsKeywordEnabled("NEED_TRASH_FRAME"));
    std::vector<long long> repaints;
    const engine::Texture2D* previous = nullptr;
    // From remainder 1 the seven ticks give the remainders 2, 0, 1, 2, 0, 1, 2, which contain two
    // multiples of 3.
    for (int i = 0; i < 7; ++i) {
        player.tick();
        cmd = record(r);
        // A repaint shows as a different texture object. Storing the remainder instead of the
        // frame count keeps the expected list independent of the frame on which the test began.
        if (r._noiseTexture.get() != previous) repaints.push_back(engine::Time::frameCount() % 3);
        previous = r._noiseTexture.get();
        if (previous) {
            EXPECT_EQ(blitOf(cmd)->material->GetTexture("_NoiseTex"), previous);
        }
    }
    EXPECT_EQ(repaints, (std::vector<long long>{0, 0})) << "two repaints, both on multiples of 3";

    s->needStripColorAdjust.Override(true);
    s->StripColorAdjustIndensity.Override(4);
    s->intensity.Override(0.5f);
    // No tick since the loop, so this frame has remainder 2 and is not a repaint frame; the colour
    // adjustment must reach the material all the same.
    cmd = record(r);
    const engine::Material& m = *blitOf(cmd)->material;
    EXPECT_TRUE(m.IsKeywordEnabled("NEED_TRASH_FRAME"));
    EXPECT_EQ(m.GetColor("_StripColorAdjustColor"), (engine::Color{0.1f, 0.1f, 0.1f, 1}));
    EXPECT_FLOAT_EQ(m.GetFloat("_StripColorAdjustIndensity"), 4);
    EXPECT_FLOAT_EQ(m.GetFloat("_Indensity"), 0.5f);
}

TEST_F(GlitchEffects, DigitalStripeTexelsFollowTheSeededDraws) {
    struct Case {
        int w, h;
        float stripe;
        int expectW, expectH;
    };
    // The sizes 1000 and 1 end up at 256 and 8, while 9 and 31 pass unchanged. The stripe length
    // sets how long a colour lasts: at 0 nearly every texel gets a new one, at 0.99 about one in a
    // hundred.
    const Case cases[] = {
        {20, 20, 0.89f, 20, 20}, {20, 20, 0.99f, 20, 20}, {1000, 1, 0.5f, 256, 8}, {9, 31, 0, 9, 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " stripe " << c.stripe);
        auto* s = on<GlitchDigitalStripe>();
        // Any frame count is a multiple of 1, so the first render paints on whichever frame the
        // test stands.
        s->frequncy.Override(1);
        s->noiseTextureWidth.Override(c.w);
        s->noiseTextureHeight.Override(c.h);
        s->stripeLength.Override(c.stripe);
        GlitchDigitalStripeRenderer r;
        r.Init();
        // Seeded after Init and directly before the render, so that the replay below can start
        // from the same state.
        engine::Random::InitState(42);
        record(r);
        ASSERT_NE(r._noiseTexture, nullptr);
        const engine::Texture2D& t = *r._noiseTexture;
        ASSERT_EQ(t.width, c.expectW) << "the size kept in the parameter's range";
        ASSERT_EQ(t.height, c.expectH);
        EXPECT_EQ(t.filterMode, engine::FilterMode::Point);
        EXPECT_EQ(t.wrapMode, engine::TextureWrapMode::Clamp);
        EXPECT_EQ(t.mipmapCount, 1);
        // The same draws again: a start colour, then one value before each texel.
        engine::Random::InitState(42);
        // Uses the RandomColor helper and rounds each channel to a byte. The evaluation order
        // matters: the start colour has to be drawn before the loop draws anything.
        auto colour = [] {
            const engine::Color k = VolumeUtility::RandomColor();
            auto q = [](float x) { return static_cast<uint8_t>(std::lround(x * 255)); };
            return std::array<uint8_t, 4>{q(k.r), q(k.g), q(k.b), q(k.a)};
        };
        std::array<uint8_t, 4> current = colour();
        int runsAcrossRows = 0;
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x) {
                // A value is drawn even when the colour is kept, and a colour is drawn on top of
                // it only on renewal. Changing either would shift all later texels. With 0.89,
                // values above 0.89 renew the colour, about 11 texels in 100.
                const bool renew = c.stripe < engine::Random::value();
                if (renew)
                    current = colour();
                else if (x == 0 && y > 0)
                    ++runsAcrossRows;
                const std::size_t i = (static_cast<std::size_t>(y) * t.width + x) * 4;
                for (int k = 0; k < 4; ++k)
                    ASSERT_EQ(t.pixels()[i + k], current[k]) << x << "," << y << " ch " << k;
            }
        // The colour is not reset at the end of a row. At 0.99 the 400 texels bring about four
        // renewals, so most of the 19 later rows begin in the middle of a run.
        if (c.stripe == 0.99f) {
            EXPECT_GT(runsAcrossRows, 10) << "long runs carry over onto the next row";
        }
    }
}

TEST_F(GlitchEffects, OnPixelsZeroStrengthIsTheIdentityAndThreadsAgree) {
    player.tick();
    // The screen gets the picture's size, so that sizes taken from the screen agree with what is
    // rendered.
    engine::Screen::setResolution(37, 23);
    engine::RenderTexture picture(37, 23, 0);
    paint(picture);
    struct Case {
        const char* name;
        std::function<void(GlitchEffects&)> set;
        bool identity;
    };
    // The identity rows rely on default strengths or set the strength to 0. The digital stripe
    // repaints on any frame here, so its identity does not come from a texture that is still
    // unset. The later rows raise a strength, or switch on the debug view, and must change the
    // picture.
    const Case cases[] = {
        {"AnalogNoise", [](GlitchEffects& t) { t.on<GlitchAnalogNoise>(); }, true},
        {"DigitalStripe", [](GlitchEffects& t) { t.on<GlitchDigitalStripe>()->frequncy.Override(1); }, true},
        {"ImageBlock", [](GlitchEffects& t) { t.on<GlitchImageBlock>(); }, true},
        {"LineBlock", [](GlitchEffects& t) { t.on<GlitchLineBlock>(); }, true},
        {"RGBSplit", [](GlitchEffects& t) { t.on<GlitchRGBSplit>(); }, true},
        {"ScanLineJitter",
         [](GlitchEffects& t) {
             auto* s = t.on<GlitchScanLineJitter>();
             s->intervalType.Override(IntervalType::Infinite);
             s->JitterIndensity.Override(0);
         },
         true},
        {"ScreenJump", [](GlitchEffects& t) { t.on<GlitchScreenJump>(); }, true},
        {"ScreenShake", [](GlitchEffects& t) { t.on<GlitchScreenShake>(); }, true},
        {"TileJitter",
         [](GlitchEffects& t) {
             auto* s = t.on<GlitchTileJitter>();
             s->intervalType.Override(IntervalType::Infinite);
             s->amount.Override(0);
         },
         true},
        {"WaveJitter",
         [](GlitchEffects& t) {
             auto* s = t.on<GlitchWaveJitter>();
             s->intervalType.Override(IntervalType::Infinite);
             s->amount.Override(0);
         },
         true},
        {"AnalogNoise", [](GlitchEffects& t) { t.on<GlitchAnalogNoise>()->NoiseFading.Override(1); }, false},
        {"DigitalStripe",
         [](GlitchEffects& t) {
             auto* s = t.on<GlitchDigitalStripe>();
             s->frequncy.Override(1);
             s->intensity.Override(1);
             s->needStripColorAdjust.Override(true);
         },
         false},
        {"ImageBlock",
         [](GlitchEffects& t) {
             auto* s = t.on<GlitchImageBlock>();
             s->Fade.Override(1);
             s->Amount.Override(10);
             s->BlockLayer1_Indensity.Override(0);
             s->BlockLayer2_Indensity.Override(0);
         },
         false},
        {"ImageBlock", [](GlitchEffects& t) { t.on<GlitchImageBlock>()->BlockVisualizeDebug.Override(true); },
         false},
        {"LineBlock",
         [](GlitchEffects& t) {
             auto* s = t.on<GlitchLineBlock>();
             s->intervalType.Override(IntervalType::Infinite);
             s->Amount.Override(1);
             s->Offset.Override(13);
         },
         false},
        {"RGBSplit",
         [](GlitchEffects& t) {
             auto* s = t.on<GlitchRGBSplit>();
             s->Fading.Override(1);
             s->Amount.Override(1);
         },
         false},
        {"ScanLineJitter",
         [](GlitchEffects& t) {
             auto* s = t.on<GlitchScanLineJitter>();
             s->intervalType.Override(IntervalType::Infinite);
             s->JitterIndensity.Override(1);
         },
         false},
        {"ScreenJump",
         [](GlitchEffects& t) {
             auto* s = t.on<GlitchScreenJump>();
             s->ScreenJumpIndensity.Override(1);
             s->ScreenJumpDirection.Override(Direction::Horizontal);
         },
         false},
        {"TileJitter",
         [](GlitchEffects& t) {
             auto* s = t.on<GlitchTileJitter>();
             s->intervalType.Override(IntervalType::Infinite);
             s->amount.Override(100);
         },
         false},
        {"WaveJitter",
         [](GlitchEffects& t) {
             auto* s = t.on<GlitchWaveJitter>();
             s->intervalType.Override(IntervalType::Infinite);
             s->amount.Override(2);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(*this);
        auto r = make(std::string("Glitch") + c.name + "Renderer");
        const auto [one, pool] = runTwice(*r, picture);
        EXPECT_EQ(one, pool) << "the same bits on one thread and on the pool";
        // Identity allows 1e-5 per channel for rounding. The other branch compares whole pictures,
        // so a single differing channel is enough.
        if (c.identity)
            for (std::size_t i = 0; i < one.size(); ++i) ASSERT_NEAR(one[i], picture.pixels()[i], 1e-5f) << i;
        else
            EXPECT_NE(one, picture.pixels());
    }
}

}  // namespace
}  // namespace QKPostProcessing
