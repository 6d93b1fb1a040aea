#pragma once
// TimeSpan, DateTime and DateTimeOffset: 100 ns ticks. A DateTime counts from 0001-01-01 00:00:00
// and carries a kind (unspecified, UTC or local); it spans 0001-01-01 to 9999-12-31 23:59:59.9999999,
// and arithmetic that leaves that range raises ArgumentOutOfRangeException. Values compare by their
// ticks, whatever their kind. Local and UTC convert through the C library's zone rules (localtime_r,
// mktime); "now" reads an injectable clock so tests can fix it.
//
//   DateTime d(2024, 2, 10, 8, 30, 0);
//   d.ToString()                    -> "2024-02-10 08:30:00"
//   d.ToString("yyyy/M/d HH:mm")    -> "2024/2/10 08:30"
//   Strings::Format("{0}", d)       -> "2024-02-10 08:30:00"
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "utility/strings/Format.h"

namespace RAZoro::Orbit::Tools {

class TimeSpan {
public:
    static constexpr int64_t TicksPerMillisecond = 10'000;
    static constexpr int64_t TicksPerSecond = 10'000'000;
    static constexpr int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr int64_t TicksPerDay = 24 * TicksPerHour;

    constexpr TimeSpan() = default;
    explicit constexpr TimeSpan(int64_t ticks) : ticks_(ticks) {}
    // OverflowException when the result does not fit.
    TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds = 0);
    static TimeSpan FromDays(double v);
    static TimeSpan FromHours(double v);
    static TimeSpan FromMinutes(double v);
    static TimeSpan FromSeconds(double v);
    static TimeSpan FromMilliseconds(double v);
    static constexpr TimeSpan Zero() { return TimeSpan(); }

    constexpr int64_t Ticks() const { return ticks_; }
    constexpr int Days() const { return static_cast<int>(ticks_ / TicksPerDay); }
    constexpr int Hours() const { return static_cast<int>(ticks_ / TicksPerHour % 24); }
    constexpr int Minutes() const { return static_cast<int>(ticks_ / TicksPerMinute % 60); }
    constexpr int Seconds() const { return static_cast<int>(ticks_ / TicksPerSecond % 60); }
    constexpr int Milliseconds() const { return static_cast<int>(ticks_ / TicksPerMillisecond % 1000); }
    constexpr double TotalDays() const { return double(ticks_) / TicksPerDay; }
    constexpr double TotalHours() const { return double(ticks_) / TicksPerHour; }
    constexpr double TotalMinutes() const { return double(ticks_) / TicksPerMinute; }
    constexpr double TotalSeconds() const { return double(ticks_) / TicksPerSecond; }
    constexpr double TotalMilliseconds() const { return double(ticks_) / TicksPerMillisecond; }

    // "[-][d.]hh:mm:ss[.fffffff]".
    std::string ToString() const;

    constexpr TimeSpan operator-() const { return TimeSpan(-ticks_); }
    friend TimeSpan operator+(TimeSpan a, TimeSpan b);
    friend TimeSpan operator-(TimeSpan a, TimeSpan b);
    friend constexpr bool operator==(TimeSpan, TimeSpan) = default;
    friend constexpr auto operator<=>(TimeSpan, TimeSpan) = default;

private:
    int64_t ticks_ = 0;
};

enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };
enum class DayOfWeek { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

class DateTime {
public:
    static constexpr int64_t MinTicks = 0;
    static constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;      // 9999-12-31 23:59:59.9999999
    static constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;  // 1970-01-01

    constexpr DateTime() = default;  // 0001-01-01 00:00:00, unspecified
    // ArgumentOutOfRangeException("ticks") outside the range.
    explicit DateTime(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    // ArgumentOutOfRangeException for a field outside its range (a day past the month's end too).
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
             DateTimeKind kind = DateTimeKind::Unspecified);

    static constexpr DateTime MinValue() { return DateTime(); }
    static DateTime MaxValue() { return DateTime(MaxTicks); }
    static DateTime UnixEpoch() { return DateTime(UnixEpochTicks, DateTimeKind::Utc); }

    // The clock that Now, UtcNow and Today read: a function giving the UTC time; none restores the
    // system clock.
    static void SetClock(std::function<DateTime()> utcNow);
    static DateTime UtcNow();
    static DateTime Now();    // local
    static DateTime Today();  // local date, midnight

