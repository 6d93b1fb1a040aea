// The colour adjustments on recorded operations (the values each sends, as colour or as vector,
// the one blit with every pass, the profiling sample, menus), then on pixels: identity at zero
// strength, flat stays flat, the same bits on one thread and on the pool.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "render/postprocessing/ColorEffects.h"
#include "tests/render/EffectFixture.h"

namespace QKPostProcessing {
namespace {

using engine::Color;
using engine::CommandOp;
using engine::Vector4;

// The name gives the setters in the tables a type to take: they are plain lambdas outside the
// fixture and reach on<>() through this reference.
class ColorEffects : public testing_support::EffectFixture {};

// The empty defaults let a row stop after its last filled list; most rows give only floats.
struct Sent {
    std::vector<std::pair<std::string, float>> floats = {};
    std::vector<std::pair<std::string, Vector4>> vectors = {};  // set as plain vectors
    std::vector<std::pair<std::string, Color>> colors = {};     // set as colours
};

// Checks a blit's material against what the row says it sends.
void expectSent(const CommandOp& blit, const Sent& sent) {
    // The caller has to make sure that the blit exists before coming here, since nothing is
    // checked before the dereference.
    const engine::Material& m = *blit.material;
    for (const auto& [n, v] : sent.floats) EXPECT_FLOAT_EQ(m.GetFloat(n), v) << n;
    for (const auto& [n, v] : sent.vectors) {
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(m.GetVector(n)[i], v[i]) << n << "[" << i << "]";
        // Asking for a colour under a name that was set as a plain vector gives white, and that
        // tells the two ways of setting apart.
        EXPECT_EQ(m.GetColor(n), (Color{1, 1, 1, 1})) << n << " is no colour property";
    }
    // Colours are compared whole with ==, while floats and vector parts get the tolerance of
    // EXPECT_FLOAT_EQ.
    for (const auto& [n, c] : sent.colors) EXPECT_EQ(m.GetColor(n), c) << n;
}

TEST_F(ColorEffects, EachSendsItsRowOnOneBlitOfEveryPass) {
    struct Case {
        const char* component;
        std::function<void(ColorEffects&)> set;
        Sent sent;
    };
    const std::string root = "Hidden/PostProcessing/ColorAdjustment/";
    // Rows with out-of-range values show that the limit applies before the value is derived.
    // Brightness sends 1 + Indensity, so -5 is held at -0.9 and gives 0.1. Contrast sends 1 +
    // contrast, so 9 is held at 2 and gives 3. A hue of -200 is held at -180.
    const Case cases[] = {
        {"BleachBypass", [](ColorEffects& t) { t.on<ColorAdjustmentBleachBypass>(); }, {{{"_Indensity", 0}}}},
        {"BleachBypass",
         [](ColorEffects& t) { t.on<ColorAdjustmentBleachBypass>()->Indensity.Override(3); },
         {{{"_Indensity", 1}}}},
        {"Brightness", [](ColorEffects& t) { t.on<ColorAdjustmentBrightness>(); }, {{{"_Brightness", 1}}}},
        {"Brightness",
         [](ColorEffects& t) { t.on<ColorAdjustmentBrightness>()->Indensity.Override(-0.9f); },
         {{{"_Brightness", 0.1f}}}},
        {"Brightness",
         [](ColorEffects& t) { t.on<ColorAdjustmentBrightness>()->Indensity.Override(-5); },
         {{{"_Brightness", 0.1f}}}},
        {"Contrast", [](ColorEffects& t) { t.on<ColorAdjustmentContrast>(); }, {{{"_Contrast", 1}}}},
        {"Contrast",
         [](ColorEffects& t) { t.on<ColorAdjustmentContrast>()->contrast.Override(-1); },
         {{{"_Contrast", 0}}}},
        {"Contrast",
         [](ColorEffects& t) { t.on<ColorAdjustmentContrast>()->contrast.Override(9); },
         {{{"_Contrast", 3}}}},
        {"Contrast2",
         [](ColorEffects& t) {
             // Contrast again gets 1 added, so 4 becomes 5. The three factors travel in one vector
             // with w at 0, and green's -2 is held at -1.
             auto* s = t.on<ColorAdjustmentContrast2>();
             s->contrast.Override(4);
             s->ContrastFactorR.Override(0.5f);
             s->ContrastFactorG.Override(-2);
             s->ContrastFactorB.Override(0.25f);
         },
         {{{"_Contrast", 5}}, {{"_ContrastFactorRGB", {0.5f, -1, 0.25f, 0}}}}},
        {"Contrast3",
         [](ColorEffects& t) {
             // Here _Contrast is a whole vector sent unchanged, with no 1 added, although the
             // other contrast effects use the same property name for a float.
             t.on<ColorAdjustmentContrast3>()->contrast.Override({0.1f, 0.2f, 0.3f, 0.4f});
         },
         {{}, {{"_Contrast", {0.1f, 0.2f, 0.3f, 0.4f}}}}},
        {"Hue",
         [](ColorEffects& t) { t.on<ColorAdjustmentHue>()->HueDegree.Override(-200); },
         {{{"_HueDegree", -180}}}},
        {"LensFilter",
         [](ColorEffects& t) { t.on<ColorAdjustmentLensFilter>(); },
         {{{"_Indensity", 0}}, {}, {{"_LensColor", {1, 1, 0.1f, 1}}}}},
        {"ColorReplace",
         [](ColorEffects& t) { t.on<ColorAdjustmentColorReplace>(); },
         {{{"_Range", 0}, {"_Fuzziness", 0.5f}},
          {},
          {{"_FromColor", {0.8f, 0, 0, 1}}, {"_ToColor", {0, 0.8f, 0, 1}}}}},
        {"Saturation",
         [](ColorEffects& t) { t.on<ColorAdjustmentSaturation>()->saturation.Override(0.5f); },
         {{{"_Saturation", 0.5f}}}},
        {"Technicolor",
         [](ColorEffects& t) { t.on<ColorAdjustmentTechnicolor>(); },
         {{{"_Exposure", 4}, {"_Indensity", 0}}, {{"_ColorBalance", {0.8f, 0.8f, 0.8f, 0}}}}},
        {"Technicolor",
         [](ColorEffects& t) {
             // Exposure is sent as 8 minus the setting, so 8 becomes 0 and the default 4 stays 4.
             // Each balance channel is sent as 1 minus its setting: 1, 0 and 0.5 become 0, 1 and
             // 0.5, and the default 0.2 becomes 0.8.
             auto* s = t.on<ColorAdjustmentTechnicolor>();
             s->exposure.Override(8);
             s->colorBalanceR.Override(1);
             s->colorBalanceG.Override(0);
             s->colorBalanceB.Override(0.5f);
             s->indensity.Override(0.7f);
         },
         {{{"_Exposure", 0}, {"_Indensity", 0.7f}}, {{"_ColorBalance", {0, 1, 0.5f, 0}}}}},
        {"Tint",
         [](ColorEffects& t) { t.on<ColorAdjustmentTint>(); },
         {{{"_Indensity", 0}}, {{"_ColorTint", {0.9f, 1, 0, 1}}}}},
        {"WhiteBalance",
         [](ColorEffects& t) {
             // The temperature is within range and passes through, while the tint of -1.5 is held
             // at -1.
             auto* s = t.on<ColorAdjustmentWhiteBalance>();
             s->temperature.Override(0.3f);
             s->tint.Override(-1.5f);
         },
         {{{"_Temperature", 0.3f}, {"_Tint", -1}}}},
    };
    for (const Case& c : cases) {
        const std::string component = std::string("ColorAdjustment") + c.component;
        SCOPED_TRACE(component);
        // The settings have to be in place before VolumeManager::Update, which blends them into
        // the values that the renderer reads.
        c.set(*this);
        auto r = make(component + "Renderer");
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->menu(), nullptr);
        EXPECT_EQ(r->menu()->shader, root + c.component);
        // rfind with position 0 can only match at the start, so this is a prefix test: the label
        // has to sit under the colour adjustment category.
        EXPECT_EQ(r->menu()->menu.rfind(VolumeDefine::ColorAdjustment, 0), 0u) << r->menu()->menu;
        engine::VolumeManager::Update(~0);
        EXPECT_TRUE(r->IsActive());
        const engine::CommandBuffer cmd = record(*r);
        // Begin sample, one blit, end sample. An exact count also rules out temporary targets and
        // extra copies.
        ASSERT_EQ(cmd.ops().size(), 3u);
        EXPECT_EQ(cmd.ops().front().kind, CommandOp::Kind::BeginSample);
        // The sample carries the component's name, without the "Renderer" that the registered name
        // ends in.
        EXPECT_EQ(cmd.ops().front().name, component);
        EXPECT_EQ(cmd.ops().back().kind, CommandOp::Kind::EndSample);
        EXPECT_EQ(cmd.ops().back().name, component);
        const CommandOp* blit = blitOf(cmd);
        ASSERT_NE(blit, nullptr);
        EXPECT_EQ(blit->pass, -1) << "every pass in order";
        // The blit goes straight from the source to the target.
        EXPECT_EQ(blit->source, engine::RenderTargetIdentifier(&source));
        EXPECT_EQ(blit->dest, engine::RenderTargetIdentifier(&target));
        EXPECT_EQ(blit->material->shader, root + c.component);
        expectSent(*blit, c.sent);
    }
}

TEST_F(ColorEffects, ComponentsKeepTheirDefaultsAndOrderAndEveryMenuLabelIsItsOwn) {
    // Maps each menu label to the first renderer that uses it, so a clash can name both sides.
    std::map<std::string, std::string> labels;
    for (const std::string& n : RendererRegistry::names()) {
        // Find gives a pointer to a factory. It is dereferenced unchecked because the name comes
        // from the registry's own list.
        auto r = (*RendererRegistry::Find(n))();
        // Only the shipped effects: the framework's tests register stand-ins of their own.
        if (!r->menu() || r->menu()->shader.rfind("Hidden/PostProcessing/", 0) != 0) continue;
        // emplace leaves an existing entry alone: on a repeated label fresh is false and the
        // iterator points to the earlier renderer.
        const auto [it, fresh] = labels.emplace(r->menu()->menu, n);
        EXPECT_TRUE(fresh) << n << " shares its label with " << it->second;
    }
    ColorAdjustmentContrast2 c2;
    // enableEffect comes first, at index 0, and the component's own parameters follow in order, so
    // contrast is at 1 and the blue factor at 4.
    ASSERT_EQ(c2.parameters().size(), 5u) << "enableEffect and four";
    EXPECT_EQ(c2.parameters()[1], &c2.contrast);
    EXPECT_EQ(c2.parameters()[4], &c2.ContrastFactorB);
    ColorAdjustmentTechnicolor t;
    EXPECT_FLOAT_EQ(t.exposure.value(), 4);
    EXPECT_FLOAT_EQ(t.colorBalanceG.value(), 0.2f);
    // A new component overrides nothing, so adding it to a profile changes no value until a
    // parameter is overridden.
    for (auto* p : t.parameters()) EXPECT_FALSE(p->overrideState);
    EXPECT_EQ(ColorAdjustmentColorReplaceRenderer().menu()->menu, "2. 调色 (Color Adjustment)/ColorReplace");
    EXPECT_EQ(ColorAdjustmentTechnicolorRenderer().menu()->menu,
              "2. 调色 (Color Adjustment)/彩色印片 (Technicolor)");
    // Wrapping the tag in a std::string makes the comparison look at the characters.
    EXPECT_EQ(std::string(ColorAdjustmentTintRenderer::PROFILER_TAG), "ColorAdjustmentTint");
}

TEST_F(ColorEffects, InactiveComponentsAndMissingShadersRecordNothing) {
    auto* s = on<ColorAdjustmentBrightness>();
    auto r = make("ColorAdjustmentBrightnessRenderer");
    engine::VolumeManager::Update(~0);
    EXPECT_TRUE(r->IsActive());
    // The effect is switched off in three separate ways, each followed by an Update because
    // IsActive sees the blended result and not the component itself.
    s->enableEffect.Override(false);
    engine::VolumeManager::Update(~0);
    EXPECT_FALSE(r->IsActive()) << "off";
    // The value is true again but its override flag is clear, so blending ignores it: setting the
    // value alone does not turn an effect on.
    s->enableEffect.overrideState = false;
    s->enableEffect = true;
    engine::VolumeManager::Update(~0);
    EXPECT_FALSE(r->IsActive()) << "not overridden";
    // The switch is put back to a working state first, so that the inactive component is the only
    // reason left for the effect to be off.
    s->enableEffect.Override(true);
    s->active = false;
    engine::VolumeManager::Update(~0);
    EXPECT_FALSE(r->IsActive()) << "inactive component";

    s->active = true;
    // The shaders go before the second renderer is made, so this one is set up without finding its
    // shader.
    shaders.clear();
    auto bare = make("ColorAdjustmentBrightnessRenderer");
    engine::VolumeManager::Update(~0);
    EXPECT_TRUE(bare->IsActive()) << "still counts as active";
    // IsActive depends on the settings alone. The missing shader only shows when recording, which
    // has to leave the buffer empty and not open a sample around nothing.
    EXPECT_TRUE(record(*bare).ops().empty()) << "no sample, no blit";
}

TEST_F(ColorEffects, OnPixelsZeroStrengthIsTheIdentityAndThreadsAgree) {
    // The height of 23 is prime, so the rows cannot be shared out evenly among several threads and
    // the bands come out unequal.
    engine::RenderTexture picture(37, 23, 0);
    paint(picture);
    // This refers to the picture's own pixels and is not a copy, so the comparisons below rely on
    // the runs leaving their source unchanged.
    const std::vector<float>& in = picture.pixels();
    // Every member with its defaults; all but colour replacement (no strength) leave the picture.
    struct Case {
        const char* component;
        std::function<void(ColorEffects&)> set;
        bool identity;
    };
    const Case cases[] = {
        {"BleachBypass", [](ColorEffects& t) { t.on<ColorAdjustmentBleachBypass>(); }, true},
        {"Brightness", [](ColorEffects& t) { t.on<ColorAdjustmentBrightness>(); }, true},
        {"Contrast", [](ColorEffects& t) { t.on<ColorAdjustmentContrast>(); }, true},
        {"Contrast2", [](ColorEffects& t) { t.on<ColorAdjustmentContrast2>(); }, true},
        {"Contrast3", [](ColorEffects& t) { t.on<ColorAdjustmentContrast3>(); }, true},
        {"Hue", [](ColorEffects& t) { t.on<ColorAdjustmentHue>(); }, true},
        {"LensFilter", [](ColorEffects& t) { t.on<ColorAdjustmentLensFilter>(); }, true},
        {"ColorReplace", [](ColorEffects& t) { t.on<ColorAdjustmentColorReplace>(); }, false},
        {"Saturation", [](ColorEffects& t) { t.on<ColorAdjustmentSaturation>(); }, true},
        {"Technicolor", [](ColorEffects& t) { t.on<ColorAdjustmentTechnicolor>(); }, true},
        {"Tint", [](ColorEffects& t) { t.on<ColorAdjustmentTint>(); }, true},
        {"WhiteBalance", [](ColorEffects& t) { t.on<ColorAdjustmentWhiteBalance>(); }, true},
        // And at strength, so that the threads compare something that changed.
        {"Hue", [](ColorEffects& t) { t.on<ColorAdjustmentHue>()->HueDegree.Override(120); }, false},
        {"Technicolor", [](ColorEffects& t) { t.on<ColorAdjustmentTechnicolor>()->indensity.Override(1); },
         false},
        {"BleachBypass", [](ColorEffects& t) { t.on<ColorAdjustmentBleachBypass>()->Indensity.Override(1); },
         false},
    };
    for (const Case& c : cases) {
        const std::string component = std::string("ColorAdjustment") + c.component;
        SCOPED_TRACE(component);
        c.set(*this);
        auto r = make(component + "Renderer");
        // The same renderer is run twice over the same source, and the two results come back as a
        // pair of pixel arrays.
        const auto [one, pool] = runTwice(*r, picture);
        // The two runs are compared exactly, without a tolerance. Only the comparison with the
        // input allows for rounding, as an effect at zero strength may still do arithmetic on each
        // value.
        EXPECT_EQ(one, pool) << "the same bits on one thread and on the pool";
        // ASSERT_NEAR stops the test at the first wrong value, where an EXPECT could report
        // thousands: 37 * 23 pixels of 4 floats are 3404 values.
        if (c.identity)
            for (std::size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(one[i], in[i], 1e-5f) << "value " << i;
        else
            EXPECT_NE(one, in);
    }
}

TEST_F(ColorEffects, OnPixelsHueThirdTurnCyclesChannelsAndReplacementHitsOnlyItsColour) {
    engine::RenderTexture picture(4, 1, 0);
    ASSERT_TRUE(picture.Create());
    // Four RGBA pixels: pure red, the default colour to be replaced, blue and grey. Pixel n starts
    // at index 4n, so the grey one starts at 12.
    const float px[] = {1, 0, 0, 1, 0.8f, 0, 0, 1, 0, 0, 1, 1, 0.5f, 0.5f, 0.5f, 1};
    picture.pixels().assign(std::begin(px), std::end(px));
    // A turn of 120 degrees is a third of the colour circle, which moves red exactly onto green.
    on<ColorAdjustmentHue>()->HueDegree.Override(120);
    auto hue = make("ColorAdjustmentHueRenderer");
    const auto turned = runTwice(*hue, picture).first;
    EXPECT_NEAR(turned[0], 0, 1e-5f);
    EXPECT_NEAR(turned[1], 1, 1e-5f) << "red turns green";
    EXPECT_NEAR(turned[12], 0.5f, 1e-5f) << "grey stays grey";

    // With its defaults the effect turns (0.8, 0, 0) into (0, 0.8, 0), with range 0 and fuzziness
    // 0.5.
    on<ColorAdjustmentColorReplace>();
    auto replace = make("ColorAdjustmentColorReplaceRenderer");
    const auto out = runTwice(*replace, picture).first;
    // Index 4 is the red of pixel 1, which matches the colour to be replaced exactly.
    EXPECT_NEAR(out[4], 0, 1e-5f);
    EXPECT_NEAR(out[5], 0.8f, 1e-5f) << "the from colour becomes the to colour";
    // Blue and grey lie about 1.28 and 0.77 from the replaced colour, beyond the fuzziness of 0.5.
    // Pixel 0 is not checked: pure red is only 0.2 away.
    for (int i = 8; i < 16; ++i) EXPECT_NEAR(out[i], px[i], 1e-5f) << "far colours untouched";
}

TEST_F(ColorEffects, OnPixelsAFlatPictureStaysFlat) {
    engine::RenderTexture flat(16, 9, 0);
    ASSERT_TRUE(flat.Create());
    flat.Fill({0.3f, 0.6f, 0.2f, 1});
    // At a strength of 0.8 the colours do change, so flatness is tested on a picture that the
    // effect has really worked on.
    on<ColorAdjustmentTechnicolor>()->indensity.Override(0.8f);
    auto r = make("ColorAdjustmentTechnicolorRenderer");
    const auto out = runTwice(*r, flat).first;
    // Each value is compared with the same channel of the first pixel, i % 4, so the loop starts
    // at the second pixel. Any dependence on position would show, whatever the resulting colour
    // is.
    for (std::size_t i = 4; i < out.size(); ++i) ASSERT_FLOAT_EQ(out[i], out[i % 4]) << "value " << i;
}

}  // namespace
}  // namespace QKPostProcessing
