#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

#include "utility/models/VersionNumber.h"
#include "utility/strings/Errors.h"

using namespace RAZoro::Orbit::Tools;
using Models::VersionNumber;

TEST(VersionNumber, ParseAndText) {
    struct Case {
        const char* text;
        bool parses;
        VersionNumber value;
        const char* printed;
    } cases[] = {
        {"1.2", true, {1, 2, 0, 0}, "1.2"},
        {"1.2.3", true, {1, 2, 3, 0}, "1.2.3"},
        {"1.2.3.4", true, {1, 2, 3, 4}, "1.2.3.4"},
        {"1.2.10", true, {1, 2, 10, 0}, "1.2.10"},
        {"1.2.0.4", true, {1, 2, 0, 4}, "1.2.0.4"},
        {" 1 . +2 ", true, {1, 2, 0, 0}, "1.2"},
        {"2147483647.0", true, {2147483647u, 0, 0, 0}, "2147483647.0"},
        {"-0.1", true, {0, 1, 0, 0}, "0.1"},
        {"1", false, {}, "0.0"},
        {"1.2.3.4.5", false, {}, "0.0"},
        {"1.-2", false, {}, "0.0"},
        {"2147483648.0", false, {}, "0.0"},
        {"1..2", false, {}, "0.0"},
        {"1.a", false, {}, "0.0"},
        {"", false, {}, "0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<VersionNumber> parsed;
        EXPECT_EQ(VersionNumber::TryParse(c.text, parsed), c.parses);
        EXPECT_EQ(parsed.has_value(), c.parses);
        EXPECT_EQ(VersionNumber::Parse(c.text), c.value);
        EXPECT_EQ(VersionNumber(c.text).ToString(), c.printed);
    }
    EXPECT_EQ(VersionNumber(1.5), VersionNumber(1, 5));
    EXPECT_EQ(VersionNumber(2.0), VersionNumber(2, 0));
    EXPECT_THROW(VersionNumber(-1.0), ArgumentOutOfRangeException);
    EXPECT_THROW(VersionNumber(std::nan("")), ArgumentOutOfRangeException);
}

TEST(VersionNumber, OrderEqualityAndHash) {
    struct Case {
        VersionNumber a, b;
        int order;
    } cases[] = {
        {VersionNumber("1.9"), VersionNumber("1.10"), -1},
        {{1, 2, 3, 4}, {1, 2, 3, 4}, 0},
        {{2, 0}, {1, 99, 99, 99}, 1},
        {{1, 0, 0, 0xFFFFFFFFu}, {1, 0, 0, 1}, 1},  // unsigned compare
        {{1, 2, 3}, {1, 2, 4}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.ToString() + " vs " + c.b.ToString());
        EXPECT_EQ(c.a.CompareTo(c.b), c.order);
        EXPECT_EQ(c.b.CompareTo(c.a), -c.order);
        EXPECT_EQ(c.a < c.b, c.order < 0);
        EXPECT_EQ(c.a <= c.b, c.order <= 0);
        EXPECT_EQ(c.a > c.b, c.order > 0);
        EXPECT_EQ(c.a >= c.b, c.order >= 0);
        EXPECT_EQ(c.a == c.b, c.order == 0);
        EXPECT_EQ(c.a.Equals(std::any(c.b)), c.order == 0);
    }
    VersionNumber v(1, 2, 3, 4);
    EXPECT_EQ(v.CompareTo(std::any()), 1);
    EXPECT_EQ(v.CompareTo(std::optional<VersionNumber>()), 1);
    EXPECT_EQ(v.CompareTo(std::any(VersionNumber(1, 2))), 1);
    try {
        v.CompareTo(std::any(42));
        FAIL();
    } catch (const ArgumentException& e) {
        EXPECT_STREQ(e.what(), "version");
    }
    EXPECT_FALSE(v.Equals(std::any(std::string("1.2.3.4"))));

    EXPECT_EQ(VersionNumber(1, 2, 3, 4).GetHashCode(), int32_t((1u << 28) | (2u << 20) | (3u << 12) | 4u));
    EXPECT_EQ(VersionNumber(0x1F, 0x1FF, 0x1FF, 0x1FFF).GetHashCode(),
              int32_t(0xF0000000u | (0xFFu << 20) | (0xFFu << 12) | 0xFFFu));
    std::unordered_set<VersionNumber> set{VersionNumber("1.2"), VersionNumber(1, 2, 0, 0),
                                          VersionNumber("1.3")};
    EXPECT_EQ(set.size(), 2u);
}

TEST(VersionNumber, AbsentOperands) {
    using O = std::optional<VersionNumber>;
    const O none, one = VersionNumber(1, 0);
    struct Case {
        O a, b;
        bool eq, lt, le, gt, ge;
    } cases[] = {
        {none, none, true, false, true, false, true},
        {none, one, false, true, true, false, false},
        {one, none, false, false, false, true, true},
        {one, one, true, false, true, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VersionNumber::Equal(c.a, c.b), c.eq);
        EXPECT_EQ(VersionNumber::NotEqual(c.a, c.b), !c.eq);
        EXPECT_EQ(VersionNumber::Less(c.a, c.b), c.lt);
        EXPECT_EQ(VersionNumber::LessOrEqual(c.a, c.b), c.le);
        EXPECT_EQ(VersionNumber::Greater(c.a, c.b), c.gt);
        EXPECT_EQ(VersionNumber::GreaterOrEqual(c.a, c.b), c.ge);
    }
}

TEST(VersionNumber, AdditionAndMembers) {
    const VersionNumber v(1, 5, 7, 9);
    EXPECT_EQ(v + 2, VersionNumber(3, 0, 0, 0));
    EXPECT_EQ(v + Decimal::Parse("0.3"), VersionNumber(1, 8, 0, 0));
    EXPECT_EQ(v + Decimal::Parse("2.75"), VersionNumber(3, 12, 0, 0));
    EXPECT_EQ(v + 1.5, VersionNumber(2, 10, 0, 0));
    EXPECT_EQ(v + VersionNumber(1, 1, 1, 1), VersionNumber(2, 6, 8, 10));
    EXPECT_EQ(VersionNumber(0xFFFFFFFFu, 0) + VersionNumber(2, 0), VersionNumber(1, 0));

    VersionNumber r(1, 0, 0, 2 * 65536 + 3);
    EXPECT_EQ(r.MajorRevision(), 2);
    EXPECT_EQ(r.MinorRevision(), 3);
    std::string text = "{ ";
    EXPECT_TRUE(r.PrintMembers(text));
    EXPECT_EQ(text,
              "{ Major = 1, Minor = 0, Build = 0, Revision = 131075, MajorRevision = 2, MinorRevision = 3");
    EXPECT_EQ(std::string(VersionNumber(4, 1, 2)), "4.1.2");
}
