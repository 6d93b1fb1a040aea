/*
 * Converts colours to and from hex digits and takes rich-text colour tags out of a string. Parsing
 * works on UTF-16 units: the public methods convert from UTF-8 first and hand the units to
 * parseHex, which the tag parser uses as well. Encoding goes through the packed integer of
 * MathUtils::ColorToInt. ParseColor first collects the opening tags, then looks for the closing
 * ones in what is left.
 */
#include "client/core/helpers/ColorUtils.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "client/core/helpers/MathUtils.h"
#include "client/core/helpers/StringUtils.h"
#include "utility/strings/Format.h"

namespace ROZazuvi {

namespace Strings = RAZoro::Orbit::Tools::Strings;

namespace {

constexpr float kByteToUnit = 0.003921569f;
constexpr std::u16string_view kOpenTagHead = u"<color=#";
constexpr std::u16string_view kCloseTag = u"</color>";

// Reads two digits without a bounds check, so the caller must know that at + 1 is inside the text.
// "80" gives 8 * 16 + 0 = 128, about 0.502.
float channel(std::u16string_view text, std::size_t at) {
    return static_cast<float>(MathUtils::HexToDecimal(text[at]) * 16 +
                              MathUtils::HexToDecimal(text[at + 1])) *
           kByteToUnit;
}

engine::Color parseHex(std::u16string_view text, int offset, bool withAlpha) {
    // The sign is tested before the cast, as a negative offset would turn into a huge unsigned
    // one.
    if (offset < 0 || text.size() < static_cast<std::size_t>(offset) + 6)
        throw std::invalid_argument("hex colour needs six characters from the offset");
    const auto at = static_cast<std::size_t>(offset);
    engine::Color c{channel(text, at), channel(text, at + 2), channel(text, at + 4), 1.0f};
    // Alpha needs both of its digits: with offset 0, seven characters still give alpha 1 and eight
    // are needed to read it.
    if (withAlpha && at + 7 < text.size()) c.a = channel(text, at + 6);
    return c;
}

// Wider than hex on purpose of the tag pattern: a tag with letters past F still counts as a tag.
bool isAsciiAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

struct OpenTag {
    std::size_t index;
    std::size_t length;
    // A view into the searched text, which must outlive the tag.
    std::u16string_view digits;
};

// Matches of "<color=#([0-9a-zA-Z]+)>", left to right.
std::vector<OpenTag> openTags(std::u16string_view text) {
    std::vector<OpenTag> tags;
    for (std::size_t from = 0;;) {
        std::size_t at = text.find(kOpenTagHead, from);
        if (at == std::u16string_view::npos) break;
        std::size_t end = at + kOpenTagHead.size();
        while (end < text.size() && isAsciiAlnum(text[end])) ++end;
        std::size_t digits = end - (at + kOpenTagHead.size());
        if (digits > 0 && end < text.size() && text[end] == u'>') {
            tags.push_back({at, end + 1 - at, text.substr(at + kOpenTagHead.size(), digits)});
            from = end + 1;
        } else {
            // A failed match resumes one unit further on, so a complete tag that starts inside a
            // broken one is still found.
            from = at + 1;
        }
    }
    return tags;
}

}  // namespace

std::string ColorUtils::GetColorString(const engine::Color32& color) {
    return Strings::Format("{0:X2}{1:X2}{2:X2}{3:X2}", color.r, color.g, color.b, color.a);
}

engine::Color ColorUtils::ParseColorRGBA(std::string_view text, int offset) {
    return parseHex(RAZoro::Orbit::Tools::Strings::Utf8ToUtf16(text), offset, true);
}

engine::Color ColorUtils::ParseColorRGB(std::string_view text, int offset) {
    return parseHex(RAZoro::Orbit::Tools::Strings::Utf8ToUtf16(text), offset, false);
}

float ColorUtils::ParseAlpha(std::string_view text, int index) {
    std::u16string units = RAZoro::Orbit::Tools::Strings::Utf8ToUtf16(text);
    if (index < 0 || units.size() < static_cast<std::size_t>(index) + 2)
        throw std::invalid_argument("alpha needs two hex digits at the index");
    int byte = MathUtils::HexToDecimal(units[index]) * 16 + MathUtils::HexToDecimal(units[index + 1]);
    return std::clamp(static_cast<float>(byte) / 255.0f, 0.0f, 1.0f);
}

std::string ColorUtils::EncodeAlpha(float a) {
    double rounded = Strings::RoundHalfToEven(static_cast<double>(a * 255.0f));
    // The clamp comes before the cast because converting an out-of-range double to int is
    // undefined; NaN would pass through the clamp and is caught first. An alpha of 0.5 gives
    // 127.5, rounds to 128 and is written as "80".
    int byte = std::isnan(rounded) ? 0 : static_cast<int>(std::clamp(rounded, 0.0, 255.0));
    return MathUtils::DecimalToHex8(byte);
}

std::string ColorUtils::EncodeColor(const engine::Color& c) {
    return MathUtils::DecimalToHex32(MathUtils::ColorToInt(c));
}

std::string ColorUtils::EncodeColorRGB(const engine::Color& c) {
    return MathUtils::DecimalToHex24(
        static_cast<int>(static_cast<std::uint32_t>(MathUtils::ColorToInt(c)) >> 8));
}

std::string ColorUtils::EncodeColor(std::string_view text, const engine::Color& c) {
    return GetHtmlColorStart(c) + std::string(text) + GetHtmlColorEnd();
}

std::string ColorUtils::GetHtmlColorStart(const engine::Color& c) {
    return "<color=#" + EncodeColor(c) + ">";
}

std::string ColorUtils::ParseColor(std::string_view text, std::vector<engine::Color>& colors,
                                   std::vector<int>& starts, std::vector<int>& ends, bool trimColor) {
    colors.clear();
    starts.clear();
    ends.clear();
    std::u16string source = RAZoro::Orbit::Tools::Strings::Utf8ToUtf16(text);

    std::vector<OpenTag> tags = openTags(source);
    std::size_t shift = 0;
    for (const OpenTag& tag : tags) {
        // The tag pattern accepts a run of any length, but parseHex throws on fewer than six
        // digits, so a tag like "<color=#fff>" ends the whole call.
        colors.push_back(parseHex(tag.digits, 0, true));
        starts.push_back(static_cast<int>(tag.index - shift));
        // Counts the closing tag along with the opening one, assuming each span closes before the
        // next opens. With two spans "ab" and "cd" of eight digits each, the second tag sits at 27
        // and 17 + 8 units are gone, so its start is 2.
        if (trimColor) shift += tag.length + kCloseTag.size();
    }

    std::u16string rest;
    if (trimColor) {
        std::size_t from = 0;
        for (const OpenTag& tag : tags) {
            rest.append(source, from, tag.index - from);
            from = tag.index + tag.length;
        }
        rest.append(source, from);
    } else {
        rest = source;
    }

    std::u16string plain;
    shift = 0;
    std::size_t from = 0;
    for (std::size_t at; (at = rest.find(kCloseTag, from)) != std::u16string::npos;
         from = at + kCloseTag.size()) {
        // When trimming, the opening tags are already out of rest, so only earlier closing tags
        // are subtracted. For "ab</color>cd</color>" the ends are 2 and 12 - 8 = 4, each one past
        // the last unit of its span.
        ends.push_back(static_cast<int>(at - shift));
        if (trimColor) {
            shift += kCloseTag.size();
            plain.append(rest, from, at - from);
        }
    }
    if (!trimColor) return std::string(text);
    plain.append(rest, from);
    return RAZoro::Orbit::Tools::Strings::Utf16ToUtf8(plain);
}

}  // namespace ROZazuvi
