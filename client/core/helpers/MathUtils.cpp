/*
 * Converts between integers, hex text and colours, and blends or clamps three-component vectors.
 * The functions work only on their arguments and share no state, so they can be called in any
 * order. Both integer-to-colour functions go through bytesToColor, while ColorToInt does the
 * reverse with roundToInt, so the shifts on the two sides have to stay matched.
 */
#include "client/core/helpers/MathUtils.h"

#include <cmath>
#include <limits>

#include "utility/strings/Format.h"

namespace ROZazuvi {

namespace Strings = RAZoro::Orbit::Tools::Strings;

namespace {

// 1/255 in single precision: the factor every byte-to-unit conversion of colours uses.
constexpr float kByteToUnit = 0.003921569f;

// The parameter is unsigned so that the top byte shifts down with zeros above it and needs no
// mask. 0xFF8000FF gives r and a of about 1, g of 128/255, about 0.502, and b of 0.
engine::Color bytesToColor(std::uint32_t v) {
    return {float(v >> 24) * kByteToUnit, float((v >> 16) & 0xFFu) * kByteToUnit,
            float((v >> 8) & 0xFFu) * kByteToUnit, float(v & 0xFFu) * kByteToUnit};
}

// Nearest integer, halves to even. Out of the int range it saturates and NaN gives 0, as the
// conversion does on the 64-bit Arm devices, rather than being undefined.
int roundToInt(float x) {
    // Widening to double is exact, and double can hold the int limits exactly, which float cannot
    // for the upper one.
    double r = Strings::RoundHalfToEven(static_cast<double>(x));
    // NaN fails both range tests below, so without this line it would reach the cast, which is
    // undefined for it.
    if (std::isnan(r)) return 0;
    if (r >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (r <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

}  // namespace

int MathUtils::HexToDecimal(char16_t ch) {
    if (ch >= u'0' && ch <= u'9') return ch - u'0';
    if (ch >= u'A' && ch <= u'F') return ch - u'A' + 10;
    if (ch >= u'a' && ch <= u'f') return ch - u'a' + 10;
    // The fallback equals the value of 'F', so a caller cannot tell a bad character from a real F
    // digit.
    return 15;
}

char16_t MathUtils::DecimalToHexChar(int num) {
    if (num > 15) return u'F';
    // Only 10 to 15 get here: 12 gives 'A' + 2, which is 'C'.
    if (num >= 10) return static_cast<char16_t>(u'A' + (num - 10));
    // 0-9 and, for negatives, the same offset from '0' (wrapping to a 16-bit code unit).
    return static_cast<char16_t>(48 + static_cast<unsigned>(num));
}

std::string MathUtils::DecimalToHex8(int num) {
    // Masking first drops the higher bits, so 300 (0x12C) gives "2C" and -1 gives "FF".
    return Strings::ToString(num & 0xFF, "X2");
}

std::string MathUtils::DecimalToHex24(int num) {
    return Strings::ToString(num & 0xFFFFFF, "X6");
}

std::string MathUtils::DecimalToHex32(int num) {
    return Strings::ToString(num, "X8");
}

int MathUtils::ColorToInt(const engine::Color& c) {
    auto part = [](float v) { return static_cast<std::uint32_t>(roundToInt(v * 255.0f)); };
    // Unsigned so that the shifts of out-of-range components wrap exactly as the packed form expects.
    std::uint32_t packed = (part(c.r) << 24) | (part(c.g) << 16) | (part(c.b) << 8) | part(c.a);
    // The result is negative once the top bit is set: r 1, g 0.5, b 0, a 1 gives bytes 255, 128
    // (127.5 goes to the even neighbour), 0 and 255, so 0xFF8000FF, or -8388353.
    return static_cast<int>(packed);
}

engine::Color MathUtils::IntToColor(int value) {
    // The cast keeps the bit pattern, so -1 becomes 0xFFFFFFFF and every component comes out at
    // about 1.
    return bytesToColor(static_cast<std::uint32_t>(value));
}

engine::Color MathUtils::HexToColor(std::uint32_t value) {
    return bytesToColor(value);
}

engine::Vector3 MathUtils::SmoothStep(const engine::Vector3& start, const engine::Vector3& end,
                                      float amount) {
    float t = amount > 1.0f ? 1.0f : (amount < 0.0f ? 0.0f : amount);
    // With t = 0.25 this is 0.1875 - 0.03125 = 0.15625, a slow start; 0, 0.5 and 1 map to
    // themselves.
    float eased = t * (3.0f * t) - t * (t * (2.0f * t));
    return start + (end - start) * eased;
}

engine::Vector3 MathUtils::Hermite(const engine::Vector3& vec1, const engine::Vector3& tangent1,
                                   const engine::Vector3& vec2, const engine::Vector3& tangent2,
                                   float amount) {
    float s = amount, s2 = s * s, s3 = s2 * s;
    // The two point weights add up to 1 for any amount. At 0.5 they are 0.5 each, and the tangents
    // weigh 0.125 and -0.125.
    return vec1 * (2 * s3 - 3 * s2 + 1) + vec2 * (3 * s2 - 2 * s3) + tangent1 * (s3 - 2 * s2 + s) +
           tangent2 * (s3 - s2);
}

engine::Vector3 MathUtils::CatmullRom(const engine::Vector3& vec1, const engine::Vector3& vec2,
                                      const engine::Vector3& value3, const engine::Vector3& value4,
                                      float amount) {
    float s = amount, s2 = s * s, s3 = s2 * s;
    // The outer points only shape the slopes: at amount 0 the curve leaves vec2 with slope (value3
    // - vec1) / 2. At 1 the terms add up to 2 * value3, which the factor 0.5 halves.
    return 0.5f *
           (2.0f * vec2 + (value3 - vec1) * s + (2.0f * vec1 - 5.0f * vec2 + 4.0f * value3 - value4) * s2 +
            (3.0f * vec2 - vec1 - 3.0f * value3 + value4) * s3);
}

engine::Vector3 MathUtils::Clamp(const engine::Vector3& vec, const engine::Vector3& min,
                                 const engine::Vector3& max) {
    engine::Vector3 out = vec;
    for (int i = 0; i < 3; ++i) {
        if (out[i] > max[i]) out[i] = max[i];
        if (out[i] < min[i]) out[i] = min[i];
    }
    return out;
}

}  // namespace ROZazuvi
