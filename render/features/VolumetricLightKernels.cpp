// The volumetric light's shaders as CPU kernels (texture coordinates u right, v down).
//
// "Hidden/SampleDepthTex", pass 0: out = (d, d, d, 1), d the red of "_CameraDepthTexture" at the
//   output texel (the raw depth, 0 near .. 1 far; 1 when none is bound).
//
// "Hidden/RayMarchLight", pass 0, per output texel:
//   the far point F = the corners "_FrustumCorners" (viewport (0,0), (1,0), (0,1), (1,1)) mixed at
//   (u, 1 - v); the ray from C = "_WorldSpaceCameraPos" along R = F - C, dir = R / |R|;
//   z = 1 / (zb.x d + zb.y) in [0, 1] the depth over the far distance, zb = "_ZBufferParams",
//   d = "_CameraDepthTexture" (the reduced copy) at the texel; the march covers L = |R| z in
//   N = "_SampleCount" (1..64) steps of ds = L / N, sample i at s = (i + o) ds, with the dither o
//   = "_DitherTex" at (x mod 8, y mod 8) / 255; X = C + dir s;
//   density rho = "_DensityCoef" exp(-"_FogHeightCoef" max(X.y, 0)) (height fog);
//   transmittance T_i = exp(-"_ExtinctionCoef" sum_{j <= i} rho_j ds);
//   range fade f = 1 - s^2 w while s^2 w < 1, else 0, with w = "_LightDir".w = 1 / range^2;
//   the phase of the angle between the ray and the way back to the light, cos = dir . -"_LightDir",
//   p = g.w g.x / max(g.y - g.z cos, 1e-4)^1.5 with g = "_MieG" = (1 - G^2, 1 + G^2, 2G, 1/(4 pi))
//   (Henyey-Greenstein);
//   out.rgb = "_TintColor".rgb "_LightColor".rgb p sum_i T_i rho_i f_i ds, out.a = T_{N-1}.
//   No shadow map is sampled: "_ShadowProjCoef" is not read.
//
// "Hidden/BilateralBlur" (depth z as above, from "_CameraDepthTexture", the camera's own depth
//   when the blur runs; depth weight q(z') = 1 / (1 + ((z' - z) / (0.1 z + 1e-4))^2), 1 without
//   depth):
//   pass 0: out = sum_k g_k q_k c_k / sum_k g_k q_k over the texels at -2..2 across, g = 1 4 6 4 1;
//   pass 1: the same down the image;
//   pass 2 (up-sampling): the four source texels of the bilinear read at the output texel, each
//           weighted by its bilinear weight and q of the depth at its centre against the depth at
//           the output texel.
//
// "Hidden/Apply", pass 0: out.rgb = S + "_RayMarchTex".rgb (bilinear), out.a = S.a, with S the
//   "_SourceTex" read as the mean of the n x n texels under the output texel for
//   n = "_DownSampleCount" 2 or 4 (one bilinear read for 2, four for 4; exact when the source is n
//   times the output's size), the texel itself for 1. With no light marched (zero density) the
//   picture comes back unchanged at full resolution.
#include <algorithm>
#include <cmath>

#include "engine/render/CameraDepthTexture.h"
#include "engine/render/ShaderKernels.h"
#include "render/features/VolumetricLight.h"

