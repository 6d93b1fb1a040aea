// The edge detectors on recorded operations ("_Params" and the colours each sends, one blit with
// every pass), then on pixels: a flat picture gives no edge, a vertical step an edge in its column
// only, the same bits on one thread and on the pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

#include "render/postprocessing/EdgeEffects.h"
#include "tests/render/EffectFixture.h"

namespace QKPostProcessing {
namespace {

using engine::Color;
using engine::CommandOp;
using engine::Vector4;

// Tests the four edge detectors first on the commands they record and then on the pixels they
// produce. In each test on<T>() supplies the settings, make() builds the renderer by name, and
// record() or runTwice() runs it, so the overrides come before the run. runTwice() returns a
// one-thread result and a pool result, and runPixelForm() gives the reference for the row form.
// Roberts, Sobel and Scharr share a set of fields, while the neon variant has its own and lacks an
// edge colour.
class EdgeEffects : public testing_support::EffectFixture {};

TEST_F(EdgeEffects, EachSendsItsParamsAndColours) {
    struct Case {
        const char* name;
        // Takes the fixture as an argument, so the lambdas in the table need no capture and can
        // stand beside the expected values.
        std::function<void(EdgeEffects&)> set;
        // The neon variant sends width, brightness, fade; the others send width, fade and zeros.
        Vector4 params;
        std::optional<Color> edge;  // "_EdgeColor", absent for the neon variant
        Color background;
    };
    const Color white{1, 1, 1, 1}, black{0, 0, 0, 1};
    const Case cases[] = {
        {"Roberts", [](EdgeEffects& t) { t.on<EdgeDetectionRoberts>(); }, {0, 0, 0, 0}, black, white},
        {"Scharr", [](EdgeEffects& t) { t.on<EdgeDetectionScharr>(); }, {0, 1, 0, 0}, black, white},
        {"Sobel", [](EdgeEffects& t) { t.on<EdgeDetectionSobel>(); }, {0, 0, 0, 0}, black, white},
        {"RobertsNeon",
         [](EdgeEffects& t) { t.on<EdgeDetectionRobertsNeon>(); },
         {0, 1, 1, 0},
         std::nullopt,
         black},
        {"RobertsNeon",
         [](EdgeEffects& t) {
             auto* s = t.on<EdgeDetectionRobertsNeon>();
             // Overrides below the range are raised: width 0.01 becomes 0.05 and brightness 0.1
             // becomes 0.2, while fade 0.25 passes unchanged. The default width 0 is sent as it
             // is, although it lies below that lower limit.
             s->EdgeWidth.Override(0.01f);
             s->Brigtness.Override(0.1f);
             s->BackgroundFade.Override(0.25f);
             s->BackgroundColor.Override({0.1f, 0.2f, 0.3f, 1});
         },
         {0.05f, 0.2f, 0.25f, 0},
         std::nullopt,
         {0.1f, 0.2f, 0.3f, 1}},
        {"RobertsNeon",
         [](EdgeEffects& t) { t.on<EdgeDetectionRobertsNeon>()->EdgeWidth.Override(7); },
         {5, 1, 1, 0},
         std::nullopt,
         black},
        {"Sobel",
         [](EdgeEffects& t) {
             auto* s = t.on<EdgeDetectionSobel>();
             // Above the range: 6 is sent as 5, like the neon width of 7 in the case before.
             s->edgeWidth.Override(6);
             s->backgroundFade.Override(0.5f);
             s->edgeColor.Override({1, 0, 0, 1});
         },
         {5, 0.5f, 0, 0},
         Color{1, 0, 0, 1},
         white},
    };
    for (const Case& c : cases) {
        const std::string component = std::string("EdgeDetection") + c.name;
        SCOPED_TRACE(component);
        // The third neon case expects brightness 1 and fade 1 although the second set 0.2 and
        // 0.25, so on() has to start from default settings on each call.
        c.set(*this);
        auto r = make(component + "Renderer");
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->menu()->menu, std::string(VolumeDefine::EdgeDetection) + c.name);
        EXPECT_EQ(r->menu()->shader, std::string("Hidden/PostProcessing/EdgeDetection/") + c.name);
        const engine::CommandBuffer cmd = record(*r);
        // The blit sits between a first and a last operation that both carry the component's name.
        ASSERT_EQ(cmd.ops().size(), 3u);
        EXPECT_EQ(cmd.ops().front().name, component);
        EXPECT_EQ(cmd.ops().back().name, component);
        const CommandOp* blit = blitOf(cmd);
        ASSERT_NE(blit, nullptr);
        EXPECT_EQ(blit->pass, -1);
        const engine::Material& m = *blit->material;
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(m.GetVector("_Params")[i], c.params[i]) << i;
        EXPECT_EQ(m.GetColor("_BackgroundColor"), c.background);
        // A property that was not set reads as four zeros. An opaque black edge colour would read
        // as (0, 0, 0, 1), so the last component tells the two apart.
        if (c.edge)
            EXPECT_EQ(m.GetColor("_EdgeColor"), *c.edge);
        else
            EXPECT_EQ(m.GetVector("_EdgeColor"), Vector4(0, 0, 0, 0))
                << "the neon variant has no edge colour";
    }
}

// Sets up detector `name` at distance 1, faded to nothing, drawing red edges.
void detectWithRedEdges(EdgeEffects& t, const std::string& name) {
    // Handled apart because its fields have other names and there is no edge colour to set.
    // Brightness 2 makes its edges visible as doubled image colour.
    if (name == "RobertsNeon") {
        auto* s = t.on<EdgeDetectionRobertsNeon>();
        s->EdgeWidth.Override(1);
        s->BackgroundFade.Override(0);
        s->Brigtness.Override(2);
        return;
    }
    // Roberts and Sobel share one settings type and Scharr has another, so two pointers are
    // needed. A name that matches none leaves both null and nothing is set.
    EdgeDetectionSetting<0>* plain = nullptr;
    if (name == "Roberts") plain = t.on<EdgeDetectionRoberts>();
    if (name == "Sobel") plain = t.on<EdgeDetectionSobel>();
    EdgeDetectionSetting<1>* scharr = name == "Scharr" ? t.on<EdgeDetectionScharr>() : nullptr;
    // Generic because the two settings types are unrelated to this code apart from having the same
    // field names.
    auto apply = [](auto* s) {
        s->edgeWidth.Override(1);
        s->backgroundFade.Override(0);
        s->edgeColor.Override({1, 0, 0, 1});
    };
    if (plain) apply(plain);
    if (scharr) apply(scharr);
}

TEST_F(EdgeEffects, OnPixelsFlatGivesNoEdgeAndAVerticalStepAnEdgeInItsColumn) {
    // Columns 0 to 9 are dark and 10 to 19 bright. At distance 1 a 3 x 3 detector reaches across
    // the step from both column 9 and column 10, while the Roberts forms mark column 9 alone.
    const int W = 20, H = 9, step = 10;  // columns from `step` on are bright
    struct Case {
        const char* name;
        std::vector<int> edgeColumns;
    };
    const Case cases[] = {{"Roberts", {step - 1}},
                          {"RobertsNeon", {step - 1}},
                          {"Sobel", {step - 1, step}},
                          {"Scharr", {step - 1, step}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detectWithRedEdges(*this, c.name);
        auto r = make(std::string("EdgeDetection") + c.name + "Renderer");

        engine::RenderTexture flat(W, H, 0);
        ASSERT_TRUE(flat.Create());
        // With equal neighbours there is no difference to detect, and fade 0 keeps the picture, so
        // output must equal input, borders included.
        flat.Fill({0.4f, 0.4f, 0.4f, 1});
        const auto flatOut = runTwice(*r, flat).first;
        for (std::size_t i = 0; i < flatOut.size(); ++i)
            ASSERT_NEAR(flatOut[i], flat.pixels()[i], 1e-6f) << i;

        engine::RenderTexture stepped(W, H, 0);
        ASSERT_TRUE(stepped.Create());
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const float g = x < step ? 0.2f : 0.8f;
                float* p = &stepped.pixels()[(static_cast<std::size_t>(y) * W + x) * 4];
                p[0] = p[1] = p[2] = g;
                p[3] = 1;
            }
        const auto [out, pool] = runTwice(*r, stepped);
        EXPECT_EQ(out, pool) << "the same bits on one thread and on the pool";
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const float* o = &out[(static_cast<std::size_t>(y) * W + x) * 4];
                const float* in = &stepped.pixels()[(static_cast<std::size_t>(y) * W + x) * 4];
                const bool edge =
                    std::find(c.edgeColumns.begin(), c.edgeColumns.end(), x) != c.edgeColumns.end();
                if (!edge) {
                    // The picture is grey and the edge colour is red, so an unwanted edge would
                    // raise the first channel and lower the second.
                    ASSERT_NEAR(o[0], in[0], 1e-4f) << "no edge at " << x << "," << y;
                    ASSERT_NEAR(o[1], in[1], 1e-4f) << "no edge at " << x << "," << y;
                } else if (std::string(c.name) == "RobertsNeon") {
                    // Column 9 holds 0.2, so the expected value is 0.4.
                    ASSERT_NEAR(o[1], in[1] * 2, 1e-5f) << "the image's own colour, brightened, at " << x;
                } else {
                    // The step of 0.6 must give the full edge colour, (1, 0), with no grey mixed
                    // in.
                    ASSERT_NEAR(o[0], 1, 1e-6f) << "edge colour at " << x << "," << y;
                    ASSERT_NEAR(o[1], 0, 1e-6f) << "edge colour at " << x << "," << y;
                }
            }
    }
}

