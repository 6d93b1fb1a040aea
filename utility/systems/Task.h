#pragma once
// Eagerly started awaitable tasks. A task starts running when it is created; awaiting it resumes the
// awaiter on the thread that completed the task. The engine adds the main thread and its waits.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "utility/strings/Errors.h"
#include "utility/systems/ThreadPool.h"

namespace RAZoro::Orbit::Tools::Systems {

// Thrown into (and by) a task that was cancelled.
using OperationCanceledException = Tools::OperationCanceledException;

// Receives the failures that nobody else can take: tasks that nobody awaits (see Task::forget) and
// main-thread work that threw. The default prints to stderr.
void setUnhandledTaskErrorHandler(std::function<void(std::exception_ptr)> handler);
void reportUnhandledTaskError(std::exception_ptr error);
// The process's unhandled-exception event: unobserved task failures, main-thread work that threw and
// exceptions escaping a worker reach every subscriber, on the thread where they surfaced, before the
// failure is reported. A subscriber that throws is skipped. Thread-safe.
using UnhandledExceptionHandler = std::function<void(const std::exception_ptr&)>;
int subscribeUnhandledException(UnhandledExceptionHandler handler);
void unsubscribeUnhandledException(int id);
void raiseUnhandledException(const std::exception_ptr& error);
// Text of an exception for logs: what() for std::exception, a fixed text otherwise.
std::string describeException(std::exception_ptr error);
// The failure and each failure it was caused by (std::nested_exception), outermost first; empty for
// no failure.
std::vector<std::exception_ptr> exceptionChain(std::exception_ptr error);

namespace detail {

struct Unit {};

template <class T>
class TaskState {
public:
    using Stored = std::conditional_t<std::is_void_v<T>, Unit, T>;

    bool done() const {
        std::lock_guard lock(mutex_);
        return done_;
    }
    // Adds a continuation; false when the task is already complete (the caller runs it itself).
    bool addContinuation(std::function<void()> fn) {
        std::lock_guard lock(mutex_);
        if (done_) return false;
        continuations_.push_back(carryContext(std::move(fn)));
        return true;
    }
    void setValue(Stored v) { value_.emplace(std::move(v)); }
    void setError(std::exception_ptr e) { error_ = std::move(e); }
    void finish() {
        std::vector<std::function<void()>> run;
        {
            std::lock_guard lock(mutex_);
            done_ = true;
            run.swap(continuations_);
        }
        for (auto& fn : run) fn();
    }
    // Only valid once done.
    std::exception_ptr error() const { return error_; }
    const Stored& value() const {
        if (error_) std::rethrow_exception(error_);
        return *value_;
    }

private:
    mutable std::mutex mutex_;
    bool done_ = false;
    std::optional<Stored> value_;
    std::exception_ptr error_;
    std::vector<std::function<void()>> continuations_;
};

template <class T>
struct PromiseBase {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();

    std::suspend_never initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        template <class P>
        void await_suspend(std::coroutine_handle<P> h) noexcept {
            auto st = h.promise().state;
            h.destroy();  // the frame goes before continuations run, so deep chains do not pile up
            st->finish();
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void unhandled_exception() { state->setError(std::current_exception()); }
};

}  // namespace detail

template <class T = void>
class Task {
public:
    using State = detail::TaskState<T>;

    struct promise_type : detail::PromiseBase<T> {
        Task get_return_object() { return Task(this->state); }
        template <class U>
        void return_value(U&& v) {
            this->state->setValue(std::forward<U>(v));
        }
    };

    Task() = default;
    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

    bool valid() const { return state_ != nullptr; }
    bool isCompleted() const { return state_ && state_->done(); }
    bool isFaulted() const { return isCompleted() && state_->error() != nullptr; }
    bool isCanceled() const {
        if (!isFaulted()) return false;
        try {
            std::rethrow_exception(state_->error());
        } catch (const OperationCanceledException&) {
            return true;
        } catch (...) {
            return false;
        }
    }
    std::exception_ptr exception() const { return isCompleted() ? state_->error() : nullptr; }
    // The result of a completed task; rethrows its failure.
    const T& result() const { return state_->value(); }

