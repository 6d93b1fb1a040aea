#pragma once
// Eagerly started awaitable tasks. A task starts running when it is created and completes once: with
// a value, failed with one or more errors, or cancelled. Awaiting it resumes the awaiter on the thread
// that completed the task and raises its first error (the cancellation error when cancelled);
// value() instead raises one AggregateException carrying every error. The engine adds the main thread
// and its waits.
//
//   TaskCompletionSource<int> source;           // a task completed by hand
//   auto sum = whenAll(std::vector{source.task(), other});
//   auto first = whenAny(std::vector{source.task(), other});   // never fails
//   auto next = continueWith(sum, [](const Task<std::vector<int>>& t) { return t.value().size(); }, token);
//   source.setResult(3);
#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <vector>

#include "utility/strings/Errors.h"
#include "utility/systems/CurrentContext.h"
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
// Whether the error is an OperationCanceledException.
bool isCancellation(const std::exception_ptr& error);

enum class TaskStatus { Running, Succeeded, Failed, Canceled };

template <class T>
class Task;

namespace detail {

struct Unit {};

// One party waiting on several tasks at once: told the position of each task that completes.
struct GroupWaiter {
    virtual ~GroupWaiter() = default;
    virtual void completed(std::size_t position) = 0;
};

template <class T>
class TaskState {
public:
    using Stored = std::conditional_t<std::is_void_v<T>, Unit, T>;

    bool done() const {
        std::lock_guard lock(mutex_);
        return done_;
    }
    TaskStatus status() const {
        std::lock_guard lock(mutex_);
        return done_ ? outcome_ : TaskStatus::Running;
    }
    // Takes a continuation; false, leaving fn alone, when the task is already complete (the caller runs
    // it itself).
    bool addContinuation(std::function<void()>&& fn) {
        std::lock_guard lock(mutex_);
        if (done_) return false;
        continuations_.push_back({std::move(fn), CurrentContext<>::Capture()});
        return true;
    }
    // Registers a group waiter without allocating per task; false when the task is already complete.
    bool addWaiter(const std::shared_ptr<GroupWaiter>& waiter, std::size_t position) {
        std::lock_guard lock(mutex_);
        if (done_) return false;
        waiters_.emplace_back(waiter, position);
        return true;
    }
    // Where several parties may complete the task, the one that claims it first sets the outcome and
    // calls finish(); the others leave it alone.
    bool claim() { return !claimed_.exchange(true); }
    bool claimed() const { return claimed_.load(std::memory_order_relaxed); }

    void setValue(Stored v) {
        value_.emplace(std::move(v));
        outcome_ = TaskStatus::Succeeded;
    }
    // A cancellation error ends the task cancelled, any other error ends it failed.
    void setError(std::exception_ptr e) {
        if (isCancellation(e))
            setCanceled(std::move(e));
        else
            setErrors({std::move(e)});
    }
    void setErrors(std::vector<std::exception_ptr> errors) {
        errors_ = std::move(errors);
        outcome_ = TaskStatus::Failed;
    }
    void setCanceled(std::exception_ptr e = {}) {
        errors_.assign(1, e ? std::move(e) : std::make_exception_ptr(OperationCanceledException()));
        outcome_ = TaskStatus::Canceled;
    }
    void finish() {
        std::vector<Continuation> run;
        std::vector<std::pair<std::shared_ptr<GroupWaiter>, std::size_t>> tell;
        {
            std::lock_guard lock(mutex_);
            done_ = true;
            run.swap(continuations_);
            tell.swap(waiters_);
        }
        for (auto& c : run) {
            ContextScope scope(std::move(c.context));
            c.fn();
        }
        for (auto& [waiter, position] : tell) waiter->completed(position);
    }

