#pragma once
// Bounded first-in-first-out queues. LimitedQueue drops the oldest item when an Enqueue finds it
// full; ConcurrentLimitedQueue trims a shared queue below its bound before each Enqueue.
#include <atomic>
#include <deque>
#include <ranges>
#include <string>
#include <utility>
#include <vector>

#include "utility/collections/Concurrent.h"
#include "utility/strings/Errors.h"

namespace RAZoro::Orbit::Tools::Systems {

// One thread at a time, like std::deque.
template <class T>
class LimitedQueue {
public:
    using value_type = T;
    explicit LimitedQueue(int limit) : limit_(limit) {
        if (limit < 0)
            throw ArgumentOutOfRangeException("capacity", std::to_string(limit),
                                              "Non-negative number required.");
    }

    int Limit() const { return limit_; }
    // Takes effect at the next Enqueue.
    void Limit(int limit) { limit_ = limit; }

    // A full queue (Count at least Limit) first drops exactly one item, the oldest. With a Limit of
    // 0 or less an empty queue has none to drop: that fails and item is not added.
    void Enqueue(T item) {
        if (Count() >= limit_) Dequeue();
        items_.push_back(std::move(item));
    }
    T Dequeue() {
        if (items_.empty()) throw InvalidOperationException("Queue empty.");
        T v = std::move(items_.front());
        items_.pop_front();
        return v;
    }
    const T& Peek() const {
        if (items_.empty()) throw InvalidOperationException("Queue empty.");
        return items_.front();
    }
    bool TryDequeue(T& result) {
        if (items_.empty()) return false;
        result = Dequeue();
        return true;
    }
    bool TryPeek(T& result) const {
        if (items_.empty()) return false;
        result = items_.front();
        return true;
    }
    int Count() const { return static_cast<int>(items_.size()); }
    void Clear() { items_.clear(); }
    bool Contains(const T& item) const {
        for (const auto& v : items_)
            if (v == item) return true;
        return false;
    }
    std::vector<T> ToArray() const { return {items_.begin(), items_.end()}; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    int limit_;
    std::deque<T> items_;
};

// Safe for any number of producers and consumers. Enqueue's trim and append are separate steps:
// overlapping producers may drop more than needed, or pass the bound by one each until the next
// Enqueue trims again.
template <class T>
class ConcurrentLimitedQueue : public ConcurrentQueue<T> {
public:
    explicit ConcurrentLimitedQueue(int limit) : limit_(limit) {}
    // Holds the items of list in their order; Limit is their count, so the queue starts full.
    template <std::ranges::input_range R>
    explicit ConcurrentLimitedQueue(const R& list) : limit_(0) {
        for (const auto& v : list) ConcurrentQueue<T>::Enqueue(v);
        int n = 0;
        for (const auto& v : list) (void)v, ++n;
        limit_ = n;
    }
    // The conversion from a list.
    template <std::ranges::input_range R>
    static ConcurrentLimitedQueue FromList(const R& list) {
        return ConcurrentLimitedQueue(list);
    }
    ConcurrentLimitedQueue(ConcurrentLimitedQueue&& o) : limit_(o.Limit()) {
        for (auto& v : o.ToArray()) ConcurrentQueue<T>::Enqueue(std::move(v));
    }

    int Limit() const { return limit_.load(); }
    void Limit(int limit) { limit_.store(limit); }

    // Drops the oldest items until the count is below Limit, then appends. A Limit of 0 or less
    // leaves no room at all: InvalidOperationException, and the item is not added.
    void Enqueue(T item) {
        for (;;) {
            const int limit = Limit();
            if (limit <= 0)
                throw InvalidOperationException("The queue's Limit is " + std::to_string(limit) +
                                                ": it has no room for an item.");
            if (this->Count() < limit) break;
            T dropped;
            this->TryDequeue(dropped);
        }
        ConcurrentQueue<T>::Enqueue(std::move(item));
    }

private:
    std::atomic<int> limit_;
};

}  // namespace RAZoro::Orbit::Tools::Systems
