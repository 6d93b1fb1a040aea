#pragma once
// NullableDictionary<K, V>: a hash dictionary whose keys are stored as NullObject<K>, so the absent
// key (an empty optional, a null pointer) is a key like any other, and whose reads of a missing key
// give the instance's fallback value instead of an error. Reads never insert.
//
// Besides the lookups by key it reads and writes the entries chosen by a condition: GetWhere and
// SetWhere take a condition on (key, value) or on a std::pair of them, GetWhereKey and SetWhereKey
// one on the key, GetWhereValue and SetWhereValue one on the value. A read returns the value of the
// first entry that passes and tests no later one; a write gives the value to every entry that
// passes and never adds one. Conditions see keys unwrapped.
#include <concepts>
#include <functional>
#include <memory>
#include <ranges>
#include <string>
#include <unordered_map>
#include <utility>

#include "utility/collections/Comparer.h"
#include "utility/collections/Concurrent.h"
#include "utility/strings/Errors.h"
#include "utility/systems/NullObject.h"

namespace RAZoro::Orbit::Tools::Systems {

// The fallback value of a new dictionary: NullableDictionary<K, V> d(Fallback(7)).
template <class V>
struct Fallback {
    V value;
};
template <class V>
Fallback(V) -> Fallback<V>;

namespace detail {

template <class P, class K, class V>
concept EntryCondition = std::predicate<P&, const K&, const V&> || std::predicate < P&,
        const std::pair<K, V>
& > ;

template <class K, class V, class P>
bool PassesEntry(P& condition, const K& key, const V& value) {
    if constexpr (std::predicate<P&, const K&, const V&>)
        return condition(key, value);
    else
        return condition(std::pair<K, V>(key, value));
}

// The condition forms over a dictionary that offers Visit(fn) (fn(wrapped key, value) -> stop?),
// Store(wrapped key, value) and its FallbackValue.
template <class Derived, class K, class V>
class ConditionAccess {
public:
    template <EntryCondition<K, V> P>
    V GetWhere(P condition) const {
        return self().readWhere([&](const K& k, const V& v) { return PassesEntry(condition, k, v); });
    }
    template <EntryCondition<K, V> P>
    void SetWhere(P condition, const V& value) {
        self().writeWhere([&](const K& k, const V& v) { return PassesEntry(condition, k, v); }, value);
    }
    template <std::predicate<const K&> P>
    V GetWhereKey(P condition) const {
        return self().readWhere([&](const K& k, const V&) { return condition(k); });
    }
    template <std::predicate<const K&> P>
    void SetWhereKey(P condition, const V& value) {
        self().writeWhere([&](const K& k, const V&) { return condition(k); }, value);
    }
    template <std::predicate<const V&> P>
    V GetWhereValue(P condition) const {
        return self().readWhere([&](const K&, const V& v) { return condition(v); });
    }
    template <std::predicate<const V&> P>
    void SetWhereValue(P condition, const V& value) {
        self().writeWhere([&](const K&, const V& v) { return condition(v); }, value);
    }

private:
    const Derived& self() const { return static_cast<const Derived&>(*this); }
    Derived& self() { return static_cast<Derived&>(*this); }
};

template <class K>
void RefuseAbsentKey(const NullObject<K>& key) {
    if constexpr (Tools::detail::CanBeAbsent<K>)
        if (!key.Item()) throw ArgumentNullException("key");
}

}  // namespace detail

template <class K, class V, class Hash = std::hash<NullObject<K>>, class Eq = std::equal_to<NullObject<K>>>
class NullableDictionary : public detail::ConditionAccess<NullableDictionary<K, V, Hash, Eq>, K, V> {
public:
    using Key = NullObject<K>;
    using Map = std::unordered_map<Key, V, Hash, Eq>;
    using Comparer = EqualityComparer<Key, Hash, Eq>;
    using value_type = typename Map::value_type;

