#pragma once
// A first-in first-out queue over one growing ring of slots: once it has grown to the backlog it
// sees, pushing and popping allocate nothing.
#include <cstddef>
#include <utility>
#include <vector>

namespace ROZazuvi {

template <class T>
class RingQueue {
public:
    explicit RingQueue(std::size_t capacity = 16) : slots_(capacity ? capacity : 1) {}

    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }

    void push(T value) {
        if (count_ == slots_.size()) grow();
        slots_[(head_ + count_) % slots_.size()] = std::move(value);
        ++count_;
    }
    // The oldest entry; the queue must not be empty.
    T pop() {
        T value = std::move(slots_[head_]);
        slots_[head_] = T{};
        head_ = (head_ + 1) % slots_.size();
        --count_;
        return value;
    }

private:
    void grow() {
        std::vector<T> bigger(slots_.size() * 2);
        for (std::size_t i = 0; i < count_; ++i) bigger[i] = std::move(slots_[(head_ + i) % slots_.size()]);
        slots_ = std::move(bigger);
        head_ = 0;
    }

    std::vector<T> slots_;
    std::size_t head_ = 0, count_ = 0;
};

}  // namespace ROZazuvi
