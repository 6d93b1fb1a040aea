/*
 * Checks how numbers become digit strings and come back under a chosen alphabet and offset, first
 * for NumberFormater and then for UnicodeFormater, and how NumberFormater spells numbers and money
 * in Chinese. Offset 0 gives ordinary positional digits; a larger one takes offset - 1 off the
 * number first, and the first symbol then counts as one instead of zero. Reading is looser than
 * writing: it drops minus signs and characters outside the alphabet, so a negative number does not
 * come back as itself. The vector tables run the int64_t and BigInteger paths over the same rows
 * to hold both to the same text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utility/strings/Errors.h"
#include "utility/strings/Utf.h"
#include "utility/systems/NumberFormater.h"
#include "utility/systems/UnicodeFormater.h"

namespace {

using namespace RAZoro::Orbit::Tools;
using Strings::NumberFormater;

// Runs f and returns the message of the ArgumentException it throws. Returning std::string copies
// the text before the exception object that owns what() is destroyed. An unrelated exception type
// passes through to the test framework.
template <class F>
std::string messageOf(F&& f) {
    try {
        f();
    } catch (const ArgumentException& e) {
        return e.what();
    }
    // A marker text instead of a failure here, so the caller's EXPECT_EQ prints it next to the
    // message that was expected.
    return "<no ArgumentException>";
}

// In base 10 with offset 1 the symbols are worth 1 to 10, so 1 is "0", 2 is "1" and 11 = 1*10 + 1
// becomes "00". With base 16 and offset 5, four is taken off first: 4 leaves nothing and gives an
// empty text. Zero is a case of its own and gives "0" even there.
TEST(NumberFormater, WritesAndReadsTheKnownVectors) {
    struct Case {
        // Plain int, because streaming a uint8_t into a failure message prints a character, not a
        // number; the values are narrowed only for the constructor.
        int base, offset;
        int64_t number;
        const char* text;
    };
    // Digit 63 is "/" in base 64, but base 94 has "-" there, so a larger base does not just extend
    // a smaller alphabet. INT64_MIN is listed because its magnitude is one above INT64_MAX, so
    // simply negating it would overflow.
    const Case cases[] = {
        {36, 0, 35, "z"},
        {36, 0, 36, "10"},
        {36, 0, -36, "-10"},
        {10, 1, 1, "0"},
        {10, 1, 2, "1"},
        {10, 1, 11, "00"},
        {16, 5, 4, ""},
        {16, 5, 0, "0"},
        {16, 0, -255, "-ff"},
        {64, 0, 63, "/"},
        {94, 0, 93, "~"},
        {94, 0, 62, "!"},
        {10, 0, 0, "0"},
        {10, 0, INT64_MAX, "9223372036854775807"},
        {10, 0, INT64_MIN, "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        NumberFormater f(static_cast<uint8_t>(c.base), static_cast<uint8_t>(c.offset));
        EXPECT_EQ(f.ToString(c.number), c.text) << c.base << "/" << c.offset << " " << c.number;
        EXPECT_EQ(f.ToString(BigInteger(c.number)), c.text) << c.base << "/" << c.offset << " " << c.number;
    }
}

// A foreign character is skipped without taking up a place, so "1a2" is 12; "FF" is 0 in base 16
// because only the lower-case letters are symbols. Empty text reads as offset - 1, or as 0 when
// the offset is 0: base 16 with offset 5 gives 4.
TEST(NumberFormater, ReadsSkippingForeignCharactersAndSigns) {
    struct Case {
        int base, offset;
        const char* text;
        int64_t number;
    };
    const Case cases[] = {
        {36, 0, "10", 36},  {36, 0, "-10", 36},
        {10, 1, "0", 1},    {10, 1, "00", 11},
        {16, 5, "", 4},     {10, 0, "", 0},
        {10, 0, "1a2", 12}, {16, 0, "FF", 0},
        {10, 0, "0009", 9}, {10, 0, "9223372036854775807", INT64_MAX},
    };
    for (const auto& c : cases) {
        NumberFormater f(static_cast<uint8_t>(c.base), static_cast<uint8_t>(c.offset));
        EXPECT_EQ(f.FromString(c.text), c.number) << c.base << "/" << c.offset << " '" << c.text << "'";
        EXPECT_EQ(f.FromStringBig(c.text), BigInteger(c.number)) << c.text;
    }
    // The default constructor must read as the 10/0 row does.
    EXPECT_EQ(NumberFormater().FromString("1a2"), 12);
}

TEST(NumberFormater, RoundTripsEveryNumberUnderEveryOffset) {
    const int bases[] = {2, 3, 10, 16, 36, 64, 94};
    for (int base : bases) {
        // base - 1 is the largest offset the constructor takes. For base 2 the entry 2 is out of
        // range and is skipped below.
        for (int offset : {0, 1, 2, base - 1}) {
            if (offset >= base) continue;
            NumberFormater f(static_cast<uint8_t>(base), static_cast<uint8_t>(offset));
            for (int64_t n = -300; n <= 3000; ++n) {
                const std::string text = f.ToString(n);
                // Negative texts lose their sign when read; the magnitude of d comes back.
                const int64_t shift = offset ? offset - 1 : 0;
                const int64_t d = n - shift;
                // Zero is left out because it is written as the bare first symbol whatever the
                // offset, and with offset 1 that symbol reads back as 1.
                if (n == 0 || d < 0) continue;
                ASSERT_EQ(f.FromString(text), n) << base << "/" << offset << " " << n << " '" << text << "'";
                ASSERT_EQ(f.FromStringBig(text), BigInteger(n));
            }
            // These sit at or near the top of int64_t, so reading must add the digits and the
            // shift without refusing a sum that just fits. The refused side starts at INT64_MAX +
            // 1, in the next test.
            for (int64_t n : {INT64_MAX, INT64_MAX - 1, int64_t(1) << 62}) {
                ASSERT_EQ(f.FromString(f.ToString(n)), n) << base << "/" << offset;
                ASSERT_EQ(f.ToString(BigInteger(n)), f.ToString(n));
            }
        }
    }
}

TEST(NumberFormater, ReadingPast64BitsFailsButBigReadingIsExact) {
    NumberFormater f;
    EXPECT_THROW(f.FromString("9223372036854775808"), ArgumentOutOfRangeException);
    EXPECT_THROW(f.FromString("123456789012345678901234567890"), ArgumentOutOfRangeException);
    EXPECT_EQ(f.FromStringBig("123456789012345678901234567890").ToString(), "123456789012345678901234567890");
    // Leading zeros never overflow.
    EXPECT_EQ(f.FromString(std::string(200, '0') + "7"), 7);
    // Exact where a double power of the base would round: 7^22 has 62 bits.
    NumberFormater seven(7, 0);
    // The added 1 is the lowest base 7 digit. A double keeps 53 significant bits, so a sum passing
    // through one would lose it.
    const BigInteger p = BigInteger::Pow(BigInteger(7), 22) + BigInteger(1);
    EXPECT_EQ(seven.FromString(seven.ToString(p)), p.ToInt64());
    // 36^40 - 1 is the largest number with forty base 36 digits, which is why its text is forty
    // times "z".
    const BigInteger huge = BigInteger::Pow(BigInteger(36), 40) - BigInteger(1);
    NumberFormater b36(36, 0);
    EXPECT_EQ(b36.FromStringBig(b36.ToString(huge)), huge);
    EXPECT_EQ(b36.ToString(-huge), "-" + std::string(40, 'z'));
}

TEST(NumberFormater, ConstructorsChooseAlphabetsAndRefuseBadOnes) {
    EXPECT_EQ(messageOf([] { NumberFormater(2, 2); }), "偏移量不能超过进制基数2 (Parameter 'offset')");
    EXPECT_EQ(messageOf([] { NumberFormater(100, 0); }), "默认进制最大支持95进制 (Parameter 'base')");
    EXPECT_EQ(messageOf([] { NumberFormater(95, 0); }), "默认进制最大支持95进制 (Parameter 'base')");
    // Base 0 fails as an offset error, since even offset 0 is not below it.
    EXPECT_EQ(messageOf([] { NumberFormater(0, 0); }), "偏移量不能超过进制基数0 (Parameter 'offset')");
    EXPECT_EQ(messageOf([] { NumberFormater("", 0); }), "符号集不能为空 (Parameter 'characters')");
    EXPECT_EQ(messageOf([] { NumberFormater(std::vector<uint8_t>{}, 0); }),
              "符号集不能为空 (Parameter 'characters')");
    EXPECT_EQ(messageOf([] { NumberFormater(std::vector<char16_t>{}, 0); }),
              "符号集不能为空 (Parameter 'characters')");

    // Base 1 passes the offset check but is given two symbols, so the alphabet can still write
    // numbers.
    EXPECT_EQ(NumberFormater(1, 0).Characters(), u"01");
    EXPECT_EQ(NumberFormater(94, 0).Length(), 94);
    EXPECT_EQ(NumberFormater(94, 0).Characters().substr(62), u"!-._\"#$%&'()*+,/:;<=>?@[\\]^`{|}~");
    EXPECT_EQ(NumberFormater(36, 0).ToString(), "36进制模式，进制符：0123456789abcdefghijklmnopqrstuvwxyz");

    // Text and bytes are UTF-8; each UTF-16 unit is a symbol.
    NumberFormater han("零一二三", 0);
    EXPECT_EQ(han.Length(), 4);
    // Four symbols make base 4: 6 = 1*4 + 2, the symbols at places 1 and 2.
    EXPECT_EQ(han.ToString(int64_t(6)), "一二");
    EXPECT_EQ(han.FromString("一二"), 6);
    const std::string emoji = "\xF0\x9F\x98\x80";  // one code point, two units
    // The four bytes are decoded first; the length counts the two UTF-16 units that result.
    EXPECT_EQ(NumberFormater(std::vector<uint8_t>(emoji.begin(), emoji.end()), 0).Length(), 2);
    // With offset 1, x is worth 1 and y is worth 2, so 3 = 1*2 + 1 is "xx".
    EXPECT_EQ(NumberFormater(std::vector<char16_t>{u'x', u'y'}, 1).ToString(int64_t(3)), "xx");
    // A single symbol cannot write a number (it would never end); reading still works.
    NumberFormater one("a", 0);
    EXPECT_THROW(one.ToString(int64_t(5)), InvalidOperationException);
    // The only symbol is worth 0, so the length of the text does not matter.
    EXPECT_EQ(one.FromString("aaa"), 0);
}

// A leading ten drops its one (15 is 十五), but inside a number it stays (10010 is 一万零一十). A run of
// inner zeros gives a single 零, and trailing zeros give none. Digits after the point are spelled
// one by one, so 1e-7 has to be expanded to 0.0000001 and not taken in exponent form.
TEST(NumberFormater, ChineseNumerals) {
    struct Case {
        double value;
        const char* text;
    };
    const Case doubles[] = {
        {3.14, "三点一四"},
        {-0.5, "负零点五"},
        {0.1, "零点一"},
        {1e-7, "零点零零零零零零一"},
        {123456.0, "十二万三千四百五十六"},
        {1e11, "一千亿"},
    };
    for (const auto& c : doubles) EXPECT_EQ(NumberFormater::ToChineseNumber(c.value), c.text) << c.value;
    struct IntCase {
        int64_t value;
        const char* text;
    };
    const IntCase ints[] = {
        {0, "零"},
        {105, "一百零五"},
        {15, "十五"},
        {10010, "一万零一十"},
        {1000000000, "十亿"},
        {-7, "负七"},
        {10, "十"},
        {1001, "一千零一"},
        {20000, "二万"},
        {100000001, "一亿零一"},
        {123456789012, "一千二百三十四亿五千六百七十八万九千零一十二"},
    };
    for (const auto& c : ints) EXPECT_EQ(NumberFormater::ToChineseNumber(c.value), c.text) << c.value;
    // A Decimal keeps its trailing zero, and the zero is spelled out.
    EXPECT_EQ(NumberFormater::ToChineseNumber(Decimal::Parse("2.50")), "二点五零");
    EXPECT_EQ(NumberFormater::ToChineseNumber(1.5f), "一点五");
    // More than 12 integer digits, or a value without digits, is refused by name.
    EXPECT_THROW(NumberFormater::ToChineseNumber(int64_t(1234567890123)), ArgumentOutOfRangeException);
    EXPECT_THROW(NumberFormater::ToChineseNumber(1e20), ArgumentOutOfRangeException);
    EXPECT_THROW(NumberFormater::ToChineseNumber(std::nan("")), ArgumentOutOfRangeException);
    // ChangeInt works on digit text, so it can meet zeros only; they collapse into one 零 and do
    // not vanish.
    EXPECT_EQ(Strings::Utf16ToUtf8(NumberFormater::ChangeInt(u"0000")), "零");
    EXPECT_EQ(Strings::Utf16ToUtf8(NumberFormater::ChangeInt(u"1010")), "一千零一十");
}

// Amounts are rounded to two places, halves away from zero: 1.005 becomes 1.01, where rounding to
// even would give 1.00, and 0.001 becomes zero. A missing 角 between 元 and 分 is filled with 零, as
// in 1.05, but 0.05 has no 元 and needs no filler.
TEST(NumberFormater, ChineseMoney) {
    struct Case {
        const char* amount;
        const char* text;
    };
    // The longest amount is 2^96 - 1. Its 29 digits split from the right into groups of four,
    // 7|9228|1625|1426|4337|5935|4395|0335, each with its own unit; the 0 opening the last group
    // gives the 零 after 萬.
    const Case cases[] = {
        {"0", "零元整"},
        {"1234.5", "壹仟贰佰叁拾肆元伍角"},
        {"100", "壹佰元"},
        {"10.5", "壹拾元伍角"},
        {"1.05", "壹元零伍分"},
        {"100000001", "壹億零壹元"},
        {"0.5", "伍角"},
        {"-1.05", "负壹元零伍分"},
        {"0.05", "伍分"},
        {"10000", "壹萬元"},
        {"100010", "壹拾萬零壹拾元"},
        {"1.005", "壹元零壹分"},
        {"0.001", "零元整"},
        {"79228162514264337593543950335",
         "柒穰玖仟贰佰贰拾捌秭壹仟陆佰贰拾伍垓壹仟肆佰贰拾陆京肆仟叁佰叁拾柒兆伍仟玖佰叁拾伍億肆仟叁佰玖拾伍"
         "萬零叁佰叁拾伍元"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberFormater::ToChineseMoney(Decimal::Parse(c.amount)), c.text) << c.amount;
    EXPECT_EQ(NumberFormater::ToChineseMoney(100), "壹佰元");
    // 1.05 has no exact double, yet the text must still end in five 分.
    EXPECT_EQ(NumberFormater::ToChineseMoney(-1.05), "负壹元零伍分");
    EXPECT_EQ(NumberFormater::ToChineseMoney(std::string("12.3")), "壹拾贰元叁角");
}

}  // namespace

namespace {

using namespace RAZoro::Orbit::Tools;
using Strings::UnicodeFormater;

// Unlike NumberFormater, zero gives an empty text here even with offset 0. Base 64 starts with the
// digits, so 10 is "a", while base 65 starts with capital letters, so 1 is "B". For base 3 with
// offset 2, one is taken off first: 2 becomes "0" and 1 becomes empty.
TEST(UnicodeFormater, WritesAndReadsTheKnownVectors) {
    struct Case {
        int base, offset;
        int64_t number;
        const char* text;
    };
    const Case cases[] = {
        {65, 0, 1, "B"},      {65, 0, 25, "Z"},  {64, 0, 10, "a"}, {65, 0, 0, ""},
        {16, 0, -255, "-ff"}, {91, 0, 90, "\""}, {91, 0, 62, "!"}, {10, 1, 10, "9"},
        {10, 1, 11, "00"},    {3, 2, 2, "0"},    {3, 2, 1, ""},    {10, 0, INT64_MIN, "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        UnicodeFormater f(static_cast<uint8_t>(c.base), static_cast<uint8_t>(c.offset));
        EXPECT_EQ(f.ToString(c.number), c.text) << c.base << "/" << c.offset << " " << c.number;
        EXPECT_EQ(f.ToString(BigInteger(c.number)), c.text) << c.base << "/" << c.offset << " " << c.number;
    }
    UnicodeFormater def;
    EXPECT_EQ(def.ToString(int64_t(0)), "");
    EXPECT_EQ(def.FromString(""), 0);
    EXPECT_EQ(def.ToString(int64_t(120)), "120");
    EXPECT_EQ(def.ToString(int64_t(-7)), "-7");
    EXPECT_EQ(def.FromString("-7x"), 7);
    EXPECT_THROW(def.FromString("99999999999999999999"), ArgumentOutOfRangeException);
    EXPECT_EQ(def.FromStringBig("99999999999999999999").ToString(), "99999999999999999999");
    for (int offset : {0, 1, 7}) {
        UnicodeFormater f(36, static_cast<uint8_t>(offset));
        // Starting at n = offset makes the shifted value 1 for offsets 1 and 7, the smallest that
        // has a text. For offset 0 it starts at zero, whose empty text reads back as 0.
        for (int64_t n = offset; n < 5000; n += 7)
            ASSERT_EQ(f.FromString(f.ToString(n)), n) << offset << " " << n;
        ASSERT_EQ(f.FromString(f.ToString(INT64_MAX)), INT64_MAX);
    }
}

TEST(UnicodeFormater, SymbolsAreTextElementsOrUnits) {
    // "e" + combining acute, a smiling face (surrogate pair), a flag (two regional indicators).
    const std::string accent = "e\xCC\x81", face = "\xF0\x9F\x98\x80",
                      flag = "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3";
    UnicodeFormater f("x" + accent + face + flag, 0);
    ASSERT_EQ(f.Length(), 4);
    EXPECT_EQ(f.Characters()[1], accent);
    // The sum spells the base 4 digits 1, 2, 3, 1, which is 64 + 32 + 12 + 1 = 109.
    EXPECT_EQ(f.ToString(int64_t(1 * 64 + 2 * 16 + 3 * 4 + 1)), accent + face + flag + accent);
    EXPECT_EQ(f.FromString(accent + face + flag + accent), 109);
    // A bare "e" is another text element than "e" with its accent: skipped.
    EXPECT_EQ(f.FromString("e" + face), 2);

    // One symbol per UTF-16 unit: the pair gives two symbols, and never matches the input's pair.
    UnicodeFormater units(std::vector<char16_t>{u'a', 0xD83D, 0xDE00}, 0);
    EXPECT_EQ(units.Length(), 3);
    // "a" is digit 0 and the whole pair is skipped. Were its halves matched one by one, the result
    // would be 1*3 + 2 = 5.
    EXPECT_EQ(units.FromString("a" + face), 0);
    UnicodeFormater bytes(std::vector<uint8_t>(face.begin(), face.end()), 0);
    EXPECT_EQ(bytes.Length(), 2);

    // A shared list: later changes show.
    auto list = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"零", "一"});
    // The base follows the list's current size: with two symbols 2 is written 一零, and after the
    // push 5 = 1*3 + 2 is written 一二.
    UnicodeFormater shared(list, 0);
    EXPECT_EQ(shared.ToString(int64_t(2)), "一零");
    list->push_back("二");
    EXPECT_EQ(shared.Length(), 3);
    EXPECT_EQ(shared.ToString(int64_t(5)), "一二");
    EXPECT_EQ(shared.FromString("一二"), 5);
    list->clear();
    // The constructor's check for an empty list cannot cover a later clear, so writing has to
    // refuse by itself.
    EXPECT_THROW(shared.ToString(int64_t(1)), InvalidOperationException);
}

TEST(UnicodeFormater, ConstructorsRefuseBadAlphabets) {
    EXPECT_EQ(messageOf([] { UnicodeFormater(92, 0); }), "默认进制最大支持91进制 (Parameter 'base')");
    EXPECT_EQ(messageOf([] { UnicodeFormater(10, 10); }), "偏移量不能超过进制基数10 (Parameter 'offset')");
    EXPECT_EQ(messageOf([] { UnicodeFormater(0, 0); }), "偏移量不能超过进制基数0 (Parameter 'offset')");
    EXPECT_EQ(messageOf([] { UnicodeFormater("", 0); }), "符号集不能为空 (Parameter 'characters')");
    // A null list and an empty one are refused with the same message.
    EXPECT_EQ(messageOf([] { UnicodeFormater(std::shared_ptr<std::vector<std::string>>(), 0); }),
              "符号集不能为空 (Parameter 'characters')");
    EXPECT_EQ(messageOf([] { UnicodeFormater(std::make_shared<std::vector<std::string>>(), 0); }),
              "符号集不能为空 (Parameter 'characters')");
    EXPECT_EQ(messageOf([] { UnicodeFormater(std::vector<uint8_t>{}, 0); }),
              "符号集不能为空 (Parameter 'characters')");
    EXPECT_EQ(messageOf([] { UnicodeFormater(std::vector<char16_t>{}, 0); }),
              "符号集不能为空 (Parameter 'characters')");
    // The parentheses around the vector keep the macro from splitting its arguments at the comma
    // inside the braces.
    EXPECT_EQ(UnicodeFormater(1, 0).Characters(), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(UnicodeFormater(91, 90).Length(), 91);
}

}  // namespace
