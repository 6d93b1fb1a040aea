#include "render/postprocessing/StylisedEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/ShaderKernels.h"
#include "render/postprocessing/QKPostProcessingManager.h"

namespace QKPostProcessing {

using engine::Color;
using engine::KernelInput;
using engine::PixelFunction;
using engine::SampledImage;
using engine::Shader;
using engine::Vector4;

std::string StringParameter::ToString() const {
    return value() + " (" + (overrideState ? "True" : "False") + ")";
}

namespace {
// Property ids resolved once, on first use.
#define QK_SHADER_ID(Holder, Fn, Name)                    \
    int Holder::Fn() {                                    \
        static const int id = Shader::PropertyToID(Name); \
        return id;                                        \
    }

QKRendererMenu elseMenu(const char* label, const char* shader) {
    return QKRendererMenu(std::string(VolumeDefine::Else) + label, shader);
}

float luma(const Color& c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}
float clamp01(float x) {
    return std::clamp(x, 0.0f, 1.0f);
}
// Hermite step between e0 and e1; a hard step at e0 when they meet.
float smoothStep(float e0, float e1, float x) {
    if (!(e1 > e0)) return x >= e0 ? 1.0f : 0.0f;
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
// a at k = 0 and b at k = 1, both exactly.
Color mix(const Color& a, const Color& b, float k) {
    const float j = 1 - k;
    return {a.r * j + b.r * k, a.g * j + b.g * k, a.b * j + b.b * k, a.a * j + b.a * k};
}
float frac(float x) {
    return x - std::floor(x);
}
// A value in [0, 1) per integer cell (and seed), the same on every thread.
float hash(int32_t cell, int32_t seed) {
    uint32_t h = static_cast<uint32_t>(cell) * 0x9E3779B1u ^ static_cast<uint32_t>(seed) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return static_cast<float>(h >> 8) / 16777216.0f;
}
// Reads the source under each output texel: straight from the floats when the source has the
// output's size (what a bilinear sample at a texel centre gives), else by sampling.
struct TexelReader {
    SampledImage image;
    bool direct = false;
    TexelReader(const SampledImage& img, int width, int height)
        : image(img), direct(img.floats && img.width == width && img.height == height) {}
    Color operator()(float u, float v) const {
        if (!direct) return image.sample(u, v);
        const int x = std::clamp(static_cast<int>(u * static_cast<float>(image.width)), 0, image.width - 1);
        const int y = std::clamp(static_cast<int>(v * static_cast<float>(image.height)), 0, image.height - 1);
        const float* p =
            image.floats + (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
};
TexelReader sourceOf(const KernelInput& in) {
    return TexelReader(in.source, in.width, in.height);
}

// Bilinear reads in float arithmetic for the displaced lookups (clamp or repeat at the edges; a
// mirrored image goes through the general sampler);
// point-filtered images read their nearest texel. The four channels go together, with the same
// IEEE operations channel by channel, and floors without a library call.
struct BilinearReader {
    typedef float Pixel __attribute__((vector_size(16)));
    SampledImage image;
    explicit BilinearReader(const SampledImage& img) : image(img) {}
    explicit operator bool() const { return static_cast<bool>(image); }
    // std::floor of a finite value (signed zeros included).
    [[gnu::always_inline]] static float floorOf(float x) {
        if (!(std::fabs(x) < 8388608.0f)) return x;  // already whole
        // Truncation, one less where it went up; without branches, which the random fractions of
        // displaced reads would mispredict. The floor has the sign of x, negative zero included.
        const float t = static_cast<float>(static_cast<int>(x));
        return std::copysign(t - static_cast<float>(t > x), x);
    }
    // Indices at most one texel outside the image (coordinates are brought into one period first).
    [[gnu::always_inline]] int wrap(int i, int n) const {
        if (i >= 0 && i < n) return i;
        if (image.wrap == engine::TextureWrapMode::Repeat) return i < 0 ? i + n : i - n;
        return i < 0 ? 0 : n - 1;
    }
    [[gnu::always_inline]] Pixel at(int x, int y) const {
        const std::size_t t = static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + x;
        Pixel p;
        if (image.floats) {
            std::memcpy(&p, image.floats + t * 4, sizeof p);
            return p;
        }
        // An alpha texture holds one byte a texel: (0, 0, 0, a).
        if (image.channels == 1) return Pixel{0, 0, 0, static_cast<float>(image.bytes[t]) * (1.0f / 255.0f)};
        const unsigned char* b = image.bytes + t * 4;
        p = Pixel{static_cast<float>(b[0]), static_cast<float>(b[1]), static_cast<float>(b[2]),
                  static_cast<float>(b[3])};
        return p * (1.0f / 255.0f);
    }
    static Color colorOf(const Pixel& p) { return {p[0], p[1], p[2], p[3]}; }
    // Across, then down, from the four texels of columns xa, xb and rows ya, yb.
    [[gnu::always_inline]] Pixel blend(int xa, int xb, int ya, int yb, float tx, float ty) const {
        const Pixel a = at(xa, ya), b = at(xb, ya), c = at(xa, yb), d = at(xb, yb);
        const Pixel top = a + (b - a) * tx, bottom = c + (d - c) * tx;
        return top + (bottom - top) * ty;
    }
    // Where a coordinate reads along one axis of n texels: the nearest texel (point), or the two
    // texels and the fraction between.
    struct Axis {
        int i0 = 0, i1 = 0;
        float t = 0;
    };
    [[gnu::always_inline]] Axis axis(float u, int n) const {
        if (image.wrap == engine::TextureWrapMode::Repeat)
            u -= floorOf(u);
        else
            u = std::clamp(u, 0.0f, 1.0f);
        Axis a;
        if (image.filter == engine::FilterMode::Point) {
            a.i0 = a.i1 = wrap(static_cast<int>(floorOf(u * static_cast<float>(n))), n);
            return a;
        }
        const float f = u * static_cast<float>(n) - 0.5f;
        const float f0 = floorOf(f);
        const int i = static_cast<int>(f0);
        a.i0 = wrap(i, n), a.i1 = wrap(i + 1, n);
        a.t = f - f0;
        return a;
    }
    // The value at the columns and rows `axis` gives (the image is neither empty nor mirrored).
    [[gnu::always_inline]] Pixel at(const Axis& x, const Axis& y) const {
        if (image.filter == engine::FilterMode::Point) return at(x.i0, y.i0);
        return blend(x.i0, x.i1, y.i0, y.i1, x.t, y.t);
    }
    // Where a read at (u, v) takes its value from: nothing, the general sampler, or texels.
    struct Spot {
        enum Kind : unsigned char { None, Sampled, Texels } kind = None;
        float u = 0, v = 0;  // Sampled
        Axis x, y;           // Texels
    };
    [[gnu::always_inline]] Spot spot(float u, float v) const {
        Spot s;
        // A coordinate that is not a finite number (from a bad parameter) reads nothing.
        if (!image || !std::isfinite(u) || !std::isfinite(v)) return s;
        if (image.wrap == engine::TextureWrapMode::Mirror) {
            s.kind = Spot::Sampled, s.u = u, s.v = v;
            return s;
        }
        s.kind = Spot::Texels;
        s.x = axis(u, image.width), s.y = axis(v, image.height);
        return s;
    }
    [[gnu::always_inline]] Pixel at(const Spot& s) const {
        if (s.kind == Spot::Texels) return at(s.x, s.y);
        if (s.kind == Spot::None) return Pixel{0, 0, 0, 0};
        const Color c = image.sample(s.u, s.v);
        return Pixel{c.r, c.g, c.b, c.a};
    }
    // Asks for the cache lines of a spot's texels ahead of reading them.
    void prefetch(const Spot& s) const {
        if (s.kind != Spot::Texels || !image.floats) return;
        const auto w = static_cast<std::size_t>(image.width);
        __builtin_prefetch(image.floats + (static_cast<std::size_t>(s.y.i0) * w + s.x.i0) * 4);
        __builtin_prefetch(image.floats + (static_cast<std::size_t>(s.y.i1) * w + s.x.i0) * 4);
    }
    Pixel read(float u, float v) const { return at(spot(u, v)); }
    Color operator()(float u, float v) const { return colorOf(read(u, v)); }
};

// The time the animated kernels run at, read once when a pass is prepared.
float shaderTime() {
    return engine::Time::time();
}
}  // namespace

// ---- broken glass

QK_SHADER_ID(BrokenGlassRenderer::ShaderIDs, BumpTex, "_BumpTex")
QK_SHADER_ID(BrokenGlassRenderer::ShaderIDs, Params, "_Params")

const QKRendererMenu* BrokenGlassRenderer::menu() const {
    static const QKRendererMenu m =
        elseMenu("玻璃破碎 (BrokenGlass)", "Hidden/PostProcessing/Else/BrokenGlass");
    return &m;
}

void BrokenGlassRenderer::Init() {
    AbstractVolumeRenderer::Init();
    m_BlitMaterial = CreateMaterial();
}

void BrokenGlassRenderer::Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source,
                                 const engine::RenderTargetIdentifier& target, int) {
    const BrokenGlass& s = settings();
    if (!m_BlitMaterial || !s.bumpTexture.value()) return;
    cmd.BeginSample(PROFILER_TAG);
    _Params = Vector4(s.bumpScale.value().x, s.bumpScale.value().y, s.gray.value(), s.strenth.value());
    m_BlitMaterial->SetTexture(ShaderIDs::BumpTex(), s.bumpTexture.value());
    m_BlitMaterial->SetVector(ShaderIDs::Params(), _Params);
    cmd.Blit(source, target, m_BlitMaterial, 0);
    cmd.EndSample(PROFILER_TAG);
}

// n = _BumpTex.rg x 2 - 1 (a tangent-space normal); c = source at uv + n x _Params.xy x 0.05;
// out = lerp(c, luma(c), _Params.z) x _Params.w, alpha kept.
const engine::KernelRegistration kBrokenGlass(
    "Hidden/PostProcessing/Else/BrokenGlass", {[](const KernelInput& in) {
        const Vector4 p = in.Vector("_Params");
        return PixelFunction([src = in.source, bump = in.Image("_BumpTex"), p](float u, float v) {
            float du = 0, dv = 0;
            if (bump) {
                const Color n = bump.sample(u, v);
                du = (n.r * 2 - 1) * p.x * 0.05f;
                dv = (n.g * 2 - 1) * p.y * 0.05f;
            }
            const Color c = src.sample(u + du, v + dv);
            const float l = luma(c);
            return Color{(c.r + (l - c.r) * p.z) * p.w, (c.g + (l - c.g) * p.z) * p.w,
                         (c.b + (l - c.b) * p.z) * p.w, c.a};
        });
    }});

// ---- bullet time

QK_SHADER_ID(BulletTimeRenderer::ShaderContants, OriginPos, "_OriginPos")
QK_SHADER_ID(BulletTimeRenderer::ShaderContants, BlurPower, "_BlurPower")
QK_SHADER_ID(BulletTimeRenderer::ShaderContants, BlurQuality, "_BlurQuality")
QK_SHADER_ID(BulletTimeRenderer::ShaderContants, BulletTimeColor, "_BulletTimeColor")

bool BulletTimeRenderer::IsActive() const {
    BulletTime& s = settings();
    // The request may sit on the camera's blended settings or on an authored component.
    bool reset = s.m_TimeReset;
    s.m_TimeReset = false;
    for (engine::Volume* v : engine::Volume::GetVolumes(~0))
        if (v->profile)
            if (BulletTime* authored = v->profile->TryGet<BulletTime>(); authored && authored->m_TimeReset) {
                reset = true;
                authored->m_TimeReset = false;
            }
    if (reset) {
        timeCount = 0;
        countedFrame_ = -1;
    }
    const long long frame = engine::Time::frameCount();
    if (frame == countedFrame_) return frameAnswer_;
    countedFrame_ = frame;
    if (timeCount > s.bulletTimesTime.value()) {
        frameAnswer_ = false;
    } else {
        timeCount += engine::Time::deltaTime();
        frameAnswer_ = s.VolumeSetting::IsActive();
    }
    return frameAnswer_;
}

void BulletTimeRenderer::Init() {
    shader = QKPostProcessingManager::GetShader ? QKPostProcessingManager::GetShader(kShaderName) : nullptr;
    m_BliteMaterial = CreateMaterial();
}

void BulletTimeRenderer::Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source,
                                const engine::RenderTargetIdentifier& target, int) {
    if (!m_BliteMaterial) return;
    const BulletTime& s = settings();
    cmd.BeginSample(PROFILER_TAG);
    m_BliteMaterial->SetVector(ShaderContants::OriginPos(),
                               Vector4(0, 0, 0, timeCount * s.bulletTimesBloomSpeed.value()));
    m_BliteMaterial->SetFloat(ShaderContants::BlurPower(), s.bulletTimeRadialBlurPower.value());
    m_BliteMaterial->SetInt(ShaderContants::BlurQuality(), s.bulletTimeRadialBlurQuality.value());
    const Color c = s.bulletTimeColor.value();
    m_BliteMaterial->SetVector(ShaderContants::BulletTimeColor(), Vector4(c.r, c.g, c.b, c.a));
    cmd.Blit(source, target, m_BliteMaterial, -1);
    cmd.EndSample(PROFILER_TAG);
}

namespace {
// How far inside the spreading circle (radius _OriginPos.w about the centre) a pixel lies: 1 well
// inside, 0 outside, over a band of 0.05.
float insideSpread(float u, float v, float radius) {
    const float dx = u - 0.5f, dy = v - 0.5f;
    return clamp01((radius - std::sqrt(dx * dx + dy * dy)) / 0.05f);
}
}  // namespace

// Pass 0, radial blur: inside the circle, the mean of _BlurQuality + 1 taps from uv toward the
// centre, tap i at centre + (uv - centre) x (1 - i x _BlurPower / _BlurQuality), mixed with the
// source by the inside weight; quality 0 or power 0 is a copy.
// Pass 1, tint: the colour times lerp(1, _BulletTimeColor, inside weight) per channel.
const engine::KernelRegistration kBulletTime(
    "Hidden/PostProcessing/Else/BulletTime",
    {[](const KernelInput& in) {
         const float radius = in.Vector("_OriginPos").w, power = in.Float("_BlurPower");
         const int quality = std::clamp(static_cast<int>(std::lround(in.Float("_BlurQuality"))), 0, 10);
         return PixelFunction([src = in.source, radius, power, quality](float u, float v) {
             const Color c = src.sample(u, v);
             const float w = insideSpread(u, v, radius);
             if (quality == 0 || power == 0 || w == 0) return c;
             Color sum{0, 0, 0, 0};
             for (int i = 0; i <= quality; ++i) {
                 const float k = 1 - static_cast<float>(i) * power / static_cast<float>(quality);
                 const Color t = src.sample(0.5f + (u - 0.5f) * k, 0.5f + (v - 0.5f) * k);
                 sum = {sum.r + t.r, sum.g + t.g, sum.b + t.b, sum.a + t.a};
             }
             const float n = 1.0f / static_cast<float>(quality + 1);
             return mix(c, Color{sum.r * n, sum.g * n, sum.b * n, sum.a * n}, w);
         });
     },
     [](const KernelInput& in) {
         const float radius = in.Vector("_OriginPos").w;
         const Color tint = in.ColorOf("_BulletTimeColor");
         return PixelFunction([src = in.source, radius, tint](float u, float v) {
             const Color c = src.sample(u, v);
             const float w = insideSpread(u, v, radius);
             if (w == 0) return c;
             const Color f = mix(Color{1, 1, 1, 1}, tint, w);
             return Color{c.r * f.r, c.g * f.g, c.b * f.b, c.a * f.a};
         });
     }});

// ---- dichotomisation

QK_SHADER_ID(ColorDichotomizationRenderer::ShaderIDs, Color1, "_Color1")
QK_SHADER_ID(ColorDichotomizationRenderer::ShaderIDs, Color2, "_Color2")
QK_SHADER_ID(ColorDichotomizationRenderer::ShaderIDs, Threshold, "_Threshold")
QK_SHADER_ID(ColorDichotomizationRenderer::ShaderIDs, Smoothness, "_Smoothness")

const QKRendererMenu* ColorDichotomizationRenderer::menu() const {
    static const QKRendererMenu m =
        elseMenu("二色化 (ColorDichotomization)", "Hidden/PostProcessing/Else/ColorDichotomization");
    return &m;
}

void ColorDichotomizationRenderer::Init() {
    AbstractVolumeRenderer::Init();
    m_BlitMaterial = CreateMaterial();
}

void ColorDichotomizationRenderer::Render(engine::CommandBuffer& cmd,
                                          const engine::RenderTargetIdentifier& source,
                                          const engine::RenderTargetIdentifier& target, int) {
    if (!m_BlitMaterial) return;
    const ColorDichotomization& s = settings();
    cmd.BeginSample(PROFILER_TAG);
    m_BlitMaterial->SetColor(ShaderIDs::Color1(), s.color1.value());
    m_BlitMaterial->SetColor(ShaderIDs::Color2(), s.color2.value());
    m_BlitMaterial->SetFloat(ShaderIDs::Threshold(), s.threshold.value());
    m_BlitMaterial->SetFloat(ShaderIDs::Smoothness(), s.smoothness.value());
    cmd.Blit(source, target, m_BlitMaterial, 0);
    cmd.EndSample(PROFILER_TAG);
}

// k = smoothstep(_Threshold - _Smoothness / 2, _Threshold + _Smoothness / 2, luma) (a hard step at
// smoothness 0); out = _Color1 x (1 - k) + _Color2 x k, rgb only, the source's alpha kept.
const engine::KernelRegistration kColorDichotomization(
    "Hidden/PostProcessing/Else/ColorDichotomization", {[](const KernelInput& in) {
        const Color c1 = in.ColorOf("_Color1"), c2 = in.ColorOf("_Color2");
        const float t = in.Float("_Threshold"), s = in.Float("_Smoothness");
        return PixelFunction([src = sourceOf(in), c1, c2, t, s](float u, float v) {
            const Color c = src(u, v);
            const Color m = mix(c1, c2, smoothStep(t - s / 2, t + s / 2, luma(c)));
            return Color{m.r, m.g, m.b, c.a};
        });
    }});

// ---- gradient mapping

int ColorGradientMappingRenderer::ShaderIDs::Color(int index) {
    static const int ids[5] = {Shader::PropertyToID("_Color0"), Shader::PropertyToID("_Color1"),
                               Shader::PropertyToID("_Color2"), Shader::PropertyToID("_Color3"),
                               Shader::PropertyToID("_Color4")};
    return ids[std::clamp(index, 0, 4)];
}
QK_SHADER_ID(ColorGradientMappingRenderer::ShaderIDs, Positions, "_Positions")
QK_SHADER_ID(ColorGradientMappingRenderer::ShaderIDs, Transition, "_Transition")

const QKRendererMenu* ColorGradientMappingRenderer::menu() const {
    static const QKRendererMenu m =
        elseMenu("渐变颜色映射 (ColorGradientMapping)", "Hidden/PostProcessing/Else/ColorGradientMapping");
    return &m;
}

void ColorGradientMappingRenderer::Init() {
    AbstractVolumeRenderer::Init();
    m_BlitMaterial = CreateMaterial();
}

void ColorGradientMappingRenderer::Render(engine::CommandBuffer& cmd,
                                          const engine::RenderTargetIdentifier& source,
                                          const engine::RenderTargetIdentifier& target, int) {
    if (!m_BlitMaterial) return;
    const ColorGradientMapping& s = settings();
    cmd.BeginSample(PROFILER_TAG);
    const Color bright = s.color4.value();
    const engine::ColorParameter* colors[INTERIOR_KEY_COUNT] = {&s.color1, &s.color2, &s.color3};
    const engine::ClampedFloatParameter* positions[INTERIOR_KEY_COUNT] = {&s.position1, &s.position2,
                                                                          &s.position3};
    int count = 0;
    for (int i = 0; i < INTERIOR_KEY_COUNT; ++i) {
        if (!colors[i]->overrideState) continue;
        const float lower = count == 0 ? 0.0f : m_InteriorPositions[static_cast<std::size_t>(count - 1)];
        m_InteriorColors[static_cast<std::size_t>(count)] = colors[i]->value();
        m_InteriorPositions[static_cast<std::size_t>(count)] = std::clamp(positions[i]->value(), lower, 1.0f);
        ++count;
    }
    for (int i = count; i < INTERIOR_KEY_COUNT; ++i) {
        m_InteriorColors[static_cast<std::size_t>(i)] = bright;
        m_InteriorPositions[static_cast<std::size_t>(i)] = 1;
    }
    m_BlitMaterial->SetColor(ShaderIDs::Color(0), s.color0.value());
    for (int i = 0; i < INTERIOR_KEY_COUNT; ++i)
        m_BlitMaterial->SetColor(ShaderIDs::Color(i + 1), m_InteriorColors[static_cast<std::size_t>(i)]);
    m_BlitMaterial->SetColor(ShaderIDs::Color(4), bright);
    m_BlitMaterial->SetVector(ShaderIDs::Positions(), Vector4(m_InteriorPositions[0], m_InteriorPositions[1],
                                                              m_InteriorPositions[2], 0));
    const float t = s.threshold.value(), sm = s.smoothness.value();
    m_BlitMaterial->SetVector(ShaderIDs::Transition(),
                              Vector4(t * clamp01(1 - sm / 2), t + (1 - t) * clamp01(sm / 2), 0, 0));
    cmd.Blit(source, target, m_BlitMaterial, 0);
    cmd.EndSample(PROFILER_TAG);
}

// l = clamp(luma, 0, 1); the keys sit at 0, _Positions.xyz and 1 with _Color0 .. _Color4. The
// segment is the first [p(i), p(i + 1)] with l <= p(i + 1); f = (l - p(i)) / its width (1 for an
// empty one); out = lerp(color(i), color(i + 1), smoothstep(_Transition.x, _Transition.y, f)) (a
// hard step at x when x = y), rgb only, the source's alpha kept.
const engine::KernelRegistration kColorGradientMapping(
    "Hidden/PostProcessing/Else/ColorGradientMapping", {[](const KernelInput& in) {
        const Vector4 p = in.Vector("_Positions"), tr = in.Vector("_Transition");
        const std::array<Color, 5> keys = {in.ColorOf("_Color0"), in.ColorOf("_Color1"),
                                           in.ColorOf("_Color2"), in.ColorOf("_Color3"),
                                           in.ColorOf("_Color4")};
        const std::array<float, 5> at = {0.0f, p.x, p.y, p.z, 1.0f};
        return PixelFunction([src = sourceOf(in), keys, at, tr](float u, float v) {
            const Color c = src(u, v);
            const float l = clamp01(luma(c));
            int i = 0;
            while (i < 3 && l > at[static_cast<std::size_t>(i + 1)]) ++i;
            const float lo = at[static_cast<std::size_t>(i)], hi = at[static_cast<std::size_t>(i + 1)];
            const float f = hi > lo ? (l - lo) / (hi - lo) : 1.0f;
            const Color m = mix(keys[static_cast<std::size_t>(i)], keys[static_cast<std::size_t>(i + 1)],
                                smoothStep(tr.x, tr.y, f));
            return Color{m.r, m.g, m.b, c.a};
        });
    }});

// ---- speed lines

QK_SHADER_ID(LineRenderer::ShaderIDs, Params, "_Params")
QK_SHADER_ID(LineRenderer::ShaderIDs, Slope, "_Slope")
QK_SHADER_ID(LineRenderer::ShaderIDs, MainTex, "_MainTex")

const QKRendererMenu* LineRenderer::menu() const {
    static const QKRendererMenu m = elseMenu("速度线 (Line)", "Hidden/PostProcessing/Else/Line");
    return &m;
}

void LineRenderer::Init() {
    AbstractVolumeRenderer::Init();
    m_BlitMaterial = CreateMaterial();
}

void LineRenderer::Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source,
                          const engine::RenderTargetIdentifier& target, int) {
    if (!m_BlitMaterial) return;
    const Line& s = settings();
    cmd.BeginSample(PROFILER_TAG);
    const IntervalType interval = s.intervalType.value();
    if (interval == IntervalType::Random) randomFrequency = engine::Random::Range(0.0f, s.frequency.value());
    if (interval == IntervalType::Infinite)
        m_BlitMaterial->EnableKeyword(kInfiniteKeyword);
    else
        m_BlitMaterial->DisableKeyword(kInfiniteKeyword);
    const float j = s.JitterIndensity.value();
    const float f = interval == IntervalType::Random ? randomFrequency : s.frequency.value();
    m_BlitMaterial->SetVector(ShaderIDs::Params(),
                              Vector4(j * j * j * 0.1f + 0.005f, clamp01(1 - 1.2f * j), f, 0));
    m_BlitMaterial->SetFloat(ShaderIDs::Slope(), s.slope.value());
    if (source.type == engine::RenderTargetIdentifier::Type::Texture)
        m_BlitMaterial->SetTexture(ShaderIDs::MainTex(), source.texture.get());
    cmd.BlitCameraTexture(source, target, m_BlitMaterial, static_cast<int>(s.JitterDirection.value()));
    cmd.EndSample(PROFILER_TAG);
}

namespace {
// The lines run along one axis; `across` is the coordinate across them. Cells of width _Params.x
// hold a line when their hash (redrawn every 1 / frequency seconds, never with the keyword for
// lines always present) is above the threshold _Params.y; a line lifts the colour half-way to
// white at its middle, fading to its edges. Without the keyword the lines show only in the first
// half of each period.
PixelFunction linePass(const KernelInput& in, int direction) {
    const Vector4 p = in.Vector("_Params");
    const float slope = in.Float("_Slope");
    const bool always = in.Keyword(LineRenderer::kInfiniteKeyword);
    const float time = shaderTime();
    int32_t seed = 0;
    bool shown = true;
    if (!always && p.z > 0) {
        seed = static_cast<int32_t>(std::floor(time * p.z));
        shown = frac(time * p.z) < 0.5f;
    }
    SampledImage main = in.Image("_MainTex");
    if (!main) main = in.source;
    const float width = std::max(p.x, 1e-4f), threshold = p.y;
    return PixelFunction([main, direction, slope, seed, shown, width, threshold](float u, float v) {
        const Color c = main.sample(u, v);
        if (!shown) return c;
        const float across = direction == 0 ? v : (direction == 1 ? u : v - slope * u);
        const float cell = across / width;
        const auto index = static_cast<int32_t>(std::floor(cell));
        if (hash(index, seed) <= threshold) return c;
        const float k = 0.5f * (1 - std::fabs(frac(cell) * 2 - 1));
        return Color{c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a};
    });
}
}  // namespace

const engine::KernelRegistration kLine("Hidden/PostProcessing/Else/Line",
                                       {[](const KernelInput& in) { return linePass(in, 0); },
                                        [](const KernelInput& in) { return linePass(in, 1); },
                                        [](const KernelInput& in) { return linePass(in, 2); }});

// ---- black and white

QK_SHADER_ID(QKBlackWhiteRenderer::ShaderIDs, AddColor, "_AddColor")

const QKRendererMenu* QKBlackWhiteRenderer::menu() const {
    static const QKRendererMenu m =
        elseMenu("黑白过渡 (QKBlackWhite)", "Hidden/PostProcessing/Else/QKBlackWhite");
    return &m;
}

void QKBlackWhiteRenderer::Init() {
    AbstractVolumeRenderer::Init();
    m_BlitMaterial = CreateMaterial();
}

void QKBlackWhiteRenderer::Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source,
                                  const engine::RenderTargetIdentifier& target, int) {
    if (!m_BlitMaterial) return;
    cmd.BeginSample(PROFILER_TAG);
    m_BlitMaterial->SetColor(ShaderIDs::AddColor(), settings().addColor.value());
    cmd.Blit(source, target, m_BlitMaterial, 0);
    cmd.EndSample(PROFILER_TAG);
}

