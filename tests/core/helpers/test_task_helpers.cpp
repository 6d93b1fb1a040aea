/*
 * Tests waiting for a group of tasks in which a failure or cancellation becomes one entry of the
 * result, and how work from the thread pool returns to the main thread. Small coroutines wait some
 * frames and then return or throw. They move on as the player ticks, so the tests drive the frames
 * by hand.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include <thread>
#include "client/core/helpers/TaskHelpers.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"

namespace ROZazuvi {
namespace {

using engine::Task;

class TaskHelpersTest : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.02)};

    // The frame limit turns a task that never ends into a failed assertion instead of a hang.
    // ASSERT_TRUE leaves only this helper, so the calling test runs on after a failure.
    template <class T>
    void runUntilDone(const Task<T>& t, int maxFrames = 100) {
        for (int i = 0; i < maxFrames && !t.isCompleted(); ++i) player.tick();
        ASSERT_TRUE(t.isCompleted());
    }
};

Task<int> valueAfterFrames(int v, int frames) {
    co_await engine::delayFrames(frames);
    co_return v;
}
Task<int> failAfterFrames(int frames, const char* what) {
    co_await engine::delayFrames(frames);
    throw std::runtime_error(what);
}
Task<> cancelled() {
    co_await engine::delayFrames(1);
    throw engine::OperationCanceledException();
}
Task<std::string> noText() {
    co_await engine::delayFrames(1);
    throw std::runtime_error("no text");
}

TEST_F(TaskHelpersTest, KeepsEveryOutcomeInInputOrder) {
    // The third finishes first; the order still follows the input.
    auto all = TaskHelpers::WhenAllSettled<int>(
        {valueAfterFrames(1, 3), failAfterFrames(2, "second"), valueAfterFrames(3, 1)});
    runUntilDone(all);
    // A failing member does not fault the group task; its exception is stored in its own entry.
    ASSERT_FALSE(all.isFaulted());
    const auto& r = all.result();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_TRUE(r[0].IsSuccess());
    EXPECT_EQ(r[0].Value, 1);
    EXPECT_FALSE(r[1].IsSuccess());
    // A failed entry holds the default of its value type, here 0.
    EXPECT_EQ(r[1].Value, 0);
    EXPECT_EQ(engine::describeException(r[1].Exception), "second");
    EXPECT_TRUE(r[2].IsSuccess());
    EXPECT_EQ(r[2].Value, 3);
}

TEST_F(TaskHelpersTest, EmptyGroupCompletesAtOnce) {
    auto all = TaskHelpers::WhenAllSettled(std::vector<Task<>>{});
    // No tick has run, so an empty group must finish within the call itself.
    EXPECT_TRUE(all.isCompleted());
    EXPECT_TRUE(all.result().empty());
}

TEST_F(TaskHelpersTest, CancellationAndObjectDefaultsAreOutcomes) {
    auto all = TaskHelpers::WhenAllSettled(std::vector<Task<>>{cancelled(), Task<>::completed()});
    auto texts = TaskHelpers::WhenAllSettled<std::string>({noText()});
    runUntilDone(all);
    runUntilDone(texts);
    ASSERT_EQ(all.result().size(), 2u);
    EXPECT_FALSE(all.result()[0].IsSuccess());
    EXPECT_THROW(std::rethrow_exception(all.result()[0].Exception), engine::OperationCanceledException);
    EXPECT_TRUE(all.result()[1].IsSuccess());
    EXPECT_EQ(texts.result()[0].Value, "");
}

TEST_F(TaskHelpersTest, ThreadPoolWorkResumesOnTheMainThreadAtTheNextDrain) {
    // Atomic because the worker writes it; the two values below are written after the resume.
    std::atomic<bool> ranOnWorker{false};
    bool resumedOnMain = false;
    long long resumedFrame = -1;
    // The lambda stays in a named variable because its coroutine reads the captures through the
    // closure, which must live until the task ends.
    auto body = [&]() -> Task<int> {
        int v = co_await engine::runOnThreadPool([&] {
            ranOnWorker = !engine::isMainThread();
            return 42;
        });
        resumedOnMain = engine::isMainThread();
        resumedFrame = engine::Time::frameCount();
        co_return v;
    };
    auto t = body();
    EXPECT_FALSE(t.isCompleted());  // nothing resumes before a frame drains the queue
    // Each round waits for a queued continuation before ticking, so the first tick already finds
    // it, and the body resumes in frame 1 however slow the worker is.
    for (int i = 0; i < 200 && !t.isCompleted(); ++i) {
        // Give the worker time to finish so the continuation is queued before the drain.
        while (engine::MainThreadQueue::pending() == 0 && !t.isCompleted()) std::this_thread::yield();
        player.tick();
    }
    ASSERT_TRUE(t.isCompleted());
    EXPECT_EQ(t.result(), 42);
    EXPECT_TRUE(ranOnWorker);
    EXPECT_TRUE(resumedOnMain);
    EXPECT_EQ(resumedFrame, 1);
}

}  // namespace
}  // namespace ROZazuvi
