// Fish motion: birth catch-up, the legs and their headings, speed rates, the script calls at their
// moments, the random idle, reuse from the pool and the keys a fish table must have.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/anim/Animation.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "tests/scene/SceneFixture.h"

namespace {

using engine::Vector2;
using scenetest::Battle;

// Matching is by prefix at position 0, so a call is counted whatever arguments follow its name. A
// short prefix also catches longer names that begin with it: "SetAction idle" would count the
// idle_2 calls too.
int count(const std::vector<std::string>& calls, const std::string& prefix) {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

TEST_F(Battle, CurveLegPositionAndHeading) {
    // Born 0.48 s into a 1 s curve; one frame of 0.02 s later it is half-way.
    auto fish = addFish(1, "newFish{legs = {curve({0, 0}, {100, 100}, {200, 0}, 1)}}", 0.48f);
    ASSERT_TRUE(fish);
    fish->SetCanMove(true);
    frames(1);
    // The curve is a quadratic Bezier read at t = 0.48 + 0.02 = 0.5. There x is 0.5 * 100 + 0.25 *
    // 200 = 100 and y is 0.5 * 100 = 50, which becomes -1030 on the stage.
    EXPECT_NEAR(fish->currPos().x, 100, 1e-2);
    EXPECT_NEAR(fish->currPos().y, 50 - 1080, 1e-2) << "logic y 50 is stage y 50 - H";
    // Derivative (200, 0): angle 0, plus 270 is 270, above 180, so 360 comes off.
    EXPECT_NEAR(fish->rotZ(), -90, 1e-2);
    EXPECT_NEAR(fish->dir().x, 1, 1e-4);
    EXPECT_NEAR(fish->dir().y, 0, 1e-4);
    // At t = 0 the tangent points from the first point to the control point, (100, 100), which is
    // 45 degrees. The helper returns the plain angle, without the 270 added for the fish's
    // rotation.
    EXPECT_NEAR(Fishing::Fish::GetBezierAngleByPos({0, 0}, {100, 100}, {200, 0}, 0), 45, 1e-3);
}

TEST_F(Battle, BirthCatchesUpAcrossLegsAndAppliesTheirTurns) {
    auto fish = addFish(1,
                        "newFish{legs = {line({0, 500}, {1000, 500}, 1, {angleType = 3}),"
                        "                line({1000, 500}, {2000, 500}, 2, {angleType = 2, playAni = 7})}}",
                        2.5f, 300, 600);
    ASSERT_TRUE(fish);
    // Of the 2.5 s, the first leg uses up 1 s, and the remaining 1.5 s fit into the 2 s of the
    // second. The fish therefore starts on index 1 with 1.5 s already spent, and the start call
    // reports that time, playAni 7 and mirror -1.
    EXPECT_EQ(fish->curMovePathIndex(), 1);
    EXPECT_NEAR(fish->curMovingTime(), 1.5f, 1e-5);
    EXPECT_EQ(takeCalls(),
              (std::vector<std::string>{"PlaySwordEffect idle", "CSSetRateLoaderScale",
                                        "CSSetRateLoaderScale", "CSInitFishMoveType 1.50 7 -1"}));
    EXPECT_EQ(fish->Mirror(), 1) << "the mirror is read again from the table after the start call";
    auto* t = engine::GameObject::Find("fish")->transform();
    EXPECT_EQ(t->localScale().x, -1) << "leg 1 negates the x scale, leg 2 makes it |x| times the mirror";
    // The start point with a flipped path would be (W - x, H - y); unflipped it is (x, y - H).
    EXPECT_EQ(fish->currPos(), Vector2(300, 600 - 1080));
}

// The two legs last 3 s together. A birth time equal to that already counts as finished, so the
// add returns nothing, makes no start call and leaves the manager empty.
TEST_F(Battle, BirthAtOrPastTheEndOfThePathAddsNothing) {
    const char* legs = "newFish{legs = {line({0, 500}, {1000, 500}, 1), line({1000, 500}, {2000, 500}, 2)}}";
    for (float born : {3.0f, 4.0f}) {
        EXPECT_FALSE(addFish(1, legs, born)) << born;
        EXPECT_EQ(count(takeCalls(), "CSInitFishMoveType"), 0) << born;
        EXPECT_EQ(manager->FishCount(), 0);
    }
    EXPECT_FALSE(addFish(1, "newFish{legs = {}}")) << "no legs: nothing to swim";
    auto born = addFish(1, legs, 0, 40, 900);
    ASSERT_TRUE(born);
    EXPECT_EQ(born->curMovePathIndex(), 0);
    EXPECT_EQ(born->currPos(), Vector2(40, 900 - 1080));
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"CSInitFishMoveType 0.00 0 1"}));
}

