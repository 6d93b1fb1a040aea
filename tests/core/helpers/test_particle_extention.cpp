/*
 * Checks how a particle system's curves are reduced to a smallest and a largest value, and how
 * those extremes combine into an estimated play time. The first test is a table over curve modes
 * and needs no engine. The second changes one particle system step by step, so each expectation
 * builds on the settings left by the lines before it.
 */
#include <gtest/gtest.h>

#include <string>

#include "client/core/helpers/ParticleSystemExtention.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"

namespace ROZazuvi {
namespace {

using engine::AnimationCurve;
using engine::MinMaxCurve;
using engine::ParticleSystemCurveMode;

TEST(ParticleSystemExtentionTest, MinAndMaxFollowTheMode) {
    struct Case {
        std::string what;
        MinMaxCurve curve;
        float min, max;
    };
    const AnimationCurve low{{0, -2}, {1, 3}}, high{{0, 1}, {1, 7}};
    // The cast below forces a mode that matches none of the other rows; both lookups must then
    // answer -1, although the stored constant is 4.
    MinMaxCurve unknown(4);
    unknown.mode = static_cast<ParticleSystemCurveMode>(9);
    const Case cases[] = {
        {"constant", MinMaxCurve::Constant(4), 4, 4},
        {"two constants", MinMaxCurve::TwoConstants(1, 6), 1, 6},
        {"curve, multiplier not applied", MinMaxCurve::Curve(10, high), 1, 7},
        {"two curves", MinMaxCurve::TwoCurves(10, low, high), -2, 7},
        {"unknown mode", unknown, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParticleSystemExtention::GetMinValue(c.curve), c.min) << c.what;
        EXPECT_EQ(ParticleSystemExtention::GetMaxValue(c.curve), c.max) << c.what;
    }
}

class ParticleDurationTest : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::ParticleSystem* ps = engine::GameObject::Create("fx")->AddComponent<engine::ParticleSystem>();
};

TEST_F(ParticleDurationTest, EstimatesHowLongTheSystemPlays) {
    EXPECT_EQ(ParticleSystemExtention::GetDuration(nullptr), 0);
    EXPECT_EQ(ParticleSystemExtention::GetDuration(ps), -1);  // looping by default

    ps->main.duration = 2;
    ps->main.startDelay = MinMaxCurve::TwoConstants(0.5f, 1);
    ps->main.startLifetime = MinMaxCurve::Curve(1, AnimationCurve{{0, 1}, {1, 3}});
    // Largest delay 1 plus the larger of duration 2 and largest lifetime 3. Passing true yields
    // this estimate although the system still loops.
    EXPECT_EQ(ParticleSystemExtention::GetDuration(ps, true), 1 + 3);  // lifetime beats duration

    ps->main.loop = false;
    ps->main.duration = 5;
    EXPECT_EQ(ParticleSystemExtention::GetDuration(ps), 1 + 5);

    // The lowest rate decides whether anything keeps emitting: with 0 only the lifetime counts.
    ps->emission.rateOverTime = MinMaxCurve::TwoConstants(0, 10);
    EXPECT_EQ(ParticleSystemExtention::GetDuration(ps), 1 + 3);

    ps->emission.enabled = false;
    // Disabled emission overrides delay and lifetime, so the answer is 0 and not 4.
    EXPECT_EQ(ParticleSystemExtention::GetDuration(ps, true), 0);
}

}  // namespace
}  // namespace ROZazuvi
