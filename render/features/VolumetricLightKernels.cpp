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
// "Hidden/BilateralBlur" (depth z as above; at the blurred image's texels from
//   "_SampleCameraDepthTexture", the depth copy of that size, at full size from
//   "_CameraDepthTexture", the camera's own depth when the blur runs; depth weight
//   q(z') = max(1 - ((z' - z) / (0.1 z + 1e-4))^2, 1/64), 1 without depth):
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
#include <memory>
#include <vector>

#include "engine/render/CameraDepthTexture.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Rasteriser.h"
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

// The texel at in-range indices: straight from the floats when there are any.
Color read(const SampledImage& img, int x, int y) {
    if (!img.floats) return img.texel(x, y);
    const float* p = img.floats + (static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Raw depth to depth over the far distance, held in [0, 1] (NaN reads 0).
float linear01(float d, const Vector4& zb) {
    const float z = 1.0f / (zb.x * d + zb.y);
    if (!(z > 0)) return 0;
    return z < 1 ? z : 1;
}

// 1 / (0.1 z0 + 1e-4): the depth difference that counts as one unit at depth z0.
float depthScale(float z0) {
    return 1.0f / (0.1f * z0 + 1e-4f);
}

float depthWeight(float z, float z0, float scale) {
    const float k = (z - z0) * scale;
    return std::max(1.0f - k * k, 1.0f / 64.0f);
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
        const Color lightColor =
            in.material.HasProperty("_LightColor") ? in.ColorOf("_LightColor") : Color{1, 1, 1, 1};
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
            float tau = 0, sum = 0, transmitted = 1;
            // Without height fog the density is the same at every sample: one exponential a ray.
            const float stepT = height != 0 ? 0.0f : std::exp(-extinction * density * ds);
            for (int i = 0; i < steps; ++i) {
                const float s = (static_cast<float>(i) + offset) * ds;
                float rho = density;
                if (height != 0) {
                    rho = density * std::exp(-height * std::max(eye.y + dir.y * s, 0.0f));
                    tau += extinction * rho * ds;
                    transmitted = std::exp(-tau);
                } else {
                    transmitted *= stepT;
                }
                const float w = s * s * fadeW;
                const float fade = w < 1 ? 1 - w : 0;
                sum += transmitted * rho * fade * ds;
            }
            const float scattered = std::isfinite(sum * phase) ? sum * phase : 0.0f;
            return Color{k.r * scattered, k.g * scattered, k.b * scattered, transmitted};
        };
    };
}

// The blur's depths over the far distance, worked out once per draw: at the texels of the image
// being blurred (from "_SampleCameraDepthTexture", the depth copy of that size, or the camera depth
// read at the texel centres) and, for the up-sampling, at the output texels.
struct BlurDepth {
    std::vector<float> low;  // w x h, empty without depth
    SampledImage full;       // the camera depth
    Vector4 zb{0};

    BlurDepth(const KernelInput& in, int w, int h) {
        full = in.Image(engine::CameraDepthTexture::kName);
        zb = in.Vector("_ZBufferParams");
        const SampledImage copy = in.Image("_SampleCameraDepthTexture");
        const bool exact = copy && copy.width == w && copy.height == h;
        if (!exact && !full) return;
        low.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        // Each entry on its own: rows in bands on the draw's threads give the same table.
        engine::Rasteriser::ForRowBands(h, in.context.threads, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                for (int x = 0; x < w; ++x) {
                    const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w),
                                v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
                    const float d = exact ? read(copy, x, y).r : redAt(full, u, v, 1.0f);
                    low[static_cast<std::size_t>(y) * w + x] = linear01(d, zb);
                }
        });
    }
};

