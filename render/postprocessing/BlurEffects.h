/*
 * Declares one settings class and one renderer class for each blur. The settings classes hold
 * bounded parameters, written as default, minimum, maximum. The renderers are stamped out by
 * QK_BLUR_RENDERER on top of BlurRendererBase, which ties each one to its settings type and
 * creates its material in Init, so the material pointer is null until Init has run. Renderers that
 * need further state or helpers, such as per-level target ids, receive them through the EXTRA
 * macro, whose definition at the point of each expansion decides which members are added.
 */
#pragma once
// The blur family: pyramid blurs (DualBox, DualGaussian, DualKawase, DualTent), two-target
// iterative blurs (Box, Gaussian, Kawase), single-draw blurs (Bokeh, Directional, Grainy, IrisBlur2,
// Radial, Radial2, Radial3) and blur-then-composite effects (Iris, TiltShift). Sizes and offsets
// come from the screen, not the camera's target.
#include <array>
#include <string>

#include "engine/render/Shader.h"
#include "render/postprocessing/VolumeFramework.h"

namespace QKPostProcessing {

using engine::ClampedFloatParameter;
using engine::ClampedIntParameter;

enum class IrisBlurQualityLevel { High_Quality = 0, Normal_Quality = 1 };
enum class TiltShiftBlurQualityLevel { High_Quality = 0, Normal_Quality = 1 };
// The values are consecutive indices from 0, not tap counts: RadialBlur_10Tap is 3, for example.
// Inserting an entry in the middle would shift the meaning of any number already stored or passed
// on.
enum class RadialBlurQuality {
    RadialBlur_4Tap_Fatest = 0,
    RadialBlur_6Tap = 1,
    RadialBlur_8Tap_Balance = 2,
    RadialBlur_10Tap = 3,
    RadialBlur_12Tap = 4,
    RadialBlur_20Tap_Quality = 5,
    RadialBlur_30Tap_Extreme = 6,
};
using IrisBlurQualityLevelParameter = engine::EnumParameter<IrisBlurQualityLevel>;
using TiltShiftBlurQualityLevelParameter = engine::EnumParameter<TiltShiftBlurQualityLevel>;
using RadialBlurQualityParameter = engine::EnumParameter<RadialBlurQuality>;

// ---- components

class BokehBlur : public VolumeSetting {
public:
    ClampedFloatParameter BlurRadius{0, 0, 3};
    ClampedIntParameter Iteration{32, 8, 128};
    // The floor of 1 keeps the factor from ever reaching 0; the other RTDownScaling parameters
    // here keep the same floor.
    ClampedFloatParameter RTDownScaling{2, 1, 10};
};
class BoxBlur : public VolumeSetting {
public:
    ClampedFloatParameter BlurRadius{0, 0, 5};
    ClampedIntParameter Iteration{6, 1, 20};
    ClampedFloatParameter RTDownScaling{1, 1, 8};
};
class DirectionalBlur : public VolumeSetting {
public:
    ClampedFloatParameter BlurRadius{0, 0, 1};
    ClampedIntParameter Iteration{10, 2, 30};
    ClampedFloatParameter Angle{0.5f, 0, 6};
    ClampedFloatParameter RTDownScaling{1, 1, 10};
};
// The pyramid components share their shape; defaults differ.
template <int DefaultDownScaling>
class PyramidBlurSetting : public VolumeSetting {
public:
    ClampedFloatParameter BlurRadius{0, 0, 15};
    // The ceiling of 8 fits within the k_MaxPyramidSize (16) levels that the pyramid renderers
    // hold in fixed arrays. Raising it past 16 means enlarging those arrays too.
    ClampedIntParameter Iteration{4, 1, 8};
    // The template argument is an int, so only whole default factors can be given, and it should
    // lie within the 1 to 10 bounds.
    ClampedFloatParameter RTDownScaling{static_cast<float>(DefaultDownScaling), 1, 10};
};
// Real subclasses rather than aliases: DualBoxBlur and DualGaussianBlur share the base
// PyramidBlurSetting<1>, and as aliases they would be one and the same type, leaving their
// renderers with a common settings type.
class DualBoxBlur : public PyramidBlurSetting<1> {};
class DualGaussianBlur : public PyramidBlurSetting<1> {};
class DualKawaseBlur : public PyramidBlurSetting<2> {};
class DualTentBlur : public PyramidBlurSetting<2> {};
class GaussianBlur : public VolumeSetting {
public:
    ClampedFloatParameter BlurRadius{0, 0, 5};
    ClampedIntParameter Iteration{6, 1, 15};
    ClampedFloatParameter RTDownScaling{1, 1, 8};
};
class GrainyBlur : public VolumeSetting {
public:
    ClampedFloatParameter BlurRadius{0, 0, 50};
    ClampedIntParameter Iteration{4, 1, 8};
    ClampedFloatParameter RTDownScaling{1, 1, 10};
};
class IrisBlur : public VolumeSetting {
public:
    IrisBlurQualityLevelParameter QualityLevel{IrisBlurQualityLevel::Normal_Quality};
    ClampedFloatParameter AreaSize{0, 0, 1};
    // Starts at its maximum, unlike the other blurs, whose BlurRadius starts at 0.
    ClampedFloatParameter BlurRadius{1, 0, 1};
    ClampedIntParameter Iteration{2, 1, 8};
    ClampedFloatParameter RTDownScaling{1, 1, 2};
};
class IrisBlur2 : public VolumeSetting {
public:
    ClampedFloatParameter BlurRadius{0, 0, 3};
    ClampedIntParameter Iteration{60, 8, 128};
    ClampedFloatParameter centerOffsetX{0, -1, 1};
    ClampedFloatParameter centerOffsetY{0, -1, 1};
    // Runs from 0 to 50, whereas AreaSize in IrisBlur and TiltShiftBlur runs from 0 to 1, so
    // values can't be carried over between them.
    ClampedFloatParameter AreaSize{8, 0, 50};
    engine::BoolParameter showPreview{false};
};
class KawaseBlur : public VolumeSetting {
public:
    ClampedFloatParameter BlurRadius{0, 0, 5};
    ClampedIntParameter Iteration{6, 1, 15};
    // An int here, while the other settings classes use a float, so fractional factors such as 1.5
    // can't be expressed.
    ClampedIntParameter RTDownScaling{1, 1, 8};
};
class RadialBlur : public VolumeSetting {
public:
    ClampedFloatParameter BlurRadius{0, 0, 1};
    ClampedIntParameter Iteration{10, 2, 30};
    ClampedFloatParameter RadialCenterX{0.5f, 0, 1};
    ClampedFloatParameter RadialCenterY{0.5f, 0, 1};
};
class RadialBlur2 : public VolumeSetting {
public:
    RadialBlurQualityParameter QualityLevel{RadialBlurQuality::RadialBlur_8Tap_Balance};
    // The one radius that may go negative, so code using it has to handle both signs and can't
    // treat "greater than 0" as "in use".
    ClampedFloatParameter BlurRadius{0, -1, 1};
    ClampedFloatParameter RadialCenterX{0.5f, 0, 1};
    ClampedFloatParameter RadialCenterY{0.5f, 0, 1};
};
class RadialBlur3 : public VolumeSetting {
public:
    engine::ColorParameter MaskColor{engine::Color{0, 0, 0, 0}};
    ClampedFloatParameter BlurRadius{0, 0, 1};
    ClampedIntParameter Iteration{10, 2, 30};
    ClampedFloatParameter BlurFade{0.5f, 0, 1};
};
class TiltShiftBlur : public VolumeSetting {
public:
    // Starts at High_Quality, while IrisBlur starts at Normal_Quality, although the two enums have
    // the same names and values.
    TiltShiftBlurQualityLevelParameter QualityLevel{TiltShiftBlurQualityLevel::High_Quality};
    ClampedFloatParameter BlurRadius{0, 0, 1};
    ClampedFloatParameter AreaSize{0.5f, 0, 1};
    ClampedIntParameter Iteration{2, 1, 8};
    ClampedFloatParameter RTDownScaling{1, 1, 2};
};

// ---- renderers

// What every blur renderer has: its material, made in Init from the menu's shader.
template <class T>
class BlurRendererBase : public VolumeRenderer<T> {
public:
    // The qualified call runs the framework's own setup first, without virtual dispatch.
    // CreateMaterial needs "this->" because it comes from a base that depends on T, where a plain
    // name would not be looked up.
    void Init() override {
        AbstractVolumeRenderer::Init();
        m_BlitMaterial = this->CreateMaterial();
    }
    engine::Material* m_BlitMaterial = nullptr;
};

// Generates the whole class declaration; menu, Render and Init still need out-of-class definitions
// for every renderer. Since Init is overridden again, BlurRendererBase::Init runs only if that
// definition calls it, and without it m_BlitMaterial stays null. EXTRA is expanded when the macro
// is used, not here, so it must be defined at each use, even if empty; otherwise the bare word
// would land in the class body and fail to compile.
#define QK_BLUR_RENDERER(Renderer, Setting, Tag)                                              \
    class Renderer : public BlurRendererBase<Setting> {                                       \
    public:                                                                                   \
        static constexpr const char* PROFILER_TAG = Tag;                                      \
        const QKRendererMenu* menu() const override;                                          \
        void Render(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source, \
                    const engine::RenderTargetIdentifier& target, int downSample) override;   \
        void Init() override;                                                                 \
        EXTRA                                                                                 \
    };

#define EXTRA
// EXTRA is empty for this group, so these classes add no data members to the material they
// inherit.
QK_BLUR_RENDERER(BoxBlurRenderer, BoxBlur, "BoxBlur")
QK_BLUR_RENDERER(GaussianBlurRenderer, GaussianBlur, "GaussianBlur")
QK_BLUR_RENDERER(KawaseBlurRenderer, KawaseBlur, "KawaseBlur")
QK_BLUR_RENDERER(DirectionalBlurRenderer, DirectionalBlur, "DirectionalBlur")
QK_BLUR_RENDERER(GrainyBlurRenderer, GrainyBlur, "GrainyBlur")
QK_BLUR_RENDERER(RadialBlurRenderer, RadialBlur, "RadialBlur")
QK_BLUR_RENDERER(RadialBlur2Renderer, RadialBlur2, "RadialBlur2")
QK_BLUR_RENDERER(RadialBlurRenderer3, RadialBlur3, "RadialBlur3")
QK_BLUR_RENDERER(TiltShiftBlurRenderer, TiltShiftBlur, "TiltShiftBlur")
#undef EXTRA
#define EXTRA std::array<float, 4> mGoldenRot{};
QK_BLUR_RENDERER(BokehBlurRenderer, BokehBlur, "BokehBlur")
QK_BLUR_RENDERER(IrisBlur2Renderer, IrisBlur2, "IrisBlur2")
#undef EXTRA
#define EXTRA                                                                                        \
    void HandleOneBlitBlur(engine::CommandBuffer& cmd, const engine::RenderTargetIdentifier& source, \
                           const engine::RenderTargetIdentifier& target);                            \
    void HandleMultipleIterationBlur(engine::CommandBuffer& cmd,                                     \
                                     const engine::RenderTargetIdentifier& source,                   \
                                     const engine::RenderTargetIdentifier& target, int Iteration);
QK_BLUR_RENDERER(IrisBlurRenderer, IrisBlur, "IrisBlur")
#undef EXTRA

// The pyramid levels: down and up targets of each level, by property id.
constexpr int k_MaxPyramidSize = 16;
// Carrying the members through EXTRA also lets them contain commas, which would split them into
// several arguments if passed to QK_BLUR_RENDERER directly. Level is nested, so each renderer gets
// its own type, and the braces start every id at 0 until it is assigned.
#define EXTRA         \
    struct Level {    \
        int down, up; \
    };                \
    std::array<Level, k_MaxPyramidSize> m_Pyramid{};
// These three keep one id per direction and level. The Gaussian pyramid below needs four, as each
// direction has a vertical and a horizontal target, hence its own EXTRA.
QK_BLUR_RENDERER(DualBoxBlurRenderer, DualBoxBlur, "DualBoxBlur")
QK_BLUR_RENDERER(DualKawaseBlurRenderer, DualKawaseBlur, "DualKawaseBlur")
QK_BLUR_RENDERER(DualTentBlurRenderer, DualTentBlur, "DualTentBlur")
#undef EXTRA
#define EXTRA                                                           \
    struct Level {                                                      \
        int down_vertical, down_horizontal, up_horizontal, up_vertical; \
    };                                                                  \
    std::array<Level, k_MaxPyramidSize> m_Pyramid{};
QK_BLUR_RENDERER(DualGaussianBlurRenderer, DualGaussianBlur, "DualGaussianBlur")
#undef EXTRA
#undef QK_BLUR_RENDERER

}  // namespace QKPostProcessing
