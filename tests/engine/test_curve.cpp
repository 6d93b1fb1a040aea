#include <gtest/gtest.h>

#include <cctype>
#include <limits>
#include <string>

#include "engine/render/AnimationCurve.h"

namespace engine {
namespace {

TEST(AnimationCurveTest, KeysStaySortedAndAddKeyRefusesATakenTime) {
    AnimationCurve curve{{2, 20}, {0, 0}};
    ASSERT_EQ(curve.length(), 2);
    EXPECT_EQ(curve[0].time, 0);
    EXPECT_EQ(curve[1].time, 2);

    EXPECT_EQ(curve.AddKey(1, 10), 1);
    EXPECT_EQ(curve.AddKey(Keyframe(1, 99)), -1);
    EXPECT_EQ(curve.AddKey(3, 30), 3);
    ASSERT_EQ(curve.length(), 4);
    EXPECT_EQ(curve[1].value, 10);  // the refused key changed nothing
}

struct EvalCase {
    const char* what;
    AnimationCurve curve;
    float time;
    float expected;
};

class AnimationCurveEvaluateTest : public ::testing::TestWithParam<EvalCase> {};

TEST_P(AnimationCurveEvaluateTest, Evaluates) {
    const EvalCase& c = GetParam();
    EXPECT_NEAR(c.curve.Evaluate(c.time), c.expected, 1e-4f) << c.what;
}

Keyframe weighted(float time, float value, float tangent, float weight) {
    Keyframe k(time, value, tangent, tangent);
    k.inWeight = k.outWeight = weight;
    k.weightedMode = WeightedMode::Both;
    return k;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnimationCurveEvaluateTest,
    ::testing::Values(
        EvalCase{"no keys", AnimationCurve(), 1, 0}, EvalCase{"one key", AnimationCurve{{1, 7}}, -5, 7},
        EvalCase{"before the first key", AnimationCurve{{0, 1}, {1, 2}}, -1, 1},
        EvalCase{"after the last key", AnimationCurve{{0, 1}, {1, 2}}, 9, 2},
        // Tangents equal to the slope make the Hermite segment a straight line.
        EvalCase{"linear", AnimationCurve{{0, 0, 2, 2}, {2, 4, 2, 2}}, 0.5f, 1},
        // Flat tangents: 3t² - 2t³ at t = 0.25 of a rise of 8.
        EvalCase{"ease", AnimationCurve{{0, 0}, {4, 8}}, 1, 8 * 0.15625f},
        // The tangent is per unit of time, so a longer segment scales it.
        EvalCase{"tangent scaled by the segment length", AnimationCurve{{0, 0, 1, 1}, {10, 0, -1, -1}}, 5,
                 2.5f},
        EvalCase{"infinite tangent holds the first value",
                 AnimationCurve{{0, 3, 0, std::numeric_limits<float>::infinity()}, {1, 9}}, 0.99f, 3},
        // Weights of 1/3 on both sides give back the Hermite segment.
        EvalCase{"weights of one third",
                 AnimationCurve{weighted(0, 0, 1, 1.0f / 3), weighted(2, 4, 3, 1.0f / 3)}, 0.5f,
                 AnimationCurve{{0, 0, 1, 1}, {2, 4, 3, 3}}.Evaluate(0.5f)},
        // Zero weights pull the control points onto the ends: a straight line whatever the tangents.
        EvalCase{"zero weights", AnimationCurve{weighted(0, 0, 50, 0), weighted(1, 10, -50, 0)}, 0.3f, 3},
        EvalCase{"at a middle key", AnimationCurve{{0, 0}, {1, 5}, {2, 0}}, 1, 5}),
    [](const auto& info) {
        std::string name;
        for (const char* p = info.param.what; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

TEST(AnimationCurveTest, IdsAreNeverSharedByCopiesOrAssignedCurves) {
    AnimationCurve a{{0, 1}};
    const auto id = a.id();
    a.AddKey(1, 2);
    EXPECT_EQ(a.id(), id);  // editing in place keeps the curve's identity

    AnimationCurve copy(a);
    EXPECT_NE(copy.id(), id);
    EXPECT_EQ(copy.keys(), a.keys());

    AnimationCurve b;
    const auto before = b.id();
    b = a;
    EXPECT_NE(b.id(), before);
    EXPECT_NE(b.id(), id);

    AnimationCurve moved(std::move(b));
    EXPECT_NE(moved.id(), id);
    EXPECT_EQ(moved.length(), 2);
}

}  // namespace
}  // namespace engine
