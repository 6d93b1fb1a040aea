#pragma once
// Thread identity, the main-thread queue and the worker pool.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

// Thread names are thread-local; the main thread is the one explicitly marked at start-up.
void setThreadName(std::string name);
const std::string& threadName();
// Marks the calling thread as the engine's main thread and names it "Main".
void markMainThread();
bool isMainThread();
bool hasMainThread();

// fn wrapped so that it runs under the calling flow's ambient context (CurrentContext), which is how
// posted work and resumed coroutines see the values of the flow that started them.
std::function<void()> carryContext(std::function<void()> fn);

// Work handed to the main thread; drained once per frame by the player.
class MainThreadQueue {
public:
    static void post(std::function<void()> fn);
    // Runs everything posted before the call; work posted while draining waits for the next drain.
    // A failing item goes to the unhandled-failure handler (see Task.h) and the rest still run.
    // Returns the number of items run.
    static std::size_t drain();
    static std::size_t pending();
    // Drops queued work without running it (tear-down).
    static void clear();
};

// A fixed pool of worker threads, created on first use and joined at process exit.
class ThreadPool {
public:
    explicit ThreadPool(unsigned workers);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void post(std::function<void()> fn);
    unsigned size() const { return static_cast<unsigned>(threads_.size()); }

    static ThreadPool& shared();

private:
    void run(unsigned index);
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> work_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
};

}  // namespace engine
