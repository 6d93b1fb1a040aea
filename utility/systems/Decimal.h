#pragma once
// Decimal: a 96-bit unsigned mantissa, a sign and a scale of 0 to 28 (value = ±mantissa / 10^scale),
// the range and rules the stored texts and the conversions expect: up to 28-29 significant digits,
// trailing zeros kept ("1.50" stays "1.50"), results that need more digits than fit rounded half away
// from zero, and results too large for 96 bits raising OverflowException. Text is invariant: "-12.5".
//
//   Decimal a = Decimal::Parse("1.25");
//   (a * Decimal(4)).ToString()        -> "5.00"
//   Decimal::Round(a, 1).ToString()    -> "1.3"
//   Strings::Format("{0:F1}", a)       -> "1.3"
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "utility/strings/Format.h"

namespace RAZoro::Orbit::Tools {

class Decimal {
public:
    using u128 = unsigned __int128;
    static constexpr int kMaxScale = 28;
    static constexpr u128 kMaxMantissa = (u128(1) << 96) - 1;  // 79228162514264337593543950335

    constexpr Decimal() = default;
    constexpr Decimal(int v) : Decimal(static_cast<int64_t>(v)) {}
    constexpr Decimal(int64_t v) : mant_(v < 0 ? u128(0) - u128(v) : u128(v)), neg_(v < 0) {}
    constexpr Decimal(uint64_t v) : mant_(v) {}
    // ±mantissa / 10^scale; OverflowException past 96 bits, ArgumentOutOfRangeException for a scale past 28.
    static Decimal FromParts(u128 mantissa, int scale, bool negative);
    // The double rounded to 15 significant digits (a float's value to 7); OverflowException for
    // NaN, infinities and values past the range.
    static Decimal FromDouble(double v, int significantDigits = 15);
    static Decimal FromFloat(float v) { return FromDouble(v, 7); }

    static constexpr Decimal MaxValue() { return Decimal(kMaxMantissa, 0, false); }
    static constexpr Decimal MinValue() { return Decimal(kMaxMantissa, 0, true); }

    // Invariant text: optional white space, sign, digits with at most one '.', white space. More
    // fraction digits than fit are rounded away; FormatException for anything else, OverflowException
    // when the integer part does not fit.
    static Decimal Parse(std::string_view text);
    static std::optional<Decimal> TryParse(std::string_view text);

    u128 Mantissa() const { return mant_; }
    int Scale() const { return scale_; }
    bool IsNegative() const { return neg_ && mant_ != 0; }
    bool IsZero() const { return mant_ == 0; }

    // The invariant text with exactly Scale() fraction digits.
    std::string ToString() const;
    // "F<n>"/"N<n>" (fixed, N with group separators), "G" or empty (as ToString); FormatException otherwise.
    std::string ToString(std::string_view fmtSpec) const;

    double ToDouble() const;
    // Towards zero; OverflowException when outside int64.
    int64_t ToInt64() const;
    uint64_t ToUInt64() const;

    // Rounds to `decimals` fraction digits (0-28), halves away from zero.
    static Decimal Round(Decimal v, int decimals = 0);
    static Decimal Truncate(Decimal v);

    Decimal operator-() const {
        Decimal r = *this;
        r.neg_ = !r.neg_;
        return r;
    }
    friend Decimal operator+(Decimal a, Decimal b);
    friend Decimal operator-(Decimal a, Decimal b) { return a + (-b); }
    friend Decimal operator*(Decimal a, Decimal b);
    Decimal& operator+=(Decimal b) { return *this = *this + b; }
    Decimal& operator-=(Decimal b) { return *this = *this - b; }
    Decimal& operator*=(Decimal b) { return *this = *this * b; }

    // By value: 1.5 == 1.50.
    friend bool operator==(const Decimal& a, const Decimal& b) { return compare(a, b) == 0; }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
        return compare(a, b) <=> 0;
    }
    // Equal values hash alike whatever their scale.
    std::size_t Hash() const;

private:
    constexpr Decimal(u128 m, int s, bool n) : mant_(m), scale_(static_cast<uint8_t>(s)), neg_(n) {}
    static int compare(const Decimal& a, const Decimal& b);

    u128 mant_ = 0;
    uint8_t scale_ = 0;
    bool neg_ = false;
};

namespace Strings {
template <>
struct Formatter<Decimal> {
    static std::string format(const Decimal& v, std::string_view fmtSpec) { return v.ToString(fmtSpec); }
};
}  // namespace Strings

}  // namespace RAZoro::Orbit::Tools

template <>
struct std::hash<RAZoro::Orbit::Tools::Decimal> {
    std::size_t operator()(const RAZoro::Orbit::Tools::Decimal& d) const noexcept { return d.Hash(); }
};
