/*
 * Implements three full-screen effects, a fast bloom, a radial lens distortion and a film grain,
 * each as a renderer plus the CPU kernels that do its pixel work. A renderer's Init creates its
 * material; Render turns the current settings into shader properties and records blits, whose pass
 * numbers select a function from the kernel list registered under the effect's shader path.
 * Renderer and kernel share nothing but property names and the packing of the vectors, so both
 * sides must change together. Bloom needs several temporary targets and passes, while the other
 * two draw with a single blit.
 */
#include "render/postprocessing/ElseEffects.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/device/Screen.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Texture2D.h"
#include "engine/render/ShaderKernels.h"

namespace QKPostProcessing {

using engine::Color;
using engine::KernelInput;
using engine::PixelFunction;
using engine::SampledImage;
using engine::Shader;

// ---- fast bloom

const int FastBloomRenderer::ShaderIDs::BlurTemp = Shader::PropertyToID("_BlurTemp");
const int FastBloomRenderer::ShaderIDs::BlurTemp2 = Shader::PropertyToID("_BlurTemp2");
// Used in two roles: the id of the temporary target that receives the finished bloom, and the
// global texture name that pass 2 samples.
const int FastBloomRenderer::ShaderIDs::BlurTex = Shader::PropertyToID("_BlurTex");
const int FastBloomRenderer::ShaderIDs::TempCopy = Shader::PropertyToID("_TempCopy");
const int FastBloomRenderer::ShaderIDs::BlurAmount = Shader::PropertyToID("_BlurAmount");
const int FastBloomRenderer::ShaderIDs::BloomColor = Shader::PropertyToID("_BloomColor");
const int FastBloomRenderer::ShaderIDs::BloomAmount = Shader::PropertyToID("_BloomAmount");
const int FastBloomRenderer::ShaderIDs::Threshold = Shader::PropertyToID("_Threshold");

const QKRendererMenu* FastBloomRenderer::menu() const {
    // Built on the first call and kept for the life of the program, so the returned pointer stays
    // valid. The second string is the path the kernels below register under; the two must stay
    // equal.
    static const QKRendererMenu m(std::string(VolumeDefine::Else) + "快速Bloom (FastBloom)",
                                  "Hidden/PostProcessing/Else/FastBloom");
    return &m;
}

void FastBloomRenderer::Init() {
    AbstractVolumeRenderer::Init();
    m_BlitMaterial = CreateMaterial();
}

void FastBloomRenderer::Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source,
                               const engine::RenderTargetIdentifier& target, int) {
    // Returning before anything is recorded leaves the picture where it is: the calling pass swaps
    // its targets only after a recorded blit or copy.
    if (!m_BlitMaterial) return;
    const FastBloom& s = settings();
    cmd.BeginSample(PROFILER_TAG);
    // The copy takes the source's size and format, so that the last pass covers the target.
    engine::RenderTextureDescriptor copy = descriptor;
    // The member descriptor serves only when the source is not a RenderTexture, and the screen
    // size when the descriptor in hand has no usable size.
    if (auto* rt = dynamic_cast<engine::RenderTexture*>(source.texture.get())) copy = rt->descriptor();
    if (copy.width <= 0 || copy.height <= 0) copy = {engine::Screen::width(), engine::Screen::height()};
    copy.depthBufferBits = 0;
    cmd.GetTemporaryRT(ShaderIDs::TempCopy, copy, engine::FilterMode::Bilinear);
    // The copy is read twice, by the bright pass and again by the final combine, so it must live
    // until the last blit.
    cmd.Blit(source, tempCopy);

    m_BlitMaterial->SetFloat(ShaderIDs::BlurAmount, s.BlurAmount.value());
    m_BlitMaterial->SetColor(ShaderIDs::BloomColor, s.BloomColor.value());
    m_BlitMaterial->SetFloat(ShaderIDs::BloomAmount, s.BloomAmount.value());
    m_BlitMaterial->SetFloat(ShaderIDs::Threshold, s.BloomThreshold.value());

    // The bloom levels are sized from the screen and not from the source: at 1920 x 1080 a divisor
    // of 4 gives 480 x 270 and 16 gives 120 x 67.
    const int W = engine::Screen::width(), H = engine::Screen::height();
    auto take = [&](int id, int div) {
        cmd.GetTemporaryRT(id, W / div, H / div, 0, engine::FilterMode::Bilinear,
                           engine::RenderTextureFormat::Default);
    };
    // With a blur amount of 0 the four blur taps fall on the same point, so further passes would
    // only resample; the bright pass alone is used.
    const int n = s.BlurAmount.value() == 0 ? 1 : s.NumberOfPasses.value();
    const engine::Material* m = m_BlitMaterial;
    // n is the number of blits that build the bloom, the bright pass included, and each case ends
    // in bloomTex because the combine reads that one. For n = 3 the picture goes bright pass at
    // 1/4, blur to 1/8, blur back to 1/4. Going down and up again widens the blur cheaply, as a
    // texel of a small level covers more of the screen.
    switch (n) {
        case 1:
            take(ShaderIDs::BlurTex, 2);
            cmd.Blit(tempCopy, bloomTex, m, 0);
            break;
        case 2:
            take(ShaderIDs::BlurTex, 2);
            take(ShaderIDs::BlurTemp, 4);
            cmd.Blit(tempCopy, bloomTemp, m, 0);
            cmd.Blit(bloomTemp, bloomTex, m, 1);
            break;
        case 3:
            take(ShaderIDs::BlurTex, 4);
            take(ShaderIDs::BlurTemp, 8);
            cmd.Blit(tempCopy, bloomTex, m, 0);
            cmd.Blit(bloomTex, bloomTemp, m, 1);
            cmd.Blit(bloomTemp, bloomTex, m, 1);
            break;
        case 4:
        case 5:
            take(ShaderIDs::BlurTex, 4);
            take(ShaderIDs::BlurTemp, 8);
            take(ShaderIDs::BlurTemp2, 16);
            // Both cases share the way down to 1/16 and back up to 1/4. Four passes put the bright
            // pass straight into the 1/8 level; five put it into the 1/4 level first and blur from
            // there, which adds one blit.
            if (n == 4) {
                cmd.Blit(tempCopy, bloomTemp, m, 0);
            } else {
                cmd.Blit(tempCopy, bloomTex, m, 0);
                cmd.Blit(bloomTex, bloomTemp, m, 1);
            }
            cmd.Blit(bloomTemp, bloomTemp1, m, 1);
            cmd.Blit(bloomTemp1, bloomTemp, m, 1);
            cmd.Blit(bloomTemp, bloomTex, m, 1);
            break;
        default:
            break;
    }
    // Bound after the last write to bloomTex and before the combine, which looks the texture up by
    // this name.
    cmd.SetGlobalTexture(ShaderIDs::BlurTex, bloomTex);
    cmd.Blit(tempCopy, target, m, 2);
    // Released only after the combine has been recorded, since that blit still reads TempCopy and
    // BlurTex.
    for (int id : {ShaderIDs::TempCopy, ShaderIDs::BlurTemp, ShaderIDs::BlurTemp2, ShaderIDs::BlurTex})
        cmd.ReleaseTemporaryRT(id);
    cmd.EndSample(PROFILER_TAG);
}

