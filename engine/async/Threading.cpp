/*
 * Records in a thread-local flag whether a thread is the main one, and hands work over through a
 * mutex-guarded queue. Posted functions are wrapped by carryContext, queued, and run in posting
 * order on the thread that calls drain.
 */
#include "engine/async/Threading.h"

#include "engine/async/Task.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace engine {

namespace {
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

void markMainThread() {
    tIsMain = true;
    setThreadName("Main");
    gHasMain = true;
}
bool isMainThread() {
    return tIsMain;
}
bool hasMainThread() {
    return gHasMain;
}

void MainThreadQueue::post(std::function<void()> fn) {
    fn = carryContext(std::move(fn));
    std::lock_guard lock(queueMutex());
    queue().push_back(std::move(fn));
}

std::size_t MainThreadQueue::drain() {
    std::vector<std::function<void()>> batch;
    {
        // Only the swap happens under the lock, so a running item can call post without
        // deadlocking on the mutex.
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
    // Declared before the lock, so the dropped functions are destroyed after the mutex is released
    // and their destructors may post.
    std::vector<std::function<void()>> drop;
    std::lock_guard lock(queueMutex());
    drop.swap(queue());
}

std::size_t MainThreadQueue::pending() {
    std::lock_guard lock(queueMutex());
    return queue().size();
}

}  // namespace engine
