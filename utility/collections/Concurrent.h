#pragma once
// The concurrent containers the collections build on: a queue, a bag and a sharded dictionary.
// Each operation is atomic on its own. Walks never fail under concurrent change: the queue and the
// bag walk a copy taken under their lock, the dictionary copies one shard at a time, so a walk sees
// each shard as it was when it reached it.
#include <algorithm>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "utility/collections/Comparer.h"
#include "utility/strings/Errors.h"
#include "utility/systems/Enumerable.h"

namespace RAZoro::Orbit::Tools {

// First in, first out; many producers and consumers.
template <class T>
class ConcurrentQueue {
public:
    using value_type = T;
    ConcurrentQueue() = default;
    ConcurrentQueue(const ConcurrentQueue&) = delete;
    ConcurrentQueue& operator=(const ConcurrentQueue&) = delete;

    void Enqueue(T item) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
    }
    bool TryDequeue(T& result) {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return false;
        result = std::move(items_.front());
        items_.pop_front();
        return true;
    }
    bool TryPeek(T& result) const {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return false;
        result = items_.front();
        return true;
    }
    int Count() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(items_.size());
    }
    bool IsEmpty() const { return Count() == 0; }
    void Clear() {
        std::lock_guard lock(mutex_);
        items_.clear();
    }
    // The items from head to tail, as they were at one moment.
    std::vector<T> ToArray() const {
        std::lock_guard lock(mutex_);
        return {items_.begin(), items_.end()};
    }
    Enumerable<T> Walk() const { return Enumerable<T>::From(ToArray()); }
    auto begin() const { return Walk().begin(); }
    std::default_sentinel_t end() const noexcept { return {}; }

private:
    mutable std::mutex mutex_;
    std::deque<T> items_;
};

// An unordered multiset shared by threads.
template <class T>
class ConcurrentBag {
public:
    using value_type = T;
    void Add(T item) {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
    }
    bool TryTake(T& result) {
        std::lock_guard lock(mutex_);
        if (items_.empty()) return false;
        result = std::move(items_.back());
        items_.pop_back();
        return true;
    }
    int Count() const {
        std::lock_guard lock(mutex_);
        return static_cast<int>(items_.size());
    }
    std::vector<T> ToArray() const {
        std::lock_guard lock(mutex_);
        return items_;
    }
    Enumerable<T> Walk() const { return Enumerable<T>::From(ToArray()); }
    auto begin() const { return Walk().begin(); }
    std::default_sentinel_t end() const noexcept { return {}; }

private:
    mutable std::mutex mutex_;
    std::vector<T> items_;
};

// A hash dictionary split into shards, each under its own mutex. Every operation by key takes one
// shard's lock, so it is atomic for that key and runs beside operations on other shards.
template <class K, class V, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
class ConcurrentDictionary {
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<K, V>;
    using Comparer = EqualityComparer<K, Hash, Eq>;

    static int DefaultConcurrencyLevel() {
        return static_cast<int>(std::max(4u, std::thread::hardware_concurrency()) * 4);
    }

    ConcurrentDictionary() : ConcurrentDictionary(DefaultConcurrencyLevel(), 31, Comparer{}) {}
    explicit ConcurrentDictionary(Comparer comparer)
        : ConcurrentDictionary(DefaultConcurrencyLevel(), 31, std::move(comparer)) {}
    ConcurrentDictionary(int concurrencyLevel, int capacity, Comparer comparer = {}) : comparer_(comparer) {
        if (concurrencyLevel < 1)
            throw ArgumentOutOfRangeException("concurrencyLevel", std::to_string(concurrencyLevel),
                                              "The concurrency level must be positive.");
        if (capacity < 0)
            throw ArgumentOutOfRangeException("capacity", std::to_string(capacity),
                                              "The capacity must not be negative.");
        const std::size_t per = static_cast<std::size_t>(capacity) / concurrencyLevel + 1;
        for (int i = 0; i < concurrencyLevel; ++i)
            shards_.push_back(std::make_unique<Shard>(per, comparer_.hash, comparer_.equal));
    }
    ConcurrentDictionary(const ConcurrentDictionary&) = delete;
    ConcurrentDictionary& operator=(const ConcurrentDictionary&) = delete;
    // Moving is for a dictionary no other thread uses yet (one just built, say).
    ConcurrentDictionary(ConcurrentDictionary&&) noexcept = default;

