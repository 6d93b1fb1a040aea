#include "render/postprocessing/GlitchEffects.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/device/Screen.h"
#include "render/postprocessing/EffectKernels.h"

namespace QKPostProcessing {

using engine::Color;
using engine::KernelInput;
using engine::PixelFunction;
using engine::Shader;
using engine::Vector4;

namespace {
int id(const char* name) {
    return Shader::PropertyToID(name);
}
constexpr const char* kInfinite = "USING_FREQUENCY_INFINITE";

// The frequency the shader gets: the drawn one for random intervals, the setting's otherwise.
template <class S>
float frequencyOf(const S& s, float randomFrequency) {
    return s.intervalType.value() == IntervalType::Random ? randomFrequency : s.frequency.value();
}
// Per-call variant: a new uniform draw in [0, frequency] on every call of a random interval.
template <class S>
void updateEveryCall(engine::Material* m, const S& s, float& randomFrequency) {
    if (s.intervalType.value() == IntervalType::Random)
        randomFrequency = engine::Random::Range(0.0f, s.frequency.value());
    if (s.intervalType.value() == IntervalType::Infinite)
        m->EnableKeyword(kInfinite);
    else
        m->DisableKeyword(kInfinite);
}
}  // namespace

// ---- analog noise

struct GlitchAnalogNoiseRenderer::ShaderIDs {
    static inline const int Params = id("_Params");
};
int GlitchAnalogNoiseRenderer::Prepare(engine::Material& m, const GlitchAnalogNoise& s) {
    AdvanceRunningTime(TimeX);
    m.SetVector(ShaderIDs::Params,
                {s.NoiseSpeed.value(), s.NoiseFading.value(), s.LuminanceJitterThreshold.value(), TimeX});
    return -1;
}

// ---- digital stripes

struct GlitchDigitalStripeRenderer::ShaderIDs {
    static inline const int Indensity = id("_Indensity"), NoiseTex = id("_NoiseTex"),
                            StripColorAdjustColor = id("_StripColorAdjustColor"),
                            StripColorAdjustIndensity = id("_StripColorAdjustIndensity");
};

namespace {
// A random colour on 256 steps a channel, as 8-bit RGBA.
std::array<uint8_t, 4> randomColor32() {
    const Color c = VolumeUtility::RandomColor();
    auto q = [](float x) { return static_cast<uint8_t>(std::lround(std::clamp(x, 0.0f, 1.0f) * 255.0f)); };
    return {q(c.r), q(c.g), q(c.b), q(c.a)};
}
}  // namespace

void GlitchDigitalStripeRenderer::UpdateNoiseTexture(int frame, int noiseTextureWidth, int noiseTextureHeight,
                                                     float stripLength) {
    if (frame <= 0) frame = 1;
    if (engine::Time::frameCount() % frame != 0) return;
    // The parameter's own bounds, whatever the profile carried.
    const int w = std::clamp(noiseTextureWidth, 8, 256), h = std::clamp(noiseTextureHeight, 8, 256);
    auto texture = std::make_unique<engine::Texture2D>("DigitalStripeNoise", w, h);
    texture->mipmapCount = 1;
    texture->wrapMode = engine::TextureWrapMode::Clamp;
    texture->filterMode = engine::FilterMode::Point;
    engine::DecodedImage image{w, h, std::vector<uint8_t>(static_cast<std::size_t>(w) * h * 4)};
    std::array<uint8_t, 4> color = randomColor32();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (stripLength < engine::Random::value()) color = randomColor32();
            std::copy(color.begin(), color.end(),
                      image.rgba.begin() + (static_cast<std::ptrdiff_t>(y) * w + x) * 4);
        }
    texture->SetImage(std::move(image));
    _noiseTexture = std::move(texture);
}

