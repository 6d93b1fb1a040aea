#pragma once
// Routines: coroutines owned by a behaviour and resumed by the player once per frame, on the main
// thread, when what they wait for is ready.
//
//   engine::Routine blink() {
//       co_await engine::waitSeconds(0.5f);
//       co_await engine::nextFrame();
//       co_await other();              // a nested routine runs at once; this one waits for its end
//   }
//   behaviour->StartCoroutine(blink());
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class Routine {
public:
    struct Wait {
        enum class Kind { None, Frame, ScaledTime, RealTime, Until } kind = Kind::None;
        long long frame = 0;  // frame of the suspension: nothing resumes in the same frame
        double due = 0;
        std::function<bool()> until;
    };

    struct promise_type {
        Wait wait;
        std::coroutine_handle<promise_type> child;
        std::coroutine_handle<promise_type> parent;
        std::exception_ptr error;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto parent = h.promise().parent;
                if (parent) {
                    parent.promise().child = {};
                    return parent;
                }
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    bool valid() const { return static_cast<bool>(h_); }
    bool done() const { return !h_ || h_.done(); }
    // The failure that ended the routine, if any.
    std::exception_ptr error() const { return h_ ? h_.promise().error : nullptr; }
    // Runs the innermost nested routine when its wait is over (first call: runs to the first wait).
    void step();
    // Whether the innermost routine's wait is over now.
    bool ready() const;

    // Awaiting a routine inside a routine: it starts at once; the awaiter continues when it ends and
    // rethrows its failure.
    auto operator co_await() && {
        struct Awaiter {
            Handle child;
            bool await_ready() const { return !child || child.done(); }
            std::coroutine_handle<> await_suspend(Handle parent) {
                child.promise().parent = parent;
                parent.promise().child = child;
                parent.promise().wait = {};
                return child;
            }
            void await_resume() const {
                if (child && child.promise().error) std::rethrow_exception(child.promise().error);
            }
        };
        return Awaiter{h_};
    }

private:
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

namespace detail {
long long routineFrame();
double routineScaledTime();
double routineRealTime();

struct RoutineWaitAwaiter {
    Routine::Wait wait;
    bool await_ready() const { return false; }
    void await_suspend(Routine::Handle h) {
        wait.frame = routineFrame();
        h.promise().wait = std::move(wait);
    }
    void await_resume() const {}
};
}  // namespace detail

namespace detail {
inline RoutineWaitAwaiter makeWait(Routine::Wait::Kind kind, double due = 0,
                                   std::function<bool()> until = {}) {
    RoutineWaitAwaiter a;
    a.wait.kind = kind;
    a.wait.due = due;
    a.wait.until = std::move(until);
    return a;
}
}  // namespace detail

// Waits for the next frame.
inline detail::RoutineWaitAwaiter nextFrame() {
    return detail::makeWait(Routine::Wait::Kind::Frame);
}
// Waits for seconds of game time (follows the time scale); at least one frame.
inline detail::RoutineWaitAwaiter waitSeconds(double seconds) {
    return detail::makeWait(Routine::Wait::Kind::ScaledTime, detail::routineScaledTime() + seconds);
}
// Waits for seconds of real time; at least one frame.
inline detail::RoutineWaitAwaiter waitRealSeconds(double seconds) {
    return detail::makeWait(Routine::Wait::Kind::RealTime, detail::routineRealTime() + seconds);
}
// Waits until the predicate holds, tested once per frame from the next frame on.
inline detail::RoutineWaitAwaiter waitUntil(std::function<bool()> pred) {
    return detail::makeWait(Routine::Wait::Kind::Until, 0, std::move(pred));
}
inline detail::RoutineWaitAwaiter waitWhile(std::function<bool()> pred) {
    return waitUntil([p = std::move(pred)] { return !p(); });
}

}  // namespace engine
