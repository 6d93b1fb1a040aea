#pragma once
// Colour gradients: colour keys (a colour and a time in 0 to 1) and alpha keys, read in blend mode
// (linear between neighbouring keys) or fixed mode (each key's value holds up to its time).
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct GradientColorKey {
    Color color{0, 0, 0, 1};
    float time = 0;
    GradientColorKey() = default;
    GradientColorKey(const Color& color, float time) : color(color), time(time) {}
    bool operator==(const GradientColorKey&) const = default;
};

struct GradientAlphaKey {
    float alpha = 1;
    float time = 0;
    GradientAlphaKey() = default;
    GradientAlphaKey(float alpha, float time) : alpha(alpha), time(time) {}
    bool operator==(const GradientAlphaKey&) const = default;
};

enum class GradientMode { Blend = 0, Fixed = 1 };

class Gradient {
public:
    // Black (0) to white (1), opaque, blend.
    Gradient();

    std::vector<GradientColorKey> colorKeys;
    std::vector<GradientAlphaKey> alphaKeys;
    GradientMode mode = GradientMode::Blend;

    void SetKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas) {
        colorKeys = std::move(colors);
        alphaKeys = std::move(alphas);
    }
    // The colour at `time` (keys taken in the order they are held, which should be ascending);
    // opaque black without colour keys, alpha 1 without alpha keys.
    Color Evaluate(float time) const;
    bool operator==(const Gradient&) const = default;
};

}  // namespace engine
