/*
 * Estimates a particle system's playing time from its emission and main settings, without changing
 * the system. GetDuration takes the lowest emission rate from GetMinValue and the longest delay
 * and lifetime from GetMaxValue. Those two choose by the setting's mode and leave the scan of
 * curves to AnimationCurveExtention.
 */
#include "client/core/helpers/ParticleSystemExtention.h"

#include <algorithm>

#include "client/core/helpers/AnimationCurveExtention.h"

namespace ROZazuvi {

using engine::ParticleSystemCurveMode;

float ParticleSystemExtention::GetDuration(const engine::ParticleSystem* particle, bool calculateLoop) {
    if (!particle || !particle->emission.enabled) return 0.0f;
    // With calculateLoop a looping system falls through and is measured as a single pass.
    if (particle->main.loop && !calculateLoop) return -1.0f;
    float rate = GetMinValue(particle->emission.rateOverTime);
    float delay = GetMaxValue(particle->main.startDelay);
    float lifetime = GetMaxValue(particle->main.startLifetime);
    if (rate <= 0.0f) return delay + lifetime;
    // Delay 1, duration 5 and lifetime 2 give 6 here; with a rate of 0 the line above gives 3
    // instead.
    return delay + std::max(particle->main.duration, lifetime);
}

float ParticleSystemExtention::GetMinValue(const engine::MinMaxCurve& c) {
    switch (c.mode) {
        case ParticleSystemCurveMode::Constant:
            return c.constant;
        case ParticleSystemCurveMode::Curve:
            return AnimationCurveExtention::GetMinValue(c.curveMax);
        case ParticleSystemCurveMode::TwoCurves:
            // Both curves are searched because nothing here ensures that curveMin stays below
            // curveMax at every key.
            return std::min(AnimationCurveExtention::GetMinValue(c.curveMin),
                            AnimationCurveExtention::GetMinValue(c.curveMax));
        case ParticleSystemCurveMode::TwoConstants:
            return c.constantMin;
    }
    // Reached only when the mode is none of the four above; as a rate, this -1 sends GetDuration
    // down its lifetime-only path.
    return -1.0f;
}

float ParticleSystemExtention::GetMaxValue(const engine::MinMaxCurve& c) {
    switch (c.mode) {
        case ParticleSystemCurveMode::Constant:
            return c.constant;
        case ParticleSystemCurveMode::Curve:
            return AnimationCurveExtention::GetMaxValue(c.curveMax);
        case ParticleSystemCurveMode::TwoCurves:
            return std::max(AnimationCurveExtention::GetMaxValue(c.curveMin),
                            AnimationCurveExtention::GetMaxValue(c.curveMax));
        case ParticleSystemCurveMode::TwoConstants:
            return c.constantMax;
    }
    return -1.0f;
}

}  // namespace ROZazuvi
