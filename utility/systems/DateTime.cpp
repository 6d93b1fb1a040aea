#include "utility/systems/DateTime.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>

#include "utility/strings/Errors.h"
#include "utility/strings/Text.h"

namespace RAZoro::Orbit::Tools {
namespace {

using namespace std::chrono;

constexpr int64_t kSecondsFromYearOneToEpoch = DateTime::UnixEpochTicks / TimeSpan::TicksPerSecond;

int64_t daysFromCivil(int y, int m, int d) {
    const sys_days day{year{y} / month{static_cast<unsigned>(m)} /
                       std::chrono::day{static_cast<unsigned>(d)}};
    constexpr sys_days first{year{1} / January / 1};
    return (day - first).count();
}

year_month_day civilFromTicks(int64_t ticks) {
    constexpr sys_days first{year{1} / January / 1};
    return year_month_day{first + days{ticks / TimeSpan::TicksPerDay}};
}

[[noreturn]] void outOfRange(const char* param, const std::string& value, const char* message) {
    throw ArgumentOutOfRangeException(param, value, message);
}

int64_t checkedTicks(int64_t ticks) {
    if (ticks < DateTime::MinTicks || ticks > DateTime::MaxTicks)
        outOfRange("ticks", std::to_string(ticks),
                   "Ticks must be between DateTime.MinValue.Ticks and DateTime.MaxValue.Ticks.");
    return ticks;
}

// Ticks of a double count of units, rounded to the nearest millisecond.
int64_t ticksOf(double value, int64_t scale, const char* param) {
    const double ms = value * (double(scale) / TimeSpan::TicksPerMillisecond);
    const double rounded = ms + (ms >= 0 ? 0.5 : -0.5);
    if (!std::isfinite(value) || std::fabs(rounded) >= 315537897600000.0)
        outOfRange(param, fmt::format("{}", value), "Value to add was out of range.");
    return static_cast<int64_t>(rounded) * TimeSpan::TicksPerMillisecond;
}

std::mutex gClockMutex;
std::function<DateTime()> gClock;

DateTime systemUtcNow() {
    const auto since = system_clock::now().time_since_epoch();
    return DateTime(DateTime::UnixEpochTicks + duration_cast<nanoseconds>(since).count() / 100,
                    DateTimeKind::Utc);
}

// Local wall-clock ticks for UTC ticks, through the C library's zone rules.
int64_t utcToLocalTicks(int64_t utcTicks) {
    const int64_t secs = utcTicks / TimeSpan::TicksPerSecond - kSecondsFromYearOneToEpoch;
    const std::time_t t = static_cast<std::time_t>(secs);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return utcTicks;
    return utcTicks + static_cast<int64_t>(tm.tm_gmtoff) * TimeSpan::TicksPerSecond;
}

int64_t localToUtcTicks(int64_t localTicks) {
    const auto ymd = civilFromTicks(localTicks);
    const DateTime d(localTicks);
    std::tm tm{};
    tm.tm_year = int(ymd.year()) - 1900;
    tm.tm_mon = static_cast<int>(unsigned(ymd.month())) - 1;
    tm.tm_mday = static_cast<int>(unsigned(ymd.day()));
    tm.tm_hour = d.Hour();
    tm.tm_min = d.Minute();
    tm.tm_sec = d.Second();
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return localTicks;
    const int64_t wholeUtc =
        (static_cast<int64_t>(t) + kSecondsFromYearOneToEpoch) * TimeSpan::TicksPerSecond;
    return wholeUtc + localTicks % TimeSpan::TicksPerSecond;
}

[[noreturn]] void badDate() {
    throw FormatException("String was not recognized as a valid DateTime.");
}

// Reads 1 to maxDigits digits at s[i].
int readNumber(std::string_view s, std::size_t& i, int maxDigits) {
    int v = 0, n = 0;
    while (i < s.size() && n < maxDigits && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + (s[i++] - '0');
        ++n;
    }
    if (n == 0) badDate();
    return v;
}

}  // namespace

// --- TimeSpan ------------------------------------------------------------------------------------

TimeSpan::TimeSpan(int days, int hours, int minutes, int seconds, int milliseconds) {
    const __int128 t = (__int128(days) * 86400 + __int128(hours) * 3600 + __int128(minutes) * 60 + seconds) *
                           TicksPerSecond +
                       __int128(milliseconds) * TicksPerMillisecond;
    if (t > INT64_MAX || t < INT64_MIN)
        throw OverflowException("TimeSpan overflowed because the duration is too long.");
    ticks_ = static_cast<int64_t>(t);
}

namespace {
TimeSpan spanOf(double v, int64_t scale) {
    if (std::isnan(v))
        throw ArgumentException("TimeSpan does not accept floating point Not-a-Number values.", "value");
    const double t = v * double(scale);
    if (t >= 9.2233720368547758e18 || t <= -9.2233720368547758e18)
        throw OverflowException("TimeSpan overflowed because the duration is too long.");
    return TimeSpan(static_cast<int64_t>(std::llround(t)));
}
}  // namespace

TimeSpan TimeSpan::FromDays(double v) {
    return spanOf(v, TicksPerDay);
}
TimeSpan TimeSpan::FromHours(double v) {
    return spanOf(v, TicksPerHour);
}
TimeSpan TimeSpan::FromMinutes(double v) {
    return spanOf(v, TicksPerMinute);
}
TimeSpan TimeSpan::FromSeconds(double v) {
    return spanOf(v, TicksPerSecond);
}
TimeSpan TimeSpan::FromMilliseconds(double v) {
    return spanOf(v, TicksPerMillisecond);
}

TimeSpan operator+(TimeSpan a, TimeSpan b) {
    int64_t r;
    if (__builtin_add_overflow(a.ticks_, b.ticks_, &r))
        throw OverflowException("TimeSpan overflowed because the duration is too long.");
    return TimeSpan(r);
}
TimeSpan operator-(TimeSpan a, TimeSpan b) {
    int64_t r;
    if (__builtin_sub_overflow(a.ticks_, b.ticks_, &r))
        throw OverflowException("TimeSpan overflowed because the duration is too long.");
    return TimeSpan(r);
}

std::string TimeSpan::ToString() const {
    const uint64_t t = ticks_ < 0 ? uint64_t(0) - uint64_t(ticks_) : uint64_t(ticks_);
    std::string out = ticks_ < 0 ? "-" : "";
    const uint64_t days = t / TicksPerDay;
    if (days) out += fmt::format("{}.", days);
    out += fmt::format("{:02}:{:02}:{:02}", t / TicksPerHour % 24, t / TicksPerMinute % 60,
                       t / TicksPerSecond % 60);
    if (t % TicksPerSecond) out += fmt::format(".{:07}", t % TicksPerSecond);
    return out;
}

// --- DateTime ------------------------------------------------------------------------------------

DateTime::DateTime(int64_t ticks, DateTimeKind kind) : ticks_(checkedTicks(ticks)), kind_(kind) {}

DateTime::DateTime(int y, int mo, int d, int h, int mi, int s, int ms, DateTimeKind kind) : kind_(kind) {
    if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > DaysInMonth(y, mo))
        outOfRange("year", fmt::format("{}-{}-{}", y, mo, d),
                   "Year, Month, and Day parameters describe an un-representable DateTime.");
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
        outOfRange("hour", fmt::format("{}:{}:{}", h, mi, s),
                   "Hour, Minute, and Second parameters describe an un-representable DateTime.");
    if (ms < 0 || ms > 999)
        outOfRange("millisecond", std::to_string(ms), "Valid values are between 0 and 999, inclusive.");
    ticks_ = daysFromCivil(y, mo, d) * TimeSpan::TicksPerDay +
             (int64_t(h) * 3600 + mi * 60 + s) * TimeSpan::TicksPerSecond +
             int64_t(ms) * TimeSpan::TicksPerMillisecond;
}

