// The staged timeline player: play lists and stage arithmetic, the order in which actions play,
// catch-up from a start offset, stage jumps, the events of the own and of nested timelines, the
// health watch with its reports, and the registry of active ids.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "ScriptHost.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/timeline/Playables.h"
#include "game/timeline/TimelineManager.h"
#include "game/timeline/TimelineNotifications.h"

namespace RAZoro::Timeline {
namespace {

// Builds timelines as JSON text, plays them through a TimelineManager and its director, and
// compares what reaches the scripted Notifier and the stop handler. This helper lays actions end
// to end, make() groups them into stages, SetPlaylist picks the stages, and Play and ticks() move
// them on by 0.25 s a frame. calls() returns what was recorded since its last use, so a bare
// calls() discards earlier entries. The stop handler and the list of active ids are static and
// shared by the tests, hence the resets around them.
std::string actionTrack(std::initializer_list<std::pair<const char*, double>> actions,
                        bool pauseFirst = false) {
    std::string clips;
    // Running start time: each clip begins where the previous one ended, so lengths 1, 1, 1 give
    // starts 0, 1, 2.
    double t = 0;
    bool first = true;
    for (auto& [name, length] : actions) {
        if (!clips.empty()) clips += ",";
        clips += R"({"start": )" + std::to_string(t) + R"(, "duration": )" + std::to_string(length) +
                 R"(, "asset": {"actionName": ")" + name + R"(", "pauseOnExit": )" +
                 (pauseFirst && first ? "true" : "false") + "}}";
        t += length;
        first = false;
    }
    return R"({"type": "ActionTrack", "name": "Actions", "clips": [)" + clips + "]}";
}

// One event clip; `param` is its "eventParam" object.
std::string event(const char* name, double start, double length, bool allowSkip = false,
                  const std::string& param = "{}") {
    // The parameter text is inserted as it stands and must already be valid JSON.
    return R"({"start": )" + std::to_string(start) + R"(, "duration": )" + std::to_string(length) +
           R"(, "asset": {"eventName": ")" + name + R"(", "allowSkip": )" + (allowSkip ? "true" : "false") +
           R"(, "eventParam": )" + param + "}}";
}

class Staged : public timelinetest::ScriptHostTest {
protected:
    Staged() {
        // NotifyConsts maps the event names in the timelines to the keys that scripts receive, so
        // event "A" shows up as "a". OnStagePlay and Dispose report through the same Notifier,
        // which puts stage changes and events into one ordered record.
        lua().DoString(R"lua(
            NotifyConsts.A = "a"; NotifyConsts.B = "b"; NotifyConsts.SKIP = "skip"; NotifyConsts.LATE = "late"
            NotifyConsts.AT_END = "at_end"
            Lt = {}
            function Lt:OnStagePlay(k, offset)
                Notifier.TriggerEvent(Notifier, "stage", k, string.format("%.2f", offset))
            end
            function Lt:Dispose() Notifier.TriggerEvent(Notifier, "disposed") end
        )lua");
        TimelineManager::StopAnimHandler = [this](const std::string& id) { stopped.push_back(id); };
        TimelineManager::ClearActiveTimelineId();
    }
    // The handler captures this fixture and is static, so it must be cleared before the fixture
    // dies. Otherwise a later stop would call into a destroyed object.
    ~Staged() override {
        TimelineManager::StopAnimHandler = nullptr;
        TimelineManager::ClearActiveTimelineId();
    }

    // A staged timeline object whose timeline has the given tracks, stages of the given actions.
    TimelineManager* make(const std::string& tracks, std::vector<std::vector<std::string>> stageActions,
                          const std::string& extra = "") {
        auto* go = engine::GameObject::Create("stage");
        director = go->AddComponent<engine::PlayableDirector>();
        // Keeps the director from starting by itself; playback begins when a test calls Play on
        // the manager.
        director->playOnAwake = false;
        auto timeline = engine::TimelineJson::Parse(R"({"tracks": [)" + tracks + "]" + extra + "}");
        // An EXPECT, because GoogleTest's ASSERT macros work only in functions that return void.
        EXPECT_TRUE(timeline);
        director->setPlayableAsset(timeline);
        auto* tm = go->AddComponent<TimelineManager>();
        // Stages are named by position, s0, s1 and so on; the playlist checks rely on these names.
        for (std::size_t i = 0; i < stageActions.size(); ++i)
            tm->stages.push_back({"s" + std::to_string(i), "", stageActions[i]});
        tm->SetId("7_t1");
        tm->SetLuaTable(lua().GetTable("Lt"));
        return tm;
    }

