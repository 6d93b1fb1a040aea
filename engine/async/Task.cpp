/*
 * Holds coroutines that wait for a frame or a time and resumes them from AsyncLoop::tick. Waits
 * are registered against the clocks stored by the latest tick and sit in two lists behind one
 * mutex. Each carries the ambient context captured at registration, which is put back around its
 * resume. A tick moves due waits out under the lock and resumes them after releasing it.
 */
#include "engine/async/Task.h"

#include <algorithm>
#include <cstdio>

#include "utility/systems/CurrentContext.h"

namespace engine {

namespace {
using RAZoro::Orbit::Tools::Systems::ContextScope;
using RAZoro::Orbit::Tools::Systems::ContextSnapshot;
using RAZoro::Orbit::Tools::Systems::CurrentContext;

// A suspended coroutine resumes under the ambient context it suspended with.
struct Resume {
    std::coroutine_handle<> h;
    ContextSnapshot context;
    void operator()() const {
        ContextScope scope(context);
        h.resume();
    }
};
struct FrameWait {
    long long dueFrame;
    std::coroutine_handle<> h;
    ContextSnapshot context = CurrentContext<>::Capture();
};
struct TimeWait {
    double due;
    DelayType type;
    std::coroutine_handle<> h;
    ContextSnapshot context = CurrentContext<>::Capture();
};
struct Waits {
    std::mutex mutex;  // waits may be registered from workers
    std::vector<FrameWait> frames;
    std::vector<TimeWait> times;
    AsyncLoop::Clocks now;
};
Waits& waits() {
    static Waits w;
    return w;
}
double clockOf(const AsyncLoop::Clocks& c, DelayType t) {
    switch (t) {
        case DelayType::DeltaTime:
            return c.scaledTime;
        case DelayType::UnscaledDeltaTime:
            return c.unscaledTime;
        case DelayType::Realtime:
            return c.realtime;
    }
    return c.realtime;
}
}  // namespace

void AsyncLoop::tick(const Clocks& now) {
    MainThreadQueue::drain();
    auto& w = waits();
    // Frame waits are collected before time waits, and stable_partition keeps registration order
    // within each group.
    std::vector<Resume> due;
    {
        std::lock_guard lock(w.mutex);
        w.now = now;
        auto fe = std::stable_partition(w.frames.begin(), w.frames.end(),
                                        [&](const FrameWait& f) { return f.dueFrame > now.frame; });
        for (auto it = fe; it != w.frames.end(); ++it) due.push_back({it->h, std::move(it->context)});
        w.frames.erase(fe, w.frames.end());
        auto te = std::stable_partition(w.times.begin(), w.times.end(),
                                        [&](const TimeWait& t) { return t.due > clockOf(now, t.type); });
        for (auto it = te; it != w.times.end(); ++it) due.push_back({it->h, std::move(it->context)});
        w.times.erase(te, w.times.end());
    }
    // Resumed outside the lock because a coroutine may register its next wait, which locks the
    // same mutex. Such a wait goes into the lists, not into due, so it is left for a later tick.
    for (const auto& r : due) r();
}

const AsyncLoop::Clocks& AsyncLoop::now() {
    return waits().now;
}

void AsyncLoop::waitFrames(int frames, std::coroutine_handle<> h) {
    auto& w = waits();
    std::lock_guard lock(w.mutex);
    // A count of 0 or less becomes 1. At frame 10, a wait of 2 is due at 12: the tick for 11 keeps
    // it, the one for 12 resumes it.
    w.frames.push_back({w.now.frame + std::max(1, frames), h});
}

void AsyncLoop::waitSeconds(double seconds, DelayType type, std::coroutine_handle<> h) {
    auto& w = waits();
    std::lock_guard lock(w.mutex);
    // Due on the wait's own clock: 1.5 seconds at 10.0 is due at 11.5. If that clock stands still,
    // the wait stays pending.
    w.times.push_back({clockOf(w.now, type) + seconds, type, h});
}

void AsyncLoop::reset() {
    auto& w = waits();
    std::vector<std::coroutine_handle<>> drop;
    {
        std::lock_guard lock(w.mutex);
        for (auto& f : w.frames) drop.push_back(f.h);
        for (auto& t : w.times) drop.push_back(t.h);
        w.frames.clear();
        w.times.clear();
        w.now = {};
    }
    // The coroutines are destroyed, not resumed. This happens outside the lock because destructors
    // of their locals may call back into AsyncLoop.
    for (auto h : drop) h.destroy();
}

std::size_t AsyncLoop::pendingWaits() {
    auto& w = waits();
    std::lock_guard lock(w.mutex);
    return w.frames.size() + w.times.size();
}

}  // namespace engine