namespace {
using engine::Color;
using engine::KernelInput;
using engine::PassKernel;
using engine::PixelFunction;
using engine::SampledImage;
using engine::Vector3;
using engine::Vector4;

int texelIndex(float t, int n) {
    return std::clamp(SampledImage::floorIndex(static_cast<double>(t) * n), 0, n - 1);
}

// The red channel at the texel under (u, v); `fallback` when there is no image.
float redAt(const SampledImage& img, float u, float v, float fallback) {
    if (!img) return fallback;
    return img.texel(texelIndex(u, img.width), texelIndex(v, img.height)).r;
}

// Raw depth to depth over the far distance, held in [0, 1] (NaN reads 0).
float linear01(float d, const Vector4& zb) {
    const float z = 1.0f / (zb.x * d + zb.y);
    if (!(z > 0)) return 0;
    return z < 1 ? z : 1;
}

float depthWeight(float z, float z0) {
    const float k = (z - z0) / (0.1f * z0 + 1e-4f);
    return 1.0f / (1.0f + k * k);
}

PassKernel sampleDepth() {
    return [](const KernelInput& in) -> PixelFunction {
        const SampledImage depth = in.Image(engine::CameraDepthTexture::kName);
        return [depth](float u, float v) {
            const float d = redAt(depth, u, v, 1.0f);
            return Color{d, d, d, 1};
        };
    };
}

PassKernel rayMarch() {
    return [](const KernelInput& in) -> PixelFunction {
        const std::vector<Vector4>& corners = in.VectorArray("_FrustumCorners");
        if (corners.size() < 4) return [](float, float) { return Color{0, 0, 0, 1}; };
        const Vector3 c00(corners[0]), c10(corners[1]), c01(corners[2]), c11(corners[3]);
        const Vector3 eye(in.Vector("_WorldSpaceCameraPos"));
        const Vector4 zb = in.Vector("_ZBufferParams");
        const SampledImage depth = in.Image(engine::CameraDepthTexture::kName);
        const SampledImage dither = in.Image("_DitherTex");
        const float count = in.Float("_SampleCount");
        const int steps = std::isfinite(count) ? std::clamp(static_cast<int>(std::lround(count)), 1, 64) : 1;
        const float density = in.Float("_DensityCoef"), height = in.Float("_FogHeightCoef"),
                    extinction = in.Float("_ExtinctionCoef");
        const Vector4 light = in.Vector("_LightDir");
        const Vector3 toLight = -Vector3(light);
        const float fadeW = light.w;
        const Vector4 g = in.Vector("_MieG");
        const Color tint = in.ColorOf("_TintColor");
        const Color lightColor = in.material.HasProperty("_LightColor") ? in.ColorOf("_LightColor") : Color{1, 1, 1, 1};
        const Color k{tint.r * lightColor.r, tint.g * lightColor.g, tint.b * lightColor.b, 1};
        const int width = in.width, height_px = in.height;
        return [=](float u, float v) {
            const float vy = 1.0f - v;
            const Vector3 bottom = c00 + (c10 - c00) * u, top = c01 + (c11 - c01) * u;
            const Vector3 ray = bottom + (top - bottom) * vy - eye;
            const float reach = glm::length(ray);
            if (!(reach > 0) || !std::isfinite(reach)) return Color{0, 0, 0, 1};
            const Vector3 dir = ray / reach;
            const float length = reach * linear01(redAt(depth, u, v, 1.0f), zb);
            const float ds = length / static_cast<float>(steps);
            const int x = texelIndex(u, width) & 7, y = texelIndex(v, height_px) & 7;
            const float offset = dither ? dither.texel(x, y).a : 0.5f;
            const float cosine = glm::dot(dir, toLight);
            const float phase = g.w * g.x / std::pow(std::max(g.y - g.z * cosine, 1e-4f), 1.5f);
            float tau = 0, sum = 0;
            for (int i = 0; i < steps; ++i) {
                const float s = (static_cast<float>(i) + offset) * ds;
                const float py = eye.y + dir.y * s;
                const float rho = height != 0 ? density * std::exp(-height * std::max(py, 0.0f)) : density;
                tau += extinction * rho * ds;
                const float w = s * s * fadeW;
                const float fade = w < 1 ? 1 - w : 0;
                sum += std::exp(-tau) * rho * fade * ds;
            }
            const float scattered = std::isfinite(sum * phase) ? sum * phase : 0.0f;
            return Color{k.r * scattered, k.g * scattered, k.b * scattered, std::exp(-tau)};
        };
    };
}

// Passes 0 and 1: five taps along one axis.
PassKernel blurAlong(bool across) {
    return [across](const KernelInput& in) -> PixelFunction {
        const SampledImage src = in.source;
        const SampledImage depth = in.Image(engine::CameraDepthTexture::kName);
        const Vector4 zb = in.Vector("_ZBufferParams");
        if (!src) return [](float, float) { return Color{0, 0, 0, 0}; };
        const int w = src.width, h = src.height;
        return [=](float u, float v) {
            static constexpr float kGauss[5] = {1, 4, 6, 4, 1};
            const int x = texelIndex(u, w), y = texelIndex(v, h);
            const float z0 = depth ? linear01(redAt(depth, u, v, 1.0f), zb) : 0;
            float r = 0, gr = 0, b = 0, a = 0, total = 0;
            for (int k = -2; k <= 2; ++k) {
                const int tx = across ? std::clamp(x + k, 0, w - 1) : x, ty = across ? y : std::clamp(y + k, 0, h - 1);
                float weight = kGauss[k + 2];
                if (depth) {
                    const float tu = (static_cast<float>(tx) + 0.5f) / static_cast<float>(w),
                                tv = (static_cast<float>(ty) + 0.5f) / static_cast<float>(h);
                    weight *= depthWeight(linear01(redAt(depth, tu, tv, 1.0f), zb), z0);
                }
                const Color c = src.texel(tx, ty);
                r += c.r * weight, gr += c.g * weight, b += c.b * weight, a += c.a * weight;
                total += weight;
            }
            return Color{r / total, gr / total, b / total, a / total};
        };
    };
}

// Pass 2: the depth-aware bilinear up-sampling.
PassKernel upsample() {
    return [](const KernelInput& in) -> PixelFunction {
        const SampledImage src = in.source;
        const SampledImage depth = in.Image(engine::CameraDepthTexture::kName);
        const Vector4 zb = in.Vector("_ZBufferParams");
        if (!src) return [](float, float) { return Color{0, 0, 0, 0}; };
        const int w = src.width, h = src.height;
        return [=](float u, float v) {
            int ix = 0, iy = 0;
            const float tx = SampledImage::bilinearSplit(static_cast<double>(u) * w, ix),
                        ty = SampledImage::bilinearSplit(static_cast<double>(v) * h, iy);
            if (!depth) return src.sample(u, v, engine::FilterMode::Bilinear);
            const float z0 = linear01(redAt(depth, u, v, 1.0f), zb);
            float r = 0, g = 0, b = 0, a = 0, total = 0;
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    const float bw = (i ? tx : 1 - tx) * (j ? ty : 1 - ty);
                    if (bw == 0) continue;
                    const int sx = std::clamp(ix + i, 0, w - 1), sy = std::clamp(iy + j, 0, h - 1);
                    const float su = (static_cast<float>(sx) + 0.5f) / static_cast<float>(w),
                                sv = (static_cast<float>(sy) + 0.5f) / static_cast<float>(h);
                    const float weight = bw * depthWeight(linear01(redAt(depth, su, sv, 1.0f), zb), z0);
                    const Color c = src.texel(sx, sy);
                    r += c.r * weight, g += c.g * weight, b += c.b * weight, a += c.a * weight;
                    total += weight;
                }
            return Color{r / total, g / total, b / total, a / total};
        };
    };
}

