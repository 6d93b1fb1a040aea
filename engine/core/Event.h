#pragma once
// A list of listeners that components raise: listeners are called in the order they were added;
// those added or removed while the event runs take effect from its next raising. A listener that
// fails ends the raising with its failure, as a call of the listeners one after another would.
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... A>
class Event {
public:
    using Listener = std::function<void(A...)>;

    // Returns the listener's id; an empty listener is not added (id 0).
    int Add(Listener listener) {
        if (!listener) return 0;
        entries_.push_back({++lastId_, std::move(listener)});
        return lastId_;
    }
    bool Remove(int id) {
        auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
        if (it == entries_.end()) return false;
        entries_.erase(it);
        return true;
    }
    // Removes the most recently added listener that matches; false when none does.
    template <class Pred>
    bool RemoveLast(Pred matches) {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if (matches(it->listener)) {
                entries_.erase(std::next(it).base());
                return true;
            }
        }
        return false;
    }
    void Clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    void Invoke(A... args) const {
        if (entries_.empty()) return;
        auto snapshot = entries_;
        for (const auto& e : snapshot) e.listener(args...);
    }
    // Invoke that stops before the next listener once `goOn()` answers false (the object the
    // arguments point at was destroyed by a listener, say).
    template <class Pred>
    void InvokeWhile(Pred goOn, A... args) const {
        if (entries_.empty()) return;
        auto snapshot = entries_;
        for (const auto& e : snapshot) {
            if (!goOn()) return;
            e.listener(args...);
        }
    }

private:
    struct Entry {
        int id;
        Listener listener;
    };
    std::vector<Entry> entries_;
    int lastId_ = 0;
};

}  // namespace engine
