#pragma once
// A label of the rich-text label renderer, headless: it keeps its text, the characters it shows (the
// markup taken out) and the links marked with <link="id">…</link>, and lays the characters out with a
// fixed advance, left to right from the top left of its rectangle, wrapping at the rectangle's width —
// enough to tell which link a screen point falls on.
//
//   label->setText(R"(Read the <link="https://example.org/rules">rules</link>.)");
//   int index = RichTextUtilities::FindIntersectingLink(label, pointer, camera);
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace engine {
class Camera;
}

namespace engine::ui {

struct TextLinkInfo {
    std::string linkId;
    // The shown characters the link covers: the first one's index and how many.
    int linkTextfirstCharacterIndex = 0;
    int linkTextLength = 0;
    const std::string& GetLinkID() const { return linkId; }
};

class RichTextLabel : public Behaviour {
public:
    const std::string& text() const { return text_; }
    // Any other tag (<b>, <color=…>) is markup and not shown; a '<' without a closing '>' is shown. A
    // link opened inside another ends that one; one left open ends with the text.
    void setText(std::string text);

    // The shown characters, one UTF-8 sequence each.
    const std::vector<std::string>& characters() const { return characters_; }
    const std::vector<TextLinkInfo>& linkInfo() const { return links_; }

    // Advance per character and line height, in the rectangle's local units.
    float characterAdvance = 20;
    float lineHeight = 40;

    // Where each shown character is drawn, in the local units of the object's rectangle (of a rectangle
    // of no size at the origin without one: no wrapping then); a line break has no width.
    std::vector<Rect> characterRects() const;

    ENGINE_CLONEABLE(RichTextLabel)

private:
    std::string text_;
    std::vector<std::string> characters_;
    std::vector<TextLinkInfo> links_;
};

class RichTextUtilities {
public:
    // The index in the label's link infos of the link drawn under the screen point as the camera sees
    // it (null: a screen overlay), or -1.
    static int FindIntersectingLink(const RichTextLabel* label, Vector2 screenPoint, const Camera* camera);
};

}  // namespace engine::ui
