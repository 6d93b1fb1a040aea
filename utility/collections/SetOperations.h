#pragma once
// Filtering one sequence against another by key or by a two-argument condition. A key set built at
// call belongs to the returned sequence and is shared by its walks (single-pass: a second walk goes
// on with the set as the first left it); a key set built when a walk starts is that walk's own.
//
// When the key type equals the element type, a second sequence of elements selects the element
// form; wrap it in ByKeys(...) for the key form.
#include <concepts>
#include <memory>
#include <ranges>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "utility/collections/Comparer.h"
#include "utility/collections/Sequences.h"

namespace RAZoro::Orbit::Tools {

// A comparer of keys: an EqualityComparer or anything shaped like it.
template <class C>
concept KeyComparer = requires(const C& c) {
    typename C::hasher;
    typename C::key_equal;
    c.hash;
    c.equal;
};

// A sequence of keys, for the key forms of IntersectBy and ExceptBy.
template <class K>
struct KeySequence {
    Enumerable<K> keys;
    auto begin() const { return keys.begin(); }
    auto end() const { return keys.end(); }
};
template <std::ranges::input_range R>
KeySequence<ElementOf<R>> ByKeys(R&& keys) {
    return {detail::AsEnumerable(std::forward<R>(keys))};
}

namespace detail {

template <class T>
struct IsKeySequence : std::false_type {};
template <class K>
struct IsKeySequence<KeySequence<K>> : std::true_type {};

template <class K, KeyComparer C>
auto MakeKeySet(const C& comparer) {
    return std::unordered_set<K, typename C::hasher, typename C::key_equal>(0, comparer.hash, comparer.equal);
}
template <class K, KeyComparer C>
using KeySet = decltype(MakeKeySet<K>(std::declval<const C&>()));

// Whether second selects the element form: elements of the first's type, not wrapped as keys.
template <class R1, class R2>
inline constexpr bool ElementForm =
    !IsKeySequence<std::remove_cvref_t<R2>>::value && std::same_as<ElementOf<R1>, ElementOf<R2>>;

// Element form: each walk builds its own key set from second, then passes the elements of first
// whose key it can remove (the first element of each key of second).
template <class T, class K, class KS, class C>
Enumerable<T> IntersectByIterator(Enumerable<T> first, Enumerable<T> second, KS keySelector, C comparer) {
    return Enumerable<T>([first, second, keySelector, comparer]() mutable -> Generator<T> {
        auto set = MakeKeySet<K>(comparer);
        for (const auto& s : second) set.insert(keySelector(s));
        for (const auto& f : first)
            if (set.erase(keySelector(f)) > 0) co_yield f;
    });
}
// Key form: the keys are loaded at call and used up by the walks.
template <class T, class K, class KS, class C>
Enumerable<T> IntersectByKeys(Enumerable<T> first, const Enumerable<K>& second, KS keySelector, C comparer) {
    auto set = std::make_shared<KeySet<K, C>>(MakeKeySet<K>(comparer));
    for (const auto& k : second) set->insert(k);
    return Enumerable<T>([first, set, keySelector]() mutable -> Generator<T> {
        for (const auto& f : first)
            if (set->erase(keySelector(f)) > 0) co_yield f;
    });
}
// The keys of second are loaded at call; the first element of each other key passes once.
template <class T, class K, class KS, class C>
Enumerable<T> ExceptByIterator(Enumerable<T> first, const Enumerable<K>& second, KS keySelector, C comparer) {
    auto set = std::make_shared<KeySet<K, C>>(MakeKeySet<K>(comparer));
    for (const auto& k : second) set->insert(k);
    return Enumerable<T>([first, set, keySelector]() mutable -> Generator<T> {
        for (const auto& f : first)
            if (set->insert(keySelector(f)).second) co_yield f;
    });
}

// Set intersection: the distinct elements of left found in right, in left's order; each walk
// loads right afresh.
template <class T, class C>
Enumerable<T> Intersect(Enumerable<T> left, Enumerable<T> right, C comparer) {
    return Enumerable<T>([left, right, comparer]() -> Generator<T> {
        auto set = MakeKeySet<T>(comparer);
        for (const auto& r : right) set.insert(r);
        for (const auto& l : left)
            if (set.erase(l) > 0) co_yield l;
    });
}

template <class T, class R>
Enumerable<T> InnerSequence(const R& inner) {
    if constexpr (IsEnumerable<std::remove_cvref_t<R>>::value)
        return inner;
    else
        return Enumerable<T>::From(ToVector(inner));
}

template <class T, class Combine, std::ranges::input_range Outer>
Enumerable<T> Fold(const Outer& source, Combine combine) {
    auto it = std::ranges::begin(source);
    const auto end = std::ranges::end(source);
    if (it == end) throw InvalidOperationException("Sequence contains no elements");
    Enumerable<T> running = InnerSequence<T>(*it);
    for (++it; it != end; ++it) running = combine(std::move(running), InnerSequence<T>(*it));
    return running;
}

}  // namespace detail

// The first element of each key, in source order. Single-pass: the key set is made at call.
template <std::ranges::input_range R, class KS>
Enumerable<ElementOf<R>> DistinctBy(R&& source, KS keySelector) {
    detail::RequireArg(keySelector, "keySelector");
    using T = ElementOf<R>;
    using K = detail::KeyOf<T, KS>;
    auto seen = std::make_shared<std::unordered_set<K>>();
    auto src = detail::AsEnumerable(std::forward<R>(source));
    return Enumerable<T>([src, seen, keySelector]() mutable -> Generator<T> {
        for (const auto& v : src)
            if (seen->insert(keySelector(v)).second) co_yield v;
    });
}

// Condition form: every element of first for which some element of second satisfies condition;
// second is walked afresh per element, up to its first match. Re-enumerable.
template <std::ranges::input_range R1, std::ranges::input_range R2, class F>
requires std::predicate < F&, const ElementOf<R1>
&, const ElementOf<R2>& > Enumerable<ElementOf<R1>> IntersectBy(R1&& first, R2&& second, F condition) {
    auto a = detail::AsEnumerable(std::forward<R1>(first));
    auto b = detail::AsEnumerable(std::forward<R2>(second));
    return Enumerable<ElementOf<R1>>([a, b, condition]() mutable -> Generator<ElementOf<R1>> {
        detail::RequireArg(condition, "condition");
        for (const auto& f : a) {
            bool found = false;
            for (const auto& s : b)
                if (condition(f, s)) {
                    found = true;
                    break;
                }
            if (found) co_yield f;
        }
    });
}

// Key forms: second holds elements (re-enumerable, a key set per walk) or keys (single-pass).
template <std::ranges::input_range R1, std::ranges::input_range R2, class KS,
          KeyComparer C = EqualityComparer<detail::KeyOf<ElementOf<R1>, KS>>>
requires std::invocable < KS&, const ElementOf<R1>
& > Enumerable<ElementOf<R1>> IntersectBy(R1&& first, R2&& second, KS keySelector, C comparer = {}) {
    detail::RequireArg(keySelector, "keySelector");
    using T = ElementOf<R1>;
    using K = detail::KeyOf<T, KS>;
    auto a = detail::AsEnumerable(std::forward<R1>(first));
    if constexpr (detail::ElementForm<R1, R2>)
        return detail::IntersectByIterator<T, K>(a, detail::AsEnumerable(std::forward<R2>(second)),
                                                 keySelector, comparer);
    else if constexpr (detail::IsKeySequence<std::remove_cvref_t<R2>>::value)
        return detail::IntersectByKeys<T, K>(a, second.keys, keySelector, comparer);
    else
        return detail::IntersectByKeys<T, K>(a, Enumerable<K>(detail::AsEnumerable(std::forward<R2>(second))),
                                             keySelector, comparer);
}

// Condition form: every element of first that no element of second satisfies. Re-enumerable.
template <std::ranges::input_range R1, std::ranges::input_range R2, class F>
requires std::predicate < F&, const ElementOf<R1>
&, const ElementOf<R2>& > Enumerable<ElementOf<R1>> ExceptBy(R1&& first, R2&& second, F condition) {
    auto a = detail::AsEnumerable(std::forward<R1>(first));
    auto b = detail::AsEnumerable(std::forward<R2>(second));
    return Enumerable<ElementOf<R1>>([a, b, condition]() mutable -> Generator<ElementOf<R1>> {
        detail::RequireArg(condition, "condition");
        for (const auto& f : a) {
            bool found = false;
            for (const auto& s : b)
                if (condition(f, s)) {
                    found = true;
                    break;
                }
            if (!found) co_yield f;
        }
    });
}

// Lookup form (second of elements): at call, the keys of second and the groups of first by key;
// the groups whose key second lacks, whole, in the order their keys first occur. Re-enumerable and
// blind to later changes of either input.
// Key form (second of keys, or ByKeys): the first element of each key of first that second lacks.
// Single-pass.
template <std::ranges::input_range R1, std::ranges::input_range R2, class KS,
          KeyComparer C = EqualityComparer<detail::KeyOf<ElementOf<R1>, KS>>>
requires std::invocable < KS&, const ElementOf<R1>
& > Enumerable<ElementOf<R1>> ExceptBy(R1&& first, R2&& second, KS keySelector, C comparer = {}) {
    detail::RequireArg(keySelector, "keySelector");
    using T = ElementOf<R1>;
    using K = detail::KeyOf<T, KS>;
    if constexpr (detail::ElementForm<R1, R2>) {
        std::unordered_set<K> gone;
        for (const auto& s : second) gone.insert(keySelector(s));
        std::unordered_map<K, std::size_t> index;
        std::vector<std::vector<T>> groups;
        for (const auto& f : first) {
            auto [it, added] = index.try_emplace(keySelector(f), groups.size());
            if (added) groups.emplace_back();
            groups[it->second].push_back(f);
        }
        auto kept = std::make_shared<std::vector<T>>();
        std::vector<bool> keep(groups.size());
        for (const auto& [key, at] : index) keep[at] = !gone.contains(key);
        for (std::size_t g = 0; g < groups.size(); ++g)
            if (keep[g]) kept->insert(kept->end(), groups[g].begin(), groups[g].end());
        return Enumerable<T>([kept]() -> Generator<T> {
            for (const auto& v : *kept) co_yield v;
        });
    } else {
        auto a = detail::AsEnumerable(std::forward<R1>(first));
        if constexpr (detail::IsKeySequence<std::remove_cvref_t<R2>>::value)
            return detail::ExceptByIterator<T, K>(a, second.keys, keySelector, comparer);
        else
            return detail::ExceptByIterator<T, K>(
                a, Enumerable<K>(detail::AsEnumerable(std::forward<R2>(second))), keySelector, comparer);
    }
}

// The elements of the first inner sequence found in every other one, each once, in the first's
// order; a single inner sequence comes back untouched; no inner sequence fails at call.
template <std::ranges::input_range Outer, KeyComparer C = EqualityComparer<ElementOf<ElementOf<Outer>>>>
Enumerable<ElementOf<ElementOf<Outer>>> IntersectAll(const Outer& source, C comparer = {}) {
    using T = ElementOf<ElementOf<Outer>>;
    return detail::Fold<T>(
        source, [&](Enumerable<T> l, Enumerable<T> r) { return detail::Intersect(l, r, comparer); });
}
template <std::ranges::input_range Outer, class KS,
          KeyComparer C = EqualityComparer<detail::KeyOf<ElementOf<ElementOf<Outer>>, KS>>>
requires(!KeyComparer<KS>) && std::invocable<KS&, const ElementOf<ElementOf<Outer>>&> Enumerable<
                                  ElementOf<ElementOf<Outer>>> IntersectAll(const Outer& source,
                                                                            KS keySelector, C comparer = {}) {
    detail::RequireArg(keySelector, "keySelector");
    using T = ElementOf<ElementOf<Outer>>;
    using K = detail::KeyOf<T, KS>;
    return detail::Fold<T>(source, [&](Enumerable<T> l, Enumerable<T> r) {
        return detail::IntersectByIterator<T, K>(l, r, keySelector, comparer);
    });
}

}  // namespace RAZoro::Orbit::Tools
