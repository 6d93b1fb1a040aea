#include "utility/strings/Format.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace RAZoro::Orbit::Tools::Strings {

namespace {

constexpr int kMaxIndex = 1000000;
constexpr int kMaxWidth = 1000000;

[[noreturn]] void fail(const std::string& what) {
    throw FormatException(what);
}

// A decimal number: 0.d1d2d3... x 10^point. `digits` has neither leading nor trailing zeros, so
// zero is the empty digit string.
struct Decimal {
    bool negative = false;
    std::string digits;
    int point = 0;
};

void normalise(Decimal& d) {
    std::size_t lead = d.digits.find_first_not_of('0');
    if (lead == std::string::npos) {
        d.digits.clear();
        d.point = 0;
        return;
    }
    d.digits.erase(0, lead);
    d.point -= static_cast<int>(lead);
    d.digits.erase(d.digits.find_last_not_of('0') + 1);
}

Decimal fromUnsigned(uint64_t magnitude, bool negative) {
    Decimal d;
    d.negative = negative;
    d.digits = fmt::format("{}", magnitude);
    d.point = static_cast<int>(d.digits.size());
    normalise(d);
    return d;
}

// The exact value of a finite double. A double m x 2^-k (m odd) has exactly k decimal places, so
// fixed notation with k places is exact and free of rounding.
Decimal exactDecimal(double v) {
    Decimal d;
    d.negative = std::signbit(v);
    double a = std::fabs(v);
    if (a == 0) return d;
    int exp = 0;
    double m = std::frexp(a, &exp);
    auto mant = static_cast<uint64_t>(std::ldexp(m, 53));
    int e = exp - 53;
    while ((mant & 1) == 0 && e < 0) {
        mant >>= 1;
        ++e;
    }
    int places = e < 0 ? -e : 0;
    std::string text = fmt::format("{:.{}f}", a, places);
    std::size_t dot = text.find('.');
    d.point = static_cast<int>(dot == std::string::npos ? text.size() : dot);
    if (dot != std::string::npos) text.erase(dot, 1);
    d.digits = std::move(text);
    normalise(d);
    return d;
}

// The shortest digits that read back as the same value ({fmt}'s round-trip output).
Decimal shortestDecimal(double v, bool single) {
    std::string text = single ? fmt::format("{}", static_cast<float>(v)) : fmt::format("{}", v);
    Decimal d;
    std::size_t pos = 0;
    if (!text.empty() && text[0] == '-') {
        d.negative = true;
        pos = 1;
    }
    int exponent = 0;
    std::size_t e = text.find('e', pos);
    std::string mantissa = text.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
    if (e != std::string::npos) exponent = std::stoi(text.substr(e + 1));
    std::size_t dot = mantissa.find('.');
    d.point = static_cast<int>(dot == std::string::npos ? mantissa.size() : dot) + exponent;
    if (dot != std::string::npos) mantissa.erase(dot, 1);
    d.digits = std::move(mantissa);
    normalise(d);
    return d;
}

// Keeps the first `keep` digits, rounding half away from zero (the digits are exact, so a '5'
// as the first dropped digit is at least a half).
void roundDigits(Decimal& d, int keep) {
    if (keep >= static_cast<int>(d.digits.size())) return;
    if (keep < 0) {
        d.digits.clear();
        d.point = 0;
        return;
    }
    bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        } else {
            ++d.digits[i];
        }
    }
    if (d.digits.empty()) {
        d.point = 0;
        return;
    }
    normalise(d);
}

char digitAt(const Decimal& d, int index) {
    return index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[index] : '0';
}

std::string integerPart(const Decimal& d) {
    if (d.point <= 0) return "0";
    std::string s;
    s.reserve(d.point);
    for (int i = 0; i < d.point; ++i) s += digitAt(d, i);
    return s;
}

std::string fractionPart(const Decimal& d, int places) {
    std::string s;
    s.reserve(places);
    for (int i = 0; i < places; ++i) s += digitAt(d, d.point + i);
    return s;
}

