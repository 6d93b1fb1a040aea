// Gradient normalisation and key extraction per key set, the settings written per key count, the
// preset operations (names, ids, selection, deletion, clamping) and the restoring enable/disable.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/assets/ComponentFields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/render/Gradient.h"
#include "engine/render/Volume.h"
#include "render/cameras/CameraColorGradientMappingEffect.h"

namespace {

using Effect = CameraColorGradientMappingEffect;
using engine::Color;
using engine::Gradient;
using engine::GradientColorKey;

const Color kBlack{0, 0, 0, 1}, kWhite{1, 1, 1, 1}, kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1};

// The grey of each key is its index divided by 10, so a key can still be recognised after sorting
// or dropping: the key at index 6 is grey 0.6. The times are stored exactly as given, unsorted and
// unchecked.
Gradient keysAt(std::vector<float> times) {
    Gradient g;
    // Cleared first, so the gradient holds just the listed keys, and none at all for an empty
    // list.
    g.colorKeys.clear();
    for (std::size_t i = 0; i < times.size(); ++i) {
        const float v = static_cast<float>(i) / 10.0f;
        g.colorKeys.push_back({Color{v, v, v, 1}, times[i]});
    }
    return g;
}
std::vector<float> timesOf(const Gradient& g) {
    std::vector<float> out;
    for (const auto& k : g.colorKeys) out.push_back(k.time);
    return out;
}

