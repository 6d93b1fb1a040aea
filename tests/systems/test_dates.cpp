/*
 * Checks the date and time types at the edges of their range, in calendar arithmetic, in parsing
 * and formatting, and in conversion between UTC and local time. Most checks compare a computed
 * value with fixed text or ticks. The zone test changes the process's TZ variable and the clock
 * behind DateTime, both shared with the rest of the program, and puts them back before it ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "utility/strings/Errors.h"
#include "utility/systems/DateTime.h"

namespace {

using namespace RAZoro::Orbit::Tools;

TEST(DateTime, BothEndsOfTheRange) {
    EXPECT_EQ(DateTime::MinValue().ToString(), "0001-01-01 00:00:00");
    EXPECT_EQ(DateTime::MaxValue().ToString("yyyy-MM-dd HH:mm:ss.fffffff"), "9999-12-31 23:59:59.9999999");
    // A tick is 100 nanoseconds. Stopping at 999 milliseconds leaves 0.0009999 seconds to the last
    // tick, which is 9999 ticks.
    EXPECT_EQ(DateTime(9999, 12, 31, 23, 59, 59, 999).Ticks(), DateTime::MaxTicks - 9999);
    EXPECT_EQ(DateTime::MinValue().DayOfWeek(), DayOfWeek::Monday);
    EXPECT_EQ(DateTime::MaxValue().DayOfWeek(), DayOfWeek::Friday);
    EXPECT_THROW(DateTime::MaxValue().AddTicks(1), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime::MinValue().AddTicks(-1), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime::MinValue().AddDays(-1), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime::MaxValue().AddYears(1), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime::MinValue().AddMonths(-1), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime(DateTime::MaxTicks + 1), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime::MinValue().AddDays(std::nan("")), ArgumentOutOfRangeException);
    // This many milliseconds before 1970 is exactly tick 0, so going one millisecond further back
    // must throw.
    EXPECT_EQ(DateTime::FromUnixTimeMilliseconds(-62135596800000).Ticks(), 0);
    EXPECT_THROW(DateTime::FromUnixTimeMilliseconds(-62135596800001), ArgumentOutOfRangeException);
}

TEST(DateTime, CivilFieldsAndCalendarRules) {
    struct Case {
        int y, m, d;
        bool valid;
    };
    // 1900 is no leap year because it divides by 100 but not by 400, while 2000 divides by 400 and
    // is one.
    for (const Case c : {Case{2024, 2, 29, true}, Case{2023, 2, 29, false}, Case{1900, 2, 29, false},
                         Case{2000, 2, 29, true}, Case{2024, 4, 31, false}, Case{0, 1, 1, false},
                         Case{10000, 1, 1, false}, Case{2024, 13, 1, false}}) {
        if (c.valid) {
            const DateTime d(c.y, c.m, c.d);
            EXPECT_EQ(d.Year(), c.y);
            EXPECT_EQ(d.Month(), c.m);
            EXPECT_EQ(d.Day(), c.d);
        } else {
            EXPECT_THROW(DateTime(c.y, c.m, c.d), ArgumentOutOfRangeException)
                << c.y << "-" << c.m << "-" << c.d;
        }
    }
    const DateTime d(2024, 2, 10, 8, 30, 5, 250);
    EXPECT_EQ(d.DayOfWeek(), DayOfWeek::Saturday);
    EXPECT_EQ(d.DayOfYear(), 41);
    // The backslash and the quotes keep y and at as plain text instead of format letters.
    EXPECT_EQ(d.ToString("yyyy/M/d h:mm tt fff \\y 'at' yy"), "2024/2/10 8:30 AM 250 y at 24");
    // A day the target month lacks is pulled back to its last day, so January 31 plus one month is
    // February 29 in 2024.
    EXPECT_EQ(DateTime(2024, 1, 31).AddMonths(1).ToString(), "2024-02-29 00:00:00");
    EXPECT_EQ(DateTime(2024, 2, 29).AddYears(1).ToString(), "2025-02-28 00:00:00");
    EXPECT_EQ((DateTime(2024, 3, 1) - DateTime(2024, 2, 1)).TotalDays(), 29);
    EXPECT_EQ(DateTime(2024, 1, 1).AddHours(-0.5).ToString(), "2023-12-31 23:30:00");
    EXPECT_EQ(DateTime::UnixEpoch().ToUnixTimeMilliseconds(), 0);
    // 5000 ticks are half a millisecond, so this instant lies 0.5 ms before the epoch. It must
    // round down to -1; cutting towards zero would give 0.
    EXPECT_EQ(
        DateTime(1969, 12, 31, 23, 59, 59, 999, DateTimeKind::Utc).AddTicks(5000).ToUnixTimeMilliseconds(),
        -1);
    EXPECT_EQ(DateTime::FromUnixTimeMilliseconds(1700000000000).ToString(), "2023-11-14 22:13:20");
    EXPECT_EQ(Strings::Format("[{0}]", d), "[2024-02-10 08:30:05]");
}

TEST(DateTime, ParsesTheInvariantFormsOnly) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const Case c :
         {Case{"2024-02-10", "2024-02-10 00:00:00"}, Case{"2024/2/1 8:05", "2024-02-01 08:05:00"},
          Case{"2024-02-10T08:30:05.5Z", "2024-02-10 08:30:05"},
          Case{" 2024-02-10 08:30:05 ", "2024-02-10 08:30:05"}})
        EXPECT_EQ(DateTime::Parse(c.in).ToString(), c.out) << c.in;
    EXPECT_EQ(DateTime::Parse("2024-02-10T08:30:05.5Z").Kind(), DateTimeKind::Utc);
    EXPECT_EQ(DateTime::Parse("2024-02-10T08:30:05.5Z").Millisecond(), 500);
    // Refused are two-digit years, mixed separators, impossible days and hours, trailing letters
    // and an eighth fraction digit, which is finer than a tick.
    for (const char* bad : {"", "2024-02-30", "24-02-10", "2024-02/10", "2024-02-10 25:00", "2024-02-10x",
                            "2024-02-10 08:30:05.12345678"})
        EXPECT_FALSE(DateTime::TryParse(bad).has_value()) << bad;
}

TEST(DateTime, LocalAndUtcFollowTheZoneAndTheClockIsInjectable) {
    const char* old = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer from getenv. Later the pointer
    // is tested for null but not read.
    const std::string saved = old ? old : "";
    setenv("TZ", "Asia/Shanghai", 1);
    tzset();
    const DateTime utc(2024, 2, 10, 0, 0, 0, 0, DateTimeKind::Utc);
    EXPECT_EQ(utc.ToLocalTime().ToString(), "2024-02-10 08:00:00");
    EXPECT_EQ(utc.ToLocalTime().Kind(), DateTimeKind::Local);
    EXPECT_EQ(utc.ToLocalTime().ToUniversalTime(), utc);
    EXPECT_EQ(DateTimeOffset::Parse("2024-02-10 08:00:00 +08:00").UtcDateTime(), utc);
    // Text without an offset takes the local zone's, here 8 hours.
    EXPECT_EQ(DateTimeOffset::Parse("2024-02-10 08:00:00").Offset(), TimeSpan::FromHours(8));
    EXPECT_EQ(DateTimeOffset(DateTime(2024, 2, 10, 8, 0, 0), TimeSpan::FromHours(-3.5)).ToString(),
              "2024-02-10 08:00:00 -03:30");
    EXPECT_THROW(DateTimeOffset(DateTime(), TimeSpan::FromHours(15)), ArgumentOutOfRangeException);

    // 23:30 UTC is already 07:30 on the next day in this zone, so Today shows whether it uses the
    // local date or the UTC one.
    DateTime::SetClock([] { return DateTime(2030, 1, 1, 23, 30, 0, 0, DateTimeKind::Utc); });
    EXPECT_EQ(DateTime::UtcNow().ToString(), "2030-01-01 23:30:00");
    EXPECT_EQ(DateTime::Now().ToString(), "2030-01-02 07:30:00");
    EXPECT_EQ(DateTime::Today().ToString(), "2030-01-02 00:00:00");
    // Returns to the real clock, so later tests do not see the year 2030.
    DateTime::SetClock(nullptr);
    EXPECT_GT(DateTime::UtcNow().Year(), 2020);

    // A variable that was unset is removed again, since an empty TZ is not the same as none.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(TimeSpan, PartsTextAndOverflow) {
    const TimeSpan t(1, 2, 3, 4, 5);
    EXPECT_EQ(t.ToString(), "1.02:03:04.0050000");
    // The sign stands once in front of the whole text, and the parts after it are printed as
    // positive numbers.
    EXPECT_EQ((-t).ToString(), "-1.02:03:04.0050000");
    EXPECT_EQ(TimeSpan::FromMinutes(90).ToString(), "01:30:00");
    EXPECT_EQ(t.Days(), 1);
    EXPECT_EQ(t.Milliseconds(), 5);
    EXPECT_DOUBLE_EQ(TimeSpan::FromHours(36).TotalDays(), 1.5);
    EXPECT_THROW(TimeSpan(INT64_MAX) + TimeSpan(1), OverflowException);
    EXPECT_THROW(TimeSpan::FromDays(1e20), OverflowException);
    EXPECT_THROW(TimeSpan::FromSeconds(std::nan("")), ArgumentException);
}

}  // namespace
