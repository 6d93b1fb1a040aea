#include "render/postprocessing/ElseEffects.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/device/Screen.h"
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
const int FastBloomRenderer::ShaderIDs::BlurTex = Shader::PropertyToID("_BlurTex");
const int FastBloomRenderer::ShaderIDs::TempCopy = Shader::PropertyToID("_TempCopy");
const int FastBloomRenderer::ShaderIDs::BlurAmount = Shader::PropertyToID("_BlurAmount");
const int FastBloomRenderer::ShaderIDs::BloomColor = Shader::PropertyToID("_BloomColor");
const int FastBloomRenderer::ShaderIDs::BloomAmount = Shader::PropertyToID("_BloomAmount");
const int FastBloomRenderer::ShaderIDs::Threshold = Shader::PropertyToID("_Threshold");

const QKRendererMenu* FastBloomRenderer::menu() const {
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
    if (!m_BlitMaterial) return;
    const FastBloom& s = settings();
    cmd.BeginSample(PROFILER_TAG);
    // The copy takes the source's size and format, so that the last pass covers the target.
    engine::RenderTextureDescriptor copy = descriptor;
    if (auto* rt = dynamic_cast<engine::RenderTexture*>(source.texture.get())) copy = rt->descriptor();
    if (copy.width <= 0 || copy.height <= 0) copy = {engine::Screen::width(), engine::Screen::height()};
    copy.depthBufferBits = 0;
    cmd.GetTemporaryRT(ShaderIDs::TempCopy, copy, engine::FilterMode::Bilinear);
    cmd.Blit(source, tempCopy);

    m_BlitMaterial->SetFloat(ShaderIDs::BlurAmount, s.BlurAmount.value());
    m_BlitMaterial->SetColor(ShaderIDs::BloomColor, s.BloomColor.value());
    m_BlitMaterial->SetFloat(ShaderIDs::BloomAmount, s.BloomAmount.value());
    m_BlitMaterial->SetFloat(ShaderIDs::Threshold, s.BloomThreshold.value());

    const int W = engine::Screen::width(), H = engine::Screen::height();
    auto take = [&](int id, int div) {
        cmd.GetTemporaryRT(id, W / div, H / div, 0, engine::FilterMode::Bilinear,
                           engine::RenderTextureFormat::Default);
    };
    const int n = s.BlurAmount.value() == 0 ? 1 : s.NumberOfPasses.value();
    const engine::Material* m = m_BlitMaterial;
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
    cmd.SetGlobalTexture(ShaderIDs::BlurTex, bloomTex);
    cmd.Blit(tempCopy, target, m, 2);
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
         const float t = in.Float("_Threshold");
         const Color tint = in.ColorOf("_BloomColor");
         return PixelFunction([src = in.source, t, tint](float u, float v) {
             const Color c = src.sample(u, v, engine::FilterMode::Bilinear);
             return Color{std::max(c.r - t, 0.0f) * tint.r, std::max(c.g - t, 0.0f) * tint.g,
                          std::max(c.b - t, 0.0f) * tint.b, c.a};
         });
     },
     [](const KernelInput& in) {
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
    const float amount = std::min(1.6f * std::max(std::fabs(100.0f * v), 1.0f), 160.0f);
    const float theta = amount * 0.017453292f;
    const float sigma = std::tan(theta / 2);
    const engine::Vector2 c = s.center.value();
    m_BlitMaterial->SetVector(ShaderIDs::DistortionCenterAndAxis,
                              {c.x, c.y, std::max(s.xMultiplier.value(), MIN_AXIS_MULTIPLIER),
                               std::max(s.yMultiplier.value(), MIN_AXIS_MULTIPLIER)});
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
            float x = (u - 0.5f) * p.z + 0.5f, y = (v - 0.5f) * p.z + 0.5f;
            const float rx = ca.z * (x - ca.x), ry = ca.w * (y - ca.y);
            const float r = std::sqrt(rx * rx + ry * ry);
            if (r > 1e-6f) {
                float k;
                if (p.w > 0)
                    k = std::tan(r * p.x) / (r * p.y);
                else
                    k = p.x * std::atan(r * p.y) / r;
                x += rx * (k - 1);
                y += ry * (k - 1);
            }
            return src.sample(x, y, engine::FilterMode::Bilinear);
        });
    }});

QK_REGISTER_RENDERER(FastBloomRenderer)
QK_REGISTER_RENDERER(QKLensDistortionRenderer)

}  // namespace QKPostProcessing
