#include "render/postprocessing/EdgeEffects.h"

#include <cmath>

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

const engine::KernelRegistration kRoberts("Hidden/PostProcessing/EdgeDetection/Roberts",
                                          {[](const KernelInput& in) { return plain(in, roberts); }});
const engine::KernelRegistration kSobel("Hidden/PostProcessing/EdgeDetection/Sobel",
                                        {[](const KernelInput& in) {
                                            return plain(in, [](const Taps& t, float u, float v) {
                                                return operator3x3(t, u, v, 1, 2);
                                            });
                                        }});
const engine::KernelRegistration kScharr("Hidden/PostProcessing/EdgeDetection/Scharr",
                                         {[](const KernelInput& in) {
                                             return plain(in, [](const Taps& t, float u, float v) {
                                                 return operator3x3(t, u, v, 3, 10);
                                             });
                                         }});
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
