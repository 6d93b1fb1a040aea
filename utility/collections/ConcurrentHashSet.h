/*
 * Wraps a standard unordered set so that its operations pass through one private helper, which
 * takes the lock, checks the disposed flag and runs the work. Operations that compare with another
 * sequence first reduce it, where duplicates would matter, to a set with the same comparer, and
 * then use sizes and membership tests. Copying out, walking and JSON output go through ToArray,
 * which locks but skips the disposed check.
 */
#pragma once
// ConcurrentHashSet<T>: a hash set shared by threads. One re-entrant lock serialises every
// operation, queries included, so a comparer or an `other` sequence that calls back into the same
// set from the same thread does not deadlock. A walk goes over a copy taken under the lock: it never
// sees a change half made and never fails, also after Dispose(). After Dispose() every locked
// operation fails with ObjectDisposedException.
#include <cstddef>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <ranges>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "utility/collections/Comparer.h"
#include "utility/strings/Errors.h"
#include "utility/systems/Enumerable.h"

namespace RAZoro::Orbit::Tools::Systems {

template <class T, class Hash = std::hash<T>, class Eq = std::equal_to<T>>
class ConcurrentHashSet final {
public:
    using value_type = T;
    using Comparer = EqualityComparer<T, Hash, Eq>;
    using Set = std::unordered_set<T, Hash, Eq>;

    ConcurrentHashSet() = default;
    explicit ConcurrentHashSet(Comparer comparer) : set_(0, comparer.hash, comparer.equal) {}
    // Of elements equal under the comparer the first is kept. No lock is needed, as no other
    // thread can hold the set during construction.
    template <std::ranges::input_range R>
    requires std::convertible_to<std::ranges::range_reference_t<const R&>, T>
    explicit ConcurrentHashSet(const R& collection, Comparer comparer = {})
        : set_(0, comparer.hash, comparer.equal) {
        for (const auto& v : collection) set_.insert(v);
    }
    ConcurrentHashSet(const ConcurrentHashSet&) = delete;
    ConcurrentHashSet& operator=(const ConcurrentHashSet&) = delete;

    // True when item was new. The collection form (no result) is the same call with the result
    // left unused.
    bool Add(const T& item) { return TryAdd(item); }
    // When an equal element is already stored, it stays and item is not copied over it.
    bool TryAdd(const T& item) {
        return guarded([&] { return set_.insert(item).second; });
    }
    int Count() const {
        return guarded([&] { return static_cast<int>(set_.size()); });
    }
    // Takes no lock and so also answers after disposal.
    bool IsReadOnly() const { return false; }
    void Clear() {
        guarded([&] { set_.clear(); });
    }
    bool Contains(const T& item) const {
        return guarded([&] { return set_.find(item) != set_.end(); });
    }
    bool Remove(const T& item) {
        return guarded([&] { return set_.erase(item) > 0; });
    }
    // Copies the elements into array from arrayIndex on, in the inner set's order.
    void CopyTo(std::span<T> array, int arrayIndex) const {
        guarded([&] {
            if (arrayIndex < 0)
                throw ArgumentOutOfRangeException("arrayIndex", std::to_string(arrayIndex),
                                                  "Non-negative number required.");
            // Runs under the lock, so the size cannot change between check and copy, and before
            // the first write, so a refused call leaves array untouched. The negative test must
            // come first because the cast would turn -1 into a huge number. Three elements from
            // index 3 need a length of 6, so a span of 5 is refused.
            if (array.size() < static_cast<std::size_t>(arrayIndex) + set_.size())
                throw ArgumentException(
                    "Destination array is not long enough to copy all the items in the collection. Check "
                    "array "
                    "index and length.",
                    "array");
            std::size_t i = static_cast<std::size_t>(arrayIndex);
            for (const auto& v : set_) array[i++] = v;
        });
    }