bool DateTime::IsLeapYear(int y) {
    return year{y}.is_leap();
}
int DateTime::DaysInMonth(int y, int m) {
    if (m < 1 || m > 12) outOfRange("month", std::to_string(m), "Month must be between one and twelve.");
    return static_cast<int>(
        unsigned(year_month_day_last{year{y} / month{static_cast<unsigned>(m)} / last}.day()));
}

int DateTime::Year() const {
    return int(civilFromTicks(ticks_).year());
}
int DateTime::Month() const {
    return static_cast<int>(unsigned(civilFromTicks(ticks_).month()));
}
int DateTime::Day() const {
    return static_cast<int>(unsigned(civilFromTicks(ticks_).day()));
}
int DateTime::DayOfYear() const {
    return static_cast<int>(ticks_ / TimeSpan::TicksPerDay - daysFromCivil(Year(), 1, 1)) + 1;
}

void DateTime::SetClock(std::function<DateTime()> utcNow) {
    std::lock_guard lock(gClockMutex);
    gClock = std::move(utcNow);
}
DateTime DateTime::UtcNow() {
    std::function<DateTime()> clock;
    {
        std::lock_guard lock(gClockMutex);
        clock = gClock;
    }
    return clock ? SpecifyKind(clock(), DateTimeKind::Utc) : systemUtcNow();
}
DateTime DateTime::Now() {
    return UtcNow().ToLocalTime();
}
DateTime DateTime::Today() {
    return Now().Date();
}