std::string grouped(const std::string& integer) {
    std::string s;
    int n = static_cast<int>(integer.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) s += ',';
        s += integer[i];
    }
    return s;
}

std::string sign(const Decimal& d) {
    return d.negative ? "-" : "";
}

std::string exponentText(int exponent, int minDigits, char letter) {
    return fmt::format("{}{}{:0{}}", letter, exponent < 0 ? '-' : '+', std::abs(exponent), minDigits);
}

std::string fixed(Decimal d, int places, bool group) {
    roundDigits(d, d.point + places);
    std::string integer = integerPart(d);
    std::string s = sign(d) + (group ? grouped(integer) : integer);
    if (places > 0) s += "." + fractionPart(d, places);
    return s;
}

std::string scientific(Decimal d, int places, char letter) {
    roundDigits(d, places + 1);
    int exponent = d.digits.empty() ? 0 : d.point - 1;
    std::string s = sign(d) + digitAt(d, 0);
    if (places > 0) {
        s += '.';
        for (int i = 1; i <= places; ++i) s += digitAt(d, i);
    }
    return s + exponentText(exponent, 3, letter);
}

// The "G" layout of digits already rounded: fixed notation unless the exponent is below -4 or
// the number has more integer digits than `maxDigits`.
std::string general(const Decimal& d, int maxDigits, char letter) {
    if (d.digits.empty()) return d.negative ? "-0" : "0";
    int n = static_cast<int>(d.digits.size());
    int scale = d.point;
    std::string s = sign(d);
    if (scale > maxDigits || scale < -3) {
        s += d.digits[0];
        if (n > 1) s += "." + d.digits.substr(1);
        return s + exponentText(scale - 1, 2, letter);
    }
    if (scale <= 0) return s + "0." + std::string(-scale, '0') + d.digits;
    if (scale >= n) return s + d.digits + std::string(scale - n, '0');
    return s + d.digits.substr(0, scale) + "." + d.digits.substr(scale);
}

struct Standard {
    char letter = 0;  // 0: not a standard specifier
    int precision = -1;
};

