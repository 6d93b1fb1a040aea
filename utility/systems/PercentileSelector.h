#pragma once
// The element at a percentile of a list by the nearest-rank rule (k = ceil(n * p * 0.01) - 1), found
// by quick-select around the middle element instead of a full sort. The list form reorders the list
// in place; the sequence form works on a copy. A percentile for which k falls outside the list
// (0 or below, above 100, NaN) raises ArgumentOutOfRangeException("percentile").
#include <cmath>
#include <compare>
#include <cstddef>
#include <iterator>
#include <ranges>
#include <string>
#include <utility>
#include <vector>

#include "utility/strings/Errors.h"
#include "utility/strings/Format.h"

namespace RAZoro::Orbit::Tools::Maths {

class PercentileSelector {
public:
    template <class T>
    requires std::three_way_comparable<T>
    static T Percentile(std::vector<T>& arr, double percentile) {
        const std::size_t n = arr.size();
        if (n == 0) return T{};
        const double rank = std::ceil(static_cast<double>(n) * percentile * 0.01);
        if (!(rank >= 1 && rank <= static_cast<double>(n)))
            throw ArgumentOutOfRangeException("percentile", Strings::ToString(percentile),
                                              "The percentile must lie above 0 and at most 100.");
        return QuickSelect(arr, 0, n - 1, static_cast<std::size_t>(rank) - 1);
    }

    template <std::ranges::input_range R, class T = std::ranges::range_value_t<R>>
    requires(!std::same_as<std::remove_cvref_t<R>, std::vector<T>>) static T
        Percentile(const R& sequence, double percentile) {
        std::vector<T> copy(std::ranges::begin(sequence), std::ranges::end(sequence));
        return Percentile(copy, percentile);
    }
    // A list passed as a constant is a sequence: it is copied, not reordered.
    template <class T>
    static T Percentile(const std::vector<T>& sequence, double percentile) {
        std::vector<T> copy(sequence);
        return Percentile(copy, percentile);
    }

private:
    template <class T>
    static T QuickSelect(std::vector<T>& arr, std::size_t left, std::size_t right, std::size_t k) {
        for (;;) {
            if (left == right) return arr[left];
            const std::size_t p = Partition(arr, left, right, left + (right - left) / 2);
            if (k == p) return arr[k];
            if (k < p)
                right = p - 1;
            else
                left = p + 1;
        }
    }

    // Single-pointer scheme: elements equal to the pivot stay on its right.
    template <class T>
    static std::size_t Partition(std::vector<T>& arr, std::size_t left, std::size_t right,
                                 std::size_t pivotIndex) {
        const T v = arr[pivotIndex];
        std::swap(arr[pivotIndex], arr[right]);
        std::size_t s = left;
        for (std::size_t i = left; i < right; ++i) {
            if (std::compare_three_way{}(arr[i], v) < 0) {
                std::swap(arr[i], arr[s]);
                ++s;
            }
        }
        std::swap(arr[s], arr[right]);
        return s;
    }
};

}  // namespace RAZoro::Orbit::Tools::Maths
