#include "render/postprocessing/EdgeEffects.h"

#include <cmath>
#include <memory>
#include <vector>

#include "render/postprocessing/EffectKernels.h"

namespace QKPostProcessing {

using engine::Color;
using engine::KernelInput;
using engine::PixelFunction;
using engine::SampledImage;
using engine::Shader;
using engine::Vector4;

// ---- renderers

namespace {
struct EdgeIDs {
    static inline const int Params = Shader::PropertyToID("_Params");
    static inline const int EdgeColor = Shader::PropertyToID("_EdgeColor");
    static inline const int BackgroundColor = Shader::PropertyToID("_BackgroundColor");
};

// The plain detectors: "_Params" = (edgeWidth, backgroundFade, 0, 0) and both colours.
template <int Fade>
int preparePlain(engine::Material& m, const EdgeDetectionSetting<Fade>& s) {
    m.SetVector(EdgeIDs::Params, {s.edgeWidth.value(), s.backgroundFade.value(), 0, 0});
    m.SetColor(EdgeIDs::EdgeColor, s.edgeColor.value());
    m.SetColor(EdgeIDs::BackgroundColor, s.backgroundColor.value());
    return -1;
}
}  // namespace

struct EdgeDetectionRobertsRenderer::ShaderIDs : EdgeIDs {};
struct EdgeDetectionScharrRenderer::ShaderIDs : EdgeIDs {};
struct EdgeDetectionSobelRenderer::ShaderIDs : EdgeIDs {};
struct EdgeDetectionRobertsNeonRenderer::ShaderIDs {
    static inline const int Params = EdgeIDs::Params;
    static inline const int BackgroundColor = EdgeIDs::BackgroundColor;
};

int EdgeDetectionRobertsRenderer::Prepare(engine::Material& m, const EdgeDetectionRoberts& s) {
    return preparePlain(m, s);
}
int EdgeDetectionScharrRenderer::Prepare(engine::Material& m, const EdgeDetectionScharr& s) {
    return preparePlain(m, s);
}
int EdgeDetectionSobelRenderer::Prepare(engine::Material& m, const EdgeDetectionSobel& s) {
    return preparePlain(m, s);
}
int EdgeDetectionRobertsNeonRenderer::Prepare(engine::Material& m, const EdgeDetectionRobertsNeon& s) {
    m.SetVector(ShaderIDs::Params, {s.EdgeWidth.value(), s.Brigtness.value(), s.BackgroundFade.value(), 0});
    m.SetColor(ShaderIDs::BackgroundColor, s.BackgroundColor.value());
    return -1;
}

QK_REGISTER_RENDERER(EdgeDetectionRobertsRenderer)
QK_REGISTER_RENDERER(EdgeDetectionRobertsNeonRenderer)
QK_REGISTER_RENDERER(EdgeDetectionScharrRenderer)
QK_REGISTER_RENDERER(EdgeDetectionSobelRenderer)

// ---- kernels
//
// Every detector works on luminance L (fx::luma) of taps d = "_Params".x source texels apart and
// gives an edge strength e = saturate(|gradient|); with d = 0 every tap is the centre and e = 0.
// The plain detectors draw lerp(lerp(c, _BackgroundColor, _Params.y), _EdgeColor, e) (the identity
// at d = 0 and fade 0); the neon variant draws lerp(lerp(c, _BackgroundColor, _Params.z),
// c x _Params.y, e). Alpha is the image's.

namespace {
// The luminance of the tap (i, j) texels of distance d from (u, v). A whole distance reads texels
// directly (the same values bilinear taps on texel centres give, without their rounding).
struct Taps {
    SampledImage src;
    float dx, dy;
    int step;  // d when it is a whole number, else -1
    float operator()(float u, float v, int i, int j) const {
        if (step >= 0)
            return fx::luma(
                src.texel(fx::pixel(u, src.width) + i * step, fx::pixel(v, src.height) + j * step));
        return fx::luma(src.sample(u + i * dx, v + j * dy));
    }
    Color centre(float u, float v) const {
        return step >= 0 ? src.texel(fx::pixel(u, src.width), fx::pixel(v, src.height)) : src.sample(u, v);
    }
};
Taps tapsOf(const KernelInput& in, float d) {
    const bool whole = d >= 0 && d <= 64 && std::floor(d) == d;
    return {in.source, d / static_cast<float>(std::max(in.source.width, 1)),
            d / static_cast<float>(std::max(in.source.height, 1)), whole ? static_cast<int>(d) : -1};
}

// Roberts cross on the 2 x 2 block right and below: |L(1,1) - L(0,0)| + |L(1,0) - L(0,1)|.
float roberts(const Taps& t, float u, float v) {
    return std::fabs(t(u, v, 1, 1) - t(u, v, 0, 0)) + std::fabs(t(u, v, 1, 0) - t(u, v, 0, 1));
}
// A 3 x 3 operator with side weight a and middle weight b:
//   gx = a (L(1,-1) - L(-1,-1) + L(1,1) - L(-1,1)) + b (L(1,0) - L(-1,0)), gy likewise in y,
//   |g| = sqrt(gx^2 + gy^2). Sobel: a = 1, b = 2; Scharr: a = 3, b = 10.
float operator3x3(const Taps& t, float u, float v, float a, float b) {
    float L[3][3];
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) L[j + 1][i + 1] = t(u, v, i, j);
    const float gx = a * (L[0][2] - L[0][0] + L[2][2] - L[2][0]) + b * (L[1][2] - L[1][0]);
    const float gy = a * (L[2][0] - L[0][0] + L[2][2] - L[0][2]) + b * (L[2][1] - L[0][1]);
    return std::sqrt(gx * gx + gy * gy);
}

template <class Edge>
PixelFunction plain(const KernelInput& in, Edge edge) {
    const Vector4 p = in.Vector("_Params");
    const Color ec = in.ColorOf("_EdgeColor"), bg = in.ColorOf("_BackgroundColor");
    return [taps = tapsOf(in, p.x), p, ec, bg, edge](float u, float v) {
        const Color c = taps.centre(u, v);
        const float e = fx::saturate(edge(taps, u, v));
        return fx::mixRGB(fx::mixRGB(c, bg, p.y), ec, e);
    };
}

// The row form of a plain 3 x 3 detector at a whole distance over an RGBA float source: the
// luminances of the three source rows an output row reads are worked out once for that row (not
// nine times a pixel), and the texel indices of every column once per draw. Each value goes
// through the same operations as in the pixel function, so the bits are the same. Empty (the pixel
// path) for other distances and sources.
struct Rows3x3 {
    SampledImage src;
    int width = 0, step = 0;
    float a = 0, b = 0;
    Vector4 p;
    Color ec, bg;
    // Per column: the source columns left, centre and right; per output row: the source row.
    std::vector<int> left, centre, right, rows;