// Pass 0, bright pass: max(c - _Threshold, 0) x _BloomColor per channel, alpha kept.
// Pass 1, blur: the mean of four diagonal taps _BlurAmount source texels away.
// Pass 2, combine: c + _BlurTex x _BloomAmount.
const engine::KernelRegistration kFastBloom(
    "Hidden/PostProcessing/Else/FastBloom",
    {[](const KernelInput& in) {
         // A threshold of 0.75 turns a red of 1.0 into 0.25 times the tint's red, and a red of 0.5
         // into 0. The channels are cut separately, so a bright colour can change hue.
         const float t = in.Float("_Threshold");
         const Color tint = in.ColorOf("_BloomColor");
         return PixelFunction([src = in.source, t, tint](float u, float v) {
             const Color c = src.sample(u, v, engine::FilterMode::Bilinear);
             return Color{std::max(c.r - t, 0.0f) * tint.r, std::max(c.g - t, 0.0f) * tint.g,
                          std::max(c.b - t, 0.0f) * tint.b, c.a};
         });
     },
     [](const KernelInput& in) {
         // The offset is in texels of the image being read, so the same amount reaches further on
         // smaller levels: 2 texels of a 1/8 level span about 16 screen pixels. The max keeps an
         // empty source from causing a division by zero.
         const float dx = in.Float("_BlurAmount") / static_cast<float>(std::max(in.source.width, 1));
         const float dy = in.Float("_BlurAmount") / static_cast<float>(std::max(in.source.height, 1));
         return PixelFunction([src = in.source, dx, dy](float u, float v) {
             const Color a = src.sample(u - dx, v - dy, engine::FilterMode::Bilinear),
                         b = src.sample(u + dx, v - dy, engine::FilterMode::Bilinear),
                         c = src.sample(u - dx, v + dy, engine::FilterMode::Bilinear),
                         d = src.sample(u + dx, v + dy, engine::FilterMode::Bilinear);
             return Color{(a.r + b.r + c.r + d.r) / 4, (a.g + b.g + c.g + d.g) / 4,
                          (a.b + b.b + c.b + d.b) / 4, (a.a + b.a + c.a + d.a) / 4};
         });
     },
     [](const KernelInput& in) {
         const float k = in.Float("_BloomAmount");
         return PixelFunction([src = in.source, blur = in.Image("_BlurTex"), k](float u, float v) {
             Color c = src.sample(u, v);
             // Without a bound bloom texture the pass returns the source colour unchanged.
             if (blur) {
                 const Color b = blur.sample(u, v, engine::FilterMode::Bilinear);
                 c = {c.r + b.r * k, c.g + b.g * k, c.b + b.b * k, c.a};
             }
             return c;
         });
     }});

