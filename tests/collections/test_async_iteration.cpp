// ForeachAsync, ForAsync, SelectAsync and SelectManyAsync over tasks completed by hand: the window,
// the order of values, cancellation, the outcome of failed tasks and the debugger path.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "utility/collections/IEnumerableExtensions.h"

namespace RAZoro::Orbit::Tools {
namespace {

using Systems::Task;
using Systems::TaskCompletionSource;
using Systems::TaskStatus;

enum class End { Value, Fail, Cancel };

std::string TextOf(const std::exception_ptr& e) {
    return Systems::describeException(e);
}

// The jobs a call started, in start order; each is completed by the test through its element.
struct Jobs {
    std::vector<int> started;
    std::vector<int> positions;
    std::map<int, std::function<void(End)>> finishers;
    int outstanding = 0;
    int peak = 0;
    std::function<void(int)> beforeStart;  // runs just before an element's task is made

    template <class V>
    Task<V> Begin(int element, V value) {
        if (beforeStart) beforeStart(element);
        TaskCompletionSource<V> source;
        Note(element);
        finishers[element] = [this, source, value, element](End end) mutable {
            --outstanding;
            if (end == End::Value) source.setResult(value);
            if (end == End::Fail) source.setException(Fault(element));
            if (end == End::Cancel) source.setCanceled();
        };
        return source.task();
    }
    Task<> BeginAction(int element) {
        if (beforeStart) beforeStart(element);
        TaskCompletionSource<> source;
        Note(element);
        finishers[element] = [this, source, element](End end) mutable {
            --outstanding;
            if (end == End::Value) source.setResult();
            if (end == End::Fail) source.setException(Fault(element));
            if (end == End::Cancel) source.setCanceled();
        };
        return source.task();
    }
    // Completes an element's task; the test fails when it was not started or already completed.
    void Finish(int element, End end = End::Value) {
        auto it = finishers.find(element);
        ASSERT_NE(it, finishers.end()) << "element " << element << " was not started";
        auto finish = std::move(it->second);
        finishers.erase(it);
        finish(end);
    }
    void FinishAll() {
        while (!finishers.empty()) Finish(finishers.begin()->first);
    }
    static std::exception_ptr Fault(int element) {
        return std::make_exception_ptr(std::runtime_error("job " + std::to_string(element)));
    }

private:
    void Note(int element) {
        started.push_back(element);
        peak = std::max(peak, ++outstanding);
    }
};

enum class Family { Foreach, For, Select, SelectMany };
const char* NameOf(Family f) {
    switch (f) {
        case Family::Foreach:
            return "ForeachAsync";
        case Family::For:
            return "ForAsync";
        case Family::Select:
            return "SelectAsync";
        case Family::SelectMany:
            return "SelectManyAsync";
    }
    return "";
}

// A windowed call of one family as a task of its values (none for the action families): element e
// gives 10 * e, in SelectManyAsync {10 * e, 10 * e + 1}.
struct Call {
    std::function<bool()> completed;
    std::function<TaskStatus()> status;
    std::function<std::vector<int>()> values;
    std::function<std::exception_ptr()> error;
};

template <class T>
Call Watch(Task<T> task) {
    Call c;
    c.completed = [task] { return task.isCompleted(); };
    c.status = [task] { return task.status(); };
    c.error = [task] { return task.exception(); };
    c.values = [task]() -> std::vector<int> {
        if constexpr (std::is_void_v<T>)
            return {};
        else
            return task.result();
    };
    return c;
}

Call StartWindowed(Family family, const std::vector<int>& source, Jobs& jobs, int max,
                   std::stop_token token) {
    switch (family) {
        case Family::Foreach:
            return Watch(ForeachAsync(
                source, [&jobs](int e) { return jobs.BeginAction(e); }, max, token));
        case Family::For:
            return Watch(ForAsync(
                source,
                [&jobs](int e, int position) {
                    jobs.positions.push_back(position);
                    return jobs.BeginAction(e);
                },
                max, token));
        case Family::Select:
            return Watch(SelectAsync(
                source, [&jobs](int e) { return jobs.Begin(e, 10 * e); }, max, token));
        case Family::SelectMany:
            return Watch(SelectManyAsync(
                source,
                [&jobs](int e) {
                    return jobs.Begin(e, std::vector<int>{10 * e, 10 * e + 1});
                },
                max, token));
    }
    return {};
}

const std::vector<int> kOneToThree = {1, 2, 3};
const std::vector<int> kOneToFive = {1, 2, 3, 4, 5};
const std::vector<int> kNone;

// Values by harvest, each harvest in start order: the finish order decides where a value stands.
TEST(AsyncIteration, WindowedSelectOrdersValuesByHarvest) {
    struct Case {
        int max;
        std::vector<int> source;
        std::vector<int> finishOrder;
        std::vector<int> values;
        int peak;
    };
    const std::vector<Case> cases = {
        {2, {1, 2, 3}, {2, 1, 3}, {20, 10, 30}, 2},
        {5, {1, 2, 3}, {2, 1, 3}, {10, 20, 30}, 3},  // no harvest: source order
        {3, {1, 2, 3, 4, 5}, {2, 3, 1, 5, 4}, {20, 30, 10, 40, 50}, 3},
        {1, {1, 2, 3}, {1, 2, 3}, {10, 20, 30}, 1},
        {0, {1, 2, 3}, {1, 2, 3}, {10, 20, 30}, 1},
        {-4, {1, 2, 3}, {1, 2, 3}, {10, 20, 30}, 1},
    };
    for (const auto& c : cases) {
        Jobs jobs;
        auto call = StartWindowed(Family::Select, c.source, jobs, c.max, {});
        for (int e : c.finishOrder) {
            EXPECT_FALSE(call.completed()) << "max " << c.max;
            jobs.Finish(e);
        }
        ASSERT_EQ(call.status(), TaskStatus::Succeeded) << "max " << c.max;
        EXPECT_EQ(call.values(), c.values) << "max " << c.max;
        EXPECT_EQ(jobs.peak, c.peak) << "max " << c.max;
    }

    // SelectManyAsync keeps the same order, each sequence's elements together.
    Jobs jobs;
    auto many = StartWindowed(Family::SelectMany, kOneToThree, jobs, 2, {});
    for (int e : {2, 1, 3}) jobs.Finish(e);
    EXPECT_EQ(many.values(), (std::vector<int>{20, 21, 10, 11, 30, 31}));
}

// The window bound, observed by counting tasks outstanding whenever one starts.
TEST(AsyncIteration, EveryWindowedFormKeepsItsBound) {
    struct Case {
        Family family;
        int max;
        int peak;
    };
    const std::vector<Case> cases = {
        {Family::Foreach, 2, 2},    {Family::For, 2, 2},        {Family::Select, 2, 2},
        {Family::SelectMany, 2, 2}, {Family::Foreach, 0, 1},    {Family::For, 0, 1},
        {Family::Select, 0, 1},     {Family::SelectMany, 0, 1}, {Family::Foreach, -1, 1},
        {Family::For, -1, 1},       {Family::Select, -1, 1},    {Family::SelectMany, -1, 1},
        {Family::Foreach, 9, 5},    {Family::SelectMany, 9, 5},
    };
    for (const auto& c : cases) {
        Jobs jobs;
        auto call = StartWindowed(c.family, kOneToFive, jobs, c.max, {});
        // Always finish the earliest job still running.
        while (!jobs.finishers.empty()) jobs.Finish(jobs.finishers.begin()->first);
        EXPECT_EQ(call.status(), TaskStatus::Succeeded) << NameOf(c.family) << " max " << c.max;
        EXPECT_EQ(jobs.started, (std::vector<int>{1, 2, 3, 4, 5})) << NameOf(c.family) << " max " << c.max;
        EXPECT_EQ(jobs.peak, c.peak) << NameOf(c.family) << " max " << c.max;
    }
}

// With window 3, the first task completes just before the third starts: ForeachAsync counts only
// running tasks, so the fourth element's wait ends at once and the fifth starts beside 2, 3 and 4.
TEST(AsyncIteration, ForeachCountsRunningTasksSoItReachesOneMoreThanForAsync) {
    for (Family family : {Family::Foreach, Family::For}) {
        Jobs jobs;
        jobs.beforeStart = [&jobs](int element) {
            if (element == 3) jobs.Finish(1);
        };
        auto call = StartWindowed(family, kOneToFive, jobs, 3, {});
        const int expectedStarted = family == Family::Foreach ? 5 : 4;
        EXPECT_EQ(static_cast<int>(jobs.started.size()), expectedStarted) << NameOf(family);
        EXPECT_EQ(jobs.outstanding, family == Family::Foreach ? 4 : 3) << NameOf(family);
        jobs.FinishAll();
        EXPECT_EQ(call.status(), TaskStatus::Succeeded) << NameOf(family);
        EXPECT_EQ(jobs.peak, family == Family::Foreach ? 4 : 3) << NameOf(family);
    }
}

TEST(AsyncIteration, PositionsCountFromZeroOnEveryPath) {
    const std::vector<std::string> source = {"a", "b", "c"};
    auto done = [] { return Task<>::completed(); };
    struct Path {
        const char* name;
        std::function<void(std::vector<int>&)> run;
    };
    const std::vector<Path> paths = {
        {"ForAsync windowed",
         [&](std::vector<int>& seen) {
             ForAsync(
                 source, [&](const std::string&, int i) { return seen.push_back(i), done(); }, 2);
         }},
        {"ForAsync over the count",
         [&](std::vector<int>& seen) {
             ForAsync(source, [&](const std::string&, int i) { return seen.push_back(i), done(); });
         }},
        {"ForAsync with a debugger",
         [&](std::vector<int>& seen) {
             Systems::Debugger::SetAttachedQuery([] { return true; });
             ForAsync(
                 source, [&](const std::string&, int i) { return seen.push_back(i), done(); }, 2);
             Systems::Debugger::SetAttachedQuery({});
         }},
        {"SelectAsync all at once",
         [&](std::vector<int>& seen) {
             SelectAsync(source, [&](const std::string&, int i) {
                 return seen.push_back(i), Task<int>::fromResult(i);
             });
         }},
        {"SelectAsync windowed",
         [&](std::vector<int>& seen) {
             SelectAsync(
                 source,
                 [&](const std::string&, int i) { return seen.push_back(i), Task<int>::fromResult(i); }, 2);
         }},
        {"SelectManyAsync all at once",
         [&](std::vector<int>& seen) {
             SelectManyAsync(source, [&](const std::string&, int i) {
                 return seen.push_back(i), Task<std::vector<int>>::fromResult({i});
             });
         }},
        {"SelectManyAsync windowed",
         [&](std::vector<int>& seen) {
             SelectManyAsync(
                 source,
                 [&](const std::string&, int i) {
                     return seen.push_back(i), Task<std::vector<int>>::fromResult({i});
                 },
                 2);
         }},
    };
    for (const auto& p : paths) {
        std::vector<int> seen;
        p.run(seen);
        EXPECT_EQ(seen, (std::vector<int>{0, 1, 2})) << p.name;
    }
}

// The cancellation matrix: when the token is cancelled against what each family then does.
TEST(AsyncIteration, CancellationOutcomesPerFamily) {
    enum class When { Before, WhileRunning, AfterLastStart, EmptySource };
    struct Case {
        When when;
        Family family;
        TaskStatus status;
        std::vector<int> started;
        std::vector<int> values;
        bool completesWhileJobsRun;  // the call is over before the last started job is finished
    };
    using F = Family;
    const auto S = TaskStatus::Succeeded, C = TaskStatus::Canceled;
    const std::vector<Case> cases = {
        {When::Before, F::Foreach, S, {}, {}, false},
        {When::Before, F::For, S, {}, {}, false},
        {When::Before, F::Select, S, {}, {}, false},
        {When::Before, F::SelectMany, C, {}, {}, false},
        // Window 2: elements 1 and 2 run, cancellation comes, then element 1 finishes.
        {When::WhileRunning, F::Foreach, S, {1, 2}, {}, true},
        {When::WhileRunning, F::For, S, {1, 2}, {}, true},
        {When::WhileRunning, F::Select, S, {1, 2}, {10, 20}, false},
        {When::WhileRunning, F::SelectMany, C, {1, 2}, {}, true},
        // Window 5: all three run when cancellation comes.
        {When::AfterLastStart, F::Foreach, S, {1, 2, 3}, {}, false},
        {When::AfterLastStart, F::For, S, {1, 2, 3}, {}, false},
        {When::AfterLastStart, F::Select, S, {1, 2, 3}, {10, 20, 30}, false},
        {When::AfterLastStart, F::SelectMany, C, {1, 2, 3}, {}, true},
        {When::EmptySource, F::Foreach, S, {}, {}, false},
        {When::EmptySource, F::For, S, {}, {}, false},
        {When::EmptySource, F::Select, S, {}, {}, false},
        {When::EmptySource, F::SelectMany, C, {}, {}, false},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(NameOf(c.family)) + " case " + std::to_string(&c - cases.data());
        Jobs jobs;
        std::stop_source stop;
        if (c.when == When::Before || c.when == When::EmptySource) stop.request_stop();
        const std::vector<int>& source = c.when == When::EmptySource ? kNone : kOneToThree;
        auto call =
            StartWindowed(c.family, source, jobs, c.when == When::WhileRunning ? 2 : 5, stop.get_token());
        if (c.when == When::WhileRunning) {
            stop.request_stop();
            jobs.Finish(1);
        }
        if (c.when == When::AfterLastStart) stop.request_stop();
        bool earlyDone = false;
        if (!jobs.finishers.empty()) {
            while (jobs.finishers.size() > 1) jobs.Finish(jobs.finishers.begin()->first);
            earlyDone = call.completed();
            jobs.FinishAll();
        }
        ASSERT_TRUE(call.completed()) << name;
        EXPECT_EQ(call.status(), c.status) << name;
        EXPECT_EQ(jobs.started, c.started) << name;
        if (c.status == S) {
            EXPECT_EQ(call.values(), c.values) << name;
        }
        if (!c.started.empty()) {
            EXPECT_EQ(earlyDone, c.completesWhileJobsRun) << name;
        }
    }

    // Without cancellation an empty source completes at once with nothing.
    for (Family family : {F::Foreach, F::For, F::Select, F::SelectMany}) {
        Jobs jobs;
        auto call = StartWindowed(family, kNone, jobs, 3, {});
        EXPECT_EQ(call.status(), S) << NameOf(family);
        EXPECT_TRUE(call.values().empty()) << NameOf(family);
    }
    auto all = SelectAsync(std::vector<int>{}, [](int v) { return Task<int>::fromResult(v); });
    EXPECT_TRUE(all.isCompletedSuccessfully());
    EXPECT_TRUE(all.result().empty());
    auto many =
        SelectManyAsync(std::vector<int>{}, [](int v) { return Task<std::vector<int>>::fromResult({v}); });
    ASSERT_TRUE(many.isCompletedSuccessfully());
    EXPECT_TRUE(many.result().ToList().empty());
}

std::vector<std::string> TextsOfAggregate(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const AggregateException& a) {
        std::vector<std::string> out;
        for (const auto& inner : a.InnerExceptions()) out.push_back(TextOf(inner));
        return out;
    } catch (...) {
    }
    return {"not an aggregate: " + TextOf(e)};
}

// What failed or cancelled tasks do to the call, family by family.
TEST(AsyncIteration, FailuresReachTheCallAsEachFamilyReportsThem) {
    struct Step {
        int element;
        End end;
    };
    struct Case {
        const char* name;
        Family family;
        int max;
        std::vector<Step> steps;  // then every job still running finishes with a value
        TaskStatus status;
        std::vector<std::string> errors;  // the call's error; an aggregate's inner errors
        bool aggregate;
    };
    using F = Family;
    const auto S = TaskStatus::Succeeded, X = TaskStatus::Failed, C = TaskStatus::Canceled;
    const std::vector<Case> cases = {
        {"a failure pruned from the window goes unreported", F::Foreach, 2, {{1, End::Fail}}, S, {}, false},
        {"a cancellation pruned from the window goes unreported",
         F::For,
         2,
         {{1, End::Cancel}},
         S,
         {},
         false},
        {"a failure left in the final window fails the call",
         F::Foreach,
         2,
         {{1, End::Value}, {2, End::Value}, {3, End::Fail}},
         X,
         {"job 3"},
         false},
        {"the earliest-started failure of the final window",
         F::For,
         5,
         {{3, End::Fail}, {2, End::Fail}},
         X,
         {"job 2"},
         false},
        {"a cancelled task in the final window cancels the call",
         F::Foreach,
         5,
         {{2, End::Cancel}},
         C,
         {},
         false},
        {"a failure met at a harvest is an aggregate", F::Select, 2, {{2, End::Fail}}, X, {"job 2"}, true},
        {"a cancellation met at a harvest is an aggregate",
         F::Select,
         2,
         {{2, End::Cancel}},
         X,
         {"The operation was canceled."},
         true},
        {"a failure at the final wait is the task's own error",
         F::Select,
         5,
         {{3, End::Fail}, {2, End::Fail}},
         X,
         {"job 2"},
         false},
        {"a cancellation at the final wait cancels the call", F::Select, 5, {{3, End::Cancel}}, C, {}, false},
        {"SelectManyAsync's final step aggregates every failure in start order",
         F::SelectMany,
         5,
         {{3, End::Fail}, {2, End::Fail}},
         X,
         {"job 2", "job 3"},
         true},
        {"a failure met by SelectManyAsync's harvest",
         F::SelectMany,
         1,
         {{1, End::Fail}},
         X,
         {"job 1"},
         true},
    };
    for (const auto& c : cases) {
        Jobs jobs;
        auto call = StartWindowed(c.family, kOneToThree, jobs, c.max, {});
        for (const auto& s : c.steps) jobs.Finish(s.element, s.end);
        jobs.FinishAll();
        ASSERT_TRUE(call.completed()) << c.name;
        EXPECT_EQ(call.status(), c.status) << c.name;
        if (c.status != X) continue;
        if (c.aggregate) {
            EXPECT_EQ(TextsOfAggregate(call.error()), c.errors) << c.name;
        } else
            EXPECT_EQ(std::vector<std::string>{TextOf(call.error())}, c.errors) << c.name;
    }
}

TEST(AsyncIteration, AllAtOnceFormsCarryEveryFailureInSourceOrder) {
    Jobs jobs;
    auto select = SelectAsync(kOneToThree, [&jobs](int e) { return jobs.Begin(e, 10 * e); });
    EXPECT_EQ(jobs.started, kOneToThree);
    jobs.Finish(3, End::Fail);
    jobs.Finish(1);
    jobs.Finish(2, End::Fail);
    ASSERT_EQ(select.status(), TaskStatus::Failed);
    EXPECT_EQ(TextOf(select.exception()), "job 2");
    std::vector<std::string> texts;
    for (const auto& e : select.exceptions()) texts.push_back(TextOf(e));
    EXPECT_EQ(texts, (std::vector<std::string>{"job 2", "job 3"}));

    Jobs more;
    auto many = SelectManyAsync(kOneToThree, [&more](int e) { return more.Begin(e, std::vector<int>{e}); });
    more.Finish(3, End::Fail);
    more.Finish(2, End::Fail);
    EXPECT_FALSE(many.isCompleted());
    more.Finish(1);
    ASSERT_EQ(many.status(), TaskStatus::Failed);
    EXPECT_EQ(TextsOfAggregate(many.exception()), (std::vector<std::string>{"job 2", "job 3"}));

    Jobs canceled;
    auto none = SelectAsync(kOneToThree, [&canceled](int e) { return canceled.Begin(e, e); });
    canceled.Finish(2, End::Cancel);
    canceled.FinishAll();
    EXPECT_EQ(none.status(), TaskStatus::Canceled);

    // Values in source order, whatever the finish order.
    Jobs ordered;
    auto values = SelectAsync(kOneToThree, [&ordered](int e) { return ordered.Begin(e, 10 * e); });
    for (int e : {3, 1, 2}) ordered.Finish(e);
    EXPECT_EQ(values.result(), (std::vector<int>{10, 20, 30}));
}

// A function that throws when called, or a source whose walk throws.
TEST(AsyncIteration, AnErrorRaisedWhileCallingEndsTheCall) {
    auto throwsOnTwo = [](int e) -> Task<int> {
        if (e == 2) throw std::invalid_argument("no 2");
        return Task<int>::fromResult(e);
    };
    // The windowed forms end their task with the error.
    auto windowed = SelectAsync(kOneToThree, throwsOnTwo, 2);
    ASSERT_EQ(windowed.status(), TaskStatus::Failed);
    EXPECT_EQ(TextOf(windowed.exception()), "no 2");
    auto action = ForeachAsync(kOneToThree, [](int e) -> Task<> {
        if (e == 2) throw std::invalid_argument("no 2");
        return Task<>::completed();
    });
    EXPECT_EQ(action.status(), TaskStatus::Failed);
    // The all-at-once forms raise it from the call itself.
    EXPECT_THROW(SelectAsync(kOneToThree, throwsOnTwo), std::invalid_argument);
    EXPECT_THROW(SelectManyAsync(kOneToThree,
                                 [](int e) -> Task<std::vector<int>> {
                                     if (e == 3) throw std::invalid_argument("no 3");
                                     return Task<std::vector<int>>::fromResult({e});
                                 }),
                 std::invalid_argument);

    Enumerable<int> breaking([]() -> Generator<int> {
        co_yield 1;
        throw std::runtime_error("walk broke");
    });
    auto walked = SelectAsync(
        breaking, [](int e) { return Task<int>::fromResult(e); }, 4);
    ASSERT_EQ(walked.status(), TaskStatus::Failed);
    EXPECT_EQ(TextOf(walked.exception()), "walk broke");
    // The forms over the element count copy the sequence in the call, so the walk's error is raised there.
    EXPECT_THROW(ForeachAsync(breaking, [](int) { return Task<>::completed(); }), std::runtime_error);
}

TEST(AsyncIteration, TheCountFormsCopyASequenceBeforeTheFirstCall) {
    std::vector<std::string> log;
    Enumerable<int> logged([&log]() -> Generator<int> {
        for (int i = 1; i <= 3; ++i) {
            log.push_back("walk " + std::to_string(i));
            co_yield i;
        }
    });
    Jobs jobs;
    auto call = ForeachAsync(logged, [&](int e) {
        log.push_back("call " + std::to_string(e));
        return jobs.BeginAction(e);
    });
    EXPECT_EQ(log, (std::vector<std::string>{"walk 1", "walk 2", "walk 3", "call 1", "call 2", "call 3"}));
    EXPECT_EQ(jobs.peak, 3);
    jobs.FinishAll();
    EXPECT_TRUE(call.isCompletedSuccessfully());

    // Over a collection: every element starts before the first wait. The last start fills the window,
    // so the first task to finish is pruned and its failure dropped; a later one fails the call.
    Jobs direct;
    auto over = ForAsync(kOneToThree, [&direct](int e, int) { return direct.BeginAction(e); });
    EXPECT_EQ(direct.peak, 3);
    direct.Finish(2, End::Fail);
    direct.Finish(3, End::Fail);
    direct.Finish(1);
    EXPECT_EQ(TextOf(over.exception()), "job 3");
}

TEST(AsyncIteration, SelectManyResultWalksTheInnerSequencesOnEveryWalk) {
    int walks = 0;
    auto inner = [&walks](int e) {
        return Task<Enumerable<int>>::fromResult(Enumerable<int>([&walks, e]() -> Generator<int> {
            ++walks;
            co_yield e;
            co_yield -e;
        }));
    };
    auto many = SelectManyAsync(kOneToThree, inner);
    ASSERT_TRUE(many.isCompletedSuccessfully());
    EXPECT_EQ(walks, 0);
    std::vector<int> first = many.result().ToList();
    EXPECT_EQ(first, (std::vector<int>{1, -1, 2, -2, 3, -3}));
    EXPECT_EQ(walks, 3);
    std::vector<int> second = many.result().ToList();
    EXPECT_EQ(second, first);
    EXPECT_EQ(walks, 6);
}

// Tasks that complete on the worker pool: the call resumes there, one step at a time, and keeps its
// bound while completions race with its next start.
TEST(AsyncIteration, TasksCompletedOnOtherThreadsKeepTheWindowAndEveryValue) {
    std::vector<int> source(300);
    for (int i = 0; i < 300; ++i) source[i] = i;
    std::atomic<int> outstanding{0};
    std::atomic<int> peak{0};
    auto started = [&] {
        int now = ++outstanding;
        int seen = peak.load();
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
    };
    auto onPool = [&outstanding](int v) -> Task<int> {
        co_await Systems::switchToThreadPool();
        --outstanding;  // before completing, so the count never exceeds the tasks really outstanding
        co_return 2 * v;
    };
    auto wait = [](const auto& task) {
        auto done = std::make_shared<std::atomic<bool>>(false);  // outlives a late notify
        task.onCompleted([done](const auto&) {
            *done = true;
            done->notify_all();
        });
        done->wait(false);
    };

    auto mapped = SelectAsync(
        source,
        [&](int v) {
            started();
            return onPool(v);
        },
        4);
    wait(mapped);
    ASSERT_EQ(mapped.status(), TaskStatus::Succeeded);
    auto values = mapped.result();
    std::sort(values.begin(), values.end());
    std::vector<int> doubled;
    for (int v : source) doubled.push_back(2 * v);
    EXPECT_EQ(values, doubled);
    EXPECT_LE(peak.load(), 4);

    peak = 0;
    std::atomic<int> sum{0};
    auto each = ForeachAsync(
        source,
        [&](int v) -> Task<> {
            started();
            auto t = onPool(v);
            return Systems::continueWith(t, [&sum](const Task<int>& done) { sum += done.result(); });
        },
        3);
    wait(each);
    EXPECT_EQ(each.status(), TaskStatus::Succeeded);
    EXPECT_EQ(sum.load(), 300 * 299);
    EXPECT_LE(peak.load(), 4);  // ForeachAsync may reach its window + 1
}

class DebuggerAttached : public ::testing::Test {
protected:
    void SetUp() override {
        Systems::Debugger::SetAttachedQuery([] { return true; });
    }
    void TearDown() override { Systems::Debugger::SetAttachedQuery({}); }
};

TEST_F(DebuggerAttached, TheActionFamiliesRunOneElementAtATime) {
    for (Family family : {Family::Foreach, Family::For, Family::Select, Family::SelectMany}) {
        Jobs jobs;
        std::stop_source stop;
        stop.request_stop();  // the action families ignore it here
        const bool actions = family == Family::Foreach || family == Family::For;
        auto call =
            StartWindowed(family, kOneToThree, jobs, 5, actions ? stop.get_token() : std::stop_token{});
        while (!jobs.finishers.empty()) jobs.Finish(jobs.finishers.begin()->first);
        EXPECT_EQ(call.status(), TaskStatus::Succeeded) << NameOf(family);
        EXPECT_EQ(jobs.started, kOneToThree) << NameOf(family);
        EXPECT_EQ(jobs.peak, actions ? 1 : 3) << NameOf(family);
    }
}

TEST_F(DebuggerAttached, TheFirstFailedElementEndsTheCallAndTheRestNeverStart) {
    for (End end : {End::Fail, End::Cancel}) {
        Jobs jobs;
        auto call = StartWindowed(Family::For, kOneToThree, jobs, 5, {});
        jobs.Finish(1);
        jobs.Finish(2, end);
        ASSERT_TRUE(call.completed());
        EXPECT_EQ(call.status(), end == End::Fail ? TaskStatus::Failed : TaskStatus::Canceled);
        EXPECT_EQ(jobs.started, (std::vector<int>{1, 2}));
        EXPECT_EQ(jobs.positions, (std::vector<int>{0, 1}));
    }
}

TEST(Debugger, TracerPidIsReadFromTheStatusText) {
    struct Case {
        const char* text;
        long pid;
    };
    const std::vector<Case> cases = {
        {"Name:\tfish\nState:\tR (running)\nTracerPid:\t0\nUid:\t1000\n", 0},
        {"Name:\tfish\nTracerPid:\t4242\nUid:\t1000\n", 4242},
        {"TracerPid: 17", 17},
        {"Name:\tfish\nUid:\t1000\n", 0},
        {"TracerPid:\tnone\n", 0},
        {"XTracerPid:\t5\n", 0},
        {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Systems::Debugger::TracerPid(c.text), c.pid) << c.text;
}

}  // namespace
}  // namespace RAZoro::Orbit::Tools