    void row(int y, float* out) const {
        const int n = src.height, sw = src.width;
        const int py = rows[static_cast<std::size_t>(y)];
        const int r[3] = {SampledImage::wrapIndex(py - step, n, src.wrap),
                          SampledImage::wrapIndex(py, n, src.wrap),
                          SampledImage::wrapIndex(py + step, n, src.wrap)};
        static thread_local std::vector<float> lum;
        lum.resize(static_cast<std::size_t>(sw) * 3);
        for (int j = 0; j < 3; ++j) {
            const float* s = src.floats + static_cast<std::size_t>(r[j]) * static_cast<std::size_t>(sw) * 4;
            float* l = lum.data() + static_cast<std::size_t>(j) * static_cast<std::size_t>(sw);
            for (int x = 0; x < sw; ++x, s += 4) l[x] = fx::luma({s[0], s[1], s[2], s[3]});
        }
        const float* L0 = lum.data();
        const float* L1 = L0 + sw;
        const float* L2 = L1 + sw;
        const float* mid = src.floats + static_cast<std::size_t>(r[1]) * static_cast<std::size_t>(sw) * 4;
        for (int x = 0; x < width; ++x, out += 4) {
            const int xl = left[static_cast<std::size_t>(x)], xc = centre[static_cast<std::size_t>(x)],
                      xr = right[static_cast<std::size_t>(x)];
            const float gx = a * (L0[xr] - L0[xl] + L2[xr] - L2[xl]) + b * (L1[xr] - L1[xl]);
            const float gy = a * (L2[xl] - L0[xl] + L2[xr] - L0[xr]) + b * (L2[xc] - L0[xc]);
            const float e = fx::saturate(std::sqrt(gx * gx + gy * gy));
            const float* c = mid + static_cast<std::size_t>(xc) * 4;
            const Color o = fx::mixRGB(fx::mixRGB({c[0], c[1], c[2], c[3]}, bg, p.y), ec, e);
            out[0] = o.r, out[1] = o.g, out[2] = o.b, out[3] = o.a;
        }
    }
};

engine::RowFunction rows3x3(const KernelInput& in, float a, float b) {
    const Vector4 p = in.Vector("_Params");
    const Taps taps = tapsOf(in, p.x);
    if (taps.step < 0 || !in.source.floats || in.width <= 0 || in.height <= 0) return {};
    auto plan = std::make_shared<Rows3x3>();
    plan->src = in.source;
    plan->width = in.width;
    plan->step = taps.step;
    plan->a = a, plan->b = b, plan->p = p;
    plan->ec = in.ColorOf("_EdgeColor"), plan->bg = in.ColorOf("_BackgroundColor");
    const SampledImage& s = in.source;
    for (int x = 0; x < in.width; ++x) {
        // The output texel's centre as the executor gives it to the pixel function.
        const int px = fx::pixel((static_cast<float>(x) + 0.5f) / static_cast<float>(in.width), s.width);
        plan->left.push_back(SampledImage::wrapIndex(px - taps.step, s.width, s.wrap));
        plan->centre.push_back(SampledImage::wrapIndex(px, s.width, s.wrap));
        plan->right.push_back(SampledImage::wrapIndex(px + taps.step, s.width, s.wrap));
    }
    for (int y = 0; y < in.height; ++y)
        plan->rows.push_back(
            fx::pixel((static_cast<float>(y) + 0.5f) / static_cast<float>(in.height), s.height));
    return [plan](int y, float* out) { plan->row(y, out); };
}

const engine::KernelRegistration kRoberts("Hidden/PostProcessing/EdgeDetection/Roberts",
                                          {[](const KernelInput& in) { return plain(in, roberts); }});
const engine::KernelRegistration kSobel("Hidden/PostProcessing/EdgeDetection/Sobel",
                                        {[](const KernelInput& in) {
                                            return plain(in, [](const Taps& t, float u, float v) {
                                                return operator3x3(t, u, v, 1, 2);
                                            });
                                        }},
                                        {[](const KernelInput& in) { return rows3x3(in, 1, 2); }});
const engine::KernelRegistration kScharr("Hidden/PostProcessing/EdgeDetection/Scharr",
                                         {[](const KernelInput& in) {
                                             return plain(in, [](const Taps& t, float u, float v) {
                                                 return operator3x3(t, u, v, 3, 10);
                                             });
                                         }},
                                         {[](const KernelInput& in) { return rows3x3(in, 3, 10); }});
const engine::KernelRegistration kRobertsNeon(
    "Hidden/PostProcessing/EdgeDetection/RobertsNeon", {[](const KernelInput& in) {
        const Vector4 p = in.Vector("_Params");
        const Color bg = in.ColorOf("_BackgroundColor");
        return PixelFunction([taps = tapsOf(in, p.x), p, bg](float u, float v) {
            const Color c = taps.centre(u, v);
            const float e = fx::saturate(roberts(taps, u, v));
            return fx::mixRGB(fx::mixRGB(c, bg, p.z), {c.r * p.y, c.g * p.y, c.b * p.y}, e);
        });
    }});
}  // namespace

}  // namespace QKPostProcessing

// Keeps this file linked: the renderer classes and kernels above register themselves.
extern "C" const int fish_edge_effects = 1;