// g = luma x _AddColor.rgb (the grey picture tinted by the colour); _AddColor.a is the transition:
// out.rgb = lerp(c.rgb, g, _AddColor.a), alpha kept. The default white gives the plain grey image.
const engine::KernelRegistration kBlackWhite(
    "Hidden/PostProcessing/Else/QKBlackWhite", {[](const KernelInput& in) {
        const Color add = in.ColorOf("_AddColor");
        return PixelFunction([src = sourceOf(in), add](float u, float v) {
            const Color c = src(u, v);
            const float l = luma(c);
            const Color m = mix(c, Color{l * add.r, l * add.g, l * add.b, c.a}, add.a);
            return Color{m.r, m.g, m.b, c.a};
        });
    }});

// ---- darken

QK_SHADER_ID(QKDarkenRenderer::ShaderIDs, Params, "_Params")

const QKRendererMenu* QKDarkenRenderer::menu() const {
    static const QKRendererMenu m = elseMenu("暗部先暗 (QKDarken)", "Hidden/PostProcessing/Else/QKDarken");
    return &m;
}

void QKDarkenRenderer::Init() {
    AbstractVolumeRenderer::Init();
    m_BlitMaterial = CreateMaterial();
}

void QKDarkenRenderer::Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source,
                              const engine::RenderTargetIdentifier& target, int) {
    if (!m_BlitMaterial) return;
    const QKDarken& s = settings();
    cmd.BeginSample(PROFILER_TAG);
    m_BlitMaterial->SetVector(ShaderIDs::Params(),
                              Vector4(s.darkenSpeed.value(), s.darkenProgress.value(), 0, 0));
    cmd.Blit(source, target, m_BlitMaterial, 0);
    cmd.EndSample(PROFILER_TAG);
}