PassKernel apply() {
    return [](const KernelInput& in) -> PixelFunction {
        const SampledImage src = in.Image("_SourceTex");
        const SampledImage light = in.Image("_RayMarchTex");
        const float n = in.Float("_DownSampleCount");
        const int count = n >= 4 ? 4 : (n >= 2 ? 2 : 1);
        const float du = src ? 1.0f / static_cast<float>(src.width) : 0,
                    dv = src ? 1.0f / static_cast<float>(src.height) : 0;
        return [=](float u, float v) {
            Color s{0, 0, 0, 0};
            if (src) {
                if (count == 4) {
                    const Color a = src.sample(u - du, v - dv, engine::FilterMode::Bilinear),
                                b = src.sample(u + du, v - dv, engine::FilterMode::Bilinear),
                                c = src.sample(u - du, v + dv, engine::FilterMode::Bilinear),
                                d = src.sample(u + du, v + dv, engine::FilterMode::Bilinear);
                    s = {(a.r + b.r + c.r + d.r) * 0.25f, (a.g + b.g + c.g + d.g) * 0.25f,
                         (a.b + b.b + c.b + d.b) * 0.25f, (a.a + b.a + c.a + d.a) * 0.25f};
                } else {
                    s = src.sample(u, v, engine::FilterMode::Bilinear);
                }
            }
            if (!light) return s;
            const Color l = light.sample(u, v, engine::FilterMode::Bilinear);
            return Color{s.r + l.r, s.g + l.g, s.b + l.b, s.a};
        };
    };
}

const engine::KernelRegistration kSampleDepth(VolumetricLightFeature::kSampleDepthTexShader, {sampleDepth()});
const engine::KernelRegistration kRayMarch(VolumetricLightFeature::kRayMarchLightShader, {rayMarch()});
const engine::KernelRegistration kBlur(VolumetricLightFeature::kBilateralBlurShader,
                                       {blurAlong(true), blurAlong(false), upsample()});
const engine::KernelRegistration kApply(VolumetricLightFeature::kApplyShader, {apply()});
}  // namespace

extern const bool fish_volumetric_light;
const bool fish_volumetric_light = true;
