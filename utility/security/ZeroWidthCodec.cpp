#include "utility/security/ZeroWidthCodec.h"

#include <optional>

#include "utility/strings/Utf.h"

namespace RAZoro::Orbit::Tools::Security {

namespace {

constexpr char16_t kZero = u'\u200B';
constexpr char16_t kOne = u'\u200C';
constexpr char16_t kJoiner = u'\u200D';
constexpr char16_t kWordJoiner = u'\u2060';
constexpr char16_t kMark = u'\uFEFF';

// The bits of the UTF-8 bytes of `text`, most significant first, `separator` between bytes.
std::u16string bits(const std::string& text, char16_t separator) {
    std::u16string out;
    out.reserve(text.size() * 9);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0) out += separator;
        const auto byte = static_cast<uint8_t>(text[i]);
        for (int b = 7; b >= 0; --b) out += (byte >> b) & 1 ? kOne : kZero;
    }
    return out;
}

bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The bytes of a bit text whose pieces are separated by anything but a bit; nullopt for an empty
// piece or one above 255.
std::optional<std::string> bytesOf(std::u16string_view text) {
    std::string out;
    int value = 0;
    std::size_t digits = 0;  // a long piece of leading zeros is still one byte
    const auto close = [&] {
        if (digits == 0 || value > 255) return false;
        out += static_cast<char>(value);
        value = 0;
        digits = 0;
        return true;
    };
    for (char16_t c : text) {
        // The digits themselves read as bits too, as the zero-width ones become them.
        const bool zero = c == kZero || c == u'0', one = c == kOne || c == u'1';
        if (zero || one) {
            value = value * 2 + (one ? 1 : 0);
            if (value > 255) return std::nullopt;
            ++digits;
        } else if (!close()) {
            return std::nullopt;
        }
    }
    if (!close()) return std::nullopt;
    return out;
}

}  // namespace

std::string ZeroWidthCodec::Encrypt(const std::string& pub, const std::string& hidden) {
    std::u16string cover = Strings::Utf8ToUtf16(pub);
    if (cover.empty()) return {};
    const std::u16string block = kMark + bits(hidden, kWordJoiner) + kMark;
    if (cover.size() == 1) return pub + Strings::Utf16ToUtf8(block);
    std::size_t at = cover.size() / 2;
    // Splitting a surrogate pair would corrupt the character it encodes.
    if (isLowSurrogate(cover[at])) ++at;
    cover.insert(at, block);
    return Strings::Utf16ToUtf8(cover);
}

std::string ZeroWidthCodec::Decrypt(const std::string& pub) {
    const std::u16string text = Strings::Utf8ToUtf16(pub);
    std::u16string_view part = text;
    if (const auto first = text.find(kMark); first != std::u16string::npos) {
        part = part.substr(first + 1);
        if (const auto second = part.find(kMark); second != std::u16string_view::npos)
            part = part.substr(0, second);
    }
    const auto bytes = bytesOf(part);
    if (!bytes) return MissText;
    const std::u16string decoded = Strings::Utf8ToUtf16(*bytes);
    if (decoded.size() < 2) return MissText;
    return Strings::Utf16ToUtf8(decoded);
}

std::string ZeroWidthCodec::Encode(const std::string& str) {
    return Strings::Utf16ToUtf8(bits(str, kJoiner));
}

}  // namespace RAZoro::Orbit::Tools::Security