    // Only valid once done.
    std::exception_ptr error() const { return errors_.empty() ? nullptr : errors_.front(); }
    const std::vector<std::exception_ptr>& errors() const { return errors_; }
    const Stored& value() const {
        if (!errors_.empty()) std::rethrow_exception(errors_.front());
        return *value_;
    }
    const Stored& aggregateValue() const {
        if (!errors_.empty()) throw AggregateException(errors_);
        return *value_;
    }

private:
    mutable std::mutex mutex_;
    bool done_ = false;
    std::atomic<bool> claimed_{false};
    TaskStatus outcome_ = TaskStatus::Running;
    std::optional<Stored> value_;
    std::vector<std::exception_ptr> errors_;
    // Each runs under the ambient context of the flow that added it.
    struct Continuation {
        std::function<void()> fn;
        ContextSnapshot context;
    };
    std::vector<Continuation> continuations_;
    std::vector<std::pair<std::shared_ptr<GroupWaiter>, std::size_t>> waiters_;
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

// What Task<T> and Task<void> share.
template <class T>
class TaskBase {
public:
    using State = TaskState<T>;

    TaskBase() = default;
    explicit TaskBase(std::shared_ptr<State> state) : state_(std::move(state)) {}

    bool valid() const { return state_ != nullptr; }
    bool isCompleted() const { return state_ && state_->done(); }
    TaskStatus status() const { return state_ ? state_->status() : TaskStatus::Running; }
    bool isCompletedSuccessfully() const { return status() == TaskStatus::Succeeded; }
    // Failed or cancelled: completed without a value.
    bool isFaulted() const {
        auto s = status();
        return s == TaskStatus::Failed || s == TaskStatus::Canceled;
    }
    bool isCanceled() const { return status() == TaskStatus::Canceled; }
    // The first error (the cancellation error when cancelled); null while running or on success.
    std::exception_ptr exception() const { return isCompleted() ? state_->error() : nullptr; }
    // Every error in order (one cancellation error when cancelled).
    std::vector<std::exception_ptr> exceptions() const {
        return isCompleted() ? state_->errors() : std::vector<std::exception_ptr>{};
    }

    // Runs fn(task) once the task completes, on the completing thread (at once when already complete).
    template <class F>
    void onCompleted(F fn) const {
        // Weak: a task that never completes must not keep itself alive through its own callback.
        std::weak_ptr<State> weak = state_;
        std::function<void()> run = [weak, fn = std::move(fn)]() mutable {
            if (auto st = weak.lock()) fn(Task<T>(st));
        };
        if (!state_->addContinuation(std::move(run))) run();
    }
    // Nobody awaits this task: its failure goes to the unhandled-task-error handler.
    void forget() const {
        onCompleted([](const Task<T>& t) {
            if (auto e = t.exception()) reportUnhandledTaskError(e);
        });
    }

    auto operator co_await() const {
        struct Awaiter {
            std::shared_ptr<State> st;
            bool await_ready() const { return st->done(); }
            bool await_suspend(std::coroutine_handle<> h) {
                return st->addContinuation([h] { h.resume(); });
            }
            T await_resume() const {
                if constexpr (std::is_void_v<T>)
                    st->value();
                else
                    return st->value();
            }
        };
        return Awaiter{state_};
    }

    // The shared state, for the combinators below.
    const std::shared_ptr<State>& state() const noexcept { return state_; }

    // The same task (not an equal outcome).
    friend bool operator==(const TaskBase& a, const TaskBase& b) { return a.state_ == b.state_; }

    static Task<T> fromException(std::exception_ptr e) {
        return finished([&](State& s) { s.setError(e); });
    }
    static Task<T> fromExceptions(std::vector<std::exception_ptr> errors) {
        return finished([&](State& s) { s.setErrors(std::move(errors)); });
    }
    static Task<T> fromCanceled() {
        return finished([](State& s) { s.setCanceled(); });
    }

protected:
    template <class F>
    static Task<T> finished(F&& set) {
        auto st = std::make_shared<State>();
        st->claim();
        set(*st);
        st->finish();
        return Task<T>(st);
    }
    std::shared_ptr<State> state_;
};

}  // namespace detail

template <class T = void>
class Task : public detail::TaskBase<T> {
public:
    using State = detail::TaskState<T>;
    using value_type = T;

    struct promise_type : detail::PromiseBase<T> {
        Task get_return_object() { return Task(this->state); }
        template <class U>
        void return_value(U&& v) {
            this->state->setValue(std::forward<U>(v));
        }
    };

    Task() = default;
    explicit Task(std::shared_ptr<State> state) : detail::TaskBase<T>(std::move(state)) {}

