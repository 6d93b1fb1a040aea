/*
 * Checks Format and ToString against tables of .NET-style format strings and the text each must
 * give. Every row of the two large tables runs as a test of its own: one table compares results,
 * the other expects a FormatException. Money shows how a user type joins in through a Formatter
 * specialisation. The last tests cover the error message, single values and rounding to even.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "utility/strings/Format.h"

namespace RAZoro::Orbit::Tools::Strings {

struct Money {
    long cents;
};
// The specialisation has to stand in the namespace of the Formatter template, outside the unnamed
// one below, and before the table that passes a Money.
template <>
struct Formatter<Money> {
    static std::string format(const Money& m, std::string_view fmtSpec) {
        // Integer division drops the cents: 1250 gives 12, so "short" yields "$12". Any other
        // specifier, the empty one included, yields "USD 12".
        return (fmtSpec == "short" ? "$" : "USD ") + std::to_string(m.cents / 100);
    }
};

namespace {

struct Case {
    const char* format;
    std::vector<FormatArg> args;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and names a failing row by its format string.
// It must stay in the same namespace as Case to be found.
void PrintTo(const Case& c, std::ostream* os) {
    *os << '"' << c.format << '"';
}

class CompositeFormat : public ::testing::TestWithParam<Case> {};

TEST_P(CompositeFormat, GivesTheDotNetText) {
    const Case& c = GetParam();
    EXPECT_EQ(Format(c.format, c.args), c.expected);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Some rows are easy to misread. 1.005 is stored slightly below its written value, so F2, which
// rounds the exact value, gives 1.00, while the custom pattern 0.00 gives 1.01. 0.125 is stored
// exactly, a true half, and F2 takes it away from zero to 0.13. Negative hex follows the width of
// the argument's type: an int16_t of -2 is FFFE, an int64_t of -1 has sixteen digits. Alignment
// counts characters rather than bytes, so "中" in a width of 3 gets two spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, CompositeFormat,
    ::testing::Values(
        // The logger's headers and lines.
        Case{"[{0:D3}ms][{1:D2}/{2:D2}]", {7, 3, 9}, "[007ms][03/09]"},
        Case{"[{0:D3}ms][{1:D2}/{2:D2}]", {999, 12, 31}, "[999ms][12/31]"},
        Case{"{0} <{1}> {2}{3}",
             {"[001ms][01/02]", 42, "Error: \nboom", "\r\n"},
             "[001ms][01/02] <42> Error: \nboom\r\n"},
        Case{"{0} {1}{2}[not main thread]", {"t", "msg", "\r\n"}, "t msg\r\n[not main thread]"},
        // Vector text and colour hex.
        Case{"({0:F2}, {1:F2}, {2:F2})", {1.0f, 0.5f, -2.0f}, "(1.00, 0.50, -2.00)"},
        Case{"({0:F2}, {1:F2}, {2:F2})", {0.004f, 123.456f, -0.996f}, "(0.00, 123.46, -1.00)"},
        Case{"{0:X2}{1:X2}{2:X2}{3:X2}", {255, 0, 16, 171}, "FF0010AB"},
        Case{"magic {0:X8}, expected {1:X8}", {0x1234ABu, -1}, "magic 001234AB, expected FFFFFFFF"},
        Case{"{0:x}|{1:X}|{2:X}", {255, int64_t{-1}, int16_t{-2}}, "ff|FFFFFFFFFFFFFFFF|FFFE"},
        // Integers.
        Case{"{0:D5}|{1:D}|{2}",
             {-42, 0, std::numeric_limits<int64_t>::min()},
             "-00042|0|-9223372036854775808"},
        Case{"{0:N0}|{1:F1}|{2:E2}|{3:G2}|{4:P0}",
             {1234567, 5, 12345, 12345, 1},
             "1,234,567|5.0|1.23E+004|1.2E+04|100 %"},
        Case{"{0:#,##0}|{1:00}|{2:#}|{3:0.00}", {1234567, 5, 0, 7}, "1,234,567|05||7.00"},
        // Fixed and number formats round half away from zero on the exact value.
        Case{"{0:F2}|{1:F2}|{2:F0}|{3:F0}|{4:F3}", {0.125, 1.005, 2.5, -2.5, 1.0005}, "0.13|1.00|3|-3|1.000"},
        Case{"{0:F}|{1:N}|{2:N3}", {3.14159, 1234.5, -9876543.21}, "3.14|1,234.50|-9,876,543.210"},
        Case{"{0:F4}|{1:F20}", {0.1f, 0.1}, "0.1000|0.10000000000000000555"},
        Case{"{0:F2}", {999.999}, "1000.00"},
        // Exponent and general formats.
        Case{"{0:E}|{1:e3}|{2:E2}", {12345.678, 0.00012344, 0.0}, "1.234568E+004|1.234e-004|0.00E+000"},
        Case{"{0:G3}|{1:G3}|{2:G3}|{3:g3}",
             {1234.5, 0.0012345, 0.000012345, 1e20},
             "1.23E+03|0.00123|1.23E-05|1e+20"},
        // Default text of doubles and floats: shortest round trip, exponent outside 1e-5 .. 1e15.
        Case{"{0}|{1}|{2}|{3}|{4}",
             {0.1, 1e15, 123456789012345.0, 1e-5, 0.0001},
             "0.1|1E+15|123456789012345|1E-05|0.0001"},
        Case{"{0}|{1}|{2}|{3}", {0.1f, 16777216.0f, 1e7f, 1.0 / 3}, "0.1|16777216|1E+07|0.3333333333333333"},
        Case{"{0}|{1}|{2}|{3:F2}", {kNaN, kInf, -kInf, kNaN}, "NaN|Infinity|-Infinity|NaN"},
        Case{"{0:R}|{1:P1}", {2.5, 0.1234}, "2.5|12.3 %"},
        // Custom patterns.
        Case{"{0:0.##}|{1:0.##}|{2:0.0}|{3:#.##}", {1.5, 2.0, 0.05, 0.5}, "1.5|2|0.1|.5"},
        Case{"{0:0.00}|{1:0.0%}|{2:'#'0}|{3:0\\.0}", {1.005, 0.1234, 7, 3}, "1.01|12.3%|#7|0.3"},
        Case{"{0:#,##0.00}|{1:#,0}", {-1234567.891, 1000}, "-1,234,567.89|1,000"},
        // Texts, booleans, characters and nulls ignore the value format.
        Case{"{0}|{1}|{2}|{3:D3}|{4:F2}|{5}",
             {true, false, 'c', "ab", nullptr, std::string("s")},
             "True|False|c|ab||s"},
        // Alignment: right for positive widths, left for negative ones, never truncating.
        Case{"[{0,5}][{1,-5}][{2,2}][{3,3}]", {"ab", 7, "long", "中"}, "[   ab][7    ][long][  中]"},
        Case{"[{0 , -4 :D2}]", {3}, "[03  ]"},
        // Argument order, repetition and escaped braces.
        Case{"{1}{0}{1}", {"a", "b"}, "bab"}, Case{"{{{0}}} {{}} }}{{", {5}, "{5} {} }{"},
        Case{"plain text", {}, "plain text"}, Case{"{0:short} / {0}", {Money{1250}}, "$12 / USD 12"}));

// Has no expected text, since a row passes only by throwing.
struct Bad {
    const char* format;
    std::vector<FormatArg> args;
};
void PrintTo(const Bad& c, std::ostream* os) {
    *os << '"' << c.format << '"';
}

class MalformedFormat : public ::testing::TestWithParam<Bad> {};

TEST_P(MalformedFormat, ThrowsFormatException) {
    const Bad& c = GetParam();
    EXPECT_THROW(Format(c.format, c.args), FormatException);
}

// The rows cover unpaired braces, indexes that are missing, negative or beyond the arguments,
// widths without digits, oversized numbers, and specifiers the value cannot take, such as D2 for
// 1.5. A space before the index is an error, although the table above accepts spaces after it. The
// last rows are custom patterns that are rejected: sections, exponents, an open quote and a
// trailing backslash.
INSTANTIATE_TEST_SUITE_P(Table, MalformedFormat,
                         ::testing::Values(Bad{"{", {1}}, Bad{"}", {1}}, Bad{"a}b", {1}}, Bad{"{0", {1}},
                                           Bad{"{0:D3", {1}}, Bad{"{a}", {1}}, Bad{"{-1}", {1}},
                                           Bad{"{ 0}", {1}}, Bad{"{0,}", {1}}, Bad{"{0,-}", {1}},
                                           Bad{"{0,5x}", {1}}, Bad{"{1}", {1}}, Bad{"{0}", {}},
                                           Bad{"{0:{1}}", {1, 2}}, Bad{"{99999999}", {1}},
                                           Bad{"{0,99999999}", {1}},
                                           Bad{"{0:D2}", {1.5}}, Bad{"{0:X}", {2.0f}}, Bad{"{0:Q}", {5}},
                                           Bad{"{0:0;(0)}", {5}}, Bad{"{0:0.0E+00}", {5.0}},
                                           Bad{"{0:'abc}", {5}}, Bad{"{0:0\\}", {5}}));

TEST(FormatException, IsAnInvalidArgumentThatNamesTheProblem) {
    try {
        // Two arguments allow the indexes 0 and 1, so {2} is the first one out of range.
        Format("x {2}", 1, 2);
        FAIL();
    } catch (const std::invalid_argument& e) {
        std::string what = e.what();
        EXPECT_NE(what.find("{2}"), std::string::npos) << what;
        EXPECT_NE(what.find("2 given"), std::string::npos) << what;
    }
}

TEST(ToString, FormatsOneValueLikeItsFormatItem) {
    EXPECT_EQ(ToString(255, "X2"), "FF");
    // An int8_t of -1 gives two digits, not the eight of an int, so the value must not be widened
    // before it is formatted.
    EXPECT_EQ(ToString(int8_t{-1}, "X"), "FF");
    EXPECT_EQ(ToString(0x0Au, "X6"), "00000A");
    EXPECT_EQ(ToString(-0.5f, "F2"), "-0.50");
    EXPECT_EQ(ToString(42), "42");
    // Text ignores the specifier, so D9 neither pads nor throws.
    EXPECT_EQ(ToString(std::string("x"), "D9"), "x");
}

// Differs from the F formats above: 2.5 becomes 2 here, but F0 prints it as 3. The row
// 4503599627370497 is 2^52 + 1, where doubles have no fraction left, so the value must come back
// unchanged.
TEST(RoundHalfToEven, RoundsHalvesToTheEvenNeighbour) {
    struct {
        double in, out;
    } cases[] = {{0.5, 0},
                 {1.5, 2},
                 {2.5, 2},
                 {-2.5, -2},
                 {-3.5, -4},
                 {2.4, 2},
                 {2.6, 3},
                 {-0.4, -0},
                 {7.0, 7},
                 {1e300, 1e300},
                 {4503599627370497.0, 4503599627370497.0}};
    for (auto c : cases) EXPECT_EQ(RoundHalfToEven(c.in), c.out) << c.in;
    // NaN is unequal even to itself, so it cannot be a row of the table.
    EXPECT_TRUE(std::isnan(RoundHalfToEven(kNaN)));
}

}  // namespace
}  // namespace RAZoro::Orbit::Tools::Strings
