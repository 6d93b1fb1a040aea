#pragma once
// Adding, inserting, reordering and filtering over collections, lists, concurrent bags and queues
// and lazy sequences. Each extension takes its target first. What is eager runs at call; the lazy
// results are Enumerables.
#include <algorithm>
#include <concepts>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <queue>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "utility/collections/Sequences.h"
#include "utility/systems/Guid.h"

namespace RAZoro::Orbit::Tools {

// ---- Adding ----

// Adds (or enqueues) every value, walking values once.
template <AddTarget C, std::ranges::input_range R>
void AddRange(C& target, const R& values) {
    for (const auto& v : values) detail::AddTo(target, v);
}
template <AddTarget C>
void AddRange(C& target, std::initializer_list<typename C::value_type> values) {
    for (const auto& v : values) detail::AddTo(target, v);
}

// Per-item form: predicate is called once per value, just before that value is added or skipped.
template <AddTarget C, std::ranges::input_range R, class P>
requires std::predicate<P&, const typename C::value_type&>
void AddRangeIf(C& target, P&& predicate, const R& values) {
    for (const auto& v : values)
        if (predicate(v)) detail::AddTo(target, v);
}
template <AddTarget C, class P>
requires std::predicate<P&, const typename C::value_type&>
void AddRangeIf(C& target, P&& predicate, std::initializer_list<typename C::value_type> values) {
    for (const auto& v : values)
        if (predicate(v)) detail::AddTo(target, v);
}
// Condition form: the condition is asked once; when it does not hold, values is never read.
template <AddTarget C, Condition F, std::ranges::input_range R>
C& AddRangeIf(C& target, F&& predicate, const R& values) {
    if (detail::Holds(predicate))
        for (const auto& v : values) detail::AddTo(target, v);
    return target;
}

// Adds each value the collection does not hold at that moment, so a repeated value enters once.
template <Collection C, std::ranges::input_range R>
void AddRangeIfNotContains(C& target, const R& values) {
    for (const auto& v : values)
        if (!detail::ContainsIn(target, v)) detail::AddTo(target, v);
}
template <Collection C>
void AddRangeIfNotContains(C& target, std::initializer_list<typename C::value_type> values) {
    for (const auto& v : values)
        if (!detail::ContainsIn(target, v)) detail::AddTo(target, v);
}

// Adds value in place when the condition holds; the collection itself is returned.
template <Collection C, Condition F>
C& AppendIf(C& target, F&& predicate, typename C::value_type value) {
    if (detail::Holds(predicate)) detail::AddTo(target, std::move(value));
    return target;
}
// On a sequence: the source followed by value when the condition holds (asked at call), else the
// source itself.
template <class T, Condition F>
Enumerable<T> AppendIf(const Enumerable<T>& source, F&& predicate, T value) {
    if (!detail::Holds(predicate)) return source;
    return Enumerable<T>([source, value = std::move(value)]() -> Generator<T> {
        for (const auto& v : source) co_yield v;
        co_yield value;
    });
}

// ---- Removing and walking ----

// Collects the matches first, then removes each by value.
template <Collection C, class P>
requires std::predicate<P&, const typename C::value_type&>
void RemoveWhere(C& target, P&& where) {
    std::vector<typename C::value_type> matches;
    for (const auto& v : target)
        if (where(v)) matches.push_back(v);
    for (const auto& v : matches) detail::RemoveOne(target, v);
}

template <std::ranges::input_range R, class A>
void ForEach(const R& objs, A&& action) {
    for (const auto& v : objs) action(v);
}

// ---- Filtering on a condition ----

// The items for which where holds when the condition holds (asked at call); else the source itself.
template <class T, Condition F, class P>
requires std::predicate<P&, const T&> Enumerable<T> WhereIf(const Enumerable<T>& source, F&& condition,
                                                            P where) {
    if (!detail::Holds(condition)) return source;
    return Enumerable<T>([source, where = std::move(where)]() mutable -> Generator<T> {
        for (const auto& v : source)
            if (where(v)) co_yield v;
    });
}
template <std::ranges::input_range R, Condition F, class P>
requires(!detail::IsEnumerable<std::remove_cvref_t<R>>::value) Enumerable<ElementOf<R>> WhereIf(R&& source,
                                                                                                F&& condition,
                                                                                                P where) {
    return WhereIf(detail::AsEnumerable(std::forward<R>(source)), std::forward<F>(condition),
                   std::move(where));
}

// ---- Missing targets ----

template <class T>
std::shared_ptr<std::vector<T>> AsNotNull(std::shared_ptr<std::vector<T>> list) {
    return list ? list : std::make_shared<std::vector<T>>();
}
template <class T>
Enumerable<T> AsNotNull(const std::optional<Enumerable<T>>& list) {
    return list ? *list : Enumerable<T>();
}

// ---- Positions in a list ----

// Moves item to index, clamped by the count before the removal: below 0 goes to the front, past
// the end to the last position. An item not in the list is inserted there all the same.
template <List L>
L& ChangeIndex(L& list, typename L::value_type item, int index) {
    if (detail::IsAbsentValue(item)) throw ArgumentNullException("item");
    const int n = static_cast<int>(list.size());
    const int t = std::min(n - 1, std::max(0, index));
    detail::RemoveOne(list, item);
    if (t < 0 || t > static_cast<int>(list.size()))
        throw ArgumentOutOfRangeException("index", std::to_string(t),
                                          "Index must be within the bounds of the List.");
    list.insert(list.begin() + t, std::move(item));
    return list;
}
// Moves the first element for which condition holds; unchanged when none does.
template <List L, class P>
requires std::predicate<P&, const typename L::value_type&> &&
    (!std::convertible_to<P, typename L::value_type>)L& ChangeIndex(L& list, P&& condition, int index) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& v) { return condition(v); });
    if (it == list.end() || detail::IsAbsentValue(*it)) return list;
    return ChangeIndex(list, typename L::value_type(*it), index);
}

