#pragma once
// What the screen-effect kernels share. Everything here is pure, so pixel functions that
// use it give the same bits on any thread.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/render/ShaderKernels.h"

namespace QKPostProcessing::fx {

using engine::Color;

// The one luminance weighting of the effects: Rec. 709, 0.2126 R + 0.7152 G + 0.0722 B.
inline float luma(const Color& c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}
inline float saturate(float x) {
    return std::clamp(x, 0.0f, 1.0f);
}
inline float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
inline float frac(float x) {
    return x - std::floor(x);
}
inline float smoothstep(float e0, float e1, float x) {
    if (e1 == e0) return x < e0 ? 0.0f : 1.0f;
    const float t = saturate((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
// Colour channels moved toward b by t; alpha kept from a.
inline Color mixRGB(const Color& a, const Color& b, float t) {
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), a.a};
}
inline Color withAlpha(Color c, float a) {
    c.a = a;
    return c;
}

// Integer hash noise in [0, 1) of up to three integers (pixel, row, time step): a multiply-xorshift
// finaliser over a weighted sum.
inline float hash(int32_t x, int32_t y = 0, int32_t t = 0) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u + static_cast<uint32_t>(y) * 0xd8163841u +
                 static_cast<uint32_t>(t) * 0xcb1ab31fu + 0x9e3779b9u;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return static_cast<float>(h >> 8) * (1.0f / 16777216.0f);
}
// The index of the step of length 1 / rate that time t falls in.
inline int32_t step(float t, float rate) {
    return static_cast<int32_t>(std::floor(t * rate));
}

// The integer pixel a texture coordinate falls on in an image of n pixels.
inline int32_t pixel(float u, int n) {
    return static_cast<int32_t>(std::floor(u * static_cast<float>(n)));
}

// A kernel that changes each pixel's colour on its own.
template <class F>
engine::PixelFunction mapColor(const engine::KernelInput& in, F f) {
    return [src = in.source, f](float u, float v) { return f(src.sample(u, v)); };
}

}  // namespace QKPostProcessing::fx