// "F2", "x8", "G": one letter and up to two digits; anything longer is a custom pattern.
Standard parseStandard(std::string_view fmtSpec) {
    Standard st;
    if (fmtSpec.empty() || fmtSpec.size() > 3) return st;
    char c = fmtSpec[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return st;
    int precision = -1;
    for (std::size_t i = 1; i < fmtSpec.size(); ++i) {
        if (fmtSpec[i] < '0' || fmtSpec[i] > '9') return st;
        precision = (precision < 0 ? 0 : precision * 10) + (fmtSpec[i] - '0');
    }
    st.letter = c;
    st.precision = precision;
    return st;
}

// --- custom numeric patterns ("0.00", "#,##0", "0.##%", "'x'0") ---

struct Pattern {
    struct Token {
        enum class Type { Literal, IntDigit, Point, FracDigit } type;
        std::string text;  // literal text
    };
    std::vector<Token> tokens;
    int intPlaceholders = 0;
    int intMinDigits = 0;  // placeholders from the first integer '0' to the point
    int fracPlaceholders = 0;
    int fracMinDigits = 0;  // placeholders up to the last fraction '0'
    bool group = false;
    int scaleThousands = 0;
    int percent = 0;
};

Pattern parsePattern(std::string_view fmtSpec) {
    Pattern p;
    bool inFraction = false;
    bool seenFirstZero = false;
    int pendingCommas = 0;  // commas right after the last integer placeholder
    auto literal = [&](std::string text) {
        if (!p.tokens.empty() && p.tokens.back().type == Pattern::Token::Type::Literal)
            p.tokens.back().text += text;
        else
            p.tokens.push_back({Pattern::Token::Type::Literal, std::move(text)});
    };
    for (std::size_t i = 0; i < fmtSpec.size(); ++i) {
        char c = fmtSpec[i];
        switch (c) {
            case '0':
            case '#':
                if (pendingCommas > 0 && !inFraction) {
                    if (p.intPlaceholders > 0) p.group = true;
                    pendingCommas = 0;
                }
                if (inFraction) {
                    ++p.fracPlaceholders;
                    if (c == '0') p.fracMinDigits = p.fracPlaceholders;
                    p.tokens.push_back({Pattern::Token::Type::FracDigit, {}});
                } else {
                    ++p.intPlaceholders;
                    if (c == '0') seenFirstZero = true;
                    if (seenFirstZero) ++p.intMinDigits;
                    p.tokens.push_back({Pattern::Token::Type::IntDigit, {}});
                }
                break;
            case '.':
                if (inFraction) {
                    literal(".");
                    break;
                }
                inFraction = true;
                p.scaleThousands += pendingCommas;
                pendingCommas = 0;
                p.tokens.push_back({Pattern::Token::Type::Point, {}});
                break;
            case ',':
                if (!inFraction && p.intPlaceholders > 0) ++pendingCommas;
                break;
            case '%':
                ++p.percent;
                literal("%");
                break;
            case '\\':
                if (++i >= fmtSpec.size())
                    fail("Invalid format specifier: '" + std::string(fmtSpec) + "' ends with '\\'");
                literal(std::string(1, fmtSpec[i]));
                break;
            case '\'':
            case '"': {
                std::size_t end = fmtSpec.find(c, i + 1);
                if (end == std::string_view::npos)
                    fail("Invalid format specifier: unterminated quote in '" + std::string(fmtSpec) + "'");
                literal(std::string(fmtSpec.substr(i + 1, end - i - 1)));
                i = end;
                break;
            }
            case ';':
                fail("Unsupported format specifier: sections (';') in '" + std::string(fmtSpec) + "'");
            case 'E':
            case 'e':
                if (i + 1 < fmtSpec.size() && (fmtSpec[i + 1] == '+' || fmtSpec[i + 1] == '-' || fmtSpec[i + 1] == '0'))
                    fail("Unsupported format specifier: exponent in '" + std::string(fmtSpec) + "'");
                literal(std::string(1, c));
                break;
            default:
                literal(std::string(1, c));
                break;
        }
    }
    if (!inFraction) p.scaleThousands += pendingCommas;
    return p;
}

std::string customNumber(Decimal d, std::string_view fmtSpec) {
    Pattern p = parsePattern(fmtSpec);
    if (!d.digits.empty()) d.point += 2 * p.percent - 3 * p.scaleThousands;
    roundDigits(d, d.point + p.fracPlaceholders);

    std::string integer = d.point > 0 ? integerPart(d) : "";
    if (static_cast<int>(integer.size()) < p.intMinDigits)
        integer.insert(0, p.intMinDigits - integer.size(), '0');
    if (p.group) integer = grouped(integer);
    std::string fraction = fractionPart(d, p.fracPlaceholders);
    int shown = p.fracPlaceholders;
    while (shown > p.fracMinDigits && fraction[shown - 1] == '0') --shown;
    fraction.resize(shown);

    // Integer digits fill the placeholders from the right; the first one takes all that remain.
    std::vector<std::string> intSlots(p.intPlaceholders);
    {
        std::size_t end = integer.size();
        for (int slot = p.intPlaceholders - 1; slot >= 0; --slot) {
            if (slot == 0) {
                intSlots[0] = integer.substr(0, end);
            } else if (end > 0) {
                // A group separator travels with the digit to its right.
                std::size_t start = end - 1;
                if (start > 0 && integer[start - 1] == ',') --start;
                intSlots[slot] = integer.substr(start, end - start);
                end = start;
            }
        }
    }
    std::string out = sign(d);
    int intSlot = 0, fracSlot = 0;
    for (const auto& t : p.tokens) {
        switch (t.type) {
            case Pattern::Token::Type::Literal:
                out += t.text;
                break;
            case Pattern::Token::Type::IntDigit:
                out += intSlots[intSlot++];
                break;
            case Pattern::Token::Type::Point:
                if (!fraction.empty()) out += '.';
                break;
            case Pattern::Token::Type::FracDigit:
                if (fracSlot < static_cast<int>(fraction.size())) out += fraction[fracSlot];
                ++fracSlot;
                break;
        }
    }
    if (p.intPlaceholders == 0 && p.fracPlaceholders == 0) return out;  // only literals
    if (p.intPlaceholders == 0 && !integer.empty()) {
        // A pattern without integer placeholders still shows the integer digits before the point.
        std::size_t at = out.find('.');
        out.insert(at == std::string::npos ? out.size() : at, integer);
    }
    return out;
}

std::string integerText(bool negative, uint64_t magnitude, uint64_t twos, std::string_view fmtSpec) {
    Standard st = parseStandard(fmtSpec);
    if (fmtSpec.empty()) st.letter = 'D';
    Decimal d = fromUnsigned(magnitude, negative);
    if (!st.letter) return customNumber(d, fmtSpec);
    switch (st.letter) {
        case 'D':
        case 'd':
        case 'R':
        case 'r': {
            std::string digits = fmt::format("{}", magnitude);
            if (static_cast<int>(digits.size()) < st.precision)
                digits.insert(0, st.precision - digits.size(), '0');
            return (negative ? "-" : "") + digits;
        }
        case 'X':
        case 'x': {
            std::string digits = st.letter == 'X' ? fmt::format("{:X}", twos) : fmt::format("{:x}", twos);
            if (static_cast<int>(digits.size()) < st.precision)
                digits.insert(0, st.precision - digits.size(), '0');
            return digits;
        }
        case 'F':
        case 'f':
            return fixed(d, st.precision < 0 ? 2 : st.precision, false);
        case 'N':
        case 'n':
            return fixed(d, st.precision < 0 ? 2 : st.precision, true);
        case 'E':
        case 'e':
            return scientific(d, st.precision < 0 ? 6 : st.precision, st.letter);
        case 'G':
        case 'g': {
            if (st.precision <= 0) return (negative ? "-" : "") + fmt::format("{}", magnitude);
            roundDigits(d, st.precision);
            return general(d, st.precision, st.letter == 'G' ? 'E' : 'e');
        }
        case 'P':
        case 'p':
            if (!d.digits.empty()) d.point += 2;
            return fixed(d, st.precision < 0 ? 2 : st.precision, true) + " %";
        default:
            fail("Unsupported format specifier '" + std::string(fmtSpec) + "' for an integer");
    }
}

std::string floatText(double v, bool single, std::string_view fmtSpec) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
    Standard st = parseStandard(fmtSpec);
    if (fmtSpec.empty()) st.letter = 'G', st.precision = 0;
    if (!st.letter) {
        // Custom patterns see the value at 15 (single: 7) significant digits first, as .NET does.
        Decimal d = exactDecimal(v);
        roundDigits(d, single ? 7 : 15);
        return customNumber(std::move(d), fmtSpec);
    }
    switch (st.letter) {
        case 'F':
        case 'f':
            return fixed(exactDecimal(v), st.precision < 0 ? 2 : st.precision, false);
        case 'N':
        case 'n':
            return fixed(exactDecimal(v), st.precision < 0 ? 2 : st.precision, true);
        case 'E':
        case 'e':
            return scientific(exactDecimal(v), st.precision < 0 ? 6 : st.precision, st.letter);
        case 'P':
        case 'p': {
            Decimal d = exactDecimal(v);
            if (!d.digits.empty()) d.point += 2;
            return fixed(d, st.precision < 0 ? 2 : st.precision, true) + " %";
        }
        case 'G':
        case 'g':
        case 'R':
        case 'r': {
            char letter = st.letter == 'g' ? 'e' : 'E';
            if (st.precision <= 0 || st.letter == 'R' || st.letter == 'r') {
                Decimal d = shortestDecimal(v, single);
                int maxDigits = std::max(static_cast<int>(d.digits.size()), single ? 7 : 15);
                return general(d, maxDigits, letter);
            }
            Decimal d = exactDecimal(v);
            roundDigits(d, st.precision);
            return general(d, st.precision, letter);
        }
        case 'D':
        case 'd':
        case 'X':
        case 'x':
            fail("Invalid format specifier '" + std::string(fmtSpec) + "' for a floating-point number");
        default:
            fail("Unsupported format specifier '" + std::string(fmtSpec) + "' for a floating-point number");
    }
}

