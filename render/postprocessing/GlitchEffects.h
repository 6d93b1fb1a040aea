/*
 * Pairs a settings class with a renderer for each look through BlitEffect<Renderer, Setting>,
 * which hands the base both types. The settings hold only tunable values; whatever must last from
 * one frame to the next sits in the renderer. Control enters at Prepare, which takes the material
 * and the settings and returns an int, used for the pass number by the vignette renderers of
 * ImageEffects.cpp. A shared macro writes the static names and the Prepare declaration, so a
 * renderer body adds only its state and helpers. The macro is undefined at the end and does not
 * reach files that include this one.
 */
#pragma once
// The glitch looks: analog noise, digital stripes, displaced image and line blocks, colour-channel
// split, scan-line jitter, screen jump, screen shake, tile jitter and wave jitter. Each renderer
// turns its settings and its own running values (a running time, a random frequency, for the
// stripes a noise texture painted here) into properties and keywords of its material and draws
// one blit.
#include <memory>

#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "render/postprocessing/BlitEffect.h"

namespace QKPostProcessing {

using engine::ClampedFloatParameter;
using engine::ClampedIntParameter;

// Braces give the default, the lowest and the highest value, here and in the settings below:
// NoiseSpeed starts at 0.5 and ranges from 0 to 1.
class GlitchAnalogNoise : public VolumeSetting {
public:
    ClampedFloatParameter NoiseFading{0, 0, 1};
    ClampedFloatParameter NoiseSpeed{0.5f, 0, 1};
    ClampedFloatParameter LuminanceJitterThreshold{0.8f, 0, 1};
};
class GlitchDigitalStripe : public VolumeSetting {
public:
    ClampedFloatParameter intensity{0, 0, 1};
    // Counts frames between paintings of the noise texture: 3 paints on frames 3, 6 and 9. The
    // range starts at 1 because a multiple of 0 would leave no usable interval.
    ClampedIntParameter frequncy{3, 1, 10};
    ClampedFloatParameter stripeLength{0.89f, 0, 0.99f};
    // Width and height start at 8, so no setting within range asks for an empty texture.
    ClampedIntParameter noiseTextureWidth{20, 8, 256};
    ClampedIntParameter noiseTextureHeight{20, 8, 256};
    engine::BoolParameter needStripColorAdjust{false};
    engine::ColorParameter StripColorAdjustColor{engine::Color{0.1f, 0.1f, 0.1f, 1}};
    ClampedFloatParameter StripColorAdjustIndensity{2, 0, 10};
};
class GlitchImageBlock : public VolumeSetting {
public:
    ClampedFloatParameter Fade{0, 0, 1};
    ClampedFloatParameter Speed{0.5f, 0, 1};
    ClampedFloatParameter Amount{1, 0, 10};
    // The two layers are tuned apart, by default 9 x 9 at strength 8 and 5 x 5 at strength 4. Zero
    // lies within these ranges, so code that divides by one of them must allow for it.
    ClampedFloatParameter BlockLayer1_U{9, 0, 50};
    ClampedFloatParameter BlockLayer1_V{9, 0, 50};
    ClampedFloatParameter BlockLayer2_U{5, 0, 50};
    ClampedFloatParameter BlockLayer2_V{5, 0, 50};
    ClampedFloatParameter BlockLayer1_Indensity{8, 0, 50};
    ClampedFloatParameter BlockLayer2_Indensity{4, 0, 50};
    ClampedFloatParameter RGBSplitIndensity{0.5f, 0, 50};
    engine::BoolParameter BlockVisualizeDebug{false};
};
class GlitchLineBlock : public VolumeSetting {
public:
    DirectionParameter blockDirection{Direction::Horizontal};
    IntervalTypeParameter intervalType{IntervalType::Random};
    ClampedFloatParameter frequency{0, 0, 25};
    ClampedFloatParameter Amount{0.5f, 0, 1};
    // Unlike the values around it, this range stops at 0.1, which keeps the width above zero.
    ClampedFloatParameter LinesWidth{1, 0.1f, 10};
    ClampedFloatParameter Speed{0.8f, 0, 1};
    ClampedFloatParameter Offset{1, 0, 13};
    ClampedFloatParameter Alpha{1, 0, 1};
};
class GlitchRGBSplit : public VolumeSetting {
public:
    ClampedFloatParameter Fading{0, 0, 1};
    ClampedFloatParameter Amount{0, 0, 1};
    ClampedFloatParameter Speed{0, 0, 10};
    ClampedFloatParameter CenterFading{0, 0, 1};
    // Red and blue have a factor each and green has none. Both start at 1, while the common Amount
    // starts at 0.
    ClampedFloatParameter AmountR{1, 0, 5};
    ClampedFloatParameter AmountB{1, 0, 5};
};
class GlitchScanLineJitter : public VolumeSetting {
public:
    DirectionParameter JitterDirection{Direction::Horizontal};
    IntervalTypeParameter intervalType{IntervalType::Random};
    ClampedFloatParameter frequency{0, 0, 25};
    ClampedFloatParameter JitterIndensity{0.1f, 0, 1};
};
class GlitchScreenJump : public VolumeSetting {
public:
    DirectionParameter ScreenJumpDirection{Direction::Vertical};
    ClampedFloatParameter ScreenJumpIndensity{0, 0, 1};
};
class GlitchScreenShake : public VolumeSetting {
public:
    DirectionParameter ScreenShakeDirection{Direction::Horizontal};
    ClampedFloatParameter ScreenShakeIndensity{0, 0, 1};
};
class GlitchTileJitter : public VolumeSetting {
public:
    DirectionParameter jitterDirection{Direction::Horizontal};
    IntervalTypeParameter intervalType{IntervalType::Random};
    ClampedFloatParameter frequency{0, 0, 25};
    // Separate from jitterDirection, and different by default: a vertical split with a horizontal
    // jitter.
    DirectionParameter splittingDirection{Direction::Vertical};
    // A float, so fractional values such as 5.5 are possible, and 0 is within range.
    ClampedFloatParameter splittingNumber{5, 0, 20};
    ClampedFloatParameter amount{10, 0, 100};
    ClampedFloatParameter speed{0.35f, 0, 1};
};
class GlitchWaveJitter : public VolumeSetting {
public:
    DirectionParameter jitterDirection{Direction::Horizontal};
    IntervalTypeParameter intervalType{IntervalType::Random};
    // Reaches 50 here, against 25 in the other settings that have a frequency.
    ClampedFloatParameter frequency{0, 0, 50};
    ClampedFloatParameter RGBSplit{20, 0, 50};
    ClampedFloatParameter speed{0.25f, 0, 1};
    ClampedFloatParameter amount{1, 0, 2};
    engine::BoolParameter customResolution{false};
    engine::Vector2Parameter resolution{engine::Vector2(640, 480)};
};

// Declares a glitch renderer's fixed members; its state follows in the class body.
#define QK_GLITCH_RENDERER_MEMBERS(Name, Label)                                  \
public:                                                                          \
    static constexpr const char* PROFILER_TAG = "Glitch" #Name;                  \
    static constexpr const char* MENU = "5. 故障 (Glitch)/" Label;               \
    static constexpr const char* SHADER = "Hidden/PostProcessing/Glitch/" #Name; \
    struct ShaderIDs;                                                            \
    int Prepare(engine::Material& m, const Glitch##Name& s);

class GlitchAnalogNoiseRenderer : public BlitEffect<GlitchAnalogNoiseRenderer, GlitchAnalogNoise> {
    // The macro pastes the name after Glitch, so the settings class must be declared above as
    // GlitchAnalogNoise; the tag becomes "GlitchAnalogNoise" and the shader
    // "Hidden/PostProcessing/Glitch/AnalogNoise". The label must be a string literal, since it is
    // joined to the menu prefix. ShaderIDs is only declared: define it before any code that uses
    // its members. Access stays public after the macro.
    QK_GLITCH_RENDERER_MEMBERS(AnalogNoise, "模拟噪点故障 (Analog Noise Glitch)")
    float TimeX = 1.0f;
};

// Sole owner of its texture through the unique_ptr, which frees the old one when replaced and
// makes the renderer non-copyable.
class GlitchDigitalStripeRenderer : public BlitEffect<GlitchDigitalStripeRenderer, GlitchDigitalStripe> {
    QK_GLITCH_RENDERER_MEMBERS(DigitalStripe, "数字条纹故障 (Digital Stripe Glitch)")
    // Painted on frames whose number is a multiple of `frequncy`; none before the first.
    std::unique_ptr<engine::Texture2D> _noiseTexture;

private:
    // Takes plain numbers instead of the settings object; the frame number is what the painting
    // rule above is tested against.
    void UpdateNoiseTexture(int frame, int noiseTextureWidth, int noiseTextureHeight, float stripLength);
};

class GlitchImageBlockRenderer : public BlitEffect<GlitchImageBlockRenderer, GlitchImageBlock> {
    QK_GLITCH_RENDERER_MEMBERS(ImageBlock, "错位图块故障 (Image Block Glitch)")
    float TimeX = 1.0f;
};

class GlitchLineBlockRenderer : public BlitEffect<GlitchLineBlockRenderer, GlitchLineBlock> {
    QK_GLITCH_RENDERER_MEMBERS(LineBlock, "错位线条故障 (Line Block Glitch)")
    float TimeX = 1.0f;
    // Kept as a member because a drawn value has to outlive the call that drew it; frameCount
    // tells how old it is, so the two belong together.
    float randomFrequency = 0;
    // This renderer's calls since its random frequency was last drawn.
    int frameCount = 0;

private:
    void UpdateFrequency(const GlitchLineBlock& settings);
};

class GlitchRGBSplitRenderer : public BlitEffect<GlitchRGBSplitRenderer, GlitchRGBSplit> {
    QK_GLITCH_RENDERER_MEMBERS(RGBSplit, "RGB颜色分离 (RGB Split)")
    float TimeX = 1.0f;
};

// Keeps the random frequency but no call counter, unlike the line block renderer; the tile and
// wave jitter renderers do the same.
class GlitchScanLineJitterRenderer : public BlitEffect<GlitchScanLineJitterRenderer, GlitchScanLineJitter> {
    QK_GLITCH_RENDERER_MEMBERS(ScanLineJitter, "扫描线抖动故障 (Scane Line Jitter Glitch)")
    float randomFrequency = 0;

private:
    void UpdateFrequency(const GlitchScanLineJitter& settings);
};

// At intensity 0.5, sixty calls of 1/60 s add 0.5 x 9.8 = 4.9 to the jump time. At intensity 0 a
// call adds nothing, so the value stands still and does not go back to 0.
class GlitchScreenJumpRenderer : public BlitEffect<GlitchScreenJumpRenderer, GlitchScreenJump> {
    QK_GLITCH_RENDERER_MEMBERS(ScreenJump, "屏幕跳跃故障 (Screen Jump Glitch)")
    // Grows by the frame time x intensity x 9.8 per call, never wrapped.
    float ScreenJumpTime = 0;
};

// Declares no running value of its own, so nothing has to be carried over or reset between frames.
class GlitchScreenShakeRenderer : public BlitEffect<GlitchScreenShakeRenderer, GlitchScreenShake> {
    QK_GLITCH_RENDERER_MEMBERS(ScreenShake, "屏幕抖动故障 (Screen Shake Glitch)")
};

class GlitchTileJitterRenderer : public BlitEffect<GlitchTileJitterRenderer, GlitchTileJitter> {
    QK_GLITCH_RENDERER_MEMBERS(TileJitter, "图块抖动故障 (Tile Jitter Glitch)")
    float randomFrequency = 0;

private:
    void UpdateFrequency(const GlitchTileJitter& settings);
};

// Its frequency state belongs to the instance: a second renderer of this type would draw its own.
class GlitchWaveJitterRenderer : public BlitEffect<GlitchWaveJitterRenderer, GlitchWaveJitter> {
    QK_GLITCH_RENDERER_MEMBERS(WaveJitter, "波动抖动故障 (Wave Jitter Glitch)")
    float randomFrequency = 0;

private:
    void UpdateFrequency(const GlitchWaveJitter& settings);
};

#undef QK_GLITCH_RENDERER_MEMBERS

}  // namespace QKPostProcessing