    // Points to the director of the latest make() call. Tests that call make() in a loop lose the
    // earlier one here.
    engine::PlayableDirector* director = nullptr;
    std::vector<std::string> stopped;
};

TEST_F(Staged, PlayListCountsAndStageArithmetic) {
    auto* tm = make(actionTrack({{"a", 1}}), {{"a", "b"}, {"c", "d", "e"}, {"f"}});
    // 9 and -1 name no stage and are dropped. The counts are running totals in playlist order: s2
    // has one action and s0 has two, which gives 1 and 3.
    tm->SetPlaylist({2, 0, 9, -1});
    EXPECT_EQ(tm->playlist, (std::vector<std::string>{"s2", "s0"}));
    EXPECT_EQ(tm->stageActionsNum, (std::vector<int32_t>{1, 3}));
    tm->SetPlaylist({});  // nothing changes
    EXPECT_EQ(tm->playlist.size(), 2u);

    tm->SetPlaylist({2, 0, 9});
    struct Row {
        int32_t index;
        int32_t playStage;
        const char* playStageName;
        const char* configured;
    };
    // Counts [1, 3]: action 0 is in s2, 1..2 in s0, beyond that past the list.
    for (Row r : {Row{-1, 0, "s2", "s0"}, Row{0, 0, "s2", "s0"}, Row{1, 1, "s0", "s0"}, Row{2, 1, "s0", "s1"},
                  Row{3, 2, "", "s1"}, Row{9, 2, "", "s2"}}) {
        tm->currentActionIndex = r.index;
        EXPECT_EQ(tm->GetCurrentPlayStageIndex(), r.playStage) << r.index;
        EXPECT_EQ(tm->GetCurrentPlayStage(), r.playStageName) << r.index;
        ASSERT_TRUE(tm->GetCurrentStage()) << r.index;
        // This lookup uses the configured order, whose running totals are 2, 5 and 6. Index 2 is
        // therefore already in s1, index 9 falls back to the last stage and -1 to the first.
        EXPECT_EQ(tm->GetCurrentStage()->name, r.configured) << r.index;  // over the configured stages
    }
    // Without stages there is no last one to fall back to, so the result is empty.
    tm->stages.clear();
    EXPECT_FALSE(tm->GetCurrentStage());
}

// Actions a [0, 0.9) and b [0.9, 1.8), one event at the start of each. (Lengths off the frame step,
// so that a frame passes each end.)
std::string twoActions() {
    return actionTrack({{"a", 0.9}, {"b", 0.9}}) + R"(, {"type": "EventTrack", "clips": [)" +
           event("A", 0, 0.25) + "," + event("B", 0.9, 0.25) + "]}";
}

// Twelve frames are 3 s, enough for both actions. Each stage is announced before the event at its
// start, and finishing takes the id off the active list.
TEST_F(Staged, PlayPlaysTheActionsInOrderAndFinishes) {
    auto* tm = make(twoActions(), {{"a"}, {"b"}});
    tm->SetPlaylist({0, 1});
    tm->Play();
    EXPECT_EQ(TimelineManager::ActiveTimelineIdsCsv(), "7_t1");
    ticks(12);
    EXPECT_EQ(
        calls(),
        "TriggerEvent Notifier stage 0 0.00; TriggerEvent Notifier a 7_t1; TriggerEvent Notifier stage 1 "
        "0.10; TriggerEvent Notifier b 7_t1");  // a's end was passed 0.1 s before the frame
    EXPECT_EQ(stopped, (std::vector<std::string>{"7_t1"}));
    EXPECT_TRUE(tm->isStopping);
    EXPECT_EQ(TimelineManager::ActiveTimelineIdsCsv(), "");
}

TEST_F(Staged, PlayWithIsNegativeOnePlaysTheFirstActionTwice) {
    // Both values are tried because the outcome must not depend on which one is passed, only on
    // one being passed.
    for (bool value : {true, false}) {
        auto* tm = make(twoActions(), {{"a", "b"}});
        tm->SetPlaylist({0});
        tm->Play(value);
        // Action a is playing while the index is still -1. Its end moves the index to 0, which is
        // a again, so a's event is sent twice while the stage is announced once.
        EXPECT_EQ(tm->currentActionIndex, -1);
        ticks(20);
        EXPECT_EQ(
            calls(),
            "TriggerEvent Notifier stage 0 0.00; TriggerEvent Notifier a 7_t1; TriggerEvent Notifier a 7_t1; "
            "TriggerEvent Notifier b 7_t1")
            << value;
        EXPECT_EQ(stopped.size(), 1u);
        // The fixture lives through both rounds, so the record is emptied and the first object
        // switched off before the next one is made.
        stopped.clear();
        tm->gameObject()->SetActive(false);
    }
}

TEST_F(Staged, AnActionEndOfAnotherNameOrDuringASeekIsIgnored) {
    auto* tm = make(twoActions(), {{"a", "b"}});
    tm->SetPlaylist({0});
    tm->Play();
    ticks(1);
    auto end = std::make_shared<TimelineNotification>("ActionEnd");
    // The context carries the wall-clock time of the end and the action's name. The current action
    // is a, so an end of b must not move the index.
    ActionNotifyContext other{UtcNowMilliseconds(), "b"};
    tm->OnNotify({}, end, other);
    EXPECT_EQ(tm->currentActionIndex, 0);
    ActionNotifyContext mine{UtcNowMilliseconds(), "a"};
    // While this flag is set even the matching end is ignored; it is cleared again before the
    // remaining checks.
    tm->isEvaluatingAction = true;
    tm->OnNotify({}, end, mine);
    EXPECT_EQ(tm->currentActionIndex, 0);
    tm->isEvaluatingAction = false;
    tm->OnNotify({}, std::make_shared<TimelineNotification>("Other"), mine);
    EXPECT_EQ(tm->currentActionIndex, 0);
    tm->OnNotify({}, end, mine);
    EXPECT_EQ(tm->currentActionIndex, 1);
    // The accepted end moves the director from 0.25 to b's start at 0.9. The tolerance leaves room
    // for the few milliseconds since the context was stamped, which count as lateness.
    EXPECT_NEAR(director->time(), 0.9, 0.05);
}

// a [0, 1) in s0, b [1, 2) and c [2, 3) in s1; events in a before and at its end.
std::string catchUpTimeline() {
    // Within a, SKIP covers 0.2 to 0.3 and may be skipped, while LATE covers 0.5 to 0.6 and may
    // not. AT_END lies exactly on the border between a and b.
    return actionTrack({{"a", 1}, {"b", 1}, {"c", 1}}) + R"(, {"type": "EventTrack", "clips": [)" +
           event("SKIP", 0.2, 0.1, true) + "," +
           event("LATE", 0.5, 0.1, false, R"({"hasParam": true, "paramType": "Int", "intParam": 7})") + "," +
           event("AT_END", 1, 0.25) + "]}";
}

TEST_F(Staged, AStartOffsetCatchesUpOverActionsThatAreOver) {
    auto* tm = make(catchUpTimeline(), {{"a"}, {"b", "c"}});
    tm->SetPlaylist({0, 1});
    // Action a ends at 1, so 1.5 s lies half a second into b. Stage 0 is announced with the full
    // offset 1.50 and stage 1 with the remaining 0.50. The time left for LATE is measured at a's
    // end: 0.6 - 1.0 = -0.4.
    tm->startOffset = 1.5;
    tm->Play();
    EXPECT_EQ(tm->currentActionIndex, 1);
    EXPECT_DOUBLE_EQ(director->time(), 1.5);
    // The offset is used up by the start, so it cannot apply a second time.
    EXPECT_DOUBLE_EQ(tm->startOffset, 0);
    ticks(1);
    // The skippable event came too late and is dropped; the other one is sent with the time it had
    // left, which is negative; the event at a's end belongs to b.
    EXPECT_EQ(
        calls(),
        "TriggerEvent Notifier stage 0 1.50; TriggerTimelineEvent Notifier late 7 7_t1 -0.4; TriggerEvent "
        "Notifier stage 1 0.50; TriggerEvent Notifier at_end 7_t1");
    EXPECT_TRUE(stopped.empty());
}

// The three actions last 3 s, so an offset of 10 passes them all within Play, without a frame.
// Stage 1 is announced with 10 - 1 = 9.00. Events of the actions passed over are still sent, and
// the normal finish follows.
TEST_F(Staged, AStartOffsetBeyondAllActionsFinishesAtOnce) {
    auto* tm = make(catchUpTimeline(), {{"a"}, {"b", "c"}});
    tm->SetPlaylist({0, 1});
    tm->startOffset = 10;
    tm->Play();
    EXPECT_EQ(stopped, (std::vector<std::string>{"7_t1"}));
    EXPECT_TRUE(tm->isStopping);
    EXPECT_EQ(director->state(), engine::PlayState::Paused);
    EXPECT_EQ(
        calls(),
        "TriggerEvent Notifier stage 0 10.00; TriggerTimelineEvent Notifier late 7 7_t1 -0.4; TriggerEvent "
        "Notifier stage 1 9.00; TriggerEvent Notifier at_end 7_t1");
}

TEST_F(Staged, TheNextActionStartsAsLateAsTheEndWasSeen) {
    auto* tm = make(twoActions(), {{"a", "b"}});
    tm->SetPlaylist({0});
    tm->Play();
    ticks(1);
    // The end is stamped 300 ms in the past, so b starts that much into itself: 0.9 + 0.3 = 1.2.
    ActionNotifyContext late{UtcNowMilliseconds() - 300, "a"};
    tm->OnNotify({}, std::make_shared<TimelineNotification>("ActionEnd"), late);
    EXPECT_NEAR(director->time(), 1.2, 0.05);
}

// Three stages of one action each: a [0, 1), b [1, 2), c [2, 3).
class StageJumps : public Staged {
protected:
    // Each stage holds one action, so the stage index and the action index agree in these tests.
    TimelineManager* tm = nullptr;
    StageJumps() {
        tm = make(actionTrack({{"a", 1}, {"b", 1}, {"c", 1}}), {{"a"}, {"b"}, {"c"}});
        tm->SetPlaylist({0, 1, 2});
    }
};

TEST_F(StageJumps, JumpToTheCurrentStagePausesForTheTimePlayedInIt) {
    tm->Play();
    ticks(3);
    const double at = director->time();
    ASSERT_DOUBLE_EQ(at, 0.75);
    tm->JumpToStage(0);  // pauses for the 0.75 s played in the stage, three frames
    EXPECT_TRUE(tm->isPaused());
    ticks(2);
    EXPECT_TRUE(tm->isPaused());
    EXPECT_DOUBLE_EQ(director->time(), at);
    ticks(1);
    EXPECT_FALSE(tm->isPaused());
    tm->JumpToStage(0);  // a second request while running pauses again
    EXPECT_TRUE(tm->isPaused());
}

TEST_F(StageJumps, JumpsGoForwardOnlyAndNotPastTheLastStage) {
    tm->Play();
    ticks(1);
    // The argument counts stages to leave out, so 0 means the very next one. The director jumps
    // straight to b's start at 1.0 without playing the rest of a.
    tm->JumpToNextStage(0);  // the facade's default: the next stage
    EXPECT_EQ(tm->GetCurrentPlayStageIndex(), 1);
    EXPECT_DOUBLE_EQ(director->time(), 1.0);
    // The field holds the name of the action that was left, "a", and not the stage name "s0".
    EXPECT_EQ(tm->lastStage, "a");
    tm->JumpToStage(0);  // backwards: nothing
    EXPECT_EQ(tm->GetCurrentPlayStageIndex(), 1);
    tm->JumpToStage(2);
    EXPECT_EQ(tm->GetCurrentPlayStageIndex(), 2);
    EXPECT_DOUBLE_EQ(director->time(), 2.0);
    tm->JumpToNextStage(0);  // on the last stage: nothing
    EXPECT_EQ(tm->currentActionIndex, 2);
    EXPECT_EQ(calls(),
              "TriggerEvent Notifier stage 0 0.00; TriggerEvent Notifier stage 1 0.00; TriggerEvent Notifier "
              "stage 2 0.00");
    // Eight frames are 2 s from 2.0, well past c's end at 3. The stop must be reported once,
    // despite the jumps before it.
    ticks(8);
    EXPECT_EQ(stopped.size(), 1u);
}

TEST_F(StageJumps, NextStageWithOneSkipsAStage) {
    tm->Play();
    ticks(1);
    // From index 0, leaving out one stage leads to index 2; b is not played.
    tm->JumpToNextStage(1);
    EXPECT_EQ(tm->currentActionIndex, 2);
}

// A pause on exit holds the player with the index still on a. A plain resume does not move on to
// b, so time runs past a's end at 0.9 while a is still current. The health check reports that as
// an overrun and stops the timeline.
TEST_F(Staged, PauseOnExitHoldsAndAPlainResumeOverrunsTheHealthCheck) {
    auto* tm = make(actionTrack({{"a", 0.9}, {"b", 0.9}, {"c", 0.9}}, true), {{"a"}, {"b", "c"}});
    tm->SetPlaylist({0, 1});
    tm->Play();
    ticks(8);
    EXPECT_TRUE(tm->isPaused());
    EXPECT_EQ(tm->currentActionIndex, 0);
    calls();
    tm->ResumeTimeline();
    ticks(3);
    EXPECT_EQ(calls(), "TriggerTimelineEvent Notifier TIMELINE_PLAYBACK_ABNORMAL ActionOverrun 7_t1 0.0");
    EXPECT_EQ(stopped, (std::vector<std::string>{"7_t1"}));
}

TEST_F(Staged, PauseOnExitThenAStageJumpGoesOn) {
    auto* tm = make(actionTrack({{"a", 0.9}, {"b", 0.9}, {"c", 0.9}}, true), {{"a"}, {"b", "c"}});
    tm->SetPlaylist({0, 1});
    tm->Play();
    ticks(8);
    ASSERT_TRUE(tm->isPaused());
    // The jump lifts the pause and also makes b the current action, so the end being watched moves
    // along with the time and no abnormal report follows.
    tm->JumpToNextStage(0);
    EXPECT_FALSE(tm->isPaused());
    ticks(16);
    EXPECT_EQ(stopped.size(), 1u);
    EXPECT_EQ(calls().find("ABNORMAL"), std::string::npos);
}

TEST_F(Staged, BrokenConfigurationsAreReportedAtStart) {
    struct Row {
        std::vector<std::vector<std::string>> stages;
        const char* reason;
    };
    for (const Row& r :
         {Row{{}, "EmptyStages"}, Row{{{}}, "NoPlayableActions"}, Row{{{"zz"}}, "ActionNotFound"}}) {
        auto* tm = make(actionTrack({{"a", 1}}), r.stages);
        tm->SetPlaylist({0});
        // Names s0 directly, so the list is not empty and the check for playable actions is the
        // one that fails, whatever SetPlaylist does with a stage that has no actions.
        if (r.stages.size() == 1 && r.stages[0].empty()) tm->playlist = {"s0"};
        engine::LogCapture cap;
        tm->Play();
        // Only the row with an unknown action gets as far as announcing its stage; the other two
        // fail before that.
        std::string announced =
            r.stages.size() == 1 && !r.stages[0].empty() ? "TriggerEvent Notifier stage 0 0.00; " : "";
        EXPECT_EQ(calls(), announced + "TriggerTimelineEvent Notifier TIMELINE_PLAYBACK_ABNORMAL " +
                               r.reason + " 7_t1 0.0")
            << r.reason;
        EXPECT_EQ(stopped, (std::vector<std::string>{"7_t1"})) << r.reason;
        stopped.clear();
        tm->gameObject()->SetActive(false);
    }
}

// The health check on a director that stands where the test puts it.
class Health : public Staged {
protected:
    TimelineManager* tm = nullptr;
    // Play sets up a as the current action with its end at 2. Manual mode then stops frames from
    // moving the director, so its time is what checkAt sets, and the bare calls() discards the
    // announcement of the stage.
    Health() {
        tm = make(actionTrack({{"a", 2}, {"b", 2}}), {{"a", "b"}});
        tm->SetPlaylist({0});
        tm->Play();
        director->setTimeUpdateMode(engine::DirectorUpdateMode::Manual);
        calls();
    }
    bool checkAt(double t) {
        director->setTime(t);
        return tm->CheckPlaybackAbnormal();
    }
};

TEST_F(Health, LingeringAtTheEndIsAbnormalOneFrameIsNot) {
    // No frame passes between these two checks, so standing at the end is not yet lingering. After
    // one tick it is.
    EXPECT_FALSE(checkAt(2.0 - 1e-10));  // the end is reached within the epsilon
    EXPECT_FALSE(checkAt(2.0));
    EXPECT_EQ(calls(), "");
    ticks(1);  // the player's own step finds it lingering
    EXPECT_EQ(calls(), "TriggerTimelineEvent Notifier TIMELINE_PLAYBACK_ABNORMAL ActionOverrun 7_t1 0.0");
    EXPECT_TRUE(tm->hasNotifiedPlaybackAbnormal);
    // The flag set by the first report silences later checks, even at a time far past the end.
    EXPECT_FALSE(checkAt(5.0));  // once per start
    EXPECT_EQ(calls(), "");
}

TEST_F(Health, BeyondTheToleranceIsAbnormalAtOnce) {
    // The tolerance is 0.1 s past the end at 2, and its border still counts as normal. A
    // microsecond more is reported at once, without waiting for another frame.
    EXPECT_FALSE(checkAt(2.1));
    director->setTime(1.0);
    EXPECT_FALSE(tm->CheckPlaybackAbnormal());  // left the end: the linger starts anew
    EXPECT_TRUE(checkAt(2.1 + 1e-6));
}

TEST_F(Health, TheReasonDependsOnTheAction) {
    // Index 1 is the last action, and there the reason is PlaybackNotStopped instead of
    // ActionOverrun. The end time is set by hand too, because writing the index does not update
    // it.
    tm->currentActionIndex = 1;
    tm->currentActionEndTime = 4;
    EXPECT_TRUE(checkAt(4.5));
    EXPECT_EQ(calls(),
              "TriggerTimelineEvent Notifier TIMELINE_PLAYBACK_ABNORMAL PlaybackNotStopped 7_t1 0.0");
}

TEST_F(Health, AtIndexMinusOneTheReasonIsOverrun) {
    // -1 is not the last action either, so it shares the overrun reason. The end time is still 2
    // from Play, and 2.5 exceeds the tolerance.
    tm->currentActionIndex = -1;
    EXPECT_TRUE(checkAt(2.5));
    EXPECT_EQ(calls(), "TriggerTimelineEvent Notifier TIMELINE_PLAYBACK_ABNORMAL ActionOverrun 7_t1 0.0");
}

TEST_F(Health, ADirectorThatStopsByItselfIsAbnormalButNotWhilePaused) {
    // A stop during a pause leaves the flag unset. The pause is then lifted by writing the field,
    // and the same stop now counts as one without an action end. The check reports it although no
    // end was overrun.
    tm->PauseTimeline();
    director->Stop();
    EXPECT_FALSE(tm->stoppedWithoutActionEnd);
    director->Play();
    tm->paused = false;
    director->Stop();
    EXPECT_TRUE(tm->stoppedWithoutActionEnd);
    EXPECT_TRUE(tm->CheckPlaybackAbnormal());
}

TEST_F(Health, AFailingReportOnlyCostsTheReport) {
    // With the Notifier gone the report itself fails. The error is logged once, but the timeline
    // is still stopped and its id removed.
    lua().DoString("Notifier = nil");
    engine::LogCapture cap;
    EXPECT_TRUE(checkAt(3));
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, "Notifier is missing"), 1u);
    EXPECT_EQ(stopped.size(), 1u);
    EXPECT_EQ(TimelineManager::ActiveTimelineIdsCsv(), "");
}

