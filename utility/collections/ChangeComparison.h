/*
 * Computes the difference between two ranges behind the overloaded names CompareChanges and
 * CompareChangesPlus. The public templates hand the work to helpers in detail: set operations for
 * equality, two ordered lookups for keys, and a shrinking candidate list for conditions. The forms
 * differ in how they treat duplicates. Equality lists each distinct element once, keys keep whole
 * groups except in paired updates, and a condition uses up one distinct old element per match.
 * Result order comes from the inputs, not from hashing.
 */
#pragma once
// Comparing a new state (first) with an old one (second): what is new (adds), what has gone
// (remove) and what is in both (updates, or pairs of new and old with the Plus forms). Elements
// match by their own equality, by a key on each side, or by a two-argument condition. Eager: the
// inputs are read at call and the lists belong to the caller.
#include <concepts>
#include <functional>
#include <ranges>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "utility/collections/Sequences.h"

namespace RAZoro::Orbit::Tools {

// Member order matters: the equality forms fill this aggregate by position, so swapping adds and
// remove would still compile there, since both hold the same type.
template <class TAdd, class TRemove, class TUpdate>
struct ChangeSet {
    std::vector<TAdd> adds;
    std::vector<TRemove> remove;
    std::vector<TUpdate> updates;
};

template <class T1, class T2>
struct UpdatePair {
    T1 first;
    T2 second;
    friend bool operator==(const UpdatePair&, const UpdatePair&) = default;
};

namespace detail {

// Groups in the order their keys first occur, elements of a group in source order.
template <class K, class T>
class OrderedLookup {
public:
    template <std::ranges::input_range R, class KS>
    OrderedLookup(const R& source, KS& keySelector) {
        for (const auto& v : source) {
            // The size of groups_ before the push is the slot a new key's group will take, so the
            // push must follow a successful emplace at once. Keys 7, 3, 7 store 7 at slot 0 and 3
            // at slot 1, and the third element joins group 0.
            auto [it, added] = index_.try_emplace(keySelector(v), groups_.size());
            if (added) groups_.push_back({it->first, {}});
            groups_[it->second].second.push_back(v);
        }
    }
    const std::vector<std::pair<K, std::vector<T>>>& Groups() const { return groups_; }
    // Null means the key is unknown. A group that is found has at least one element, because it is
    // created together with its first one; CompareByKeys relies on this when it calls front(). The
    // pointer leads into groups_ and is valid only while the lookup lives.
    const std::vector<T>* Find(const K& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &groups_[it->second].second;
    }

private:
    // Holds positions rather than pointers, since groups_ moves its elements when it grows.
    std::unordered_map<K, std::size_t> index_;
    std::vector<std::pair<K, std::vector<T>>> groups_;
};

// Uses std::hash and ==, so the equality forms need a hashable element type.
template <class T, std::ranges::input_range R>
std::unordered_set<T> SetOf(const R& range) {
    std::unordered_set<T> out;
    for (const auto& v : range) out.insert(v);
    return out;
}

// The distinct elements of a that b lacks, in a's order.
template <class T, class RA, class RB>
std::vector<T> Except(const RA& a, const RB& b) {
    // The set starts as b and then takes in each element that is output, so one insert tests both
    // "not in b" and "not seen yet". With a = 1, 1, 2, 3 and b = 2 the result is 1, 3.
    auto set = SetOf<T>(b);
    std::vector<T> out;
    for (const auto& v : a)
        if (set.insert(v).second) out.push_back(v);
    return out;
}
// Erasing each hit makes a repeated element match only once: a = 2, 1, 2 and b = 2, 3 give a
// single 2. The copies are taken from a, so updates carry the new side's version.
template <class T, class RA, class RB>
std::vector<T> IntersectList(const RA& a, const RB& b) {
    auto set = SetOf<T>(b);
    std::vector<T> out;
    for (const auto& v : a)
        if (set.erase(v) > 0) out.push_back(v);
    return out;
}

// K comes from first's selector alone, and keys from second are converted to it. New keys 1, 1, 2
// against old keys 2, 3 give two adds, one update and one remove.
template <bool Plus, class R1, class R2, class KS1, class KS2>
auto CompareByKeys(const R1& first, const R2& second, KS1& firstKey, KS2& secondKey) {
    using T1 = ElementOf<R1>;
    using T2 = ElementOf<R2>;
    using K = KeyOf<T1, KS1>;
    using U = std::conditional_t<Plus, UpdatePair<T1, T2>, T1>;
    OrderedLookup<K, T1> a(first, firstKey);
    OrderedLookup<K, T2> b(second, secondKey);
    ChangeSet<T1, T2, U> out;
    for (const auto& [key, group] : a.Groups()) {
        // With Plus, a shared key yields one pair, made of the earliest element on each side, and
        // later elements of either group are dropped. Without it, the whole new group goes into
        // updates.
        if (const auto* match = b.Find(key)) {
            if constexpr (Plus)
                out.updates.push_back({group.front(), match->front()});
            else
                out.updates.insert(out.updates.end(), group.begin(), group.end());
        } else {
            out.adds.insert(out.adds.end(), group.begin(), group.end());
        }
    }
    // The first loop visits only keys of a, so keys found only in b need this second pass.
    for (const auto& [key, group] : b.Groups())
        if (!a.Find(key)) out.remove.insert(out.remove.end(), group.begin(), group.end());
    return out;
}

// Reads second once to build the candidates, then first once, so neither input has to be copied
// beforehand.
template <bool Plus, class R1, class R2, class F>
auto CompareByCondition(const R1& first, const R2& second, F& condition) {
    RequireArg(condition, "condition");
    using T1 = ElementOf<R1>;
    using T2 = ElementOf<R2>;
    using U = std::conditional_t<Plus, UpdatePair<T1, T2>, T1>;
    // The distinct elements of second, in the order of their first occurrence.
    std::vector<T2> candidates;
    // Hashing is optional here: without a usable std::hash the same distinct list is built by a
    // linear search with ==, at quadratic cost.
    if constexpr (requires(const T2& v) { std::hash<T2>{}(v); }) {
        std::unordered_set<T2> seen;
        for (const auto& s : second)
            if (seen.insert(s).second) candidates.push_back(s);
    } else {
        for (const auto& s : second)
            if (std::find(candidates.begin(), candidates.end(), s) == candidates.end())
                candidates.push_back(s);
    }
    ChangeSet<T1, T2, U> out;
    for (const auto& x : first) {
        // Takes the earliest candidate still free. The scan restarts for each element of first, so
        // the work grows with the product of both sizes.
        auto it =
            std::find_if(candidates.begin(), candidates.end(), [&](const T2& c) { return condition(x, c); });
        if (it == candidates.end()) {
            out.adds.push_back(x);
            continue;
        }
        if constexpr (Plus)
            out.updates.push_back({x, *it});
        else
            out.updates.push_back(x);
        // A matched candidate is used up, and only after the pair above has copied it. With
        // equality as the condition, new 5, 5 against old 5 gives one update and one add.
        candidates.erase(it);
    }
    // What no element of first claimed is what has gone, still in second's order.
    out.remove = std::move(candidates);
    return out;
}

// Each side is read more than once: a sized container as it is, anything else copied once.
template <class R>
decltype(auto) Readable(const R& range) {
    // The parentheses in the first return make decltype(auto) yield a reference to the caller's
    // container instead of a copy.
    if constexpr (std::ranges::forward_range<const R> && std::ranges::sized_range<const R>)
        return (range);
    else
        return ToVector(range);
}

}  // namespace detail

// Equality form.
template <std::ranges::input_range R1, std::ranges::input_range R2>
requires std::same_as<ElementOf<R1>, ElementOf<R2>> ChangeSet<ElementOf<R1>, ElementOf<R1>, ElementOf<R1>>
CompareChanges(const R1& first, const R2& second) {
    using T = ElementOf<R1>;
    // Binding to const auto& works for both results of Readable: it refers to the caller's
    // container or keeps the temporary copy alive until the function ends.
    const auto& a = detail::Readable(first);
    const auto& b = detail::Readable(second);
    return {detail::Except<T>(a, b), detail::Except<T>(b, a), detail::IntersectList<T>(a, b)};
}
template <std::ranges::input_range R1, std::ranges::input_range R2>
requires std::same_as<ElementOf<R1>, ElementOf<R2>>
    ChangeSet<ElementOf<R1>, ElementOf<R1>, UpdatePair<ElementOf<R1>, ElementOf<R1>>> CompareChangesPlus(
        const R1& first, const R2& second) {
    using T = ElementOf<R1>;
    const auto& a = detail::Readable(first);
    const auto& b = detail::Readable(second);
    ChangeSet<T, T, UpdatePair<T, T>> out{detail::Except<T>(a, b), detail::Except<T>(b, a), {}};
    // Equal elements may still differ in parts that == ignores, so the old version has to be
    // looked up in b. The break keeps one pair per element, with b's first occurrence; the cost is
    // up to the number of shared elements times the size of b.
    for (const auto& u : detail::IntersectList<T>(a, b))
        for (const auto& v : b)
            if (u == v) {
                out.updates.push_back({u, v});
                break;
            }
    return out;
}

// Key form, one selector for both sides.
template <std::ranges::input_range R1, std::ranges::input_range R2, class KS>
requires std::invocable < KS&, const ElementOf<R1>
& > &&std::invocable<KS&, const ElementOf<R2>&> auto CompareChanges(const R1& first, const R2& second,
                                                                    KS keySelector) {
    detail::RequireArg(keySelector, "keySelector");
    // The same selector object serves both sides, so one that carries state sees all of first
    // before any of second.
    return detail::CompareByKeys<false>(first, second, keySelector, keySelector);
}
template <std::ranges::input_range R1, std::ranges::input_range R2, class KS>
requires std::invocable < KS&, const ElementOf<R1>
& > &&std::invocable<KS&, const ElementOf<R2>&> auto CompareChangesPlus(const R1& first, const R2& second,
                                                                        KS keySelector) {
    detail::RequireArg(keySelector, "keySelector");
    // Pairs only the first element of each group, so use the plain form when every new duplicate
    // under a key matters.
    return detail::CompareByKeys<true>(first, second, keySelector, keySelector);
}

// Key form, a selector per side.
template <std::ranges::input_range R1, std::ranges::input_range R2, class KS1, class KS2>
requires std::invocable < KS1&, const ElementOf<R1>
& > &&std::invocable<KS2&, const ElementOf<R2>&> auto CompareChanges(const R1& first, const R2& second,
                                                                     KS1 firstKeySelector,
                                                                     KS2 secondKeySelector) {
    detail::RequireArg(firstKeySelector, "firstKeySelector");
    detail::RequireArg(secondKeySelector, "secondKeySelector");
    // The two element types may differ, as long as the second selector's key converts to the first
    // one's key type.
    return detail::CompareByKeys<false>(first, second, firstKeySelector, secondKeySelector);
}
template <std::ranges::input_range R1, std::ranges::input_range R2, class KS1, class KS2>
requires std::invocable < KS1&, const ElementOf<R1>
& > &&std::invocable<KS2&, const ElementOf<R2>&> auto CompareChangesPlus(const R1& first, const R2& second,
                                                                         KS1 firstKeySelector,
                                                                         KS2 secondKeySelector) {
    detail::RequireArg(firstKeySelector, "firstKeySelector");
    detail::RequireArg(secondKeySelector, "secondKeySelector");
    return detail::CompareByKeys<true>(first, second, firstKeySelector, secondKeySelector);
}

// Condition form: each distinct element of second is matched by the earliest element of first
// whose condition holds with it.
template <std::ranges::input_range R1, std::ranges::input_range R2, class F>
requires std::predicate < F&, const ElementOf<R1>
&, const ElementOf<R2>& >
       [[deprecated("大数据集时性能不佳，请考虑使用其他重载")]] auto CompareChanges(const R1& first,
                                                                                    const R2& second,
                                                                                    F condition) {
    // Chosen over the key form by the callable taking two arguments; one that could be called
    // either way would make the call ambiguous.
    return detail::CompareByCondition<false>(first, second, condition);
}
template <std::ranges::input_range R1, std::ranges::input_range R2, class F>
requires std::predicate < F&, const ElementOf<R1>
&, const ElementOf<R2>& >
       [[deprecated("大数据集时性能不佳，请考虑使用其他重载")]] auto CompareChangesPlus(const R1& first,
                                                                                        const R2& second,
                                                                                        F condition) {
    // The order of first decides the pairs: an early element can take a candidate that a later one
    // would also have matched.
    return detail::CompareByCondition<true>(first, second, condition);
}

}  // namespace RAZoro::Orbit::Tools
