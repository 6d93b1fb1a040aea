#pragma once
// The edge detectors: the Roberts cross, its neon variant, and the Scharr and Sobel operators.
// Each renderer packs its settings into "_Params" and colours and draws one blit with every pass.
#include "engine/render/Shader.h"
#include "render/postprocessing/BlitEffect.h"

namespace QKPostProcessing {

// The plain detectors share their shape; Scharr starts fully faded to the background.
template <int DefaultFade>
class EdgeDetectionSetting : public VolumeSetting {
public:
    engine::ClampedFloatParameter edgeWidth{0, 0, 5};
    engine::ColorParameter edgeColor{engine::Color{0, 0, 0, 1}};
    engine::ClampedFloatParameter backgroundFade{static_cast<float>(DefaultFade), 0, 1};
    engine::ColorParameter backgroundColor{engine::Color{1, 1, 1, 1}};
};
class EdgeDetectionRoberts : public EdgeDetectionSetting<0> {};
class EdgeDetectionScharr : public EdgeDetectionSetting<1> {};
class EdgeDetectionSobel : public EdgeDetectionSetting<0> {};

class EdgeDetectionRobertsNeon : public VolumeSetting {
public:
    // Stored below its minimum until a value is set.
    engine::ClampedFloatParameter EdgeWidth{0, 0.05f, 5};
    engine::ClampedFloatParameter BackgroundFade{1, 0, 1};
    engine::ClampedFloatParameter Brigtness{1, 0.2f, 2};
    engine::ColorParameter BackgroundColor{engine::Color{0, 0, 0, 1}};
};

#define QK_EDGE_DETECTION(Name)                                               \
    QK_BLIT_EFFECT(EdgeDetection##Name, "3. 边缘检测 (EdgeDetection)/" #Name, \
                   "Hidden/PostProcessing/EdgeDetection/" #Name)
QK_EDGE_DETECTION(Roberts)
QK_EDGE_DETECTION(RobertsNeon)
QK_EDGE_DETECTION(Scharr)
QK_EDGE_DETECTION(Sobel)
#undef QK_EDGE_DETECTION

}  // namespace QKPostProcessing
