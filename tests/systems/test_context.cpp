#include <gtest/gtest.h>

#include <future>
#include <string>

#include "engine/async/Task.h"
#include "engine/async/Threading.h"
#include "utility/systems/CurrentContext.h"

namespace {

using RAZoro::Orbit::Tools::Systems::ContextScope;
using RAZoro::Orbit::Tools::Systems::ContextSnapshot;
using RAZoro::Orbit::Tools::Systems::CurrentContext;

// Each test starts from an empty flow and leaves none behind.
class CurrentContextTest : public ::testing::Test {
protected:
    ContextScope clean{ContextSnapshot()};
};

TEST_F(CurrentContextTest, TypedReadsAndSeparateSlots) {
    CurrentContext<>::SetData(5);
    EXPECT_EQ(CurrentContext<>::GetData<std::string>(), "");  // another type: the default
    EXPECT_EQ(CurrentContext<>::GetData<int>(), 5);
    EXPECT_EQ(CurrentContext<>::GetData<long>(), 0);
    CurrentContext<int>::SetData(3);
    EXPECT_EQ(CurrentContext<long>::GetData(), 0);
    EXPECT_EQ(CurrentContext<int>::GetData(), 3);
    EXPECT_EQ(CurrentContext<>::GetData<int>(), 5);  // the untyped slot is its own
}

TEST_F(CurrentContextTest, FlowsIntoPoolWorkButNeverBack) {
    CurrentContext<std::string>::SetData("starter");
    std::promise<std::string> seen;
    std::promise<void> changed;
    engine::ThreadPool::shared().post([&] {
        seen.set_value(CurrentContext<std::string>::GetData());
        CurrentContext<std::string>::SetData("worker");
        changed.set_value();
    });
    EXPECT_EQ(seen.get_future().get(), "starter");
    changed.get_future().get();
    EXPECT_EQ(CurrentContext<std::string>::GetData(), "starter");

    // Work started by a flow without a value sees none, though the worker ran other flows before.
    CurrentContext<std::string>::SetData("");
    std::promise<std::string> empty;
    engine::ThreadPool::shared().post([&] { empty.set_value(CurrentContext<std::string>::GetData()); });
    EXPECT_EQ(empty.get_future().get(), "");
}

TEST_F(CurrentContextTest, FlowsIntoMainThreadWorkAndContinuations) {
    CurrentContext<int>::SetData(11);
    int onMain = 0;
    engine::MainThreadQueue::post([&] { onMain = CurrentContext<int>::GetData(); });
    CurrentContext<int>::SetData(12);  // later changes do not reach work already posted
    engine::MainThreadQueue::drain();
    EXPECT_EQ(onMain, 11);

    // A coroutine resumes with the value it had when it suspended, whoever completes the task.
    auto state = std::make_shared<engine::Task<int>::State>();
    engine::Task<int> pending(state);
    int resumedWith = 0;
    // The coroutine's closure must outlive it, so it is named.
    auto body = [&]() -> engine::Task<void> {
        co_await pending;
        resumedWith = CurrentContext<int>::GetData();
    };
    auto waiter = body();
    {
        ContextScope other{ContextSnapshot()};
        CurrentContext<int>::SetData(99);
        state->setValue(1);
        state->finish();  // completes on this flow, which holds 99
    }
    EXPECT_TRUE(waiter.isCompleted());
    EXPECT_EQ(resumedWith, 12);
    EXPECT_EQ(CurrentContext<int>::GetData(), 12);

    // Frame waits resume under the waiter's value too, though the loop ticks from another flow.
    int afterFrame = 0;
    auto frameBody = [&]() -> engine::Task<void> {
        co_await engine::delayFrames(1);
        afterFrame = CurrentContext<int>::GetData();
    };
    auto frameWaiter = frameBody();
    {
        ContextScope loop{ContextSnapshot()};
        engine::AsyncLoop::tick({1, 0, 0, 0});
    }
    EXPECT_TRUE(frameWaiter.isCompleted());
    EXPECT_EQ(afterFrame, 12);

    auto bound = CurrentContext<>::Bind([] { return CurrentContext<int>::GetData(); });
    CurrentContext<int>::SetData(13);
    EXPECT_EQ(bound(), 12);
}

}  // namespace
