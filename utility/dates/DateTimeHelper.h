#pragma once
// Stand-alone date operations: week numbers, the calendar, lunar and seasonal ranges that contain a
// date, Unix-epoch counts, elapsed-time texts and merging of overlapping periods.
#include <concepts>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "utility/models/DateTimeRange.h"
#include "utility/strings/Errors.h"
#include "utility/systems/DateTime.h"

namespace RAZoro::Orbit::Tools::DateTimeExt {

// A period with readable and writable `Start` and `End` and a parameterless constructor.
template <class T>
concept ITimePeriod = std::default_initializable<T> && requires(T t, DateTime d) {
    { t.Start } -> std::convertible_to<DateTime>;
    { t.End } -> std::convertible_to<DateTime>;
    t.Start = d;
    t.End = d;
};

enum class DateRangeType : int32_t {
    Week = 0,
    Month = 1,
    Quarter = 2,
    Year = 3,
    LunarMonth = 4,
    LunarQuarter = 5,
    Solar = 6,
    LunarYear = 7
};

struct SystemTime {
    int16_t year = 0, month = 0, dayOfWeek = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
};

class DateTimeHelper : public DateTimeRangeHelper {
public:
    using Range = Models::DateTimeRange;

    static int32_t GetWeekAmount(DateTime now);
    static int32_t WeekOfYear(DateTime date) { return WeekOfYear(date, DayOfWeek::Sunday); }
    static int32_t WeekOfYear(DateTime date, DayOfWeek firstDayOfWeek);
    static Range GetWeekTime(DateTime now, int nNumWeek);

    // The first day of the week: the setting when given, else the locale's (from ICU).
    static void SetFirstDayOfWeek(std::optional<DayOfWeek> day);
    static DayOfWeek FirstDayOfWeek();

    static Range GetCurrentWeek(DateTime dt);
    static Range GetCurrentMonth(DateTime dt);
    static Range GetCurrentQuarter(DateTime dt);
    static Range GetCurrentYear(DateTime dt);
    // The day's own lunar month, leap or ordinary.
    static Range GetCurrentLunarMonth(DateTime dt);
    // A leap month belongs to the quarter of the month it follows.
    static Range GetCurrentLunarQuarter(DateTime dt);
    // New year's day to the day before the next new year.
    static Range GetCurrentLunarYear(DateTime dt);
    static Range GetCurrentSolar(DateTime dt);
    // ArgumentOutOfRangeException("type") for an undefined type.
    static Range GetCurrentRange(DateTime dt, DateRangeType type);

    static int32_t GetDaysOfMonth(DateTime now);
    static int32_t GetMonthLastDate(DateTime now) { return DateTime::DaysInMonth(now.Year(), now.Month()); }
    static int32_t GetDaysOfYear(DateTime dt) { return DateTime::IsLeapYear(dt.Year()) ? 366 : 365; }
    static std::string GetWeekNameOfDay(DateTime now);
    static std::string GetDateTime(DateTime dt, int relativeday);

    // Counts since 1970-01-01 00:00:00 UTC; a value not marked UTC is read as local time.
    static int64_t GetTotalSeconds(DateTime dt);
    static int64_t GetTotalMilliseconds(DateTime dt);
    static int64_t GetTotalMicroseconds(DateTime dt);
    // Ticks x 100 less the epoch, wrapping in 64 bits; the clock's own digits only.
    static int64_t GetTotalNanoseconds(DateTime dt);
    static int64_t GetTotalMinutes(DateTime dt) { return GetTotalSeconds(dt) / 60; }
    static int64_t GetTotalHours(DateTime dt) { return GetTotalSeconds(dt) / 3600; }
    static int64_t GetTotalDays(DateTime dt) { return GetTotalSeconds(dt) / 86400; }

    static std::string GetTimeDelay(DateTime start, DateTime end) { return (end - start).ToString(); }
    static std::string DateDiff(DateTime dateTime1, DateTime dateTime2);
    static std::string GetDiffTime(DateTime beginTime, DateTime endTime);

    // The clock is never changed from here: false.
    static bool SetLocalTime(const SystemTime& time);
    static void SetLocalTime(DateTime dt);
    static SystemTime ToSystemTime(DateTime dt);
    // The monotonic clock in nanoseconds.
    static bool QueryPerformanceCounter(int64_t& count);

    // Removes from sources and returns every period joined with destination through overlaps.
    template <ITimePeriod T>
    static std::vector<T> GetUnionSet(const T& destination, std::vector<T>& sources);
    // One period spanning everything joined with destination; sources stay untouched.
    // InvalidOperationException when nothing overlaps destination.
    template <ITimePeriod T>
    static T GetMaxTimePeriod(const T& destination, const std::vector<T>& sources);

private:
    template <ITimePeriod T>
    static bool Overlaps(const T& a, const T& b) {
        return DateTime(a.Start) <= DateTime(b.End) && DateTime(a.End) >= DateTime(b.Start);
    }
    template <ITimePeriod T>
    static T Span(const std::vector<T>& items) {
        T probe{};
        DateTime start = items.front().Start, end = items.front().End;
        for (const auto& i : items) {
            if (DateTime(i.Start) < start) start = i.Start;
            if (DateTime(i.End) > end) end = i.End;
        }
        probe.End = end;
        probe.Start = start;
        return probe;
    }
};

template <ITimePeriod T>
std::vector<T> DateTimeHelper::GetUnionSet(const T& destination, std::vector<T>& sources) {
    std::vector<T> result;
    for (auto it = sources.begin(); it != sources.end();) {
        if (Overlaps(*it, destination)) {
            result.push_back(std::move(*it));
            it = sources.erase(it);
        } else {
            ++it;
        }
    }
    // Each round removes what it joins, so the loop ends when sources run dry or nothing more joins.
    while (!result.empty()) {
        T probe = Span(result);
        auto more = GetUnionSet(probe, sources);
        if (more.empty()) break;
        for (auto& m : more) result.push_back(std::move(m));
    }
    return result;
}

template <ITimePeriod T>
T DateTimeHelper::GetMaxTimePeriod(const T& destination, const std::vector<T>& sources) {
    std::vector<T> copies;
    copies.reserve(sources.size());
    for (const auto& s : sources) {
        T c{};
        c.Start = s.Start;
        c.End = s.End;
        copies.push_back(std::move(c));
    }
    auto joined = GetUnionSet(destination, copies);
    if (joined.empty()) throw InvalidOperationException("Sequence contains no elements");
    return Span(joined);
}

}  // namespace RAZoro::Orbit::Tools::DateTimeExt