DateTime DateTime::AddTicks(int64_t t) const {
    int64_t r;
    if (__builtin_add_overflow(ticks_, t, &r) || r < MinTicks || r > MaxTicks)
        outOfRange("value", std::to_string(t),
                   "The added or subtracted value results in an un-representable DateTime.");
    return DateTime(r, kind_);
}
DateTime DateTime::AddMilliseconds(double v) const {
    return AddTicks(ticksOf(v, TimeSpan::TicksPerMillisecond, "value"));
}
DateTime DateTime::AddSeconds(double v) const {
    return AddTicks(ticksOf(v, TimeSpan::TicksPerSecond, "value"));
}
DateTime DateTime::AddMinutes(double v) const {
    return AddTicks(ticksOf(v, TimeSpan::TicksPerMinute, "value"));
}
DateTime DateTime::AddHours(double v) const {
    return AddTicks(ticksOf(v, TimeSpan::TicksPerHour, "value"));
}
DateTime DateTime::AddDays(double v) const {
    return AddTicks(ticksOf(v, TimeSpan::TicksPerDay, "value"));
}

DateTime DateTime::AddMonths(int months) const {
    if (months < -120000 || months > 120000)
        outOfRange("months", std::to_string(months), "Months value must be between +/-120000.");
    const int total = Year() * 12 + (Month() - 1) + months;
    const int y = total / 12, m = total % 12 + 1;
    if (y < 1 || y > 9999)
        outOfRange("months", std::to_string(months),
                   "The added or subtracted value results in an un-representable DateTime.");
    const int d = std::min(Day(), DaysInMonth(y, m));
    return DateTime(daysFromCivil(y, m, d) * TimeSpan::TicksPerDay + ticks_ % TimeSpan::TicksPerDay, kind_);
}
DateTime DateTime::AddYears(int years) const {
    if (years < -10000 || years > 10000)
        outOfRange("years", std::to_string(years), "Years value must be between +/-10000.");
    return AddMonths(years * 12);
}

DateTime DateTime::ToUniversalTime() const {
    if (kind_ == DateTimeKind::Utc) return *this;
    const int64_t t = localToUtcTicks(ticks_);
    return DateTime(t < MinTicks ? MinTicks : (t > MaxTicks ? MaxTicks : t), DateTimeKind::Utc);
}
DateTime DateTime::ToLocalTime() const {
    if (kind_ == DateTimeKind::Local) return *this;
    const int64_t t = utcToLocalTicks(ticks_);
    return DateTime(t < MinTicks ? MinTicks : (t > MaxTicks ? MaxTicks : t), DateTimeKind::Local);
}