int GlitchDigitalStripeRenderer::Prepare(engine::Material& m, const GlitchDigitalStripe& s) {
    UpdateNoiseTexture(s.frequncy.value(), s.noiseTextureWidth.value(), s.noiseTextureHeight.value(),
                       s.stripeLength.value());
    m.SetFloat(ShaderIDs::Indensity, s.intensity.value());
    if (_noiseTexture) m.SetTexture(ShaderIDs::NoiseTex, _noiseTexture.get());
    if (s.needStripColorAdjust.value()) {
        m.EnableKeyword("NEED_TRASH_FRAME");
        m.SetColor(ShaderIDs::StripColorAdjustColor, s.StripColorAdjustColor.value());
        m.SetFloat(ShaderIDs::StripColorAdjustIndensity, s.StripColorAdjustIndensity.value());
    } else {
        m.DisableKeyword("NEED_TRASH_FRAME");
    }
    return -1;
}

// ---- image blocks

struct GlitchImageBlockRenderer::ShaderIDs {
    static inline const int Params = id("_Params"), Params2 = id("_Params2"), Params3 = id("_Params3");
};
int GlitchImageBlockRenderer::Prepare(engine::Material& m, const GlitchImageBlock& s) {
    AdvanceRunningTime(TimeX);
    m.SetVector(ShaderIDs::Params, {TimeX * s.Speed.value(), s.Amount.value(), s.Fade.value(), 0});
    m.SetVector(ShaderIDs::Params2, {s.BlockLayer1_U.value(), s.BlockLayer1_V.value(),
                                     s.BlockLayer2_U.value(), s.BlockLayer2_V.value()});
    m.SetVector(ShaderIDs::Params3, {s.RGBSplitIndensity.value(), s.BlockLayer1_Indensity.value(),
                                     s.BlockLayer2_Indensity.value(), 0});
    return s.BlockVisualizeDebug.value() ? 1 : 0;
}

// ---- line blocks

struct GlitchLineBlockRenderer::ShaderIDs {
    static inline const int Params = id("_Params"), Params2 = id("_Params2");
};
// Holds each drawn value while this renderer's call count stays within `frequency`.
void GlitchLineBlockRenderer::UpdateFrequency(const GlitchLineBlock& settings) {
    if (settings.intervalType.value() == IntervalType::Random) {
        if (settings.frequency.value() < static_cast<float>(frameCount)) {
            frameCount = 0;
            randomFrequency = engine::Random::Range(0.0f, settings.frequency.value());
        }
        ++frameCount;
    }
    if (settings.intervalType.value() == IntervalType::Infinite)
        m_BlitMaterial->EnableKeyword(kInfinite);
    else
        m_BlitMaterial->DisableKeyword(kInfinite);
}
int GlitchLineBlockRenderer::Prepare(engine::Material& m, const GlitchLineBlock& s) {
    UpdateFrequency(s);
    AdvanceRunningTime(TimeX);
    m.SetVector(ShaderIDs::Params,
                {frequencyOf(s, randomFrequency), TimeX * s.Speed.value() * 0.2f, s.Amount.value(), 0});
    m.SetVector(ShaderIDs::Params2, {s.Offset.value(), 1 / s.LinesWidth.value(), s.Alpha.value(), 0});
    return static_cast<int>(s.blockDirection.value());
}

// ---- colour split

struct GlitchRGBSplitRenderer::ShaderIDs {
    static inline const int Params = id("_Params"), Params2 = id("_Params2");
};
int GlitchRGBSplitRenderer::Prepare(engine::Material& m, const GlitchRGBSplit& s) {
    AdvanceRunningTime(TimeX);
    m.SetVector(ShaderIDs::Params,
                {s.Fading.value(), s.Amount.value(), s.Speed.value(), s.CenterFading.value()});
    m.SetVector(ShaderIDs::Params2, {TimeX, s.AmountR.value(), s.AmountB.value(), 0});
    return -1;
}

// ---- scan-line jitter

