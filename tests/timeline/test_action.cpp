// Action tracks: the table of action times the mixer builds, and the "ActionEnd" notification that
// each action clip pushes when the timeline passed its end.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/timeline/Playables.h"
#include "game/timeline/ActionTrack.h"
#include "game/timeline/TimelineNotifications.h"

namespace RAZoro::Timeline {
namespace {

struct Heard {
    std::string id;
    ActionNotifyContext context;
    int64_t before, after;  // the wall clock around the step that delivered it
    long long frame;
};

struct ActionReceiver : engine::Behaviour, engine::INotificationReceiver {
    std::vector<Heard>* heard = nullptr;
    int64_t stepStart = 0;
    void OnNotify(engine::Playable, const std::shared_ptr<const engine::INotification>& n,
                  const std::any& context) override {
        const auto* c = std::any_cast<ActionNotifyContext>(&context);
        ASSERT_TRUE(c);
        heard->push_back({n->id(), *c, stepStart, UtcNowMilliseconds(), engine::Time::frameCount()});
    }
};

class ActionTest : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.25)};
    engine::GameObject* stage = engine::GameObject::Create("Stage");
    engine::PlayableDirector* director = stage->AddComponent<engine::PlayableDirector>();
    ActionReceiver* receiver = stage->AddComponent<ActionReceiver>();
    std::vector<Heard> heard;
    ActionTest() { receiver->heard = &heard; }

    std::shared_ptr<engine::TimelineAsset> load(const std::string& clips, double length = 0) {
        std::string json =
            R"({"tracks": [{"type": "ActionTrack", "name": "Actions", "clips": [)" + clips + "]}]";
        if (length > 0)
            json += R"(, "durationMode": "fixedLength", "fixedDuration": )" + std::to_string(length);
        auto t = engine::TimelineJson::Parse(json + "}");
        EXPECT_TRUE(t);
        return t;
    }
    ActionTrack* actions(const engine::TimelineAsset& t) {
        return dynamic_cast<ActionTrack*>(t.GetOutputTracks()[0]);
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            receiver->stepStart = UtcNowMilliseconds();
            player.tick();
        }
    }
};

TEST_F(ActionTest, TheTableKnowsTheFirstClipOfANameAndCallsNamelessOnesAction) {
    auto timeline = load(R"({"start": 0, "duration": 0.9, "asset": {"actionName": "swim"}},
                           {"start": 1, "duration": 0.4, "asset": {}},
                           {"start": 2, "duration": 0.9, "asset": {"actionName": "swim"}})");
    ActionTrack* track = actions(*timeline);
    EXPECT_EQ(track->GetActionStartTime("swim"), -1);  // not built yet
    EXPECT_EQ(track->GetActionEndTime("swim"), -1);
    director->Play(timeline);
    EXPECT_EQ(track->GetActionStartTime("swim"), 0);
    EXPECT_EQ(track->GetActionEndTime("swim"), 0.9);
    EXPECT_EQ(track->GetActionStartTime("Action"), 1);
    EXPECT_EQ(track->GetActionEndTime("Action"), 1.4);
    EXPECT_EQ(track->GetActionStartTime("dive"), -1);
    EXPECT_EQ(track->GetActionEndTime("dive"), -1);
    EXPECT_EQ(track->GetClips()[1]->displayName, "Action");
    EXPECT_EQ(track->GetClips()[2]->displayName, "swim");
    director->Stop();  // the table outlives the graph until the next build
    EXPECT_EQ(track->GetActionStartTime("Action"), 1);
    // Both clips of one name still end on their own.
    director->Play();
    ticks(14);
    std::vector<std::string> ends;
    for (auto& h : heard) ends.push_back(h.id + " " + h.context.actionName + " " + std::to_string(h.frame));
    // The nameless clip's node carries the clip's own (empty) name: "Action" is the table's.
    EXPECT_EQ(ends, (std::vector<std::string>{"ActionEnd swim 5", "ActionEnd  7", "ActionEnd swim 13"}));
}

