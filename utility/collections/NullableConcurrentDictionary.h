#pragma once
// NullableConcurrentDictionary<K, V>: the thread-safe twin of NullableDictionary over the sharded
// ConcurrentDictionary: the same wrapped keys, fallback value and condition forms. Every operation
// by key is one atomic step for that key; the condition forms and the conversions walk the shards
// one at a time and never fail because the dictionary changes under them. A write by condition is
// not atomic as a whole: each passing entry is stored with insert-or-replace as the walk meets it.
#include <memory>
#include <ranges>
#include <utility>

#include "utility/collections/Concurrent.h"
#include "utility/collections/NullableDictionary.h"

namespace RAZoro::Orbit::Tools::Systems {

template <class K, class V, class Hash = std::hash<NullObject<K>>, class Eq = std::equal_to<NullObject<K>>>
class NullableConcurrentDictionary
    : public detail::ConditionAccess<NullableConcurrentDictionary<K, V, Hash, Eq>, K, V> {
public:
    using Key = NullObject<K>;
    using Base = ConcurrentDictionary<Key, V, Hash, Eq>;
    using Comparer = EqualityComparer<Key, Hash, Eq>;
    using value_type = typename Base::value_type;

    NullableConcurrentDictionary() = default;
    explicit NullableConcurrentDictionary(Fallback<V> fallbackValue)
        : FallbackValue(std::move(fallbackValue.value)) {}
    NullableConcurrentDictionary(int concurrencyLevel, int capacity) : map_(concurrencyLevel, capacity) {}
    explicit NullableConcurrentDictionary(Comparer comparer) : map_(std::move(comparer)) {}
    NullableConcurrentDictionary(NullableConcurrentDictionary&&) noexcept = default;
    virtual ~NullableConcurrentDictionary() = default;

    V Get(const Key& key) const {
        auto v = map_.TryGet(key);
        return v ? std::move(*v) : FallbackValue;
    }
    V Get(const K& key) const { return Get(Key(key)); }
    void Set(const Key& key, V value) { map_.Set(key, std::move(value)); }
    void Set(const K& key, V value) { map_.Set(Key(key), std::move(value)); }

    bool ContainsKey(const K& key) const { return map_.ContainsKey(Key(key)); }
    bool TryAdd(const K& key, V value) { return map_.TryAdd(Key(key), std::move(value)); }
    bool TryRemove(const K& key, V& value) { return map_.TryRemove(Key(key), value); }
    // Replaces the value only while it equals comparisionValue: compare and set in one step.
    bool TryUpdate(const K& key, V value, const V& comparisionValue) {
        return map_.TryUpdate(Key(key), std::move(value), comparisionValue);
    }
    bool TryGetValue(const K& key, V& value) const { return map_.TryGetValue(Key(key), value); }

    int Count() const { return map_.Count(); }
    bool IsEmpty() const { return map_.IsEmpty(); }
    void Clear() { map_.Clear(); }
    auto begin() const { return map_.begin(); }
    std::default_sentinel_t end() const noexcept { return {}; }
    Base& base() { return map_; }
    const Base& base() const { return map_; }

    // From a plain or concurrent dictionary of K to V, every entry written by plain key; the
    // source's comparer is not carried over.
    template <std::ranges::input_range M>
    static NullableConcurrentDictionary FromDictionary(const M& dic) {
        NullableConcurrentDictionary out;
        for (const auto& [k, v] : dic) out.Set(K(k), v);
        return out;
    }
    // To a concurrent dictionary of plain keys; the absent key has no place there.
    ConcurrentDictionary<K, V> ToConcurrentDictionary() const {
        ConcurrentDictionary<K, V> out;
        for (const auto& [k, v] : map_) {
            detail::RefuseAbsentKey(k);
            out.Set(k.Item(), v);
        }
        return out;
    }

protected:
    V FallbackValue{};

private:
    friend class detail::ConditionAccess<NullableConcurrentDictionary, K, V>;
    template <class Test>
    V readWhere(Test&& test) const {
        for (const auto& [k, v] : map_)
            if (test(k.Item(), v)) return v;
        return FallbackValue;
    }
    template <class Test>
    void writeWhere(Test&& test, const V& value) {
        for (const auto& [k, v] : map_)
            if (test(k.Item(), v)) map_.Set(k, value);
    }

    Base map_;
};

}  // namespace RAZoro::Orbit::Tools::Systems
