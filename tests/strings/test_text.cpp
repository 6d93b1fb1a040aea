/*
 * Pins down the edge cases of the text helpers: trimming, splitting, replacing, ASCII case folding
 * and number parsing. The parsers return an empty optional for text they refuse, so the tables
 * compare optionals directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "utility/strings/Text.h"

namespace RAZoro::Orbit::Tools::Strings {
namespace {

TEST(TrimWhiteSpace, RemovesAsciiAndUnicodeSpacesAtBothEndsOnly) {
    EXPECT_EQ(TrimWhiteSpace(" \t a b \r\n"), "a b");
    EXPECT_EQ(TrimWhiteSpace("\u3000\u00A0标题\u2003"), "标题");
    EXPECT_EQ(TrimWhiteSpace("   "), "");
    EXPECT_EQ(TrimStartWhiteSpace("  x "), "x ");
    EXPECT_EQ(TrimEndWhiteSpace("  x "), "  x");
    // A multi-byte character whose last bytes look like a space stays whole.
    EXPECT_EQ(TrimWhiteSpace("\xE4\xB8\x80"), "\xE4\xB8\x80");
}

// The number of pieces is one more than the number of separators: three tabs give four pieces, and
// an empty text gives one empty piece.
TEST(Split, KeepsEveryEmptyPiece) {
    EXPECT_EQ(Split("a\t\tb\t", '\t'), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(Split("", ','), (std::vector<std::string>{""}));
}

TEST(ReplaceAll, ReplacesLeftToRightWithoutRescanning) {
    EXPECT_EQ(ReplaceAll("a\\nb\\n", "\\n", "\n"), "a\nb\n");
    // The first two letters become "a" and the search goes on after them, leaving "aa". Rescanning
    // the output would shrink it to "a".
    EXPECT_EQ(ReplaceAll("aaa", "aa", "a"), "aa");
    // An empty search text matches nothing, so the input comes back unchanged.
    EXPECT_EQ(ReplaceAll("x", "", "y"), "x");
}

TEST(EqualsIgnoreCase, FoldsAsciiOnly) {
    EXPECT_TRUE(EqualsIgnoreCase("String", "sTRING"));
    EXPECT_FALSE(EqualsIgnoreCase("int", "int32"));
    EXPECT_EQ(ToLowerInvariant("ZEVizoRerazad"), "zevizorerazad");
}

// The rows sit on both sides of the limits: 2147483647 is read, one more is refused rather than
// wrapped.
TEST(TryParseInteger, AcceptsSurroundingSpaceAndOneSignOnly) {
    struct {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {{"42", 42},
                 {" -7 ", -7},
                 {"+3", 3},
                 {"", std::nullopt},
                 {"1.5", std::nullopt},
                 {"12a", std::nullopt},
                 {"--1", std::nullopt},
                 {"+-1", std::nullopt},
                 {"2147483647", 2147483647},
                 {"2147483648", std::nullopt},
                 {"-2147483648", INT32_MIN},
                 {"null", std::nullopt},
                 {"0x10", std::nullopt}};
    for (auto& c : cases) EXPECT_EQ(TryParseInt32(c.text), c.value) << c.text;
    EXPECT_EQ(TryParseUInt32("4294967295"), 4294967295u);
    EXPECT_EQ(TryParseUInt32("-1"), std::nullopt);
    // A minus sign is accepted for an unsigned type as long as the value is zero.
    EXPECT_EQ(TryParseUInt32("-0"), 0u);
    EXPECT_EQ(TryParseInt64("-9223372036854775808"), INT64_MIN);
}

TEST(TryParseFloat, ReadsInvariantDecimalAndExponentNotation) {
    struct {
        const char* text;
        std::optional<float> value;
    } cases[] = {
        {"1.5", 1.5f},         {" -0.25 ", -0.25f},    {".5", 0.5f},           {"2e3", 2000.f},
        {"+4", 4.f},           {"1,5", std::nullopt},  {"", std::nullopt},     {"null", std::nullopt},
        {"inf", std::nullopt}, {"1.5f", std::nullopt}, {"0x1p3", std::nullopt}};
    for (auto& c : cases) EXPECT_EQ(TryParseFloat(c.text), c.value) << c.text;
    EXPECT_EQ(TryParseFloat("Infinity"), std::numeric_limits<float>::infinity());
    // Unlike the integers, a value too large becomes infinity with its sign, and one too small
    // becomes zero; neither is refused.
    EXPECT_EQ(TryParseFloat("1e40"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(TryParseDouble("-1e400"), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(TryParseDouble("1e-400"), 0.0);
    // Stops the test before the next line would dereference an empty optional.
    ASSERT_TRUE(TryParseFloat("NaN").has_value());
    EXPECT_TRUE(std::isnan(*TryParseFloat("NaN")));
}

}  // namespace
}  // namespace RAZoro::Orbit::Tools::Strings
