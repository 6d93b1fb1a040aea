#pragma once
// Extremes with a default for an empty source, the population standard deviation, and an
// order-sensitive pairwise comparison of two sequences under a caller's condition. Eager.
#include <cmath>
#include <concepts>
#include <iterator>
#include <optional>
#include <ranges>
#include <type_traits>
#include <utility>
#include <vector>

#include "utility/collections/Sequences.h"
#include "utility/systems/Convertible.h"

namespace RAZoro::Orbit::Tools {

namespace detail {

// The greatest (or least) present value; absent values are skipped and only absent gives absent.
// The default stands in for an empty source only and is never compared.
template <bool Max, class T, std::ranges::input_range R, class Project>
T Extreme(const R& source, Project&& project, T defaultValue) {
    bool any = false;
    std::optional<T> best;
    for (const auto& item : source) {
        any = true;
        T v = project(item);
        if (IsAbsentValue(v)) continue;
        if (!best || (Max ? LessValue(*best, v) : LessValue(v, *best))) best = std::move(v);
    }
    if (!any) return defaultValue;
    return best ? std::move(*best) : T{};
}

// A projection of R's elements (and not a default value of them).
template <class S, class R>
concept SelectorOf = std::invocable < S&,
        const ElementOf<R>
& > &&!std::convertible_to<S, ElementOf<R>>;

inline double PopulationDeviation(const std::vector<double>& xs) {
    const std::size_t n = xs.size();
    if (n < 2) return 0;
    double sum = 0;
    for (double x : xs) sum += x;
    const double m = sum / static_cast<double>(n);
    double squares = 0;
    for (double x : xs) squares += (x - m) * (x - m);
    return std::sqrt(squares / static_cast<double>(n));
}

template <class T>
double ToDouble(const T& v) {
    if constexpr (std::is_same_v<T, double>)
        return v;
    else
        return IConvertibleExtensions::ConvertTo<double>(ToValue(v));
}

}  // namespace detail

#define ORBIT_EXTREME(Name, IsMax)                                                           \
    template <std::ranges::input_range R>                                                    \
    ElementOf<R> Name(const R& source, ElementOf<R> defaultValue = {}) {                     \
        return detail::Extreme<IsMax>(                                                       \
            source, [](const auto& v) { return v; }, std::move(defaultValue));               \
    }                                                                                        \
    template <std::ranges::input_range R, detail::SelectorOf<R> S>                           \
    auto Name(const R& source, S selector, detail::KeyOf<ElementOf<R>, S> defaultValue = {}) \
        ->detail::KeyOf<ElementOf<R>, S> {                                                   \
        detail::RequireArg(selector, "selector");                                            \
        return detail::Extreme<IsMax>(source, selector, std::move(defaultValue));            \
    }

ORBIT_EXTREME(MaxOrDefault, true)
ORBIT_EXTREME(MinOrDefault, false)
#undef ORBIT_EXTREME

// Population deviation: divided by n; fewer than two values give 0.
template <std::ranges::input_range R>
requires std::same_as < ElementOf<R>,
double > double StandardDeviation(const R& source) {
    return detail::PopulationDeviation(detail::ToVector(source));
}
// Elements converted to double and the result back to the element type.
template <std::ranges::input_range R>
requires(!std::same_as<ElementOf<R>, double>) ElementOf<R> StandardDeviation(const R& source) {
    std::vector<double> xs;
    for (const auto& v : source) xs.push_back(detail::ToDouble(v));
    return IConvertibleExtensions::ConvertTo<ElementOf<R>>(ToValue(detail::PopulationDeviation(xs)));
}
template <std::ranges::input_range R, class S>
requires std::invocable < S&, const ElementOf<R>
& > detail::KeyOf<ElementOf<R>, S> StandardDeviation(const R& source, S selector) {
    using TResult = detail::KeyOf<ElementOf<R>, S>;
    std::vector<double> xs;
    for (const auto& v : source) {
        detail::RequireArg(selector, "selector");
        xs.push_back(detail::ToDouble(selector(v)));
    }
    const double d = detail::PopulationDeviation(xs);
    if constexpr (std::is_same_v<TResult, double>)
        return d;
    else
        return IConvertibleExtensions::ConvertTo<TResult>(ToValue(d));
}

// Equal lengths and condition true at every position. Collections of unequal counts are unequal
// without a call of condition; lists compare by position; anything else is walked in step.
template <std::ranges::input_range R1, std::ranges::input_range R2, class F>
requires std::predicate < F&, const ElementOf<R1>
&, const ElementOf<R2>& > bool SequenceEqual(const R1& first, const R2& second, F condition) {
    if constexpr (std::ranges::sized_range<const R1> && std::ranges::sized_range<const R2>) {
        if (std::ranges::size(first) != std::ranges::size(second)) return false;
        if constexpr (std::ranges::random_access_range<const R1> &&
                      std::ranges::random_access_range<const R2>) {
            auto a = std::ranges::begin(first);
            auto b = std::ranges::begin(second);
            const auto n = static_cast<std::ptrdiff_t>(std::ranges::size(first));
            for (std::ptrdiff_t i = 0; i < n; ++i)
                if (!condition(a[i], b[i])) return false;
            return true;
        }
    }
    auto a = std::ranges::begin(first);
    auto b = std::ranges::begin(second);
    const auto ea = std::ranges::end(first);
    const auto eb = std::ranges::end(second);
    for (;; ++a, ++b) {
        if (a == ea) return b == eb;
        if (b == eb) return false;
        if (!condition(*a, *b)) return false;
    }
}

}  // namespace RAZoro::Orbit::Tools