TEST(GradientNormalising, PerKeySet) {
    // One row per key set. In colourIndex, -1 marks a key that has no source and takes the default
    // colour: black for the first, white for the other. Slots of positions past the extracted
    // count are expected to be 1.
    struct Case {
        const char* what;
        std::vector<float> times;
        bool needs;
        std::vector<float> normalised;
        std::vector<float> colourIndex;  // which source key (by its grey) each result key is
        int extracted;
        std::array<float, 5> positions;
    };
    // The first and last keys are moved to 0 and 1 and the inner ones keep their times, so 0.2 0.5
    // 0.9 becomes 0 0.5 1. Of seven keys the first four and the last stay, indices 0 1 2 3 6.
    // Equal times are legal input, yet normalising pulls them 0.0001 apart: forward to 0.0001 next
    // to the key pinned at 0, backward to 0.2999 for the pair at 0.3.
    const Case cases[] = {
        {"one key", {0.5f}, true, {0, 1}, {-1, -1}, 2, {0, 1, 1, 1, 1}},
        {"no key", {}, true, {0, 1}, {-1, -1}, 2, {0, 1, 1, 1, 1}},
        {"0.2 0.5 0.9", {0.2f, 0.5f, 0.9f}, true, {0, 0.5f, 1}, {0, 1, 2}, 3, {0, 0.5f, 1, 1, 1}},
        {"0 0 1", {0, 0, 1}, false, {0, 0.0001f, 1}, {0, 1, 2}, 3, {0, 0, 1, 1, 1}},
        {"0 0.3 0.3 1",
         {0, 0.3f, 0.3f, 1},
         false,
         {0, 0.2999f, 0.3f, 1},
         {0, 1, 2, 3},
         4,
         {0, 0.3f, 0.3f, 1, 1}},
        {"seven",
         {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 1},
         true,
         {0, 0.1f, 0.2f, 0.3f, 1},
         {0, 1, 2, 3, 6},
         5,
         {0, 0.1f, 0.2f, 0.3f, 1}},
        {"out of order", {1, 0, 0.5f}, true, {0, 0.5f, 1}, {1, 2, 0}, 3, {0, 0.5f, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Gradient g = keysAt(c.times);
        // NormalizeGradient is called for every row, also where NeedsNormalize says no; that is
        // how the rows with equal times show the 0.0001 gap.
        EXPECT_EQ(Effect::NeedsNormalize(&g), c.needs);
        const Gradient n = Effect::NormalizeGradient(&g);
        EXPECT_EQ(timesOf(g), c.times) << "the source is kept";
        // Fatal on a mismatch, because the loop below indexes both lists by the expected size.
        ASSERT_EQ(n.colorKeys.size(), c.normalised.size());
        for (std::size_t i = 0; i < c.normalised.size(); ++i) {
            // The tolerance is a hundred times smaller than the 0.0001 gap, so a key that was not
            // pulled apart fails here.
            EXPECT_NEAR(n.colorKeys[i].time, c.normalised[i], 1e-6f) << i;
            const float grey = c.colourIndex[i] < 0 ? (i == 0 ? 0.0f : 1.0f) : c.colourIndex[i] / 10.0f;
            EXPECT_FLOAT_EQ(n.colorKeys[i].color.r, grey) << i;
        }
        // Normalising has to reach a stable result: its own output must not ask to be normalised
        // again.
        EXPECT_FALSE(Effect::NeedsNormalize(&n));
        // Two alpha keys are expected whatever the number of colour keys, which is all that keysAt
        // sets.
        EXPECT_EQ(n.alphaKeys.size(), 2u);
        // Extraction works on what the component uses: the gradient, normalised when it needs it.
        std::array<Color, 5> colors{};
        std::array<float, 5> positions{};
        // For 0 0 1 the source itself is used, so the extracted positions are 0 0 1 and not 0
        // 0.0001 1.
        const Gradient used = c.needs ? n : g;
        EXPECT_EQ(Effect::ExtractKeys(used, colors, positions), c.extracted);
        // All five slots are checked, the padding included: three keys at 0 0.5 1 give 0 0.5 1 1
        // 1.
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(positions[static_cast<std::size_t>(i)], c.positions[static_cast<std::size_t>(i)],
                        1e-6f)
                << i;
        EXPECT_EQ(colors[4], used.colorKeys.back().color) << "the last colour repeats";
    }
    // A null gradient counts as needing work, and normalising it gives the default gradient
    // instead of failing.
    EXPECT_TRUE(Effect::NeedsNormalize(nullptr));
    Gradient fixed;
    fixed.mode = engine::GradientMode::Fixed;
    EXPECT_TRUE(Effect::NeedsNormalize(&fixed));
    EXPECT_EQ(Effect::NormalizeGradient(nullptr), Effect::CreateDefaultGradient());
    // The tolerance cannot be one fixed distance: 5e-7 is close enough next to 1, while 1e-30 is
    // already different from 0.
    EXPECT_TRUE(Effect::Approximately(1.0f, 1.0f + 5e-7f));
    EXPECT_FALSE(Effect::Approximately(0.0f, 1e-30f));
}

// Puts one effect component beside one profile holding its settings. The tests change the effect's
// fields, run a frame where one is needed, and read the outcome from mapping.
class GradientPresets : public ::testing::Test {
protected:
    // Declared first, so it is built before SetUp creates objects and destroyed after the other
    // members.
    engine::Player player{engine::Player::Options::fixed(0.1)};
    // Shared between the fixture and the volume; mapping is the settings component that SetUp adds
    // to it.
    std::shared_ptr<engine::VolumeProfile> profile = std::make_shared<engine::VolumeProfile>();
    QKPostProcessing::ColorGradientMapping* mapping = nullptr;
    Effect* effect = nullptr;

    // The profile is filled before the effect component is created, so the settings are there from
    // the moment that component comes to life.
    void SetUp() override {
        auto* v = engine::GameObject::Create("Global Volume")->AddComponent<engine::Volume>();
        v->profile = profile;
        mapping = profile->Add<QKPostProcessing::ColorGradientMapping>();
        effect = engine::GameObject::Create("Effect Camera")->AddComponent<Effect>();
    }
    // Replaces the colour keys only. Times are taken as they are, so a test can pass a gradient
    // that still has to be normalised.
    Gradient of(std::vector<GradientColorKey> keys) {
        Gradient g;
        g.colorKeys = std::move(keys);
        return g;
    }
};

// The rows run one after another on the same component, so each also has to undo the one before:
// after the row with five keys has switched all three middle slots on, the single key must switch
// them off again.
TEST_F(GradientPresets, ApplySettingsPerKeyCount) {
    // c1 to c3 are the middle colours, on1 to on3 their override flags and p1 to p3 their
    // positions. The two end colours are the same in every row and are checked directly in the
    // loop.
    struct Case {
        const char* what;
        Gradient gradient;
        Color c1, c2, c3;
        bool on1, on2, on3;
        float p1, p2, p3;
    };
    // Keys between the first and the last fill slots 1 to 3 in order. An unused slot is written
    // too, as white at position 1 with its colour override off. A lone red key at 0.3 is replaced
    // by the default gradient, so its red does not appear.
    const Case cases[] = {
        {"default", Effect::CreateDefaultGradient(), kWhite, kWhite, kWhite, false, false, false, 1, 1, 1},
        {"black red white", of({{kBlack, 0}, {kRed, 0.4f}, {kWhite, 1}}), kRed, kWhite, kWhite, true, false,
         false, 0.4f, 1, 1},
        {"five", of({{kBlack, 0}, {kRed, 0.2f}, {kGreen, 0.5f}, {kBlue, 0.7f}, {kWhite, 1}}), kRed, kGreen,
         kBlue, true, true, true, 0.2f, 0.5f, 0.7f},
        {"one key", of({{kRed, 0.3f}}), kWhite, kWhite, kWhite, false, false, false, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        effect->CurrentGradient = c.gradient;
        // The gradient is assigned to a plain field, so the component is told about the change
        // before the frame that applies it.
        effect->MarkGradientDirty();
        player.tick();
        EXPECT_EQ(mapping->color0.value(), kBlack);
        EXPECT_EQ(mapping->color4.value(), kWhite);
        EXPECT_EQ(mapping->color1.value(), c.c1);
        EXPECT_EQ(mapping->color2.value(), c.c2);
        EXPECT_EQ(mapping->color3.value(), c.c3);
        EXPECT_EQ(mapping->color1.overrideState, c.on1);
        EXPECT_EQ(mapping->color2.overrideState, c.on2);
        EXPECT_EQ(mapping->color3.overrideState, c.on3);
        EXPECT_FLOAT_EQ(mapping->position1.value(), c.p1);
        EXPECT_FLOAT_EQ(mapping->position2.value(), c.p2);
        EXPECT_FLOAT_EQ(mapping->position3.value(), c.p3);
    }
}

// One long sequence in which later steps build on the list, the ids and the counter left by
// earlier ones; moving a step changes the expected numbers further down.
TEST_F(GradientPresets, PresetOperations) {
    effect->CurrentGradient = of({{kBlack, 0}, {kRed, 0.4f}, {kWhite, 1}});
    effect->Threshold = 0.3f;
    // The name is trimmed before it is stored, and the first id handed out is 1.
    const int a = effect->SaveCurrentAsPreset("  Dawn  ");
    // Without a name the preset is called after its place in the list: the second one becomes
    // Preset 2.
    const int b = effect->SaveCurrentAsPreset(std::nullopt);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    const int c = effect->SaveCurrentAsPreset("   ");
    ASSERT_EQ(effect->Presets().size(), 3u);
    EXPECT_EQ(effect->Presets()[0].name, "Dawn");
    EXPECT_EQ(effect->Presets()[1].name, "Preset 2");
    EXPECT_EQ(effect->Presets()[2].name, "Preset 3") << "blank on a list of two";
    EXPECT_FLOAT_EQ(effect->Presets()[0].threshold, 0.3f);

    EXPECT_TRUE(effect->RenamePreset(b, " Dusk "));
    // Renaming to a blank text reports success, since the id exists, but leaves the name Dusk.
    // Only an unknown id gives false.
    EXPECT_TRUE(effect->RenamePreset(b, "  "));
    EXPECT_EQ(effect->Presets()[1].name, "Dusk");
    EXPECT_FALSE(effect->RenamePreset(99, "x"));

    // Selecting a preset by id switches the look on the next frame.
    effect->CurrentGradient = Effect::CreateDefaultGradient();
    // The current gradient is now the default, which has no middle key, so the red in slot 1 can
    // only come from the preset.
    effect->PresetId = a;
    player.tick();
    EXPECT_EQ(mapping->color1.value(), kRed);
    EXPECT_FLOAT_EQ(mapping->threshold.value(), 0.3f);
    // Deleting the selected preset falls back to the current gradient.
    EXPECT_TRUE(effect->DeletePreset(a));
    EXPECT_EQ(effect->PresetId, Effect::NoPresetId);
    player.tick();
    EXPECT_FALSE(mapping->color1.overrideState);
    // The id is gone after the first deletion, so a second one reports false.
    EXPECT_FALSE(effect->DeletePreset(a));
    // Two presets are left at this point, so the 4 comes from the counter and not from the length
    // of the list.
    EXPECT_EQ(effect->SaveCurrentAsPreset("again"), 4) << "ids are not reused";

    // A preset threshold of 1.4 is applied as 1; a missing id falls back.
    effect->presets[0].threshold = 1.4f;
    // With the first preset deleted, index 0 now holds the one named Dusk.
    effect->PresetId = effect->presets[0].id;
    effect->MarkGradientDirty();
    player.tick();
    EXPECT_FLOAT_EQ(mapping->threshold.value(), 1);
    // Changing the id is enough for the next frame to pick it up, with no call to
    // MarkGradientDirty. No preset has id 77, so the component's own threshold of 0.3 is used
    // again.
    effect->PresetId = 77;
    player.tick();
    EXPECT_FLOAT_EQ(mapping->threshold.value(), 0.3f);
    Effect::GradientPreset got;
    EXPECT_FALSE(effect->TryGetPreset(77, got));
    EXPECT_FALSE(effect->TryGetPreset(-1, got));
    EXPECT_TRUE(effect->TryGetPreset(c, got));
    EXPECT_FALSE(effect->OverwritePresetWithCurrent(77));
    EXPECT_FALSE(effect->LoadPresetToCurrent(77));

    // Preset c was saved at 0.3, so reading 0.9 back proves that it was overwritten.
    effect->Threshold = 0.9f;
    EXPECT_TRUE(effect->OverwritePresetWithCurrent(c));
    EXPECT_TRUE(effect->TryGetPreset(c, got));
    EXPECT_FLOAT_EQ(got.threshold, 0.9f);
    // Loading cleans the copy and not the preset: the keys at 0.2 and 0.9 arrive as 0 and 1 and a
    // smoothness of 2 arrives as 1, while the stored gradient still starts at 0.2.
    effect->presets[0].gradient = of({{kGreen, 0.2f}, {kBlue, 0.9f}});
    effect->presets[0].smoothness = 2;
    EXPECT_TRUE(effect->LoadPresetToCurrent(effect->presets[0].id));
    EXPECT_EQ(timesOf(effect->CurrentGradient), (std::vector<float>{0, 1}));
    EXPECT_FLOAT_EQ(effect->Smoothness, 1);
    EXPECT_EQ(effect->presets[0].gradient.colorKeys[0].time, 0.2f) << "the preset keeps its stored gradient";
    effect->PresetId = effect->presets[0].id;
    // The effective gradient is normalised as well when it comes straight from a preset, and no
    // frame is needed in between.
    EXPECT_EQ(timesOf(effect->GetEffectiveGradient()), (std::vector<float>{0, 1}));

    // Validation keeps the next id above every id and clamps.
    effect->presets[0].id = 10;
    effect->Threshold = -3;
    effect->OnValidate();
    EXPECT_EQ(effect->nextPresetId, 11);
    EXPECT_EQ(effect->Threshold, 0);
    EXPECT_EQ(effect->presets[0].smoothness, 1);
}

TEST_F(GradientPresets, DisablingPutsBackTheRecordedSettings) {
    // SetUp left the effect enabled. It is switched off before the settings are edited by hand, so
    // that the next enable records these hand-made values.
    effect->setEnabled(false);
    mapping->active = false;
    mapping->color2.Override(kBlue);
    mapping->position2.overrideState = false;
    mapping->threshold.overrideState = false;
    // Assigning a value leaves the override flag alone, which is why the threshold can hold 0.7
    // while its override stays off.
    mapping->threshold = 0.7f;
    effect->CurrentGradient = of({{kBlack, 0}, {kRed, 0.4f}, {kWhite, 1}});
    // Enabling applies the gradient at once; no frame runs before the checks.
    effect->setEnabled(true);
    EXPECT_TRUE(mapping->active);
    EXPECT_TRUE(mapping->enableEffect.value());
    // The position override is on although slot 2 has no key, so the flags of a colour and its
    // position do not follow each other.
    EXPECT_TRUE(mapping->position2.overrideState);
    EXPECT_FALSE(mapping->color2.overrideState) << "two keys short of it";
    effect->setEnabled(false);
    // Both flags and values must return, also where the effect had switched something off, as with
    // color2.
    EXPECT_FALSE(mapping->active);
    EXPECT_TRUE(mapping->color2.overrideState);
    EXPECT_EQ(mapping->color2.value(), kBlue);
    EXPECT_FALSE(mapping->position2.overrideState);
    EXPECT_FALSE(mapping->threshold.overrideState);
    EXPECT_FLOAT_EQ(mapping->threshold.value(), 0.7f);
}

}  // namespace

namespace {

// Authored fields: bad keys dropped before normalising (one warning naming the component), ids
// kept stable, budgets refused.
TEST_F(GradientPresets, AuthoredFieldsDropKeysThatAreNotFiniteNumbers) {
    const auto* load = engine::ComponentFields::Find(engine::fullTypeName<Effect>());
    ASSERT_NE(load, nullptr);
    // Resolves every name to null, as these fields refer to no assets.
    const engine::AssetResolver none = [](const std::string&) -> engine::Object* { return nullptr; };
    // Three of the five keys are dropped: a time given as text, a colour with a null channel and a
    // time of 1e300, which is beyond the range of a float. The colour with three numbers is valid.
    const auto fields = nlohmann::json::parse(R"({
        "CurrentGradient": {"colorKeys": [{"color": [0, 0, 0, 1], "time": 0},
                                          {"color": [1, 0, 0, 1], "time": "NaN"},
                                          {"color": [0, 1, null, 1], "time": 0.5},
                                          {"color": [0, 0, 1], "time": 0.6},
                                          {"color": [1, 1, 1, 1], "time": 1e300}],
                            "mode": "Blend"},
        "Threshold": 1.5, "PresetId": 7,
        "presets": [{"id": 7, "name": "Night", "gradient": {"colorKeys": [{"color": [0, 0, 0, 1], "time": 0}]}},
                    {"id": 3, "name": "Day", "threshold": 0.2}]
    })");
    // Created before the load so that it catches the warning.
    engine::LogCapture log;
    (*load)(*effect, fields, none);
    EXPECT_EQ(log.count(engine::LogSeverity::Warning, "CameraColorGradientMappingEffect"), 1u);
    EXPECT_TRUE(log.contains("dropped 3 gradient key(s)"));
    // Two keys left (0 and 0.6), normalised by the validation that follows the load.
    EXPECT_EQ(timesOf(effect->CurrentGradient), (std::vector<float>{0, 1}));
    // The blue key moved from 0.6 to 1, and its missing alpha was read as 1.
    EXPECT_EQ(effect->CurrentGradient.colorKeys[1].color, kBlue);
    EXPECT_EQ(effect->Threshold, 1) << "clamped";
    // The presets carry ids 7 and 3, so the counter continues from the larger one.
    EXPECT_EQ(effect->nextPresetId, 8) << "above every id";
    ASSERT_EQ(effect->Presets().size(), 2u);
    EXPECT_EQ(effect->Presets()[0].gradient, Effect::CreateDefaultGradient()) << "one key left: the default";
    player.tick();
    EXPECT_EQ(mapping->color4.value(), kWhite) << "preset 7 in force";
    EXPECT_EQ(effect->SaveCurrentAsPreset("x"), 8);

    struct Bad {
        const char* fields;
        const char* field;
    };
    // The id 2147483647 is the largest 32-bit signed integer, so no next id could lie above it.
    const Bad bad[] = {
        {R"({"presets": 3})", "presets"},
        {R"({"Threshold": "high"})", "Threshold"},
        {R"({"presets": [{"id": 2147483647}]})", "id"},
        {R"({"CurrentGradient": {"colorKeys": 5}})", "CurrentGradient.colorKeys"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.fields);
        // Only std::runtime_error is accepted. The JSON library's own exceptions do not derive
        // from it, so one that slipped through the loader would fail the test.
        try {
            (*load)(*effect, nlohmann::json::parse(b.fields), none);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            // The message has to name the offending field, with its path when it is nested.
            EXPECT_NE(std::string(e.what()).find(b.field), std::string::npos) << e.what();
        }
    }
    nlohmann::json many = {{"CurrentGradient", {{"colorKeys", nlohmann::json::array()}}}};
    // Each key is valid by itself, so their number is the only reason to refuse them.
    for (int i = 0; i < 65; ++i)
        many["CurrentGradient"]["colorKeys"].push_back({{"color", {0, 0, 0, 1}}, {"time", 0}});
    EXPECT_THROW((*load)(*effect, many, none), std::runtime_error);
    // Two loaded presets and the one saved as x. The refused inputs with their own presets entry
    // must not have replaced the list.
    EXPECT_EQ(effect->Presets().size(), 3u) << "a refused load changes nothing";
}

}  // namespace