// At rate 2 a frame spends 0.04 s of a leg, so 1 s takes 25 frames. A delay leg ignores the rate
// and takes 1 / 0.02 = 50.
TEST_F(Battle, SpeedRateScalesAllLegsButDelays) {
    struct Case {
        const char* leg;
        int framesToNextLeg;  // at 0.02 s a frame and rate 2
    };
    const Case cases[] = {
        {"line({0, 500}, {1000, 500}, 1)", 25},
        {"curve({0, 500}, {500, 800}, {1000, 500}, 1)", 25},
        {"standing({500, 500}, 1)", 25},
        {"delay({500, 500}, 1)", 50},
    };
    int id = 0;
    for (const auto& c : cases) {
        // The 100 s leg behind the tested one keeps the fish on its path after the switch, so the
        // index rests at 1 while the calls are checked.
        auto fish = addFish(++id, std::string("newFish{legs = {") + c.leg + ", standing({0, 0}, 100)}}");
        ASSERT_TRUE(fish);
        fish->SetMoveSpeedRate(2);
        fish->SetCanMove(true);
        takeCalls();
        int n = 0;
        // The limit of 200 frames ends the loop if the leg never finishes; the count then fails
        // the check instead of hanging the run.
        while (fish->curMovePathIndex() == 0 && n < 200) {
            frames(1);
            ++n;
        }
        EXPECT_NEAR(n, c.framesToNextLeg, 1) << c.leg;
        EXPECT_EQ(count(takeCalls(), "CSHandleNextPath 2"), 1) << c.leg;
        manager->RemoveFish(id);
    }
}

TEST_F(Battle, DelayLegsWaitOutOfSightBelowTheStage) {
    auto fish = addFish(1, "newFish{legs = {delay({700, 300}, 5, {angle = 15})}}");
    EXPECT_EQ(fish->rotZ(), 15) << "a delay leg's start pose takes its angle";
    fish->SetCanMove(true);
    frames(1);
    // An ordinary leg would put logic y 300 at 300 - 1080 = -780. A waiting fish sits two stage
    // heights lower, at -2940.
    EXPECT_EQ(fish->currPos(), Vector2(700, 300 - 3 * 1080));
}

// The check falls on frames where frame number plus id divides by 10: for id 3 those ending in 7,
// for id 10 those ending in 0. Any 30 frames in a row hold exactly three of them, so the starting
// frame does not matter.
TEST_F(Battle, TaskCheckEveryTenthFrameStaggeredById) {
    for (int id : {3, 10}) {
        auto fish = addFish(id, "newFish{record = true}");
        fish->SetCanMove(true);
        takeCalls();
        std::vector<long long> at;
        for (int i = 0; i < 30; ++i) {
            frames(1);
            if (count(takeCalls(), "IsNewTasksAvailable") == 1) at.push_back(engine::Time::frameCount());
        }
        ASSERT_EQ(at.size(), 3u) << id;
        for (long long f : at) EXPECT_EQ((f + id) % 10, 0) << id;
        manager->RemoveFish(id);
    }
}

TEST_F(Battle, ScriptUpdateEveryFrameUntilSwitchedOff) {
    auto fish = addFish(1, "newFish{record = true}");
    takeCalls();
    frames(3);
    EXPECT_EQ(count(takeCalls(), "CSUpdate"), 3) << "also while the fish may not move";
    fish->SetNeedsLuaUpdate(false);
    frames(3);
    EXPECT_EQ(count(takeCalls(), "CSUpdate"), 0);
}

TEST_F(Battle, LastLegEndsInPlaceThenReportsThePathEndEveryFrame) {
    auto fish =
        addFish(1, "newFish{fishAngle = 30, legs = {line({0, 500}, {100, 500}, 0.1, {rotLerp = 0.1})}}");
    fish->SetCanMove(true);
    Vector2 last;
    int guard = 0;
    while (fish->curMovePathIndex() == 0 && guard++ < 20) {
        // The position is saved before the frame runs, so when the loop ends it holds the place
        // from just before the finishing frame.
        last = fish->currPos();
        frames(1);
    }
    ASSERT_EQ(fish->curMovePathIndex(), 1);
    EXPECT_EQ(fish->currPos(), last) << "the finishing frame keeps the previous position";
    auto* t = engine::GameObject::Find("fish")->transform();
    EXPECT_NEAR(engine::normalizeAngle(t->localEulerAngles().z), 30, 1e-3) << "and turns fully";
    // The frame that ends the leg does not report the path end yet; the reports start one frame
    // later. Taking the calls here also empties the record, so the loop below counts a single
    // frame at a time.
    EXPECT_EQ(count(takeCalls(), "CSPathEnd"), 0);
    for (int i = 0; i < 3; ++i) {
        frames(1);
        EXPECT_EQ(count(takeCalls(), "CSPathEnd"), 1);
        EXPECT_EQ(fish->currPos(), last);
    }
}

