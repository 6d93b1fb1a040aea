/*
 * Pairs each colour adjustment's settings class with a renderer generated by QK_COLOR_ADJUSTMENT.
 * The renderer's Prepare copies the settings into material properties, shifting some of them on
 * the way, and the kernel registered under the same shader name reads those properties back by
 * name. At their defaults the adjustments leave the picture unchanged, except
 * ColorAdjustmentColorReplace, which has no strength setting.
 */
#pragma once
// The colour adjustments: bleach bypass, brightness, three contrasts, hue shift, lens filter,
// colour replacement, saturation, a two-strip film look, tint and white balance. Each renderer
// turns its blended settings into properties of its own material and draws one blit with every
// pass of its shader.
#include "engine/render/Shader.h"
#include "render/postprocessing/BlitEffect.h"

namespace QKPostProcessing {

using engine::ClampedFloatParameter;

class ColorAdjustmentBleachBypass : public VolumeSetting {
public:
    ClampedFloatParameter Indensity{0, 0, 1};
};
class ColorAdjustmentBrightness : public VolumeSetting {
public:
    // Prepare adds 1, so the multiplier runs from 0.1 to 2 and never reaches black.
    ClampedFloatParameter Indensity{0, -0.9f, 1};
};
class ColorAdjustmentContrast : public VolumeSetting {
public:
    ClampedFloatParameter contrast{0, -1, 2};
};
class ColorAdjustmentContrast2 : public VolumeSetting {
public:
    // Each channel's slope is 1 + contrast + its factor: contrast 0.5 with factor -0.25 gives
    // 1.25. A sum below 0 inverts the channel about 0.5.
    ClampedFloatParameter contrast{0, -1, 5};
    ClampedFloatParameter ContrastFactorR{0, -1, 1};
    ClampedFloatParameter ContrastFactorG{0, -1, 1};
    ClampedFloatParameter ContrastFactorB{0, -1, 1};
};
class ColorAdjustmentContrast3 : public VolumeSetting {
public:
    engine::Vector4Parameter contrast{engine::Vector4(0, 0, 0, 0)};
};
class ColorAdjustmentHue : public VolumeSetting {
public:
    ClampedFloatParameter HueDegree{0, -180, 180};
};
class ColorAdjustmentLensFilter : public VolumeSetting {
public:
    ClampedFloatParameter Indensity{0, 0, 1};
    engine::ColorParameter LensColor{engine::Color{1, 1, 0.1f, 1}};
};
class ColorAdjustmentColorReplace : public VolumeSetting {
public:
    ClampedFloatParameter Range{0, 0, 1};
    ClampedFloatParameter Fuzziness{0.5f, 0, 1};
    engine::ColorParameter FromColor{engine::Color{0.8f, 0, 0, 1}};
    engine::ColorParameter ToColor{engine::Color{0, 0.8f, 0, 1}};
};
class ColorAdjustmentSaturation : public VolumeSetting {
public:
    // Can't go below 0, so this effect only strengthens colour and never fades it to grey.
    ClampedFloatParameter saturation{0, 0, 1};
};
class ColorAdjustmentTechnicolor : public VolumeSetting {
public:
    ClampedFloatParameter indensity{0, 0, 1};
    // Sent as 8 - exposure, so higher values flatten the curve: at 8 the kernel receives 0 and the
    // response is linear.
    ClampedFloatParameter exposure{4, 0, 8};
    ClampedFloatParameter colorBalanceR{0.2f, 0, 1};
    ClampedFloatParameter colorBalanceG{0.2f, 0, 1};
    ClampedFloatParameter colorBalanceB{0.2f, 0, 1};
};
class ColorAdjustmentTint : public VolumeSetting {
public:
    ClampedFloatParameter indensity{0, 0, 1};
    engine::ColorParameter colorTint{engine::Color{0.9f, 1, 0, 1}};
};
class ColorAdjustmentWhiteBalance : public VolumeSetting {
public:
    ClampedFloatParameter temperature{0, -1, 1};
    ClampedFloatParameter tint{0, -1, 1};
};

// Label must be a string literal, as it is joined to the menu path. Name must match an entry in
// the kKernels table, since it forms the end of the shader name.
#define QK_COLOR_ADJUSTMENT(Name, Label)                                       \
    QK_BLIT_EFFECT(ColorAdjustment##Name, "2. 调色 (Color Adjustment)/" Label, \
                   "Hidden/PostProcessing/ColorAdjustment/" #Name)
QK_COLOR_ADJUSTMENT(BleachBypass, "胶片模拟 (BleachBypass)")
QK_COLOR_ADJUSTMENT(Brightness, "亮度 (Brightness)")
QK_COLOR_ADJUSTMENT(Contrast, "对比度 (Contrast)")
QK_COLOR_ADJUSTMENT(Contrast2, "带通道对比度 (Contrast2)")
QK_COLOR_ADJUSTMENT(Contrast3, "带通道对比度II (Contrast3)")
QK_COLOR_ADJUSTMENT(Hue, "色相偏移 (Hue)")
QK_COLOR_ADJUSTMENT(LensFilter, "镜头滤光 (LensFilter)")
QK_COLOR_ADJUSTMENT(ColorReplace, "ColorReplace")
QK_COLOR_ADJUSTMENT(Saturation, "饱和度 (Saturation)")
QK_COLOR_ADJUSTMENT(Technicolor, "彩色印片 (Technicolor)")
QK_COLOR_ADJUSTMENT(Tint, "色调 (Tint)")
QK_COLOR_ADJUSTMENT(WhiteBalance, "白平衡 (WhiteBalance)")
#undef QK_COLOR_ADJUSTMENT

}  // namespace QKPostProcessing
