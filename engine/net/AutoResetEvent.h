#pragma once
// An event that wakes one waiter and then resets itself; a Set with no waiter is kept for the next
// Wait.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace engine::net {

class AutoResetEvent {
public:
    void Set() {
        {
            std::lock_guard lock(mutex_);
            set_ = true;
        }
        cv_.notify_one();
    }
    void Reset() {
        std::lock_guard lock(mutex_);
        set_ = false;
    }
    // Blocks until set. With `spin`, first looks for a Set for that long without sleeping: a waiter
    // that is woken often then skips the wake-up of the system.
    void Wait(std::chrono::microseconds spin = std::chrono::microseconds(0)) {
        if (spin.count() > 0) {
            const auto end = std::chrono::steady_clock::now() + spin;
            do {
                if (set_.load(std::memory_order_acquire)) {
                    std::lock_guard lock(mutex_);
                    if (set_) {
                        set_ = false;
                        return;
                    }
                }
                std::this_thread::yield();
            } while (std::chrono::steady_clock::now() < end);
        }
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return set_.load(); });
        set_ = false;
    }
    // False when the time ran out first.
    bool WaitFor(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        if (!cv_.wait_for(lock, timeout, [&] { return set_.load(); })) return false;
        set_ = false;
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::atomic<bool> set_{false};
};

}  // namespace engine::net
