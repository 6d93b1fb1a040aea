#include "engine/render/ParticleSystem.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(ParticleSystem);

MinMaxCurve MinMaxCurve::TwoConstants(float min, float max) {
    MinMaxCurve c;
    c.mode = ParticleSystemCurveMode::TwoConstants;
    c.constantMin = min;
    c.constantMax = max;
    return c;
}

MinMaxCurve MinMaxCurve::Curve(float multiplier, AnimationCurve curve) {
    MinMaxCurve c;
    c.mode = ParticleSystemCurveMode::Curve;
    c.curveMultiplier = multiplier;
    c.curveMax = std::move(curve);
    return c;
}

MinMaxCurve MinMaxCurve::TwoCurves(float multiplier, AnimationCurve min, AnimationCurve max) {
    MinMaxCurve c;
    c.mode = ParticleSystemCurveMode::TwoCurves;
    c.curveMultiplier = multiplier;
    c.curveMin = std::move(min);
    c.curveMax = std::move(max);
    return c;
}

}  // namespace engine