// Passes 0 and 1: five taps along one axis, out(x, y) for texel indices.
struct AxisBlur {
    SampledImage src;
    std::shared_ptr<const BlurDepth> depth;
    bool across;
    Color at(int x, int y) const {
        static constexpr float kGauss[5] = {1, 4, 6, 4, 1};
        const int w = src.width, h = src.height;
        const float* z = depth->low.empty() ? nullptr : depth->low.data();
        const float z0 = z ? z[static_cast<std::size_t>(y) * w + x] : 0, scale = depthScale(z0);
        float r = 0, g = 0, b = 0, a = 0, total = 0;
        for (int k = -2; k <= 2; ++k) {
            const int tx = across ? std::clamp(x + k, 0, w - 1) : x,
                      ty = across ? y : std::clamp(y + k, 0, h - 1);
            float weight = kGauss[k + 2];
            if (z) weight *= depthWeight(z[static_cast<std::size_t>(ty) * w + tx], z0, scale);
            const Color c = read(src, tx, ty);
            r += c.r * weight, g += c.g * weight, b += c.b * weight, a += c.a * weight;
            total += weight;
        }
        const float inv = 1.0f / total;
        return Color{r * inv, g * inv, b * inv, a * inv};
    }
};

std::shared_ptr<const AxisBlur> prepareAxis(const KernelInput& in, bool across) {
    if (!in.source) return nullptr;
    return std::make_shared<const AxisBlur>(AxisBlur{
        in.source, std::make_shared<const BlurDepth>(in, in.source.width, in.source.height), across});
}

PassKernel blurAlong(bool across) {
    return [across](const KernelInput& in) -> PixelFunction {
        auto blur = prepareAxis(in, across);
        if (!blur) return [](float, float) { return Color{0, 0, 0, 0}; };
        return [blur](float u, float v) {
            return blur->at(texelIndex(u, blur->src.width), texelIndex(v, blur->src.height));
        };
    };
}

// The row form, for an output of the source's size (as the blur draws it).
engine::RowKernel blurAlongRows(bool across) {
    return [across](const KernelInput& in) -> engine::RowFunction {
        if (!in.source.floats || in.source.width != in.width || in.source.height != in.height) return {};
        auto blur = prepareAxis(in, across);
        return [blur](int y, float* row) {
            for (int x = 0; x < blur->src.width; ++x) {
                const Color c = blur->at(x, y);
                row[x * 4] = c.r, row[x * 4 + 1] = c.g, row[x * 4 + 2] = c.b, row[x * 4 + 3] = c.a;
            }
        };
    };
}

// Pass 2: the depth-aware bilinear up-sampling, at output texel (x, y) of a width x height output.
// The bilinear split and the camera depth's texel of every column and row are worked out once.
struct Upsample {
    SampledImage src;
    std::shared_ptr<const BlurDepth> depth;
    int width, height;
    struct Axis {
        std::vector<int> first, depthIndex;
        std::vector<float> t;
    } cols, rows;

    static Axis axis(int n, int sourceN, int depthN) {
        Axis a;
        a.first.resize(n), a.t.resize(n), a.depthIndex.resize(n);
        for (int i = 0; i < n; ++i) {
            const float c = (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
            a.t[i] = SampledImage::bilinearSplit(static_cast<double>(c) * sourceN, a.first[i]);
            a.depthIndex[i] = depthN > 0 ? texelIndex(c, depthN) : 0;
        }
        return a;
    }
    Color at(int x, int y) const {
        const int w = src.width, h = src.height;
        const int ix = cols.first[x], iy = rows.first[y];
        const float tx = cols.t[x], ty = rows.t[y];
        const float* z = depth->low.empty() ? nullptr : depth->low.data();
        const float z0 =
            z ? linear01(depth->full ? read(depth->full, cols.depthIndex[x], rows.depthIndex[y]).r : 1.0f,
                         depth->zb)
              : 0;
        const float scale = depthScale(z0);
        float r = 0, g = 0, b = 0, a = 0, total = 0;
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                const float bw = (i ? tx : 1 - tx) * (j ? ty : 1 - ty);
                if (bw == 0) continue;
                const int sx = std::clamp(ix + i, 0, w - 1), sy = std::clamp(iy + j, 0, h - 1);
                const float weight =
                    z ? bw * depthWeight(z[static_cast<std::size_t>(sy) * w + sx], z0, scale) : bw;
                const Color c = read(src, sx, sy);
                r += c.r * weight, g += c.g * weight, b += c.b * weight, a += c.a * weight;
                total += weight;
            }
        const float inv = 1.0f / total;
        return Color{r * inv, g * inv, b * inv, a * inv};
    }
};

