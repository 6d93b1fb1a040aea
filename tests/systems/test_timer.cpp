#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "utility/strings/Errors.h"
#include "utility/systems/HighAccurateTimer.h"

namespace {

using namespace RAZoro::Orbit::Tools;
using Systems::HighAccurateTimer;
using Systems::StopwatchHelper;
using Systems::TickSource;

// A counter that advances one tick per reading, at 1000 ticks a second (a tick is a millisecond).
// onRead sees each value before it is returned; failAt makes that reading fail.
class FakeTicks final : public TickSource {
public:
    bool frequencyWorks = true;
    int64_t failAt = -1;
    std::function<void(int64_t)> onRead;
    std::atomic<int64_t> reads{0};
    int64_t last = -1;

    bool QueryFrequency(int64_t& f) override {
        f = 1000;
        return frequencyWorks;
    }
    bool QueryCounter(int64_t& c) override {
        c = reads.fetch_add(1);
        last = c;
        if (c == failAt) return false;
        if (onRead) onRead(c);
        return true;
    }
};

std::string ErrorText(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    }
}

// Runs the timer until func has been called `calls` times (func stops it on the last call) and
// returns the counter values at which func ran.
std::vector<int64_t> RunCalls(HighAccurateTimer& timer, FakeTicks& ticks, int calls,
                              std::function<void(int)> atCall = {}) {
    std::vector<int64_t> at;
    std::latch done(1);
    timer.Start([&] {
        at.push_back(ticks.last);
        const int n = int(at.size());
        if (atCall) atCall(n);
        if (n == calls) {
            timer.Stop();
            done.count_down();
        }
    });
    done.wait();
    timer.Dispose();
    return at;
}

