// The counting semaphore and the pause that a stop token ends.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "utility/systems/StopWaits.h"

namespace RAZoro::Orbit::Tools::Systems {
namespace {

using namespace std::chrono_literals;

TEST(CountingSemaphore, CountsEveryReleaseAndHandsEachToOneWaiter) {
    CountingSemaphore s;
    EXPECT_FALSE(s.tryAcquire());
    s.release();
    s.release(2);
    EXPECT_EQ(s.count(), 3u);
    std::stop_source never;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(s.acquire(never.get_token()));
    EXPECT_EQ(s.count(), 0u);

    // Four waiters, 400 releases from two threads: every release is taken exactly once.
    std::atomic<int> taken{0};
    std::stop_source stop;
    std::vector<std::jthread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            while (s.acquire(stop.get_token())) ++taken;
        });
    {
        std::jthread a([&] {
            for (int i = 0; i < 200; ++i) s.release();
        });
        std::jthread b([&] {
            for (int i = 0; i < 200; ++i) s.release();
        });
    }
    while (taken.load() < 400) std::this_thread::sleep_for(1ms);
    stop.request_stop();
    waiters.clear();
    EXPECT_EQ(taken.load(), 400);
    EXPECT_EQ(s.count(), 0u);
}

TEST(CountingSemaphore, AStoppedTokenEndsAWaitWithoutTakingACount) {
    CountingSemaphore s;
    std::stop_source stop;
    std::atomic<int> result{-1};
    std::jthread waiter([&] { result = s.acquire(stop.get_token()) ? 1 : 0; });
    std::this_thread::sleep_for(5ms);
    stop.request_stop();
    waiter.join();
    EXPECT_EQ(result.load(), 0);
    s.release();
    EXPECT_FALSE(s.acquire(stop.get_token()));  // stopped already: nothing is taken
    EXPECT_EQ(s.count(), 1u);
}

TEST(WaitFor, RunsOutOrEndsWhenTheTokenStops) {
    std::stop_source stop;
    EXPECT_TRUE(waitFor(stop.get_token(), 1ms));
    std::atomic<int> result{-1};
    std::jthread sleeper([&] { result = waitFor(stop.get_token(), std::chrono::hours(1)) ? 1 : 0; });
    std::this_thread::sleep_for(5ms);
    stop.request_stop();
    sleeper.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(waitFor(stop.get_token(), 1ms));
}

}  // namespace
}  // namespace RAZoro::Orbit::Tools::Systems
