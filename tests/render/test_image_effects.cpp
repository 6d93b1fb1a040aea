// Sharpen, pixelate and vignette effects on recorded operations (values per screen shape, the
// vignette passes, the aurora's running time), then on pixels: identity at zero strength, flat
// stays flat for the cell shapes that cover their cells, cells show their centre, the same bits on
// one thread and on the pool.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "render/postprocessing/ImageEffects.h"
#include "tests/render/EffectFixture.h"

namespace QKPostProcessing {
namespace {

using engine::Color;
using engine::CommandOp;
using engine::Vector4;

class ImageEffects : public testing_support::EffectFixture {};

// One effect with its settings on one screen size, and the material values expected from it. Lists
// left out are not checked, and a row that names no pass expects -1.
struct Row {
    const char* renderer;
    int W, H;
    // Run inside the loop once the resolution is set, not while the table is built.
    std::function<void(ImageEffects&)> set;
    std::vector<std::pair<std::string, float>> floats = {};
    std::vector<std::pair<std::string, Vector4>> vectors = {};
    std::vector<std::pair<std::string, Color>> colors = {};
    int pass = -1;
};

TEST_F(ImageEffects, EachSendsItsRowForTheScreenItRunsOn) {
    const Color black{0, 0, 0, 1};
    // The width to height ratio expected wherever the automatic screen ratio is on for a 1920x1080
    // screen.
    const float r169 = 1920.0f / 1080.0f;
    // Many rows show a setting being limited or rescaled before it is sent. Sharpen2 set to 9
    // arrives as 5. In both Sharpen3 rows the central factor is 1 plus four times the side factor:
    // 17 = 1 + 4 * 4. For the circle cells, y is the cell count times the row factor divided by
    // 1.7320508, and that factor is 3 on a wide screen, 1 on a tall one and 0 without height.
    const Row rows[] = {
        {"Sharpen1",
         1920,
         1080,
         [](ImageEffects& t) { t.on<Sharpen1>(); },
         {{"_Strength", 0}, {"_Threshold", 0.1f}}},
        {"Sharpen2",
         1920,
         1080,
         [](ImageEffects& t) { t.on<Sharpen2>()->Sharpness.Override(9); },
         {{"_Sharpness", 5}}},
        {"Sharpen3",
         1920,
         1080,
         [](ImageEffects& t) { t.on<Sharpen3>(); },
         {{"_CentralFactor", 1}, {"_SideFactor", 0}}},
        {"Sharpen3",
         1920,
         1080,
         [](ImageEffects& t) { t.on<Sharpen3>()->Sharpness.Override(5); },
         {{"_CentralFactor", 17}, {"_SideFactor", 4}}},
        {"PixelizeCircle",
         1920,
         1080,
         [](ImageEffects& t) { t.on<PixelizeCircle>(); },
         {},
         {{"_Params", {303, 303 * 3 / 1.7320508f, 0.45f, 0}}, {"_Params2", {1, 1, 0, 0}}},
         {{"_BackgroundColor", black}}},
        {"PixelizeCircle",
         1080,
         1920,
         [](ImageEffects& t) { t.on<PixelizeCircle>(); },
         {},
         {{"_Params", {303, 303 / 1.7320508f, 0.45f, 0}}}},
        {"PixelizeCircle",
         1920,
         0,
         [](ImageEffects& t) { t.on<PixelizeCircle>(); },
         {},
         {{"_Params", {303, 0, 0.45f, 0}}}},
        {"PixelizeSector",
         1920,
         1080,
         [](ImageEffects& t) {
             auto* s = t.on<PixelizeSector>();
             // The count is (1.01 - pixelSize) * 300, so 0.51 gives 150 cells, and a larger
             // setting means fewer and bigger ones.
             s->pixelSize.Override(0.51f);
             // Below the allowed range: 0.1 is sent as 0.2, while the 2 for the other axis passes
             // unchanged.
             s->pixelIntervalX.Override(0.1f);
             s->pixelIntervalY.Override(2);
             s->BackgroundColor.Override({0.5f, 0, 0, 1});
         },
         {},
         {{"_Params", {150, 150 * 3 / 1.7320508f, 0.8f, 0}}, {"_Params2", {0.2f, 2, 0, 0}}},
         {{"_BackgroundColor", {0.5f, 0, 0, 1}}}},
        {"PixelizeDiamond",
         1920,
         1080,
         [](ImageEffects& t) { t.on<PixelizeDiamond>(); },
         {{"_PixelSize", 0}}},
        {"PixelizeHexagon",
         1920,
         1080,
         [](ImageEffects& t) {
             auto* s = t.on<PixelizeHexagon>();
             // Sent as a fifth of the setting, 0.5 becoming 0.1, both as _PixelSize and as the
             // first component of _Params.
             s->pixelSize.Override(0.5f);
             s->useAutoScreenRatio.Override(true);
             // Has no effect while the automatic ratio is on: the second component is 1920 / 1080
             // and not 3.
             s->pixelRatio.Override(3);
             s->pixelScaleY.Override(2);
         },
         {{"_PixelSize", 0.1f}},
         {{"_Params", {0.1f, r169, 1, 2}}}},
        {"PixelizeHexagon",
         0,
         1080,
         [](ImageEffects& t) { t.on<PixelizeHexagon>()->useAutoScreenRatio.Override(true); },
         {{"_PixelSize", 0}},
         {{"_Params", {0, 1, 1, 1}}}},
        {"PixelizeHexagon",
         1920,
         0,
         [](ImageEffects& t) { t.on<PixelizeHexagon>()->useAutoScreenRatio.Override(true); },
         {},
         {{"_Params", {0, 1, 1, 1}}}},
        {"PixelizeHexagonGrid",
         1920,
         1080,
         [](ImageEffects& t) { t.on<PixelizeHexagonGrid>(); },
         {},
         {{"_Params", {0, 1, 0, 0}}}},
        {"PixelizeLeaf",
         1920,
         1080,
         [](ImageEffects& t) { t.on<PixelizeLeaf>()->pixelRatio.Override(2); },
         {},
         {{"_Params", {10.1f, 2, 20, 20}}}},
        {"PixelizeLed",
         1920,
         1080,
         [](ImageEffects& t) { t.on<PixelizeLed>(); },
         {},
         {{"_Params", {303, r169, 1, 0}}},
         {{"_BackgroundColor", black}}},
        {"PixelizeLed",
         1920,
         1080,
         [](ImageEffects& t) {
             auto* s = t.on<PixelizeLed>();
             // With the automatic ratio off the setting counts again, but not below 0.2, so 0.1 is
             // raised to that.
             s->useAutoScreenRatio.Override(false);
             s->pixelRatio.Override(0.1f);
         },
         {},
         {{"_Params", {303, 0.2f, 1, 0}}}},
        {"PixelizeQuad",
         1920,
         1080,
         [](ImageEffects& t) { t.on<PixelizeQuad>(); },
         {{"_PixelSize", 202}},
         {{"_Params", {202, 1, 1, 1}}}},
        {"PixelizeTriangle",
         1920,
         1080,
         [](ImageEffects& t) {
             auto* s = t.on<PixelizeTriangle>();
             // The largest setting still leaves a count above zero, because the subtraction starts
             // from 1.01: (1.01 - 1) * 5 = 0.05.
             s->pixelSize.Override(1);
             // Scales are sent multiplied by 20: 0.5 becomes 10, and the untouched y scale of 1
             // becomes 20.
             s->pixelScaleX.Override(0.5f);
         },
         {},
         {{"_Params", {0.05f, 1, 10, 20}}}},
        {"AuroraVignette",
         1920,
         1080,
         [](ImageEffects& t) {
             auto* s = t.on<AuroraVignette>();
             // Sent ten times larger, as 5.
             s->colorChange.Override(0.5f);
             // Limited to 2, as the second component of _ColorFactor shows.
             s->colorFactorG.Override(3);
         },
         {{"_VignetteArea", 0}, {"_VignetteSmothness", 0.5f}, {"_ColorChange", 5}, {"_Fading", 1}},
         {{"_ColorFactor", {1, 2, 1, 0}}}},
        {"FastVignette",
         1920,
         1080,
         [](ImageEffects& t) { t.on<FastVignette>(); },
         {{"_VignetteIndensity", 0}},
         {{"_VignetteCenter", {0.5f, 0.5f, 0, 0}}, {"_VignetteColor", {0, 0, 0, 0}}},
         {},
         0},
        {"FastVignette",
         1920,
         1080,
         [](ImageEffects& t) {
             auto* s = t.on<FastVignette>();
             // The colour type selects pass 1 and sends the vignette colour. In the row before,
             // the classic type uses pass 0 and the colour reads as zeros.
             s->vignetteType.Override(VignetteType::ColorMode);
             s->vignetteIndensity.Override(2);
             // The two coordinates travel in x and y of a four-component vector; z and w stay 0.
             s->vignetteCenter.Override({0.25f, 0.75f});
         },
         {{"_VignetteIndensity", 2}},
         {{"_VignetteCenter", {0.25f, 0.75f, 0, 0}}, {"_VignetteColor", {0.1f, 0.8f, 1, 1}}},
         {},
         1},
        {"OldTVVignette",
         1920,
         1080,
         [](ImageEffects& t) { t.on<OldTVVignette>()->vignetteType.Override(VignetteType::ColorMode); },
         {{"_VignetteIndensity", 0}},
         {{"_VignetteColor", {0.1f, 0.8f, 1, 1}}},
         {},
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.renderer << " on " << row.W << "x" << row.H);
        // Set before the settings and the recording, because the ratio and the row factor depend
        // on the screen at that time.
        engine::Screen::setResolution(row.W, row.H);
        row.set(*this);
        // The renderer is found by name, the component's name followed by Renderer, so a wrong
        // name in a row ends the test at the null check.
        auto r = make(std::string(row.renderer) + "Renderer");
        ASSERT_NE(r, nullptr);
        const engine::CommandBuffer cmd = record(*r);
        // Exactly three operations: the first carries the sample name and one of them is the blit
        // that is examined below.
        ASSERT_EQ(cmd.ops().size(), 3u);
        EXPECT_EQ(cmd.ops().front().name, row.renderer) << "sample named after the component";
        const CommandOp* blit = blitOf(cmd);
        ASSERT_NE(blit, nullptr);
        EXPECT_EQ(blit->pass, row.pass);
        const engine::Material& m = *blit->material;
        for (const auto& [n, v] : row.floats) EXPECT_NEAR(m.GetFloat(n), v, 1e-4f) << n;
        for (const auto& [n, v] : row.vectors) {
            for (int i = 0; i < 4; ++i) EXPECT_NEAR(m.GetVector(n)[i], v[i], 1e-4f) << n << "[" << i << "]";
            // Reading the name as a colour gives white, which shows that the value was stored with
            // the vector setter. A colour setter would return the value itself here, so vectors
            // and colours cannot be swapped unnoticed.
            EXPECT_EQ(m.GetColor(n), (Color{1, 1, 1, 1})) << n << " is a plain vector";
        }
        for (const auto& [n, c] : row.colors) EXPECT_EQ(m.GetColor(n), c) << n;
    }
}

TEST_F(ImageEffects, ScreenRatioAndRowFactorTakeCareOfEmptyScreens) {
    struct Case {
        int W, H;
        float ratio;
        int rows;
    };
    // A screen without width or height gives a ratio of 1 instead of a division by zero, and a row
    // factor of 0. A square screen has its own factor of 2, between 3 for wide and 1 for tall.
    const Case cases[] = {{1920, 1080, 1920.0f / 1080.0f, 3},
                          {1080, 1920, 0.5625f, 1},
                          {0, 1080, 1, 0},
                          {1920, 0, 1, 0},
                          {0, 0, 1, 0},
                          {1000, 1000, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H);
        engine::Screen::setResolution(c.W, c.H);
        // The 4 is the manual ratio; it must be ignored while the first argument is true.
        EXPECT_FLOAT_EQ(PixelizeScreen::Ratio(true, 4), c.ratio);
        EXPECT_FLOAT_EQ(PixelizeScreen::Ratio(false, 4), 4) << "the setting when not automatic";
        EXPECT_EQ(PixelizeScreen::RowFactor(), c.rows);
    }
}

TEST_F(ImageEffects, ClassicVignettesLeaveTheColourAsItWas) {
    for (const char* name : {"FastVignette", "OldTVVignette"}) {
        SCOPED_TRACE(name);
        // The component type is a template argument and has to be known at compile time, so the
        // name is turned into a type by hand.
        if (std::string(name) == "FastVignette")
            on<FastVignette>();
        else
            on<OldTVVignette>();
        auto r = make(std::string(name) + "Renderer");
        // make returns a base pointer, and each renderer class has its own material member. The
        // casts hold only because the name compared here is the one the renderer was made from.
        auto* material = name == std::string("FastVignette")
                             ? static_cast<FastVignetteRenderer*>(r.get())->m_BlitMaterial
                             : static_cast<OldTVVignetteRenderer*>(r.get())->m_BlitMaterial;
        ASSERT_NE(material, nullptr);
        // A marker colour put on the material before recording. In the classic type the renderer
        // must not write this property, so the marker has to be there afterwards.
        material->SetVector("_VignetteColor", {0.3f, 0.2f, 0.1f, 1});
        const engine::CommandBuffer cmd = record(*r);
        const CommandOp* blit = blitOf(cmd);
        ASSERT_NE(blit, nullptr);
        EXPECT_EQ(blit->pass, 0);
        EXPECT_EQ(blit->material->GetVector("_VignetteColor"), Vector4(0.3f, 0.2f, 0.1f, 1));
    }
}

TEST_F(ImageEffects, AuroraTimeStartsAtOneGrowsPerRenderAndWrapsToZero) {
    AuroraVignette* s = on<AuroraVignette>();
    s->flowSpeed.Override(-2);
    // Built directly and not through make, so that TimeX can be read and set; Init therefore has
    // to be called by hand.
    AuroraVignetteRenderer r;
    r.Init();
    EXPECT_FLOAT_EQ(r.TimeX, 1);
    // One frame is run first because the time step must be above zero for the sums below to mean
    // anything.
    player.tick();
    const float dt = engine::Time::deltaTime();
    ASSERT_GT(dt, 0);
    auto cmd = record(r);
    EXPECT_FLOAT_EQ(r.TimeX, 1 + dt);
    // The shader receives the running time multiplied by the flow speed, here -2, while TimeX
    // itself keeps counting upwards.
    EXPECT_FLOAT_EQ(blitOf(cmd)->material->GetFloat("_TimeX"), (1 + dt) * -2) << "may be negative";
    // No frame passes between the two recordings, yet the time advances again: it counts renders,
    // not frames.
    record(r);
    EXPECT_FLOAT_EQ(r.TimeX, 1 + 2 * dt) << "once per render call";
    // Half a step below 100, so a full step lands half a step above it. The result is 0 and not
    // the half step left over.
    r.TimeX = 100 - dt / 2;
    cmd = record(r);
    EXPECT_EQ(r.TimeX, 0) << "exactly 0 where it would pass 100";
    // 0 * -2 is a negative zero in floating point, which still compares equal to 0.
    EXPECT_EQ(blitOf(cmd)->material->GetFloat("_TimeX"), 0);
    // One full step below 100 lands on the limit itself. The wrap needs a value above 100, so the
    // time stays there until the next render.
    r.TimeX = 100 - dt;
    record(r);
    EXPECT_FLOAT_EQ(r.TimeX, 100) << "reaching 100 is not passing it";
}

TEST_F(ImageEffects, OnPixelsZeroStrengthIsTheIdentityAndThreadsAgree) {
    // The screen matches the picture, as cell counts and ratios come from the screen. The sides
    // differ, so mixing up width and height would show in the result.
    engine::Screen::setResolution(41, 29);
    engine::RenderTexture picture(41, 29, 0);
    paint(picture);
    struct Case {
        const char* renderer;
        std::function<void(ImageEffects&)> set;
        bool identity;
    };
    // The identity rows run on defaults except the aurora, whose default fading is visible and has
    // to be set to 0. In the other rows a size of 0.98 makes large cells: (1.01 - 0.98) * 300 = 9
    // across for circle, sector and led, and (1.01 - 0.98) * 200 = 6 for quad.
    const Case cases[] = {
        {"Sharpen1", [](ImageEffects& t) { t.on<Sharpen1>(); }, true},
        {"Sharpen2", [](ImageEffects& t) { t.on<Sharpen2>(); }, true},
        {"Sharpen3", [](ImageEffects& t) { t.on<Sharpen3>(); }, true},
        {"PixelizeDiamond", [](ImageEffects& t) { t.on<PixelizeDiamond>(); }, true},
        {"PixelizeHexagon", [](ImageEffects& t) { t.on<PixelizeHexagon>(); }, true},
        {"PixelizeHexagonGrid", [](ImageEffects& t) { t.on<PixelizeHexagonGrid>(); }, true},
        {"FastVignette", [](ImageEffects& t) { t.on<FastVignette>(); }, true},
        {"OldTVVignette", [](ImageEffects& t) { t.on<OldTVVignette>(); }, true},
        {"AuroraVignette", [](ImageEffects& t) { t.on<AuroraVignette>()->vignetteFading.Override(0); }, true},
        // Below the threshold nothing sharpens: this picture's details need a low one.
        {"Sharpen1",
         [](ImageEffects& t) {
             auto* s = t.on<Sharpen1>();
             s->Strength.Override(2);
             s->Threshold.Override(0.01f);
         },
         false},
        {"Sharpen2", [](ImageEffects& t) { t.on<Sharpen2>()->Sharpness.Override(2); }, false},
        {"Sharpen3", [](ImageEffects& t) { t.on<Sharpen3>()->Sharpness.Override(2); }, false},
        {"PixelizeCircle", [](ImageEffects& t) { t.on<PixelizeCircle>()->pixelSize.Override(0.98f); }, false},
        {"PixelizeSector", [](ImageEffects& t) { t.on<PixelizeSector>()->pixelSize.Override(0.98f); }, false},
        {"PixelizeDiamond", [](ImageEffects& t) { t.on<PixelizeDiamond>()->pixelSize.Override(0.5f); },
         false},
        {"PixelizeHexagon", [](ImageEffects& t) { t.on<PixelizeHexagon>()->pixelSize.Override(0.5f); },
         false},
        {"PixelizeHexagonGrid",
         [](ImageEffects& t) { t.on<PixelizeHexagonGrid>()->pixelSize.Override(0.5f); }, false},
        {"PixelizeLeaf", [](ImageEffects& t) { t.on<PixelizeLeaf>(); }, false},
        {"PixelizeLed", [](ImageEffects& t) { t.on<PixelizeLed>()->pixelSize.Override(0.98f); }, false},
        {"PixelizeQuad", [](ImageEffects& t) { t.on<PixelizeQuad>()->pixelSize.Override(0.98f); }, false},
        {"PixelizeTriangle", [](ImageEffects& t) { t.on<PixelizeTriangle>()->pixelSize.Override(0.9f); },
         false},
        {"AuroraVignette", [](ImageEffects& t) { t.on<AuroraVignette>(); }, false},
        {"FastVignette", [](ImageEffects& t) { t.on<FastVignette>()->vignetteIndensity.Override(3); }, false},
        {"OldTVVignette",
         [](ImageEffects& t) {
             auto* s = t.on<OldTVVignette>();
             s->vignetteIndensity.Override(3);
             // Both settings are needed to run the colour pass visibly: the type selects pass 1
             // and the intensity is 0 by default.
             s->vignetteType.Override(VignetteType::ColorMode);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderer);
        c.set(*this);
        auto r = make(std::string(c.renderer) + "Renderer");
        const auto [one, pool] = runTwice(*r, picture);
        // Compared without tolerance, so the result may not depend on how the work is split
        // between threads.
        EXPECT_EQ(one, pool) << "the same bits on one thread and on the pool";
        // An identity must hold for every value, within rounding, and stops at the first that
        // differs. Otherwise a single changed value is enough, which shows only that the effect
        // did something and not that it is right.
        if (c.identity)
            for (std::size_t i = 0; i < one.size(); ++i) ASSERT_NEAR(one[i], picture.pixels()[i], 1e-5f) << i;
        else
            EXPECT_NE(one, picture.pixels());
    }
}

TEST_F(ImageEffects, OnPixelsCellsShowTheirCentreAndFlatStaysFlat) {
    engine::Screen::setResolution(40, 20);
    // A quad grid of 4 x 2 cells of 10 x 10 pixels: every pixel of a cell shows the cell's centre.
    engine::RenderTexture picture(40, 20, 0);
    paint(picture);
    auto* q = on<PixelizeQuad>();
    // (1.01 - 0.99) * 200 gives the 4 cells.
    q->pixelSize.Override(1.01f - 4.0f / 200);  // 4 cells across
    // The ratio divides the count for the other axis: 4 / 2 = 2 rows, each 10 of the 20 pixels
    // high.
    q->pixelRatio.Override(2);                  // 2 down
    auto quad = make("PixelizeQuadRenderer");
    // Only the result of the single-threaded run is used here.
    const auto out = runTwice(*quad, picture).first;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            // Integer division finds the cell and 5 is half its size: x = 17 lies in the cell from
            // 10 to 19 and gives 15.
            const int cx = x / 10 * 10 + 5, cy = y / 10 * 10 + 5;
            // Pixels are stored row by row with four floats each. For x = 17, y = 3 the index is
            // (3 * 40 + 17) * 4 = 548, and its centre at 15, 5 has index (5 * 40 + 15) * 4 = 860.
            // Adding 2 picks the blue channel.
            const std::size_t i = (static_cast<std::size_t>(y) * 40 + x) * 4;
            const std::size_t c = (static_cast<std::size_t>(cy) * 40 + cx) * 4;
            ASSERT_NEAR(out[i + 2], picture.pixels()[c + 2], 1e-5f) << x << "," << y;
        }

    engine::RenderTexture flat(40, 20, 0);
    // The texture is created before it is filled, and the test stops here if that fails.
    ASSERT_TRUE(flat.Create());
    flat.Fill({0.25f, 0.5f, 0.75f, 1});
    // Settings that are far from identity on a detailed picture. On one single colour they must
    // change nothing: sharpening finds no difference to amplify, and a cell shows the colour its
    // pixels already had.
    const std::vector<std::function<void(ImageEffects&)>> flatKeepers = {
        [](ImageEffects& t) { t.on<Sharpen1>()->Strength.Override(5); },
        [](ImageEffects& t) { t.on<Sharpen2>()->Sharpness.Override(5); },
        [](ImageEffects& t) { t.on<Sharpen3>()->Sharpness.Override(5); },
        [](ImageEffects& t) { t.on<PixelizeDiamond>()->pixelSize.Override(0.3f); },
        [](ImageEffects& t) { t.on<PixelizeHexagon>()->pixelSize.Override(0.3f); },
        [](ImageEffects& t) { t.on<PixelizeQuad>()->pixelSize.Override(0.9f); },
        [](ImageEffects& t) { t.on<PixelizeTriangle>()->pixelSize.Override(0.9f); },
    };
    // Runs parallel to flatKeepers: entry k names the renderer for the component that setter k
    // configures. Both lists must be changed together, since the loop takes its length from the
    // setters.
    const char* names[] = {"Sharpen1",        "Sharpen2",     "Sharpen3",        "PixelizeDiamond",
                           "PixelizeHexagon", "PixelizeQuad", "PixelizeTriangle"};
    for (std::size_t k = 0; k < flatKeepers.size(); ++k) {
        SCOPED_TRACE(names[k]);
        flatKeepers[k](*this);
        auto r = make(std::string(names[k]) + "Renderer");
        const auto kept = runTwice(*r, flat).first;
        for (std::size_t i = 0; i < kept.size(); ++i) ASSERT_NEAR(kept[i], flat.pixels()[i], 1e-5f) << i;
    }
}

}  // namespace
}  // namespace QKPostProcessing
