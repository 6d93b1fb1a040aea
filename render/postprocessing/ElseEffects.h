/*
 * Pairs each effect's tunable values, a VolumeSetting subclass, with a renderer built on
 * VolumeRenderer for that settings type. A renderer names its menu, prepares itself in Init and
 * records its work into the command buffer handed to Render, going from source to target. Shader
 * property ids sit in a nested ShaderIDs struct, and a material pointer is kept on the renderer
 * between calls. Film grain is declared here too, with presets or a texture of its own.
 */
#pragma once
// Effects of the "Else" menu folder: a fast bloom (copy, bright-pass and blur chain over
// screen-relative temporaries, add back) and a lens distortion (barrel or pincushion).
#include "engine/render/Shader.h"
#include "render/postprocessing/VolumeFramework.h"

namespace QKPostProcessing {

class FastBloom : public VolumeSetting {
public:
    // Arguments run initial value, lower bound, upper bound: 3 passes to start with, adjustable
    // from 1 to 5, so the range has no zero-pass setting.
    engine::ClampedIntParameter NumberOfPasses{3, 1, 5};
    engine::ClampedFloatParameter BlurAmount{1.0f, 0.0f, 5.0f};
    engine::ColorParameter BloomColor{engine::Color{1, 1, 1, 1}};
    engine::ClampedFloatParameter BloomAmount{1.0f, 0.0f, 5.0f};
    engine::ClampedFloatParameter BloomThreshold{0.1f, 0.0f, 1.0f};
};

class FastBloomRenderer : public VolumeRenderer<FastBloom> {
public:
    static constexpr const char* PROFILER_TAG = "FastBloom";
    struct ShaderIDs {
        // Declared without values, so each id also needs one definition outside the class; adding
        // a name here alone fails at link time once it is used.
        static const int BlurTemp, BlurTemp2, BlurTex, TempCopy, BlurAmount, BloomColor, BloomAmount,
            Threshold;
    };
    // Built from the ids when the renderer is constructed, so the ids must be initialised by then.
    // Being const, these members also rule out assigning one renderer to another.
    const engine::RenderTargetIdentifier bloomTemp{ShaderIDs::BlurTemp}, bloomTemp1{ShaderIDs::BlurTemp2},
        bloomTex{ShaderIDs::BlurTex}, tempCopy{ShaderIDs::TempCopy};

    const QKRendererMenu* menu() const override;
    void Init() override;
    void Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source,
                const engine::RenderTargetIdentifier& target, int downSample) override;
    engine::Material* m_BlitMaterial = nullptr;
};

class QKLensDistortion : public VolumeSetting {
public:
    // Signed, with the neutral 0 as the starting value; the two signs bend the picture in opposite
    // directions.
    engine::ClampedFloatParameter intensity{0.0f, -1.0f, 1.0f};
    engine::ClampedFloatParameter xMultiplier{1.0f, 0.0f, 1.0f};
    engine::ClampedFloatParameter yMultiplier{1.0f, 0.0f, 1.0f};
    engine::Vector2Parameter center{engine::Vector2(0.5f, 0.5f)};
    // The range stops at 0.01, short of zero, where dividing by the scale would break down.
    engine::ClampedFloatParameter scale{1.0f, 0.01f, 5.0f};
};

class QKLensDistortionRenderer : public VolumeRenderer<QKLensDistortion> {
public:
    static constexpr const char* PROFILER_TAG = "QKLensDistortion";
    // Positive, whereas xMultiplier and yMultiplier can both be set to 0.
    static constexpr float MIN_AXIS_MULTIPLIER = 0.0001f;
    struct ShaderIDs {
        static const int DistortionCenterAndAxis, DistortionParams;
    };

    const QKRendererMenu* menu() const override;
    bool IsActive() const override;
    void Init() override;
    void Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source,
                const engine::RenderTargetIdentifier& target, int downSample) override;
    engine::Material* m_BlitMaterial = nullptr;
};

}  // namespace QKPostProcessing

namespace QKPostProcessing {

// The engine's film-grain presets; Custom uses the component's own texture.
enum class FilmGrainLookup {
    // Presets run from 0 to 9 without gaps and Custom follows at 10, so a preset's value can index
    // a ten-entry list but Custom's cannot.
    Thin1 = 0,
    Thin2 = 1,
    Medium1 = 2,
    Medium2 = 3,
    Medium3 = 4,
    Medium4 = 5,
    Medium5 = 6,
    Medium6 = 7,
    Large01 = 8,
    Large02 = 9,
    Custom = 10,
};
using FilmGrainLookupParameter = engine::EnumParameter<FilmGrainLookup>;

class QKFilmGrain : public VolumeSetting {
public:
    FilmGrainLookupParameter type{FilmGrainLookup::Thin1};
    engine::ClampedFloatParameter intensity{0.0f, 0.0f, 1.0f};
    engine::ClampedFloatParameter response{0.8f, 0.0f, 1.0f};
    // Null until one is assigned, so choosing Custom alone supplies no grain texture.
    engine::TextureParameter texture{nullptr};
};

class QKFilmGrainRenderer : public VolumeRenderer<QKFilmGrain> {
public:
    static constexpr const char* PROFILER_TAG = "QKFilmGrain";
    struct ShaderIDs {
        static const int Grain_Texture, Grain_Params, Grain_TilingParams;
    };

    const QKRendererMenu* menu() const override;
    bool IsActive() const override;
    void Init() override;
    void Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source,
                const engine::RenderTargetIdentifier& target, int downSample) override;
    engine::Material* m_BlitMaterial = nullptr;
    // Kept per renderer instance, so it outlasts a single Render call.
    bool m_HasLoggedMissingPreset = false;

private:
    engine::Texture* grainTexture();
};

}  // namespace QKPostProcessing