// Moving and being lockable are separate: fish_shrink and fish_tide_move still swim but cannot be
// locked. Collider, ready model and one moving frame come first, so that a refused lock can be put
// down to the state alone.
TEST_F(Battle, MovementStatesStopMotionOrLocking) {
    struct Case {
        const char* state;
        bool moves, lockable;
    };
    const Case cases[] = {
        {"fish_idle", true, true},          {"", false, false},           {"fish_dead", false, false},
        {"fish_dead_coming", false, false}, {"fish_shrink", true, false}, {"fish_tide_move", true, false},
    };
    int id = 0;
    for (const auto& c : cases) {
        auto fish = addFish(++id, "newFish{}");
        fish->CreateCollider(0, 0, 100, 40);
        fish->SetFishModelReady(true);
        fish->SetCanMove(true);
        frames(1);
        fish->SetMovementStateStr(c.state);
        Vector2 before = fish->currPos();
        frames(1);
        EXPECT_EQ(fish->currPos() != before, c.moves) << c.state;
        EXPECT_EQ(fish->CanBeLocked(), c.lockable) << c.state;
        manager->RemoveFish(id);
    }
}

TEST_F(Battle, PausedSeaeelKilledAndUnreadyFish) {
    auto fish = addFish(1, "newFish{}");
    fish->CreateCollider(0, 0, 100, 40);
    fish->SetCanMove(true);
    frames(1);
    EXPECT_FALSE(fish->CanBeLocked()) << "model not ready";
    fish->SetFishModelReady(true);
    EXPECT_TRUE(fish->CanBeLocked());
    fish->SetMarsSkillDead(true);
    EXPECT_FALSE(fish->CanBeLocked());
    // Both switches must freeze the fish on their own, so each one is turned off again before the
    // next is tried.
    for (auto stop : {&Fishing::Fish::SetPaused, &Fishing::Fish::SetSeaeelKill}) {
        ((*fish).*stop)(true);
        Vector2 before = fish->currPos();
        frames(1);
        EXPECT_EQ(fish->currPos(), before);
        ((*fish).*stop)(false);
    }
}

// These tests watch when the script is told to change the animation. At 0.02 s a frame, waits and
// clip lengths turn into frame counts that can be compared with a tolerance of one.
class RandomIdle : public Battle {
protected:
    // A fish whose model has an "idle_2" clip of 1.6 s; the SetAction calls with their frame numbers.
    std::vector<std::pair<long long, std::string>> idleCalls(const std::string& times, int nFrames,
                                                             int id = 1) {
        run("F = newFish{name = 'idler', switchAction = 0, switchTimes = " + times + "}");
        auto* go = engine::GameObject::Find("idler");
        // The clip must be there under this name, since its length decides how long the second
        // idle lasts.
        go->AddComponent<engine::Animation>()->AddClip("idle_2", 1.6f);
        auto fish = manager->AddFish(id, table("F"), 0, false, 0, 500);
        EXPECT_TRUE(fish);
        fish->SetCanMove(true);
        takeCalls();
        // Frame numbers are kept relative to this point, so the first entry gives the length of
        // the first wait directly.
        long long start = engine::Time::frameCount();
        std::vector<std::pair<long long, std::string>> out;
        for (int i = 0; i < nFrames; ++i) {
            frames(1);
            for (auto& c : takeCalls())
                if (c.rfind("SetAction", 0) == 0) out.emplace_back(engine::Time::frameCount() - start, c);
        }
        return out;
    }
};

// The cycle is a 2 s wait (100 frames), then 1.6 - 0.6 = 1 s of idle_2 (50 frames), then the wait
// again. The calls come near frames 100, 150 and 250, and 260 frames stop before the fourth.
TEST_F(RandomIdle, PlaysIdleTwoForItsLengthAfterEachWait) {
    auto calls = idleCalls("{2}", 260);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].second, "SetAction idle_2 0.50");
    EXPECT_NEAR(calls[0].first, 100, 1);  // after the 2 s wait
    EXPECT_EQ(calls[1].second, "SetAction idle 0.60");
    EXPECT_NEAR(calls[1].first - calls[0].first, 50, 1);  // the clip's 1.6 s less 0.6 s
    EXPECT_EQ(calls[2].second, "SetAction idle_2 0.50");
    EXPECT_NEAR(calls[2].first - calls[1].first, 100, 1);
}