TEST(ActiveTimelineIds, TextFormAndLastId) {
    // There is no fixture here, so the test empties the static list itself, both first and last.
    TimelineManager::ClearActiveTimelineId();
    // An empty id is not recorded, so there is still no active one.
    TimelineManager::MarkActiveTimelineId("");
    EXPECT_FALSE(TimelineManager::ActiveTimelineId());
    TimelineManager::MarkActiveTimelineId("a_1");
    TimelineManager::MarkActiveTimelineId("b_2");
    EXPECT_EQ(TimelineManager::ActiveTimelineIdsCsv(), "a_1|b_2");
    EXPECT_EQ(TimelineManager::ActiveTimelineId(), "b_2");
    // Removing the latest id makes the one before it the current one; the call without an argument
    // empties the list.
    TimelineManager::ClearActiveTimelineId("b_2");
    EXPECT_EQ(TimelineManager::ActiveTimelineId(), "a_1");
    EXPECT_EQ(TimelineManager::ActiveTimelineIdList(), (std::vector<std::string>{"a_1"}));
    TimelineManager::ClearActiveTimelineId();
    EXPECT_EQ(TimelineManager::ActiveTimelineIdsCsv(), "");
    EXPECT_FALSE(TimelineManager::ActiveTimelineId());
}

// ---- Nested timelines ----

