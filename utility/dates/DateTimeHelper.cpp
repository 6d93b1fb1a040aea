/*
 * Computes week numbers, date ranges, epoch counts and elapsed-time texts as static functions that
 * take their dates by value. Week, month, quarter and year ranges need only DateTime arithmetic,
 * while the lunar and solar ones first build a ChineseCalendar from the date and so fail with its
 * exception outside the span it supports. Except in the solar case, a range runs from a day's
 * midnight to 23:59:59 of its last day. The one setting kept between calls is the first day of the
 * week, guarded by a mutex; it steers the week ranges, whereas WeekOfYear takes its first day as
 * an argument.
 */
#include "utility/dates/DateTimeHelper.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>

#include "utility/dates/ChineseCalendar.h"

namespace RAZoro::Orbit::Tools::DateTimeExt {

namespace {

// Seconds from 0001-01-01, where ticks begin, to 1970-01-01.
constexpr int64_t kEpochSeconds = 62135596800;

DateTime DayStart(DateTime d) {
    return DateTime(d.Date().Ticks());
}
// The end is inclusive and falls on a whole second, so moments within the day's last second lie
// after it.
DateTime DayEnd(DateTime d) {
    return DayStart(d).AddSeconds(86399);
}

// to_chars without a precision writes the fewest digits that read back as the same double,
// independent of locale: 1.5 gives "1.5" and 2.0 gives "2".
std::string Shortest(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::mutex firstDayMutex;
// Empty means the locale decides. Read and write it only while holding firstDayMutex.
std::optional<DayOfWeek> firstDaySetting;

// Falls back to Sunday when ICU cannot supply a calendar or an answer.
DayOfWeek LocaleFirstDay() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !cal) return DayOfWeek::Sunday;
    UCalendarDaysOfWeek d = cal->getFirstDayOfWeek(status);
    if (U_FAILURE(status)) return DayOfWeek::Sunday;
    return static_cast<DayOfWeek>(static_cast<int>(d) - 1);  // ICU counts Sunday as 1
}

// A value not marked UTC is converted as local time, so the epoch counts depend on the machine's
// time zone for such input.
int64_t UtcTicks(DateTime dt) {
    return dt.Kind() == DateTimeKind::Utc ? dt.Ticks() : dt.ToUniversalTime().Ticks();
}

}  // namespace

// Week 1 is the possibly partial week holding 1 January. The offset o counts the days of that week
// lying before 1 January; adding 7 keeps it from going negative. With 1 January on a Wednesday and
// Monday first, o is 2, so 5 January gives (4 + 2) / 7 + 1 = 1 and 6 January gives 2.
int32_t DateTimeHelper::WeekOfYear(DateTime date, DayOfWeek first) {
    int j = date.DayOfYear() - 1;
    int jan1 = static_cast<int>(DateTime(date.Year(), 1, 1).DayOfWeek());
    int o = (jan1 - static_cast<int>(first) + 7) % 7;
    return (j + o) / 7 + 1;
}

// The result is 53, or 54 in a leap year that begins on a Sunday, because partial weeks at both
// ends count.
int32_t DateTimeHelper::GetWeekAmount(DateTime now) {
    return WeekOfYear(DateTime(now.Year(), 12, 31), DayOfWeek::Monday);
}

void DateTimeHelper::SetFirstDayOfWeek(std::optional<DayOfWeek> day) {
    std::lock_guard lock(firstDayMutex);
    firstDaySetting = day;
}

DayOfWeek DateTimeHelper::FirstDayOfWeek() {
    {
        std::lock_guard lock(firstDayMutex);
        if (firstDaySetting) return *firstDaySetting;
    }
    // Reached after the lock is released, so ICU work never holds up other callers. The locale is
    // asked again on each call.
    return LocaleFirstDay();
}

Models::DateTimeRange DateTimeHelper::GetCurrentWeek(DateTime dt) {
    // Read once, so a concurrent change of the setting cannot move the target while the loop steps
    // back, at most six days.
    const DayOfWeek first = FirstDayOfWeek();
    DateTime d = DayStart(dt);
    while (d.DayOfWeek() != first) d = d.AddDays(-1);
    return Range(d, DayEnd(d.AddDays(6)));
}

// n counts from 1. Week 1 contains 1 January and may therefore begin in the previous year.
Models::DateTimeRange DateTimeHelper::GetWeekTime(DateTime now, int n) {
    return GetCurrentWeek(DateTime(now.Year(), 1, 1).AddDays(7.0 * (n - 1)));
}

Models::DateTimeRange DateTimeHelper::GetCurrentMonth(DateTime dt) {
    DateTime first(dt.Year(), dt.Month(), 1);
    return Range(first, DayEnd(DateTime(dt.Year(), dt.Month(), GetDaysOfMonth(dt))));
}

