#include "render/postprocessing/ColorEffects.h"

#include <cmath>

#include "render/postprocessing/EffectKernels.h"

namespace QKPostProcessing {

using engine::Color;
using engine::KernelInput;
using engine::Shader;
using engine::Vector4;
using fx::lerp;
using fx::luma;
using fx::mapColor;
using fx::mixRGB;

// ---- renderers: each sets exactly its row's properties

struct ColorAdjustmentBleachBypassRenderer::ShaderIDs {
    static inline const int Indensity = Shader::PropertyToID("_Indensity");
};
int ColorAdjustmentBleachBypassRenderer::Prepare(engine::Material& m, const ColorAdjustmentBleachBypass& s) {
    m.SetFloat(ShaderIDs::Indensity, s.Indensity.value());
    return -1;
}

struct ColorAdjustmentBrightnessRenderer::ShaderIDs {
    static inline const int Brightness = Shader::PropertyToID("_Brightness");
};
int ColorAdjustmentBrightnessRenderer::Prepare(engine::Material& m, const ColorAdjustmentBrightness& s) {
    m.SetFloat(ShaderIDs::Brightness, s.Indensity.value() + 1);
    return -1;
}

struct ColorAdjustmentContrastRenderer::ShaderIDs {
    static inline const int Contrast = Shader::PropertyToID("_Contrast");
};
int ColorAdjustmentContrastRenderer::Prepare(engine::Material& m, const ColorAdjustmentContrast& s) {
    m.SetFloat(ShaderIDs::Contrast, s.contrast.value() + 1);
    return -1;
}

struct ColorAdjustmentContrast2Renderer::ShaderIDs {
    static inline const int Contrast = Shader::PropertyToID("_Contrast");
    static inline const int ContrastFactorRGB = Shader::PropertyToID("_ContrastFactorRGB");
};
int ColorAdjustmentContrast2Renderer::Prepare(engine::Material& m, const ColorAdjustmentContrast2& s) {
    m.SetFloat(ShaderIDs::Contrast, s.contrast.value() + 1);
    m.SetVector(ShaderIDs::ContrastFactorRGB,
                {s.ContrastFactorR.value(), s.ContrastFactorG.value(), s.ContrastFactorB.value(), 0});
    return -1;
}

struct ColorAdjustmentContrast3Renderer::ShaderIDs {
    static inline const int Contrast = Shader::PropertyToID("_Contrast");
};
int ColorAdjustmentContrast3Renderer::Prepare(engine::Material& m, const ColorAdjustmentContrast3& s) {
    m.SetVector(ShaderIDs::Contrast, s.contrast.value());
    return -1;
}

struct ColorAdjustmentHueRenderer::ShaderIDs {
    static inline const int HueDegree = Shader::PropertyToID("_HueDegree");
};
int ColorAdjustmentHueRenderer::Prepare(engine::Material& m, const ColorAdjustmentHue& s) {
    m.SetFloat(ShaderIDs::HueDegree, s.HueDegree.value());
    return -1;
}

struct ColorAdjustmentLensFilterRenderer::ShaderIDs {
    static inline const int Indensity = Shader::PropertyToID("_Indensity");
    static inline const int LensColor = Shader::PropertyToID("_LensColor");
};
int ColorAdjustmentLensFilterRenderer::Prepare(engine::Material& m, const ColorAdjustmentLensFilter& s) {
    m.SetFloat(ShaderIDs::Indensity, s.Indensity.value());
    m.SetColor(ShaderIDs::LensColor, s.LensColor.value());
    return -1;
}

struct ColorAdjustmentColorReplaceRenderer::ShaderIDs {
    static inline const int Range = Shader::PropertyToID("_Range");
    static inline const int Fuzziness = Shader::PropertyToID("_Fuzziness");
    static inline const int FromColor = Shader::PropertyToID("_FromColor");
    static inline const int ToColor = Shader::PropertyToID("_ToColor");
};
int ColorAdjustmentColorReplaceRenderer::Prepare(engine::Material& m, const ColorAdjustmentColorReplace& s) {
    m.SetFloat(ShaderIDs::Range, s.Range.value());
    m.SetFloat(ShaderIDs::Fuzziness, s.Fuzziness.value());
    m.SetColor(ShaderIDs::FromColor, s.FromColor.value());
    m.SetColor(ShaderIDs::ToColor, s.ToColor.value());
    return -1;
}

struct ColorAdjustmentSaturationRenderer::ShaderIDs {
    static inline const int Saturation = Shader::PropertyToID("_Saturation");
};
int ColorAdjustmentSaturationRenderer::Prepare(engine::Material& m, const ColorAdjustmentSaturation& s) {
    m.SetFloat(ShaderIDs::Saturation, s.saturation.value());
    return -1;
}

struct ColorAdjustmentTechnicolorRenderer::ShaderIDs {
    static inline const int Exposure = Shader::PropertyToID("_Exposure");
    static inline const int ColorBalance = Shader::PropertyToID("_ColorBalance");
    static inline const int Indensity = Shader::PropertyToID("_Indensity");
};
int ColorAdjustmentTechnicolorRenderer::Prepare(engine::Material& m, const ColorAdjustmentTechnicolor& s) {
    m.SetFloat(ShaderIDs::Exposure, 8 - s.exposure.value());
    m.SetVector(ShaderIDs::ColorBalance,
                {1 - s.colorBalanceR.value(), 1 - s.colorBalanceG.value(), 1 - s.colorBalanceB.value(), 0});
    m.SetFloat(ShaderIDs::Indensity, s.indensity.value());
    return -1;
}

struct ColorAdjustmentTintRenderer::ShaderIDs {
    static inline const int Indensity = Shader::PropertyToID("_Indensity");
    static inline const int ColorTint = Shader::PropertyToID("_ColorTint");
};
int ColorAdjustmentTintRenderer::Prepare(engine::Material& m, const ColorAdjustmentTint& s) {
    m.SetFloat(ShaderIDs::Indensity, s.indensity.value());
    const Color c = s.colorTint.value();
    m.SetVector(ShaderIDs::ColorTint, {c.r, c.g, c.b, c.a});
    return -1;
}

struct ColorAdjustmentWhiteBalanceRenderer::ShaderIDs {
    static inline const int Temperature = Shader::PropertyToID("_Temperature");
    static inline const int Tint = Shader::PropertyToID("_Tint");
};
int ColorAdjustmentWhiteBalanceRenderer::Prepare(engine::Material& m, const ColorAdjustmentWhiteBalance& s) {
    m.SetFloat(ShaderIDs::Temperature, s.temperature.value());
    m.SetFloat(ShaderIDs::Tint, s.tint.value());
    return -1;
}

QK_REGISTER_RENDERER(ColorAdjustmentBleachBypassRenderer)
QK_REGISTER_RENDERER(ColorAdjustmentBrightnessRenderer)
QK_REGISTER_RENDERER(ColorAdjustmentContrastRenderer)
QK_REGISTER_RENDERER(ColorAdjustmentContrast2Renderer)
QK_REGISTER_RENDERER(ColorAdjustmentContrast3Renderer)
QK_REGISTER_RENDERER(ColorAdjustmentHueRenderer)
QK_REGISTER_RENDERER(ColorAdjustmentLensFilterRenderer)
QK_REGISTER_RENDERER(ColorAdjustmentColorReplaceRenderer)
QK_REGISTER_RENDERER(ColorAdjustmentSaturationRenderer)
QK_REGISTER_RENDERER(ColorAdjustmentTechnicolorRenderer)
QK_REGISTER_RENDERER(ColorAdjustmentTintRenderer)
QK_REGISTER_RENDERER(ColorAdjustmentWhiteBalanceRenderer)

// ---- kernels: one pass each, alpha always kept; L is fx::luma (Rec. 709 weights)

namespace {
const char* const kRoot = "Hidden/PostProcessing/ColorAdjustment/";

// Bleach bypass: the colour overlaid with its own luminance (2 c L below L = 0.5, else
// 1 - 2 (1 - c)(1 - L)), mixed in by _Indensity. Identity at _Indensity 0.
engine::PixelFunction bleachBypass(const KernelInput& in) {
    const float k = in.Float("_Indensity");
    return mapColor(in, [k](Color c) {
        const float L = luma(c);
        auto overlay = [L](float x) { return L < 0.5f ? 2 * x * L : 1 - 2 * (1 - x) * (1 - L); };
        return mixRGB(c, {overlay(c.r), overlay(c.g), overlay(c.b), c.a}, k);
    });
}

// Brightness: c x _Brightness. Identity at 1 (the component's 0).
engine::PixelFunction brightness(const KernelInput& in) {
    const float k = in.Float("_Brightness");
    return mapColor(in, [k](Color c) { return Color{c.r * k, c.g * k, c.b * k, c.a}; });
}

// Contrast about mid-grey: (c - 0.5) x _Contrast + 0.5. Identity at 1 (the component's 0).
engine::PixelFunction contrast(const KernelInput& in) {
    const float k = in.Float("_Contrast");
    return mapColor(in, [k](Color c) {
        return Color{(c.r - 0.5f) * k + 0.5f, (c.g - 0.5f) * k + 0.5f, (c.b - 0.5f) * k + 0.5f, c.a};
    });
}

// Per-channel contrast: (c - 0.5) x (_Contrast + _ContrastFactorRGB) + 0.5 per channel.
// Identity at _Contrast 1 with zero factors (the component's defaults).
engine::PixelFunction contrast2(const KernelInput& in) {
    const float k = in.Float("_Contrast");
    const Vector4 f = in.Vector("_ContrastFactorRGB");
    return mapColor(in, [k, f](Color c) {
        return Color{(c.r - 0.5f) * (k + f.x) + 0.5f, (c.g - 0.5f) * (k + f.y) + 0.5f,
                     (c.b - 0.5f) * (k + f.z) + 0.5f, c.a};
    });
}

// Four-component contrast: (c - 0.5) x (1 + _Contrast.w + _Contrast.rgb) + 0.5 per channel, w
// acting on all three. Identity at (0, 0, 0, 0).
engine::PixelFunction contrast3(const KernelInput& in) {
    const Vector4 k = in.Vector("_Contrast");
    return mapColor(in, [k](Color c) {
        return Color{(c.r - 0.5f) * (1 + k.w + k.x) + 0.5f, (c.g - 0.5f) * (1 + k.w + k.y) + 0.5f,
                     (c.b - 0.5f) * (1 + k.w + k.z) + 0.5f, c.a};
    });
}

// Hue: the colour rotated by _HueDegree degrees about the grey axis (1, 1, 1) (Rodrigues'
// rotation: c cos a + (k x c) sin a + k (k . c)(1 - cos a), k the unit grey axis). Identity at 0.
engine::PixelFunction hue(const KernelInput& in) {
    const float a = in.Float("_HueDegree") * 3.14159265f / 180.0f;
    const float cs = std::cos(a), sn = std::sin(a);
    const float k = 0.57735027f;  // 1 / sqrt(3)
    return mapColor(in, [cs, sn, k](Color c) {
        const float dot = k * (c.r + c.g + c.b) * (1 - cs);
        return Color{c.r * cs + k * (c.b - c.g) * sn + k * dot, c.g * cs + k * (c.r - c.b) * sn + k * dot,
                     c.b * cs + k * (c.g - c.r) * sn + k * dot, c.a};
    });
}

// Lens filter: the colour seen through _LensColor (c x lens), mixed in by _Indensity. Identity at 0.
engine::PixelFunction lensFilter(const KernelInput& in) {
    const float k = in.Float("_Indensity");
    const Color lens = in.ColorOf("_LensColor");
    return mapColor(in, [k, lens](Color c) {
        return mixRGB(c, {c.r * lens.r, c.g * lens.g, c.b * lens.b}, k);
    });
}

// Colour replacement: w = 1 - smoothstep(_Range, _Range + _Fuzziness, |c - _FromColor|) (RGB
// distance); the colour moves to _ToColor by w, so colours within _Range are replaced fully and the
// change fades out over _Fuzziness.
engine::PixelFunction colorReplace(const KernelInput& in) {
    const float range = in.Float("_Range"), fuzz = in.Float("_Fuzziness");
    const Color from = in.ColorOf("_FromColor"), to = in.ColorOf("_ToColor");
    return mapColor(in, [range, fuzz, from, to](Color c) {
        const float dr = c.r - from.r, dg = c.g - from.g, db = c.b - from.b;
        const float d = std::sqrt(dr * dr + dg * dg + db * db);
        return mixRGB(c, to, 1 - fx::smoothstep(range, range + fuzz, d));
    });
}

// Saturation: L + (c - L) x (1 + _Saturation); 0 is the identity, 1 doubles the distance from grey.
engine::PixelFunction saturation(const KernelInput& in) {
    const float k = 1 + in.Float("_Saturation");
    return mapColor(in, [k](Color c) {
        const float L = luma(c);
        return Color{L + (c.r - L) * k, L + (c.g - L) * k, L + (c.b - L) * k, c.a};
    });
}

// Two-strip film: a red record r and a cyan record (g + b) / 2, each exposed as
// f(x) = (1 - e^(-x E)) / (1 - e^(-E)) with E = _Exposure (f(x) = x at E 0), each channel raised to
// the power _ColorBalance + 0.2 (1 at the default balance), mixed in by _Indensity. Identity at 0.
engine::PixelFunction technicolor(const KernelInput& in) {
    const float E = in.Float("_Exposure"), k = in.Float("_Indensity");
    const Vector4 bal = in.Vector("_ColorBalance");
    return mapColor(in, [E, k, bal](Color c) {
        auto expose = [E](float x) {
            x = std::max(x, 0.0f);
            return E < 1e-4f ? x : (1 - std::exp(-x * E)) / (1 - std::exp(-E));
        };
        const float red = expose(c.r), cyan = expose((c.g + c.b) / 2);
        const Color film{std::pow(red, bal.x + 0.2f), std::pow(cyan, bal.y + 0.2f),
                         std::pow(cyan, bal.z + 0.2f)};
        return mixRGB(c, film, k);
    });
}

// Tint: c x _ColorTint.rgb, mixed in by _Indensity. Identity at 0.
engine::PixelFunction tint(const KernelInput& in) {
    const float k = in.Float("_Indensity");
    const Vector4 t = in.Vector("_ColorTint");
    return mapColor(in, [k, t](Color c) { return mixRGB(c, {c.r * t.x, c.g * t.y, c.b * t.z}, k); });
}

// White balance: warmer with _Temperature (red x (1 + 0.3 T), blue x (1 - 0.3 T)), toward magenta
// with _Tint (green x (1 - 0.3 t)). Identity at both 0.
engine::PixelFunction whiteBalance(const KernelInput& in) {
    const float T = in.Float("_Temperature"), t = in.Float("_Tint");
    return mapColor(in, [T, t](Color c) {
        return Color{c.r * (1 + 0.3f * T), c.g * (1 - 0.3f * t), c.b * (1 - 0.3f * T), c.a};
    });
}

struct Kernel {
    const char* name;
    engine::PixelFunction (*pass)(const KernelInput&);
};
const Kernel kKernels[] = {
    {"BleachBypass", bleachBypass},
    {"Brightness", brightness},
    {"Contrast", contrast},
    {"Contrast2", contrast2},
    {"Contrast3", contrast3},
    {"Hue", hue},
    {"LensFilter", lensFilter},
    {"ColorReplace", colorReplace},
    {"Saturation", saturation},
    {"Technicolor", technicolor},
    {"Tint", tint},
    {"WhiteBalance", whiteBalance},
};

const bool kRegistered = [] {
    for (const Kernel& k : kKernels) engine::ShaderKernels::Register(std::string(kRoot) + k.name, {k.pass});
    return true;
}();
}  // namespace

}  // namespace QKPostProcessing

// Keeps this file linked: the renderer classes and kernels above register themselves.
extern "C" const int fish_color_effects = 1;
