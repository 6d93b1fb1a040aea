#pragma once
// Key-frame curve queries the scripts call as curve methods: the extreme key values and the inverse
// of a curve (the time at which it reaches a value).
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/render/AnimationCurve.h"

namespace ROZazuvi {

class AnimationCurveExtention {
public:
    // The largest key value (keys only, not the curve between them); the lowest float without keys.
    static float GetMaxValue(const engine::AnimationCurve& animCurve);
    // The smallest key value; the largest float without keys.
    static float GetMinValue(const engine::AnimationCurve& animCurve);

    // The inverse curve (each key's time and value swapped, flat tangents; of keys with equal
    // values only the first counts) evaluated at `value`. With bCache the inverse is kept for the
    // curve and reused from then on: later edits of the curve's keys are not seen.
    static float InverseEvaluate(const engine::AnimationCurve& animCurve, float value, bool bCache = true);

    // Inverse curves by the id of the curve they invert. Ids are never reused, so a new curve never
    // finds an inverse meant for another. Created at the first cached use; it only grows. Main thread.
    static inline std::unique_ptr<std::unordered_map<std::uint64_t, engine::AnimationCurve>>
        msInverseCurveMap;
};

}  // namespace ROZazuvi
