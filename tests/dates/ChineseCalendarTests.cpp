/*
 * Checks ChineseCalendar in three ways: table rows and year lengths against each other, every
 * supported day from the first lunar new year on against ICU, and chosen dates for names, solar
 * terms, holidays and errors. IcuChinese supplies the independent lunar date, and MessageOf turns
 * an exception into text that can be searched. The custom work days and holidays are static and TZ
 * belongs to the whole process, so the tests that change them clear them again before they end.
 */
#include <gtest/gtest.h>

#include <unicode/calendar.h>
#include <unicode/timezone.h>

#include <memory>

#include "utility/dates/ChineseCalendar.h"

using namespace RAZoro::Orbit::Tools;
using DateTimeExt::ChineseCalendar;
using DateTimeExt::ChineseCalendarException;

namespace {

// Returns the text of the std::exception that f throws. A call that returns normally yields "no
// error", so a missing throw fails the caller's text search instead of passing unnoticed.
template <class F>
std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// At() fills this by position, so the order of the fields must stay as it is.
struct Lunar {
    int year, month, day;
    bool leap;
};

// ICU's Chinese calendar at UTC+8, read at noon of the Gregorian day.
class IcuChinese {
public:
    // createInstance adopts the time zone object and cal_ owns the calendar, so neither is deleted
    // by hand. The fixed offset keeps the result independent of the machine's zone.
    IcuChinese() {
        UErrorCode status = U_ZERO_ERROR;
        cal_.reset(icu::Calendar::createInstance(icu::TimeZone::createTimeZone("GMT+08:00"),
                                                 icu::Locale("zh@calendar=chinese"), status));
        EXPECT_TRUE(U_SUCCESS(status));
    }
    Lunar At(DateTime date) {
        UErrorCode status = U_ZERO_ERROR;
        // Midnight of the date, counted as if in UTC, plus 12 - 8 = 4 hours is 04:00 UTC, which is
        // noon at UTC+8 on the same day. Noon stays well clear of both day boundaries.
        double ms = double((date.Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerMillisecond) +
                    (12 - 8) * 3600.0 * 1000.0;
        cal_->setTime(ms, status);
        // ICU's extended year runs 2637 ahead, so 4661 becomes 2024, and its months count from 0.
        // A leap month has the same number as the ordinary month before it; only the flag tells
        // them apart.
        Lunar l{cal_->get(UCAL_EXTENDED_YEAR, status) - 2637, cal_->get(UCAL_MONTH, status) + 1,
                cal_->get(UCAL_DATE, status), cal_->get(UCAL_IS_LEAP_MONTH, status) != 0};
        // ICU calls do nothing once status holds a failure, so one check after the last call
        // covers them all.
        EXPECT_TRUE(U_SUCCESS(status));
        return l;
    }

private:
    std::unique_ptr<icu::Calendar> cal_;
};

}  // namespace

TEST(ChineseCalendar, TableRowsAndYearLengths) {
    struct Row {
        // A leap of 0 means the year has no leap month; days of -1 means the length is not checked
        // for that row.
        int year, value, leap, days;
    } rows[] = {{1900, 19416, 8, 384}, {1901, 19168, 0, 354}, {2000, 51552, 0, -1}, {2020, 31060, 4, -1},
                {2023, 23378, 2, -1},  {2024, 19296, 0, -1},  {2100, 54560, 0, -1}};
    for (const auto& r : rows) {
        EXPECT_EQ(ChineseCalendar::LunarDateArray[r.year - 1900], r.value) << r.year;
        EXPECT_EQ(ChineseCalendar::GetChineseLeapMonth(r.year), r.leap) << r.year;
        if (r.days > 0) {
            EXPECT_EQ(ChineseCalendar::GetChineseYearDays(r.year), r.days);
        }
    }
    EXPECT_EQ(ChineseCalendar::GetChineseLeapMonthDays(1900), 29);
    // The leap month's length plus the twelve ordinary months must equal both the year's stated
    // length and the distance between two new year days. The last round asks for the new year of
    // 2101, one year past the table's range.
    for (int y = 1900; y <= 2100; ++y) {
        int sum = ChineseCalendar::GetChineseLeapMonthDays(y);
        for (int m = 1; m <= 12; ++m) sum += ChineseCalendar::GetChineseMonthDays(y, m);
        ASSERT_EQ(ChineseCalendar::GetChineseYearDays(y), sum) << y;
        // No entry may have a bit set at position 17 or above.
        ASSERT_EQ(ChineseCalendar::LunarDateArray[y - 1900] >> 17, 0) << y;
        ASSERT_EQ((ChineseCalendar::NewYearDay(y + 1) - ChineseCalendar::NewYearDay(y)).Days(), sum) << y;
    }
    EXPECT_TRUE(MessageOf([] { ChineseCalendar::BitTest32(1, 32); }).find("参数错误: 取值范围0-31") !=
                std::string::npos);
    EXPECT_TRUE(MessageOf([] { ChineseCalendar::BitTest32(1, -1); }).find("bitpostion") != std::string::npos);
    // Position 31 is the last one allowed, and it is the sign bit, so the test must also work on a
    // negative number.
    EXPECT_TRUE(ChineseCalendar::BitTest32(1 << 31, 31));
}

// Every day of the range against ICU, then back through the lunar date.
TEST(ChineseCalendar, EveryDayMatchesIcuAndRoundTrips) {
    IcuChinese icu;
    int failures = 0;
    // Starts at the first day of lunar 1900 and covers more than 73,000 days. 1900-01-30 is also
    // accepted but has no lunar day, so KnownDays checks it apart.
    for (DateTime d(1900, 1, 31); d <= DateTime(2100, 12, 31); d = d.AddDays(1)) {
        ChineseCalendar c(d);
        Lunar l = icu.At(d);
        if (c.ChineseYear() != l.year || c.ChineseMonth() != l.month || c.ChineseDay() != l.day ||
            c.IsChineseLeapMonth() != l.leap) {
            ADD_FAILURE() << d.ToString() << ": " << c.ChineseYear() << "-" << c.ChineseMonth() << "-"
                          << c.ChineseDay() << (c.IsChineseLeapMonth() ? " leap" : "") << " vs ICU " << l.year
                          << "-" << l.month << "-" << l.day << (l.leap ? " leap" : "");
            // Gives up at the eleventh mismatch so that a systematic error does not flood the
            // output. A mismatched day skips the round trip, since its lunar date is already
            // wrong.
            if (++failures > 10) return;
            continue;
        }
        ASSERT_EQ(ChineseCalendar::ToSolarDate(c.ChineseYear(), c.ChineseMonth(), c.ChineseDay(),
                                               c.IsChineseLeapMonth()),
                  d);
        // The three-number constructor has no leap flag and picks the leap month where the number
        // is shared. Days of the ordinary month with that number cannot come back this way, such
        // as those from 2023-02-20 on, so they are left out.
        if (c.IsChineseLeapMonth() ||
            ChineseCalendar::GetChineseLeapMonth(c.ChineseYear()) != c.ChineseMonth()) {
            ASSERT_EQ(ChineseCalendar(c.ChineseYear(), c.ChineseMonth(), c.ChineseDay()).Date, d);
        }
    }
}

TEST(ChineseCalendar, KnownDays) {
    ChineseCalendar first(DateTime(1900, 1, 31));
    EXPECT_EQ(first.ChineseDateString(), "一九零零年正月初一");
    // One day before the first lunar new year is still accepted, with day 0 and an empty day text.
    // One day earlier is an error, as the Errors test shows.
    ChineseCalendar minDay(DateTime(1900, 1, 30));
    EXPECT_EQ(minDay.ChineseDay(), 0);
    EXPECT_EQ(minDay.ChineseDayString(), "");

    ChineseCalendar spring(DateTime(2024, 2, 10, 9, 30, 0));
    EXPECT_EQ(spring.ChineseYear(), 2024);
    EXPECT_EQ(spring.ChineseMonth(), 1);
    EXPECT_EQ(spring.ChineseDay(), 1);
    // Date drops the 09:30 that was passed in.
    EXPECT_EQ(spring.Date, DateTime(2024, 2, 10));
    EXPECT_EQ(spring.GanZhiYearString(), "甲辰年");
    EXPECT_EQ(spring.GanZhiMonthString(), "丙寅月");
    EXPECT_EQ(spring.ChineseCalendarHoliday(), "春节");
    EXPECT_FALSE(spring.IsWorkDay());
    EXPECT_TRUE(spring.IsHoliday());
    EXPECT_EQ(spring.ChineseYearString(), "二零二四年");
    EXPECT_EQ(spring.AnimalString(), "龙");
    EXPECT_EQ(spring.WeekDayStr(), "星期六");
    EXPECT_EQ(spring.DateString().rfind("公元", 0), 0u);
    EXPECT_NE(spring.DateString().find("2024"), std::string::npos);

    // The animal follows the lunar year: 2024-01-20 is still lunar 2023.
    ChineseCalendar late(DateTime(2024, 1, 20));
    EXPECT_EQ(late.ChineseYear(), 2023);
    EXPECT_EQ(late.ChineseMonth(), 12);
    EXPECT_EQ(late.AnimalString(), "兔");
    // The animals count from 1 with the rat, so the rabbit is 4.
    EXPECT_EQ(late.Animal(), 4);
    EXPECT_EQ(late.GanZhiYearString(), "癸卯年");

    // Month 2 of 2023 exists twice. Without a flag the leap one is taken, so this is 22 March and
    // not 20 February.
    ChineseCalendar leap(2023, 2, 1);
    EXPECT_EQ(leap.Date, DateTime(2023, 3, 22));
    EXPECT_TRUE(leap.IsChineseLeapMonth());
    EXPECT_TRUE(leap.IsChineseLeapYear());
    EXPECT_EQ(leap.ChineseDateString(), "二零二三年闰二月初一");
    EXPECT_EQ(leap.ChineseCalendarHoliday(), "");

    // Picks the days where the wording changes: 初 up to 10, plain tens for 11 to 20, 廿 from 21,
    // and 30 by itself.
    struct Day {
        int day;
        const char* text;
    } days[] = {{1, "初一"},  {10, "初十"}, {11, "十一"}, {15, "十五"},
                {20, "二十"}, {21, "廿一"}, {30, "三十"}};
    for (const auto& d : days)
        EXPECT_EQ(ChineseCalendar(2024, 2, d.day).ChineseDayString(), d.text);  // month 2 has 30
    EXPECT_EQ(ChineseCalendar::ConvertNumToChineseNum('7'), "七");
    EXPECT_EQ(ChineseCalendar::ConvertNumToChineseNum('x'), "");
}

TEST(ChineseCalendar, Errors) {
    struct Case {
        // The message depends on which check fails. Day 30 is a possible lunar day, but month 1 of
        // 2024 has only 29, so its text differs from that of day 31, which no month has.
        std::function<void()> make;
        const char* message;
    } cases[] = {
        {[] { ChineseCalendar(2024, 1, 30); }, "不合法的农历日期"},
        {[] { ChineseCalendar(2101, 1, 1); }, "非法农历日期"},
        {[] { ChineseCalendar(1899, 12, 1); }, "非法农历日期"},
        {[] { ChineseCalendar(2024, 13, 1); }, "非法农历日期"},
        {[] { ChineseCalendar(2024, 0, 1); }, "非法农历日期"},
        {[] { ChineseCalendar(2024, 1, 31); }, "非法农历日期"},
        {[] { ChineseCalendar(DateTime(2101, 1, 1)); }, "最大年份支持2100年"},
        {[] { ChineseCalendar(DateTime(1900, 1, 29)); }, "非法农历日期"},
        {[] { ChineseCalendar(DateTime(2100, 12, 31)).AddDays(1); }, "最大年份支持2100年"},
    };
    for (const auto& c : cases) {
        try {
            // Reaching the next line means nothing was thrown. An exception of another type is not
            // caught here and fails the test as well.
            c.make();
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const ChineseCalendarException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // A count of zero is refused with a different exception type, so it cannot be a row of the
    // table above.
    EXPECT_THROW(ChineseCalendar(DateTime(2024, 5, 6)).AddWorkDays(0), ArgumentOutOfRangeException);
}

TEST(ChineseCalendar, Names) {
    // The double hour: 23:01-23:59 is already 子 and keeps the same day's stem.
    struct Hour {
        // Each double hour includes its closing full hour: 23:00 is still 亥 and 01:00 still 子,
        // while 01:01 is already 丑.
        int h, m;
        const char* branch;
    } hours[] = {{23, 30, "子"}, {23, 0, "亥"}, {0, 30, "子"}, {1, 0, "子"}, {1, 1, "丑"}, {12, 0, "午"}};
    for (const auto& h : hours) {
        auto s = ChineseCalendar(DateTime(2024, 2, 10, h.h, h.m, 0)).ChineseHour();
        // The text is stem then branch, and each character takes three bytes in UTF-8, so
        // substr(3) is the branch and substr(0, 3) the stem.
        EXPECT_EQ(s.substr(3), h.branch) << h.h << ":" << h.m;
    }
    EXPECT_EQ(ChineseCalendar(DateTime(2024, 2, 10, 23, 30, 0)).ChineseHour().substr(0, 3),
              ChineseCalendar(DateTime(2024, 2, 10, 0, 30, 0)).ChineseHour().substr(0, 3));

    auto refer = ChineseCalendar::ChineseConstellationReferDay();
    EXPECT_EQ(ChineseCalendar(refer).ChineseConstellation(), "角木蛟");
    EXPECT_EQ(ChineseCalendar(refer.AddDays(-1)).ChineseConstellation(), "轸水蚓");
    EXPECT_EQ(ChineseCalendar(refer.AddDays(1)).ChineseConstellation(), "亢金龙");
    // The names repeat every 28 days, so going back 100 whole cycles must give the same name. This
    // exercises a large negative distance from the reference day.
    EXPECT_EQ(ChineseCalendar(refer.AddDays(-28 * 100)).ChineseConstellation(), "角木蛟");

    struct Sign {
        int m, d;
        const char* name;
    } signs[] = {{3, 21, "白羊座"},  {4, 19, "白羊座"}, {4, 20, "金牛座"}, {12, 21, "射手座"},
                 {12, 22, "摩羯座"}, {1, 19, "摩羯座"}, {1, 20, "水瓶座"}, {2, 18, "水瓶座"},
                 {2, 19, "双鱼座"},  {3, 20, "双鱼座"}};
    // The rows sit on both sides of the sign changes. 摩羯座 spans the new year, from 12-22 to 1-19.
    for (const auto& s : signs) EXPECT_EQ(ChineseCalendar(DateTime(2024, s.m, s.d)).Constellation(), s.name);

    EXPECT_EQ(ChineseCalendar(DateTime(2024, 2, 10)).GanZhiDayString(), "甲辰日");
    // Sixty days after the reference 甲子 day (which itself is before the range).
    EXPECT_EQ(ChineseCalendar(ChineseCalendar::GanZhiStartDay().AddDays(60)).GanZhiDayString(), "甲子日");
    EXPECT_EQ(ChineseCalendar(DateTime(2024, 2, 10)).GanZhiDateString(), "甲辰年丙寅月甲辰日");
    // Month 11 is 子, 12 is 丑.
    EXPECT_EQ(ChineseCalendar(2024, 11, 1).GanZhiMonthString().substr(3, 3), "子");
    EXPECT_EQ(ChineseCalendar(2024, 12, 1).GanZhiMonthString().substr(3, 3), "丑");
}

TEST(ChineseCalendar, SolarTerms) {
    struct Term {
        int m, d;
        const char* name;
    } terms[] = {{2024, 0, ""},   {2, 4, "立春"},   {3, 20, "春分"},
                 {6, 21, "夏至"}, {12, 21, "冬至"}, {1, 6, "小寒"}};
    for (const auto& t : terms) {
        // The row with 2024 as its month names no date, so it is skipped before a DateTime is
        // built from it.
        if (t.m == 2024) continue;
        EXPECT_EQ(ChineseCalendar(DateTime(2024, t.m, t.d)).ChineseTwentyFourDay(), t.name)
            << t.m << "-" << t.d;
    }
    EXPECT_EQ(ChineseCalendar(DateTime(2024, 3, 1)).ChineseTwentyFourDay(), "");
    ChineseCalendar mid(DateTime(2024, 3, 1));
    EXPECT_EQ(mid.ChineseTwentyFourPrevDay().Date, DateTime(2024, 2, 19));  // 雨水
    EXPECT_EQ(mid.ChineseTwentyFourNextDay().Date, DateTime(2024, 3, 5));   // 惊蛰
    // The term day does not move with the device's time zone.
    setenv("TZ", "America/Los_Angeles", 1);
    // tzset makes the C library read TZ again. In Los Angeles the 2024 equinox falls on the
    // evening of 19 March, so a conversion to local time would miss the expected day.
    tzset();
    EXPECT_EQ(ChineseCalendar(DateTime(2024, 3, 20)).ChineseTwentyFourDay(), "春分");
    unsetenv("TZ");
    tzset();
}

TEST(ChineseCalendar, HolidaysAndWorkDays) {
    // The three texts come from separate lookups, and a day can have several: 2024-10-07 has two
    // solar names joined by a space and a weekday holiday. A recess of n frees n days from the
    // holiday on, so 10-07 is still free and 10-08 is not.
    struct Case {
        DateTime date;
        const char* solar;
        const char* week;
        const char* lunar;
        bool work;
    } cases[] = {
        {DateTime(2024, 1, 1), "元旦", "", "", false},
        {DateTime(2024, 3, 8), "妇女节", "", "", true},                         // Friday, recess 0
        {DateTime(2024, 5, 1), "劳动节", "", "", false},                        // Wednesday, recess 1
        {DateTime(2024, 5, 12), "国际护士节", "母亲节", "", false},             // Sunday
        {DateTime(2024, 10, 7), "国庆节 国际音乐日", "国际住房日", "", false},  // recess 7; first Monday
        {DateTime(2024, 10, 8), "", "", "", true},
        {DateTime(2024, 2, 9), "", "", "除夕", false},     // last day of month 12
        {DateTime(2024, 2, 15), "", "", "春节", false},    // lunar 1-6, recess 6
        {DateTime(2024, 2, 16), "", "", "", true},         // lunar 1-7
        {DateTime(2024, 2, 24), "", "", "元宵节", false},  // Saturday
        {DateTime(2024, 11, 28), "", "感恩节", "", true},
        {DateTime(2024, 9, 9), "  逝世纪念", "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.ToString());
        ChineseCalendar cal(c.date);
        EXPECT_EQ(cal.DateHoliday(), c.solar);
        EXPECT_EQ(cal.WeekDayHoliday(), c.week);
        EXPECT_EQ(cal.ChineseCalendarHoliday(), c.lunar);
        EXPECT_EQ(cal.IsWorkDay(), c.work);
    }

    // The entry is stored with 08:00 but must match the plain date, so the time of day may not
    // count in the lookup.
    ChineseCalendar::CustomWorkDays.insert(DateTime(2024, 5, 1, 8, 0, 0));
    ChineseCalendar::CustomHolidays[DateTime(2024, 5, 6)] = "调休";
    EXPECT_TRUE(ChineseCalendar(DateTime(2024, 5, 1)).IsWorkDay());
    EXPECT_EQ(ChineseCalendar(DateTime(2024, 5, 6)).DateHoliday(), "调休");
    EXPECT_FALSE(ChineseCalendar(DateTime(2024, 5, 6)).IsWorkDay());
    // Friday 2024-05-03 -> next working days skip the weekend and the custom holiday.
    EXPECT_EQ(ChineseCalendar(DateTime(2024, 5, 3)).AddWorkDays(1).Date, DateTime(2024, 5, 7));
    // Must come before the next check: from 04-30 two work days lead to 05-03 because 05-01 is a
    // holiday. With 05-01 still a custom work day the result would be 05-02.
    ChineseCalendar::CustomWorkDays.clear();
    ChineseCalendar::CustomHolidays.clear();
    EXPECT_EQ(ChineseCalendar(DateTime(2024, 4, 30)).AddWorkDays(2).Date, DateTime(2024, 5, 3));

    DateTimeExt::DateInfoStruct a(1, 2, 3, "x"), b(1, 2, 3, "x"), c(1, 2, 3, "");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());
    // The numbers are folded in turn: 397 ^ 2 = 399, then 399 * 397 ^ 3 = 158400, and times 397
    // gives 62884800. Unsigned arithmetic keeps any overflow defined.
    EXPECT_EQ(c.GetHashCode(), int32_t(((1u * 397u ^ 2u) * 397u ^ 3u) * 397u));
    DateTimeExt::WeekHolidayStruct w(5, 2, 1, "");
    EXPECT_EQ(w.GetHashCode(), int32_t(((5u * 397u ^ 2u) * 397u ^ 1u) * 397u));

    EXPECT_EQ(ChineseCalendar(DateTime(2024, 2, 10)).NextDay().Date, DateTime(2024, 2, 11));
    // February has no day 31, so the result is held at the month's last day, the 29th in a leap
    // year.
    EXPECT_EQ(ChineseCalendar(DateTime(2024, 1, 31)).AddMonths(1).Date, DateTime(2024, 2, 29));
    // Equality ignores the 05:00: lunar 2024-1-1 is the same day, 10 February.
    EXPECT_TRUE(ChineseCalendar(DateTime(2024, 2, 10, 5, 0, 0)).Equals(ChineseCalendar(2024, 1, 1)));
}
