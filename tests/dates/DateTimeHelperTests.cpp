/*
 * Checks DateTimeHelper's week numbers, calendar and lunar ranges, epoch counts, texts and period
 * merging against fixed dates. A range runs from midnight of its first day to 23:59:59 of its
 * last, which ExpectRange and Last express. The first day of the week and TZ are shared by the
 * whole process, so the tests that set them undo that before they end. Period is a bare pair of
 * dates that shows what the merging templates need from a type.
 */
#include <gtest/gtest.h>

#include "utility/dates/DateTimeHelper.h"

using namespace RAZoro::Orbit::Tools;
using DateTimeExt::DateRangeType;
using DateTimeExt::DateTimeHelper;
using Models::DateTimeRange;

namespace {

// Compares the ends as texts, so a failed check prints readable dates.
void ExpectRange(const DateTimeRange& r, DateTime start, DateTime end) {
    EXPECT_EQ(r.Start.ToString(), start.ToString());
    EXPECT_EQ(r.End.ToString(), end.ToString());
}

DateTime Last(int y, int m, int d) {
    return DateTime(y, m, d, 23, 59, 59);
}

// Has nothing but the two ends. The static_assert in PeriodMerging confirms that this is enough
// for ITimePeriod.
struct Period {
    DateTime Start;
    DateTime End;
};

Period Days(int a, int b) {
    return {DateTime(2024, 1, a), DateTime(2024, 1, b)};
}

}  // namespace

TEST(DateTimeHelper, Weeks) {
    // 2024-01-01 is a Monday.
    struct Case {
        // Week 1 starts on 1 January whatever the weekday, and each later `first` opens a new
        // week. 2024-01-07 is a Sunday, so it opens week 2 when weeks start on Sunday but closes
        // week 1 when they start on Monday. 2023-01-01 is a Sunday, so with Monday first it is a
        // week of one day.
        DateTime date;
        DayOfWeek first;
        int week;
    } cases[] = {
        {DateTime(2024, 1, 1), DayOfWeek::Sunday, 1}, {DateTime(2024, 1, 6), DayOfWeek::Sunday, 1},
        {DateTime(2024, 1, 7), DayOfWeek::Sunday, 2}, {DateTime(2024, 1, 7), DayOfWeek::Monday, 1},
        {DateTime(2024, 1, 8), DayOfWeek::Monday, 2}, {DateTime(2023, 1, 1), DayOfWeek::Monday, 1},
        {DateTime(2023, 1, 2), DayOfWeek::Monday, 2}, {DateTime(2024, 12, 31), DayOfWeek::Monday, 53},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateTimeHelper::WeekOfYear(c.date, c.first), c.week) << c.date.ToString();
    // With no first day given, the result is the Sunday-first one.
    EXPECT_EQ(DateTimeHelper::WeekOfYear(DateTime(2024, 1, 7)), 2);
    // Partial weeks count too. A year of 365 days is 52 weeks and one day, so it always touches at
    // least 53.
    EXPECT_EQ(DateTimeHelper::GetWeekAmount(DateTime(2024, 6, 1)), 53);
    EXPECT_EQ(DateTimeHelper::GetWeekAmount(DateTime(2023, 6, 1)), 53);  // 2023-01-01 is a Sunday
    EXPECT_EQ(DateTimeHelper::GetWeekAmount(DateTime(2021, 6, 1)), 53);
    EXPECT_EQ(DateTimeHelper::GetWeekAmount(DateTime(2018, 6, 1)), 53);
    EXPECT_EQ(DateTimeHelper::GetWeekAmount(DateTime(2019, 6, 1)), 53);
    EXPECT_EQ(DateTimeHelper::GetWeekAmount(DateTime(2017, 6, 1)), 53);  // 2017-01-01 a Sunday, ends Sunday
    EXPECT_EQ(DateTimeHelper::GetWeekAmount(DateTime(2015, 6, 1)), 53);

    // The fixed ranges below need a known first day, since the locale would otherwise decide it.
    // The setting stays in force until the next call changes it.
    DateTimeHelper::SetFirstDayOfWeek(DayOfWeek::Monday);
    // A Wednesday afternoon and a Monday.
    ExpectRange(DateTimeHelper::GetCurrentWeek(DateTime(2024, 5, 15, 15, 30, 0)), DateTime(2024, 5, 13),
                Last(2024, 5, 19));
    // The first day belongs to the week it opens, and the time of day is dropped from the start.
    ExpectRange(DateTimeHelper::GetCurrentWeek(DateTime(2024, 5, 13, 8, 0, 0)), DateTime(2024, 5, 13),
                Last(2024, 5, 19));
    // Only the year of the July date matters here; the 2 selects the week, 8 to 14 January.
    ExpectRange(DateTimeHelper::GetWeekTime(DateTime(2024, 7, 1), 2), DateTime(2024, 1, 8),
                Last(2024, 1, 14));
    DateTimeHelper::SetFirstDayOfWeek(DayOfWeek::Sunday);
    // The same Wednesday as above, now in a week that starts one day earlier.
    ExpectRange(DateTimeHelper::GetCurrentWeek(DateTime(2024, 5, 15)), DateTime(2024, 5, 12),
                Last(2024, 5, 18));
    // An empty value hands the choice back to the locale, so the checks below cannot name exact
    // dates.
    DateTimeHelper::SetFirstDayOfWeek(std::nullopt);
    // The locale's first day (ICU's data): some day of the week, and the week contains the date.
    auto week = DateTimeHelper::GetCurrentWeek(DateTime(2024, 5, 15, 12, 0, 0));
    EXPECT_TRUE(week.Start <= DateTime(2024, 5, 15) && DateTime(2024, 5, 15) <= week.End);
    // The end is the last second of the seventh day, hence one second less than seven full days.
    EXPECT_EQ((week.End - week.Start).TotalSeconds(), 7 * 86400 - 1);
}

