#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "client/core/helpers/AnimationCurveExtention.h"

namespace ROZazuvi {
namespace {

using engine::AnimationCurve;
using engine::Keyframe;

TEST(AnimationCurveExtentionTest, ExtremesLookAtKeyValuesOnly) {
    AnimationCurve empty;
    EXPECT_EQ(AnimationCurveExtention::GetMaxValue(empty), std::numeric_limits<float>::lowest());
    EXPECT_EQ(AnimationCurveExtention::GetMinValue(empty), std::numeric_limits<float>::max());

    // A steep tangent makes the curve overshoot between the keys; only the keys count.
    AnimationCurve overshoot{{0, 0, 0, 20}, {1, 1}, {2, -3}};
    ASSERT_GT(overshoot.Evaluate(0.5f), 1.0f);
    EXPECT_EQ(AnimationCurveExtention::GetMaxValue(overshoot), 1.0f);
    EXPECT_EQ(AnimationCurveExtention::GetMinValue(overshoot), -3.0f);
}

TEST(AnimationCurveExtentionTest, InverseEvaluateSwapsTimesAndValues) {
    AnimationCurve rising{{0, 0}, {1, 10}};
    EXPECT_FLOAT_EQ(AnimationCurveExtention::InverseEvaluate(rising, 5, false), 0.5f);
    // Keys of equal value: only the first reaches the inverse, so value 5 maps to time 0, not 1.
    AnimationCurve plateau{{0, 5}, {1, 5}, {2, 10}};
    EXPECT_FLOAT_EQ(AnimationCurveExtention::InverseEvaluate(plateau, 5, false), 0.0f);
    EXPECT_FLOAT_EQ(AnimationCurveExtention::InverseEvaluate(plateau, 10, false), 2.0f);
}

TEST(AnimationCurveExtentionTest, CachedInverseIgnoresLaterEditsButNeverReachesAnotherCurve) {
    AnimationCurve curve{{0, 0}, {1, 10}};
    EXPECT_FLOAT_EQ(AnimationCurveExtention::InverseEvaluate(curve, 5), 0.5f);

    curve.setKeys({{0, 0}, {1, 20}});
    EXPECT_FLOAT_EQ(AnimationCurveExtention::InverseEvaluate(curve, 5), 0.5f);  // the stored inverse
    // Uncached: the inverse of the keys as they are now, 3t² - 2t³ at t = 0.25.
    EXPECT_FLOAT_EQ(AnimationCurveExtention::InverseEvaluate(curve, 5, false), 0.15625f);

    AnimationCurve copy(curve);
    EXPECT_FLOAT_EQ(AnimationCurveExtention::InverseEvaluate(copy, 5), 0.15625f);

    // A curve built in the storage of one that had an inverse stored gets its own.
    std::optional<AnimationCurve> slot;
    slot.emplace(std::initializer_list<Keyframe>{{0, 0}, {1, 10}});
    EXPECT_FLOAT_EQ(AnimationCurveExtention::InverseEvaluate(*slot, 5), 0.5f);
    slot.emplace(std::initializer_list<Keyframe>{{0, 0}, {1, 20}});
    EXPECT_FLOAT_EQ(AnimationCurveExtention::InverseEvaluate(*slot, 5), 0.15625f);
}

}  // namespace
}  // namespace ROZazuvi