    // The value of a completed task; a failed or cancelled one raises its first error, as awaiting does.
    const T& result() const { return this->state_->value(); }
    // The value of a completed task; a failed or cancelled one raises an AggregateException carrying
    // all of its errors (one cancellation error when cancelled).
    const T& value() const { return this->state_->aggregateValue(); }

    static Task fromResult(T v) {
        return Task::finished([&](State& s) { s.setValue(std::move(v)); });
    }
};

template <>
class Task<void> : public detail::TaskBase<void> {
public:
    using State = detail::TaskState<void>;
    using value_type = void;

    struct promise_type : detail::PromiseBase<void> {
        Task get_return_object() { return Task(this->state); }
        void return_void() { this->state->setValue({}); }
    };

    Task() = default;
    explicit Task(std::shared_ptr<State> state) : detail::TaskBase<void>(std::move(state)) {}

    // Raises the first error of a failed or cancelled task.
    void result() const { state_->value(); }
    // Raises an AggregateException carrying all errors of a failed or cancelled task.
    void value() const { state_->aggregateValue(); }

    static Task completed() {
        return finished([](State& s) { s.setValue({}); });
    }
};

// A task that its owner completes by hand. Each set... call returns false, changing nothing, once the
// task has completed. Thread-safe.
template <class T = void>
class TaskCompletionSource {
public:
    using State = detail::TaskState<T>;

    Task<T> task() const { return Task<T>(state_); }

