#pragma once
// Recolours the picture by mapping brightness onto a gradient of two to five colours, through the
// gradient-mapping volume component. The driver keeps a current gradient and named presets with
// stable ids; `PresetId` selects the gradient in force (-1: the current settings), so a keyed
// `PresetId` switches the look on the next frame. Gradients are normalised to the shape the
// component can show (2 to 5 keys, first at 0, last at 1, strictly inside in between) before use.
// It takes the component over while enabled and puts the recorded settings back when disabled.
// Main thread only.
#include <array>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/render/Gradient.h"
#include "render/cameras/CameraVolumeEffects.h"

class CameraColorGradientMappingEffect : public engine::Behaviour {
public:
    static constexpr int MinColorKeys = 2;
    static constexpr int MaxColorKeys = 5;
    static constexpr int NoPresetId = -1;
    static constexpr float DefaultThreshold = 0.5f;
    static constexpr float DefaultSmoothness = 0.01f;

    struct GradientPreset {
        int id = -1;
        std::string name = "Preset";
        engine::Gradient gradient;
        float threshold = DefaultThreshold;    // 0..1
        float smoothness = DefaultSmoothness;  // 0..1
    };

    struct OriginalState {
        bool active = false;
        bool enableEffectOverride = false;
        bool enableEffect = false;
        bool color0Override = false;
        engine::Color color0{0, 0, 0, 0};
        bool color1Override = false;
        engine::Color color1{0, 0, 0, 0};
        bool color2Override = false;
        engine::Color color2{0, 0, 0, 0};
        bool color3Override = false;
        engine::Color color3{0, 0, 0, 0};
        bool color4Override = false;
        engine::Color color4{0, 0, 0, 0};
        bool position1Override = false;
        float position1 = 0;
        bool position2Override = false;
        float position2 = 0;
        bool position3Override = false;
        float position3 = 0;
        bool thresholdOverride = false;
        float threshold = 0;
        bool smoothnessOverride = false;
        float smoothness = 0;
    };

    engine::Gradient CurrentGradient = CreateDefaultGradient();
    float Threshold = DefaultThreshold;    // 0..1
    float Smoothness = DefaultSmoothness;  // 0..1
    int PresetId = NoPresetId;
    engine::Ref<engine::Volume> AffectVolume;

    ENGINE_CLONEABLE(CameraColorGradientMappingEffect)

    // ---- gradients (a null gradient is "none")
    static engine::Gradient CreateDefaultGradient();
    static engine::Gradient CloneGradient(const engine::Gradient* source);
    static bool NeedsNormalize(const engine::Gradient* gradient);
    // A new gradient; `source` is never changed.
    static engine::Gradient NormalizeGradient(const engine::Gradient* source);
    // Fills the five slots from the keys (the last repeated), the first position 0 and those from
    // the last key on 1; answers the key count clamped to 2..5.
    static int ExtractKeys(const engine::Gradient& gradient, std::array<engine::Color, 5>& colors,
                           std::array<float, 5>& positions);
    // |a - b| below max(1e-6 x max(|a|, |b|), 8 x the smallest positive float).
    static bool Approximately(float a, float b);

    // ---- presets
    const std::vector<GradientPreset>& Presets() const { return presets; }
    void MarkGradientDirty() { gradientDirty = true; }
    // A normalised copy of the selected preset's gradient, else of CurrentGradient.
    engine::Gradient GetEffectiveGradient() const;
    // -1 finds nothing.
    bool TryGetPreset(int presetId, GradientPreset& preset) const;
    // The new preset's id; a null, empty or blank name gives "Preset {count + 1}".
    int SaveCurrentAsPreset(const std::optional<std::string>& presetName);
    bool OverwritePresetWithCurrent(int presetId);
    bool LoadPresetToCurrent(int presetId);
    // A null or blank name leaves the name as it is (and still answers true for a known id).
    bool RenamePreset(int presetId, const std::optional<std::string>& newName);
    bool DeletePreset(int presetId);

    // Writes the gradient in force into the component.
    void ApplySettings();
    // Authoring-time validation: clamps, normalises and keeps nextPresetId above every id.
    void OnValidate();

    // The component events, callable directly too.
    void OnEnable();
    void Update();
    void OnDisable();

    // Serialised with the component.
    std::vector<GradientPreset> presets;
    int nextPresetId = 1;

    CameraVolume::Held<QKPostProcessing::ColorGradientMapping> volumeSetting;
    bool hasOriginalState = false;
    OriginalState originalState;
    std::array<engine::Color, 5> colors{};
    std::array<float, 5> positions{};
    int cachedKeyCount = 0;
    int cachedPresetId = INT_MIN;
    std::optional<GradientPreset> cachedPreset;
    bool gradientDirty = true;

protected:
    void onEnable() override { OnEnable(); }
    void update() override { Update(); }
    void onDisable() override { OnDisable(); }

private:
    const GradientPreset* findPreset(int presetId) const;
    GradientPreset* findPreset(int presetId);
    void refreshCache();
};
