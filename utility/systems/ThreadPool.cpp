#include "utility/systems/ThreadPool.h"

#include <algorithm>
#include <cstdio>

#include "utility/systems/CurrentContext.h"
#include "utility/systems/Task.h"

namespace RAZoro::Orbit::Tools::Systems {

namespace {
thread_local std::string tThreadName;
}  // namespace

void setThreadName(std::string name) {
    tThreadName = std::move(name);
}
const std::string& threadName() {
    return tThreadName;
}

std::function<void()> carryContext(std::function<void()> fn) {
    return [snapshot = CurrentContext<>::Capture(), fn = std::move(fn)] {
        ContextScope scope(snapshot);
        fn();
    };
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

}  // namespace RAZoro::Orbit::Tools::Systems
