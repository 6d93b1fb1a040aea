#pragma once
// Ambient values that follow the logical flow of execution. Each thread holds an immutable snapshot
// of named slots; SetData replaces the thread's snapshot with a changed copy, so a snapshot that was
// handed on is never changed afterwards. Work started from a flow takes the snapshot current when it
// is started: engine::ThreadPool::post, engine::MainThreadQueue::post and task continuations (a
// coroutine that suspends on a task) capture it and install it around the callback. So a value set
// before starting work is seen inside it, a value set inside it never flows back, and work started
// with no value sees none. Code that hands callbacks to other threads by other means carries the
// snapshot itself: CurrentContext::Bind(fn).
//
//   CurrentContext::SetData(std::string("trace-7"));
//   CurrentContext::GetData<std::string>()  -> "trace-7";  GetData<int>() -> 0 (another type)
//   CurrentContext<int>::SetData(3);        // a slot of its own per type argument
#include <any>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <utility>

namespace RAZoro::Orbit::Tools::Systems {

class ContextSnapshot {
public:
    using Slots = std::map<std::type_index, std::any>;
    ContextSnapshot() = default;
    explicit ContextSnapshot(std::shared_ptr<const Slots> slots) : slots_(std::move(slots)) {}
    const Slots* slots() const { return slots_.get(); }
    const std::shared_ptr<const Slots>& shared() const { return slots_; }

private:
    std::shared_ptr<const Slots> slots_;
};

namespace detail {
// The snapshot of the calling thread.
ContextSnapshot& ThreadSnapshot();
// Stores the value of slot `key`, copying the thread's snapshot first.
void SetSlot(std::type_index key, std::any value);
const std::any* FindSlot(std::type_index key);
struct UntypedSlot {};  // the key of CurrentContext's one untyped slot
}  // namespace detail

// Installs a snapshot on the calling thread for its lifetime, then restores the one before.
class ContextScope {
public:
    explicit ContextScope(ContextSnapshot snapshot)
        : saved_(std::exchange(detail::ThreadSnapshot(), std::move(snapshot))) {}
    ~ContextScope() { detail::ThreadSnapshot() = std::move(saved_); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    ContextSnapshot saved_;
};

template <class T = void>
class CurrentContext {
public:
    static_assert(!std::is_reference_v<T>);
    static void SetData(T value) { detail::SetSlot(typeid(CurrentContext<T>), std::move(value)); }
    // The value stored in this flow or the flows that started it; T{} when none.
    static T GetData() {
        if (const std::any* a = detail::FindSlot(typeid(CurrentContext<T>)))
            if (const T* v = std::any_cast<T>(a)) return *v;
        return T{};
    }
};

// The one untyped slot: GetData<T> gives the stored value when it is a T, else T{}.
template <>
class CurrentContext<void> {
public:
    template <class T>
    static void SetData(T value) {
        detail::SetSlot(typeid(detail::UntypedSlot), std::any(std::move(value)));
    }
    template <class T>
    static T GetData() {
        if (const std::any* a = detail::FindSlot(typeid(detail::UntypedSlot)))
            if (const T* v = std::any_cast<T>(a)) return *v;
        return T{};
    }

    // The calling thread's snapshot, to hand to work started elsewhere.
    static ContextSnapshot Capture() { return detail::ThreadSnapshot(); }
    // fn wrapped so that it runs under the snapshot current now.
    template <class Fn>
    static auto Bind(Fn fn) {
        return [snapshot = Capture(), fn = std::move(fn)](auto&&... args) mutable -> decltype(auto) {
            ContextScope scope(snapshot);
            return fn(std::forward<decltype(args)>(args)...);
        };
    }
};

}  // namespace RAZoro::Orbit::Tools::Systems
