#pragma once
// Sharpening filters, pixelations into cells of a shape, and vignettes (an animated aurora, and a
// fast and an old-television one, each classic or coloured). Each renderer turns its settings (and
// the screen's shape or a running time) into properties of its own material and draws one blit.
#include "engine/render/Shader.h"
#include "render/postprocessing/BlitEffect.h"

namespace QKPostProcessing {

using engine::ClampedFloatParameter;

enum class VignetteType { ClassicMode = 0, ColorMode = 1 };
class VignetteTypeParameter : public engine::EnumParameter<VignetteType> {
public:
    explicit VignetteTypeParameter(VignetteType value, bool overrideState = false)
        : engine::EnumParameter<VignetteType>(value, overrideState) {}
    using engine::EnumParameter<VignetteType>::operator=;
};

// ---- sharpen

class Sharpen1 : public VolumeSetting {
public:
    ClampedFloatParameter Strength{0, 0, 5};
    ClampedFloatParameter Threshold{0.1f, 0, 1};
};
class Sharpen2 : public VolumeSetting {
public:
    ClampedFloatParameter Sharpness{0, 0, 5};
};
class Sharpen3 : public VolumeSetting {
public:
    ClampedFloatParameter Sharpness{0, 0, 5};
};

// ---- pixelate (every pixelSize default lies below its minimum until a value is set)

template <int DefaultRadiusPercent>
class PixelizeRoundSetting : public VolumeSetting {
public:
    ClampedFloatParameter pixelSize{0, 0.01f, 1};
    ClampedFloatParameter circleRadius{DefaultRadiusPercent / 100.0f, 0.01f, 1};
    ClampedFloatParameter pixelIntervalX{1, 0.2f, 5};
    ClampedFloatParameter pixelIntervalY{1, 0.2f, 5};
    engine::ColorParameter BackgroundColor{engine::Color{0, 0, 0, 1}};
};
class PixelizeCircle : public PixelizeRoundSetting<45> {};
class PixelizeSector : public PixelizeRoundSetting<80> {};

class PixelizeDiamond : public VolumeSetting {
public:
    ClampedFloatParameter pixelSize{0, 0.01f, 1};
};
// Cells scaled on both axes, the aspect from the screen or the setting.
class PixelizeScaledSetting : public VolumeSetting {
public:
    ClampedFloatParameter pixelSize{0, 0.01f, 1};
    engine::BoolParameter useAutoScreenRatio{false};
    ClampedFloatParameter pixelRatio{1, 0.2f, 5};
    ClampedFloatParameter pixelScaleX{1, 0.2f, 5};
    ClampedFloatParameter pixelScaleY{1, 0.2f, 5};
};
class PixelizeHexagon : public PixelizeScaledSetting {};
class PixelizeLeaf : public PixelizeScaledSetting {};
class PixelizeQuad : public PixelizeScaledSetting {};
class PixelizeTriangle : public PixelizeScaledSetting {};
class PixelizeHexagonGrid : public VolumeSetting {
public:
    ClampedFloatParameter pixelSize{0, 0.01f, 1};
    ClampedFloatParameter gridWidth{1, 0.01f, 5};
};
class PixelizeLed : public VolumeSetting {
public:
    ClampedFloatParameter pixelSize{0, 0.01f, 1};
    ClampedFloatParameter ledRadius{1, 0.01f, 1};
    engine::ColorParameter BackgroundColor{engine::Color{0, 0, 0, 1}};
    engine::BoolParameter useAutoScreenRatio{true};
    ClampedFloatParameter pixelRatio{1, 0.2f, 5};
};

// ---- vignette

class AuroraVignette : public VolumeSetting {
public:
    ClampedFloatParameter vignetteArea{0, 0, 1};
    ClampedFloatParameter vignetteSmothness{0.5f, 0, 1};
    ClampedFloatParameter vignetteFading{1, 0, 1};
    ClampedFloatParameter colorChange{0.1f, 0.1f, 1};
    ClampedFloatParameter colorFactorR{1, 0, 2};
    ClampedFloatParameter colorFactorG{1, 0, 2};
    ClampedFloatParameter colorFactorB{1, 0, 2};
    ClampedFloatParameter flowSpeed{1, -2, 2};
};
class TypedVignetteSetting : public VolumeSetting {
public:
    VignetteTypeParameter vignetteType{VignetteType::ClassicMode};
    ClampedFloatParameter vignetteIndensity{0, 0, 5};
    engine::Vector2Parameter vignetteCenter{engine::Vector2(0.5f, 0.5f)};
    engine::ColorParameter vignetteColor{engine::Color{0.1f, 0.8f, 1, 1}};
};
class FastVignette : public TypedVignetteSetting {};
class OldTVVignette : public TypedVignetteSetting {};

// ---- renderers

QK_BLIT_EFFECT(Sharpen1, "7. 图像处理 (Image Processing)/Sharpen1",
               "Hidden/PostProcessing/ImageProcessing/Sharpen1")
QK_BLIT_EFFECT(Sharpen2, "7. 图像处理 (Image Processing)/Sharpen2",
               "Hidden/PostProcessing/ImageProcessing/Sharpen2")
QK_BLIT_EFFECT(Sharpen3, "7. 图像处理 (Image Processing)/Sharpen3",
               "Hidden/PostProcessing/ImageProcessing/Sharpen3")

#define QK_PIXELIZE(Name, Label) \
    QK_BLIT_EFFECT(Name, "6. 像素化 (Pixelate)/" Label, "Hidden/PostProcessing/Pixelate/" #Name)
QK_PIXELIZE(PixelizeCircle, "圆点像素化 (PixelizeCircle)")
QK_PIXELIZE(PixelizeDiamond, "菱形像素化 (PixelizeDiamond)")
QK_PIXELIZE(PixelizeHexagon, "六边形像素化 (PixelizeHexagon)")
QK_PIXELIZE(PixelizeHexagonGrid, "六边格像素化 (PixelizeHexagonGrid)")
QK_PIXELIZE(PixelizeLeaf, "树叶像素化 (PixelizeLeaf)")
QK_PIXELIZE(PixelizeLed, "LED像素化 (PixelizeLed)")
QK_PIXELIZE(PixelizeQuad, "方块像素化 (PixelizeQuad)")
QK_PIXELIZE(PixelizeSector, "扇形像素化 (PixelizeSector)")
QK_PIXELIZE(PixelizeTriangle, "三角像素化 (PixelizeTriangle)")
#undef QK_PIXELIZE

QK_BLIT_EFFECT(FastVignette, "4. 渐晕 (Vignette)/快速渐晕 (Fast Vignette)",
               "Hidden/PostProcessing/Vignette/FastVignette")
QK_BLIT_EFFECT(OldTVVignette, "4. 渐晕 (Vignette)/老式TV渐晕 (OldTVVignette)",
               "Hidden/PostProcessing/Vignette/OldTVVignette")

class AuroraVignetteRenderer : public BlitEffect<AuroraVignetteRenderer, AuroraVignette> {
public:
    static constexpr const char* PROFILER_TAG = "AuroraVignette";
    static constexpr const char* MENU = "4. 渐晕 (Vignette)/极光渐晕 (Aurora Vignette)";
    static constexpr const char* SHADER = "Hidden/PostProcessing/Vignette/AuroraVignette";
    struct ShaderIDs;
    // The running time: from 1, by the frame time per Render, back to 0 past 100.
    float TimeX = 1.0f;
    int Prepare(engine::Material& m, const AuroraVignette& s);
};

// Screen shapes several pixelations use.
struct PixelizeScreen {
    // Width / height, 1 when that is 0 or the height is 0; `pixelRatio` unless `useAuto`.
    static float Ratio(bool useAuto, float pixelRatio);
    // (2 x width) / height in whole numbers, 0 for a height of 0.
    static int RowFactor();
};

}  // namespace QKPostProcessing
