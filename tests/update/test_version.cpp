/*
 * Checks how a text becomes a version of four unsigned 32-bit numbers, how versions are ordered,
 * and which one counts as invalid. Tables of cases drive the first two: texts are parsed and
 * printed back or must throw, and pairs are compared in both directions through CompareTo, the
 * operators and Equals, which have to agree.
 */
#include <gtest/gtest.h>

#include "client/update/Version.h"

namespace ROZazuvi {
namespace {

TEST(VersionTest, TextsGiveTheirNumbersOrAFormatError) {
    struct Case {
        const char* text;
        const char* version;  // nullptr: a format error
    };
    // Fewer than three parts give all zeros without reading them, hence "1.x" passes. A missing
    // fourth part is 0, and parts after the fourth are ignored.
    const Case cases[] = {
        {"1.2.3.4", "1.2.3.4"},
        {"1.2.3", "1.2.3.0"},
        {"1.2.3.4.5", "1.2.3.4"},
        {"1.2.3.4.x", "1.2.3.4"},
        {"1.2", "0.0.0.0"},
        {"7", "0.0.0.0"},
        {"", "0.0.0.0"},
        {"1.x", "0.0.0.0"},
        {" 1 .+2. 3\t.4 ", "1.2.3.4"},
        {"4294967295.0.0.4294967295", "4294967295.0.0.4294967295"},
        {"1.x.3", nullptr},
        {"1.-2.3", nullptr},
        {"1..3", nullptr},
        {"1.2.3.", nullptr},
        {"1.2.4294967296", nullptr},
        {"1.2.++3", nullptr},
        {"1.2.0x3", nullptr},
        {"1.2.3 4", nullptr},
    };
    for (const auto& c : cases) {
        if (c.version) {
            EXPECT_EQ(Version(c.text).ToString(), c.version) << c.text;
        } else {
            EXPECT_THROW(Version{c.text}, FormatException) << c.text;
        }
    }
}

TEST(VersionTest, OrderIsNumberByNumberAsUnsignedValues) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // 4294967295 taken as signed would be -1 and sort below 0; these rows catch that in each
    // position.
    const Case cases[] = {
        {"2.0.0.0", "1.99.99.99", 1},        {"1.0.0.10", "1.0.0.9", 1},
        {"1.2.3.4", "1.2.3.4", 0},           {"1.2.3", "1.2.3.0", 0},
        {"4294967295.0.0.0", "0.0.0.0", 1},  {"0.4294967295.0.0", "0.0.0.0", 1},
        {"0.0.4294967295.0", "0.0.0.0", 1},  {"0.0.0.4294967295", "0.0.0.0", 1},
        {"0.0.0.4294967295", "0.0.1.0", -1},
    };
    for (const auto& c : cases) {
        Version a(c.a), b(c.b);
        EXPECT_EQ(a.CompareTo(b), c.order) << c.a << " " << c.b;
        EXPECT_EQ(b.CompareTo(a), -c.order) << c.a << " " << c.b;
        EXPECT_EQ(a == b, c.order == 0);
        EXPECT_EQ(a != b, c.order != 0);
        EXPECT_EQ(a < b, c.order < 0);
        EXPECT_EQ(a <= b, c.order <= 0);
        EXPECT_EQ(a > b, c.order > 0);
        EXPECT_EQ(a >= b, c.order >= 0);
        EXPECT_EQ(a.Equals(&b), c.order == 0);
    }
    Version v("1.0.0.0");
    // A null pointer is unequal, not an error.
    EXPECT_FALSE(v.Equals(nullptr));
}

TEST(VersionTest, OnlyTheAllZeroVersionIsInvalid) {
    EXPECT_FALSE(Version().IsValid());
    EXPECT_EQ(Version().ToString(), "0.0.0.0");
    EXPECT_TRUE(Version("0.0.0.1").IsValid());
    EXPECT_TRUE(Version("1.0.0").IsValid());
}

}  // namespace
}  // namespace ROZazuvi