// With rate s = _Params.x and progress p = _Params.y, the dark edge e = p x (1 + s) sweeps from 0
// to 1 + s; a pixel keeps k = clamp((luma + s - e) / s, 0, 1) of its colour (a hard step at s = 0),
// so darker pixels go black first: progress 0 is the image, 1 black below full brightness.
const engine::KernelRegistration kDarken("Hidden/PostProcessing/Else/QKDarken", {[](const KernelInput& in) {
                                             const Vector4 p = in.Vector("_Params");
                                             const float s = p.x, e = p.y * (1 + p.x);
                                             return PixelFunction(
                                                 [src = sourceOf(in), s, e](float u, float v) {
                                                     const Color c = src(u, v);
                                                     const float l = luma(c);
                                                     const float k = s > 0 ? clamp01((l + s - e) / s)
                                                                           : (l >= e ? 1.0f : 0.0f);
                                                     return Color{c.r * k, c.g * k, c.b * k, c.a};
                                                 });
                                         }});

// ---- channel split

QK_SHADER_ID(RGSplitRenderer::ShaderIDs, Params, "_Params")
QK_SHADER_ID(RGSplitRenderer::ShaderIDs, RBAmplitude, "_RBAmplitude")
QK_SHADER_ID(RGSplitRenderer::ShaderIDs, Intensity, "_Intensity")
QK_SHADER_ID(RGSplitRenderer::ShaderIDs, NoiseTex, "_NoiseTex")

