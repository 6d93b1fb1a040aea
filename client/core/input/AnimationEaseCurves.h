#pragma once
// Three easing curves authored in the scene for the scripts to read and replace.
#include "engine/core/Behaviour.h"
#include "engine/render/AnimationCurve.h"

namespace ROZazuvi {

class AnimationEaseCurves : public engine::Behaviour {
public:
    engine::AnimationCurve animCurve1;
    engine::AnimationCurve animCurve2;
    engine::AnimationCurve animCurve3;

    ENGINE_CLONEABLE(AnimationEaseCurves)
};

}  // namespace ROZazuvi
