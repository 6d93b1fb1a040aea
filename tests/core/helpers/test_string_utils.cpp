/*
 * Checks text helpers for joining mixed values, detecting Chinese characters, trimming, parsing
 * vectors, printing lists and handling rich text, mostly through tables of input and expected
 * output. Strings go in and come out as UTF-8, while character tests and lengths work on UTF-16
 * units, so characters beyond U+FFFF get cases of their own. Bad vector text is reported through
 * the log, which the tests capture, whereas null list elements and negative lengths throw.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/core/helpers/StringUtils.h"
#include "engine/core/Log.h"

namespace ROZazuvi {
namespace {

using engine::LogSeverity;

TEST(StringUtilsTest, ConcatStringSkipsNullsAndStartsAfreshEachCall) {
    const char* none = nullptr;
    std::optional<int> empty;
    // The null literal, the null C string and the empty optional add nothing. What remains is a,
    // 1, 0.1, True, z and 7, joined without separators; the boolean is written with a capital
    // letter.
    EXPECT_EQ(StringUtils::ConcatString("a", 1, nullptr, 0.1f, true, std::string("z"), none, empty,
                                        std::optional<int>(7)),
              "a10.1Truez7");
    EXPECT_EQ(StringUtils::ConcatString("next"), "next");
    EXPECT_EQ(StringUtils::ConcatString(), "");
}

TEST(StringUtilsTest, ContainsChineseTestsUtf16UnitsUpToU9FFF) {
    // U+4DFF and U+A000 lie outside the range on either side. U+20000 is stored as the units D840
    // and DC00, both above U+9FFF, so it does not count.
    const std::pair<const char*, bool> cases[] = {
        {"", false},       {"abc", false},    {"abc中", true},
        {"\u9FFF", true},  // past the logged range, still Chinese for the test
        {"\u4DFF", false}, {"\uA000", false}, {"\U00020000", false},  // a pair of surrogates is no CJK unit
    };
    for (auto [text, expected] : cases) EXPECT_EQ(StringUtils::ContainsChinese(text), expected) << text;
}

TEST(StringUtilsTest, ContainsChineseLogsEachCharacterOfTheNarrowerRange) {
    engine::LogCapture log;
    EXPECT_TRUE(StringUtils::ContainsChinese("a中b文\u9FA6", true));
    // U+9FA6 gets no line, because the logged range ends below it even though the Chinese test
    // goes on to U+9FFF.
    EXPECT_EQ(log.texts(LogSeverity::Error), (std::vector<std::string>{"中", "文"}));
    log.clear();
    EXPECT_TRUE(StringUtils::ContainsChinese("中"));
    EXPECT_TRUE(log.lines().empty());
}

TEST(StringUtilsTest, TrimSubStringRemovesOneOccurrenceAtTheChosenEnd) {
    struct Case {
        const char* full;
        const char* sub;
        bool fromStart;
        const char* expected;
    };
    // The part is removed only if it sits at the chosen end: bc is in the middle of abcd and cd is
    // at its other end, so both leave the text whole. An empty part, or one longer than the text,
    // changes nothing.
    const Case cases[] = {
        {"abcabc", "abc", true, "abc"},
        {"abcabc", "abc", false, "abc"},
        {"abc", "abc", true, ""},
        {"abcd", "bc", true, "abcd"},
        {"abcd", "cd", true, "abcd"},
        {"ab", "abc", true, "ab"},
        {"", "a", true, ""},
        {"abc", "", false, "abc"},
        {"中文中", "中", false, "中文"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringUtils::TrimSubString(c.full, c.sub, c.fromStart), c.expected)
            << c.full << " / " << c.sub << " / " << c.fromStart;
}

TEST(StringUtilsTest, GetVectorParsesAndReportsBadParts) {
    struct Case {
        const char* input;
        engine::Vector3 expected;
        std::vector<std::string> errors;
    };
    // Outer blanks and parentheses are stripped, then the text is split at commas. Two parts leave
    // z at 0 without an error. A part that does not parse gives 0 for its component and one error,
    // while the others keep their values. One or four parts are a format error and give the zero
    // vector; empty input gives it silently.
    const Case cases[] = {
        {"", {0, 0, 0}, {}},
        {"(1, 2)", {1, 2, 0}, {}},
        {" (1,2,3) ", {1, 2, 3}, {}},
        {"-1.5e1,+2,.5", {-15, 2, 0.5f}, {}},
        {"1,x", {1, 0, 0}, {"GetVector Error : y Parse error x"}},
        {"1, x ,3", {1, 0, 3}, {"GetVector Error : y Parse error  x "}},  // the part before trimming
        {"a,,",
         {0, 0, 0},
         {"GetVector Error : x Parse error a", "GetVector Error : y Parse error ",
          "GetVector Error : z Parse error "}},
        {"1,2,3,4", {0, 0, 0}, {"GetVector Error : format error 1,2,3,4"}},
        {" (7) ", {0, 0, 0}, {"GetVector Error : format error 7"}},
    };
    for (const Case& c : cases) {
        engine::LogCapture log;
        engine::Vector3 v = StringUtils::GetVector(c.input);
        EXPECT_EQ(v, c.expected) << c.input;
        EXPECT_EQ(log.texts(LogSeverity::Error), c.errors) << c.input;
        // Counting lines of every severity shows that nothing is logged besides the expected
        // errors.
        EXPECT_EQ(log.lines().size(), c.errors.size()) << c.input;
    }
}

TEST(StringUtilsTest, ListToStringCountsAndJoins) {
    EXPECT_EQ(StringUtils::ListToString(std::vector<int>{}), "0 : []");
    EXPECT_EQ(StringUtils::ListToString(std::vector<std::string>{"a", "b", "c"}), "3 : [a, b, c]");
    EXPECT_EQ(StringUtils::ListToString(std::vector<int>{-1, 20}), "2 : [-1, 20]");
    // A null pointer or an empty optional inside the list throws, whereas ConcatString skips such
    // values.
    EXPECT_THROW(StringUtils::ListToString(std::vector<const char*>{"a", nullptr}), std::invalid_argument);
    EXPECT_THROW(StringUtils::ListToString(std::vector<std::optional<int>>{std::nullopt}),
                 std::invalid_argument);
}

TEST(StringUtilsTest, TrimRichTextRemovesEveryTag) {
    // A tag needs a word right after '<' or '</' and a closing '>'. That is why "1 <2" stays as it
    // is: its bracket is never closed.
    const std::pair<const char*, const char*> cases[] = {
        {"<b>bold</b> <color=#FF0000FF>red</color>", "bold red"},
        {"<size=30>big</size>", "big"},
        {"a < b > c", "a < b > c"},  // no word right after '<': not a tag
        {"<>x</>", "<>x</>"},
        {"1 <2", "1 <2"},
        {"<中文>x", "x"},  // tag names are words of any script
    };
    for (auto [text, expected] : cases) EXPECT_EQ(StringUtils::TrimRichText(text), expected) << text;
}

TEST(StringUtilsTest, TruncateRichTextCountsVisibleUtf16Units) {
    struct Case {
        const char* text;
        int end;
        const char* expected;
    };
    // Only units outside tags count towards the end. In ab<b>cd</b>ef with 3, the letters a, b and
    // c are counted, <b> passes through free, and the cut falls after c. An opening tag that was
    // kept is not closed again.
    const Case cases[] = {
        {"<color=#FF0000FF>abcde</color>", 3, "<color=#FF0000FF>abc"},
        // A tag starting right where the kept text ends stays whole.
        {"<color=#FF0000FF>abcde</color>", 5, "<color=#FF0000FF>abcde</color>"},
        {"<color=#FF0000FF>abcde</color>", 50, "<color=#FF0000FF>abcde</color>"},
        {"<b>x</b>", 0, "<b>"},
        {"ab<b>cd</b>ef", 3, "ab<b>c"},
        {"红色<b>蓝</b>", 2, "红色<b>"},
        {"a\U0001F600b", 3, "a\U0001F600"},  // the emoji is two units
        {"a\U0001F600b", 2, "a"},            // half of it cannot be kept
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringUtils::TruncateRichText(c.text, c.end), c.expected) << c.text << " / " << c.end;
    EXPECT_THROW(StringUtils::TruncateRichText("abc", -1), std::invalid_argument);
}

TEST(StringUtilsTest, Utf16ConversionRoundTripsAndReplacesMalformedInput) {
    const std::string text = "a中\U0001F600é";
    std::u16string units = RAZoro::Orbit::Tools::Strings::Utf8ToUtf16(text);
    // One unit each for a, 中 and é, plus two for the emoji, make 5.
    EXPECT_EQ(units.size(), 5u);
    EXPECT_EQ(RAZoro::Orbit::Tools::Strings::Utf16ToUtf8(units), text);
    // The literal is split after \xFF because the letter b is a hex digit and would otherwise join
    // the escape. The cut-off sequence E4 B8 gives one replacement character per byte.
    EXPECT_EQ(RAZoro::Orbit::Tools::Strings::Utf8ToUtf16("a\xFF"
                              "b\xE4\xB8"),
              u"a\uFFFDb\uFFFD\uFFFD");
    // A high surrogate without its partner has no UTF-8 form and becomes the replacement
    // character.
    EXPECT_EQ(RAZoro::Orbit::Tools::Strings::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\uFFFD");
}

}  // namespace
}  // namespace ROZazuvi