// ---- lens distortion

const int QKLensDistortionRenderer::ShaderIDs::DistortionCenterAndAxis =
    Shader::PropertyToID("_DistortionCenterAndAxis");
const int QKLensDistortionRenderer::ShaderIDs::DistortionParams = Shader::PropertyToID("_DistortionParams");

const QKRendererMenu* QKLensDistortionRenderer::menu() const {
    static const QKRendererMenu m(std::string(VolumeDefine::Else) + "镜头畸变 (LensDistortion)",
                                  "Hidden/PostProcessing/Else/LensDistortion");
    return &m;
}

bool QKLensDistortionRenderer::IsActive() const {
    const QKLensDistortion& s = settings();
    // Near-zero intensity would leave the picture almost as it is, so the effect is skipped, and
    // so it is when neither axis has a positive weight.
    return s.IsActive() && std::fabs(s.intensity.value()) > std::numeric_limits<float>::epsilon() &&
           (s.xMultiplier.value() > 0 || s.yMultiplier.value() > 0);
}

void QKLensDistortionRenderer::Init() {
    AbstractVolumeRenderer::Init();
    m_BlitMaterial = CreateMaterial();
}

void QKLensDistortionRenderer::Render(engine::CommandBuffer& cmd,
                                      const engine::RenderTargetIdentifier& source,
                                      const engine::RenderTargetIdentifier& target, int) {
    if (!m_BlitMaterial) return;
    const QKLensDistortion& s = settings();
    const float v = s.intensity.value();
    // An angle in degrees, held between 1.6 and 160. The lower end keeps 1 / theta finite; the
    // upper end keeps theta / 2 at 80 degrees, short of the pole of tan at 90. An intensity of 0.5
    // gives 80 degrees.
    const float amount = std::min(1.6f * std::max(std::fabs(100.0f * v), 1.0f), 160.0f);
    const float theta = amount * 0.017453292f;
    const float sigma = std::tan(theta / 2);
    const engine::Vector2 c = s.center.value();
    m_BlitMaterial->SetVector(ShaderIDs::DistortionCenterAndAxis,
                              {c.x, c.y, std::max(s.xMultiplier.value(), MIN_AXIS_MULTIPLIER),
                               std::max(s.yMultiplier.value(), MIN_AXIS_MULTIPLIER)});
    // Packed as (theta or its inverse, 2 sigma, 1 / scale, intensity). The sign of the last
    // component tells the kernel which formula to use, and so whether x holds theta or 1 / theta.
    // For an intensity of 0.5, theta is about 1.396 and 2 sigma about 1.678.
    m_BlitMaterial->SetVector(ShaderIDs::DistortionParams,
                              {v >= 0 ? theta : 1 / theta, 2 * sigma, 1 / s.scale.value(), v});
    cmd.BeginSample(PROFILER_TAG);
    cmd.Blit(source, target, m_BlitMaterial, 0);
    cmd.EndSample(PROFILER_TAG);
}

