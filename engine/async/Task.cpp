#include "engine/async/Task.h"

#include <algorithm>
#include <cstdio>

#include "utility/systems/CurrentContext.h"

namespace engine {

namespace {
std::mutex gHandlerMutex;
std::function<void(std::exception_ptr)> gHandler;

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
        case DelayType::DeltaTime: return c.scaledTime;
        case DelayType::UnscaledDeltaTime: return c.unscaledTime;
        case DelayType::Realtime: return c.realtime;
    }
    return c.realtime;
}
}  // namespace

void setUnhandledTaskErrorHandler(std::function<void(std::exception_ptr)> handler) {
    std::lock_guard lock(gHandlerMutex);
    gHandler = std::move(handler);
}

namespace {
struct UnhandledSubscribers {
    std::mutex mutex;
    int next = 1;
    std::vector<std::pair<int, std::shared_ptr<UnhandledExceptionHandler>>> list;
};
UnhandledSubscribers& unhandledSubscribers() {
    static UnhandledSubscribers s;
    return s;
}
}  // namespace

int subscribeUnhandledException(UnhandledExceptionHandler handler) {
    auto& s = unhandledSubscribers();
    std::lock_guard lock(s.mutex);
    int id = s.next++;
    s.list.emplace_back(id, std::make_shared<UnhandledExceptionHandler>(std::move(handler)));
    return id;
}

void unsubscribeUnhandledException(int id) {
    auto& s = unhandledSubscribers();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.list, [id](const auto& e) { return e.first == id; });
}

void raiseUnhandledException(const std::exception_ptr& error) {
    if (!error) return;
    std::vector<std::shared_ptr<UnhandledExceptionHandler>> run;
    {
        auto& s = unhandledSubscribers();
        std::lock_guard lock(s.mutex);
        for (auto& e : s.list) run.push_back(e.second);
    }
    for (auto& h : run) {
        try {
            if (*h) (*h)(error);
        } catch (...) {
            // A failing subscriber must not hide the failure from the others.
        }
    }
}

void reportUnhandledTaskError(std::exception_ptr error) {
    raiseUnhandledException(error);
    std::function<void(std::exception_ptr)> h;
    {
        std::lock_guard lock(gHandlerMutex);
        h = gHandler;
    }
    if (h) {
        h(error);
        return;
    }
    std::fprintf(stderr, "Unhandled task failure: %s\n", describeException(error).c_str());
}

std::string describeException(std::exception_ptr error) {
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

std::vector<std::exception_ptr> exceptionChain(std::exception_ptr error) {
    std::vector<std::exception_ptr> chain;
    while (error) {
        chain.push_back(error);
        std::exception_ptr inner;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            try {
                std::rethrow_if_nested(e);
            } catch (...) {
                inner = std::current_exception();
            }
        } catch (...) {
        }
        error = inner;
    }
    return chain;
}

void AsyncLoop::tick(const Clocks& now) {
    MainThreadQueue::drain();
    auto& w = waits();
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
    for (const auto& r : due) r();
}

const AsyncLoop::Clocks& AsyncLoop::now() { return waits().now; }

void AsyncLoop::waitFrames(int frames, std::coroutine_handle<> h) {
    auto& w = waits();
    std::lock_guard lock(w.mutex);
    w.frames.push_back({w.now.frame + std::max(1, frames), h});
}

void AsyncLoop::waitSeconds(double seconds, DelayType type, std::coroutine_handle<> h) {
    auto& w = waits();
    std::lock_guard lock(w.mutex);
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
    for (auto h : drop) h.destroy();
}

std::size_t AsyncLoop::pendingWaits() {
    auto& w = waits();
    std::lock_guard lock(w.mutex);
    return w.frames.size() + w.times.size();
}

}  // namespace engine