    // Runs fn(task) once the task completes, on the completing thread (at once when already complete).
    void onCompleted(std::function<void(const Task&)> fn) const {
        // Weak: a task that never completes must not keep itself alive through its own callback.
        std::weak_ptr<State> weak = state_;
        auto run = [weak, fn = std::move(fn)] {
            if (auto st = weak.lock()) fn(Task(st));
        };
        if (!state_->addContinuation(run)) run();
    }
    // Nobody awaits this task: its failure goes to the unhandled-task-error handler.
    void forget() const {
        onCompleted([](const Task& t) {
            if (auto e = t.exception()) reportUnhandledTaskError(e);
        });
    }

    static Task fromResult(T v) {
        auto st = std::make_shared<State>();
        st->setValue(std::move(v));
        st->finish();
        return Task(st);
    }
    static Task fromException(std::exception_ptr e) {
        auto st = std::make_shared<State>();
        st->setError(std::move(e));
        st->finish();
        return Task(st);
    }

    auto operator co_await() const {
        struct Awaiter {
            std::shared_ptr<State> st;
            bool await_ready() const { return st->done(); }
            bool await_suspend(std::coroutine_handle<> h) {
                return st->addContinuation([h] { h.resume(); });
            }
            T await_resume() const { return st->value(); }
        };
        return Awaiter{state_};
    }

private:
    std::shared_ptr<State> state_;
};

template <>
class Task<void> {
public:
    using State = detail::TaskState<void>;

    struct promise_type : detail::PromiseBase<void> {
        Task get_return_object() { return Task(this->state); }
        void return_void() { this->state->setValue({}); }
    };

    Task() = default;
    explicit Task(std::shared_ptr<State> state) : state_(std::move(state)) {}

    bool valid() const { return state_ != nullptr; }
    bool isCompleted() const { return state_ && state_->done(); }
    bool isFaulted() const { return isCompleted() && state_->error() != nullptr; }
    bool isCanceled() const {
        if (!isFaulted()) return false;
        try {
            std::rethrow_exception(state_->error());
        } catch (const OperationCanceledException&) {
            return true;
        } catch (...) {
            return false;
        }
    }
    std::exception_ptr exception() const { return isCompleted() ? state_->error() : nullptr; }
    void result() const { state_->value(); }

    void onCompleted(std::function<void(const Task&)> fn) const {
        // Weak: a task that never completes must not keep itself alive through its own callback.
        std::weak_ptr<State> weak = state_;
        auto run = [weak, fn = std::move(fn)] {
            if (auto st = weak.lock()) fn(Task(st));
        };
        if (!state_->addContinuation(run)) run();
    }
    void forget() const {
        onCompleted([](const Task& t) {
            if (auto e = t.exception()) reportUnhandledTaskError(e);
        });
    }

    static Task completed() {
        auto st = std::make_shared<State>();
        st->setValue({});
        st->finish();
        return Task(st);
    }
    static Task fromException(std::exception_ptr e) {
        auto st = std::make_shared<State>();
        st->setError(std::move(e));
        st->finish();
        return Task(st);
    }

    auto operator co_await() const {
        struct Awaiter {
            std::shared_ptr<State> st;
            bool await_ready() const { return st->done(); }
            bool await_suspend(std::coroutine_handle<> h) {
                return st->addContinuation([h] { h.resume(); });
            }
            void await_resume() const { st->value(); }
        };
        return Awaiter{state_};
    }

private:
    std::shared_ptr<State> state_;
};

// Continues on a worker of the shared pool.
inline auto switchToThreadPool() {
    struct Awaiter {
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> h) const {
            ThreadPool::shared().post([h] { h.resume(); });
        }
        void await_resume() const {}
    };
    return Awaiter{};
}

// --- Groups --------------------------------------------------------------------------------------

// Waits for every task; results keep the input order. When some failed, the first failure in input
// order is rethrown after all have completed.
template <class T>
Task<std::vector<T>> whenAll(std::vector<Task<T>> tasks) {
    std::vector<T> out;
    out.reserve(tasks.size());
    std::exception_ptr first;
    for (auto& t : tasks) {
        try {
            out.push_back(co_await t);
        } catch (...) {
            if (!first) first = std::current_exception();
            out.emplace_back();
        }
    }
    if (first) std::rethrow_exception(first);
    co_return out;
}

inline Task<void> whenAll(std::vector<Task<void>> tasks) {
    std::exception_ptr first;
    for (auto& t : tasks) {
        try {
            co_await t;
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

}  // namespace RAZoro::Orbit::Tools::Systems
