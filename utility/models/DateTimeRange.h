#pragma once
// A closed interval of date-time values, and the membership test it is built on.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "utility/systems/DateTime.h"

namespace RAZoro::Orbit::Tools::DateTimeExt {

enum class RangeMode : int32_t { Open = 0, Close = 1, OpenClose = 2, CloseOpen = 3 };

// The membership part of the date helpers; `DateTimeHelper` (dates) extends it.
class DateTimeRangeHelper {
public:
    // A missing start is the smallest date-time, a missing end the largest. An undefined mode
    // raises ArgumentOutOfRangeException("mode").
    static bool In(DateTime t, std::optional<DateTime> start, std::optional<DateTime> end, RangeMode mode);
};

}  // namespace RAZoro::Orbit::Tools::DateTimeExt

namespace RAZoro::Orbit::Tools::Models {

class DateTimeRange {
public:
    DateTime Start;
    DateTime End;

    // Both ends at the smallest date-time; unchecked like the setters.
    DateTimeRange() = default;
    // Exception("开始时间不能大于结束时间") when start is later than end.
    DateTimeRange(DateTime start, DateTime end);

    bool HasIntersect(const DateTimeRange& range) const;
    bool HasIntersect(DateTime start, DateTime end) const { return HasIntersect(DateTimeRange(start, end)); }
    std::pair<bool, std::optional<DateTimeRange>> Intersect(const DateTimeRange& range) const;
    std::pair<bool, std::optional<DateTimeRange>> Intersect(DateTime start, DateTime end) const {
        return Intersect(DateTimeRange(start, end));
    }
    // Both ends of range lie in this one.
    bool Contains(const DateTimeRange& range) const;
    bool Contains(DateTime start, DateTime end) const { return Contains(DateTimeRange(start, end)); }
    // Both ends of this range lie in range.
    bool In(const DateTimeRange& range) const { return range.Contains(*this); }
    bool In(DateTime start, DateTime end) const { return In(DateTimeRange(start, end)); }
    // Exception("不相交的时间段不能合并") for ranges that do not intersect.
    DateTimeRange Union(const DateTimeRange& range) const;
    DateTimeRange Union(DateTime start, DateTime end) const { return Union(DateTimeRange(start, end)); }

    // "yyyy-MM-dd HH:mm:ss~yyyy-MM-dd HH:mm:ss"
    std::string ToString() const;
    // Equal when both ends fall on the same calendar dates; the times of day are ignored.
    bool Equals(const DateTimeRange& other) const;
    friend bool operator==(const DateTimeRange& a, const DateTimeRange& b) { return a.Equals(b); }
    std::size_t Hash() const;
};

}  // namespace RAZoro::Orbit::Tools::Models

template <>
struct std::hash<RAZoro::Orbit::Tools::Models::DateTimeRange> {
    std::size_t operator()(const RAZoro::Orbit::Tools::Models::DateTimeRange& r) const noexcept {
        return r.Hash();
    }
};
