#pragma once
// What the sequence extensions share: the target concepts, turning any range into an Enumerable
// without a dangling reference, and the checks of missing arguments.
#include <algorithm>
#include <concepts>
#include <functional>
#include <iterator>
#include <ranges>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "utility/strings/Errors.h"
#include "utility/strings/TypeTraits.h"
#include "utility/systems/Enumerable.h"

namespace RAZoro::Orbit::Tools {

// An unordered thread-safe multiset (ConcurrentBag).
template <class C>
concept ConcurrentBagLike = requires(C& c, typename C::value_type v) {
    c.Add(v);
    c.TryTake(v);
};

// A thread-safe first-in-first-out queue (ConcurrentQueue).
template <class C>
concept ConcurrentQueueLike = requires(C& c, typename C::value_type v) {
    c.Enqueue(v);
    c.TryDequeue(v);
};

// Anything the adding extensions add to.
template <class C>
concept AddTarget = Collection<C> || ConcurrentBagLike<C> || ConcurrentQueueLike<C>;

// A fixed flag or a callback without arguments.
template <class F>
concept Condition = std::same_as < std::remove_cvref_t<F>,
bool > || (std::invocable<F&> && std::convertible_to<std::invoke_result_t<F&>, bool>);

template <class R>
using ElementOf = std::remove_cvref_t<std::ranges::range_value_t<R>>;

namespace detail {

template <class T, class KS>
using KeyOf = std::remove_cvref_t<std::invoke_result_t<KS&, const T&>>;

// A copy of any range's elements (the range's end may be a sentinel).
template <std::ranges::input_range R>
std::vector<ElementOf<R>> ToVector(const R& range) {
    std::vector<ElementOf<R>> out;
    if constexpr (std::ranges::sized_range<const R>) out.reserve(std::ranges::size(range));
    for (const auto& v : range) out.push_back(v);
    return out;
}

template <class T>
struct IsEnumerable : std::false_type {};
template <class T>
struct IsEnumerable<Enumerable<T>> : std::true_type {};

// An Enumerable over a range: an Enumerable is shared, a named range is walked where it lives (the
// caller keeps it alive, as with any view), a temporary is moved into the sequence.
template <class R>
auto AsEnumerable(R&& range) {
    using Plain = std::remove_cvref_t<R>;
    if constexpr (IsEnumerable<Plain>::value) {
        return Plain(range);
    } else {
        using T = ElementOf<Plain>;
        if constexpr (std::is_lvalue_reference_v<R>)
            return Enumerable<T>::Over(range);
        else
            return Enumerable<T>::From(ToVector(range));
    }
}

// Callables and pointers that can be empty are checked; the others are always present.
template <class F>
void RequireArg(const F& f, const char* name) {
    if constexpr (std::is_constructible_v<bool, const F&> && !std::is_same_v<F, bool> &&
                  !std::is_arithmetic_v<F>) {
        if (!static_cast<bool>(f)) throw ArgumentNullException(name);
    }
}

template <class F>
bool Holds(F&& condition) {
    if constexpr (std::same_as<std::remove_cvref_t<F>, bool>)
        return condition;
    else
        return static_cast<bool>(condition());
}

template <class C, class V>
void AddTo(C& target, V&& value) {
    if constexpr (ConcurrentBagLike<C>)
        target.Add(std::forward<V>(value));
    else if constexpr (ConcurrentQueueLike<C>)
        target.Enqueue(std::forward<V>(value));
    else
        target.insert(target.end(), std::forward<V>(value));
}

template <class C, class V>
bool ContainsIn(const C& c, const V& value) {
    if constexpr (requires { c.contains(value); })
        return c.contains(value);
    else
        return std::find(std::ranges::begin(c), std::ranges::end(c), value) != std::ranges::end(c);
}

// Removes the first element equal to value; whether one was found.
template <class C, class V>
bool RemoveOne(C& c, const V& value) {
    if constexpr (requires { c.find(value); }) {
        auto it = c.find(value);
        if (it == c.end()) return false;
        c.erase(it);
        return true;
    } else {
        auto it = std::find(c.begin(), c.end(), value);
        if (it == c.end()) return false;
        c.erase(it);
        return true;
    }
}

// Absent references (empty optionals, null pointers) are skipped by the extremes; present ones
// compare by what they hold.
template <class T>
bool IsAbsentValue(const T& v) {
    if constexpr (Tools::detail::CanBeAbsent<T>)
        return !v;
    else
        return false;
}
template <class T>
bool LessValue(const T& a, const T& b) {
    if constexpr (Tools::detail::CanBeAbsent<T>)
        return *a < *b;
    else
        return a < b;
}

}  // namespace detail
}  // namespace RAZoro::Orbit::Tools
