#include "utility/systems/Guid.h"

#include <openssl/rand.h>

#include <new>

#include "utility/strings/Errors.h"
#include "utility/strings/Text.h"

namespace RAZoro::Orbit::Tools {
namespace {

// Text position of each byte: the first three groups are written most significant byte first.
constexpr int kTextOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

[[noreturn]] void bad() {
    throw FormatException(
        "Guid should contain 32 digits with 4 dashes (xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx).");
}

}  // namespace

Guid Guid::NewGuid() {
    Bytes b;
    if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) throw std::bad_alloc();
    b[7] = static_cast<uint8_t>((b[7] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Guid(b);
}

Guid Guid::Parse(std::string_view text) {
    std::string_view s = Strings::TrimWhiteSpace(text);
    if (s.size() == 38 && ((s.front() == '{' && s.back() == '}') || (s.front() == '(' && s.back() == ')')))
        s = s.substr(1, 36);
    std::string digits;
    if (s.size() == 36) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            if (dash != (s[i] == '-')) bad();
            if (!dash) digits += s[i];
        }
    } else if (s.size() == 32) {
        digits = s;
    } else {
        bad();
    }
    Bytes b{};
    for (int i = 0; i < 16; ++i) {
        const int hi = hexValue(digits[2 * i]), lo = hexValue(digits[2 * i + 1]);
        if (hi < 0 || lo < 0) bad();
        b[kTextOrder[i]] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return Guid(b);
}

std::optional<Guid> Guid::TryParse(std::string_view text) {
    try {
        return Parse(text);
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

std::string Guid::ToString(std::string_view format) const {
    static constexpr char kHex[] = "0123456789abcdef";
    const bool dashes =
        format == "D" || format == "d" || format == "B" || format == "b" || format == "P" || format == "p";
    if (!dashes && format != "N" && format != "n")
        throw FormatException(
            "Format string can be only \"D\", \"d\", \"N\", \"n\", \"P\", \"p\", \"B\" or \"b\".");
    std::string out;
    if (format == "B" || format == "b") out += '{';
    if (format == "P" || format == "p") out += '(';
    for (int i = 0; i < 16; ++i) {
        if (dashes && (i == 4 || i == 6 || i == 8 || i == 10)) out += '-';
        const uint8_t x = b_[kTextOrder[i]];
        out += kHex[x >> 4];
        out += kHex[x & 15];
    }
    if (format == "B" || format == "b") out += '}';
    if (format == "P" || format == "p") out += ')';
    return out;
}

}  // namespace RAZoro::Orbit::Tools