TEST_F(RandomIdle, RandomWaitsStayInTheirRange) {
    // A fixed seed makes the drawn waits the same on each run.
    engine::Random::InitState(7);
    auto calls = idleCalls("{2, 5}", 600);
    ASSERT_GE(calls.size(), 3u);
    // Even entries start idle_2 and odd ones go back to idle, so the loop steps by two and
    // measures from the previous return. Possible waits are 2, 3 or 4 s, that is 100, 150 or 200
    // frames, give or take one.
    for (std::size_t i = 0; i + 1 < calls.size(); i += 2) {
        long long wait = calls[i].first - (i == 0 ? 0 : calls[i - 1].first);
        EXPECT_GE(wait, 99) << i;
        EXPECT_LE(wait, 201) << i << ": a whole number of seconds from 2 up to but not including 5";
    }
}

TEST_F(RandomIdle, NoSwitchTimesNoIdleCycle) {
    EXPECT_TRUE(idleCalls("{}", 300).empty());
}

TEST_F(RandomIdle, AReusedFishWaitsAFullIdleWait) {
    auto first = addFish(1, "newFish{switchAction = 0, switchTimes = {2}}");
    first->SetCanMove(true);
    frames(60);  // 1.2 s into its wait
    manager->RemoveFish(1);
    frames(1);
    auto calls = idleCalls("{2}", 120, 2);
    // This confirms that the second fish really is the first object again. With a leftover 1.2 s
    // its first call would come near frame 40 instead of 100.
    EXPECT_EQ(manager->GetFish(2), first.get()) << "the pooled object";
    ASSERT_FALSE(calls.empty());
    EXPECT_NEAR(calls[0].first, 100, 1) << "the wait starts from zero";
}

// The speed is sent once, not on each frame, so the fish remembers what it last sent. That memory
// must be cleared between lives, or the second fish, with the same speed 2, would send nothing.
TEST_F(Battle, AReusedFishReportsItsActionSpeedAgain) {
    const char* make = "newFish{legs = {line({0, 500}, {2000, 500}, 10, {speed = 2})}}";
    for (int id : {1, 2}) {
        auto fish = addFish(id, make);
        fish->SetCanMove(true);
        takeCalls();
        frames(3);
        EXPECT_EQ(count(takeCalls(), "SetMoveActionSpeed 2.00"), 1) << "life " << id;
        manager->RemoveFish(id);
        frames(1);
    }
}

TEST_F(Battle, MissingKeysFailTheAddWithTheirPath) {
    struct Case {
        const char* change;
        const char* message;
    };
    const Case cases[] = {
        {"F.mirror = nil", "LFish.mirror: number expected, got nothing"},
        {"F.fishInfo = nil", "LFish.fishInfo: table expected, got nothing"},
        {"F.fishInfo.tierOrder = 'high'", "LFish.fishInfo.tierOrder: number expected, got string"},
        {"F.fishTransfrom = nil", "LFish.fishTransfrom: live Transform expected"},
        {"F._fishDepth = nil", "LFish._fishDepth: number expected"},
        {"F.fishPathData[1].routeMoveTime = nil", "LFish.fishPathData[1].routeMoveTime: number expected"},
        {"F.fishPathData[1].routeEndPos = 3",
         "LFish.fishPathData[1].routeEndPos: Vector2 expected, got number"},
        {"F.fishPathData[1].routeBornPos = {x = 1}", "LFish.fishPathData[1].routeBornPos.y: number expected"},
        {"F._bSwitchActionTime = nil", "LFish._bSwitchActionTime: table expected"},
        {"F._bSwitchActionTimeIdel3 = {1, 'x'}",
         "LFish._bSwitchActionTimeIdel3[2]: number expected, got string"},
        {"F.FishPath = nil", "LFish.FishPath: table expected"},
        {"F.fishLockingColliderInfo = nil", "LFish.fishLockingColliderInfo: table expected"},
        {"F.CSGetInScreenRange = nil", "CSGetInScreenRange() gave no table"},
        {"F.range = {minX = 0}", "CSGetInScreenRange().minY: number expected"},
    };
    // Each case starts from a fresh table and spoils one thing in it. The same id 1 serves
    // throughout, which relies on a failed add leaving no fish registered.
    for (const auto& c : cases) {
        run(std::string("F = newFish{} ") + c.change);
        // The protected call turns the error into a returned string. The test searches inside it,
        // so text that the script layer puts round the message does no harm.
        run(R"(
            function tryAdd()
                local ok, err = pcall(FishingSceneManager.Instance.AddFish, FishingSceneManager.Instance, 1, F, 0,
                                      false, 0, 500)
                return ok and "added" or tostring(err)
            end)");
        std::string result = lua.Invoke<std::string>("tryAdd");
        EXPECT_NE(result.find(c.message), std::string::npos) << c.change << ": " << result;
        EXPECT_EQ(manager->FishCount(), 0) << c.change;
    }
    run("F = newFish{} F.fishPathData[1].playAni = nil F.fishPathData[1].routeAngleType = 'none'");
    EXPECT_TRUE(manager->AddFish(1, table("F"), 0, false, 0, 500)) << "the two keys that may be missing";
}

}  // namespace