// The 3 x 3 detectors draw through a row form at whole distances: the same bits as their pixel
// function, at distances 1 and 2, with a fade and colours, on one thread and on the pool.
TEST_F(EdgeEffects, RowFormOfThe3x3DetectorsGivesThePixelFunctionsBits) {
    engine::RenderTexture picture(23, 17, 0);
    paint(picture);
    for (const char* name : {"Sobel", "Scharr"})
        for (float distance : {1.0f, 2.0f}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(distance));
            auto apply = [distance](auto* s) {
                s->edgeWidth.Override(distance);
                // A partial fade and colours that differ by channel make the picture, the
                // background and the edge colour all count in the compared result.
                s->backgroundFade.Override(0.3f);
                s->edgeColor.Override({1, 0.5f, 0.25f, 1});
                s->backgroundColor.Override({0.1f, 0.2f, 0.3f, 1});
            };
            if (std::string(name) == "Sobel")
                apply(on<EdgeDetectionSobel>());
            else
                apply(on<EdgeDetectionScharr>());
            auto r = make(std::string("EdgeDetection") + name + "Renderer");
            const auto [thread, pool] = runTwice(*r, picture);
            const auto pixels = runPixelForm(*r, picture);
            // Must hold before the comparison, which reads as many floats from the thread result
            // as the reference has.
            ASSERT_EQ(thread.size(), pixels.size());
            // Comparing bytes is stricter than comparing floats: 0 and -0 count as different here.
            EXPECT_EQ(std::memcmp(thread.data(), pixels.data(), pixels.size() * sizeof(float)), 0);
            EXPECT_EQ(std::memcmp(pool.data(), pixels.data(), pixels.size() * sizeof(float)), 0);
        }
}

TEST_F(EdgeEffects, OnPixelsDefaultsLeaveThePictureOrFadeItToTheBackground) {
    engine::RenderTexture picture(23, 17, 0);
    paint(picture);
    // Default width 0 makes the samples coincide, so no edge appears, and default fade 0 leaves
    // the picture as it was.
    on<EdgeDetectionRoberts>();
    auto roberts = make("EdgeDetectionRobertsRenderer");
    const auto same = runTwice(*roberts, picture).first;
    for (std::size_t i = 0; i < same.size(); ++i) ASSERT_NEAR(same[i], picture.pixels()[i], 1e-6f) << i;
    // Scharr's default fade is 1, so the picture gives way entirely to the white background. All
    // four channels become 1, whatever was painted.
    on<EdgeDetectionScharr>();
    auto scharr = make("EdgeDetectionScharrRenderer");
    const auto faded = runTwice(*scharr, picture).first;
    for (std::size_t i = 0; i < faded.size(); ++i)
        ASSERT_NEAR(faded[i], 1, 1e-6f) << "white background " << i;
}

}  // namespace
}  // namespace QKPostProcessing