TEST(DateTimeHelper, CalendarRanges) {
    ExpectRange(DateTimeHelper::GetCurrentMonth(DateTime(2024, 2, 10, 5, 0, 0)), DateTime(2024, 2, 1),
                Last(2024, 2, 29));
    ExpectRange(DateTimeHelper::GetCurrentQuarter(DateTime(2024, 5, 15)), DateTime(2024, 4, 1),
                Last(2024, 6, 30));
    ExpectRange(DateTimeHelper::GetCurrentQuarter(DateTime(2024, 12, 31)), DateTime(2024, 10, 1),
                Last(2024, 12, 31));
    ExpectRange(DateTimeHelper::GetCurrentYear(DateTime(2024, 5, 15)), DateTime(2024, 1, 1),
                Last(2024, 12, 31));
    // The years cover the leap rule: 1900 is divisible by 100 but not by 400 and has no 29
    // February, while 2000 has one. The two methods are compared with each other, not with fixed
    // lengths.
    for (int m = 1; m <= 12; ++m)
        for (int y : {1900, 2000, 2023, 2024}) {
            DateTime d(y, m, 1);
            EXPECT_EQ(DateTimeHelper::GetDaysOfMonth(d), DateTimeHelper::GetMonthLastDate(d))
                << y << "-" << m;
        }
    EXPECT_EQ(DateTimeHelper::GetDaysOfYear(DateTime(2024, 3, 1)), 366);
    EXPECT_EQ(DateTimeHelper::GetDaysOfYear(DateTime(1900, 3, 1)), 365);
    // 8 is not one of the range kinds handled, so the call must throw and not return some default
    // range.
    EXPECT_THROW(DateTimeHelper::GetCurrentRange(DateTime(2024, 1, 1), static_cast<DateRangeType>(8)),
                 ArgumentOutOfRangeException);
    ExpectRange(DateTimeHelper::GetCurrentRange(DateTime(2024, 5, 15), DateRangeType::Quarter),
                DateTime(2024, 4, 1), Last(2024, 6, 30));
}

// A lunar quarter runs from the first day of month 1, 4, 7 or 10 to the eve of the next quarter,
// so a leap month makes it longer. The first quarter of 2023 holds months 1, 2, leap 2 and 3,
// which is 117 days.
TEST(DateTimeHelper, LunarRangesAndSeasons) {
    // 2024-01-20 is lunar 2023 month 12: the quarter of lunar months 10-12 of 2023.
    ExpectRange(DateTimeHelper::GetCurrentLunarQuarter(DateTime(2024, 1, 20)), DateTime(2023, 11, 13),
                Last(2024, 2, 9));
    ExpectRange(DateTimeHelper::GetCurrentLunarMonth(DateTime(2024, 1, 20)), DateTime(2024, 1, 11),
                Last(2024, 2, 9));
    // The lunar year ends on the eve of the next new year, 10 February 2024, so this January day
    // still belongs to lunar 2023.
    ExpectRange(DateTimeHelper::GetCurrentLunarYear(DateTime(2024, 1, 20)), DateTime(2023, 1, 22),
                Last(2024, 2, 9));
    // 2023 has a leap second month (2023-03-22 .. 2023-04-19) after the ordinary one (2023-02-20 ..).
    ExpectRange(DateTimeHelper::GetCurrentLunarMonth(DateTime(2023, 3, 1)), DateTime(2023, 2, 20),
                Last(2023, 3, 21));
    ExpectRange(DateTimeHelper::GetCurrentLunarMonth(DateTime(2023, 4, 1)), DateTime(2023, 3, 22),
                Last(2023, 4, 19));
    // The leap month is in the first quarter, which therefore ends with lunar month 3.
    ExpectRange(DateTimeHelper::GetCurrentLunarQuarter(DateTime(2023, 4, 1)), DateTime(2023, 1, 22),
                Last(2023, 5, 18));
    // 2020's leap month follows month 4: a day in it is in the quarter of months 4-6.
    ExpectRange(DateTimeHelper::GetCurrentLunarQuarter(DateTime(2020, 6, 1)), DateTime(2020, 4, 23),
                Last(2020, 8, 18));
    // A late-March day: the season from 立春 to the day before 立夏.
    ExpectRange(DateTimeHelper::GetCurrentSolar(DateTime(2024, 3, 25)), DateTime(2024, 2, 4),
                Last(2024, 5, 4));
    ExpectRange(DateTimeHelper::GetCurrentRange(DateTime(2024, 3, 25), DateRangeType::Solar),
                DateTime(2024, 2, 4), Last(2024, 5, 4));
}

