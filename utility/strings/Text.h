#pragma once
// Small text helpers with the invariant-culture rules the client's data files are written for:
// white space as .NET trims it, ASCII case folding, and number parsing that accepts surrounding
// white space and a sign but nothing else.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace RAZoro::Orbit::Tools::Strings {

// Removes leading and trailing white space: ASCII white space and the Unicode spaces (no-break,
// ideographic, en/em spaces, line and paragraph separators) of UTF-8 text.
std::string_view TrimWhiteSpace(std::string_view text);
std::string_view TrimStartWhiteSpace(std::string_view text);
std::string_view TrimEndWhiteSpace(std::string_view text);

// ASCII-only case folding, independent of the locale.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
std::string ToLowerInvariant(std::string_view text);

// Splits at every separator, keeping empty pieces ("a,,b" -> "a", "", "b"; "" -> one empty piece).
std::vector<std::string> Split(std::string_view text, char separator);
// Every occurrence of `from` replaced by `to`, left to right.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// Decimal integers with optional surrounding white space and sign; none on anything else or overflow.
std::optional<int32_t> TryParseInt32(std::string_view text);
std::optional<uint32_t> TryParseUInt32(std::string_view text);
std::optional<int64_t> TryParseInt64(std::string_view text);
// Invariant decimal or exponent notation ("1.5", "-.5", "2e3"), "NaN", "Infinity", "-Infinity";
// magnitudes beyond the type's range read as infinity, as .NET reads them.
std::optional<float> TryParseFloat(std::string_view text);
std::optional<double> TryParseDouble(std::string_view text);

// Appends the UTF-8 form of a code point; one past U+10FFFF appends U+FFFD.
void AppendUtf8(std::string& out, char32_t cp);
// Reads the code point that starts at `at`: its length in bytes, or 0 when the bytes there are not
// well-formed UTF-8 (a stray or missing continuation byte, an overlong form, a surrogate, a value
// past U+10FFFF, a sequence cut off by the end).
std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t& cp);
// Whether the whole text is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

}  // namespace RAZoro::Orbit::Tools::Strings
