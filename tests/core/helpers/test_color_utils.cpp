#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "client/core/helpers/ColorUtils.h"

namespace ROZazuvi {
namespace {

constexpr float kUnit = 0.003921569f;  // 1/255 as the hex parser scales a byte

void expectColor(const engine::Color& actual, const engine::Color& expected, const std::string& what) {
    EXPECT_NEAR(actual.r, expected.r, 1e-6f) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-6f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-6f) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-6f) << what;
}

TEST(ColorUtilsTest, ParsesHexColours) {
    struct Case {
        std::string text;
        int offset;
        engine::Color expected;
    };
    const Case cases[] = {
        {"FF000080", 0, {1, 0, 0, 128 * kUnit}},
        {"FF0000", 0, {1, 0, 0, 1}},
        {"ff8000", 0, {1, 128 * kUnit, 0, 1}},
        {"G00000", 0, {240 * kUnit, 0, 0, 1}},  // a non-hex digit reads as 15
        {"FF00008", 0, {1, 0, 0, 1}},           // a lone seventh digit is no alpha
        {"##00FF0040", 2, {0, 1, 0, 64 * kUnit}},
    };
    for (const Case& c : cases) expectColor(ColorUtils::ParseColorRGBA(c.text, c.offset), c.expected, c.text);

    expectColor(ColorUtils::ParseColor("0000FF80"), {0, 0, 1, 128 * kUnit}, "ParseColor");
    expectColor(ColorUtils::ParseColorRGB("0000FF80"), {0, 0, 1, 1}, "ParseColorRGB ignores alpha");
    EXPECT_NEAR(ColorUtils::ParseAlpha("FF80", 2), 128.0f / 255.0f, 1e-6f);
}

TEST(ColorUtilsTest, TooShortHexIsAnInvalidArgument) {
    EXPECT_THROW(ColorUtils::ParseColorRGBA("FF00F"), std::invalid_argument);
    EXPECT_THROW(ColorUtils::ParseColorRGB("xxFF00F", 2), std::invalid_argument);
    EXPECT_THROW(ColorUtils::ParseAlpha("F", 0), std::invalid_argument);
}

TEST(ColorUtilsTest, EncodesColours) {
    const engine::Color orange{1, 0.5f, 0, 1};
    EXPECT_EQ(ColorUtils::EncodeColor(orange), "FF8000FF");  // 127.5 goes to the even 128
    EXPECT_EQ(ColorUtils::EncodeColorRGBA(orange), "FF8000FF");
    EXPECT_EQ(ColorUtils::EncodeColorRGB(orange), "FF8000");
    EXPECT_EQ(ColorUtils::EncodeColor("hi", orange), "<color=#FF8000FF>hi</color>");
    EXPECT_EQ(ColorUtils::GetHtmlColorStart(orange), "<color=#FF8000FF>");
    EXPECT_EQ(ColorUtils::GetHtmlColorEnd(), "</color>");
    EXPECT_EQ(ColorUtils::GetColorString({1, 2, 171, 255}), "0102ABFF");
    // Components outside 0..1 are not clamped: green 510 spills into red's bits.
    EXPECT_EQ(ColorUtils::EncodeColor({0, 2, 0, 0}), "01FE0000");
}

TEST(ColorUtilsTest, EncodeAlphaRoundsHalvesToEvenAndClamps) {
    struct Case {
        float alpha;
        const char* expected;
    };
    // The odd alphas are the floats whose product with 255 is exactly n + 0.5.
    const Case cases[] = {{1.2f, "FF"},         {-0.1f, "00"},         {0.5f, "80"},
                          {0.496078432f, "7E"}, {0.0019607844f, "00"}, {0.0058823530f, "02"},
                          {0.0098039219f, "02"}};
    for (const Case& c : cases) EXPECT_EQ(ColorUtils::EncodeAlpha(c.alpha), c.expected) << c.alpha;
}

TEST(ColorUtilsTest, ParseColorTagsWithTrimGivesSpanPositionsInThePlainText) {
    std::vector<engine::Color> colors;
    std::vector<int> starts, ends;
    std::string plain = ColorUtils::ParseColor("a<color=#FF0000FF>red</color>b<color=#00FF00>go</color>",
                                               colors, starts, ends, true);
    EXPECT_EQ(plain, "aredbgo");
    EXPECT_EQ(starts, (std::vector<int>{1, 5}));
    EXPECT_EQ(ends, (std::vector<int>{4, 7}));
    ASSERT_EQ(colors.size(), 2u);
    expectColor(colors[0], {1, 0, 0, 1}, "first span");
    expectColor(colors[1], {0, 1, 0, 1}, "second span");
}

TEST(ColorUtilsTest, ParseColorCountsUtf16UnitsAndKeepsTheTextWithoutTrim) {
    std::vector<engine::Color> colors{{1, 1, 1, 1}};
    std::vector<int> starts{42}, ends;
    const std::string text = "红<color=#FF0000FF>色</color>";

    EXPECT_EQ(ColorUtils::ParseColor(text, colors, starts, ends, true), "红色");
    EXPECT_EQ(starts, std::vector<int>{1});
    EXPECT_EQ(ends, std::vector<int>{2});

    EXPECT_EQ(ColorUtils::ParseColor(text, colors, starts, ends), text);
    EXPECT_EQ(colors.size(), 1u);  // the lists were renewed, not appended to
    EXPECT_EQ(starts, std::vector<int>{1});
    EXPECT_EQ(ends, std::vector<int>{19});  // raw index of the closing tag
}

TEST(ColorUtilsTest, ParseColorSkipsNonTagsAndRefusesShortTagColours) {
    std::vector<engine::Color> colors;
    std::vector<int> starts, ends;
    EXPECT_EQ(ColorUtils::ParseColor("<color=#>x<color=#FF_000>y", colors, starts, ends, true),
              "<color=#>x<color=#FF_000>y");
    EXPECT_TRUE(colors.empty());
    EXPECT_TRUE(starts.empty());
    EXPECT_THROW(ColorUtils::ParseColor("<color=#FFF>x</color>", colors, starts, ends),
                 std::invalid_argument);
}

}  // namespace
}  // namespace ROZazuvi
