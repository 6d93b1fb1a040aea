#include "utility/systems/Decimal.h"

#include <fmt/format.h>

#include <array>
#include <cmath>

#include "utility/strings/Errors.h"
#include "utility/strings/Text.h"

namespace RAZoro::Orbit::Tools {
namespace {

using u128 = Decimal::u128;

constexpr uint64_t kPow10_19 = 10000000000000000000ull;

constexpr std::array<u128, 39> makePow10() {
    std::array<u128, 39> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
}
constexpr auto kPow10 = makePow10();

// A 256-bit unsigned value in four 64-bit limbs, least significant first: wide enough for a
// 96-bit mantissa times 10^28 and for the product of two mantissas.
struct Wide {
    std::array<uint64_t, 4> l{};

    static Wide of(u128 v) {
        Wide w;
        w.l[0] = static_cast<uint64_t>(v);
        w.l[1] = static_cast<uint64_t>(v >> 64);
        return w;
    }
    bool fitsMantissa() const { return l[3] == 0 && l[2] == 0 && (l[1] >> 32) == 0; }
    u128 low() const { return (u128(l[1]) << 64) | l[0]; }
    bool isZero() const { return (l[0] | l[1] | l[2] | l[3]) == 0; }

    void mulSmall(uint64_t m) {
        u128 carry = 0;
        for (auto& limb : l) {
            const u128 t = u128(limb) * m + carry;
            limb = static_cast<uint64_t>(t);
            carry = t >> 64;
        }
    }
    // Multiplies by 10^k.
    void mulPow10(int k) {
        while (k > 0) {
            const int step = k > 19 ? 19 : k;
            mulSmall(static_cast<uint64_t>(kPow10[step]));
            k -= step;
        }
    }
    // Divides by d and returns the remainder.
    uint64_t divSmall(uint64_t d) {
        u128 rem = 0;
        for (int i = 3; i >= 0; --i) {
            const u128 cur = (rem << 64) | l[i];
            l[i] = static_cast<uint64_t>(cur / d);
            rem = cur % d;
        }
        return static_cast<uint64_t>(rem);
    }
    void divPow10(int k) {
        while (k > 0) {
            const int step = k > 19 ? 19 : k;
            divSmall(static_cast<uint64_t>(kPow10[step]));
            k -= step;
        }
    }
    void addOne() {
        for (auto& limb : l)
            if (++limb != 0) break;
    }
    friend Wide operator+(const Wide& a, const Wide& b) {
        Wide r;
        uint64_t carry = 0;
        for (int i = 0; i < 4; ++i) {
            const u128 t = u128(a.l[i]) + b.l[i] + carry;
            r.l[i] = static_cast<uint64_t>(t);
            carry = static_cast<uint64_t>(t >> 64);
        }
        return r;
    }
    // a - b for a >= b.
    friend Wide operator-(const Wide& a, const Wide& b) {
        Wide r;
        uint64_t borrow = 0;
        for (int i = 0; i < 4; ++i) {
            const u128 t = u128(a.l[i]) - b.l[i] - borrow;
            r.l[i] = static_cast<uint64_t>(t);
            borrow = (t >> 64) ? 1 : 0;
        }
        return r;
    }
    friend bool operator<(const Wide& a, const Wide& b) {
        for (int i = 3; i >= 0; --i)
            if (a.l[i] != b.l[i]) return a.l[i] < b.l[i];
        return false;
    }
};

// Divides by 10^k, halves away from zero (the magnitude rounds up on a dropped digit of 5 or more).
void divPow10Round(Wide& w, int k) {
    if (k <= 0) return;
    w.divPow10(k - 1);
    if (w.divSmall(10) >= 5) w.addOne();
}

// Brings a wide magnitude at `scale` into a mantissa: drops fraction digits (rounding) while it has
// more than 96 bits or the scale passes 28; OverflowException when the integer part itself is too big.
Decimal settle(Wide w, int scale, bool negative) {
    if (scale > Decimal::kMaxScale) {
        divPow10Round(w, scale - Decimal::kMaxScale);
        scale = Decimal::kMaxScale;
    }
    while (!w.fitsMantissa() && scale > 0) {
        // Count the digits to drop at once so the result is rounded only once.
        int drop = 1;
        Wide probe = w;
        probe.divPow10(1);
        while (!probe.fitsMantissa() && drop < scale) {
            probe.divPow10(1);
            ++drop;
        }
        divPow10Round(w, drop);
        scale -= drop;
    }
    if (!w.fitsMantissa()) throw OverflowException("Value was either too large or too small for a Decimal.");
    return Decimal::FromParts(w.low(), scale, negative);
}

void appendU128(std::string& out, u128 v) {
    if (v >> 64) {
        const u128 hi = v / kPow10_19;
        const uint64_t lo = static_cast<uint64_t>(v % kPow10_19);
        appendU128(out, hi);
        fmt::format_to(std::back_inserter(out), "{:019}", lo);
    } else if (v >= kPow10_19) {
        const uint64_t x = static_cast<uint64_t>(v);
        fmt::format_to(std::back_inserter(out), "{}{:019}", x / kPow10_19, x % kPow10_19);
    } else {
        fmt::format_to(std::back_inserter(out), "{}", static_cast<uint64_t>(v));
    }
}

// Parses the precision digits of a standard format ("F2" -> 2), or the default.
int precisionOf(std::string_view pattern, int fallback) {
    if (pattern.size() == 1) return fallback;
    int p = 0;
    for (char c : pattern.substr(1)) {
        if (c < '0' || c > '9' || pattern.size() > 3) throw FormatException("Format specifier was invalid.");
        p = p * 10 + (c - '0');
    }
    return p;
}

}  // namespace

Decimal Decimal::FromParts(u128 mantissa, int scale, bool negative) {
    if (mantissa > kMaxMantissa)
        throw OverflowException("Value was either too large or too small for a Decimal.");
    if (scale < 0 || scale > kMaxScale)
        throw ArgumentOutOfRangeException("scale", std::to_string(scale),
                                          "Decimal's scale value must be between 0 and 28, inclusive.");
    return Decimal(mantissa, scale, negative);
}

Decimal Decimal::FromDouble(double v, int significantDigits) {
    if (!std::isfinite(v) || std::fabs(v) >= 7.9228162514264338e28)
        throw OverflowException("Value was either too large or too small for a Decimal.");
    if (v == 0) return Decimal();
    const int fractionDigits =
        significantDigits < 1 ? 0 : (significantDigits > 17 ? 16 : significantDigits - 1);
    const std::string e = fmt::format("{:.{}e}", std::fabs(v), fractionDigits);
    u128 digits = 0;
    for (char c : e) {
        if (c == 'e') break;
        if (c != '.') digits = digits * 10 + u128(c - '0');
    }
    const int exponent = std::stoi(e.substr(e.find('e') + 1));
    int scale = fractionDigits - exponent;
    Wide w = Wide::of(digits);
    if (scale < 0) {
        w.mulPow10(-scale);
        scale = 0;
    }
    Decimal d = settle(w, scale, v < 0);
    // Trailing zeros are not significant in a value read from a double.
    while (d.scale_ > 0 && d.mant_ % 10 == 0) {
        d.mant_ /= 10;
        --d.scale_;
    }
    return d;
}

std::optional<Decimal> Decimal::TryParse(std::string_view text) {
    try {
        return Parse(text);
    } catch (const Error&) {
        return std::nullopt;
    }
}

Decimal Decimal::Parse(std::string_view text) {
    const std::string_view s = Strings::TrimWhiteSpace(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    u128 mant = 0;
    int scale = 0;
    bool anyDigit = false, point = false, dropped = false, roundUp = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') throw FormatException("Input string was not in a correct format.");
        anyDigit = true;
        const unsigned d = static_cast<unsigned>(c - '0');
        if (dropped) continue;  // digits past what fits only need to be digits
        const bool fits = mant <= (kMaxMantissa - d) / 10 && (!point || scale < kMaxScale);
        if (fits) {
            mant = mant * 10 + d;
            if (point) ++scale;
        } else if (!point) {
            throw OverflowException("Value was either too large or too small for a Decimal.");
        } else {
            dropped = true;
            roundUp = d >= 5;
        }
    }
    if (!anyDigit) throw FormatException("Input string was not in a correct format.");
    if (roundUp) {
        if (mant < kMaxMantissa) {
            ++mant;
        } else if (scale == 0) {
            throw OverflowException("Value was either too large or too small for a Decimal.");
        } else {
            // One digit less, so the carry fits; the last kept digit (5) rounds up as well.
            mant = mant / 10 + 1;
            --scale;
        }
    }
    return Decimal(mant, scale, negative);
}

std::string Decimal::ToString() const {
    std::string digits;
    appendU128(digits, mant_);
    std::string out;
    if (IsNegative()) out += '-';
    if (scale_ == 0) return out + digits;
    if (digits.size() <= scale_) digits.insert(0, scale_ + 1 - digits.size(), '0');
    out.append(digits, 0, digits.size() - scale_);
    out += '.';
    out.append(digits, digits.size() - scale_);
    return out;
}

std::string Decimal::ToString(std::string_view pattern) const {
    if (pattern.empty() || pattern == "G" || pattern == "g") return ToString();
    const char kind = pattern[0];
    if (kind != 'F' && kind != 'f' && kind != 'N' && kind != 'n')
        throw FormatException("Format specifier was invalid.");
    const int precision = precisionOf(pattern, 2);
    if (precision > kMaxScale) throw FormatException("Format specifier was invalid.");
    Decimal r = Round(*this, precision);
    std::string text = r.ToString();
    // Pad the fraction to the precision.
    const std::size_t pointAt = text.find('.');
    const int have = pointAt == std::string::npos ? 0 : static_cast<int>(text.size() - pointAt - 1);
    if (precision > 0 && pointAt == std::string::npos) text += '.';
    text.append(static_cast<std::size_t>(precision - have), '0');
    if (r.IsZero() && !text.empty() && text[0] == '-') text.erase(0, 1);
    if (kind == 'N' || kind == 'n') {
        const std::size_t start = text[0] == '-' ? 1 : 0;
        std::size_t end = text.find('.');
        if (end == std::string::npos) end = text.size();
        for (std::size_t at = end; at > start + 3; at -= 3) text.insert(at - 3, 1, ',');
    }
    return text;
}

double Decimal::ToDouble() const {
    const long double v = static_cast<long double>(mant_) / static_cast<long double>(kPow10[scale_]);
    return static_cast<double>(IsNegative() ? -v : v);
}

int64_t Decimal::ToInt64() const {
    const u128 whole = mant_ / kPow10[scale_];
    if (IsNegative() ? whole > u128(1) << 63 : whole > u128(INT64_MAX))
        throw OverflowException("Value was either too large or too small for an Int64.");
    return IsNegative() ? static_cast<int64_t>(u128(0) - whole) : static_cast<int64_t>(whole);
}

uint64_t Decimal::ToUInt64() const {
    const u128 whole = mant_ / kPow10[scale_];
    if ((IsNegative() && whole != 0) || whole > u128(UINT64_MAX))
        throw OverflowException("Value was either too large or too small for a UInt64.");
    return static_cast<uint64_t>(whole);
}

Decimal Decimal::Round(Decimal v, int decimals) {
    if (decimals < 0 || decimals > kMaxScale)
        throw ArgumentOutOfRangeException("decimals", std::to_string(decimals),
                                          "Decimal can only round to between 0 and 28 digits of precision.");
    if (v.scale_ <= decimals) return v;
    Wide w = Wide::of(v.mant_);
    divPow10Round(w, v.scale_ - decimals);
    return Decimal(w.low(), decimals, v.neg_);
}

Decimal Decimal::Truncate(Decimal v) {
    return Decimal(v.mant_ / kPow10[v.scale_], 0, v.neg_);
}

Decimal operator+(Decimal a, Decimal b) {
    const int scale = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
    Wide wa = Wide::of(a.mant_), wb = Wide::of(b.mant_);
    wa.mulPow10(scale - a.scale_);
    wb.mulPow10(scale - b.scale_);
    if (a.IsNegative() == b.IsNegative()) return settle(wa + wb, scale, a.IsNegative());
    if (wa < wb) return settle(wb - wa, scale, b.IsNegative());
    return settle(wa - wb, scale, a.IsNegative());
}

Decimal operator*(Decimal a, Decimal b) {
    Wide w = Wide::of(a.mant_);
    // Two 64-bit steps keep the product exact: a 96-bit value times a 96-bit value.
    Wide hi = w;
    hi.mulSmall(static_cast<uint64_t>(b.mant_ >> 64));
    Wide shifted;
    for (int i = 3; i > 0; --i) shifted.l[i] = hi.l[i - 1];
    w.mulSmall(static_cast<uint64_t>(b.mant_));
    return settle(w + shifted, a.scale_ + b.scale_, a.IsNegative() != b.IsNegative());
}

int Decimal::compare(const Decimal& a, const Decimal& b) {
    const bool an = a.IsNegative(), bn = b.IsNegative();
    if (a.IsZero() && b.IsZero()) return 0;
    if (an != bn) return an ? -1 : 1;
    Wide wa = Wide::of(a.mant_), wb = Wide::of(b.mant_);
    const int scale = a.scale_ > b.scale_ ? a.scale_ : b.scale_;
    wa.mulPow10(scale - a.scale_);
    wb.mulPow10(scale - b.scale_);
    const int mag = wa < wb ? -1 : (wb < wa ? 1 : 0);
    return an ? -mag : mag;
}

std::size_t Decimal::Hash() const {
    if (mant_ == 0) return 0;
    u128 m = mant_;
    int s = scale_;
    while (s > 0 && m % 10 == 0) {
        m /= 10;
        --s;
    }
    std::size_t h = std::hash<uint64_t>{}(static_cast<uint64_t>(m)) ^
                    (std::hash<uint64_t>{}(static_cast<uint64_t>(m >> 64)) * 31);
    return h * 131 + static_cast<std::size_t>(s) * 2 + (neg_ ? 1 : 0);
}

}  // namespace RAZoro::Orbit::Tools