const QKRendererMenu* RGSplitRenderer::menu() const {
    static const QKRendererMenu m = elseMenu("RG通道分离 (ZRRGSplit)", "Hidden/PostProcessing/Else/RGSplit");
    return &m;
}

void RGSplitRenderer::Init() {
    AbstractVolumeRenderer::Init();
    m_BlitMaterial = CreateMaterial();
}

void RGSplitRenderer::Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source,
                             const engine::RenderTargetIdentifier& target, int) {
    if (!m_BlitMaterial) return;
    const RGSplit& s = settings();
    cmd.BeginSample(PROFILER_TAG);
    m_BlitMaterial->SetVector(ShaderIDs::Params(), Vector4(s.speedX.value(), s.speedY.value(),
                                                           s.noiseScale.value(), s.timeScale.value()));
    m_BlitMaterial->SetVector(ShaderIDs::RBAmplitude(), s.rbAmplitude.value());
    m_BlitMaterial->SetFloat(ShaderIDs::Intensity(), s.intensity.value());
    if (!setTex && s.noiseTex.value()) {
        m_BlitMaterial->SetTexture(ShaderIDs::NoiseTex(), s.noiseTex.value());
        setTex = true;
    }
    cmd.Blit(source, target, m_BlitMaterial, 0);
    cmd.EndSample(PROFILER_TAG);
}