Models::DateTimeRange DateTimeHelper::GetCurrentQuarter(DateTime dt) {
    // Integer division finds the quarter's first month: August gives 7 / 3 * 3 + 1 = 7.
    int q = (dt.Month() - 1) / 3 * 3 + 1;
    return Range(DateTime(dt.Year(), q, 1),
                 DayEnd(DateTime(dt.Year(), q + 2, DateTime::DaysInMonth(dt.Year(), q + 2))));
}

Models::DateTimeRange DateTimeHelper::GetCurrentYear(DateTime dt) {
    return Range(DateTime(dt.Year(), 1, 1), DayEnd(DateTime(dt.Year(), 12, 31)));
}

// A leap month shares its number with the ordinary month before it, so the flag must be passed on
// to get the right first day.
Models::DateTimeRange DateTimeHelper::GetCurrentLunarMonth(DateTime dt) {
    ChineseCalendar c(dt);
    DateTime start =
        ChineseCalendar::ToSolarDate(c.ChineseYear(), c.ChineseMonth(), 1, c.IsChineseLeapMonth());
    return Range(start, DayEnd(start.AddDays(c.GetOwnMonthDays() - 1)));
}

Models::DateTimeRange DateTimeHelper::GetCurrentLunarQuarter(DateTime dt) {
    ChineseCalendar c(dt);
    const int y = c.ChineseYear();
    const int q = (c.ChineseMonth() - 1) / 3 * 3 + 1;
    const int last = q + 2;
    DateTime start = ChineseCalendar::ToSolarDate(y, q, 1, false);
    // A leap month after the first or second month already lies inside the span; only one that
    // follows the last month moves the end.
    DateTime end =
        ChineseCalendar::GetChineseLeapMonth(y) == last
            ? ChineseCalendar::ToSolarDate(y, last, ChineseCalendar::GetChineseLeapMonthDays(y), true)
            : ChineseCalendar::ToSolarDate(y, last, ChineseCalendar::GetChineseMonthDays(y, last), false);
    return Range(start, DayEnd(end));
}

Models::DateTimeRange DateTimeHelper::GetCurrentLunarYear(DateTime dt) {
    ChineseCalendar c(dt);
    DateTime start = ChineseCalendar::NewYearDay(c.ChineseYear());
    return Range(start, DayEnd(ChineseCalendar::NewYearDay(c.ChineseYear() + 1).AddDays(-1)));
}

Models::DateTimeRange DateTimeHelper::GetCurrentSolar(DateTime dt) {
    ChineseCalendar c(dt);
    auto P = [](const ChineseCalendar& x) { return x.ChineseTwentyFourPrevDay(); };
    auto N = [](const ChineseCalendar& x) { return x.ChineseTwentyFourNextDay(); };
    const ChineseCalendar p1 = P(c), p2 = P(p1), p3 = P(p2), n1 = N(c), n2 = N(n1), n3 = N(n2);
    const ChineseCalendar* candidates[] = {&p3, &p2, &p1, &c, &n1, &n2, &n3};
    const ChineseCalendar* pivot = nullptr;
    // There is no early exit, so the latest match wins. On a term day midway between two of the
    // four pivots, both ends of the window match, and taking the later one makes that day open the
    // new range instead of closing the old.
    for (const auto* k : candidates) {
        auto term = k->ChineseTwentyFourDay();
        if (term == "春分" || term == "夏至" || term == "秋分" || term == "冬至") pivot = k;
    }
    if (pivot == nullptr) throw InvalidOperationException("no equinox or solstice near " + dt.ToString());
    DateTime start = P(P(P(*pivot))).Date;
    // Stops one second before the third term after the pivot, which starts the next range.
    DateTime end = N(N(N(*pivot))).Date.AddSeconds(-1);
    return Range(start, end);
}

Models::DateTimeRange DateTimeHelper::GetCurrentRange(DateTime dt, DateRangeType type) {
    switch (type) {
        case DateRangeType::Week:
            return GetCurrentWeek(dt);
        case DateRangeType::Month:
            return GetCurrentMonth(dt);
        case DateRangeType::Quarter:
            return GetCurrentQuarter(dt);
        case DateRangeType::Year:
            return GetCurrentYear(dt);
        case DateRangeType::LunarMonth:
            return GetCurrentLunarMonth(dt);
        case DateRangeType::LunarQuarter:
            return GetCurrentLunarQuarter(dt);
        case DateRangeType::Solar:
            return GetCurrentSolar(dt);
        case DateRangeType::LunarYear:
            return GetCurrentLunarYear(dt);
    }
    // Reached only by a number cast to the enum that matches none of its values.
    throw ArgumentOutOfRangeException("type", std::to_string(static_cast<int32_t>(type)));
}