    bool TryAdd(const K& key, V value) {
        auto& s = shardOf(key);
        std::lock_guard lock(s.mutex);
        return s.map.try_emplace(key, std::move(value)).second;
    }
    bool TryGetValue(const K& key, V& value) const {
        auto& s = shardOf(key);
        std::lock_guard lock(s.mutex);
        auto it = s.map.find(key);
        if (it == s.map.end()) {
            value = V{};
            return false;
        }
        value = it->second;
        return true;
    }
    std::optional<V> TryGet(const K& key) const {
        auto& s = shardOf(key);
        std::lock_guard lock(s.mutex);
        auto it = s.map.find(key);
        if (it == s.map.end()) return std::nullopt;
        return it->second;
    }
    bool TryRemove(const K& key, V& value) {
        auto& s = shardOf(key);
        std::lock_guard lock(s.mutex);
        auto it = s.map.find(key);
        if (it == s.map.end()) {
            value = V{};
            return false;
        }
        value = std::move(it->second);
        s.map.erase(it);
        return true;
    }
    // Replaces the value only while it still equals comparisonValue: one step under the shard lock.
    bool TryUpdate(const K& key, V value, const V& comparisonValue) {
        auto& s = shardOf(key);
        std::lock_guard lock(s.mutex);
        auto it = s.map.find(key);
        if (it == s.map.end() || !(it->second == comparisonValue)) return false;
        it->second = std::move(value);
        return true;
    }
    // Insert or replace.
    void Set(const K& key, V value) {
        auto& s = shardOf(key);
        std::lock_guard lock(s.mutex);
        s.map.insert_or_assign(key, std::move(value));
    }
    bool ContainsKey(const K& key) const {
        auto& s = shardOf(key);
        std::lock_guard lock(s.mutex);
        return s.map.find(key) != s.map.end();
    }
    // The stored value itself, stable until its entry is removed. The caller keeps other threads
    // away from that value while using it.
    V* Find(const K& key) {
        auto& s = shardOf(key);
        std::lock_guard lock(s.mutex);
        auto it = s.map.find(key);
        return it == s.map.end() ? nullptr : &it->second;
    }
    int Count() const {
        std::size_t n = 0;
        for (const auto& s : shards_) {
            std::lock_guard lock(s->mutex);
            n += s->map.size();
        }
        return static_cast<int>(n);
    }
    bool IsEmpty() const { return Count() == 0; }
    void Clear() {
        for (auto& s : shards_) {
            std::lock_guard lock(s->mutex);
            s->map.clear();
        }
    }

    // Walks the entries shard by shard over a copy of each shard.
    Enumerable<value_type> Walk() const {
        return Enumerable<value_type>([this]() -> Generator<value_type> {
            for (const auto& s : shards_) {
                std::vector<value_type> copy;
                {
                    std::lock_guard lock(s->mutex);
                    copy.assign(s->map.begin(), s->map.end());
                }
                for (auto& e : copy) co_yield e;
            }
        });
    }
    std::vector<value_type> ToArray() const {
        std::vector<value_type> out;
        for (const auto& s : shards_) {
            std::lock_guard lock(s->mutex);
            out.insert(out.end(), s->map.begin(), s->map.end());
        }
        return out;
    }
    std::vector<K> Keys() const {
        std::vector<K> out;
        for (auto& e : ToArray()) out.push_back(std::move(e.first));
        return out;
    }
    std::vector<V> Values() const {
        std::vector<V> out;
        for (auto& e : ToArray()) out.push_back(std::move(e.second));
        return out;
    }
    auto begin() const { return Walk().begin(); }
    std::default_sentinel_t end() const noexcept { return {}; }

    const Comparer& GetComparer() const { return comparer_; }

private:
    struct Shard {
        Shard(std::size_t n, const Hash& h, const Eq& e) : map(n, h, e) {}
        mutable std::mutex mutex;
        std::unordered_map<K, V, Hash, Eq> map;
    };
    Shard& shardOf(const K& key) const {
        // Mix the hash so that hashes differing only in high bits still spread over the shards.
        std::size_t h = comparer_.hash(key);
        h ^= h >> 17;
        h *= 0x9E3779B97F4A7C15ull;
        return *shards_[(h >> 32) % shards_.size()];
    }
    Comparer comparer_;
    std::vector<std::unique_ptr<Shard>> shards_;
};

}  // namespace RAZoro::Orbit::Tools
