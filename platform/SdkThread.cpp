/*
 * Runs posted callbacks one after another on a thread of its own. post() queues work under the
 * mutex and wakes the loop in run(), which takes one item at a time and calls it with the mutex
 * released, so a callback may itself post more. The destructor only raises the stop flag; the loop
 * ends once the queue is empty.
 */
#include "platform/SdkThread.h"

#include "engine/async/Task.h"
#include "engine/async/Threading.h"
#include "engine/core/Log.h"

namespace platform {

SdkThread::SdkThread(std::string name) : thread_([this, name] { run(name); }) {}

SdkThread::~SdkThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void SdkThread::post(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        work_.push_back(std::move(fn));
    }
    cv_.notify_one();
}

void SdkThread::waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return work_.empty() && !busy_; });
}

void SdkThread::run(const std::string& name) {
    engine::setThreadName(name);
    for (;;) {
        std::function<void()> fn;
        {
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return stopping_ || !work_.empty(); });
            if (work_.empty()) return;  // stopping, and everything ran
            fn = std::move(work_.front());
            work_.pop_front();
            // Set under the same lock as the pop, so waitIdle() never sees an empty queue while
            // the popped item has still to run.
            busy_ = true;
        }
        try {
            fn();
        } catch (...) {
            // A device SDK swallows what its callbacks throw; the line keeps it visible.
            engine::Debug::LogError(
                name + ": callback failed: " + engine::describeException(std::current_exception()));
        }
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        idle_.notify_all();
    }
}

}  // namespace platform