struct GlitchScanLineJitterRenderer::ShaderIDs {
    static inline const int Params = id("_Params");
};
void GlitchScanLineJitterRenderer::UpdateFrequency(const GlitchScanLineJitter& settings) {
    updateEveryCall(m_BlitMaterial, settings, randomFrequency);
}
int GlitchScanLineJitterRenderer::Prepare(engine::Material& m, const GlitchScanLineJitter& s) {
    UpdateFrequency(s);
    const float j = s.JitterIndensity.value();
    m.SetVector(ShaderIDs::Params, {0.005f + j * j * j * 0.1f, std::clamp(j * -1.2f + 1, 0.0f, 1.0f),
                                    frequencyOf(s, randomFrequency), 0});
    return static_cast<int>(s.JitterDirection.value());
}

// ---- screen jump and shake

struct GlitchScreenJumpRenderer::ShaderIDs {
    static inline const int Params = id("_Params");
};
int GlitchScreenJumpRenderer::Prepare(engine::Material& m, const GlitchScreenJump& s) {
    ScreenJumpTime += engine::Time::deltaTime() * s.ScreenJumpIndensity.value() * 9.8f;
    m.SetVector(ShaderIDs::Params, {s.ScreenJumpIndensity.value(), ScreenJumpTime, 0, 0});
    return static_cast<int>(s.ScreenJumpDirection.value());
}

struct GlitchScreenShakeRenderer::ShaderIDs {
    static inline const int ScreenShake = id("_ScreenShake");
};
int GlitchScreenShakeRenderer::Prepare(engine::Material& m, const GlitchScreenShake& s) {
    m.SetFloat(ShaderIDs::ScreenShake, s.ScreenShakeIndensity.value() * 0.25f);
    return static_cast<int>(s.ScreenShakeDirection.value());
}

// ---- tile and wave jitter

struct GlitchTileJitterRenderer::ShaderIDs {
    static inline const int Params = id("_Params");
};
void GlitchTileJitterRenderer::UpdateFrequency(const GlitchTileJitter& settings) {
    updateEveryCall(m_BlitMaterial, settings, randomFrequency);
}
int GlitchTileJitterRenderer::Prepare(engine::Material& m, const GlitchTileJitter& s) {
    UpdateFrequency(s);
    if (s.jitterDirection.value() == Direction::Horizontal)
        m.EnableKeyword("JITTER_DIRECTION_HORIZONTAL");
    else
        m.DisableKeyword("JITTER_DIRECTION_HORIZONTAL");
    m.SetVector(ShaderIDs::Params, {s.splittingNumber.value(), s.amount.value(), s.speed.value() * 100,
                                    frequencyOf(s, randomFrequency)});
    return s.splittingDirection.value() == Direction::Horizontal ? 0 : 1;
}

struct GlitchWaveJitterRenderer::ShaderIDs {
    static inline const int Params = id("_Params"), Resolution = id("_Resolution");
};
void GlitchWaveJitterRenderer::UpdateFrequency(const GlitchWaveJitter& settings) {
    updateEveryCall(m_BlitMaterial, settings, randomFrequency);
}
int GlitchWaveJitterRenderer::Prepare(engine::Material& m, const GlitchWaveJitter& s) {
    UpdateFrequency(s);
    m.SetVector(ShaderIDs::Params,
                {frequencyOf(s, randomFrequency), s.RGBSplit.value(), s.speed.value(), s.amount.value()});
    // The screen's size, not the target's.
    const engine::Vector2 r = s.customResolution.value()
                                  ? s.resolution.value()
                                  : engine::Vector2(static_cast<float>(engine::Screen::width()),
                                                    static_cast<float>(engine::Screen::height()));
    m.SetVector(ShaderIDs::Resolution, {r.x, r.y, 0, 0});
    return static_cast<int>(s.jitterDirection.value());
}

