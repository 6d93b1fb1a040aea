#pragma once
// Text helpers: concatenation, detection of Chinese characters, trimming, vector parsing, the text
// form of a list, and rich-text tags. Texts are UTF-8; positions and lengths count UTF-16 code
// units, as the scripts and the rich-text labels count them.
#include <fmt/format.h>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/Math.h"
#include "utility/strings/Format.h"
#include "utility/strings/TypeTraits.h"
#include "utility/strings/Utf.h"

namespace ROZazuvi {

namespace detail {

using RAZoro::Orbit::Tools::detail::IsOptional;
using RAZoro::Orbit::Tools::detail::IsSmartPointer;

// Appends the text of `value`; false, with nothing appended, for a null value (null pointer, empty
// optional or smart pointer, nullptr).
template <class T>
bool appendText(std::string& out, const T& value) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, std::nullptr_t>) {
        return false;
    } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
        if (!value) return false;
        out += value;
    } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
        out += std::string_view(value);
    } else if constexpr (std::is_arithmetic_v<U>) {
        // Booleans, characters and numbers as the scripts' side prints them ("True", "0.1").
        out += RAZoro::Orbit::Tools::Strings::ToString(value);
    } else if constexpr (std::is_same_v<U, engine::Vector3> || std::is_same_v<U, engine::Vector2>) {
        out += engine::toString(value);
    } else if constexpr (IsOptional<U>::value || IsSmartPointer<U>::value || std::is_pointer_v<U>) {
        if (!value) return false;
        return appendText(out, *value);
    } else {
        static_assert(fmt::is_formattable<U>::value, "no text form for this type");
        out += fmt::format("{}", value);
    }
    return true;
}

}  // namespace detail

class StringUtils {
public:
    // The builder ConcatString reuses; one per thread, so concurrent callers never share it.
    static inline thread_local std::string msStringBuilder;

    // Each value's text in order; a null value adds nothing.
    template <class... Values>
    static std::string ConcatString(const Values&... values) {
        msStringBuilder.clear();
        (detail::appendText(msStringBuilder, values), ...);
        return msStringBuilder;
    }

    // True when a UTF-16 code unit lies in U+4E00..U+9FFF. With showLog, each character in
    // U+4E00..U+9FA5 is first written to the engine's error log, one line each.
    static bool ContainsChinese(std::string_view input, bool showLog = false);

    // Removes one `subString` from the start (or end) of `fullString` when it is there; equal texts
    // give empty text, and an empty or longer `subString` leaves `fullString` unchanged.
    static std::string TrimSubString(std::string_view fullString, std::string_view subString, bool fromStart);

    // "x,y[,z]", optionally in parentheses. Never fails: bad parts read 0 and log an error line.
    static engine::Vector3 GetVector(std::string_view input);

    // "3 : [a, b, c]". A null item is an invalid argument.
    template <class List>
    static std::string ListToString(const List& list) {
        auto count = static_cast<std::int64_t>(std::distance(std::begin(list), std::end(list)));
        std::string out = RAZoro::Orbit::Tools::Strings::Format("{0} : [", count);
        bool first = true;
        for (const auto& item : list) {
            if (!first) out += ", ";
            first = false;
            if (!detail::appendText(out, item))
                throw std::invalid_argument("ListToString: the list holds a null item");
        }
        out += "]";
        return out;
    }

    // The text without any tag matching "</?(\w+)[^>]*>".
    static std::string TrimRichText(std::string_view text);
    // The first `end` visible code units, with every tag that starts inside the kept text, or right
    // where it ends, kept whole; closing tags after the cut are not added. A negative `end` is an
    // invalid argument. A character of two code units cut in half is dropped whole.
    static std::string TruncateRichText(std::string_view text, int end);
};

}  // namespace ROZazuvi