TEST(HighAccurateTimer, ScheduleOnInjectedClock) {
    struct Case {
        const char* name;
        int interval;
        int calls;
        std::function<void(HighAccurateTimer&, int)> atCall;
        std::vector<int64_t> expected;  // counter values at which func runs
    };
    const std::vector<Case> cases = {
        // Interval 0: back to back, no reading between calls (the first reading is the only one).
        {"interval 0", 0, 4, {}, {0, 0, 0, 0}},
        // Each wait reads until the due tick; the next is counted from where the wait ended.
        {"interval 10", 10, 3, {}, {10, 20, 30}},
        // A new interval set in the first call: the second call is still due 10 after the first,
        // the third 5 after the second.
        {"new interval",
         10,
         4,
         [](HighAccurateTimer& t, int n) {
             if (n == 1) t.Interval(5);
         },
         {10, 20, 25, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ticks = std::make_shared<FakeTicks>();
        HighAccurateTimer timer(c.interval, ticks);
        auto at = RunCalls(timer, *ticks, c.calls, [&](int n) {
            if (c.atCall) c.atCall(timer, n);
        });
        EXPECT_EQ(at, c.expected);
    }
}

TEST(HighAccurateTimer, IntervalInTicks) {
    auto ticks = std::make_shared<FakeTicks>();
    HighAccurateTimer timer(7, ticks);
    EXPECT_EQ(timer.Interval(), 7);
    timer.Interval(250);
    EXPECT_EQ(timer.Interval(), 250);
    int64_t now = 0;
    EXPECT_TRUE(timer.GetTick(now));
    EXPECT_EQ(now, 0);
    EXPECT_TRUE(timer.GetTick(now));
    EXPECT_EQ(now, 1);
}

TEST(HighAccurateTimer, StopDuringWaitCallsOnceMore) {
    auto ticks = std::make_shared<FakeTicks>();
    HighAccurateTimer timer(10, ticks);
    std::atomic<int> calls{0};
    std::latch stopped(1);
    // Stop arrives halfway through the first wait: the due call still runs, then the loop ends.
    ticks->onRead = [&](int64_t c) {
        if (c == 5) timer.Stop();
    };
    timer.Start([&] { ++calls; });
    while (ticks->reads.load() < 11) std::this_thread::yield();
    timer.Dispose();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(ticks->reads.load(), 11);
}

TEST(HighAccurateTimer, ErrorsEndTheLoopAndReachTheHandler) {
    struct Case {
        const char* name;
        int64_t failAt;   // counter reading that fails, -1 for none
        int throwAtCall;  // func call that throws, 0 for none
        int expectedCalls;
        const char* expectedError;
    };
    const Case cases[] = {
        {"counter fails at start", 0, 0, 0, "QueryPerformanceCounter() failed!"},
        {"counter fails in the second wait", 13, 0, 1, "QueryPerformanceCounter() failed!"},
        {"func throws", -1, 2, 2, "boom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto ticks = std::make_shared<FakeTicks>();
        ticks->failAt = c.failAt;
        HighAccurateTimer timer(10, ticks);
        std::latch failed(1);
        std::vector<std::string> errors;
        timer.SetErrorHandler([&](std::exception_ptr e) {
            errors.push_back(ErrorText(e));
            failed.count_down();
        });
        int calls = 0;
        timer.Start([&] {
            if (++calls == c.throwAtCall) throw Exception("boom");
        });
        failed.wait();
        timer.Dispose();
        EXPECT_EQ(calls, c.expectedCalls);
        EXPECT_EQ(errors, std::vector<std::string>{c.expectedError});
    }
}

TEST(HighAccurateTimer, FrequencyFailureFailsTheConstructor) {
    auto ticks = std::make_shared<FakeTicks>();
    ticks->frequencyWorks = false;
    try {
        HighAccurateTimer timer(1, ticks);
        FAIL() << "constructed";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "QueryPerformanceFrequency() function is not supported");
    }
    EXPECT_THROW(HighAccurateTimer(1, nullptr), ArgumentNullException);
}

TEST(HighAccurateTimer, StopsAndStartsAgain) {
    auto ticks = std::make_shared<FakeTicks>();
    HighAccurateTimer timer(2, ticks);
    std::atomic<int> calls{0};
    std::latch first(1);
    timer.Start([&] {
        if (++calls == 2) {
            timer.Stop();
            first.count_down();
        }
    });
    first.wait();
    std::latch second(1);
    timer.Start([&] {
        if (++calls == 5) {
            timer.Stop();
            second.count_down();
        }
    });
    second.wait();
    timer.Dispose();
    EXPECT_EQ(calls.load(), 5);
    EXPECT_THROW(timer.Start([] {}), ObjectDisposedException);
}

// A loop stopped inside its call sees the flag set again by the Start that follows; it must end
// all the same, or the old function runs on beside the new one.
TEST(HighAccurateTimer, AStartRightAfterAStopDoesNotReviveTheStoppedLoop) {
    auto ticks = std::make_shared<FakeTicks>();
    HighAccurateTimer timer(2, ticks);
    std::atomic<int> oldCalls{0}, newCalls{0};
    std::latch inside(1), release(1);
    timer.Start([&] {
        if (++oldCalls == 1) {
            inside.count_down();
            release.wait();
        }
    });
    inside.wait();
    timer.Stop();
    timer.Start([&] { ++newCalls; });
    release.count_down();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    while (newCalls.load() < 100) std::this_thread::yield();
    timer.Dispose();
    EXPECT_EQ(oldCalls.load(), 1);
}

TEST(HighAccurateTimer, DestroyedWhileRunningJoinsItsThreads) {
    std::atomic<int> calls{0};
    {
        HighAccurateTimer timer(0);
        timer.Start([&] { ++calls; });
        timer.Start([&] { ++calls; });  // a second thread sharing the flag
        while (calls.load() < 10) std::this_thread::yield();
    }
    const int after = calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(calls.load(), after);
}

TEST(HighAccurateTimer, DisposedFromItsOwnFunc) {
    std::atomic<int> calls{0};
    std::latch done(1);
    {
        HighAccurateTimer timer(0);
        timer.Start([&] {
            if (++calls == 3) {
                timer.Dispose();
                done.count_down();
            }
        });
        done.wait();
    }
    EXPECT_EQ(calls.load(), 3);
}

TEST(StopwatchHelper, WholeMilliseconds) {
    using std::chrono::nanoseconds;
    const std::pair<nanoseconds, double> cases[] = {
        {nanoseconds(0), 0.0},
        {nanoseconds(999'999), 0.0},
        {nanoseconds(1'700'000), 1.0},
        {nanoseconds(2'000'000'000), 2000.0},
    };
    for (const auto& [took, expected] : cases) {
        nanoseconds clock{123};
        int ran = 0;
        auto ms = StopwatchHelper::Execute([&] { ++ran, clock += took; }, [&] { return clock; });
        EXPECT_EQ(ms, expected) << took.count();
        EXPECT_EQ(ran, 1);
    }
    // The real clock: an empty action takes no whole millisecond of note, never a negative one.
    EXPECT_GE(StopwatchHelper::Execute([] {}), 0.0);
}

}  // namespace
