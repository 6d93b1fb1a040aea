/*
 * Turns a gradient, current or preset, into five colour slots with positions and writes them into
 * a ColorGradientMapping component. OnEnable finds the component, records its settings and takes
 * it over; Update then calls ApplySettings, which rebuilds the slots through refreshCache when
 * gradientDirty is set or PresetId has changed. NormalizeGradient brings gradients into the shape
 * ExtractKeys expects. Code that edits the public gradients or presets directly has to call
 * MarkGradientDirty, or the cached slots stay in use. OnDisable writes the recorded settings back.
 */
#include "render/cameras/CameraColorGradientMappingEffect.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

using engine::Color;
using engine::Gradient;
using engine::GradientAlphaKey;
using engine::GradientColorKey;
using engine::GradientMode;

ENGINE_REGISTER_COMPONENT(CameraColorGradientMappingEffect);

namespace {
float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// The text without surrounding white space; empty for none.
std::string trimmed(const std::optional<std::string>& s) {
    if (!s) return {};
    // Narrows [b, e) from both ends. The cast is needed because std::isspace is undefined for
    // negative char values. For " a " b stops at 1 and e at 2; for blank text b runs up to e and
    // the result is empty.
    std::size_t b = 0, e = s->size();
    while (b < e && std::isspace(static_cast<unsigned char>((*s)[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>((*s)[e - 1]))) --e;
    return s->substr(b, e - b);
}
}  // namespace

// ---- gradients

Gradient CameraColorGradientMappingEffect::CreateDefaultGradient() {
    Gradient g;
    g.SetKeys({{Color{0, 0, 0, 1}, 0.0f}, {Color{1, 1, 1, 1}, 1.0f}}, {{1.0f, 0.0f}, {1.0f, 1.0f}});
    g.mode = GradientMode::Blend;
    return g;
}

Gradient CameraColorGradientMappingEffect::CloneGradient(const Gradient* source) {
    if (!source) return CreateDefaultGradient();
    Gradient g;
    g.SetKeys(source->colorKeys, source->alphaKeys);
    g.mode = source->mode;
    return g;
}

bool CameraColorGradientMappingEffect::Approximately(float a, float b) {
    // The comparison is strict, so the tiny floor is what lets 0 match 0: the relative part alone
    // would ask for 0 < 0. Near 1 the tolerance is about 1e-6, but 0.00001 does not pass as 0.
    const float bound =
        std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), std::numeric_limits<float>::denorm_min() * 8);
    return std::fabs(b - a) < bound;
}

// The key count is tested before front() and back(), which are undefined on an empty list. Equal
// neighbouring times pass; a falling time does not.
bool CameraColorGradientMappingEffect::NeedsNormalize(const Gradient* g) {
    if (!g || g->mode != GradientMode::Blend) return true;
    const auto& keys = g->colorKeys;
    const int n = static_cast<int>(keys.size());
    if (n < MinColorKeys || n > MaxColorKeys) return true;
    if (!Approximately(keys.front().time, 0) || !Approximately(keys.back().time, 1)) return true;
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (keys[i].time < keys[i - 1].time) return true;
    return false;
}

Gradient CameraColorGradientMappingEffect::NormalizeGradient(const Gradient* source) {
    Gradient clone = CloneGradient(source);
    if (static_cast<int>(clone.colorKeys.size()) < MinColorKeys) return CreateDefaultGradient();
    std::vector<GradientColorKey> sorted = clone.colorKeys;
    // Stable, so keys that share a time stay in their authored order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const GradientColorKey& a, const GradientColorKey& b) { return a.time < b.time; });
    // The size check above makes n 2 to 5. With more than five keys the first four and the last
    // are kept, so the end colour survives: times 0, 0.1, 0.2, 0.3, 0.6, 0.8, 1 become 0, 0.1,
    // 0.2, 0.3, 1.
    const std::size_t n = std::min<std::size_t>(sorted.size(), MaxColorKeys);
    std::vector<GradientColorKey> keys(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n - 1));
    keys.push_back(sorted.back());
    keys.front().time = 0;
    keys.back().time = 1;
    // Runs left to right: the lower neighbour is already settled, the upper one still has its
    // sorted time. Keys at 0, 0.5, 0.5, 1 become about 0, 0.4999, 0.5, 1.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const float lo = keys[i - 1].time + 0.0001f;
        float hi = keys[i + 1].time - 0.0001f;
        // std::clamp is undefined when hi is below lo, so the lower bound wins for crowded keys.
        // For 0, 0, 0, 1 the second key has lo 0.0001 and hi -0.0001 and lands on 0.0001.
        if (hi < lo) hi = lo;
        keys[i].time = std::clamp(keys[i].time, lo, hi);
    }
    std::vector<GradientAlphaKey> alphas = clone.alphaKeys;
    if (alphas.size() < 2) alphas = {{1.0f, 0.0f}, {1.0f, 1.0f}};
    clone.SetKeys(std::move(keys), std::move(alphas));
    // A Fixed source comes out as Blend too; otherwise NeedsNormalize would ask for another pass
    // every time.
    clone.mode = GradientMode::Blend;
    return clone;
}

