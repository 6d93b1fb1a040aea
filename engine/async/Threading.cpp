#include "engine/async/Threading.h"

#include "engine/async/Task.h"
#include "utility/systems/CurrentContext.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace engine {

namespace {
thread_local std::string tThreadName;
thread_local bool tIsMain = false;
std::atomic<bool> gHasMain{false};

std::mutex& queueMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::function<void()>>& queue() {
    static std::vector<std::function<void()>> q;
    return q;
}
}  // namespace

void setThreadName(std::string name) { tThreadName = std::move(name); }
const std::string& threadName() { return tThreadName; }

void markMainThread() {
    tIsMain = true;
    tThreadName = "Main";
    gHasMain = true;
}
bool isMainThread() { return tIsMain; }
bool hasMainThread() { return gHasMain; }

std::function<void()> carryContext(std::function<void()> fn) {
    using RAZoro::Orbit::Tools::Systems::ContextScope;
    using RAZoro::Orbit::Tools::Systems::CurrentContext;
    return [snapshot = CurrentContext<>::Capture(), fn = std::move(fn)] {
        ContextScope scope(snapshot);
        fn();
    };
}

void MainThreadQueue::post(std::function<void()> fn) {
    fn = carryContext(std::move(fn));
    std::lock_guard lock(queueMutex());
    queue().push_back(std::move(fn));
}

std::size_t MainThreadQueue::drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(queueMutex());
        batch.swap(queue());
    }
    // Each item on its own: one that fails is reported and the work behind it still runs.
    for (auto& fn : batch) {
        try {
            fn();
        } catch (...) {
            reportUnhandledTaskError(std::current_exception());
        }
    }
    return batch.size();
}

void MainThreadQueue::clear() {
    std::vector<std::function<void()>> drop;
    std::lock_guard lock(queueMutex());
    drop.swap(queue());
}

std::size_t MainThreadQueue::pending() {
    std::lock_guard lock(queueMutex());
    return queue().size();
}

ThreadPool::ThreadPool(unsigned workers) {
    workers = std::max(1u, workers);
    threads_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this, i] { run(i); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
}

void ThreadPool::post(std::function<void()> fn) {
    fn = carryContext(std::move(fn));
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(fn));
    }
    cv_.notify_one();
}

void ThreadPool::run(unsigned index) {
    setThreadName("Worker " + std::to_string(index));
    for (;;) {
        std::function<void()> fn;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return stopping_ || !work_.empty(); });
            if (work_.empty()) return;  // stopping and drained
            fn = std::move(work_.front());
            work_.pop_front();
        }
        // An exception escaping a worker's job is the process's unhandled exception; the worker lives on.
        try {
            fn();
        } catch (...) {
            auto error = std::current_exception();
            raiseUnhandledException(error);
            std::fprintf(stderr, "Unhandled exception in %s: %s\n", threadName().c_str(),
                         describeException(error).c_str());
        }
    }
}

ThreadPool& ThreadPool::shared() {
    static ThreadPool pool(std::max(2u, std::thread::hardware_concurrency()));
    return pool;
}

}  // namespace engine
