#pragma once
// Hex digits, colours packed in 32-bit integers (r in the top byte, a in the bottom one), and
// per-component interpolation and clamping of vectors.
#include <cstdint>
#include <string>

#include "engine/core/Math.h"

namespace ROZazuvi {

class MathUtils {
public:
    // '0'-'9', 'A'-'F' and 'a'-'f' give their value; every other character gives 15.
    static int HexToDecimal(char16_t ch);
    // 0-15 give '0'-'F'; above 15 gives 'F'; a negative number gives the character 48 + num.
    static char16_t DecimalToHexChar(int num);
    // The low 8, 24 or all 32 bits as upper-case hex digits (two's complement for negatives).
    static std::string DecimalToHex8(int num);
    static std::string DecimalToHex24(int num);
    static std::string DecimalToHex32(int num);

    // Each component times 255, halves to even, packed without clamping: a component outside 0..1
    // spills into its neighbours' bits.
    static int ColorToInt(const engine::Color& c);
    static engine::Color IntToColor(int value);
    static engine::Color HexToColor(std::uint32_t value);

    // 3t² - 2t³ easing with `amount` clamped to 0..1.
    static engine::Vector3 SmoothStep(const engine::Vector3& start, const engine::Vector3& end, float amount);
    // Hermite spline from vec1 (amount 0) to vec2 (amount 1); amount is not clamped.
    static engine::Vector3 Hermite(const engine::Vector3& vec1, const engine::Vector3& tangent1,
                                   const engine::Vector3& vec2, const engine::Vector3& tangent2,
                                   float amount);
    // Catmull-Rom spline through vec2 (amount 0) and value3 (amount 1).
    static engine::Vector3 CatmullRom(const engine::Vector3& vec1, const engine::Vector3& vec2,
                                      const engine::Vector3& value3, const engine::Vector3& value4,
                                      float amount);
    // Per component: above max becomes max, then below min becomes min (min wins when min > max).
    static engine::Vector3 Clamp(const engine::Vector3& vec, const engine::Vector3& min,
                                 const engine::Vector3& max);
};

}  // namespace ROZazuvi