// Expects a normalised gradient: with more than five keys the fifth, not the final one, would fill
// the last slot. Keys at 0, 0.4, 1 give positions 0, 0.4, 1, 1, 1, the third colour in slots 2 to
// 4, and the answer 3.
int CameraColorGradientMappingEffect::ExtractKeys(const Gradient& gradient, std::array<Color, 5>& colors,
                                                  std::array<float, 5>& positions) {
    // Fewer than two keys read as the default gradient: slots never index past the keys.
    const Gradient fallback = CreateDefaultGradient();
    // Refers to one of the two lists without copying it, so `fallback` has to be a named local
    // that outlives the loop.
    const auto& keys = gradient.colorKeys.size() >= 2 ? gradient.colorKeys : fallback.colorKeys;
    const int count = std::clamp(static_cast<int>(keys.size()), MinColorKeys, MaxColorKeys);
    for (int i = 0; i < 5; ++i) {
        const auto& k = keys[static_cast<std::size_t>(std::min(i, count - 1))];
        colors[static_cast<std::size_t>(i)] = k.color;
        positions[static_cast<std::size_t>(i)] = k.time;
    }
    positions[0] = 0;
    for (int i = count - 1; i < 5; ++i) positions[static_cast<std::size_t>(i)] = 1;
    return count;
}

// ---- presets

const CameraColorGradientMappingEffect::GradientPreset* CameraColorGradientMappingEffect::findPreset(
    int presetId) const {
    // GradientPreset starts with id -1, so without this test a preset that was given no id would
    // match "none selected".
    if (presetId == NoPresetId) return nullptr;
    // With duplicate ids the first in the list wins. The pointer must not be kept across changes
    // to the `presets` list.
    for (const GradientPreset& p : presets)
        if (p.id == presetId) return &p;
    return nullptr;
}

CameraColorGradientMappingEffect::GradientPreset* CameraColorGradientMappingEffect::findPreset(int presetId) {
    // as_const picks the const overload; a plain call would come back here without end.
    return const_cast<GradientPreset*>(std::as_const(*this).findPreset(presetId));
}

bool CameraColorGradientMappingEffect::TryGetPreset(int presetId, GradientPreset& preset) const {
    const GradientPreset* p = findPreset(presetId);
    if (!p) return false;
    preset = *p;
    return true;
}

Gradient CameraColorGradientMappingEffect::GetEffectiveGradient() const {
    // Looks the preset up afresh instead of using the cache, so edits not yet marked dirty already
    // count here. An id without a preset falls back to CurrentGradient.
    const GradientPreset* p = findPreset(PresetId);
    return NormalizeGradient(p ? &p->gradient : &CurrentGradient);
}

// The new preset is appended but not selected: PresetId stays as it is.
int CameraColorGradientMappingEffect::SaveCurrentAsPreset(const std::optional<std::string>& presetName) {
    GradientPreset p;
    p.id = nextPresetId++;
    const std::string name = trimmed(presetName);
    // Numbered by list length, not by id: starting empty, three saves and one deletion make the
    // next preset id 4 with the name "Preset 3".
    p.name = name.empty() ? "Preset " + std::to_string(presets.size() + 1) : name;
    p.gradient = NormalizeGradient(&CurrentGradient);
    p.threshold = clamp01(Threshold);
    p.smoothness = clamp01(Smoothness);
    presets.push_back(std::move(p));
    gradientDirty = true;
    return presets.back().id;
}