TEST_F(ActionTest, EndTimeIsWhenTheClipEndWasCrossed) {
    // t = 0.5 enters, 0.75, then 1.0 leaves a clip that ended at 0.97: 0.03 s too late.
    director->Play(
        load(R"({"start": 0.5, "duration": 0.47, "asset": {"actionName": "a", "pauseOnExit": true}})", 3));
    engine::LogCapture cap;
    ticks(6);
    ASSERT_EQ(heard.size(), 1u);
    const Heard& h = heard[0];
    EXPECT_EQ(h.frame, 5);
    EXPECT_GE(h.context.endTime, h.before - 30);
    EXPECT_LE(h.context.endTime, h.after - 30);
    EXPECT_EQ(h.context.actionName, "a");
    EXPECT_TRUE(h.context.pauseOnExit);
    EXPECT_DOUBLE_EQ(h.context.playableTime, 0.25);
    EXPECT_DOUBLE_EQ(h.context.duration, 0.47);
    EXPECT_DOUBLE_EQ(h.context.frameDelta, 0.25);
    EXPECT_FALSE(h.context.seekOccurred);
    EXPECT_FALSE(h.context.isEvaluate);
    EXPECT_EQ(cap.count(engine::LogSeverity::Plain, "a done!"), 1u);
}

TEST_F(ActionTest, TheLastActionEndsWithTheTimelineWhileStillPlaying) {
    director->setExtrapolationMode(engine::DirectorWrapMode::None);
    director->Play(load(R"({"start": 0, "duration": 0.4, "asset": {"actionName": "first"}},
                          {"start": 0.5, "duration": 0.5, "asset": {"actionName": "last"}})"));
    ticks(8);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[1].context.actionName, "last");
    EXPECT_EQ(heard[1].frame, 5);  // the frame at which the timeline stopped
}

// The end needs the step to pass the clip's end: a frame that lands on it exactly is no end.
TEST_F(ActionTest, NoEndWhenPausedInsideOrLandingExactlyOnTheEnd) {
    director->Play(load(R"({"start": 0, "duration": 1.9, "asset": {"actionName": "long"}},
                          {"start": 2, "duration": 0.5, "asset": {"actionName": "exact"}})",
                        5));
    ticks(3);
    director->Pause();
    ticks(2);
    director->Resume();
    EXPECT_TRUE(heard.empty());
    ticks(8);  // long is left at 2.0, past its end; exact is left at 2.5, right on it
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].context.actionName, "long");
}

TEST_F(ActionTest, ASeekPastTheEndOfTheTimelineEndsTheAction) {
    director->Play(load(R"({"start": 0, "duration": 1, "asset": {"actionName": "a"}})"));
    ticks(2);
    director->setTime(3);
    director->Evaluate();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].context.isEvaluate);
    EXPECT_TRUE(heard[0].context.seekOccurred);
}

TEST_F(ActionTest, ProgressLineOnceTheClipIsThrough) {
    // A clip whose node time reaches its duration while it still plays: a clip-in pushes it there.
    auto timeline = load(R"({"start": 0, "duration": 1, "asset": {"actionName": "a"}})", 5);
    director->Play(timeline);
    engine::LogCapture cap;
    engine::Playable clip = director->playableGraph().GetRootPlayable(0).GetInput(0).GetInput(0);
    clip.SetDuration(0.25);
    ticks(2);
    EXPECT_EQ(cap.count(engine::LogSeverity::Plain, "a - 1.00 , time:0.25 ,dur:0.25"), 1u);
}

TEST_F(ActionTest, JumpToTheEndOfTheClip) {
    director->Play(load(R"({"start": 0, "duration": 1.5, "asset": {"actionName": "a"}})", 5));
    ticks(2);
    engine::Playable clip = director->playableGraph().GetRootPlayable(0).GetInput(0).GetInput(0);
    clip.GetBehaviour<ActionBehaviour>()->JumpToEndofPlayable();
    EXPECT_DOUBLE_EQ(director->time(), 1.75);
}

}  // namespace
}  // namespace RAZoro::Timeline