// n = _NoiseTex.r x 2 - 1 at uv + _Params.xy x time x _Params.w (repeat wrap; 0 without a noise
// texture); the amplitude is scaled by (1 + n x _Params.z); red reads uv + _RBAmplitude.xy x it,
// blue uv + _RBAmplitude.zw x it, green uv; out = lerp(c, split, _Intensity), alpha kept.
const engine::KernelRegistration kRGSplit(
    "Hidden/PostProcessing/Else/RGSplit", {[](const KernelInput& in) {
        const Vector4 p = in.Vector("_Params"), a = in.Vector("_RBAmplitude");
        const float k = in.Float("_Intensity");
        const float t = shaderTime() * p.w;
        SampledImage noise = in.Image("_NoiseTex");
        noise.wrap = engine::TextureWrapMode::Repeat;
        return PixelFunction([src = in.source, noise, p, a, k, t](float u, float v) {
            const Color c = src.sample(u, v);
            const float n = noise ? noise.sample(u + p.x * t, v + p.y * t).r * 2 - 1 : 0.0f;
            const float s = 1 + n * p.z;
            const Color split{src.sample(u + a.x * s, v + a.y * s).r, c.g,
                              src.sample(u + a.z * s, v + a.w * s).b, c.a};
            return mix(c, split, k);
        });
    }});

