#pragma once
// A named thread that runs posted work one item at a time, in order: the thread on which a device
// SDK makes its callbacks.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class SdkThread {
public:
    explicit SdkThread(std::string name);
    // Runs what is still queued, then joins.
    ~SdkThread();
    SdkThread(const SdkThread&) = delete;
    SdkThread& operator=(const SdkThread&) = delete;

    void post(std::function<void()> fn);
    // Blocks until everything posted so far has run. Not from the thread itself.
    void waitIdle();
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void run(const std::string& name);

    std::mutex mutex_;
    std::condition_variable cv_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> work_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace platform
