#pragma once
// Waits that a std::stop_token ends, for threads that block by design (a connection's own loops):
// a counting semaphore used as a wake-up signal, and a pause.
//
//   CountingSemaphore signal;              // count 0
//   signal.release();                      // any thread, once per item
//   if (!signal.acquire(token)) return;    // false: the token was stopped
//   if (!waitFor(token, 15s)) return;
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

namespace RAZoro::Orbit::Tools::Systems {

// Starts at zero and has no maximum: it counts releases, it bounds nothing.
class CountingSemaphore {
public:
    CountingSemaphore() = default;
    CountingSemaphore(const CountingSemaphore&) = delete;
    CountingSemaphore& operator=(const CountingSemaphore&) = delete;

    void release(std::uint64_t count = 1);
    // Takes one count, waiting while there is none; false (taking nothing) once the token stops.
    bool acquire(std::stop_token token);
    // Takes one count when there is one.
    bool tryAcquire();
    std::uint64_t count() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable_any available_;
    std::uint64_t count_ = 0;
    std::uint64_t waiters_ = 0;
};

// Sleeps for the duration; false as soon as the token stops (at once when it already has).
bool waitFor(std::stop_token token, std::chrono::steady_clock::duration duration);

}  // namespace RAZoro::Orbit::Tools::Systems
