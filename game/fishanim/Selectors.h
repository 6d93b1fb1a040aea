#pragma once
// Selectors hand out the items of a list that their owner keeps: a stage node's stage names or an
// integer list's items. A selector holds the owner's list itself, never a copy, so changes the
// scripts make to the list are seen by it.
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

    SharedList<T> datalist;
};

template <class T>
class SelectorSequence : public Selector<T> {
public:
    SelectorSequence(SharedList<T> list, bool reverse) : Selector<T>(std::move(list)), isReverse(reverse) {}

    bool isReverse = false;
    int index = 0;
};

// The model, minimum, maximum and repeat values a random selector is built with are not kept:
// it lists its items in stored order.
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