int64_t DateTime::ToUnixTimeMilliseconds() const {
    const int64_t utc = kind_ == DateTimeKind::Local ? ToUniversalTime().ticks_ : ticks_;
    const int64_t d = utc - UnixEpochTicks;
    // Floor, so instants before 1970 round towards the past.
    return d >= 0 ? d / TimeSpan::TicksPerMillisecond
                  : -((-d + TimeSpan::TicksPerMillisecond - 1) / TimeSpan::TicksPerMillisecond);
}
DateTime DateTime::FromUnixTimeMilliseconds(int64_t ms) {
    constexpr int64_t kMin = -UnixEpochTicks / TimeSpan::TicksPerMillisecond;
    constexpr int64_t kMax = (MaxTicks - UnixEpochTicks) / TimeSpan::TicksPerMillisecond;
    if (ms < kMin || ms > kMax)
        outOfRange("milliseconds", std::to_string(ms),
                   "Valid values are between -62135596800000 and 253402300799999, inclusive.");
    return DateTime(UnixEpochTicks + ms * TimeSpan::TicksPerMillisecond, DateTimeKind::Utc);
}

std::string DateTime::ToString() const {
    const auto ymd = civilFromTicks(ticks_);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", int(ymd.year()), unsigned(ymd.month()),
                       unsigned(ymd.day()), Hour(), Minute(), Second());
}

std::string DateTime::ToString(std::string_view f) const {
    const auto ymd = civilFromTicks(ticks_);
    const int y = int(ymd.year()), mo = static_cast<int>(unsigned(ymd.month())),
              d = static_cast<int>(unsigned(ymd.day()));
    std::string out;
    for (std::size_t i = 0; i < f.size();) {
        const char c = f[i];
        std::size_t n = 1;
        while (i + n < f.size() && f[i + n] == c) ++n;
        auto num = [&](int v, std::size_t width) { out += fmt::format("{:0{}}", v, width); };
        switch (c) {
            case 'y':
                if (n <= 2)
                    num(y % 100, n);
                else
                    num(y, n);
                break;
            case 'M':
                num(mo, std::min<std::size_t>(n, 2));
                break;
            case 'd':
                num(d, std::min<std::size_t>(n, 2));
                break;
            case 'H':
                num(Hour(), std::min<std::size_t>(n, 2));
                break;
            case 'h':
                num(Hour() % 12 == 0 ? 12 : Hour() % 12, std::min<std::size_t>(n, 2));
                break;
            case 'm':
                num(Minute(), std::min<std::size_t>(n, 2));
                break;
            case 's':
                num(Second(), std::min<std::size_t>(n, 2));
                break;
            case 'f': {
                if (n > 7) throw FormatException("Input string was not in a correct format.");
                const int64_t frac = ticks_ % TimeSpan::TicksPerSecond;
                int64_t div = 1;
                for (std::size_t k = n; k < 7; ++k) div *= 10;
                out += fmt::format("{:0{}}", frac / div, n);
                break;
            }
            case 't':
                out += std::string_view(Hour() < 12 ? "AM" : "PM").substr(0, std::min<std::size_t>(n, 2));
                break;
            case '\\':
                if (i + 1 < f.size()) out += f[i + 1];
                i += 2;
                continue;
            case '\'':
            case '"': {
                const std::size_t close = f.find(c, i + 1);
                if (close == std::string_view::npos)
                    throw FormatException("Cannot find a matching quote character.");
                out.append(f.substr(i + 1, close - i - 1));
                i = close + 1;
                continue;
            }
            default:
                out.append(n, c);
                break;
        }
        i += n;
    }
    return out;
}