// ---- flow map

QK_SHADER_ID(FlowmapRenderer::ShaderContants, UVOffsetScale, "_UVOffsetScale")
QK_SHADER_ID(FlowmapRenderer::ShaderContants, Speed, "_Speed")
QK_SHADER_ID(FlowmapRenderer::ShaderContants, FlowmapUVSpeed, "_FlowmapUVSpeed")
QK_SHADER_ID(FlowmapRenderer::ShaderContants, Flowmap, "_Flowmap")

const QKRendererMenu* FlowmapRenderer::menu() const {
    static const QKRendererMenu m = elseMenu("Flowmap", "Hidden/PostProcessing/Else/Flowmap");
    return &m;
}

void FlowmapRenderer::Init() {
    AbstractVolumeRenderer::Init();
    m_Material = CreateMaterial();
    if (!m_Material) return;
    if (settings().RGOnlyMap.value())
        m_Material->EnableKeyword(kRGOnly);
    else
        m_Material->DisableKeyword(kRGOnly);
}

void FlowmapRenderer::Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source,
                             const engine::RenderTargetIdentifier& target, int) {
    if (!m_Material) return;
    const Flowmap& s = settings();
    engine::Texture* flow = s.flowMapTex.value();
    if (!flow) flow = Shader::GetGlobalTexture(s.flowMapTexNameID.value());
    if (!flow) {
        cmd.Blit(source, target);
        return;
    }
    cmd.BeginSample(PROFILER_TAG);
    if (s.RGOnlyMap.value())
        m_Material->EnableKeyword(kRGOnly);
    else
        m_Material->DisableKeyword(kRGOnly);
    m_Material->SetFloat(ShaderContants::UVOffsetScale(), s.uvOffsetScale.value());
    if (s.flowSpeed.value() != 0) {
        m_Material->SetFloat(ShaderContants::Speed(), s.flowSpeed.value());
        m_Material->EnableKeyword(kAnimateOn);
    } else {
        m_Material->DisableKeyword(kAnimateOn);
    }
    if (s.panFlowMap.value()) {
        m_Material->EnableKeyword(kPanOn);
        m_Material->SetVector(ShaderContants::FlowmapUVSpeed(),
                              Vector4(s.panSpeed.value().x, s.panSpeed.value().y, 0, 0));
    } else {
        m_Material->DisableKeyword(kPanOn);
    }
    m_Material->SetTexture(ShaderContants::Flowmap(), flow);
    cmd.Blit(source, target, m_Material, -1);
    cmd.EndSample(PROFILER_TAG);
}

