#include "utility/models/DateTimeRange.h"

#include <algorithm>
#include <array>

#include "utility/strings/Errors.h"

namespace RAZoro::Orbit::Tools::DateTimeExt {

bool DateTimeRangeHelper::In(DateTime t, std::optional<DateTime> start, std::optional<DateTime> end,
                             RangeMode mode) {
    const DateTime s = start.value_or(DateTime::MinValue());
    const DateTime e = end.value_or(DateTime::MaxValue());
    switch (mode) {
        case RangeMode::Open:
            return s < t && t < e;
        case RangeMode::Close:
            return s <= t && t <= e;
        case RangeMode::OpenClose:
            return s < t && t <= e;
        case RangeMode::CloseOpen:
            return s <= t && t < e;
    }
    throw ArgumentOutOfRangeException("mode", std::to_string(static_cast<int32_t>(mode)));
}

}  // namespace RAZoro::Orbit::Tools::DateTimeExt

namespace RAZoro::Orbit::Tools::Models {

namespace {
std::array<DateTime, 4> SortedEnds(const DateTimeRange& a, const DateTimeRange& b) {
    std::array<DateTime, 4> ends{a.Start, a.End, b.Start, b.End};
    std::sort(ends.begin(), ends.end());
    return ends;
}
}  // namespace

DateTimeRange::DateTimeRange(DateTime start, DateTime end) : Start(start), End(end) {
    if (start > end) throw Exception("开始时间不能大于结束时间");
}

bool DateTimeRange::HasIntersect(const DateTimeRange& r) const {
    return Start <= r.End && r.Start <= End;
}

std::pair<bool, std::optional<DateTimeRange>> DateTimeRange::Intersect(const DateTimeRange& r) const {
    if (!HasIntersect(r)) return {false, std::nullopt};
    auto ends = SortedEnds(*this, r);
    return {true, DateTimeRange(ends[1], ends[2])};
}

bool DateTimeRange::Contains(const DateTimeRange& r) const {
    using DateTimeExt::DateTimeRangeHelper, DateTimeExt::RangeMode;
    return DateTimeRangeHelper::In(r.Start, Start, End, RangeMode::Close) &&
           DateTimeRangeHelper::In(r.End, Start, End, RangeMode::Close);
}

DateTimeRange DateTimeRange::Union(const DateTimeRange& r) const {
    if (!HasIntersect(r)) throw Exception("不相交的时间段不能合并");
    auto ends = SortedEnds(*this, r);
    return DateTimeRange(ends[0], ends[3]);
}

std::string DateTimeRange::ToString() const {
    return Start.ToString("yyyy-MM-dd HH:mm:ss") + "~" + End.ToString("yyyy-MM-dd HH:mm:ss");
}

bool DateTimeRange::Equals(const DateTimeRange& o) const {
    return Start.Date().Ticks() == o.Start.Date().Ticks() && End.Date().Ticks() == o.End.Date().Ticks();
}

std::size_t DateTimeRange::Hash() const {
    std::size_t h = std::hash<int64_t>()(Start.Date().Ticks());
    return h * 31 + std::hash<int64_t>()(End.Date().Ticks());
}

}  // namespace RAZoro::Orbit::Tools::Models
