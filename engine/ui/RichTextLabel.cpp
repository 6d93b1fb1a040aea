/*
 * Parses marked-up text into shown characters and link ranges, lays the characters out on a fixed
 * grid, and finds the link under a screen point. setText builds both lists in one pass, and links
 * refer to characters by index. characterRects returns one rectangle per character in the same
 * order, so the hit test can use a link's indices on it directly. The layout is computed anew on
 * each call.
 */
#include "engine/ui/RichTextLabel.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

ENGINE_REGISTER_COMPONENT(RichTextLabel);

namespace {
// Reads the length from the lead byte alone: 0xC3 gives 2, 0xE2 gives 3. A stray continuation byte
// (0x80 to 0xBF) counts as one character, so the parser still moves on.
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// The id of a link opening tag's body (link="id", link='id' or link=id).
std::string linkId(std::string_view body) {
    // Skips the five characters of "link=", which the caller has already matched.
    std::string_view value = body.substr(5);
    // The size check keeps a lone quote from being taken as both the opening and the closing one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}
}  // namespace

void RichTextLabel::setText(std::string text) {
    text_ = std::move(text);
    characters_.clear();
    links_.clear();
    // Index of the link still open, or -1. Closing it sets its length to the characters shown
    // since it began: in a<link=x>bc</link>d the link starts at 1 and covers 3 - 1 = 2.
    int open = -1;
    auto close = [&] {
        if (open < 0) return;
        links_[static_cast<std::size_t>(open)].linkTextLength =
            static_cast<int>(characters_.size()) -
            links_[static_cast<std::size_t>(open)].linkTextfirstCharacterIndex;
        open = -1;
    };
    // Views the member, not the parameter, whose content has been moved away.
    const std::string_view s = text_;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '<') {
            const std::size_t end = s.find('>', i + 1);
            if (end != std::string_view::npos) {
                const std::string_view body = s.substr(i + 1, end - i - 1);
                if (body.starts_with("link=")) {
                    // Ends the previous link before the new one is added, while its index is still
                    // the one held in open.
                    close();
                    links_.push_back({linkId(body), static_cast<int>(characters_.size()), 0});
                    open = static_cast<int>(links_.size()) - 1;
                } else if (body == "/link") {
                    close();
                }
                i = end + 1;
                continue;
            }
        }
        // Text cut off in the middle of a sequence yields a shorter last character instead of a
        // count past the end.
        const std::size_t n = std::min(sequenceLength(static_cast<unsigned char>(s[i])), s.size() - i);
        characters_.emplace_back(s.substr(i, n));
        i += n;
    }
    close();
}

std::vector<Rect> RichTextLabel::characterRects() const {
    Rect area;
    if (const auto* rt = gameObject()->GetComponent<RectTransform>()) area = rt->rect();
    const float top = area.y + area.height;
    const float right = area.x + area.width;
    std::vector<Rect> rects;
    rects.reserve(characters_.size());
    float x = area.x;
    int line = 0;
    for (const auto& c : characters_) {
        const bool lineBreak = c == "\n";
        // The x > area.x test lets the first character of a line stay even when it is wider than
        // the area. With a width of 50 starting at -25 and an advance of 20, the third character
        // would end at 35, past 25, and wraps.
        if (!lineBreak && area.width > 0 && x > area.x && x + characterAdvance > right) {
            x = area.x;
            ++line;
        }
        // A line break gets a rectangle too, which keeps the indices aligned with the characters.
        // y is the lower edge, hence line + 1.
        rects.push_back({x, top - static_cast<float>(line + 1) * lineHeight, lineBreak ? 0 : characterAdvance,
                         lineHeight});
        if (lineBreak) {
            x = area.x;
            ++line;
        } else {
            x += characterAdvance;
        }
    }
    return rects;
}

int RichTextUtilities::FindIntersectingLink(const RichTextLabel* label, Vector2 screenPoint,
                                            const Camera* camera) {
    if (!label) return -1;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(
            label->gameObject()->GetComponent<RectTransform>(), screenPoint, camera, local))
        return -1;
    const auto& links = label->linkInfo();
    const std::vector<Rect> rects = label->characterRects();
    for (std::size_t l = 0; l < links.size(); ++l) {
        const int first = links[l].linkTextfirstCharacterIndex;
        // Testing character by character lets a link that wraps over lines match only where its
        // text is drawn. The half-open bounds give a shared edge to just one neighbour.
        for (int c = first; c < first + links[l].linkTextLength; ++c) {
            const Rect& r = rects[static_cast<std::size_t>(c)];
            if (local.x >= r.x && local.x < r.x + r.width && local.y >= r.y && local.y < r.y + r.height)
                return static_cast<int>(l);
        }
    }
    return -1;
}

}  // namespace engine::ui