// The classic radial model: uv is scaled about the middle by 1 / scale, r the axis-weighted distance
// from the centre; barrel (w > 0): r' = tan(r x theta) / (r x 2 tan(theta / 2)); pincushion:
// r' = atan(r x 2 sigma) / (r x theta), theta sent inverted; uv moves along r by r' - 1.
const engine::KernelRegistration kLensDistortion(
    "Hidden/PostProcessing/Else/LensDistortion", {[](const KernelInput& in) {
        const engine::Vector4 ca = in.Vector("_DistortionCenterAndAxis"), p = in.Vector("_DistortionParams");
        return PixelFunction([src = in.source, ca, p](float u, float v) {
            // With a scale of 2, p.z is 0.5 and u = 1 reads at 0.75, so the middle half of the
            // image fills the output.
            float x = (u - 0.5f) * p.z + 0.5f, y = (v - 0.5f) * p.z + 0.5f;
            const float rx = ca.z * (x - ca.x), ry = ca.w * (y - ca.y);
            const float r = std::sqrt(rx * rx + ry * ry);
            // Both formulas divide by r, and at the centre there is nothing to move, so a tiny r
            // keeps the coordinate.
            if (r > 1e-6f) {
                float k;
                // k is the ratio of the distorted to the original radius. At r = 0.5 both branches
                // give 1: tan(theta / 2) / sigma in the first, (theta / 2) / (theta / 2) in the
                // second. Points on that ring therefore stay put, whatever the intensity.
                if (p.w > 0)
                    k = std::tan(r * p.x) / (r * p.y);
                else
                    k = p.x * std::atan(r * p.y) / r;
                // The shift uses the weighted offsets rx and ry, so an axis weight counts both in
                // the radius and in how far the point moves along that axis.
                x += rx * (k - 1);
                y += ry * (k - 1);
            }
            return src.sample(x, y, engine::FilterMode::Bilinear);
        });
    }});

// ---- film grain

const int QKFilmGrainRenderer::ShaderIDs::Grain_Texture = Shader::PropertyToID("_Grain_Texture");
const int QKFilmGrainRenderer::ShaderIDs::Grain_Params = Shader::PropertyToID("_Grain_Params");
const int QKFilmGrainRenderer::ShaderIDs::Grain_TilingParams = Shader::PropertyToID("_Grain_TilingParams");

const QKRendererMenu* QKFilmGrainRenderer::menu() const {
    static const QKRendererMenu m(std::string(VolumeDefine::Else) + "胶片颗粒 (FilmGrain)",
                                  "Hidden/PostProcessing/Else/FilmGrain");
    return &m;
}

bool QKFilmGrainRenderer::IsActive() const {
    const QKFilmGrain& s = settings();
    // The custom type needs a texture of its own; the presets are looked up only at draw time, in
    // grainTexture.
    return s.IsActive() && s.intensity.value() > 0 &&
           (s.type.value() != FilmGrainLookup::Custom || s.texture.value() != nullptr);
}

void QKFilmGrainRenderer::Init() {
    AbstractVolumeRenderer::Init();
    m_BlitMaterial = CreateMaterial();
}

namespace {
// The post-process data of the asset's default renderer, else of the first other renderer that has one.
engine::PostProcessData* currentPostProcessData() {
    const engine::PipelineAsset& asset = engine::PipelineAsset::current();
    const auto& list = asset.rendererDataList();
    if (list.empty()) return nullptr;
    // An index outside the list is treated as 0. With three renderers and a default of 7, entry 0
    // is tried first, then 1 and 2; null entries are passed over.
    int index = asset.defaultRendererIndex();
    if (index < 0 || index >= static_cast<int>(list.size())) index = 0;
    if (list[static_cast<std::size_t>(index)] && list[static_cast<std::size_t>(index)]->postProcessData)
        return list[static_cast<std::size_t>(index)]->postProcessData.get();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (static_cast<int>(i) != index && list[i] && list[i]->postProcessData)
            return list[i]->postProcessData.get();
    return nullptr;
}
}  // namespace

engine::Texture* QKFilmGrainRenderer::grainTexture() {
    const QKFilmGrain& s = settings();
    if (s.type.value() == FilmGrainLookup::Custom) return s.texture.value();
    // The enumerator's value is the index into the preset array, so the order of the enum and of
    // the textures must agree. An index past the end or an empty slot falls through to the
    // warning.
    const auto index = static_cast<std::size_t>(s.type.value());
    if (engine::PostProcessData* data = currentPostProcessData(); data && index < data->filmGrainTex.size())
        if (engine::Texture* t = data->filmGrainTex[index].get()) return t;
    // Render asks for the texture at every draw, so the flag limits the warning to one per
    // renderer object.
    if (!m_HasLoggedMissingPreset) {
        m_HasLoggedMissingPreset = true;
        engine::Debug::LogWarning(
            "QKFilmGrain: the film-grain preset textures failed to resolve from the current "
            "renderer data");
    }
    return nullptr;
}

