/*
 * Drives coroutines and tasks frame by frame through a player with a fixed step of 0.1 s and
 * checks on which frame they resume. Routines run on a Host behaviour and report through
 * references to a trail or a local variable, so those must outlive them; tasks run without a host
 * and several hand back the frame number as their result. Work begins at the call and moves on as
 * the player ticks, so the tests start things first, tick a known number of frames and then look.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/async/Task.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"

using namespace engine;

namespace {

struct Host : Behaviour {};

class RoutinesTest : public ::testing::Test {
protected:
    // Declared before the player and so destroyed after it, since unfinished routines hold a
    // reference to it.
    std::vector<std::string> trail;
    Player player{Player::Options::fixed(0.1)};
    Host* host = GameObject::Create("host")->AddComponent<Host>();

    void ticks(int n) {
        for (int i = 0; i < n; ++i) player.tick();
    }
};

// Needs n ticks to finish: the first entry is written at the start and "end" after the n-th wait,
// so frames(3) started on frame 0 ends on frame 3.
Routine frames(std::vector<std::string>& out, int n) {
    for (int i = 0; i < n; ++i) {
        out.push_back("f" + std::to_string(Time::frameCount()));
        co_await nextFrame();
    }
    out.push_back("end");
}

TEST_F(RoutinesTest, RunsAtOnceThenOncePerFrame) {
    host->StartCoroutine(frames(trail, 3));
    EXPECT_EQ(trail, (std::vector<std::string>{"f0"}));
    ticks(3);
    EXPECT_EQ(trail, (std::vector<std::string>{"f0", "f1", "f2", "end"}));
    EXPECT_EQ(host->routineCount(), 0u);
}

// Coroutine lambdas must not capture: the closure dies before the routine does. Parameters are
// copied into the routine's frame, so they carry the references.
Routine afterScaled(double s, double& at) {
    co_await waitSeconds(s);
    at = Time::realtimeSinceStartupAsDouble();
}
Routine afterReal(double s, double& at) {
    co_await waitRealSeconds(s);
    at = Time::realtimeSinceStartupAsDouble();
}
Routine afterFlag(const bool& flag, long long& at) {
    co_await waitUntil([&flag] { return flag; });
    at = Time::frameCount();
}

TEST_F(RoutinesTest, WaitsFollowTheirClocks) {
    Time::setTimeScale(0.5f);  // game time runs at half speed, real time does not
    double scaledAt = -1, realAt = -1;
    long long untilAt = -1;
    bool flag = false;
    host->StartCoroutine(afterScaled(0.2, scaledAt));
    host->StartCoroutine(afterReal(0.2, realAt));
    host->StartCoroutine(afterFlag(flag, untilAt));
    // At 0.1 s a tick, the real wait of 0.2 s ends on the second tick. Game time gains 0.05 s a
    // tick, so the scaled wait needs four, when real time reads 0.4. The flag, raised after frame
    // 2, is first seen on frame 3.
    ticks(2);
    EXPECT_NEAR(realAt, 0.2, 1e-9);
    EXPECT_LT(scaledAt, 0);
    flag = true;
    ticks(2);
    EXPECT_NEAR(scaledAt, 0.4, 1e-9);
    EXPECT_EQ(untilAt, 3);
}

Routine child(std::vector<std::string>& out, bool fail) {
    out.push_back("child-start");
    co_await nextFrame();
    if (fail) throw std::runtime_error("child failed");
    out.push_back("child-end");
}

Routine parent(std::vector<std::string>& out, bool fail) {
    out.push_back("parent-start");
    try {
        // Awaiting a child rethrows its exception here, so the parent can catch it and go on in
        // the same tick.
        co_await child(out, fail);
    } catch (const std::exception& e) {
        out.push_back(std::string("caught ") + e.what());
    }
    out.push_back("parent-end");
}

TEST_F(RoutinesTest, NestedRoutineStartsAtOnceAndItsEndOrFailureResumesTheParent) {
    host->StartCoroutine(parent(trail, false));
    EXPECT_EQ(trail, (std::vector<std::string>{"parent-start", "child-start"}));
    ticks(1);
    EXPECT_EQ(trail, (std::vector<std::string>{"parent-start", "child-start", "child-end", "parent-end"}));
    trail.clear();
    host->StartCoroutine(parent(trail, true));
    ticks(1);
    EXPECT_EQ(trail,
              (std::vector<std::string>{"parent-start", "child-start", "caught child failed", "parent-end"}));
}

TEST_F(RoutinesTest, HostDeathDeactivationAndStopEndRoutinesButDisablingDoesNot) {
    auto c1 = host->StartCoroutine(frames(trail, 100));
    host->setEnabled(false);
    ticks(1);
    EXPECT_TRUE(c1.running());  // a disabled behaviour keeps its routines
    host->setEnabled(true);
    host->gameObject()->SetActive(false);
    EXPECT_FALSE(c1.running());
    host->gameObject()->SetActive(true);

    auto c2 = host->StartCoroutine(frames(trail, 100));
    host->StopCoroutine(c2);
    EXPECT_FALSE(c2.running());

    auto c3 = host->StartCoroutine(frames(trail, 100));
    // Destroy is carried out by the next tick, so the trail is measured after that tick; three
    // more must add nothing to it.
    Object::Destroy(host->gameObject());
    ticks(1);
    EXPECT_FALSE(c3.running());
    size_t before = trail.size();
    ticks(3);
    EXPECT_EQ(trail.size(), before);
}

Routine destroyOwnHost(Host* h) {
    co_await nextFrame();
    Object::DestroyImmediate(h->gameObject());
    // Suspends once more after the host has gone, so the second tick in the test would find the
    // routine if it were still queued.
    co_await nextFrame();
}

Routine throwsNextFrame() {
    co_await nextFrame();
    throw std::runtime_error("boom");
}

TEST_F(RoutinesTest, RoutineThatDestroysItsOwnHostImmediatelyIsSafe) {
    Ref<GameObject> go(host->gameObject());
    host->StartCoroutine(destroyOwnHost(host));
    ticks(2);
    EXPECT_FALSE(go);
}

TEST_F(RoutinesTest, FailureIsLoggedAndInactiveHostRefusesToStart) {
    LogCapture cap;
    host->StartCoroutine(throwsNextFrame());
    ticks(1);
    EXPECT_EQ(cap.count(LogSeverity::Error, "boom"), 1u);
    host->gameObject()->SetActive(false);
    auto c = host->StartCoroutine(frames(trail, 1));
    EXPECT_FALSE(c.running());
    EXPECT_TRUE(trail.empty());
    EXPECT_EQ(cap.count(LogSeverity::Error, "inactive"), 1u);
}

// --- tasks on the main loop ---

Task<int> afterFrames(int n) {
    co_await delayFrames(n);
    co_return static_cast<int>(Time::frameCount());
}

Task<int> afterSeconds(double s, DelayType t) {
    co_await delaySeconds(s, t);
    co_return static_cast<int>(Time::frameCount());
}

Task<int> failing() {
    co_await delayFrames(1);
    throw std::runtime_error("task failed");
}

TEST_F(RoutinesTest, TaskWaitsResumeOnTheirFrame) {
    Time::setTimeScale(0.5f);
    auto f = afterFrames(3);
    auto scaled = afterSeconds(0.3, DelayType::DeltaTime);
    auto real = afterSeconds(0.3, DelayType::Realtime);
    // A wait of 0.3 s takes three ticks in real time but six at half speed, where a tick is worth
    // 0.05 s.
    ticks(6);
    EXPECT_EQ(f.result(), 3);
    EXPECT_EQ(real.result(), 3);
    EXPECT_EQ(scaled.result(), 6);
}

TEST_F(RoutinesTest, WhenAllKeepsOrderAndRethrowsTheFirstFailureAfterAll) {
    // The slower task comes first: results follow the order of the input and not of completion,
    // which would give {1, 2}.
    auto all = whenAll(std::vector<Task<int>>{afterFrames(2), afterFrames(1)});
    ticks(2);
    ASSERT_TRUE(all.isCompleted());
    EXPECT_EQ(all.result(), (std::vector<int>{2, 1}));

    auto bad = whenAll(std::vector<Task<int>>{failing(), afterFrames(3)});
    // Both start on frame 2: one fails on frame 3 and the other ends on frame 5, so the group is
    // still open after two ticks and faults on the third.
    ticks(2);
    EXPECT_FALSE(bad.isCompleted());  // waits for the slow one too
    ticks(1);
    ASSERT_TRUE(bad.isFaulted());
    EXPECT_EQ(describeException(bad.exception()), "task failed");
}

TEST_F(RoutinesTest, ForgottenTaskFailureIsReportedAndCallbacksRun) {
    LogCapture cap;
    // Nothing will read this task's result, so its exception goes to the log.
    failing().forget();
    int seen = 0;
    afterFrames(1).onCompleted([&](const Task<int>& t) { seen = t.result(); });
    ticks(1);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(cap.count(LogSeverity::Error, "task failed"), 1u);
}

}  // namespace