int32_t DateTimeHelper::GetDaysOfMonth(DateTime now) {
    switch (now.Month()) {
        case 4:
        case 6:
        case 9:
        case 11:
            return 30;
        case 2:
            return DateTime::IsLeapYear(now.Year()) ? 29 : 28;
        default:
            return 31;
    }
}

std::string DateTimeHelper::GetWeekNameOfDay(DateTime now) {
    static const char* names[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
    return names[static_cast<int>(now.DayOfWeek())];
}

std::string DateTimeHelper::GetDateTime(DateTime dt, int relativeday) {
    return dt.AddDays(relativeday).ToString("yyyy-MM-dd HH:mm:ss");
}

int64_t DateTimeHelper::GetTotalSeconds(DateTime dt) {
    // Dividing before subtracting rounds down even before 1970: half a second before the epoch
    // gives -1.
    return UtcTicks(dt) / 10'000'000 - kEpochSeconds;
}
int64_t DateTimeHelper::GetTotalMilliseconds(DateTime dt) {
    return UtcTicks(dt) / 10'000 - kEpochSeconds * 1000;
}
int64_t DateTimeHelper::GetTotalMicroseconds(DateTime dt) {
    return (UtcTicks(dt) - DateTime::UnixEpochTicks) / 10;
}
int64_t DateTimeHelper::GetTotalNanoseconds(DateTime dt) {
    // The product exceeds 64 bits for present-day dates. Unsigned arithmetic makes the wrap well
    // defined, and the subtraction cancels it whenever the true difference fits in int64_t,
    // roughly 292 years either side of 1970.
    uint64_t t =
        static_cast<uint64_t>(UtcTicks(dt)) * 100u - static_cast<uint64_t>(kEpochSeconds) * 1'000'000'000u;
    return static_cast<int64_t>(t);
}

// Expects the earlier moment first. Months are 30 days and stay fractional, so 45 days reads
// "1.5个月前"; below one day, only whole hours or whole minutes are shown.
std::string DateTimeHelper::DateDiff(DateTime dateTime1, DateTime dateTime2) {
    const TimeSpan s = dateTime2 - dateTime1;
    const double days = s.TotalDays();
    if (days >= 30) return Shortest(days / 30) + "个月前";
    if (days >= 1) return Shortest(days) + "天前";
    if (s.Hours() >= 1) return std::to_string(s.Hours()) + "小时前";
    return std::to_string(s.Minutes()) + "分钟前";
}

std::string DateTimeHelper::GetDiffTime(DateTime beginTime, DateTime endTime) {
    const TimeSpan s = endTime - beginTime;
    // Equal or reversed moments give an empty text, as does a positive span shorter than one
    // second.
    if (s.Ticks() <= 0) return {};
    std::string out;
    const int days = s.Days();
    if (days > 364) out += std::to_string(days / 365) + "年";
    if (days >= 30) out += std::to_string(days % 365 / 30) + "个月";
    if (days > 0) out += std::to_string(static_cast<int>(std::fmod(s.TotalDays(), 30.42))) + "天";
    // Zero parts are left out, so 2 hours and 5 seconds reads "2小时5秒".
    if (s.Hours() > 0) out += std::to_string(s.Hours()) + "小时";
    if (s.Minutes() > 0) out += std::to_string(s.Minutes()) + "分钟";
    if (s.Seconds() > 0) out += std::to_string(s.Seconds()) + "秒";
    return out;
}

SystemTime DateTimeHelper::ToSystemTime(DateTime dt) {
    SystemTime t;
    t.year = static_cast<int16_t>(dt.Year());
    t.month = static_cast<int16_t>(dt.Month());
    t.dayOfWeek = static_cast<int16_t>(dt.DayOfWeek());
    t.day = static_cast<int16_t>(dt.Day());
    t.hour = static_cast<int16_t>(dt.Hour());
    t.minute = static_cast<int16_t>(dt.Minute());
    t.second = static_cast<int16_t>(dt.Second());
    t.milliseconds = static_cast<int16_t>(dt.Millisecond());
    return t;
}

// A game client has no business changing the device clock: refused, nothing touched.
bool DateTimeHelper::SetLocalTime(const SystemTime&) {
    return false;
}
void DateTimeHelper::SetLocalTime(DateTime dt) {
    (void)SetLocalTime(ToSystemTime(dt));
}

// The clock's starting point is unspecified, so only the difference between two readings has
// meaning.
bool DateTimeHelper::QueryPerformanceCounter(int64_t& count) {
    count = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                .count();
    return true;
}

}  // namespace RAZoro::Orbit::Tools::DateTimeExt
