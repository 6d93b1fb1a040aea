/*
 * Answers questions about a curve from its keys: two scans find the extreme values, and the
 * inverse is built by swapping time and value. InverseEvaluate keeps built inverses in the shared
 * map msInverseCurveMap under the curve's id.
 */
#include "client/core/helpers/AnimationCurveExtention.h"

#include <algorithm>
#include <limits>

namespace ROZazuvi {

float AnimationCurveExtention::GetMaxValue(const engine::AnimationCurve& animCurve) {
    // lowest() is the most negative float. min() is the smallest positive one and would win over a
    // curve whose values are all negative.
    float best = std::numeric_limits<float>::lowest();
    for (const auto& key : animCurve.keys()) best = std::max(best, key.value);
    return best;
}

float AnimationCurveExtention::GetMinValue(const engine::AnimationCurve& animCurve) {
    float best = std::numeric_limits<float>::max();
    for (const auto& key : animCurve.keys()) best = std::min(best, key.value);
    return best;
}

float AnimationCurveExtention::InverseEvaluate(const engine::AnimationCurve& animCurve, float value,
                                               bool bCache) {
    if (bCache) {
        if (!msInverseCurveMap)
            msInverseCurveMap = std::make_unique<std::unordered_map<std::uint64_t, engine::AnimationCurve>>();
        auto found = msInverseCurveMap->find(animCurve.id());
        if (found != msInverseCurveMap->end()) return found->second.Evaluate(value);
    }
    engine::AnimationCurve inverse;
    for (const auto& key : animCurve.keys()) inverse.AddKey(engine::Keyframe(key.value, key.time, 0, 0));
    float result = inverse.Evaluate(value);
    // The inverse is moved out here, so the result must be evaluated before.
    if (bCache) msInverseCurveMap->emplace(animCurve.id(), std::move(inverse));
    return result;
}

}  // namespace ROZazuvi
