#pragma once
// Selectors hand out the items of a list that their owner keeps: a stage node's stage names or an
// integer list's items. A selector holds the owner's list itself, never a copy, so changes the
// scripts make to the list are seen by it.
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace Fishing::FishAnim {

template <class T>
using SharedList = std::shared_ptr<std::vector<T>>;

template <class T>
class Selector {
public:
    explicit Selector(SharedList<T> list) : datalist(std::move(list)) {}
    virtual ~Selector() = default;

    // One item; the empty item when there is none to give.
    virtual T Select() { return T{}; }
    // The items in the order the selector hands them out; the stored list itself where it can be.
    virtual SharedList<T> Selects() { return datalist; }
    virtual void Reset() {}

    SharedList<T> datalist;
};

template <class T>
class SelectorSequence : public Selector<T> {
public:
    SelectorSequence(SharedList<T> list, bool reverse) : Selector<T>(std::move(list)), isReverse(reverse) {}

    // Cycles through the list.
    T Select() override {
        const auto& items = *this->datalist;
        if (items.empty()) return T{};
        if (index < 0 || index >= static_cast<int>(items.size())) index = 0;
        T item = items[static_cast<std::size_t>(index)];
        index = (index + 1) % static_cast<int>(items.size());
        return item;
    }
    // The stored list, or a reversed copy of it; the stored list is never reordered.
    SharedList<T> Selects() override {
        if (!isReverse || this->datalist->size() == 1) return this->datalist;
        return std::make_shared<std::vector<T>>(this->datalist->rbegin(), this->datalist->rend());
    }
    void Reset() override { index = 0; }

    bool isReverse = false;
    int index = 0;
};

// The model, minimum, maximum and repeat values a random selector is built with are not kept:
// it lists its items in stored order. Documents are authored against that order, so it stays
// deterministic on purpose.
template <class T>
class SelectorRandom : public Selector<T> {
public:
    explicit SelectorRandom(SharedList<T> list) : Selector<T>(std::move(list)) {}

    bool isRepeat = false;
    int index = 0;
    int model = 0;
    int min = 0;
    int max = 0;
};

struct RandomSelecterParam {
    int model = 0;
    int min = 0;
    int max = 0;
    bool isRepeat = false;
};

struct SequenceSelecterParam {
    bool isReverse = false;
};

}  // namespace Fishing::FishAnim
