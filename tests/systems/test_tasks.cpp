// The task model's outcomes: a value, a list of errors or cancelled; the combined waits and the
// continuation bound to a token. Every task here is completed by hand.
#include <gtest/gtest.h>

#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "utility/systems/Task.h"

namespace RAZoro::Orbit::Tools::Systems {
namespace {

std::exception_ptr Fault(const std::string& text) {
    return std::make_exception_ptr(std::runtime_error(text));
}

std::string TextOf(const std::exception_ptr& e) {
    return describeException(e);
}

std::vector<std::string> TextsOf(const std::vector<std::exception_ptr>& errors) {
    std::vector<std::string> out;
    for (const auto& e : errors) out.push_back(TextOf(e));
    return out;
}

TEST(Task, EndsWithAValueErrorsOrCancelledAndReadsThemTwoWays) {
    auto ok = Task<int>::fromResult(4);
    EXPECT_EQ(ok.status(), TaskStatus::Succeeded);
    EXPECT_EQ(ok.result(), 4);
    EXPECT_EQ(ok.value(), 4);

    auto failed = Task<int>::fromExceptions({Fault("a"), Fault("b")});
    EXPECT_EQ(failed.status(), TaskStatus::Failed);
    EXPECT_TRUE(failed.isFaulted());
    EXPECT_FALSE(failed.isCanceled());
    EXPECT_EQ(TextOf(failed.exception()), "a");
    // result() and awaiting raise the first error, value() one aggregate of all.
    EXPECT_THROW(failed.result(), std::runtime_error);
    try {
        failed.value();
        ADD_FAILURE() << "value() of a failed task returned";
    } catch (const AggregateException& e) {
        EXPECT_EQ(TextsOf(e.InnerExceptions()), (std::vector<std::string>{"a", "b"}));
    }

    auto canceled = Task<>::fromCanceled();
    EXPECT_EQ(canceled.status(), TaskStatus::Canceled);
    EXPECT_TRUE(canceled.isCanceled());
    EXPECT_THROW(canceled.result(), OperationCanceledException);
    try {
        canceled.value();
        ADD_FAILURE() << "value() of a cancelled task returned";
    } catch (const AggregateException& e) {
        ASSERT_EQ(e.InnerExceptions().size(), 1u);
        EXPECT_TRUE(isCancellation(e.InnerExceptions()[0]));
    }

    // A coroutine that throws a cancellation error ends cancelled, any other error failed.
    auto throwing = [](bool cancel) -> Task<> {
        if (cancel) throw OperationCanceledException();
        throw std::runtime_error("boom");
        co_return;
    };
    EXPECT_EQ(throwing(true).status(), TaskStatus::Canceled);
    EXPECT_EQ(throwing(false).status(), TaskStatus::Failed);
}

TEST(Task, ACompletionSourceCompletesOnceAndResumesItsAwaiter) {
    TaskCompletionSource<int> source;
    std::vector<int> seen;
    auto awaiter = [](Task<int> t, std::vector<int>& out) -> Task<> { out.push_back(co_await t); };
    auto waiting = awaiter(source.task(), seen);
    EXPECT_FALSE(waiting.isCompleted());
    EXPECT_TRUE(source.setResult(7));
    EXPECT_FALSE(source.setResult(8));
    EXPECT_FALSE(source.setCanceled());
    EXPECT_TRUE(waiting.isCompletedSuccessfully());
    EXPECT_EQ(seen, std::vector<int>{7});
    EXPECT_TRUE(source.task() == source.task());
    EXPECT_FALSE(source.task() == Task<int>::fromResult(7));
}

// whenAll over three hand-completed tasks, each ending as the row says.
TEST(Task, WhenAllKeepsListOrderAndPrefersFailuresOverCancellation) {
    enum End { Value, Fail, Cancel };
    struct Case {
        const char* name;
        std::vector<End> ends;
        std::vector<int> finishOrder;
        TaskStatus status;
        std::vector<std::string> errors;
    };
    const std::vector<Case> cases = {
        {"all values", {Value, Value, Value}, {2, 0, 1}, TaskStatus::Succeeded, {}},
        {"errors in list order", {Fail, Value, Fail}, {2, 1, 0}, TaskStatus::Failed, {"job 0", "job 2"}},
        {"a failure beats a cancellation", {Cancel, Fail, Value}, {0, 1, 2}, TaskStatus::Failed, {"job 1"}},
        {"cancelled when none failed", {Value, Cancel, Value}, {1, 0, 2}, TaskStatus::Canceled, {}},
    };
    for (const auto& c : cases) {
        std::vector<TaskCompletionSource<int>> sources(c.ends.size());
        std::vector<Task<int>> tasks;
        for (auto& s : sources) tasks.push_back(s.task());
        auto all = whenAll(tasks);
        for (int i : c.finishOrder) {
            EXPECT_FALSE(all.isCompleted()) << c.name;
            if (c.ends[i] == Value) sources[i].setResult(i * 10);
            if (c.ends[i] == Fail) sources[i].setException(Fault("job " + std::to_string(i)));
            if (c.ends[i] == Cancel) sources[i].setCanceled();
        }
        ASSERT_TRUE(all.isCompleted()) << c.name;
        EXPECT_EQ(all.status(), c.status) << c.name;
        if (c.status == TaskStatus::Succeeded) {
            EXPECT_EQ(all.result(), (std::vector<int>{0, 10, 20})) << c.name;
        }
        if (c.status == TaskStatus::Failed) {
            EXPECT_EQ(TextsOf(all.exceptions()), c.errors) << c.name;
            EXPECT_EQ(TextOf(all.exception()), c.errors.front()) << c.name;
        }
    }
    EXPECT_TRUE(whenAll(std::vector<Task<int>>{}).isCompletedSuccessfully());
    EXPECT_TRUE(whenAll(std::vector<Task<>>{}).isCompletedSuccessfully());
}

TEST(Task, WhenAnyCompletesWithTheFirstToFinishAndNeverFails) {
    TaskCompletionSource<int> a, b;
    auto any = whenAny(std::vector{a.task(), b.task()});
    EXPECT_FALSE(any.isCompleted());
    b.setException(Fault("late"));
    ASSERT_TRUE(any.isCompletedSuccessfully());
    EXPECT_TRUE(any.result() == b.task());
    a.setResult(1);
    EXPECT_TRUE(any.result() == b.task());

    // One already complete: at once, the first of the list that is.
    TaskCompletionSource<int> pending;
    auto done = Task<int>::fromCanceled();
    auto again = whenAny(std::vector{pending.task(), done, Task<int>::fromResult(2)});
    ASSERT_TRUE(again.isCompletedSuccessfully());
    EXPECT_TRUE(again.result() == done);

    EXPECT_THROW(whenAny(std::vector<Task<int>>{}), ArgumentException);
}

TEST(Task, AContinuationBoundToATokenIsCancelledUntilItsFunctionStarts) {
    struct Case {
        const char* name;
        bool stopBefore;           // cancellation requested before the continuation is made
        bool stopWhileRunning;     // requested while the first task runs
        bool stopAfterCompletion;  // requested after the first task (and the function) completed
        TaskStatus status;
        int calls;
    };
    const std::vector<Case> cases = {
        {"never cancelled", false, false, false, TaskStatus::Succeeded, 1},
        {"cancelled before", true, false, false, TaskStatus::Canceled, 0},
        {"cancelled while the first task runs", false, true, false, TaskStatus::Canceled, 0},
        {"cancelled after the function ran", false, false, true, TaskStatus::Succeeded, 1},
    };
    for (const auto& c : cases) {
        TaskCompletionSource<int> first;
        std::stop_source stop;
        int calls = 0;
        if (c.stopBefore) stop.request_stop();
        auto next = continueWith(
            first.task(),
            [&calls](const Task<int>& t) {
                ++calls;
                return t.value() + 1;
            },
            stop.get_token());
        if (c.stopWhileRunning) {
            stop.request_stop();
            // Cancelled at the moment of the request, without waiting for the first task.
            EXPECT_TRUE(next.isCanceled()) << c.name;
        }
        first.setResult(1);
        if (c.stopAfterCompletion) stop.request_stop();
        EXPECT_EQ(next.status(), c.status) << c.name;
        EXPECT_EQ(calls, c.calls) << c.name;
        if (c.status == TaskStatus::Succeeded) {
            EXPECT_EQ(next.result(), 2) << c.name;
        }
    }

    // Without a token it runs on any outcome; its own error fails it.
    auto failedFirst = Task<int>::fromException(Fault("first"));
    auto reading = continueWith(failedFirst, [](const Task<int>& t) { return t.value(); });
    ASSERT_EQ(reading.status(), TaskStatus::Failed);
    EXPECT_THROW(reading.result(), AggregateException);
    auto ignoring = continueWith(failedFirst, [](const Task<int>&) {});
    EXPECT_TRUE(ignoring.isCompletedSuccessfully());
}

}  // namespace
}  // namespace RAZoro::Orbit::Tools::Systems
