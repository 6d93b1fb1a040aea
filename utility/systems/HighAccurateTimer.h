#pragma once
// HighAccurateTimer: calls a function periodically from a thread of its own, timing the period on a
// high-resolution tick counter and waiting by spinning on it, so that periods of a millisecond or
// less hold without the coarseness of sleep-based timers. The spin occupies one core for as long as
// the timer runs; that is the price of its accuracy. The thread runs at normal priority: a
// real-time busy loop could starve the machine.
//
// The next tick is counted from the counter value at which the previous wait ended, so lateness of
// a wake-up adds to the schedule and the time func takes does not (while it is shorter than the
// period). A new Interval takes effect from the tick after the next one: the next due time was
// computed already.
//
// Stop() only clears the running flag: the thread finishes the wait and the call it is in, so func
// may run once more; a Start right after does not revive it. Dispose() and the destructor clear the flag and
// join every thread the timer started, so a timer destroyed while running ends cleanly. An error escaping
// func or the counter ends that thread's loop and goes to the timer's error handler (by default the
// unhandled-error hook, reportUnhandledTaskError).
//
// StopwatchHelper::Execute runs an action and returns the whole milliseconds it took, as a double.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "utility/systems/Disposable.h"

namespace RAZoro::Orbit::Tools::Systems {

// A monotonic tick counter: ticks per second and the current count; each false on failure.
class TickSource {
public:
    virtual ~TickSource() = default;
    virtual bool QueryFrequency(int64_t& frequency) = 0;
    virtual bool QueryCounter(int64_t& count) = 0;
};

// The system's monotonic high-resolution clock (std::chrono::steady_clock).
std::shared_ptr<TickSource> SteadyTickSource();

class HighAccurateTimer final : public Disposable {
public:
    using ErrorHandler = std::function<void(std::exception_ptr)>;

    // Fails with Exception "QueryPerformanceFrequency() function is not supported" when the
    // clock's frequency cannot be read.
    explicit HighAccurateTimer(int interval, std::shared_ptr<TickSource> clock = SteadyTickSource());
    ~HighAccurateTimer() override;

    int Interval() const { return shared_->intervalMs.load(); }
    void Interval(int milliseconds);

    // The current counter value; fails with Exception "QueryPerformanceCounter() failed!" when the
    // counter cannot be read.
    bool GetTick(int64_t& currentTickCount) { return GetTick(*shared_, currentTickCount); }

    // Starts a thread running the loop with func. A second Start without Stop starts a second
    // thread that shares the running flag.
    void Start(std::function<void()> func);
    void Stop();

    // Where errors that end a loop go; set it before Start.
    void SetErrorHandler(ErrorHandler handler);

    using Disposable::Dispose;

protected:
    void Dispose(bool disposing) override;

private:
    // What the loop threads use: held by them as well, so a thread never reaches into a timer
    // that is gone.
    struct Shared {
        std::shared_ptr<TickSource> clock;
        int64_t clockFrequency = 0;
        std::atomic<bool> running{false};
        // Counts the Stops: a loop ends once one came after its Start, even when a later Start set
        // the flag again before the loop saw it cleared.
        std::atomic<uint64_t> stops{0};
        std::atomic<int> intervalMs{0};
        std::atomic<int64_t> intervalTicks{0};
        ErrorHandler onError;
    };
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    static bool GetTick(Shared& shared, int64_t& currentTickCount);
    static void Loop(const std::shared_ptr<Shared>& shared, const std::function<void()>& func,
                     uint64_t stopsAtStart);
    void JoinAll(bool onlyFinished);

    std::shared_ptr<Shared> shared_;
    std::mutex workersMutex_;
    std::vector<Worker> workers_;
};

class StopwatchHelper {
public:
    using Now = std::function<std::chrono::nanoseconds()>;
    // Whole milliseconds the action took (truncated), as a double. now reads a monotonic clock.
    static double Execute(const std::function<void()>& action, const Now& now = {});
};

}  // namespace RAZoro::Orbit::Tools::Systems
