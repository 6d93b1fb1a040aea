#pragma once
// Positions in clip animations counted in frames of 1/30 s, as the fish models' frame marks are.
#include <cmath>
#include <limits>

#include "engine/anim/Animation.h"

namespace Fishing {

inline constexpr float kMarkFrameRate = 30.f;

// trunc(seconds x 30) as an int; NaN gives 0 and values beyond int saturate.
inline int markFrames(float seconds) {
    double v = std::trunc(static_cast<double>(seconds) * kMarkFrameRate);
    if (!(v == v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// The frame of a state within its clip, trunc(time x 30) mod trunc(length x 30) (with the sign of
// the time); `total` is the clip's frame count, and the frame is the unwrapped one when that is 0.
struct ClipFrame {
    int frame = 0;
    int total = 0;
};
inline ClipFrame clipFrame(const engine::AnimationState& state) {
    ClipFrame f{markFrames(state.time), markFrames(state.length)};
    if (f.total != 0 && !(f.total == -1 && f.frame == std::numeric_limits<int>::min())) f.frame %= f.total;
    return f;
}

}  // namespace Fishing
