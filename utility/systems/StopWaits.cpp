#include "utility/systems/StopWaits.h"

namespace RAZoro::Orbit::Tools::Systems {

void CountingSemaphore::release(std::uint64_t count) {
    {
        std::lock_guard lock(mutex_);
        count_ += count;
        // Nobody waits: the count alone carries the release (the common case of a busy consumer).
        if (waiters_ == 0) return;
    }
    if (count == 1)
        available_.notify_one();
    else
        available_.notify_all();
}

bool CountingSemaphore::acquire(std::stop_token token) {
    std::unique_lock lock(mutex_);
    ++waiters_;
    const bool available = available_.wait(lock, token, [this] { return count_ > 0; });
    --waiters_;
    // A stopped token wins over an available count, so a stop is never missed by a busy signal.
    if (!available || token.stop_requested()) return false;
    --count_;
    return true;
}

bool CountingSemaphore::tryAcquire() {
    std::lock_guard lock(mutex_);
    if (count_ == 0) return false;
    --count_;
    return true;
}

std::uint64_t CountingSemaphore::count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

bool waitFor(std::stop_token token, std::chrono::steady_clock::duration duration) {
    if (token.stop_requested()) return false;
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // The predicate only turns true through the token, so a spurious wake-up keeps waiting.
    wake.wait_for(lock, token, duration, [] { return false; });
    return !token.stop_requested();
}

}  // namespace RAZoro::Orbit::Tools::Systems
