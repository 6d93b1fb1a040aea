#include "render/postprocessing/ImageEffects.h"

#include <cmath>

#include "engine/device/Screen.h"
#include "render/postprocessing/EffectKernels.h"

namespace QKPostProcessing {

using engine::Color;
using engine::KernelInput;
using engine::PixelFunction;
using engine::SampledImage;
using engine::Shader;
using engine::Vector4;

namespace {
constexpr float kSqrt3 = 1.7320508f;
int id(const char* name) {
    return Shader::PropertyToID(name);
}
}  // namespace

float PixelizeScreen::Ratio(bool useAuto, float pixelRatio) {
    if (!useAuto) return pixelRatio;
    const int w = engine::Screen::width(), h = engine::Screen::height();
    if (h == 0) return 1;
    const float r = static_cast<float>(w) / static_cast<float>(h);
    return r == 0 ? 1 : r;
}

int PixelizeScreen::RowFactor() {
    const int h = engine::Screen::height();
    return h == 0 ? 0 : 2 * engine::Screen::width() / h;
}

// ---- sharpen

struct Sharpen1Renderer::ShaderIDs {
    static inline const int Strength = id("_Strength"), Threshold = id("_Threshold");
};
int Sharpen1Renderer::Prepare(engine::Material& m, const Sharpen1& s) {
    m.SetFloat(ShaderIDs::Strength, s.Strength.value());
    m.SetFloat(ShaderIDs::Threshold, s.Threshold.value());
    return -1;
}
struct Sharpen2Renderer::ShaderIDs {
    static inline const int Sharpness = id("_Sharpness");
};
int Sharpen2Renderer::Prepare(engine::Material& m, const Sharpen2& s) {
    m.SetFloat(ShaderIDs::Sharpness, s.Sharpness.value());
    return -1;
}
struct Sharpen3Renderer::ShaderIDs {
    static inline const int CentralFactor = id("_CentralFactor"), SideFactor = id("_SideFactor");
};
int Sharpen3Renderer::Prepare(engine::Material& m, const Sharpen3& s) {
    m.SetFloat(ShaderIDs::CentralFactor, s.Sharpness.value() * 3.2f + 1);
    m.SetFloat(ShaderIDs::SideFactor, s.Sharpness.value() * 0.8f);
    return -1;
}

// ---- pixelate

namespace {
struct PixelIDs {
    static inline const int Params = id("_Params"), Params2 = id("_Params2"), PixelSize = id("_PixelSize"),
                            BackgroundColor = id("_BackgroundColor");
};
// Circle and sector: size = (1.01 - pixelSize) x 300 cells, the rows by the hexagonal row factor.
template <int R>
int prepareRound(engine::Material& m, const PixelizeRoundSetting<R>& s) {
    const float size = (1.01f - s.pixelSize.value()) * 300;
    const auto q = static_cast<float>(PixelizeScreen::RowFactor());
    m.SetVector(PixelIDs::Params, {size, size * q / kSqrt3, s.circleRadius.value(), 0});
    m.SetVector(PixelIDs::Params2, {s.pixelIntervalX.value(), s.pixelIntervalY.value(), 0, 0});
    m.SetColor(PixelIDs::BackgroundColor, s.BackgroundColor.value());
    return -1;
}
float ratioOf(const PixelizeScaledSetting& s) {
    return PixelizeScreen::Ratio(s.useAutoScreenRatio.value(), s.pixelRatio.value());
}
}  // namespace

struct PixelizeCircleRenderer::ShaderIDs : PixelIDs {};
struct PixelizeSectorRenderer::ShaderIDs : PixelIDs {};
struct PixelizeDiamondRenderer::ShaderIDs {
    static inline const int PixelSize = PixelIDs::PixelSize;
};
struct PixelizeHexagonRenderer::ShaderIDs {
    static inline const int PixelSize = PixelIDs::PixelSize, Params = PixelIDs::Params;
};
struct PixelizeQuadRenderer::ShaderIDs {
    static inline const int PixelSize = PixelIDs::PixelSize, Params = PixelIDs::Params;
};
struct PixelizeHexagonGridRenderer::ShaderIDs {
    static inline const int Params = PixelIDs::Params;
};
struct PixelizeLeafRenderer::ShaderIDs {
    static inline const int Params = PixelIDs::Params;
};
struct PixelizeTriangleRenderer::ShaderIDs {
    static inline const int Params = PixelIDs::Params;
};
struct PixelizeLedRenderer::ShaderIDs {
    static inline const int Params = PixelIDs::Params, BackgroundColor = PixelIDs::BackgroundColor;
};

int PixelizeCircleRenderer::Prepare(engine::Material& m, const PixelizeCircle& s) {
    return prepareRound(m, s);
}
int PixelizeSectorRenderer::Prepare(engine::Material& m, const PixelizeSector& s) {
    return prepareRound(m, s);
}
int PixelizeDiamondRenderer::Prepare(engine::Material& m, const PixelizeDiamond& s) {
    m.SetFloat(ShaderIDs::PixelSize, s.pixelSize.value());
    return -1;
}
int PixelizeHexagonRenderer::Prepare(engine::Material& m, const PixelizeHexagon& s) {
    const float size = s.pixelSize.value() * 0.2f;
    m.SetFloat(ShaderIDs::PixelSize, size);
    m.SetVector(ShaderIDs::Params, {size, ratioOf(s), s.pixelScaleX.value(), s.pixelScaleY.value()});
    return -1;
}
int PixelizeHexagonGridRenderer::Prepare(engine::Material& m, const PixelizeHexagonGrid& s) {
    m.SetVector(ShaderIDs::Params, {s.pixelSize.value(), s.gridWidth.value(), 0, 0});
    return -1;
}
int PixelizeLeafRenderer::Prepare(engine::Material& m, const PixelizeLeaf& s) {
    m.SetVector(ShaderIDs::Params, {(1.01f - s.pixelSize.value()) * 10, ratioOf(s),
                                    s.pixelScaleX.value() * 20, s.pixelScaleY.value() * 20});
    return -1;
}
int PixelizeLedRenderer::Prepare(engine::Material& m, const PixelizeLed& s) {
    m.SetVector(ShaderIDs::Params, {(1.01f - s.pixelSize.value()) * 300,
                                    PixelizeScreen::Ratio(s.useAutoScreenRatio.value(), s.pixelRatio.value()),
                                    s.ledRadius.value(), 0});
    m.SetColor(ShaderIDs::BackgroundColor, s.BackgroundColor.value());
    return -1;
}
int PixelizeQuadRenderer::Prepare(engine::Material& m, const PixelizeQuad& s) {
    const float size = (1.01f - s.pixelSize.value()) * 200;
    m.SetFloat(ShaderIDs::PixelSize, size);
    m.SetVector(ShaderIDs::Params, {size, ratioOf(s), s.pixelScaleX.value(), s.pixelScaleY.value()});
    return -1;
}
int PixelizeTriangleRenderer::Prepare(engine::Material& m, const PixelizeTriangle& s) {
    m.SetVector(ShaderIDs::Params, {(1.01f - s.pixelSize.value()) * 5, ratioOf(s), s.pixelScaleX.value() * 20,
                                    s.pixelScaleY.value() * 20});
    return -1;
}

// ---- vignette

struct AuroraVignetteRenderer::ShaderIDs {
    static inline const int VignetteArea = id("_VignetteArea"), VignetteSmothness = id("_VignetteSmothness"),
                            ColorChange = id("_ColorChange"), ColorFactor = id("_ColorFactor"),
                            TimeX = id("_TimeX"), Fading = id("_Fading");
};
int AuroraVignetteRenderer::Prepare(engine::Material& m, const AuroraVignette& s) {
    AdvanceRunningTime(TimeX);
    m.SetFloat(ShaderIDs::VignetteArea, s.vignetteArea.value());
    m.SetFloat(ShaderIDs::VignetteSmothness, s.vignetteSmothness.value());
    m.SetFloat(ShaderIDs::ColorChange, s.colorChange.value() * 10);
    m.SetVector(ShaderIDs::ColorFactor,
                {s.colorFactorR.value(), s.colorFactorG.value(), s.colorFactorB.value(), 0});
    m.SetFloat(ShaderIDs::TimeX, TimeX * s.flowSpeed.value());
    m.SetFloat(ShaderIDs::Fading, s.vignetteFading.value());
    return -1;
}

namespace {
struct VignetteIDs {
    static inline const int VignetteIndensity = id("_VignetteIndensity"),
                            VignetteCenter = id("_VignetteCenter"), VignetteColor = id("_VignetteColor");
};
// The colour goes out only in the coloured mode; the mode is the pass.
int prepareTyped(engine::Material& m, const TypedVignetteSetting& s) {
    m.SetFloat(VignetteIDs::VignetteIndensity, s.vignetteIndensity.value());
    const engine::Vector2 c = s.vignetteCenter.value();
    m.SetVector(VignetteIDs::VignetteCenter, {c.x, c.y, 0, 0});
    if (s.vignetteType.value() == VignetteType::ColorMode) {
        const Color k = s.vignetteColor.value();
        m.SetVector(VignetteIDs::VignetteColor, {k.r, k.g, k.b, k.a});
    }
    return static_cast<int>(s.vignetteType.value());
}
}  // namespace

struct FastVignetteRenderer::ShaderIDs : VignetteIDs {};
struct OldTVVignetteRenderer::ShaderIDs : VignetteIDs {};
int FastVignetteRenderer::Prepare(engine::Material& m, const FastVignette& s) {
    return prepareTyped(m, s);
}
int OldTVVignetteRenderer::Prepare(engine::Material& m, const OldTVVignette& s) {
    return prepareTyped(m, s);
}

QK_REGISTER_RENDERER(Sharpen1Renderer)
QK_REGISTER_RENDERER(Sharpen2Renderer)
QK_REGISTER_RENDERER(Sharpen3Renderer)
QK_REGISTER_RENDERER(PixelizeCircleRenderer)
QK_REGISTER_RENDERER(PixelizeDiamondRenderer)
QK_REGISTER_RENDERER(PixelizeHexagonRenderer)
QK_REGISTER_RENDERER(PixelizeHexagonGridRenderer)
QK_REGISTER_RENDERER(PixelizeLeafRenderer)
QK_REGISTER_RENDERER(PixelizeLedRenderer)
QK_REGISTER_RENDERER(PixelizeQuadRenderer)
QK_REGISTER_RENDERER(PixelizeSectorRenderer)
QK_REGISTER_RENDERER(PixelizeTriangleRenderer)
QK_REGISTER_RENDERER(AuroraVignetteRenderer)
QK_REGISTER_RENDERER(FastVignetteRenderer)
QK_REGISTER_RENDERER(OldTVVignetteRenderer)

// ---- kernels (alpha is always the image's)

namespace {
using fx::frac;
using fx::lerp;
using fx::mixRGB;
using fx::saturate;

// Cells read their centre texel as it is: no blend with the neighbours.
constexpr engine::FilterMode kCentreTap = engine::FilterMode::Point;

// Cells of a rectangular grid of nx x ny cells: the cell's centre and the point's place in it (0-1).
struct Cell {
    float cu, cv, fu, fv;
};
Cell cellOf(float u, float v, float nx, float ny) {
    nx = std::max(nx, 1e-4f), ny = std::max(ny, 1e-4f);
    const float x = u * nx, y = v * ny;
    return {(std::floor(x) + 0.5f) / nx, (std::floor(y) + 0.5f) / ny, frac(x), frac(y)};
}

// Sharpen1, unsharp masking: d = c - the mean of the four direct neighbours; where |L(d)| passes
// _Threshold, c + d x _Strength. Identity at _Strength 0; a flat picture has d = 0.
PixelFunction sharpen1(const KernelInput& in) {
    const float k = in.Float("_Strength"), threshold = in.Float("_Threshold");
    const float dx = 1.0f / static_cast<float>(std::max(in.source.width, 1)),
                dy = 1.0f / static_cast<float>(std::max(in.source.height, 1));
    return [src = in.source, k, threshold, dx, dy](float u, float v) {
        const Color c = src.sample(u, v), l = src.sample(u - dx, v), r = src.sample(u + dx, v),
                    t = src.sample(u, v - dy), b = src.sample(u, v + dy);
        const Color d{c.r - (l.r + r.r + t.r + b.r) / 4, c.g - (l.g + r.g + t.g + b.g) / 4,
                      c.b - (l.b + r.b + t.b + b.b) / 4};
        if (std::fabs(fx::luma(d)) <= threshold) return c;
        return Color{c.r + d.r * k, c.g + d.g * k, c.b + d.b * k, c.a};
    };
}
// Sharpen2: c + (c - the mean of the four diagonal neighbours) x _Sharpness. Identity at 0.
PixelFunction sharpen2(const KernelInput& in) {
    const float k = in.Float("_Sharpness");
    const float dx = 1.0f / static_cast<float>(std::max(in.source.width, 1)),
                dy = 1.0f / static_cast<float>(std::max(in.source.height, 1));
    return [src = in.source, k, dx, dy](float u, float v) {
        const Color c = src.sample(u, v), a = src.sample(u - dx, v - dy), b = src.sample(u + dx, v - dy),
                    e = src.sample(u - dx, v + dy), f = src.sample(u + dx, v + dy);
        auto one = [k](float x, float s) { return x + (x - s / 4) * k; };
        return Color{one(c.r, a.r + b.r + e.r + f.r), one(c.g, a.g + b.g + e.g + f.g),
                     one(c.b, a.b + b.b + e.b + f.b), c.a};
    };
}
// Sharpen3, a cross kernel: c x _CentralFactor - (left + right + up + down) x _SideFactor; the
// renderer's factors sum to 1, so it is the identity at Sharpness 0 and keeps a flat picture.
PixelFunction sharpen3(const KernelInput& in) {
    const float central = in.Float("_CentralFactor"), side = in.Float("_SideFactor");
    const float dx = 1.0f / static_cast<float>(std::max(in.source.width, 1)),
                dy = 1.0f / static_cast<float>(std::max(in.source.height, 1));
    return [src = in.source, central, side, dx, dy](float u, float v) {
        const Color c = src.sample(u, v), l = src.sample(u - dx, v), r = src.sample(u + dx, v),
                    t = src.sample(u, v - dy), b = src.sample(u, v + dy);
        return Color{c.r * central - (l.r + r.r + t.r + b.r) * side,
                     c.g * central - (l.g + r.g + t.g + b.g) * side,
                     c.b * central - (l.b + r.b + t.b + b.b) * side, c.a};
    };
}

// Circle: a grid of _Params.x / _Params2.x by _Params.y / _Params2.y cells; inside the circle of
// radius _Params.z / 2 (in cell units) about the cell's centre the cell shows its centre's colour,
// outside _BackgroundColor.
// Sector: the same grid, the quarter disc of radius _Params.z about the cell's top-left corner.
template <bool Sector>
PixelFunction round(const KernelInput& in) {
    const Vector4 p = in.Vector("_Params"), p2 = in.Vector("_Params2");
    const Color bg = in.ColorOf("_BackgroundColor");
    const float nx = p.x / std::max(p2.x, 1e-4f), ny = p.y / std::max(p2.y, 1e-4f);
    return [src = in.source, nx, ny, radius = p.z, bg](float u, float v) {
        const Cell c = cellOf(u, v, nx, ny);
        const float x = Sector ? c.fu : c.fu - 0.5f, y = Sector ? c.fv : c.fv - 0.5f;
        const float limit = Sector ? radius : radius * 0.5f;
        const Color centre = src.sample(c.cu, c.cv, kCentreTap);
        return x * x + y * y <= limit * limit ? centre : fx::withAlpha(bg, centre.a);
    };
}

// Diamond: cells of _PixelSize x 0.1 of the width on the pixel grid turned by 45 degrees, each
// showing its centre's colour. _PixelSize 0 is the identity.
PixelFunction diamond(const KernelInput& in) {
    const float W = static_cast<float>(in.width), H = static_cast<float>(in.height);
    const float size = in.Float("_PixelSize") * 0.1f * W;
    return [src = in.source, size, W, H](float u, float v) {
        if (size <= 0) return src.sample(u, v, kCentreTap);
        const float x = u * W, y = v * H;
        const float a = (std::floor((x + y) / size) + 0.5f) * size,
                    b = (std::floor((x - y) / size) + 0.5f) * size;
        return src.sample((a + b) / 2 / W, (a - b) / 2 / H, kCentreTap);
    };
}

// The nearest centre of a hexagonal tiling of unit rows (two staggered grids of (1, sqrt 3)).
void hexCentre(float x, float y, float& cx, float& cy, float& gx, float& gy) {
    auto offset = [](float px, float py, float& ox, float& oy) {
        ox = frac(px) - 0.5f;
        oy = py - std::floor(py / kSqrt3) * kSqrt3 - kSqrt3 / 2;
    };
    float ax, ay, bx, by;
    offset(x, y, ax, ay);
    offset(x - 0.5f, y - kSqrt3 / 2, bx, by);
    if (ax * ax + ay * ay < bx * bx + by * by)
        gx = ax, gy = ay;
    else
        gx = bx, gy = by;
    cx = x - gx, cy = y - gy;
}

// Hexagon: hexagons _Params.x high (in units of the picture's height), widths through the aspect
// _Params.y and scaled by _Params.zw, each showing its centre's colour. Size 0 is the identity.
PixelFunction hexagon(const KernelInput& in) {
    const Vector4 p = in.Vector("_Params");
    return [src = in.source, p](float u, float v) {
        const float s = p.x, sx = std::max(p.z, 1e-4f) * s, sy = std::max(p.w, 1e-4f) * s;
        if (s <= 0) return src.sample(u, v, kCentreTap);
        float cx, cy, gx, gy;
        hexCentre(u * p.y / sx, v / sy, cx, cy, gx, gy);
        return src.sample(cx * sx / p.y, cy * sy, kCentreTap);
    };
}

// Hexagon grid: hexagons _Params.x x 0.1 of the height, showing their centre's colour, outlined in
// black where the hexagonal distance from the centre passes 0.5 - 0.05 x _Params.y. Size 0 is
// the identity.
PixelFunction hexagonGrid(const KernelInput& in) {
    const Vector4 p = in.Vector("_Params");
    const float aspect = static_cast<float>(in.width) / static_cast<float>(std::max(in.height, 1));
    return [src = in.source, p, aspect](float u, float v) {
        const float s = p.x * 0.1f;
        if (s <= 0) return src.sample(u, v, kCentreTap);
        float cx, cy, gx, gy;
        hexCentre(u * aspect / s, v / s, cx, cy, gx, gy);
        const Color c = src.sample(cx * s / aspect, cy * s, kCentreTap);
        const float d = std::max(std::fabs(gx) * 0.5f + std::fabs(gy) * (kSqrt3 / 2), std::fabs(gx));
        return d > 0.5f - 0.05f * p.y ? Color{0, 0, 0, c.a} : c;
    };
}

// Leaf: _Params.x x _Params.z cells across and _Params.x x _Params.w / _Params.y down; inside the
// leaf (the lens where the discs of radius 0.6 about (0.3, -0.3) and (-0.3, 0.3) of the cell
// overlap) the cell's centre colour, outside it a fifth of that.
PixelFunction leaf(const KernelInput& in) {
    const Vector4 p = in.Vector("_Params");
    const float nx = p.x * p.z, ny = p.x * p.w / std::max(p.y, 1e-4f);
    return [src = in.source, nx, ny](float u, float v) {
        const Cell c = cellOf(u, v, nx, ny);
        const float x = c.fu - 0.5f, y = c.fv - 0.5f;
        const float d1 = (x - 0.3f) * (x - 0.3f) + (y + 0.3f) * (y + 0.3f),
                    d2 = (x + 0.3f) * (x + 0.3f) + (y - 0.3f) * (y - 0.3f);
        const Color centre = src.sample(c.cu, c.cv, kCentreTap);
        if (d1 <= 0.36f && d2 <= 0.36f) return centre;
        return Color{centre.r * 0.2f, centre.g * 0.2f, centre.b * 0.2f, centre.a};
    };
}

// LED: _Params.x cells across, _Params.x / _Params.y down; a dot of radius _Params.z / 2 (cell
// units) shows the cell's centre colour, the rest is _BackgroundColor.
PixelFunction led(const KernelInput& in) {
    const Vector4 p = in.Vector("_Params");
    const Color bg = in.ColorOf("_BackgroundColor");
    return
        [src = in.source, nx = p.x, ny = p.x / std::max(p.y, 1e-4f), r = p.z * 0.5f, bg](float u, float v) {
            const Cell c = cellOf(u, v, nx, ny);
            const float x = c.fu - 0.5f, y = c.fv - 0.5f;
            const Color centre = src.sample(c.cu, c.cv, kCentreTap);
            return x * x + y * y <= r * r ? centre : fx::withAlpha(bg, centre.a);
        };
}

// Quad: _Params.x / _Params.z cells across, _Params.x / (_Params.y x _Params.w) down, each
// showing its centre's colour.
PixelFunction quad(const KernelInput& in) {
    const Vector4 p = in.Vector("_Params");
    const float nx = p.x / std::max(p.z, 1e-4f), ny = p.x / std::max(p.y * p.w, 1e-4f);
    return [src = in.source, nx, ny](float u, float v) {
        const Cell c = cellOf(u, v, nx, ny);
        return src.sample(c.cu, c.cv, kCentreTap);
    };
}

// Triangle: _Params.x x _Params.z cells across, _Params.x x _Params.w / _Params.y down, each cut
// along its diagonal; each half shows the colour at its centroid ((2/3, 1/3) or (1/3, 2/3) of the
// cell).
PixelFunction triangle(const KernelInput& in) {
    const Vector4 p = in.Vector("_Params");
    const float nx = std::max(p.x * p.z, 1e-4f), ny = std::max(p.x * p.w / std::max(p.y, 1e-4f), 1e-4f);
    return [src = in.source, nx, ny](float u, float v) {
        const Cell c = cellOf(u, v, nx, ny);
        const bool upper = c.fu > c.fv;
        const float ox = upper ? 2.0f / 3 : 1.0f / 3, oy = upper ? 1.0f / 3 : 2.0f / 3;
        return src.sample(c.cu + (ox - 0.5f) / nx, c.cv + (oy - 0.5f) / ny, kCentreTap);
    };
}

// Aurora: d = |uv - 0.5| x sqrt 2 (1 in the corners); mask m = smoothstep(1 - _VignetteSmothness,
// 1, d + _VignetteArea); aurora colour a = (0.5 + 0.5 cos(_TimeX + (u, v, u) x _ColorChange +
// (0, 2, 4))) x _ColorFactor; the picture moves to a by m x _Fading. Identity at _Fading 0.
PixelFunction aurora(const KernelInput& in) {
    const float area = in.Float("_VignetteArea"), smooth = in.Float("_VignetteSmothness"),
                change = in.Float("_ColorChange"), t = in.Float("_TimeX"), fading = in.Float("_Fading");
    const Vector4 f = in.Vector("_ColorFactor");
    return [src = in.source, area, smooth, change, t, fading, f](float u, float v) {
        const Color c = src.sample(u, v);
        const float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 1.4142136f;
        const float m = fx::smoothstep(1 - smooth, 1, d + area) * fading;
        const Color a{(0.5f + 0.5f * std::cos(t + u * change)) * f.x,
                      (0.5f + 0.5f * std::cos(t + v * change + 2)) * f.y,
                      (0.5f + 0.5f * std::cos(t + u * change + 4)) * f.z};
        return mixRGB(c, a, m);
    };
}

// Fast vignette: k = saturate(1 - |uv - _VignetteCenter|^2 x _VignetteIndensity); pass 0 (classic)
// c x k, pass 1 (coloured) lerp(_VignetteColor, c, k). Identity at intensity 0.
PixelFunction fastVignette(const KernelInput& in, bool colored) {
    const float k = in.Float("_VignetteIndensity");
    const Vector4 centre = in.Vector("_VignetteCenter"), col = in.Vector("_VignetteColor");
    return [src = in.source, k, centre, col, colored](float u, float v) {
        const Color c = src.sample(u, v);
        const float du = u - centre.x, dv = v - centre.y;
        const float w = saturate(1 - (du * du + dv * dv) * k);
        if (!colored) return Color{c.r * w, c.g * w, c.b * w, c.a};
        return Color{lerp(col.x, c.r, w), lerp(col.y, c.g, w), lerp(col.z, c.b, w), c.a};
    };
}
// Old TV: with f = uv - _VignetteCenter + 0.5, k = (16 f.x (1 - f.x) f.y (1 - f.y))^(_VignetteIndensity
// / 4) (the product kept at 0 or above); pass 0 c x k, pass 1 lerp(_VignetteColor, c, k). Identity
// at intensity 0.
PixelFunction oldTV(const KernelInput& in, bool colored) {
    const float k = in.Float("_VignetteIndensity");
    const Vector4 centre = in.Vector("_VignetteCenter"), col = in.Vector("_VignetteColor");
    return [src = in.source, k, centre, col, colored](float u, float v) {
        const Color c = src.sample(u, v);
        const float x = u - centre.x + 0.5f, y = v - centre.y + 0.5f;
        const float w = std::pow(std::max(16 * x * (1 - x) * y * (1 - y), 0.0f), k / 4);
        if (!colored) return Color{c.r * w, c.g * w, c.b * w, c.a};
        return Color{lerp(col.x, c.r, w), lerp(col.y, c.g, w), lerp(col.z, c.b, w), c.a};
    };
}

const engine::KernelRegistration kSharpen1("Hidden/PostProcessing/ImageProcessing/Sharpen1", {sharpen1});
const engine::KernelRegistration kSharpen2("Hidden/PostProcessing/ImageProcessing/Sharpen2", {sharpen2});
const engine::KernelRegistration kSharpen3("Hidden/PostProcessing/ImageProcessing/Sharpen3", {sharpen3});
const engine::KernelRegistration kCircle("Hidden/PostProcessing/Pixelate/PixelizeCircle", {round<false>});
const engine::KernelRegistration kSector("Hidden/PostProcessing/Pixelate/PixelizeSector", {round<true>});
const engine::KernelRegistration kDiamond("Hidden/PostProcessing/Pixelate/PixelizeDiamond", {diamond});
const engine::KernelRegistration kHexagon("Hidden/PostProcessing/Pixelate/PixelizeHexagon", {hexagon});
const engine::KernelRegistration kHexagonGrid("Hidden/PostProcessing/Pixelate/PixelizeHexagonGrid",
                                              {hexagonGrid});
const engine::KernelRegistration kLeaf("Hidden/PostProcessing/Pixelate/PixelizeLeaf", {leaf});
const engine::KernelRegistration kLed("Hidden/PostProcessing/Pixelate/PixelizeLed", {led});
const engine::KernelRegistration kQuad("Hidden/PostProcessing/Pixelate/PixelizeQuad", {quad});
const engine::KernelRegistration kTriangle("Hidden/PostProcessing/Pixelate/PixelizeTriangle", {triangle});
const engine::KernelRegistration kAurora("Hidden/PostProcessing/Vignette/AuroraVignette", {aurora});
const engine::KernelRegistration kFast("Hidden/PostProcessing/Vignette/FastVignette",
                                       {[](const KernelInput& in) { return fastVignette(in, false); },
                                        [](const KernelInput& in) { return fastVignette(in, true); }});
const engine::KernelRegistration kOldTV("Hidden/PostProcessing/Vignette/OldTVVignette",
                                        {[](const KernelInput& in) { return oldTV(in, false); },
                                         [](const KernelInput& in) { return oldTV(in, true); }});
}  // namespace

}  // namespace QKPostProcessing

// Keeps this file linked: the renderer classes and kernels above register themselves.
extern "C" const int fish_image_effects = 1;
