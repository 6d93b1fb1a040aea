#include <gtest/gtest.h>

#include "utility/models/DateTimeRange.h"
#include "utility/strings/Errors.h"

using namespace RAZoro::Orbit::Tools;
using DateTimeExt::DateTimeRangeHelper;
using DateTimeExt::RangeMode;
using Models::DateTimeRange;

namespace {
DateTime Jan(int day, int hour = 0) {
    return DateTime(2024, 1, day, hour);
}
}  // namespace

TEST(DateTimeRange, MembershipModes) {
    struct Case {
        int day;
        RangeMode mode;
        bool in;
    } cases[] = {
        {1, RangeMode::Open, false},       {5, RangeMode::Open, true},       {10, RangeMode::Open, false},
        {1, RangeMode::Close, true},       {10, RangeMode::Close, true},     {11, RangeMode::Close, false},
        {1, RangeMode::OpenClose, false},  {10, RangeMode::OpenClose, true}, {1, RangeMode::CloseOpen, true},
        {10, RangeMode::CloseOpen, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateTimeRangeHelper::In(Jan(c.day), Jan(1), Jan(10), c.mode), c.in)
            << c.day << " " << int(c.mode);
    EXPECT_TRUE(DateTimeRangeHelper::In(Jan(5), std::nullopt, std::nullopt, RangeMode::Open));
    EXPECT_FALSE(DateTimeRangeHelper::In(DateTime::MinValue(), std::nullopt, std::nullopt, RangeMode::Open));
    EXPECT_TRUE(DateTimeRangeHelper::In(DateTime::MaxValue(), std::nullopt, std::nullopt, RangeMode::Close));
    try {
        DateTimeRangeHelper::In(Jan(5), Jan(1), Jan(10), static_cast<RangeMode>(7));
        FAIL();
    } catch (const ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.ParamName(), "mode");
        EXPECT_EQ(e.ActualValue(), "7");
    }
}

TEST(DateTimeRange, Operations) {
    DateTimeRange outer(Jan(1), Jan(10)), inner(Jan(3), Jan(5));
    EXPECT_TRUE(outer.HasIntersect(inner));
    auto [ok, cut] = outer.Intersect(inner);
    ASSERT_TRUE(ok);
    EXPECT_EQ(cut->Start, Jan(3));
    EXPECT_EQ(cut->End, Jan(5));
    auto all = outer.Union(inner);
    EXPECT_EQ(all.Start, Jan(1));
    EXPECT_EQ(all.End, Jan(10));
    EXPECT_TRUE(outer.Contains(inner));
    EXPECT_FALSE(inner.Contains(outer));
    EXPECT_TRUE(inner.In(outer));
    EXPECT_FALSE(outer.In(inner));

    // Touching ranges intersect in a zero-length range.
    DateTimeRange left(Jan(1), Jan(3, 12)), right(Jan(3, 12), Jan(8));
    auto [touch, point] = left.Intersect(right);
    ASSERT_TRUE(touch);
    EXPECT_EQ(point->Start, Jan(3, 12));
    EXPECT_EQ(point->End, Jan(3, 12));
    EXPECT_EQ(left.Union(right.Start, right.End).End, Jan(8));

    DateTimeRange far(Jan(20), Jan(25));
    EXPECT_FALSE(outer.HasIntersect(far));
    auto [none, nothing] = outer.Intersect(far);
    EXPECT_FALSE(none);
    EXPECT_FALSE(nothing.has_value());
    try {
        outer.Union(far);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "不相交的时间段不能合并");
    }
}

TEST(DateTimeRange, OrderCheckTextAndEquality) {
    for (auto make : {+[] { DateTimeRange(Jan(5), Jan(4)); },
                      +[] { DateTimeRange(Jan(1), Jan(9)).HasIntersect(Jan(5), Jan(4)); },
                      +[] { DateTimeRange(Jan(1), Jan(9)).Contains(Jan(5), Jan(4)); }}) {
        try {
            make();
            FAIL();
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "开始时间不能大于结束时间");
        }
    }
    EXPECT_NO_THROW(DateTimeRange(Jan(4), Jan(4)));
    // Setters are unchecked.
    DateTimeRange r;
    EXPECT_EQ(r.Start, DateTime::MinValue());
    r.Start = Jan(9);
    r.End = Jan(2);

    EXPECT_EQ(DateTimeRange(DateTime(2024, 3, 7, 8, 9, 5), DateTime(2024, 12, 31, 23, 59, 59)).ToString(),
              "2024-03-07 08:09:05~2024-12-31 23:59:59");
    DateTimeRange a(Jan(1, 1), Jan(2, 3)), b(Jan(1, 22), Jan(2, 23)), c(Jan(1), Jan(3));
    EXPECT_TRUE(a.Equals(b));
    EXPECT_EQ(std::hash<DateTimeRange>()(a), std::hash<DateTimeRange>()(b));
    EXPECT_FALSE(a == c);
}
