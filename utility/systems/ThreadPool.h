#pragma once
// Thread names and the worker pool that tasks hand work to.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace RAZoro::Orbit::Tools::Systems {

// Thread names are thread-local, for logs; the pool's workers are "Worker <n>".
void setThreadName(std::string name);
const std::string& threadName();

// fn wrapped so that it runs under the calling flow's ambient context (CurrentContext), which is how
// posted work and resumed coroutines see the values of the flow that started them.
std::function<void()> carryContext(std::function<void()> fn);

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

}  // namespace RAZoro::Orbit::Tools::Systems