// The flow direction d = _Flowmap.rg x 2 - 1, read at uv (plus _FlowmapUVSpeed.xy x time under
// _PAN_FLOWMAP_ON, repeat wrap), times _Flowmap.b unless _RG_ONLY; the offset is
// d x _UVOffsetScale x 0.05. Still: the source at uv + offset. Under _ANIMATE_ON the two phases
// f0 = frac(time x _Speed) and f1 = frac(f0 + 0.5) read uv + offset x f and blend by |1 - 2 f0|.
struct FlowmapPass {
    using Pixel = BilinearReader::Pixel;
    BilinearReader src, flow;
    float scale = 0, pu = 0, pv = 0, f0 = 0, f1 = 0, blend = 0;
    bool rgOnly = false, animate = false;

    explicit FlowmapPass(const KernelInput& in) : src(in.source), flow(SampledImage{}) {
        scale = in.Float("_UVOffsetScale") * 0.05f;
        rgOnly = in.Keyword(FlowmapRenderer::kRGOnly);
        animate = in.Keyword(FlowmapRenderer::kAnimateOn);
        const bool pan = in.Keyword(FlowmapRenderer::kPanOn);
        const float time = shaderTime();
        const Vector4 panSpeed = pan ? in.Vector("_FlowmapUVSpeed") : Vector4(0);
        pu = panSpeed.x * time, pv = panSpeed.y * time;
        f0 = animate ? frac(time * in.Float("_Speed")) : 0.0f;
        f1 = frac(f0 + 0.5f), blend = std::fabs(1 - 2 * f0);
        SampledImage flowImage = in.Image("_Flowmap");
        flowImage.wrap = engine::TextureWrapMode::Repeat;
        flow = BilinearReader(flowImage);
    }
    // Where the pixel at (u, v) reads the source, given the flow map's value there: `b` only when
    // animated.
    [[gnu::always_inline]] void spots(float u, float v, const Pixel& f, BilinearReader::Spot& a,
                                      BilinearReader::Spot& b) const {
        const float m = rgOnly ? scale : scale * f[2];
        const float du = (f[0] * 2 - 1) * m, dv = (f[1] * 2 - 1) * m;
        if (!animate) {
            a = src.spot(u + du, v + dv);
            return;
        }
        a = src.spot(u + du * f1, v + dv * f1);
        b = src.spot(u + du * f0, v + dv * f0);
    }
    // mix(a, b, blend) of the two reads, the four channels together.
    [[gnu::always_inline]] Pixel combine(const BilinearReader::Spot& a, const BilinearReader::Spot& b) const {
        if (!animate) return src.at(a);
        return src.at(a) * (1 - blend) + src.at(b) * blend;
    }
    Color displaced(float u, float v, const Pixel& f) const {
        BilinearReader::Spot a, b;
        spots(u, v, f, a, b);
        return BilinearReader::colorOf(combine(a, b));
    }
    Color operator()(float u, float v) const {
        if (!flow) return src(u, v);
        return displaced(u, v, flow.read(u + pu, v + pv));
    }
};