struct NestedCase {
    const char* name;
    bool loop;
    double clipIn, timeScale, duration;
    double eventStart, eventLength;
    std::string expected;  // "time/duration" of each trigger
    // The default lets most rows leave this out.
    bool mutedNested = false;
};

void PrintTo(const NestedCase& c, std::ostream* os) {
    *os << c.name;
}

class NestedEvents : public Staged, public ::testing::WithParamInterface<NestedCase> {};

TEST_P(NestedEvents, MappedOntoTheParent) {
    const NestedCase& c = GetParam();
    std::string control = R"({"type": "ControlTrack", "clips": [{"start": 10, "duration": )" +
                          std::to_string(c.duration) + R"(, "clipIn": )" + std::to_string(c.clipIn) +
                          R"(, "timeScale": )" + std::to_string(c.timeScale) +
                          R"(, "asset": {"type": "ControlPlayableAsset", "sourceGameObject": "child"}}]})";
    // The own event track is read although muted.
    std::string own = R"({"type": "EventTrack", "muted": true, "clips": [)" + event("B", 1, 0.5) + "]}";
    auto* tm = make(actionTrack({{"a", 20}}) + "," + control + "," + own, {{"a"}},
                    R"(, "references": {"child": "Child"})");
    auto* child = engine::GameObject::Create("Child");
    // The timeline's reference leads to the object by its name "Child", which sits below the
    // manager's object.
    child->transform()->SetParent(tm->transform());
    auto* nested = child->AddComponent<engine::PlayableDirector>();
    nested->playOnAwake = false;
    nested->setExtrapolationMode(c.loop ? engine::DirectorWrapMode::Loop : engine::DirectorWrapMode::Hold);
    nested->setPlayableAsset(engine::TimelineJson::Parse(
        std::string(
            R"({"durationMode": "fixedLength", "fixedDuration": 2, "tracks": [{"type": "EventTrack", "muted": )") +
        (c.mutedNested ? "true" : "false") + R"(, "clips": [)" + event("A", c.eventStart, c.eventLength) +
        "]}]}"));
    // Called directly, without playing, so the triggers can be read before one of them is sent.
    tm->CollectEvents();
    std::string got;
    for (const EventTrigger& t : tm->eventTriggers)
        if (t.eventName == "A")
            got += fmt::format("{}{:g}/{:g}", got.empty() ? "" : " ", t.triggerTime, t.duration);
    EXPECT_EQ(got, c.expected);
    // Each trigger of A contributes one slash to the text. What remains after subtracting them
    // must be the manager's own event B.
    EXPECT_EQ(tm->eventTriggers.size() - (got.empty() ? 0 : std::count(got.begin(), got.end(), '/')), 1u);
    EXPECT_EQ(TimelineManager::ResolveEventOwner(nested), tm);
}

