#include "utility/strings/Utf.h"

#include "utility/strings/Text.h"

namespace RAZoro::Orbit::Tools::Strings {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isSurrogate(char32_t cp) {
    return cp >= 0xD800 && cp <= 0xDFFF;
}

// Calls fn(cp) for every code point of the UTF-8 text; malformed bytes give U+FFFD one byte at a time.
template <class Fn>
void eachCodePoint(std::string_view text, Fn fn) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        const std::size_t len = DecodeUtf8(text, i, cp);
        if (len == 0) {
            fn(kReplacement);
            ++i;
        } else {
            fn(cp);
            i += len;
        }
    }
}

void appendUtf16(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
        out += static_cast<char16_t>(cp);
    }
}

// Joins surrogate pairs of a UTF-16 unit sequence; unit(i) reads unit i of n.
template <class Unit>
std::string utf16Units(std::size_t n, Unit unit) {
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        char32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n) {
            const char32_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, isSurrogate(cp) ? kReplacement : cp);
    }
    return out;
}

void putUnit(std::string& out, uint32_t v, int bytes, ByteOrder order) {
    for (int k = 0; k < bytes; ++k) {
        const int shift = order == ByteOrder::LittleEndian ? 8 * k : 8 * (bytes - 1 - k);
        out += static_cast<char>((v >> shift) & 0xFF);
    }
}

uint32_t getUnit(std::string_view b, std::size_t at, int bytes, ByteOrder order) {
    uint32_t v = 0;
    for (int k = 0; k < bytes; ++k) {
        const auto byte =
            static_cast<unsigned char>(b[at + (order == ByteOrder::LittleEndian ? bytes - 1 - k : k)]);
        v = (v << 8) | byte;
    }
    return v;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    eachCodePoint(text, [&](char32_t cp) { appendUtf16(out, cp); });
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    return utf16Units(text.size(), [&](std::size_t i) { return char32_t(text[i]); });
}

std::u32string Utf8ToUtf32(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    eachCodePoint(text, [&](char32_t cp) { out += cp; });
    return out;
}

std::string Utf32ToUtf8(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) AppendUtf8(out, (isSurrogate(cp) || cp > 0x10FFFF) ? kReplacement : cp);
    return out;
}

std::string EncodeUtf16Bytes(std::string_view utf8, ByteOrder order) {
    std::string out;
    out.reserve(utf8.size() * 2);
    for (char16_t u : Utf8ToUtf16(utf8)) putUnit(out, u, 2, order);
    return out;
}

std::string EncodeUtf32Bytes(std::string_view utf8, ByteOrder order) {
    std::string out;
    out.reserve(utf8.size() * 4);
    eachCodePoint(utf8, [&](char32_t cp) { putUnit(out, cp, 4, order); });
    return out;
}

std::string DecodeUtf16Bytes(std::string_view bytes, ByteOrder order) {
    std::string out = utf16Units(bytes.size() / 2,
                                 [&](std::size_t i) { return char32_t(getUnit(bytes, 2 * i, 2, order)); });
    if (bytes.size() % 2) AppendUtf8(out, kReplacement);
    return out;
}

std::string DecodeUtf32Bytes(std::string_view bytes, ByteOrder order) {
    std::string out;
    out.reserve(bytes.size() / 4);
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        const char32_t cp = getUnit(bytes, i, 4, order);
        AppendUtf8(out, (isSurrogate(cp) || cp > 0x10FFFF) ? kReplacement : cp);
    }
    if (bytes.size() % 4) AppendUtf8(out, kReplacement);
    return out;
}

std::string EncodeAscii(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    eachCodePoint(utf8, [&](char32_t cp) { out += cp < 0x80 ? static_cast<char>(cp) : '?'; });
    return out;
}

}  // namespace RAZoro::Orbit::Tools::Strings