bool CameraColorGradientMappingEffect::OverwritePresetWithCurrent(int presetId) {
    GradientPreset* p = findPreset(presetId);
    if (!p) return false;
    p->gradient = NormalizeGradient(&CurrentGradient);
    p->threshold = clamp01(Threshold);
    p->smoothness = clamp01(Smoothness);
    // refreshCache keeps a copy of the selected preset, so without this the component would go on
    // showing the old gradient.
    gradientDirty = true;
    return true;
}

// PresetId is left alone, so while it names a preset that preset stays in force and the loaded
// values do not show.
bool CameraColorGradientMappingEffect::LoadPresetToCurrent(int presetId) {
    const GradientPreset* p = findPreset(presetId);
    if (!p) return false;
    CurrentGradient = NormalizeGradient(&p->gradient);
    Threshold = clamp01(p->threshold);
    Smoothness = clamp01(p->smoothness);
    gradientDirty = true;
    return true;
}

bool CameraColorGradientMappingEffect::RenamePreset(int presetId, const std::optional<std::string>& newName) {
    GradientPreset* p = findPreset(presetId);
    if (!p) return false;
    // Needs no dirty flag, since nothing written to the component depends on the name.
    if (const std::string name = trimmed(newName); !name.empty()) p->name = name;
    return true;
}

bool CameraColorGradientMappingEffect::DeletePreset(int presetId) {
    if (presetId == NoPresetId) return false;
    auto it = std::find_if(presets.begin(), presets.end(),
                           [&](const GradientPreset& p) { return p.id == presetId; });
    if (it == presets.end()) return false;
    presets.erase(it);
    // Deleting the selected preset hands the picture back to the current settings.
    if (PresetId == presetId) PresetId = NoPresetId;
    gradientDirty = true;
    return true;
}

// ---- application

void CameraColorGradientMappingEffect::refreshCache() {
    // cachedKeyCount starts at 0 and ExtractKeys answers at least 2, so the last test forces the
    // first build. Comparing ids catches a PresetId that was assigned directly.
    if (!gradientDirty && cachedPresetId == PresetId && cachedKeyCount > 1) return;
    if (NeedsNormalize(&CurrentGradient)) CurrentGradient = NormalizeGradient(&CurrentGradient);
    const GradientPreset* p = findPreset(PresetId);
    cachedPreset = p ? std::optional<GradientPreset>(*p) : std::nullopt;
    const Gradient& source = cachedPreset ? cachedPreset->gradient : CurrentGradient;
    // A preset edited from outside may be out of shape. It is normalised into a temporary, and the
    // stored preset stays unchanged.
    if (NeedsNormalize(&source)) {
        const Gradient normalised = NormalizeGradient(&source);
        cachedKeyCount = ExtractKeys(normalised, colors, positions);
    } else {
        cachedKeyCount = ExtractKeys(source, colors, positions);
    }
    cachedPresetId = PresetId;
    gradientDirty = false;
}

void CameraColorGradientMappingEffect::ApplySettings() {
    QKPostProcessing::ColorGradientMapping* c = volumeSetting.get();
    if (!c) return;
    refreshCache();
    const int count = cachedKeyCount;
    const Color bright = colors[static_cast<std::size_t>(count - 1)];
    c->color0 = colors[0];
    c->color4 = bright;
    engine::ColorParameter* interiorColors[3] = {&c->color1, &c->color2, &c->color3};
    engine::ClampedFloatParameter* interiorPositions[3] = {&c->position1, &c->position2, &c->position3};
    // The ends sit in color0 and color4, so keys 1 to count - 2 go in between. With three keys, j
    // = 1 takes the middle key, while 2 and 3 drop their colour override and rest on the last
    // colour at position 1.
    for (int j = 1; j <= 3; ++j) {
        engine::ColorParameter& color = *interiorColors[j - 1];
        engine::ClampedFloatParameter& position = *interiorPositions[j - 1];
        if (j <= count - 2) {
            color.overrideState = true;
            color = colors[static_cast<std::size_t>(j)];
            position = positions[static_cast<std::size_t>(j)];
        } else {
            color.overrideState = false;
            color = bright;
            position = 1.0f;
        }
    }
    // Threshold and Smoothness are read on every call, so changing them needs no dirty flag; a
    // preset's values come from the cached copy and wait for a refresh.
    c->threshold = clamp01(cachedPreset ? cachedPreset->threshold : Threshold);
    c->smoothness = clamp01(cachedPreset ? cachedPreset->smoothness : Smoothness);
}