std::shared_ptr<const Upsample> prepareUpsample(const KernelInput& in) {
    if (!in.source) return nullptr;
    auto depth = std::make_shared<const BlurDepth>(in, in.source.width, in.source.height);
    const SampledImage& full = depth->full;
    return std::make_shared<const Upsample>(
        Upsample{in.source, depth, in.width, in.height, Upsample::axis(in.width, in.source.width, full.width),
                 Upsample::axis(in.height, in.source.height, full.height)});
}

PassKernel upsample() {
    return [](const KernelInput& in) -> PixelFunction {
        auto up = prepareUpsample(in);
        if (!up) return [](float, float) { return Color{0, 0, 0, 0}; };
        return [up](float u, float v) { return up->at(texelIndex(u, up->width), texelIndex(v, up->height)); };
    };
}

engine::RowKernel upsampleRows() {
    return [](const KernelInput& in) -> engine::RowFunction {
        if (!in.source.floats) return {};
        auto up = prepareUpsample(in);
        return [up](int y, float* row) {
            for (int x = 0; x < up->width; ++x) {
                const Color c = up->at(x, y);
                row[x * 4] = c.r, row[x * 4 + 1] = c.g, row[x * 4 + 2] = c.b, row[x * 4 + 3] = c.a;
            }
        };
    };
}

struct Apply {
    SampledImage src, light;
    int count;
    float du, dv;
    Color at(float u, float v) const {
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
    }
};

std::shared_ptr<const Apply> prepareApply(const KernelInput& in) {
    const SampledImage src = in.Image("_SourceTex");
    const float n = in.Float("_DownSampleCount");
    return std::make_shared<const Apply>(Apply{src, in.Image("_RayMarchTex"), n >= 4 ? 4 : (n >= 2 ? 2 : 1),
                                               src ? 1.0f / static_cast<float>(src.width) : 0,
                                               src ? 1.0f / static_cast<float>(src.height) : 0});
}

PassKernel apply() {
    return [](const KernelInput& in) -> PixelFunction {
        auto a = prepareApply(in);
        return [a](float u, float v) { return a->at(u, v); };
    };
}

engine::RowKernel applyRows() {
    return [](const KernelInput& in) -> engine::RowFunction {
        auto a = prepareApply(in);
        const int w = in.width, h = in.height;
        return [a, w, h](int y, float* row) {
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h);
            for (int x = 0; x < w; ++x) {
                const Color c = a->at((static_cast<float>(x) + 0.5f) / static_cast<float>(w), v);
                row[x * 4] = c.r, row[x * 4 + 1] = c.g, row[x * 4 + 2] = c.b, row[x * 4 + 3] = c.a;
            }
        };
    };
}

engine::RowKernel sampleDepthRows() {
    return [](const KernelInput& in) -> engine::RowFunction {
        const SampledImage depth = in.Image(engine::CameraDepthTexture::kName);
        if (!depth) return {};
        const int w = in.width, h = in.height;
        auto cols = std::make_shared<std::vector<int>>(w);
        for (int x = 0; x < w; ++x)
            (*cols)[x] = texelIndex((static_cast<float>(x) + 0.5f) / static_cast<float>(w), depth.width);
        return [depth, cols, w, h](int y, float* row) {
            const int dy = texelIndex((static_cast<float>(y) + 0.5f) / static_cast<float>(h), depth.height);
            for (int x = 0; x < w; ++x) {
                const float d = read(depth, (*cols)[x], dy).r;
                row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = d;
                row[x * 4 + 3] = 1;
            }
        };
    };
}

const engine::KernelRegistration kSampleDepth(VolumetricLightFeature::kSampleDepthTexShader, {sampleDepth()},
                                              {sampleDepthRows()});
const engine::KernelRegistration kRayMarch(VolumetricLightFeature::kRayMarchLightShader, {rayMarch()});
const engine::KernelRegistration kBlur(VolumetricLightFeature::kBilateralBlurShader,
                                       {blurAlong(true), blurAlong(false), upsample()},
                                       {blurAlongRows(true), blurAlongRows(false), upsampleRows()});
const engine::KernelRegistration kApply(VolumetricLightFeature::kApplyShader, {apply()}, {applyRows()});
}  // namespace

extern const bool fish_volumetric_light;
const bool fish_volumetric_light = true;
