/*
 * Evaluates a gradient by finding, for colour keys and alpha keys separately, the segment around
 * the time and mixing its two ends. Both lists go through locate, which returns a lower index and
 * the weight of the key after it.
 */
#include "engine/render/Gradient.h"

#include <algorithm>

namespace engine {

Gradient::Gradient()
    : colorKeys{{Color{0, 0, 0, 1}, 0.0f}, {Color{1, 1, 1, 1}, 1.0f}},
      alphaKeys{{1.0f, 0.0f}, {1.0f, 1.0f}} {}

namespace {
// The segment around `time` of keys with times `at(i)`: (lower index, weight of the upper one).
template <class At>
std::pair<std::size_t, float> locate(std::size_t n, At at, float time, GradientMode mode) {
    if (n == 0 || time <= at(0)) return {0, 0.0f};
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const float a = at(i), b = at(i + 1);
        if (time > b) continue;
        // The upper key is returned whole: with keys at 0 and 1, time 0.3 already reads the key at
        // 1.
        if (mode == GradientMode::Fixed) return {i + 1, 0.0f};
        return {i, b > a ? (time - a) / (b - a) : 1.0f};
    }
    return {n - 1, 0.0f};
}
}  // namespace

Color Gradient::Evaluate(float time) const {
    Color out{0, 0, 0, 1};
    if (!colorKeys.empty()) {
        auto [i, t] = locate(
            colorKeys.size(), [&](std::size_t k) { return colorKeys[k].time; }, time, mode);
        const Color a = colorKeys[i].color;
        // locate may return the last index, so the upper one is held inside the list.
        const Color b = colorKeys[std::min(i + 1, colorKeys.size() - 1)].color;
        out = {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1};
    }
    out.a = 1;
    if (!alphaKeys.empty()) {
        auto [i, t] = locate(
            alphaKeys.size(), [&](std::size_t k) { return alphaKeys[k].time; }, time, mode);
        const float a = alphaKeys[i].alpha, b = alphaKeys[std::min(i + 1, alphaKeys.size() - 1)].alpha;
        out.a = a + (b - a) * t;
    }
    return out;
}

}  // namespace engine