TEST(DateTimeHelper, EpochCounts) {
    // Marked as UTC so that the counts do not depend on the machine's zone.
    const DateTime epoch(1970, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc);
    EXPECT_EQ(DateTimeHelper::GetTotalSeconds(epoch), 0);
    EXPECT_EQ(DateTimeHelper::GetTotalNanoseconds(epoch), 0);
    const DateTime t(1970, 1, 2, 12, 0, 0, 0, DateTimeKind::Utc);
    // 36 hours are one and a half days, and the count keeps only whole days.
    EXPECT_EQ(DateTimeHelper::GetTotalDays(t), 1);
    EXPECT_EQ(DateTimeHelper::GetTotalHours(t), 36);
    EXPECT_EQ(DateTimeHelper::GetTotalMinutes(t), 36 * 60);
    EXPECT_EQ(DateTimeHelper::GetTotalSeconds(t), 129600);
    EXPECT_EQ(DateTimeHelper::GetTotalMilliseconds(t), 129600000);
    // A tick is 100 ns, so 15 ticks are 1.5 microseconds: the microsecond count drops the half,
    // the nanosecond count shows all 1500.
    EXPECT_EQ(DateTimeHelper::GetTotalMicroseconds(t.AddTicks(15)), 129600000001);
    EXPECT_EQ(DateTimeHelper::GetTotalNanoseconds(t.AddTicks(15)), 129600000001500);
    // A value not marked UTC is local time.
    setenv("TZ", "Asia/Shanghai", 1);
    // Makes the new TZ take effect. Shanghai is 8 hours ahead, so 08:00 there is the epoch itself.
    tzset();
    EXPECT_EQ(DateTimeHelper::GetTotalSeconds(DateTime(1970, 1, 1, 8, 0, 0)), 0);
    unsetenv("TZ");
    tzset();
}

TEST(DateTimeHelper, Texts) {
    const DateTime base(2024, 1, 1, 0, 0, 0);
    EXPECT_EQ(DateTimeHelper::GetWeekNameOfDay(base), "星期一");
    // Two days after 28 February 2024 is 1 March, because the 29th lies between. The time of day
    // is kept.
    EXPECT_EQ(DateTimeHelper::GetDateTime(DateTime(2024, 2, 28, 13, 5, 9), 2), "2024-03-01 13:05:09");
    EXPECT_EQ(DateTimeHelper::GetTimeDelay(base, base.AddDays(1.5)), "1.12:00:00");
    // A second date earlier than the first gives a leading minus sign.
    EXPECT_EQ(DateTimeHelper::GetTimeDelay(base.AddMinutes(90), base), "-01:30:00");
    EXPECT_EQ(DateTimeHelper::GetTimeDelay(base, base.AddTicks(5)), "00:00:00.0000005");

    // Months count as 30 days, so 45 days are 1.5. Months and days keep a decimal, while hours and
    // minutes are cut off: 200 minutes give 3 hours and 30 seconds give 0 minutes.
    struct Diff {
        TimeSpan span;
        const char* text;
    } diffs[] = {
        {TimeSpan::FromDays(45), "1.5个月前"},  {TimeSpan::FromDays(30), "1个月前"},
        {TimeSpan::FromDays(1.5), "1.5天前"},   {TimeSpan::FromMinutes(200), "3小时前"},
        {TimeSpan::FromMinutes(90), "1小时前"}, {TimeSpan::FromMinutes(20), "20分钟前"},
        {TimeSpan::FromSeconds(30), "0分钟前"},
    };
    for (const auto& d : diffs) EXPECT_EQ(DateTimeHelper::DateDiff(base, base + d.span), d.text) << d.text;

    // Units that are zero are left out, so 3 days and 65 seconds show no hours. A zero or negative
    // difference gives an empty text.
    struct Duration {
        TimeSpan span;
        const char* text;
    } durations[] = {
        {TimeSpan::FromDays(400) + TimeSpan::FromHours(2), "1年1个月4天2小时"},
        {TimeSpan::FromDays(3) + TimeSpan::FromSeconds(65), "3天1分钟5秒"},
        {TimeSpan::FromMinutes(61), "1小时1分钟"},
        {TimeSpan::Zero(), ""},
        {TimeSpan::FromHours(-5), ""},
    };
    for (const auto& d : durations)
        EXPECT_EQ(DateTimeHelper::GetDiffTime(base, base + d.span), d.text) << d.text;
}