void CameraColorGradientMappingEffect::OnEnable() {
    volumeSetting = CameraVolume::Target<QKPostProcessing::ColorGradientMapping>(AffectVolume.get());
    QKPostProcessing::ColorGradientMapping* c = volumeSetting.get();
    if (!c) return;
    // Has to come before the writes below. The braces fill OriginalState by position, so this
    // order must match its members. A second OnEnable without OnDisable between would record the
    // driver's own settings as the originals.
    originalState = {c->active,
                     c->enableEffect.overrideState,
                     c->enableEffect.value(),
                     c->color0.overrideState,
                     c->color0.value(),
                     c->color1.overrideState,
                     c->color1.value(),
                     c->color2.overrideState,
                     c->color2.value(),
                     c->color3.overrideState,
                     c->color3.value(),
                     c->color4.overrideState,
                     c->color4.value(),
                     c->position1.overrideState,
                     c->position1.value(),
                     c->position2.overrideState,
                     c->position2.value(),
                     c->position3.overrideState,
                     c->position3.value(),
                     c->threshold.overrideState,
                     c->threshold.value(),
                     c->smoothness.overrideState,
                     c->smoothness.value()};
    hasOriginalState = true;
    c->active = true;
    c->enableEffect.Override(true);
    // color1 to color3 are left out because ApplySettings sets their override flags from the key
    // count.
    for (engine::VolumeParameterBase* p : std::initializer_list<engine::VolumeParameterBase*>{
             &c->color0, &c->color4, &c->position1, &c->position2, &c->position3, &c->threshold,
             &c->smoothness})
        p->overrideState = true;
    gradientDirty = true;
    ApplySettings();
}

void CameraColorGradientMappingEffect::Update() {
    if (volumeSetting) ApplySettings();
}

void CameraColorGradientMappingEffect::OnDisable() {
    QKPostProcessing::ColorGradientMapping* c = volumeSetting.get();
    // Without a recorded take-over, originalState holds just its zero defaults, which must not
    // reach the component.
    if (!c || !hasOriginalState) return;
    const OriginalState& o = originalState;
    c->active = o.active;
    // Generic because bool, colour and float parameters pass through it. Restoring values alone
    // would leave the overrides raised by OnEnable.
    auto put = [](auto& parameter, bool state, const auto& value) {
        parameter.overrideState = state;
        parameter = value;
    };
    put(c->enableEffect, o.enableEffectOverride, o.enableEffect);
    put(c->color0, o.color0Override, o.color0);
    put(c->color1, o.color1Override, o.color1);
    put(c->color2, o.color2Override, o.color2);
    put(c->color3, o.color3Override, o.color3);
    put(c->color4, o.color4Override, o.color4);
    put(c->position1, o.position1Override, o.position1);
    put(c->position2, o.position2Override, o.position2);
    put(c->position3, o.position3Override, o.position3);
    put(c->threshold, o.thresholdOverride, o.threshold);
    put(c->smoothness, o.smoothnessOverride, o.smoothness);
}

void CameraColorGradientMappingEffect::OnValidate() {
    gradientDirty = true;
    Threshold = clamp01(Threshold);
    Smoothness = clamp01(Smoothness);
    if (NeedsNormalize(&CurrentGradient)) CurrentGradient = NormalizeGradient(&CurrentGradient);
    for (GradientPreset& p : presets) {
        if (NeedsNormalize(&p.gradient)) p.gradient = NormalizeGradient(&p.gradient);
        p.threshold = clamp01(p.threshold);
        p.smoothness = clamp01(p.smoothness);
        // Keeps later saves from reusing a loaded id: ids 3 and 7 with nextPresetId 1 raise it to
        // 4, then 8.
        if (p.id >= nextPresetId) nextPresetId = p.id + 1;
    }
}
