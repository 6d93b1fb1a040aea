/*
 * Checks the conversions between UTF-8, UTF-16, UTF-32 and ASCII, and the exception types of the
 * same library. Malformed input must never fail: it turns into U+FFFD, whichever form it is
 * converted to. Fixed examples pin the exact bytes and replacements, and random bytes check that
 * decoding yields valid text that survives a round trip.
 */
#include <gtest/gtest.h>

#include <random>

#include "utility/strings/Errors.h"
#include "utility/strings/Format.h"
#include "utility/strings/Text.h"
#include "utility/strings/Utf.h"

namespace {

using namespace RAZoro::Orbit::Tools;
using namespace RAZoro::Orbit::Tools::Strings;

TEST(Utf, MalformedUtf8BecomesReplacementInEveryForm) {
    struct Case {
        std::string in;
        std::u32string units;
    };
    // Each rejected byte in these rows gives its own U+FFFD, so the cut-off pair gives two and the
    // four bytes past the range give four. C0 AF is a two-byte spelling of "/", and ED A0 80
    // spells the surrogate D800. The first literal is split because a hex escape would otherwise
    // take the "b" as another digit.
    const Case cases[] = {
        {"a\xFF"
         "b",
         U"a\uFFFDb"},                                      // stray byte
        {"\xE4\xB8", U"\uFFFD\uFFFD"},                      // cut-off sequence
        {"\xC0\xAF", U"\uFFFD\uFFFD"},                      // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // encoded surrogate
        {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
        {"中\U0001F600", U"中\U0001F600"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToUtf32(c.in), c.units) << c.in;
        // The other forms replace the same way.
        EXPECT_EQ(Utf8ToUtf16(c.in), Utf8ToUtf16(Utf32ToUtf8(c.units))) << c.in;
        EXPECT_EQ(DecodeUtf32Bytes(EncodeUtf32Bytes(c.in)), Utf32ToUtf8(c.units)) << c.in;
    }
}

TEST(Utf, BytesOfBothOrdersAndPartialUnits) {
    // U+1F600 becomes the surrogates D83D and DE00, stored low byte first as 3D D8 00 DE. The
    // explicit length is needed because the zero bytes would end a plain literal early.
    EXPECT_EQ(EncodeUtf16Bytes("A\U0001F600"), std::string("A\0\x3D\xD8\x00\xDE", 6));
    EXPECT_EQ(EncodeUtf16Bytes("A", ByteOrder::BigEndian), std::string("\0A", 2));
    EXPECT_EQ(EncodeUtf32Bytes("A"), std::string("A\0\0\0", 4));
    EXPECT_EQ(EncodeUtf32Bytes("A", ByteOrder::BigEndian), std::string("\0\0\0A", 4));
    EXPECT_EQ(DecodeUtf16Bytes(std::string("A\0\x3D\xD8\x00\xDE", 6)), "A\U0001F600");
    EXPECT_EQ(DecodeUtf16Bytes(std::string("A\0B", 3)), "A\uFFFD");       // half a unit
    EXPECT_EQ(DecodeUtf16Bytes(std::string("\x00\xD8", 2)), "\uFFFD");    // lone surrogate
    // Read low byte first, these bytes are 0x110000, one above the last code point.
    EXPECT_EQ(DecodeUtf32Bytes(std::string("\0\0\x11\0", 4)), "\uFFFD");  // past U+10FFFF
    // The two bytes left after the first unit give a single replacement, not one each.
    EXPECT_EQ(DecodeUtf32Bytes(std::string("A\0\0\0B\0", 6)), "A\uFFFD");
    EXPECT_EQ(Utf32ToUtf8(std::u32string(1, char32_t(0xD800))), "\uFFFD");
}

TEST(Utf, AnyBytesDecodeToWellFormedText) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 gen(7);
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 23, which includes empty input and sizes that leave a partial unit
        // at the end.
        std::string bytes(gen() % 24, '\0');
        for (char& c : bytes) c = static_cast<char>(gen());
        for (const std::string& text :
             {Utf16ToUtf8(Utf8ToUtf16(bytes)), Utf32ToUtf8(Utf8ToUtf32(bytes)), DecodeUtf16Bytes(bytes),
              DecodeUtf16Bytes(bytes, ByteOrder::BigEndian), DecodeUtf32Bytes(bytes),
              DecodeUtf32Bytes(bytes, ByteOrder::BigEndian)})
            ASSERT_TRUE(IsValidUtf8(text));
        // Well-formed text survives every round trip.
        const std::string valid = Utf16ToUtf8(Utf8ToUtf16(bytes));
        ASSERT_EQ(DecodeUtf16Bytes(EncodeUtf16Bytes(valid, ByteOrder::BigEndian), ByteOrder::BigEndian),
                  valid);
        ASSERT_EQ(DecodeUtf32Bytes(EncodeUtf32Bytes(valid)), valid);
    }
}

TEST(Utf, AsciiReplacesEverythingPastSevenBits) {
    // One question mark stands for a whole character, not for its bytes: "中" has three bytes and
    // the emoji four, yet each gives one. The invalid byte counts as a character too.
    EXPECT_EQ(EncodeAscii("ab中\U0001F600c\xFF"), "ab??c?");
}

TEST(Errors, EachKindIsItsStandardExceptionAndNamesItself) {
    // Returns the kind name the caught object reports about itself. An empty string means that
    // nothing was thrown; an exception not derived from Error passes through and fails the test.
    auto kindOf = [](auto&& thrower) -> std::string {
        try {
            thrower();
        } catch (const Error& e) {
            return std::string(e.kind_name());
        }
        return "";
    };
    EXPECT_EQ(kindOf([] { throw ArgumentNullException("source"); }), "ArgumentNullException");
    EXPECT_EQ(kindOf([] { throw ArgumentOutOfRangeException("percentile", "0"); }),
              "ArgumentOutOfRangeException");
    EXPECT_EQ(kindOf([] { throw ObjectDisposedException("Set"); }), "ObjectDisposedException");
    EXPECT_EQ(kindOf([] { throw Strings::FormatException("bad"); }), "FormatException");

    // EXPECT_THROW accepts derived types, so these lines check the base classes.
    // ArgumentNullException, for one, must be caught both as std::invalid_argument and as the
    // library's ArgumentException.
    EXPECT_THROW(throw ArgumentNullException("item"), std::invalid_argument);
    EXPECT_THROW(throw ArgumentNullException("item"), ArgumentException);
    EXPECT_THROW(throw ArgumentOutOfRangeException("k", "-1"), std::out_of_range);
    EXPECT_THROW(throw ObjectDisposedException("x"), InvalidOperationException);
    EXPECT_THROW(throw InvalidOperationException(), std::logic_error);
    EXPECT_THROW(throw OverflowException(), std::overflow_error);
    EXPECT_THROW(throw OperationCanceledException(), std::runtime_error);
    EXPECT_THROW(Format("{0", 1), FormatException);

    const ArgumentOutOfRangeException e("percentile", "101");
    EXPECT_EQ(e.ParamName(), "percentile");
    EXPECT_EQ(e.ActualValue(), "101");
    // An exception from outside this family gets the general name.
    EXPECT_EQ(KindName(std::runtime_error("x")), "Exception");

    const AggregateException all({std::make_exception_ptr(std::runtime_error("one")),
                                  std::make_exception_ptr(InvalidOperationException("two"))});
    EXPECT_EQ(all.InnerExceptions().size(), 2u);
    // The message lists the inner messages in the order they were given, each in parentheses.
    EXPECT_NE(std::string(all.what()).find("(one) (two)"), std::string::npos);
}

}  // namespace
