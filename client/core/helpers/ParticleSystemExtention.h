#pragma once
// Particle-system estimates: how long a system plays and the extremes of its min-max settings.
#include "engine/render/ParticleSystem.h"

namespace ROZazuvi {

class ParticleSystemExtention {
public:
    // Seconds until the system is done: 0 with emission off (or no system), -1 for a looping system
    // unless calculateLoop, otherwise the start delay plus the longer of duration and lifetime (only
    // the lifetime when the lowest emission rate is 0 or less).
    static float GetDuration(const engine::ParticleSystem* particle, bool calculateLoop = false);
    // The lowest / highest value the setting can take; a curve counts its key values without its
    // multiplier. -1 for an unknown mode.
    static float GetMinValue(const engine::MinMaxCurve& minMaxCurve);
    static float GetMaxValue(const engine::MinMaxCurve& minMaxCurve);
};

}  // namespace ROZazuvi