void QKFilmGrainRenderer::Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source,
                                 const engine::RenderTargetIdentifier& target, int) {
    if (!m_BlitMaterial) return;
    engine::Texture* grain = grainTexture();
    if (!grain) {
        // With no grain to apply, a plain copy still puts the picture on the target, which the
        // caller takes as the new current image once a blit is recorded.
        cmd.Blit(source, target);
        return;
    }
    const QKFilmGrain& s = settings();
    cmd.BeginSample(PROFILER_TAG);
    float width = static_cast<float>(descriptor.width > 0 ? descriptor.width : engine::Screen::width());
    float height = static_cast<float>(descriptor.height > 0 ? descriptor.height : engine::Screen::height());
    // No dynamic resolution here: its factors are 1.
    // The same offsets for every camera of a frame, new ones each frame; other users of the
    // generator see no change.
    const engine::Random::State saved = engine::Random::state();
    // Seeding with the frame number makes r1 and r2 repeat within a frame; the state must be saved
    // before this line, as InitState overwrites it.
    engine::Random::InitState(static_cast<uint32_t>(engine::Time::frameCount()));
    const float r1 = engine::Random::value(), r2 = engine::Random::value();
    engine::Random::setState(saved);
    m_BlitMaterial->SetTexture(ShaderIDs::Grain_Texture, grain);
    // The kernel reads x as strength and y as response. The factor 4 together with the kernel's 2
    // means that intensity 1 and a grain value of 1 add four times the colour where luminance does
    // not damp it.
    m_BlitMaterial->SetVector(ShaderIDs::Grain_Params, {s.intensity.value() * 4, s.response.value(), 0, 0});
    // Tiling is output size over grain size, so one grain texel covers one pixel of that size:
    // 1920 over a 256-wide texture repeats it 7.5 times. The random pair shifts the pattern.
    m_BlitMaterial->SetVector(ShaderIDs::Grain_TilingParams,
                              {width / static_cast<float>(std::max(grain->width, 1)),
                               height / static_cast<float>(std::max(grain->height, 1)), r1, r2});
    cmd.Blit(source, target, m_BlitMaterial, 0);
    cmd.EndSample(PROFILER_TAG);
}

// c + c x (g - 0.5) x 2 x _Grain_Params.x x (1 - luma(c) x _Grain_Params.y), g the grain texture
// tiled by _Grain_TilingParams.xy and offset by its zw (repeat wrap).
const engine::KernelRegistration kFilmGrain(
    "Hidden/PostProcessing/Else/FilmGrain", {[](const KernelInput& in) {
        const engine::Vector4 p = in.Vector("_Grain_Params"), t = in.Vector("_Grain_TilingParams");
        SampledImage grain = in.Image("_Grain_Texture");
        // Set on the local copy of the image. The tiled and shifted coordinates run past 1, so the
        // pattern must repeat whatever wrap mode the texture itself has.
        grain.wrap = engine::TextureWrapMode::Repeat;
        return PixelFunction([src = in.source, grain, p, t](float u, float v) {
            const Color c = src.sample(u, v);
            if (!grain) return c;
            const float g = grain.sample(u * t.x + t.z, v * t.y + t.w, engine::FilterMode::Bilinear).r;
            const float luma = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
            // A grain value of 0.5 changes nothing; lower values darken and higher ones brighten.
            // With g = 0.75, strength 1, luminance 0.5 and response 0.8, k is 0.5 x (1 - 0.4) =
            // 0.3. A response of 1 removes the grain from full white, a response of 0 ignores
            // brightness.
            const float k = (g - 0.5f) * 2 * p.x * (1 - std::clamp(luma, 0.0f, 1.0f) * p.y);
            // The grain scales the colour, so black stays black and the hue is kept.
            return Color{c.r + c.r * k, c.g + c.g * k, c.b + c.b * k, c.a};
        });
    }});

QK_REGISTER_RENDERER(QKFilmGrainRenderer)
QK_REGISTER_RENDERER(FastBloomRenderer)
QK_REGISTER_RENDERER(QKLensDistortionRenderer)

}  // namespace QKPostProcessing

// Keeps this file linked: the renderer classes and kernels above register themselves.
extern "C" const int fish_else_effects = 1;