// The control clip starts at 10. With a clip-in of 1 the event at 0.5 is already over, so the loop
// first gives 10 + 2.5 - 1 = 11.5. In the row with a clip of 1 s, the event at 10.5 is cut from
// 0.8 to the 0.5 s left. A clip of 1e6 s would hold 500000 loops, and the result is then empty,
// not a shortened list.
const NestedCase kNested[] = {
    {"LoopRepeatsEachLength", true, 0, 1, 5, 0.5, 0.2, "10.5/0.2 12.5/0.2 14.5/0.2"},
    {"HoldOnce", false, 0, 1, 5, 0.5, 0.2, "10.5/0.2"},
    {"ClipInDropsWhatLiesBefore", false, 1, 1, 5, 0.5, 0.2, ""},
    {"ClipInWithLoopTakesTheNextRound", true, 1, 1, 5, 0.5, 0.2, "11.5/0.2 13.5/0.2"},
    {"TimeScaleTwoHalvesTimesAndLengths", true, 0, 2, 3, 0.5, 0.2, "10.25/0.1 11.25/0.1 12.25/0.1"},
    {"NeverPastTheControlClipsEnd", false, 0, 1, 1, 0.5, 0.8, "10.5/0.5"},
    {"MutedNestedTracksAreNotRead", true, 0, 1, 5, 0.5, 0.2, "", true},
    // A loop under a control clip of days would raise an event per loop: past the budget none are kept.
    {"ALoopPastTheBudgetIsLeftOut", true, 0, 1, 1e6, 0.5, 0.2, ""},
    {"AFarLoopPastTheBudgetIsLeftOut", true, 0, 1, 1e8, 0.5, 0.2, ""},
};
INSTANTIATE_TEST_SUITE_P(Cases, NestedEvents, ::testing::ValuesIn(kNested),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Staged, NestedEventsReachTheScriptsThroughThePlayer) {
    std::string control =
        R"({"type": "ControlTrack", "clips": [{"start": 1, "duration": 5, "asset": {"type": "ControlPlayableAsset", "sourceGameObject": "child"}}]})";
    auto* tm =
        make(actionTrack({{"a", 8}}) + "," + control, {{"a"}}, R"(, "references": {"child": "Child"})");
    auto* child = engine::GameObject::Create("Child");
    child->transform()->SetParent(tm->transform());
    auto* nested = child->AddComponent<engine::PlayableDirector>();
    nested->playOnAwake = false;
    nested->setExtrapolationMode(engine::DirectorWrapMode::Loop);
    nested->setPlayableAsset(engine::TimelineJson::Parse(
        R"({"durationMode": "fixedLength", "fixedDuration": 2, "tracks": [{"type": "EventTrack", "clips": [)" +
        event("A", 0.5, 0.2) + "]}]}"));
    tm->SetPlaylist({0});
    tm->Play();
    calls();
    // Forty frames are 10 s and cover the whole 8 s action. The control clip runs from 1 to 6, so
    // the event falls at 1.5, 3.5 and 5.5.
    ticks(40);
    // Once per loop of the nested timeline, from the player only (the nested clips stay silent).
    EXPECT_EQ(calls(),
              "TriggerEvent Notifier a 7_t1; TriggerEvent Notifier a 7_t1; TriggerEvent Notifier a 7_t1");
    EXPECT_EQ(stopped.size(), 1u);
}