// Inserts value after every element for which condition holds. All elements are tested before
// anything is inserted; inserting from the highest position down keeps the lower ones valid.
template <List L, class P>
requires std::predicate<P&, const typename L::value_type&> &&
    (!std::integral<std::remove_cvref_t<P>>)void InsertAfter(L& list, P&& condition,
                                                             const typename L::value_type& value) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (condition(list[i])) at.push_back(i);
    for (auto i = at.rbegin(); i != at.rend(); ++i) list.insert(list.begin() + (*i + 1), value);
}
// Inserts value after the element at index, if there is one; any other index changes nothing.
template <List L>
void InsertAfter(L& list, int index, const typename L::value_type& value) {
    if (index < 0 || index >= static_cast<int>(list.size())) return;
    list.insert(list.begin() + (index + 1), value);
}

// ---- Conversions ----

// The mapped items; of equal items only the first enters.
template <std::ranges::input_range R, class S>
requires std::invocable < S&, const ElementOf<R>
& > auto ToHashSet(const R& source, S&& selector) {
    using TResult = std::remove_cvref_t<std::invoke_result_t<S&, const ElementOf<R>&>>;
    std::unordered_set<TResult> out;
    for (const auto& v : source) out.insert(selector(v));
    return out;
}

template <std::ranges::input_range R>
std::queue<ElementOf<R>> ToQueue(const R& source) {
    std::queue<ElementOf<R>> out;
    for (const auto& v : source) out.push(v);
    return out;
}
template <std::ranges::input_range R, class S>
requires std::invocable < S&, const ElementOf<R>
& > auto ToQueue(const R& source, S&& selector) {
    std::queue<std::remove_cvref_t<std::invoke_result_t<S&, const ElementOf<R>&>>> out;
    for (const auto& v : source) out.push(selector(v));
    return out;
}

// Ordered by comparer (a less-than), or by the element's own ordering; equal items appear once.
template <std::ranges::input_range R, class Cmp = std::less<>>
requires std::strict_weak_order < Cmp&, const ElementOf<R>
&, const ElementOf<R>& > std::set<ElementOf<R>, Cmp> ToSortedSet(const R& source, Cmp comparer = {}) {
    std::set<ElementOf<R>, Cmp> out(std::move(comparer));
    for (const auto& v : source) out.insert(v);
    return out;
}
template <std::ranges::input_range R, class S, class Cmp = std::less<>>
requires std::invocable < S&, const ElementOf<R>
& > auto ToSortedSet(const R& source, S&& selector, Cmp comparer = {}) {
    using TResult = std::remove_cvref_t<std::invoke_result_t<S&, const ElementOf<R>&>>;
    std::set<TResult, Cmp> out(std::move(comparer));
    for (const auto& v : source) out.insert(selector(v));
    return out;
}

// ---- Random order ----

// A sequence in an order that is computed on every walk: a random version-4 Guid per item, then
// the secondary keys added by ThenBy, in a stable sort.
template <class T>
class OrderedEnumerable : public Enumerable<T> {
public:
    // -1, 0 or 1 for two items.
    using Compare = std::function<int(const T&, const T&)>;

    static OrderedEnumerable ByRandom(Enumerable<T> source) {
        return OrderedEnumerable(std::move(source), std::make_shared<const std::vector<Compare>>());
    }

    template <class K>
    OrderedEnumerable ThenBy(K keySelector) const {
        return then([keySelector](const T& a, const T& b) {
            const auto ka = keySelector(a), kb = keySelector(b);
            return ka < kb ? -1 : (kb < ka ? 1 : 0);
        });
    }
    template <class K>
    OrderedEnumerable ThenByDescending(K keySelector) const {
        return then([keySelector](const T& a, const T& b) {
            const auto ka = keySelector(a), kb = keySelector(b);
            return kb < ka ? -1 : (ka < kb ? 1 : 0);
        });
    }

private:
    OrderedEnumerable(Enumerable<T> source, std::shared_ptr<const std::vector<Compare>> keys)
        : Enumerable<T>([source, keys]() -> Generator<T> {
              std::vector<T> items = source.ToList();
              std::vector<Guid> random(items.size());
              for (auto& g : random) g = Guid::NewGuid();
              std::vector<std::size_t> order(items.size());
              for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
              std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
                  if (random[a] != random[b]) return random[a] < random[b];
                  for (const auto& k : *keys) {
                      const int c = k(items[a], items[b]);
                      if (c != 0) return c < 0;
                  }
                  return false;
              });
              for (std::size_t i : order) co_yield items[i];
          }),
          source_(std::move(source)),
          keys_(std::move(keys)) {}

    OrderedEnumerable then(Compare c) const {
        auto more = std::make_shared<std::vector<Compare>>(*keys_);
        more->push_back(std::move(c));
        return OrderedEnumerable(source_, std::move(more));
    }

    Enumerable<T> source_;
    std::shared_ptr<const std::vector<Compare>> keys_;
};

template <std::ranges::input_range R>
OrderedEnumerable<ElementOf<R>> OrderByRandom(R&& source) {
    return OrderedEnumerable<ElementOf<R>>::ByRandom(detail::AsEnumerable(std::forward<R>(source)));
}

}  // namespace RAZoro::Orbit::Tools
