#pragma once
// Colours to and from hex text ("RRGGBB" or "RRGGBBAA", no '#', upper case out) and the rich-text
// colour tags "<color=#RRGGBBAA>" ... "</color>". Offsets and positions count UTF-16 code units.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace ROZazuvi {

class ColorUtils {
public:
    // Eight upper-case hex digits r, g, b, a.
    static std::string GetColorString(const engine::Color32& color);

    // Six digits from `offset` give r, g, b; two more, when present, give alpha (else 1). Fewer
    // than six characters from `offset` is an invalid argument; non-hex characters read as 15.
    static engine::Color ParseColor(std::string_view text) { return ParseColorRGBA(text, 0); }
    static engine::Color ParseColorRGBA(std::string_view text, int offset = 0);
    // As ParseColorRGBA with alpha always 1.
    static engine::Color ParseColorRGB(std::string_view text, int offset = 0);
    // The two digits at `index` as 0..1.
    static float ParseAlpha(std::string_view text, int index);

    // a × 255 to the nearest integer (halves to even), clamped to 0..255, as two digits.
    static std::string EncodeAlpha(float a);
    // Eight digits r, g, b, a.
    static std::string EncodeColor(const engine::Color& c);
    static std::string EncodeColorRGBA(const engine::Color& c) { return EncodeColor(c); }
    // Six digits r, g, b.
    static std::string EncodeColorRGB(const engine::Color& c);
    // `text` wrapped in a colour tag.
    static std::string EncodeColor(std::string_view text, const engine::Color& c);
    static std::string GetHtmlColorStart(const engine::Color& c);
    static std::string GetHtmlColorEnd() { return "</color>"; }

    // Finds the colour tags of `text`: their colours, the positions of the opening tags (`starts`)
    // and of the closing tags (`ends`). With trimColor the tags are removed from the result and,
    // for spans that follow one another, the positions are those of each span's text in it;
    // without it the text comes back unchanged with the raw tag positions.
    static std::string ParseColor(std::string_view text, std::vector<engine::Color>& colors,
                                  std::vector<int>& starts, std::vector<int>& ends, bool trimColor = false);
};

}  // namespace ROZazuvi
