#include "utility/systems/HighAccurateTimer.h"

#include <pthread.h>

#include <cmath>
#include <utility>

#include "utility/strings/Errors.h"
#include "utility/systems/Task.h"

namespace RAZoro::Orbit::Tools::Systems {

namespace {

class SteadyTicks final : public TickSource {
public:
    bool QueryFrequency(int64_t& frequency) override {
        using P = std::chrono::steady_clock::period;
        frequency = int64_t(P::den / P::num);
        return frequency > 0;
    }
    bool QueryCounter(int64_t& count) override {
        count = int64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        return true;
    }
};

}  // namespace

std::shared_ptr<TickSource> SteadyTickSource() {
    static const auto source = std::make_shared<SteadyTicks>();
    return source;
}

HighAccurateTimer::HighAccurateTimer(int interval, std::shared_ptr<TickSource> clock)
    : shared_(std::make_shared<Shared>()) {
    if (!clock) throw ArgumentNullException("Value cannot be null.", "clock");
    shared_->clock = std::move(clock);
    int64_t frequency = 0;
    if (!shared_->clock->QueryFrequency(frequency) || frequency <= 0)
        throw Exception("QueryPerformanceFrequency() function is not supported");
    shared_->clockFrequency = frequency;
    shared_->onError = reportUnhandledTaskError;
    Interval(interval);
}

HighAccurateTimer::~HighAccurateTimer() {
    // Clears the flag and joins even when the object was disposed without its threads joined.
    Stop();
    JoinAll(false);
    Finalize();
}

void HighAccurateTimer::Interval(int milliseconds) {
    shared_->intervalMs.store(milliseconds);
    shared_->intervalTicks.store(
        int64_t(std::trunc(double(milliseconds) * double(shared_->clockFrequency) / 1000.0)));
}

bool HighAccurateTimer::GetTick(Shared& shared, int64_t& currentTickCount) {
    if (!shared.clock->QueryCounter(currentTickCount)) throw Exception("QueryPerformanceCounter() failed!");
    return true;
}

void HighAccurateTimer::SetErrorHandler(ErrorHandler handler) {
    shared_->onError = handler ? std::move(handler) : ErrorHandler(reportUnhandledTaskError);
}

void HighAccurateTimer::Start(std::function<void()> func) {
    if (isDisposed) throw ObjectDisposedException("HighAccurateTimer");
    JoinAll(true);
    const uint64_t stops = shared_->stops.load();
    shared_->running.store(true);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([shared = shared_, func = std::move(func), finished, stops] {
        // The system keeps 15 bytes of a thread name.
        pthread_setname_np(pthread_self(), "HighAccuracyTim");
        Loop(shared, func, stops);
        finished->store(true);
    });
    std::lock_guard lock(workersMutex_);
    workers_.push_back({std::move(thread), std::move(finished)});
}

void HighAccurateTimer::Stop() {
    shared_->stops.fetch_add(1);
    shared_->running.store(false);
}

void HighAccurateTimer::Loop(const std::shared_ptr<Shared>& shared, const std::function<void()>& func,
                             uint64_t stopsAtStart) {
    try {
        int64_t now = 0;
        GetTick(*shared, now);
        int64_t next = now + shared->intervalTicks.load();
        while (shared->running.load() && shared->stops.load() == stopsAtStart) {
            while (now < next) GetTick(*shared, now);
            const int64_t period = shared->intervalTicks.load();
            if (func) func();
            next = now + period;
        }
    } catch (...) {
        try {
            shared->onError(std::current_exception());
        } catch (...) {
        }
    }
}

void HighAccurateTimer::JoinAll(bool onlyFinished) {
    std::vector<Worker> joining;
    {
        std::lock_guard lock(workersMutex_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (!onlyFinished || it->finished->load()) {
                joining.push_back(std::move(*it));
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& w : joining) {
        if (w.thread.get_id() == std::this_thread::get_id())
            w.thread.detach();  // disposed from its own func: the loop ends after the call
        else if (w.thread.joinable())
            w.thread.join();
    }
}

void HighAccurateTimer::Dispose(bool) {
    Stop();
    JoinAll(false);
}

double StopwatchHelper::Execute(const std::function<void()>& action, const Now& now) {
    const Now clock = now ? now : Now([] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    });
    const auto start = clock();
    if (action) action();
    const auto elapsed = clock() - start;
    return double(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace RAZoro::Orbit::Tools::Systems