QK_REGISTER_RENDERER(GlitchAnalogNoiseRenderer)
QK_REGISTER_RENDERER(GlitchDigitalStripeRenderer)
QK_REGISTER_RENDERER(GlitchImageBlockRenderer)
QK_REGISTER_RENDERER(GlitchLineBlockRenderer)
QK_REGISTER_RENDERER(GlitchRGBSplitRenderer)
QK_REGISTER_RENDERER(GlitchScanLineJitterRenderer)
QK_REGISTER_RENDERER(GlitchScreenJumpRenderer)
QK_REGISTER_RENDERER(GlitchScreenShakeRenderer)
QK_REGISTER_RENDERER(GlitchTileJitterRenderer)
QK_REGISTER_RENDERER(GlitchWaveJitterRenderer)

// ---- kernels
//
// Randomness is fx::hash of integers: the pixel (or its row, block or strip) and a step of time, so
// every pixel function is pure. Time is the material's running time where the renderer sends one,
// else the engine's time, read once when the pass is prepared. Alpha is always the image's.
// Frequency-driven members (line block, scan-line, tile and wave jitter) glitch only while the
// gate is open: always with "USING_FREQUENCY_INFINITE", otherwise during the first half of every
// period of 1 / F seconds, never at F = 0.

namespace {
using fx::frac;
using fx::hash;
using fx::lerp;
using fx::mixRGB;

bool gateOpen(const KernelInput& in, float F, float seconds) {
    if (in.Keyword(kInfinite)) return true;
    return F > 0 && frac(seconds * F) < 0.5f;
}
// Where the glitch moves a point: along the direction's axis.
struct Axis {
    int dir;  // Direction: 0 rows shift sideways, 1 columns shift up and down, 2 diagonals sideways
    // The index of the line across which the glitch varies, in lines of n a picture.
    int32_t line(float u, float v, float n) const {
        const float c = dir == 1 ? u : dir == 2 ? (u + v) * 0.5f : v;
        return static_cast<int32_t>(std::floor(c * n));
    }
    void shift(float& u, float& v, float d) const {
        if (dir == 1)
            v += d;
        else
            u += d;
    }
};

// Analog noise: a grain n = hash(pixel, time step) with time steps of 1 / (30 x speed + 1) of
// _Params.w; the colour gets (n - 0.5) x 0.5, and on rows whose hash(row, step) passes
// _Params.z its brightness is scaled by 0.5 + n; the result mixed in by _Params.y (fading).
// Identity at fading 0.
PixelFunction analogNoise(const KernelInput& in) {
    const Vector4 p = in.Vector("_Params");
    const int32_t t = fx::step(p.w, 30 * p.x + 1);
    return [src = in.source, p, t, W = in.width, H = in.height](float u, float v) {
        const Color c = src.sample(u, v);
        const int32_t x = fx::pixel(u, W), y = fx::pixel(v, H);
        const float n = hash(x, y, t);
        Color g{c.r + (n - 0.5f) * 0.5f, c.g + (n - 0.5f) * 0.5f, c.b + (n - 0.5f) * 0.5f, c.a};
        if (hash(y, t, 1) > p.z) g = {g.r * (0.5f + n), g.g * (0.5f + n), g.b * (0.5f + n), c.a};
        return mixRGB(c, g, p.y);
    };
}

// Digital stripes: noise texel s = _NoiseTex at the point (point-sampled); where s.r^3 reaches
// 1.001 - 1.001 _Indensity the point reads the picture at frac(uv + s.gb); with "NEED_TRASH_FRAME"
// those points then move toward _StripColorAdjustColor by saturate(s.a x
// _StripColorAdjustIndensity x 0.5). Identity at _Indensity 0 or without a noise texture.
PixelFunction digitalStripe(const KernelInput& in) {
    const float k = in.Float("_Indensity");
    engine::SampledImage noise = in.Image("_NoiseTex");
    noise.filter = engine::FilterMode::Point;
    const bool trash = in.Keyword("NEED_TRASH_FRAME");
    const Color adjust = in.ColorOf("_StripColorAdjustColor");
    const float adjustK = in.Float("_StripColorAdjustIndensity");
    const float threshold = 1.001f - k * 1.001f;
    return [src = in.source, noise, trash, adjust, adjustK, threshold](float u, float v) {
        if (!noise) return src.sample(u, v);
        const Color s = noise.sample(u, v);
        if (s.r * s.r * s.r < threshold) return src.sample(u, v);
        Color c = src.sample(frac(u + s.g), frac(v + s.b));
        if (trash) c = mixRGB(c, adjust, fx::saturate(s.a * adjustK * 0.5f));
        return c;
    };
}

// Image blocks: two block layers, _Params2.xy and _Params2.zw blocks across and down; each block
// draws b = hash(block, layer, time step) with steps of 1/10 of _Params.x, raised to the layer's
// power _Params3.y / _Params3.z; d = b1 x b2 x _Params.y x 0.1 shifts the point sideways, red by
// d x (1 + _Params3.x) and blue by d x (1 - _Params3.x); mixed in by _Params.z (fade).
// Pass 0 draws that (identity at fade 0); pass 1 shows the blocks, (b1, b2, b1 x b2).
struct Blocks {
    Vector4 p, p2, p3;
    int32_t t;
    void at(float u, float v, float& b1, float& b2) const {
        b1 = std::pow(hash(fx::pixel(u, static_cast<int>(p2.x)), fx::pixel(v, static_cast<int>(p2.y)), t * 2),
                      p3.y);
        b2 = std::pow(
            hash(fx::pixel(u, static_cast<int>(p2.z)), fx::pixel(v, static_cast<int>(p2.w)), t * 2 + 1),
            p3.z);
    }
};
Blocks blocksOf(const KernelInput& in) {
    const Vector4 p = in.Vector("_Params");
    return {p, in.Vector("_Params2"), in.Vector("_Params3"), fx::step(p.x, 10)};
}
PixelFunction imageBlock(const KernelInput& in) {
    return [src = in.source, b = blocksOf(in)](float u, float v) {
        const Color c = src.sample(u, v);
        float b1, b2;
        b.at(u, v, b1, b2);
        const float d = b1 * b2 * b.p.y * 0.1f;
        const Color g{src.sample(u + d * (1 + b.p3.x), v).r, src.sample(u + d, v).g,
                      src.sample(u + d * (1 - b.p3.x), v).b};
        return mixRGB(c, g, b.p.z);
    };
}
PixelFunction imageBlockDebug(const KernelInput& in) {
    return [src = in.source, b = blocksOf(in)](float u, float v) {
        float b1, b2;
        b.at(u, v, b1, b2);
        return Color{b1, b2, b1 * b2, src.sample(u, v).a};
    };
}

// Line blocks (pass = direction): 20 x _Params2.y lines a picture; in steps of 1/50 of _Params.y a
// line with hash(line, step) below _Params.z x 0.5 shifts by (hash(line, step, 7) - 0.5) x
// _Params2.x x 0.05 along the direction (wrapping), mixed in by _Params2.z while the gate is open.
PixelFunction lineBlock(const KernelInput& in, int dir) {
    const Vector4 p = in.Vector("_Params"), p2 = in.Vector("_Params2");
    const bool open = gateOpen(in, p.x, engine::Time::time());
    const int32_t t = fx::step(p.y, 50);
    return [src = in.source, p, p2, open, t, axis = Axis{dir}](float u, float v) {
        const Color c = src.sample(u, v);
        if (!open) return c;
        const int32_t line = axis.line(u, v, 20 * p2.y);
        if (hash(line, t) >= p.z * 0.5f) return c;
        float su = u, sv = v;
        axis.shift(su, sv, (hash(line, t, 7) - 0.5f) * p2.x * 0.05f);
        return mixRGB(c, src.sample(frac(su), frac(sv)), p2.z);
    };
}

// Colour split: s = _Params.y x 0.05 x hash(time step) in steps of 1 / (10 x _Params.z + 1) of
// _Params2.x, scaled toward the centre's distance (|uv - 0.5| x 2) by _Params.w; red reads s x
// _Params2.y to the right, blue s x _Params2.z to the left; mixed in by _Params.x. Identity at 0.
PixelFunction rgbSplit(const KernelInput& in) {
    const Vector4 p = in.Vector("_Params"), p2 = in.Vector("_Params2");
    const float jitter = p.y * 0.05f * hash(fx::step(p2.x, 10 * p.z + 1), 3);
    return [src = in.source, p, p2, jitter](float u, float v) {
        const Color c = src.sample(u, v);
        const float dist = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2;
        const float s = jitter * lerp(1, dist, p.w);
        const Color g{src.sample(u + s * p2.y, v).r, c.g, src.sample(u - s * p2.z, v).b};
        return mixRGB(c, g, p.x);
    };
}

// Scan-line jitter (pass = direction): per pixel line j = hash(line, time step) x 2 - 1 with 30
// steps a second; lines with |j| at or above _Params.y move by j x _Params.x (wrapping) while the
// gate is open. Identity with _Params.y 1 (intensity 0).
PixelFunction scanLineJitter(const KernelInput& in, int dir) {
    const Vector4 p = in.Vector("_Params");
    const float seconds = engine::Time::time();
    const bool open = gateOpen(in, p.z, seconds);
    const int32_t t = fx::step(seconds, 30);
    const float lines = static_cast<float>(dir == 1 ? in.width : in.height);
    return [src = in.source, p, open, t, lines, axis = Axis{dir}](float u, float v) {
        if (!open) return src.sample(u, v);
        const float j = hash(axis.line(u, v, lines), t) * 2 - 1;
        if (std::fabs(j) < p.y) return src.sample(u, v);
        float su = u, sv = v;
        axis.shift(su, sv, j * p.x);
        return src.sample(frac(su), frac(sv));
    };
}

// Screen jump (pass = direction): the coordinate moves to frac(coordinate + _Params.y) by _Params.x
// (slope: both). Identity at intensity 0.
PixelFunction screenJump(const KernelInput& in, int dir) {
    const Vector4 p = in.Vector("_Params");
    return [src = in.source, p, dir](float u, float v) {
        if (dir != 1) u = lerp(u, frac(u + p.y), p.x);
        if (dir != 0) v = lerp(v, frac(v + p.y), p.x);
        return src.sample(u, v);
    };
}

// Screen shake (pass = direction): the picture moves by (hash(time step) - 0.5) x _ScreenShake,
// 30 steps a second (slope: both axes). Identity at 0.
PixelFunction screenShake(const KernelInput& in, int dir) {
    const float d = (hash(fx::step(engine::Time::time(), 30), 5) - 0.5f) * in.Float("_ScreenShake");
    return [src = in.source, d, dir](float u, float v) {
        return src.sample(dir != 1 ? u + d : u, dir != 0 ? v + d : v);
    };
}

// Tile jitter (pass 0: strips stacked down the picture, pass 1: side by side): _Params.x strips;
// odd strips move +, even -, by _Params.y x 0.001 x hash(strip, time step) (steps of 1 / (_Params.z /
// 10 + 1) s), sideways with "JITTER_DIRECTION_HORIZONTAL", else up and down, while the gate is open.
// Identity at amount 0.
PixelFunction tileJitter(const KernelInput& in, bool stacked) {
    const Vector4 p = in.Vector("_Params");
    const float seconds = engine::Time::time();
    const bool open = gateOpen(in, p.w, seconds);
    const bool sideways = in.Keyword("JITTER_DIRECTION_HORIZONTAL");
    const int32_t t = fx::step(seconds, p.z / 10 + 1);
    return [src = in.source, p, open, sideways, t, stacked](float u, float v) {
        if (!open) return src.sample(u, v);
        const auto strip = static_cast<int32_t>(std::floor((stacked ? v : u) * p.x));
        const float d = (strip % 2 != 0 ? 1.0f : -1.0f) * p.y * 0.001f * hash(strip, t);
        return src.sample(sideways ? frac(u + d) : u, sideways ? v : frac(v + d));
    };
}

// Wave jitter (pass = direction): a value noise along the lines, n = the smoothstep blend of hash(i)
// and hash(i + 1) at x = line position x _Resolution / 50 + seconds x _Params.z x 10 (i = floor(x)),
// the point moves by (n - 0.5) x _Params.w x 0.02, red and blue by that x (1 ± _Params.y x
// 0.05), while the gate is open. Identity at amount 0.
PixelFunction waveJitter(const KernelInput& in, int dir) {
    const Vector4 p = in.Vector("_Params"), res = in.Vector("_Resolution");
    const float seconds = engine::Time::time();
    const bool open = gateOpen(in, p.x, seconds);
    return [src = in.source, p, res, seconds, open, axis = Axis{dir}](float u, float v) {
        const Color c = src.sample(u, v);
        if (!open) return c;
        const float along = axis.dir == 1 ? u * res.x : axis.dir == 2 ? (u + v) * 0.5f * res.y : v * res.y;
        const float x = along / 50 + seconds * p.z * 10;
        const auto i = static_cast<int32_t>(std::floor(x));
        const float n = lerp(hash(i, 11), hash(i + 1, 11), fx::smoothstep(0, 1, x - static_cast<float>(i)));
        const float d = (n - 0.5f) * p.w * 0.02f, split = p.y * 0.05f;
        auto at = [&](float k) {
            float su = u, sv = v;
            axis.shift(su, sv, d * k);
            return src.sample(frac(su), frac(sv));
        };
        return Color{at(1 + split).r, at(1).g, at(1 - split).b, c.a};
    };
}

template <PixelFunction (*K)(const KernelInput&, int)>
std::vector<engine::PassKernel> byDirection() {
    return {[](const KernelInput& in) { return K(in, 0); }, [](const KernelInput& in) { return K(in, 1); },
            [](const KernelInput& in) { return K(in, 2); }};
}

const engine::KernelRegistration kAnalogNoise("Hidden/PostProcessing/Glitch/AnalogNoise", {analogNoise});
const engine::KernelRegistration kDigitalStripe("Hidden/PostProcessing/Glitch/DigitalStripe",
                                                {digitalStripe});
const engine::KernelRegistration kImageBlock("Hidden/PostProcessing/Glitch/ImageBlock",
                                             {imageBlock, imageBlockDebug});
const engine::KernelRegistration kLineBlock("Hidden/PostProcessing/Glitch/LineBlock",
                                            byDirection<lineBlock>());
const engine::KernelRegistration kRGBSplit("Hidden/PostProcessing/Glitch/RGBSplit", {rgbSplit});
const engine::KernelRegistration kScanLineJitter("Hidden/PostProcessing/Glitch/ScanLineJitter",
                                                 byDirection<scanLineJitter>());
const engine::KernelRegistration kScreenJump("Hidden/PostProcessing/Glitch/ScreenJump",
                                             byDirection<screenJump>());
const engine::KernelRegistration kScreenShake("Hidden/PostProcessing/Glitch/ScreenShake",
                                              byDirection<screenShake>());
const engine::KernelRegistration kTileJitter("Hidden/PostProcessing/Glitch/TileJitter",
                                             {[](const KernelInput& in) { return tileJitter(in, true); },
                                              [](const KernelInput& in) { return tileJitter(in, false); }});
const engine::KernelRegistration kWaveJitter("Hidden/PostProcessing/Glitch/WaveJitter",
                                             byDirection<waveJitter>());
}  // namespace

}  // namespace QKPostProcessing

// Keeps this file linked: the renderer classes and kernels above register themselves.
extern "C" const int fish_glitch_effects = 1;