    template <class U = T>
    requires(!std::is_void_v<U>) bool setResult(U v) {
        return complete([&](State& s) { s.setValue(std::move(v)); });
    }
    template <class U = T>
    requires std::is_void_v<U>
    bool setResult() {
        return complete([](State& s) { s.setValue({}); });
    }
    // A cancellation error cancels the task; any other error fails it.
    bool setException(std::exception_ptr e) {
        return complete([&](State& s) { s.setError(std::move(e)); });
    }
    bool setExceptions(std::vector<std::exception_ptr> errors) {
        return complete([&](State& s) { s.setErrors(std::move(errors)); });
    }
    bool setCanceled() {
        return complete([](State& s) { s.setCanceled(); });
    }

private:
    template <class F>
    bool complete(F&& set) {
        if (!state_->claim()) return false;
        set(*state_);
        state_->finish();
        return true;
    }
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// --- Moving between threads ---------------------------------------------------------------------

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

namespace detail {

// Completes `out` once every task has completed: failed with the errors of all failed tasks in list
// order, else cancelled when one was cancelled, else through succeed().
template <class T, class Out, class Succeed>
void joinAll(std::vector<Task<T>> tasks, std::shared_ptr<TaskState<Out>> out, Succeed succeed) {
    struct Join {
        Join(std::vector<Task<T>> t, std::shared_ptr<TaskState<Out>> o, Succeed s)
            : tasks(std::move(t)), left(tasks.size()), out(std::move(o)), succeed(std::move(s)) {}
        std::vector<Task<T>> tasks;
        std::atomic<std::size_t> left;
        std::shared_ptr<TaskState<Out>> out;
        Succeed succeed;

        void settle() {
            std::vector<std::exception_ptr> errors;
            bool canceled = false;
            for (const auto& t : tasks) {
                if (t.status() == TaskStatus::Failed) {
                    auto e = t.exceptions();
                    errors.insert(errors.end(), e.begin(), e.end());
                } else if (t.isCanceled()) {
                    canceled = true;
                }
            }
            out->claim();
            if (!errors.empty())
                out->setErrors(std::move(errors));
            else if (canceled)
                out->setCanceled();
            else
                succeed(*out, tasks);
            std::vector<Task<T>>().swap(tasks);
            out->finish();
        }
    };
    auto join = std::make_shared<Join>(std::move(tasks), std::move(out), std::move(succeed));
    if (join->left == 0) {
        join->settle();
        return;
    }
    // A copy of the list: completing the last task settles the join, which clears join->tasks.
    auto watched = join->tasks;
    for (const auto& t : watched)
        t.onCompleted([join](const Task<T>&) {
            if (join->left.fetch_sub(1) == 1) join->settle();
        });
}

}  // namespace detail

// Completes when every task has completed, with their values in list order. It fails when any task
// failed, carrying the errors of all failed tasks in list order (awaiting raises the earliest in the
// list); it ends cancelled when none failed and one was cancelled. An empty list completes at once.
template <class T>
Task<std::vector<T>> whenAll(std::vector<Task<T>> tasks) {
    auto out = std::make_shared<detail::TaskState<std::vector<T>>>();
    detail::joinAll(std::move(tasks), out,
                    [](detail::TaskState<std::vector<T>>& s, const std::vector<Task<T>>& done) {
                        std::vector<T> values;
                        values.reserve(done.size());
                        for (const auto& t : done) values.push_back(t.result());
                        s.setValue(std::move(values));
                    });
    return Task<std::vector<T>>(out);
}

inline Task<void> whenAll(std::vector<Task<void>> tasks) {
    auto out = std::make_shared<detail::TaskState<void>>();
    detail::joinAll(std::move(tasks), out,
                    [](detail::TaskState<void>& s, const std::vector<Task<void>>&) { s.setValue({}); });
    return Task<void>(out);
}

// Completes, never failing, with the first task of the list to complete (the first of the list that
// already has, at once). The list must not be empty.
template <class T>
Task<Task<T>> whenAny(const std::vector<Task<T>>& tasks) {
    if (tasks.empty()) throw ArgumentException("The tasks argument contains no tasks.", "tasks");
    // The tasks that lose keep this waiter until they complete; it holds them weakly.
    struct Any final : detail::GroupWaiter {
        std::shared_ptr<detail::TaskState<Task<T>>> out = std::make_shared<detail::TaskState<Task<T>>>();
        std::vector<std::weak_ptr<detail::TaskState<T>>> tasks;
        void completed(std::size_t position) override {
            if (out->claimed()) return;
            auto first = tasks[position].lock();
            if (!first || !out->claim()) return;
            out->setValue(Task<T>(std::move(first)));
            out->finish();
        }
    };
    auto any = std::make_shared<Any>();
    any->tasks.reserve(tasks.size());
    for (const auto& t : tasks) any->tasks.push_back(t.state());
    auto out = any->out;
    std::shared_ptr<detail::GroupWaiter> waiter = any;
    for (std::size_t i = 0; i < tasks.size() && !out->claimed(); ++i)
        if (!tasks[i].state()->addWaiter(waiter, i)) any->completed(i);
    return Task<Task<T>>(out);
}

// A task that runs fn(antecedent) once the antecedent has completed in any way, on the completing
// thread, and completes with fn's value or error. Bound to a token, it ends cancelled without running
// fn when cancellation is requested before fn has started: at once when it already is, otherwise at
// the moment of the request, even while the antecedent still runs.
template <class T, class F, class R = std::invoke_result_t<F&, const Task<T>&>>
Task<R> continueWith(const Task<T>& antecedent, F fn, std::stop_token token = {}) {
    using Out = detail::TaskState<R>;
    auto out = std::make_shared<Out>();
    if (token.stop_requested()) {
        out->claim();
        out->setCanceled();
        out->finish();
        return Task<R>(out);
    }
    struct Link {
        Link(std::shared_ptr<Out> o, F f) : out(std::move(o)), fn(std::move(f)) {}
        std::shared_ptr<Out> out;
        F fn;
        std::optional<std::stop_callback<std::function<void()>>> onStop;  // destroyed before out
    };
    auto link = std::make_shared<Link>(out, std::move(fn));
    if (token.stop_possible()) {
        std::weak_ptr<Link> weak = link;
        link->onStop.emplace(token, std::function<void()>([weak] {
                                 auto l = weak.lock();
                                 if (!l || !l->out->claim()) return;
                                 l->out->setCanceled();
                                 l->out->finish();
                             }));
    }
    antecedent.onCompleted([link](const Task<T>& done) {
        if (!link->out->claim()) return;  // cancelled first
        link->onStop.reset();
        try {
            if constexpr (std::is_void_v<R>) {
                link->fn(done);
                link->out->setValue({});
            } else {
                link->out->setValue(link->fn(done));
            }
        } catch (...) {
            link->out->setError(std::current_exception());
        }
        link->out->finish();
    });
    return Task<R>(out);
}

}  // namespace RAZoro::Orbit::Tools::Systems