    template <std::ranges::input_range R>
    void UnionWith(const R& other) {
        guarded([&] {
            for (const auto& v : other) set_.insert(v);
        });
    }
    template <std::ranges::input_range R>
    void IntersectWith(const R& other) {
        guarded([&] {
            // Built before anything is erased, so a failure while reading other leaves the set
            // unchanged. The loop continues from the iterator erase returns, since the erased one
            // is no longer valid.
            const Set keep = distinct(other);
            for (auto it = set_.begin(); it != set_.end();)
                it = keep.contains(*it) ? std::next(it) : set_.erase(it);
        });
    }
    template <std::ranges::input_range R>
    void ExceptWith(const R& other) {
        guarded([&] {
            for (const auto& v : other) set_.erase(v);
        });
    }
    template <std::ranges::input_range R>
    void SymmetricExceptWith(const R& other) {
        guarded([&] {
            // Each value must toggle just once, hence distinct. The set 1, 2 with other 2, 3, 3
            // becomes 1, 3; without it the second 3 would remove the first again.
            for (const auto& v : distinct(other))
                if (set_.erase(v) == 0) set_.insert(v);
        });
    }
    template <std::ranges::input_range R>
    bool IsSubsetOf(const R& other) const {
        return guarded([&] { return subsetOf(distinct(other)); });
    }
    template <std::ranges::input_range R>
    bool IsProperSubsetOf(const R& other) const {
        return guarded([&] {
            const Set o = distinct(other);
            // Sizes are comparable because both sides hold distinct elements: the set 1 against
            // other 1, 1 is not a proper subset. The cheap size test runs first.
            return o.size() > set_.size() && subsetOf(o);
        });
    }
    template <std::ranges::input_range R>
    bool IsSupersetOf(const R& other) const {
        // An empty other gives true, since there is nothing to miss.
        return guarded([&] { return supersetOf(distinct(other)); });
    }
    template <std::ranges::input_range R>
    bool IsProperSupersetOf(const R& other) const {
        return guarded([&] {
            const Set o = distinct(other);
            return set_.size() > o.size() && supersetOf(o);
        });
    }
    template <std::ranges::input_range R>
    bool Overlaps(const R& other) const {
        // Needs no distinct copy, as duplicates cannot change the answer, and stops reading at the
        // first hit. An empty other gives false.
        return guarded([&] {
            for (const auto& v : other)
                if (set_.contains(v)) return true;
            return false;
        });
    }
    template <std::ranges::input_range R>
    bool SetEquals(const R& other) const {
        return guarded([&] {
            const Set o = distinct(other);
            // With equal sizes, inclusion in one direction is enough for equality.
            return o.size() == set_.size() && subsetOf(o);
        });
    }

    // The elements as they were at one moment.
    std::vector<T> ToArray() const {
        // Locks directly instead of through guarded, which would refuse a disposed set; walks and
        // to_json depend on this.
        std::lock_guard lock(mutex_);
        return {set_.begin(), set_.end()};
    }
    Enumerable<T> Walk() const { return Enumerable<T>::From(ToArray()); }
    auto begin() const { return Walk().begin(); }
    std::default_sentinel_t end() const noexcept { return {}; }

    // May be called more than once.
    void Dispose() {
        // Only sets the flag and leaves the elements in place, so ToArray can still return them.
        // Going through guarded would make a second call throw.
        std::lock_guard lock(mutex_);
        disposed_ = true;
    }

    friend void to_json(nlohmann::json& j, const ConcurrentHashSet& s) { j = s.ToArray(); }
    friend void from_json(const nlohmann::json& j, ConcurrentHashSet& s) {
        // Parsed before the set is touched, so unsuitable JSON throws with the old contents
        // intact. The set keeps its own comparer, which also merges duplicates.
        auto items = j.get<std::vector<T>>();
        s.guarded([&] {
            s.set_.clear();
            s.set_.insert(items.begin(), items.end());
        });
    }

private:
    // The flag is read under the same lock as the work, so another thread's Dispose() cannot fall
    // between the two. It is const so that queries can use it too; changing operations still reach
    // a mutable set_ through their own lambda.
    template <class F>
    decltype(auto) guarded(F&& f) const {
        std::lock_guard lock(mutex_);
        if (disposed_) throw ObjectDisposedException("ConcurrentHashSet");
        return f();
    }
    // Uses this set's hash and equality, so sizes and lookups on both sides follow the same rule.
    // Like subsetOf and supersetOf it takes no lock and must be called from inside guarded.
    template <class R>
    Set distinct(const R& other) const {
        Set out(0, set_.hash_function(), set_.key_eq());
        for (const auto& v : other) out.insert(v);
        return out;
    }
    bool subsetOf(const Set& o) const {
        for (const auto& v : set_)
            if (!o.contains(v)) return false;
        return true;
    }
    bool supersetOf(const Set& o) const {
        for (const auto& v : o)
            if (!set_.contains(v)) return false;
        return true;
    }

    mutable std::recursive_mutex mutex_;
    Set set_;
    // Read and written only under mutex_, and never set back to false.
    bool disposed_ = false;
};

}  // namespace RAZoro::Orbit::Tools::Systems
