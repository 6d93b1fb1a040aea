#pragma once
// Composite formatting in the .NET style the client's texts are written in ("{0}", "{1,-8}",
// "{2:D3}", "{3:F2}", "{{" and "}}"), always with the invariant culture. Digits come from {fmt};
// this layer only lays them out the way those texts expect.
//
//   Format("[{0:D3}ms][{1:D2}/{2:D2}]", 7, 3, 9)      -> "[007ms][03/09]"
//   Format("({0:F2}, {1:F2}, {2:F2})", 1.f, .5f, -2.f) -> "(1.00, 0.50, -2.00)"
//   ToString(255, "X2")                               -> "FF"
//
// Value formats: standard numeric specifiers D, X, F, N, E, G, P, R (upper or lower case, with an
// optional precision of one or two digits) and custom numeric patterns made of "0", "#", ".", ",", "%",
// quoted literals and "\" escapes (no ";" sections, no exponents). Texts, booleans ("True" /
// "False"), characters and nulls ignore the value format, as they do in .NET. Standard formats
// round half away from zero on the exact binary value (0.125 "F2" -> "0.13", 1.005 "F2" -> "1.00");
// custom patterns first take the value to 15 significant digits (7 for floats), as .NET does, so
// 1.005 "0.00" -> "1.01". RoundHalfToEven is the other rounding rule.
//
// Other types take part by specialising Formatter<T>:
//   template <> struct Formatter<Date> { static std::string format(const Date&, std::string_view fmtSpec); };
#include <concepts>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "utility/strings/Errors.h"

namespace RAZoro::Orbit::Tools::Strings {

// A malformed composite format or value format, or an argument index out of range: the library's
// format kind.
using FormatException = Tools::FormatException;

template <class T>
struct Formatter;  // specialise for types of your own

template <class T>
concept CustomFormattable = requires(const T& v, std::string_view fmtSpec) {
    { Formatter<T>::format(v, fmtSpec) } -> std::convertible_to<std::string>;
};

// One argument of a composite format; owns its value.
class FormatArg {
public:
    enum class Kind { Null, Bool, Char, Signed, Unsigned, Double, Float, Text, Custom };

    FormatArg() = default;
    FormatArg(std::nullptr_t) {}
    FormatArg(bool v) : kind_(Kind::Bool), u_(v) {}
    FormatArg(char v) : kind_(Kind::Char), text_(1, v) {}
    template <std::signed_integral T>
    requires(!std::same_as<T, char>) FormatArg(T v) : kind_(Kind::Signed), bits_(sizeof(T) * 8), i_(v) {}
    template <std::unsigned_integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) FormatArg(T v)
        : kind_(Kind::Unsigned), bits_(sizeof(T) * 8), u_(v) {}
    FormatArg(double v) : kind_(Kind::Double), d_(v) {}
    FormatArg(float v) : kind_(Kind::Float), d_(v) {}
    FormatArg(const char* v) : kind_(v ? Kind::Text : Kind::Null), text_(v ? v : "") {}
    FormatArg(std::string_view v) : kind_(Kind::Text), text_(v) {}
    FormatArg(const std::string& v) : kind_(Kind::Text), text_(v) {}
    FormatArg(std::string&& v) : kind_(Kind::Text), text_(std::move(v)) {}
    template <CustomFormattable T>
    FormatArg(const T& v)
        : kind_(Kind::Custom),
          custom_([v](std::string_view fmtSpec) { return std::string(Formatter<T>::format(v, fmtSpec)); }) {}

    // A value that formats itself from the value format.
    static FormatArg custom(std::function<std::string(std::string_view fmtSpec)> fn) {
        FormatArg a;
        a.kind_ = Kind::Custom;
        a.custom_ = std::move(fn);
        return a;
    }

    Kind kind() const { return kind_; }
    // The value's text for a value format (empty: the default text). Throws FormatException.
    std::string ToString(std::string_view fmtSpec = {}) const;

private:
    Kind kind_ = Kind::Null;
    int bits_ = 0;  // width of the integer type, for two's-complement hex
    int64_t i_ = 0;
    uint64_t u_ = 0;
    double d_ = 0;
    std::string text_;
    std::function<std::string(std::string_view)> custom_;
};

// Replaces the format items of `format` by the arguments. Throws FormatException.
std::string Format(std::string_view format, std::span<const FormatArg> args);

template <class... A>
requires(sizeof...(A) != 1 || (!std::is_convertible_v<A, std::span<const FormatArg>> && ...)) std::string
    Format(std::string_view format, const A&... args) {
    if constexpr (sizeof...(A) == 0) {
        return Format(format, std::span<const FormatArg>{});
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return Format(format, std::span<const FormatArg>(list));
    }
}

// The text of one value, as value.ToString(fmtSpec) with the invariant culture.
template <class T>
std::string ToString(const T& value, std::string_view fmtSpec = {}) {
    return FormatArg(value).ToString(fmtSpec);
}

// Rounds to the nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double RoundHalfToEven(double value);

}  // namespace RAZoro::Orbit::Tools::Strings