// The row form: where the flow map is read depends on the column or the row alone, so those
// positions are worked out once per draw; the values are the pixel function's.
struct FlowmapRows {
    explicit FlowmapRows(FlowmapPass pass) : pass(std::move(pass)) {}
    FlowmapPass pass;
    int width = 0, height = 0;
    std::vector<float> us;
    std::vector<BilinearReader::Axis> cols, rows;
    std::vector<char> colFinite, rowFinite;
    std::vector<float> flowTexels;

    // In runs of pixels: first where each reads the source (its cache lines asked for), then the
    // reads, so the misses of a run overlap instead of coming one after the other.
    void row(int y, float* out) const {
        constexpr int kRun = 32;
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        const BilinearReader::Axis& r = rows[static_cast<std::size_t>(y)];
        const bool finiteRow = rowFinite[static_cast<std::size_t>(y)] != 0;
        BilinearReader::Spot a[kRun], b[kRun];
        for (int x0 = 0; x0 < width; x0 += kRun) {
            const int n = std::min(kRun, width - x0);
            for (int k = 0; k < n; ++k) {
                const auto i = static_cast<std::size_t>(x0 + k);
                const BilinearReader::Pixel f =
                    finiteRow && colFinite[i] ? pass.flow.at(cols[i], r) : BilinearReader::Pixel{0, 0, 0, 0};
                pass.spots(us[i], v, f, a[k], b[k]);
                pass.src.prefetch(a[k]);
                if (pass.animate) pass.src.prefetch(b[k]);
            }
            for (int k = 0; k < n; ++k, out += 4) {
                const BilinearReader::Pixel c = pass.combine(a[k], b[k]);
                std::memcpy(out, &c, sizeof c);
            }
        }
    }
};

engine::RowFunction flowmapRows(const KernelInput& in) {
    auto p = std::make_shared<FlowmapRows>(FlowmapPass(in));
    const BilinearReader& flow = p->pass.flow;
    if (!flow || flow.image.wrap == engine::TextureWrapMode::Mirror || in.width <= 0 || in.height <= 0)
        return {};
    p->width = in.width, p->height = in.height;
    for (int x = 0; x < in.width; ++x) {
        const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(in.width);
        const float fu = u + p->pass.pu;
        p->us.push_back(u);
        p->colFinite.push_back(std::isfinite(fu));
        p->cols.push_back(std::isfinite(fu) ? flow.axis(fu, flow.image.width) : BilinearReader::Axis{});
    }
    for (int y = 0; y < in.height; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(in.height);
        const float fv = v + p->pass.pv;
        p->rowFinite.push_back(std::isfinite(fv));
        p->rows.push_back(std::isfinite(fv) ? flow.axis(fv, flow.image.height) : BilinearReader::Axis{});
    }
    // An 8-bit flow map reads as floats from a table made once per draw: the same values, without a
    // conversion per texel and pixel.
    if (!flow.image.floats) {
        const int w = flow.image.width, h = flow.image.height;
        p->flowTexels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const BilinearReader::Pixel t = flow.at(x, y);
                std::memcpy(&p->flowTexels[(static_cast<std::size_t>(y) * w + x) * 4], &t, sizeof t);
            }
        SampledImage& image = p->pass.flow.image;
        image.floats = p->flowTexels.data();
        image.bytes = nullptr;
        image.channels = 4;
    }
    return [p](int y, float* row) { p->row(y, row); };
}

const engine::KernelRegistration kFlowmap("Hidden/PostProcessing/Else/Flowmap", {[](const KernelInput& in) {
                                              return PixelFunction(FlowmapPass(in));
                                          }},
                                          {flowmapRows});

QK_REGISTER_RENDERER(BrokenGlassRenderer)
QK_REGISTER_RENDERER(BulletTimeRenderer)
QK_REGISTER_RENDERER(ColorDichotomizationRenderer)
QK_REGISTER_RENDERER(ColorGradientMappingRenderer)
QK_REGISTER_RENDERER(LineRenderer)
QK_REGISTER_RENDERER(QKBlackWhiteRenderer)
QK_REGISTER_RENDERER(QKDarkenRenderer)
QK_REGISTER_RENDERER(RGSplitRenderer)
QK_REGISTER_RENDERER(FlowmapRenderer)

}  // namespace QKPostProcessing

// Keeps this file linked: the renderer classes and kernels above register themselves.
extern "C" const int fish_stylised_effects = 1;