    NullableDictionary() = default;
    explicit NullableDictionary(Fallback<V> fallbackValue) : FallbackValue(std::move(fallbackValue.value)) {}
    explicit NullableDictionary(int capacity) : map_(checked(capacity)) {}
    explicit NullableDictionary(Comparer comparer) : map_(0, comparer.hash, comparer.equal) {}
    NullableDictionary(int capacity, Comparer comparer)
        : map_(checked(capacity), comparer.hash, comparer.equal) {}
    // A copy of the entries of any dictionary keyed by wrapped keys.
    template <std::ranges::input_range M>
    requires std::convertible_to<std::ranges::range_reference_t<const M&>, std::pair<const Key, V>>
    explicit NullableDictionary(const M& dictionary, Comparer comparer = {})
        : map_(std::ranges::begin(dictionary), std::ranges::end(dictionary), 0, comparer.hash,
               comparer.equal) {}
    virtual ~NullableDictionary() = default;

    // By wrapped or plain key: the stored value, or the fallback.
    const V& Get(const Key& key) const {
        auto it = map_.find(key);
        return it == map_.end() ? FallbackValue : it->second;
    }
    const V& Get(const K& key) const { return Get(Key(key)); }
    // Adds the entry or replaces its value.
    void Set(const Key& key, V value) { map_.insert_or_assign(key, std::move(value)); }
    void Set(const K& key, V value) { Set(Key(key), std::move(value)); }

    bool ContainsKey(const K& key) const { return map_.contains(Key(key)); }
    // A key already present is an error and changes nothing.
    void Add(const K& key, V value) {
        Key k(key);
        if (!map_.try_emplace(k, std::move(value)).second)
            throw ArgumentException("An item with the same key has already been added. Key: " + k.ToString(),
                                    "key");
    }
    bool Remove(const K& key) { return map_.erase(Key(key)) > 0; }
    // The stored value, or false with the default of V; the fallback plays no part.
    bool TryGetValue(const K& key, V& value) const {
        auto it = map_.find(Key(key));
        value = it == map_.end() ? V{} : it->second;
        return it != map_.end();
    }

    int Count() const { return static_cast<int>(map_.size()); }
    void Clear() { map_.clear(); }
    auto begin() const { return map_.begin(); }
    auto end() const { return map_.end(); }
    auto begin() { return map_.begin(); }
    auto end() { return map_.end(); }
    // The underlying dictionary of wrapped keys, for its own operations.
    Map& base() { return map_; }
    const Map& base() const { return map_; }

    // From a plain or concurrent dictionary of K to V: every entry written by plain key. The source's
    // comparer is not carried over.
    template <std::ranges::input_range M>
    static NullableDictionary FromDictionary(const M& dic) {
        NullableDictionary out;
        for (const auto& [k, v] : dic) out.Set(K(k), v);
        return out;
    }
    // To a plain dictionary, keys unwrapped; the absent key has no place there (ArgumentNullException).
    std::unordered_map<K, V> ToDictionary() const {
        std::unordered_map<K, V> out;
        for (const auto& [k, v] : map_) {
            detail::RefuseAbsentKey(k);
            out.insert_or_assign(k.Item(), v);
        }
        return out;
    }

protected:
    V FallbackValue{};

private:
    friend class detail::ConditionAccess<NullableDictionary, K, V>;
    static std::size_t checked(int capacity) {
        if (capacity < 0)
            throw ArgumentOutOfRangeException("capacity", std::to_string(capacity),
                                              "Non-negative number required.");
        return static_cast<std::size_t>(capacity);
    }
    template <class Test>
    V readWhere(Test&& test) const {
        for (const auto& [k, v] : map_)
            if (test(k.Item(), v)) return v;
        return FallbackValue;
    }
    template <class Test>
    void writeWhere(Test&& test, const V& value) {
        for (auto& [k, v] : map_)
            if (test(k.Item(), v)) v = value;
    }

    Map map_;
};

}  // namespace RAZoro::Orbit::Tools::Systems
