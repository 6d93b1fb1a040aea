// Authored fields of the gradient-mapping driver; the authoring-time validation runs once they are
// in. Every field is optional; a value of the wrong kind, or a list longer than its budget, throws
// naming the field and the component keeps its values. A gradient key whose time or colour is not a
// finite number is dropped (one warning naming the component), so sorting never meets a NaN.
//
//   CameraColorGradientMappingEffect {"CurrentGradient": gradient, "Threshold", "Smoothness",
//       "PresetId", "nextPresetId", "AffectVolume": volume reference or null,
//       "presets": [{"id", "name", "gradient", "threshold", "smoothness"}]}
//   gradient: {"colorKeys": [{"color": [r, g, b, a], "time"}], "alphaKeys": [{"alpha", "time"}],
//              "mode": "Blend" | "Fixed"}
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/assets/ComponentFields.h"
#include "engine/core/Log.h"
#include "engine/timeline/TimelineJson.h"
#include "render/cameras/CameraColorGradientMappingEffect.h"

namespace {
using nlohmann::json;
using namespace engine::timeline_json;

constexpr std::size_t kMaxKeys = 64;
constexpr std::size_t kMaxPresets = 256;
constexpr std::size_t kMaxNameLength = 256;

[[noreturn]] void fail(const std::string& key, const std::string& what) {
    throw std::runtime_error(key + ": " + what);
}

// A number that is finite as a float; empty otherwise.
bool finiteFloat(const json& v, float& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 3.4e38) return false;
    out = static_cast<float>(d);
    return true;
}

const json& listOf(const json& g, const char* key, const std::string& where) {
    static const json empty = json::array();
    auto it = g.find(key);
    if (it == g.end()) return empty;
    if (!it->is_array()) fail(where + "." + key, "not a list");
    if (it->size() > kMaxKeys) fail(where + "." + key, "more than " + std::to_string(kMaxKeys) + " keys");
    return *it;
}

// The gradient of an authored value; `dropped` counts the keys left out.
engine::Gradient gradientOf(const json& g, const std::string& where, int& dropped) {
    if (!g.is_object()) fail(where, "not a gradient");
    engine::Gradient out;
    out.colorKeys.clear();
    out.alphaKeys.clear();
    for (const json& k : listOf(g, "colorKeys", where)) {
        engine::GradientColorKey key;
        bool ok = k.is_object() && k.contains("time") && finiteFloat(k["time"], key.time);
        const json* color = ok && k.contains("color") ? &k["color"] : nullptr;
        ok = ok && color && color->is_array() && color->size() >= 3 && color->size() <= 4;
        float c[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; ok && i < color->size(); ++i) ok = finiteFloat((*color)[i], c[i]);
        if (!ok) {
            ++dropped;
            continue;
        }
        key.color = {c[0], c[1], c[2], c[3]};
        out.colorKeys.push_back(key);
    }
    for (const json& k : listOf(g, "alphaKeys", where)) {
        engine::GradientAlphaKey key;
        if (!k.is_object() || !k.contains("time") || !k.contains("alpha") ||
            !finiteFloat(k["time"], key.time) || !finiteFloat(k["alpha"], key.alpha)) {
            ++dropped;
            continue;
        }
        out.alphaKeys.push_back(key);
    }
    out.mode =
        static_cast<engine::GradientMode>(choice(g, "mode", 0,
                                                 {{"Blend", static_cast<int>(engine::GradientMode::Blend)},
                                                  {"Fixed", static_cast<int>(engine::GradientMode::Fixed)}}));
    if (out.mode != engine::GradientMode::Blend && out.mode != engine::GradientMode::Fixed)
        fail(where + ".mode", "unknown value");
    return out;
}

float unitNumber(const json& f, const char* key, float fallback) {
    const double v = number(f, key, fallback);
    if (std::fabs(v) > 3.4e38) fail(key, "out of range");
    return static_cast<float>(v);
}

void loadGradientMapping(engine::Component& c, const json& f, const engine::AssetResolver& resolve) {
    using Effect = CameraColorGradientMappingEffect;
    auto& e = static_cast<Effect&>(c);
    int dropped = 0;
    engine::Gradient current = e.CurrentGradient;
    if (auto it = f.find("CurrentGradient"); it != f.end())
        current = gradientOf(*it, "CurrentGradient", dropped);
    const float threshold = unitNumber(f, "Threshold", e.Threshold);
    const float smoothness = unitNumber(f, "Smoothness", e.Smoothness);
    const int presetId = static_cast<int>(integer(f, "PresetId", e.PresetId, INT_MIN, INT_MAX));
    const int nextId = static_cast<int>(integer(f, "nextPresetId", e.nextPresetId, 1, INT_MAX - 1));
    std::vector<Effect::GradientPreset> presets = e.presets;
    if (auto it = f.find("presets"); it != f.end()) {
        if (!it->is_array()) fail("presets", "not a list");
        if (it->size() > kMaxPresets)
            fail("presets", "more than " + std::to_string(kMaxPresets) + " presets");
        presets.clear();
        for (std::size_t i = 0; i < it->size(); ++i) {
            const json& p = (*it)[i];
            const std::string where = "presets[" + std::to_string(i) + "]";
            if (!p.is_object()) fail(where, "not a preset");
            Effect::GradientPreset preset;
            // Ids stay below the largest int, so that the next id can always be one more.
            preset.id = static_cast<int>(integer(p, "id", preset.id, -1, INT_MAX - 1));
            preset.name = text(p, "name", preset.name);
            if (preset.name.size() > kMaxNameLength) fail(where + ".name", "too long");
            if (auto g = p.find("gradient"); g != p.end())
                preset.gradient = gradientOf(*g, where + ".gradient", dropped);
            preset.threshold = unitNumber(p, "threshold", preset.threshold);
            preset.smoothness = unitNumber(p, "smoothness", preset.smoothness);
            presets.push_back(std::move(preset));
        }
    }
    engine::Volume* affect = e.AffectVolume.get();
    if (auto it = f.find("AffectVolume"); it != f.end())
        affect = engine::ComponentFields::ComponentReference<engine::Volume>(*it, resolve, "AffectVolume");

    e.CurrentGradient = std::move(current);
    e.Threshold = threshold;
    e.Smoothness = smoothness;
    e.PresetId = presetId;
    e.nextPresetId = nextId;
    e.presets = std::move(presets);
    e.AffectVolume = affect;
    if (dropped > 0)
        engine::Debug::LogWarning("CameraColorGradientMappingEffect on \"" + e.gameObject()->name() +
                                  "\": dropped " + std::to_string(dropped) +
                                  " gradient key(s) whose time or colour is not a finite number");
    e.OnValidate();
}

bool registerTypes() {
    engine::ComponentFields::Register(engine::fullTypeName<CameraColorGradientMappingEffect>(),
                                      loadGradientMapping);
    return true;
}
}  // namespace

// Kept by the linker through fish_cameras' link options.
extern "C" {
extern const bool fish_camera_effect_types;
const bool fish_camera_effect_types = registerTypes();
}