// Code points of UTF-8 text (the unit of alignment widths).
std::size_t textWidth(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

std::string FormatArg::ToString(std::string_view fmtSpec) const {
    switch (kind_) {
        case Kind::Null:
            return {};
        case Kind::Bool:
            return u_ ? "True" : "False";
        case Kind::Char:
        case Kind::Text:
            return text_;
        case Kind::Signed: {
            uint64_t magnitude = i_ < 0 ? 0 - static_cast<uint64_t>(i_) : static_cast<uint64_t>(i_);
            uint64_t mask = bits_ >= 64 ? ~uint64_t{0} : ((uint64_t{1} << bits_) - 1);
            return integerText(i_ < 0, magnitude, static_cast<uint64_t>(i_) & mask, fmtSpec);
        }
        case Kind::Unsigned:
            return integerText(false, u_, u_, fmtSpec);
        case Kind::Double:
            return floatText(d_, false, fmtSpec);
        case Kind::Float:
            return floatText(d_, true, fmtSpec);
        case Kind::Custom:
            return custom_ ? custom_(fmtSpec) : std::string();
    }
    return {};
}

std::string Format(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(format.size() + 16 * args.size());
    const std::size_t n = format.size();
    std::size_t i = 0;
    auto bad = [&](std::size_t at, const std::string& why) {
        fail(fmt::format("Invalid composite format at position {}: {} in \"{}\"", at, why, format));
    };
    while (i < n) {
        char c = format[i];
        if (c == '}') {
            if (i + 1 < n && format[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            bad(i, "unescaped '}'");
        }
        if (c != '{') {
            std::size_t next = format.find_first_of("{}", i);
            if (next == std::string_view::npos) next = n;
            out.append(format.substr(i, next - i));
            i = next;
            continue;
        }
        if (i + 1 < n && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        // Format item: '{' index [',' alignment] [':' format] '}'
        const std::size_t start = i++;
        if (i >= n || !isDigit(format[i])) bad(start, "expected an argument index after '{'");
        int index = 0;
        while (i < n && isDigit(format[i])) {
            index = index * 10 + (format[i++] - '0');
            if (index >= kMaxIndex) bad(start, "argument index too large");
        }
        while (i < n && format[i] == ' ') ++i;
        int width = 0;
        bool left = false;
        if (i < n && format[i] == ',') {
            ++i;
            while (i < n && format[i] == ' ') ++i;
            if (i < n && format[i] == '-') {
                left = true;
                ++i;
            }
            if (i >= n || !isDigit(format[i])) bad(start, "expected an alignment after ','");
            while (i < n && isDigit(format[i])) {
                width = width * 10 + (format[i++] - '0');
                if (width >= kMaxWidth) bad(start, "alignment too large");
            }
            while (i < n && format[i] == ' ') ++i;
        }
        std::string_view fmtSpec;
        if (i < n && format[i] == ':') {
            std::size_t specStart = ++i;
            while (i < n && format[i] != '}') {
                if (format[i] == '{') bad(i, "'{' inside a value format");
                ++i;
            }
            fmtSpec = format.substr(specStart, i - specStart);
        }
        if (i >= n || format[i] != '}') bad(start, "unclosed format item");
        ++i;
        if (index >= static_cast<int>(args.size()))
            fail(fmt::format("Format item {{{}}} at position {} has no argument ({} given) in \"{}\"", index,
                             start, args.size(), format));
        std::string text = args[index].ToString(fmtSpec);
        std::size_t w = textWidth(text);
        if (static_cast<std::size_t>(width) > w && !left) out.append(width - w, ' ');
        out += text;
        if (static_cast<std::size_t>(width) > w && left) out.append(width - w, ' ');
    }
    return out;
}

double RoundHalfToEven(double value) {
    if (!std::isfinite(value)) return value;
    double r = std::round(value);  // halves away from zero
    if (std::fabs(value - std::trunc(value)) == 0.5) r = 2.0 * std::round(value / 2.0);
    return r;
}

}  // namespace RAZoro::Orbit::Tools::Strings