    constexpr int64_t Ticks() const { return ticks_; }
    constexpr DateTimeKind Kind() const { return kind_; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerHour % 24); }
    int Minute() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerMinute % 60); }
    int Second() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerSecond % 60); }
    int Millisecond() const { return static_cast<int>(ticks_ / TimeSpan::TicksPerMillisecond % 1000); }
    Tools::DayOfWeek DayOfWeek() const {
        return static_cast<Tools::DayOfWeek>((ticks_ / TimeSpan::TicksPerDay + 1) % 7);
    }
    int DayOfYear() const;
    DateTime Date() const { return DateTime(ticks_ - ticks_ % TimeSpan::TicksPerDay, kind_); }
    TimeSpan TimeOfDay() const { return TimeSpan(ticks_ % TimeSpan::TicksPerDay); }

    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);

    // All raise ArgumentOutOfRangeException when the result leaves the range.
    DateTime Add(TimeSpan span) const { return AddTicks(span.Ticks()); }
    DateTime AddTicks(int64_t ticks) const;
    DateTime AddMilliseconds(double v) const;
    DateTime AddSeconds(double v) const;
    DateTime AddMinutes(double v) const;
    DateTime AddHours(double v) const;
    DateTime AddDays(double v) const;
    DateTime AddMonths(int months) const;  // the day is clipped to the month's end
    DateTime AddYears(int years) const;

    DateTime ToUniversalTime() const;  // a local or unspecified value is read as local
    DateTime ToLocalTime() const;      // a UTC or unspecified value is read as UTC
    static DateTime SpecifyKind(DateTime v, DateTimeKind kind) { return DateTime(v.ticks_, kind); }
    // Milliseconds since 1970-01-01 UTC (local values converted first).
    int64_t ToUnixTimeMilliseconds() const;
    static DateTime FromUnixTimeMilliseconds(int64_t ms);  // UTC

    // "yyyy-MM-dd HH:mm:ss".
    std::string ToString() const;
    // Custom patterns: yyyy yy MM M dd d HH H hh h mm m ss s f..fffffff tt, '\' escapes and quoted
    // literals; any other character is copied.
    std::string ToString(std::string_view format) const;

    // Invariant forms: "yyyy-MM-dd", "yyyy/MM/dd" (one- or two-digit month and day), each optionally
    // followed by " " or "T" and "H:mm[:ss[.fffffff]]", and "Z" (UTC); FormatException otherwise.
    static DateTime Parse(std::string_view text);
    static std::optional<DateTime> TryParse(std::string_view text);

    friend TimeSpan operator-(DateTime a, DateTime b) { return TimeSpan(a.ticks_ - b.ticks_); }
    friend DateTime operator+(DateTime a, TimeSpan b) { return a.Add(b); }
    friend DateTime operator-(DateTime a, TimeSpan b) { return a.AddTicks(-b.Ticks()); }
    friend constexpr bool operator==(DateTime a, DateTime b) { return a.ticks_ == b.ticks_; }
    friend constexpr auto operator<=>(DateTime a, DateTime b) { return a.ticks_ <=> b.ticks_; }

private:
    int64_t ticks_ = 0;
    DateTimeKind kind_ = DateTimeKind::Unspecified;
};

// A clock time with its offset from UTC (minutes, within ±14 h).
class DateTimeOffset {
public:
    constexpr DateTimeOffset() = default;
    DateTimeOffset(DateTime clock, TimeSpan offset);
    static DateTimeOffset MinValue() { return DateTimeOffset(); }

    DateTime ClockDateTime() const { return DateTime(clock_.Ticks()); }
    TimeSpan Offset() const { return offset_; }
    DateTime UtcDateTime() const { return DateTime(clock_.Ticks() - offset_.Ticks(), DateTimeKind::Utc); }

    // "yyyy-MM-dd HH:mm:ss +08:00".
    std::string ToString() const;
    // A DateTime text with an optional "Z" or "+hh:mm" / "-hh:mm"; no offset means the local one.
    static DateTimeOffset Parse(std::string_view text);

    // Compare the instants (UTC), as the offsets may differ.
    friend bool operator==(const DateTimeOffset& a, const DateTimeOffset& b) {
        return a.UtcDateTime() == b.UtcDateTime();
    }
    friend auto operator<=>(const DateTimeOffset& a, const DateTimeOffset& b) {
        return a.UtcDateTime() <=> b.UtcDateTime();
    }
    bool EqualsExact(const DateTimeOffset& o) const { return clock_ == o.clock_ && offset_ == o.offset_; }

private:
    DateTime clock_;
    TimeSpan offset_;
};

namespace Strings {
template <>
struct Formatter<DateTime> {
    static std::string format(const DateTime& v, std::string_view pattern) {
        return pattern.empty() ? v.ToString() : v.ToString(pattern);
    }
};
template <>
struct Formatter<TimeSpan> {
    static std::string format(const TimeSpan& v, std::string_view) { return v.ToString(); }
};
template <>
struct Formatter<DateTimeOffset> {
    static std::string format(const DateTimeOffset& v, std::string_view) { return v.ToString(); }
};
}  // namespace Strings

}  // namespace RAZoro::Orbit::Tools