DateTime DateTime::Parse(std::string_view text) {
    const std::string_view s = Strings::TrimWhiteSpace(text);
    std::size_t i = 0;
    const std::size_t yStart = i;
    const int y = readNumber(s, i, 4);
    if (i - yStart != 4 || i >= s.size() || (s[i] != '-' && s[i] != '/')) badDate();
    const char sep = s[i++];
    const int mo = readNumber(s, i, 2);
    if (i >= s.size() || s[i++] != sep) badDate();
    const int d = readNumber(s, i, 2);
    int h = 0, mi = 0, sec = 0;
    int64_t frac = 0;
    DateTimeKind kind = DateTimeKind::Unspecified;
    if (i < s.size() && (s[i] == ' ' || s[i] == 'T')) {
        ++i;
        h = readNumber(s, i, 2);
        if (i >= s.size() || s[i++] != ':') badDate();
        mi = readNumber(s, i, 2);
        if (i < s.size() && s[i] == ':') {
            ++i;
            sec = readNumber(s, i, 2);
            if (i < s.size() && s[i] == '.') {
                ++i;
                const std::size_t start = i;
                frac = readNumber(s, i, 7);
                for (std::size_t k = i - start; k < 7; ++k) frac *= 10;
            }
        }
    }
    if (i < s.size() && s[i] == 'Z') {
        kind = DateTimeKind::Utc;
        ++i;
    }
    if (i != s.size()) badDate();
    try {
        return DateTime(DateTime(y, mo, d, h, mi, sec, 0).Ticks() + frac, kind);
    } catch (const ArgumentOutOfRangeException&) {
        badDate();
    }
}

std::optional<DateTime> DateTime::TryParse(std::string_view text) {
    try {
        return Parse(text);
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

// --- DateTimeOffset ------------------------------------------------------------------------------

DateTimeOffset::DateTimeOffset(DateTime clock, TimeSpan offset) : clock_(clock.Ticks()), offset_(offset) {
    if (offset.Ticks() % TimeSpan::TicksPerMinute != 0)
        throw ArgumentException("Offset must be specified in whole minutes.", "offset");
    if (offset > TimeSpan(14 * TimeSpan::TicksPerHour) || offset < TimeSpan(-14 * TimeSpan::TicksPerHour))
        throw ArgumentOutOfRangeException("offset", offset.ToString(),
                                          "Offset must be within plus or minus 14 hours.");
    const int64_t utc = clock.Ticks() - offset.Ticks();
    if (utc < DateTime::MinTicks || utc > DateTime::MaxTicks)
        throw ArgumentOutOfRangeException(
            "offset", offset.ToString(),
            "The UTC time represented when the offset is applied must be between year 0 and 10,000.");
}

std::string DateTimeOffset::ToString() const {
    const int64_t minutes = offset_.Ticks() / TimeSpan::TicksPerMinute;
    const int64_t a = minutes < 0 ? -minutes : minutes;
    return fmt::format("{} {}{:02}:{:02}", clock_.ToString(), minutes < 0 ? '-' : '+', a / 60, a % 60);
}

DateTimeOffset DateTimeOffset::Parse(std::string_view text) {
    std::string_view s = Strings::TrimWhiteSpace(text);
    // An offset is the last "+hh:mm" / "-hh:mm" after the time part.
    if (s.size() > 6) {
        const std::string_view tail = s.substr(s.size() - 6);
        if ((tail[0] == '+' || tail[0] == '-') && tail[3] == ':') {
            std::size_t i = 1;
            const int hh = readNumber(tail, i, 2);
            ++i;
            const int mm = readNumber(tail, i, 2);
            if (i != tail.size()) badDate();
            const DateTime clock = DateTime::Parse(s.substr(0, s.size() - 6));
            const int64_t off =
                (int64_t(hh) * 60 + mm) * TimeSpan::TicksPerMinute * (tail[0] == '-' ? -1 : 1);
            return DateTimeOffset(clock, TimeSpan(off));
        }
    }
    const DateTime d = DateTime::Parse(s);
    if (d.Kind() == DateTimeKind::Utc) return DateTimeOffset(d, TimeSpan());
    return DateTimeOffset(d,
                          TimeSpan(utcToLocalTicks(localToUtcTicks(d.Ticks())) - localToUtcTicks(d.Ticks())));
}

}  // namespace RAZoro::Orbit::Tools