TEST(DateTimeHelper, ClockIsNeverSet) {
    auto st = DateTimeHelper::ToSystemTime(DateTime(2024, 2, 10, 9, 8, 7, 6));
    EXPECT_EQ(st.year, 2024);
    // Weekdays count from Sunday as 0, so this Saturday is 6.
    EXPECT_EQ(st.dayOfWeek, 6);
    EXPECT_EQ(st.milliseconds, 6);
    // Taken before both SetLocalTime calls. Had the second one worked, the clock would be back in
    // 2000 and the difference below negative.
    const auto before = DateTime::UtcNow();
    EXPECT_FALSE(DateTimeHelper::SetLocalTime(st));
    DateTimeHelper::SetLocalTime(DateTime(2000, 1, 1));
    EXPECT_GE((DateTime::UtcNow() - before).Ticks(), 0);
    EXPECT_LT((DateTime::UtcNow() - before).TotalSeconds(), 60);
    int64_t a = 0, b = 0;
    EXPECT_TRUE(DateTimeHelper::QueryPerformanceCounter(a));
    EXPECT_TRUE(DateTimeHelper::QueryPerformanceCounter(b));
    // Two readings in quick succession may be equal, so only a step backwards fails.
    EXPECT_LE(a, b);
}

TEST(DateTimeHelper, PeriodMerging) {
    static_assert(DateTimeExt::ITimePeriod<Period>);
    // 7-10 does not meet 1-5 and joins only because 4-8 stretches the reach to 8. Joined periods
    // are taken out of sources, so just 12-13 is left there.
    std::vector<Period> sources{Days(4, 8), Days(7, 10), Days(12, 13)};
    auto joined = DateTimeHelper::GetUnionSet(Days(1, 5), sources);
    ASSERT_EQ(joined.size(), 2u);
    EXPECT_EQ(joined[0].End, DateTime(2024, 1, 8));
    EXPECT_EQ(joined[1].End, DateTime(2024, 1, 10));
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].Start, DateTime(2024, 1, 12));

    // Unlike GetUnionSet, this call accepts a const list and leaves all three entries in place.
    const std::vector<Period> kept{Days(4, 8), Days(7, 10), Days(12, 13)};
    auto max = DateTimeHelper::GetMaxTimePeriod(Days(1, 5), kept);
    EXPECT_EQ(max.Start, DateTime(2024, 1, 4));
    EXPECT_EQ(max.End, DateTime(2024, 1, 10));
    EXPECT_EQ(kept.size(), 3u);
    // Touching ends overlap; a chain reaches through several steps in any order.
    std::vector<Period> chain{Days(20, 22), Days(14, 16), Days(10, 14), Days(16, 20)};
    // From 5-10 the chain goes to 10-14, 14-16, 16-20 and 20-22. The list is out of order, so a
    // single pass from front to back would not find them all.
    auto all = DateTimeHelper::GetMaxTimePeriod(Days(5, 10), chain);
    // The earliest start among the joined periods: destination itself is not one of them.
    EXPECT_EQ(all.Start, DateTime(2024, 1, 10));
    EXPECT_EQ(all.End, DateTime(2024, 1, 22));
    // Nothing meets 25-26, so there is no joined period to take a start or an end from.
    EXPECT_THROW(DateTimeHelper::GetMaxTimePeriod(Days(25, 26), chain), InvalidOperationException);
    // Ranges themselves are periods.
    std::vector<DateTimeRange> ranges{DateTimeRange(DateTime(2024, 1, 2), DateTime(2024, 1, 3))};
    EXPECT_EQ(
        DateTimeHelper::GetUnionSet(DateTimeRange(DateTime(2024, 1, 1), DateTime(2024, 1, 2)), ranges).size(),
        1u);
}
