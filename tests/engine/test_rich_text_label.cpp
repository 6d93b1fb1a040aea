#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichTextLabel.h"

namespace {

using engine::GameObject;
using engine::ui::RichTextLabel;
using engine::ui::RichTextUtilities;

class RichTextLabelTest : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.02)};
    GameObject* go = GameObject::Create("label");
    RichTextLabel* label = go->AddComponent<RichTextLabel>();

    std::string shown() const {
        std::string s;
        for (const auto& c : label->characters()) s += c;
        return s;
    }
    std::string links() const {
        std::string s;
        for (const auto& l : label->linkInfo())
            s += l.GetLinkID() + "@" + std::to_string(l.linkTextfirstCharacterIndex) + "+" +
                 std::to_string(l.linkTextLength) + ";";
        return s;
    }
};

TEST_F(RichTextLabelTest, MarkupIsTakenOutAndLinksRecorded) {
    struct Case {
        const char* text;
        const char* shown;
        const char* links;
    };
    const Case cases[] = {
        {"plain", "plain", ""},
        {R"(Go <link="https://a.example/">here</link> now)", "Go here now", "https://a.example/@3+4;"},
        {"<b>bold</b> <link=x>a</link><link='y'>bc</link>", "bold abc", "x@5+1;y@6+2;"},
        {"<link=a>one<link=b>two</link>", "onetwo", "a@0+3;b@3+3;"},  // a second opening ends the first
        {"<link=open>left open", "left open", "open@0+9;"},
        {"a < b", "a < b", ""},  // no closing '>': shown as it stands
        {"<link=\"\"></link>", "", "@0+0;"},
        {"h\xC3\xA9llo <link=u>\xE2\x82\xAC</link>", "h\xC3\xA9llo \xE2\x82\xAC",
         "u@6+1;"},  // one UTF-8 sequence each
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        label->setText(c.text);
        EXPECT_EQ(shown(), c.shown);
        EXPECT_EQ(links(), c.links);
    }
}

TEST_F(RichTextLabelTest, FindIntersectingLinkOnTheFixedAdvanceLayout) {
    // 200 × 80 with its top left at (100, 500) on the screen: ten characters of 20 to a line of 40.
    go->transform()->setPosition({100, 500, 0});
    auto* rect = go->AddComponent<engine::ui::RectTransform>();
    rect->setSizeDelta({200, 80});
    rect->setPivot({0, 1});
    label->setText("0123<link=a>4567</link>89AB<link=b>CD</link>\n<link=c>EF</link>");
    // Line 0: "0123456789", line 1: "ABCD" (wrapped), line 2: "EF" after the break.
    struct Case {
        float x, y;
        int link;
    };
    const Case cases[] = {
        {100 + 90, 480, 0},    // '4'
        {100 + 159, 481, 0},   // '7', right edge inside
        {100 + 160, 480, -1},  // '8'
        {100 + 50, 440, 1},    // 'C' on the wrapped line
        {100 + 10, 440, -1},   // 'A'
        {100 + 30, 400, 2},    // 'F' after the line break
        {100 + 90, 520, -1},   // above the label
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(RichTextUtilities::FindIntersectingLink(label, {c.x, c.y}, nullptr), c.link);
    }
    EXPECT_EQ(RichTextUtilities::FindIntersectingLink(nullptr, {190, 480}, nullptr), -1);
}

}  // namespace