TEST_F(Staged, AFailingEventIsLoggedAndTheNextOneStillGoes) {
    // Wraps the recording function: key "a" raises before anything is recorded, and other keys
    // pass through to the original.
    lua().DoString(R"lua(
        local plain = Notifier.TriggerEvent
        function Notifier.TriggerEvent(self, key, ...) if key == "a" then error("scripted failure") end plain(self, key, ...) end
    )lua");
    // Both events start at 0.5, so they fall due in the same frame and the failure of the first
    // could hold up the second.
    auto* tm = make(actionTrack({{"a", 2}}) + R"(, {"type": "EventTrack", "clips": [)" +
                        event("A", 0.5, 0.1) + "," + event("B", 0.5, 0.1) + "]}",
                    {{"a"}});
    tm->SetPlaylist({0});
    tm->Play();
    calls();
    engine::LogCapture cap;
    ticks(4);
    EXPECT_EQ(calls(), "TriggerEvent Notifier b 7_t1");
    EXPECT_EQ(
        cap.count(engine::LogSeverity::Error, "Timeline event failed: id=7_t1, event=A, triggerTime=0.5"),
        1u);
}

TEST_F(Staged, LuaDisposeCallsTheScriptAndDropsTheOwnership) {
    auto* tm = make(actionTrack({{"a", 2}}), {{"a"}});
    // This object is not below the manager's, so the ownership that is dropped later rests on the
    // explicit registration alone.
    auto* other = engine::GameObject::Create("other")->AddComponent<engine::PlayableDirector>();
    other->setPlayableAsset(engine::TimelineJson::Parse(R"({"tracks": []})"));
    tm->RegisterControlledChildTimelineOwner(other);
    const int32_t v = tm->actionPlaybackVersion;
    tm->LuaDispose();
    // Disposing raises the version by exactly one, besides calling the script's Dispose.
    EXPECT_EQ(tm->actionPlaybackVersion, v + 1);
    EXPECT_EQ(calls(), "TriggerEvent Notifier disposed");
    EXPECT_EQ(TimelineManager::ResolveEventOwner(other), nullptr);
}

TEST_F(Staged, TheCardTimelineTraces) {
    auto* tm = make(twoActions(), {{"a", "b"}});
    tm->SetId("9_eff_bs_0102");
    tm->SetPlaylist({0});
    // Capture begins before Play, because the jump to the first action is traced during that call.
    engine::LogCapture cap;
    tm->Play();
    ticks(12);
    EXPECT_GE(cap.count(engine::LogSeverity::Plain, "[CardTL] seq=1 id=9_eff_bs_0102"), 1u);
    EXPECT_GE(cap.count(engine::LogSeverity::Plain, "Jump.Begin target=a"), 1u);
    EXPECT_GE(cap.count(engine::LogSeverity::Plain, "ActionEnd.Accept from=a"), 1u);
    EXPECT_GE(cap.count(engine::LogSeverity::Plain, "Event.Dispatch name=B"), 1u);
}

}  // namespace
}  // namespace RAZoro::Timeline
