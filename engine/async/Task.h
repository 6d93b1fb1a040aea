#pragma once
// Eagerly started awaitable tasks (the task model is the utility library's, re-exported here) and the
// awaitables that move work to the main thread and wait for frames or time on the main loop.
#include <coroutine>
#include <optional>
#include <type_traits>

#include "engine/async/Threading.h"
#include "utility/systems/Task.h"

namespace engine {

using RAZoro::Orbit::Tools::Systems::continueWith;
using RAZoro::Orbit::Tools::Systems::describeException;
using RAZoro::Orbit::Tools::Systems::exceptionChain;
using RAZoro::Orbit::Tools::Systems::OperationCanceledException;
using RAZoro::Orbit::Tools::Systems::raiseUnhandledException;
using RAZoro::Orbit::Tools::Systems::reportUnhandledTaskError;
using RAZoro::Orbit::Tools::Systems::setUnhandledTaskErrorHandler;
using RAZoro::Orbit::Tools::Systems::subscribeUnhandledException;
using RAZoro::Orbit::Tools::Systems::switchToThreadPool;
using RAZoro::Orbit::Tools::Systems::Task;
using RAZoro::Orbit::Tools::Systems::TaskCompletionSource;
using RAZoro::Orbit::Tools::Systems::TaskStatus;
using RAZoro::Orbit::Tools::Systems::UnhandledExceptionHandler;
using RAZoro::Orbit::Tools::Systems::unsubscribeUnhandledException;
using RAZoro::Orbit::Tools::Systems::whenAll;
using RAZoro::Orbit::Tools::Systems::whenAny;

// --- Moving between threads ---------------------------------------------------------------------

// Continues on the main thread: at once when already there, else at the next drain of the queue.
inline auto switchToMainThread() {
    struct Awaiter {
        bool await_ready() const { return isMainThread(); }
        void await_suspend(std::coroutine_handle<> h) const {
            MainThreadQueue::post([h] { h.resume(); });
        }
        void await_resume() const {}
    };
    return Awaiter{};
}

// Runs fn on the worker pool; by default the task then completes on the main thread, so whoever
// awaits it continues there (failures included).
// GCC 12 destroys a lambda temporary that owns resources twice when it sits in a co_await operand:
// name such a lambda (or the task) before awaiting it.
//   auto work = [s] { return s.size(); };
//   auto n = co_await runOnThreadPool(work);
template <class F, class R = std::invoke_result_t<F>>
Task<R> runOnThreadPool(F fn, bool returnToMainThread = true) {
    co_await switchToThreadPool();
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<R>, RAZoro::Orbit::Tools::Systems::detail::Unit, R>>
        value;
    try {
        if constexpr (std::is_void_v<R>) {
            fn();
            value.emplace();
        } else {
            value.emplace(fn());
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (returnToMainThread) co_await switchToMainThread();
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<R>) co_return std::move(*value);
}

// --- Waiting on the main loop ---------------------------------------------------------------------

enum class DelayType { DeltaTime, UnscaledDeltaTime, Realtime };

// The main loop's clocks as the player advances them; all waits below are resumed by tick().
class AsyncLoop {
public:
    struct Clocks {
        long long frame = 0;
        double scaledTime = 0;    // game time, follows the time scale
        double unscaledTime = 0;  // game time without the time scale
        double realtime = 0;      // real time since start-up
    };
    // Main thread, once per frame: drains the main-thread queue, then resumes due frame and time waits.
    static void tick(const Clocks& now);
    static const Clocks& now();
    static void waitFrames(int frames, std::coroutine_handle<> h);
    static void waitSeconds(double seconds, DelayType type, std::coroutine_handle<> h);
    static std::size_t pendingWaits();
    // Tear-down: destroys every waiting coroutine without resuming it and resets the clocks.
    static void reset();
};

// Continues after n frames of the main loop (n <= 0: the next frame).
inline auto delayFrames(int n) {
    struct Awaiter {
        int n;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> h) const { AsyncLoop::waitFrames(n, h); }
        void await_resume() const {}
    };
    return Awaiter{n};
}
inline auto nextFrameAsync() {
    return delayFrames(1);
}

// Continues once the given seconds of the chosen clock have passed, checked each frame.
inline auto delaySeconds(double seconds, DelayType type = DelayType::DeltaTime) {
    struct Awaiter {
        double s;
        DelayType t;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> h) const { AsyncLoop::waitSeconds(s, t, h); }
        void await_resume() const {}
    };
    return Awaiter{seconds, type};
}

}  // namespace engine
