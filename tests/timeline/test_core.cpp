// The timeline core as its clips meet it: when a clip's node is played, paused and evaluated, at
// what local time, under each wrap mode, speed, clip-in and time scale; the order of the call-backs;
// nested directors under a control track.
#include <gtest/gtest.h>

#include "Recording.h"
#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"

namespace timelinetest {
namespace {

using engine::DirectorWrapMode;
using engine::PlayState;

// The clip pointer belongs to the track, so clipIn and timeScale are set on it before the timeline
// is handed out. Both take effect only when the clip asset's caps admit them; otherwise the node
// runs from 0 at normal speed, which the case ClipInAndTimeScaleNeedTheirCaps pins down.
std::shared_ptr<engine::TimelineAsset> oneClipTimeline(std::shared_ptr<engine::PlayableAsset> clipAsset,
                                                       double start, double duration, double fixedLength,
                                                       double clipIn = 0, double timeScale = 1) {
    auto timeline = std::make_shared<engine::TimelineAsset>();
    // With 0 the duration mode stays at its default and the length follows the clip: start 0.5 and
    // duration 0.5 give a timeline of 1.0, so the clip's end and the timeline's end fall in the
    // same step. A positive length keeps those two events apart.
    if (fixedLength > 0) {
        timeline->durationMode = engine::TimelineAsset::DurationMode::FixedLength;
        timeline->fixedDuration = fixedLength;
    }
    auto track = std::make_shared<engine::TrackAsset>();
    engine::TimelineClip* clip = track->AddClip(std::move(clipAsset), start, duration);
    clip->clipIn = clipIn;
    clip->timeScale = timeScale;
    timeline->AddTrack(track);
    return timeline;
}

// One row of the timing table. A line of expected reads: call, frame number, then the node's local
// time; pause puts a play state before the time and process adds its dt. With step 0.25 and a clip
// over [1, 2), frame 5 stands at 4 * 0.25 = 1.0 and gives "play 5 0". Frame 9 stands at 2.0, which
// is already outside, and gives "pause 9 Paused 0.75": the time is the one the node had in frame
// 8.
struct TimingCase {
    const char* name;
    double step;
    double start, duration;
    double fixedLength;  // 0: the timeline ends with the clip
    DirectorWrapMode wrap;
    int frames;
    std::vector<std::string> expected;
    // Local time is clipIn + (t - start) * timeScale. With clipIn 0.5, timeScale 2 and start 1,
    // frame 6 (t = 1.25) is at local 1, and the node's dt is 0.25 * 2 = 0.5.
    double clipIn = 0, timeScale = 1;
    unsigned caps = engine::ClipCaps::None;
    bool frameLines = false;
    // Frames count from 1, so 0 matches no frame and leaves the speed alone.
    int speedZeroAtFrame = 0;
};

// Frame k evaluates the timeline at (k - 1) * step: the first evaluation after Play is at the start.
// clang-format off
const TimingCase kTimingCases[] = {
    {"EntersAndLeavesAtItsEnds", 0.25, 1.0, 1.0, 3.0, DirectorWrapMode::Hold, 12,
     {"play 5 0", "pause 9 Paused 0.75"}},
    {"BothWithinOneStep", 0.25, 0.3, 0.1, 1.0, DirectorWrapMode::Hold, 6,
     {"play 3 0", "pause 3 Paused 0"}},
    {"HoldLeavesTheLastClipAtTheEndAndStays", 0.25, 0.5, 0.5, 0, DirectorWrapMode::Hold, 9,
     {"play 3 0", "pause 5 Paused 0.25"}},
    {"LoopPlaysTheClipOnEveryRound", 0.25, 0.5, 0.5, 0, DirectorWrapMode::Loop, 10,
     {"play 3 0", "pause 5 Paused 0.25", "play 7 0", "pause 9 Paused 0.25"}},
    {"LoopPassesAndEntersClipsBehindTheWrap", 0.3, 0.0, 0.2, 1.0, DirectorWrapMode::Loop, 8,
     {"play 1 0", "pause 2 Paused 0", "play 5 0", "pause 5 Paused 0", "play 8 0.1"}},
    {"NoneStopsWithTheLastClipStillPlaying", 0.25, 0.5, 0.5, 0, DirectorWrapMode::None, 8,
     {"play 3 0", "pause 5 Playing 0.5"}},
    {"SpeedZeroHoldsInPlace", 0.25, 0.5, 1.5, 3.0, DirectorWrapMode::Hold, 6,
     {"play 3 0", "process 3 0 dt 0.25", "process 4 0.25 dt 0.25", "process 5 0.25 dt 0", "process 6 0.25 dt 0"},
     0, 1, engine::ClipCaps::None, true, 5},
    {"ClipInAndTimeScale", 0.25, 1.0, 1.0, 3.0, DirectorWrapMode::Hold, 10,
     {"play 5 0.5", "process 5 0.5 dt 0.5", "process 6 1 dt 0.5", "process 7 1.5 dt 0.5", "process 8 2 dt 0.5",
      "pause 9 Paused 2"},
     0.5, 2, engine::ClipCaps::ClipIn | engine::ClipCaps::SpeedMultiplier, true},
    {"ClipInAndTimeScaleNeedTheirCaps", 0.25, 1.0, 1.0, 3.0, DirectorWrapMode::Hold, 10,
     {"play 5 0", "process 5 0 dt 0.25", "process 6 0.25 dt 0.25", "process 7 0.5 dt 0.25",
      "process 8 0.75 dt 0.25", "pause 9 Paused 0.75"},
     0.5, 2, engine::ClipCaps::None, true},
};
// clang-format on

void PrintTo(const TimingCase& c, std::ostream* os) {
    *os << c.name;
}

// Holds no state: each case builds its own player, trail and director in the test body, so no case
// depends on another having run.
class ClipTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(ClipTiming, CallBacksOfARecordingClip) {
    const TimingCase& c = GetParam();
    engine::Player player(engine::Player::Options::fixed(c.step));
    auto trail = std::make_shared<Trail>();
    auto* director = engine::GameObject::Create("stage")->AddComponent<engine::PlayableDirector>();
    director->setExtrapolationMode(c.wrap);
    // The empty tag leaves the recorded lines without a prefix, as the table writes them. Process
    // lines appear only in cases that set frameLines.
    director->Play(
        oneClipTimeline(std::make_shared<RecordingClip>(trail, "", RecordOptions{c.frameLines}, c.caps),
                        c.start, c.duration, c.fixedLength, c.clipIn, c.timeScale));
    for (int frame = 1; frame <= c.frames; ++frame) {
        // Set before the tick, so the named frame is already held: with 5, frame 4 processes local
        // 0.25 with dt 0.25, while frame 5 processes 0.25 again with dt 0. The clip stays playing
        // and goes on being processed.
        if (frame == c.speedZeroAtFrame) director->playableGraph().GetRootPlayable(0).SetSpeed(0);
        player.tick();
    }
    EXPECT_EQ(*trail, c.expected);
}

// The case name becomes part of the test name, and GoogleTest takes only letters, digits and
// underscores there, without duplicates. Names in the table must keep to that.
INSTANTIATE_TEST_SUITE_P(Cases, ClipTiming, ::testing::ValuesIn(kTimingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// No wrap mode is set here, so this also pins Hold as the mode a new director has. The timeline is
// 1.0 long and frame 5 reaches its end; the three frames after it must not move the time, stop the
// director or undo the root's done state. Quarter steps are exact in binary, which is why the
// times can be compared with plain equality.
TEST(DirectorEnd, HoldKeepsPlayingAtTheEndWithTheRootDone) {
    engine::Player player(engine::Player::Options::fixed(0.25));
    auto trail = std::make_shared<Trail>();
    auto* director = engine::GameObject::Create("stage")->AddComponent<engine::PlayableDirector>();
    director->Play(oneClipTimeline(std::make_shared<RecordingClip>(trail), 0.5, 0.5, 0));
    for (int i = 0; i < 8; ++i) player.tick();
    EXPECT_EQ(director->state(), PlayState::Playing);
    EXPECT_EQ(director->time(), 1.0);
    EXPECT_TRUE(director->playableGraph().GetRootPlayable(0).IsDone());
}

// Frame 5 reaches the end at 1.0 and stops the director within that same step. The sixth frame
// runs on a stopped director and must neither call the listener a second time nor move the time
// from 0.
TEST(DirectorEnd, NoneStopsResetsTheTimeAndTellsItsListeners) {
    engine::Player player(engine::Player::Options::fixed(0.25));
    auto trail = std::make_shared<Trail>();
    auto* director = engine::GameObject::Create("stage")->AddComponent<engine::PlayableDirector>();
    director->setExtrapolationMode(DirectorWrapMode::None);
    int stopped = 0;
    bool doneWhenPaused = false;
    director->addStopped([&](engine::PlayableDirector*) { ++stopped; });
    // Looks at the graph from inside the pause call that the stop makes. The root must still be
    // reachable there and already be done, so that a behaviour can tell a timeline that ran out
    // from an ordinary pause.
    struct DoneProbe : engine::PlayableBehaviour {
        bool* seen;
        explicit DoneProbe(bool* s) : seen(s) {}
        // Each pause overwrites the flag, so the last one decides. The clip ends with the
        // timeline, and under None it is still playing when the stop comes, so that last pause is
        // the stop's own.
        void OnBehaviourPause(engine::Playable p, const engine::FrameData&) override {
            *seen = p.GetGraph().GetRootPlayable(0).IsDone();
        }
    };
    // Carries the pointer to the test's flag from the asset to the behaviour. The flag is a local
    // variable, so the graph must be gone before the test returns, which the IsValid check below
    // confirms.
    struct DoneClip : engine::PlayableAsset {
        bool* seen;
        explicit DoneClip(bool* s) : seen(s) {}
        engine::Playable CreatePlayable(engine::PlayableGraph g, engine::GameObject*) override {
            return engine::ScriptPlayable<DoneProbe>::Create(g, DoneProbe(seen));
        }
    };
    director->Play(oneClipTimeline(std::make_shared<DoneClip>(&doneWhenPaused), 0.5, 0.5, 0));
    for (int i = 0; i < 6; ++i) player.tick();
    EXPECT_EQ(director->state(), PlayState::Paused);
    EXPECT_EQ(director->time(), 0.0);
    // Stopping destroys the graph, unlike Pause, which keeps it for Resume.
    EXPECT_FALSE(director->playableGraph().IsValid());
    EXPECT_EQ(stopped, 1);
    EXPECT_TRUE(doneWhenPaused);
}

// The last step of a timeline that ends evaluates call-backs that may destroy the director: the
// step then reads nothing of it, and the next frames go on without it.
TEST(DirectorEnd, AClipThatDestroysItsDirectorInTheLastStepEndsItCleanly) {
    engine::Player player(engine::Player::Options::fixed(0.25));
    // Destroys the stage, and the director with it, while that director's graph is being
    // evaluated. It holds a pointer to the test's Ref because the stage is to be found at the time
    // of the call.
    struct Destroyer : engine::PlayableBehaviour {
        engine::Ref<engine::GameObject>* stage;
        explicit Destroyer(engine::Ref<engine::GameObject>* s) : stage(s) {}
        void ProcessFrame(engine::Playable p, const engine::FrameData&, engine::Object*) override {
            // The clip spans [0.25, 0.75), so its local times are 0, 0.25 and, in the final step,
            // 0.5. The threshold of 0.45 is passed in that final step alone; a value below 0.25
            // would destroy the director earlier and miss the path under test.
            if (p.GetTime() > 0.45) engine::Object::DestroyImmediate(stage->get());
        }
    };
    struct DestroyerClip : engine::PlayableAsset {
        engine::Ref<engine::GameObject>* stage;
        explicit DestroyerClip(engine::Ref<engine::GameObject>* s) : stage(s) {}
        engine::Playable CreatePlayable(engine::PlayableGraph g, engine::GameObject*) override {
            return engine::ScriptPlayable<Destroyer>::Create(g, Destroyer(stage));
        }
    };
    // Refs instead of raw pointers: they turn false once their object is destroyed, so the checks
    // after the loop can ask about objects that no longer exist.
    engine::Ref<engine::GameObject> stage(engine::GameObject::Create("stage"));
    engine::Ref<engine::PlayableDirector> director(stage->AddComponent<engine::PlayableDirector>());
    director->setExtrapolationMode(DirectorWrapMode::None);
    director->Play(oneClipTimeline(std::make_shared<DestroyerClip>(&stage), 0.25, 0.5, 0));
    // Frame 4 is the last step of the timeline; frames 5 and 6 show that the player goes on
    // without the director.
    for (int i = 0; i < 6; ++i) player.tick();
    EXPECT_FALSE(stage);
    EXPECT_FALSE(director);
}

// Five frames make four steps, since the first evaluation is at time 0. At time scale 0.5, game
// time gets 4 * 0.125 = 0.5, unscaled time 4 * 0.25 = 1.0, and the manual director stays at 0
// until it is evaluated by hand.
TEST(DirectorClock, ScaledUnscaledAndManualTime) {
    engine::Player player(engine::Player::Options::fixed(0.25));
    engine::Time::setTimeScale(0.5f);
    auto trail = std::make_shared<Trail>();
    // The timelines are 5 long, far beyond the time reached here, so the wrap mode has no part in
    // the results. The trail only serves to build the clips and is not checked.
    auto make = [&](engine::DirectorUpdateMode mode) {
        auto* d = engine::GameObject::Create("stage")->AddComponent<engine::PlayableDirector>();
        d->setTimeUpdateMode(mode);
        d->Play(oneClipTimeline(std::make_shared<RecordingClip>(trail), 0, 5, 0));
        return d;
    };
    auto* game = make(engine::DirectorUpdateMode::GameTime);
    auto* unscaled = make(engine::DirectorUpdateMode::UnscaledGameTime);
    auto* manual = make(engine::DirectorUpdateMode::Manual);
    for (int i = 0; i < 5; ++i) player.tick();
    EXPECT_DOUBLE_EQ(game->time(), 0.5);
    EXPECT_DOUBLE_EQ(unscaled->time(), 1.0);
    EXPECT_DOUBLE_EQ(manual->time(), 0.0);
    manual->setTime(2.0);
    // Evaluates at the time just set, without adding a step: the clock reads 2.0 afterwards, not
    // 2.25.
    manual->Evaluate();
    EXPECT_DOUBLE_EQ(manual->time(), 2.0);
}

// A seek compares the clips active before it with those active after it, leaves the first and
// enters the second. Setting 2.5 and ticking evaluates at 2.75: a is paused at its last local time
// 0 and c enters at 2.75 - 2.0 = 0.75. Going back to 0.5 evaluates at 0.75, where a enters at
// 0.75.
TEST(DirectorSeek, ASeekComparesTheClipsBeforeAndAfterOnly) {
    engine::Player player(engine::Player::Options::fixed(0.25));
    auto trail = std::make_shared<Trail>();
    auto timeline = std::make_shared<engine::TimelineAsset>();
    auto track = std::make_shared<engine::TrackAsset>();
    track->AddClip(std::make_shared<RecordingClip>(trail, "a"), 0.0, 1.0);
    track->AddClip(std::make_shared<RecordingClip>(trail, "b"), 1.0, 1.0);
    track->AddClip(std::make_shared<RecordingClip>(trail, "c"), 2.0, 1.0);
    timeline->AddTrack(track);
    auto* director = engine::GameObject::Create("stage")->AddComponent<engine::PlayableDirector>();
    director->Play(timeline);
    player.tick();
    director->setTime(2.5);  // jumps over b: it is neither played nor paused
    player.tick();
    director->setTime(0.5);
    player.tick();
    // A set time is where the next step starts from.
    EXPECT_EQ(*trail, (Trail{"a play 1 0", "a pause 2 Paused 0", "c play 2 0.75", "c pause 3 Paused 0.75",
                             "a play 3 0.75"}));
}

// Pause and Resume call the nodes at once, not in the next tick, and the recorded frame numbers
// show it: the pause carries frame 2, the last one run, and the play carries frame 3, the paused
// one. The node resumes at local 0.25, and the tick after that moves the director to 0.5.
TEST(DirectorPause, PauseAndResumeReachThePlayingNodes) {
    engine::Player player(engine::Player::Options::fixed(0.25));
    auto trail = std::make_shared<Trail>();
    auto* director = engine::GameObject::Create("stage")->AddComponent<engine::PlayableDirector>();
    director->Play(oneClipTimeline(std::make_shared<RecordingClip>(trail), 0, 2, 0));
    player.tick();
    player.tick();
    director->Pause();
    player.tick();  // paused: the time stays
    EXPECT_EQ(director->time(), 0.25);
    director->Resume();
    player.tick();
    EXPECT_EQ(*trail, (Trail{"play 1 0", "pause 2 Paused 0.25", "play 3 0.25"}));
    EXPECT_EQ(director->time(), 0.5);
}

// Pins the full order of calls over four frames at t = 0, 0.25, 0.5 and 0.75. Clips enter and
// leave before the mixer is prepared, so a mixer already sees the frame's set of clips. The
// mixer's play carries frame 0 because Play makes that call before the first tick. At the stop
// only the mixer is paused, as the clip was paused in frame 3.
TEST(CallBackOrder, CreateStartPlayPrepareProcessPauseStopDestroy) {
    engine::Player player(engine::Player::Options::fixed(0.25));
    auto trail = std::make_shared<Trail>();
    RecordOptions all{true, true};
    auto timeline = std::make_shared<engine::TimelineAsset>();
    // The fixed length of 0.75 lets the clip leave at 0.5, one frame ahead of the end, so its
    // pause and the stop's calls can be told apart.
    timeline->durationMode = engine::TimelineAsset::DurationMode::FixedLength;
    timeline->fixedDuration = 0.75;
    auto track = std::make_shared<RecordingTrack>(trail, "mixer", all);
    track->AddClip(std::make_shared<RecordingClip>(trail, "clip", all), 0.25, 0.25);
    timeline->AddTrack(track);
    auto* director = engine::GameObject::Create("stage")->AddComponent<engine::PlayableDirector>();
    director->setExtrapolationMode(DirectorWrapMode::None);
    director->Play(timeline);
    for (int i = 0; i < 4; ++i) player.tick();
    EXPECT_EQ(*trail, (Trail{
                          "mixer create",
                          "clip create",  // the mixer first
                          "mixer start",
                          "clip start",
                          "mixer play 0 0",  // Play
                          "mixer prepare 1",
                          "mixer process 1 0 dt 0",  // t = 0
                          "clip play 2 0",
                          "mixer prepare 2",
                          "clip prepare 2",  // t = 0.25
                          "mixer process 2 0 dt 0.25",
                          "clip process 2 0 dt 0.25",  //
                          "clip pause 3 Paused 0",
                          "mixer prepare 3",            // t = 0.5
                          "mixer process 3 0 dt 0.25",  //
                          "mixer prepare 4",
                          "mixer process 4 0 dt 0.25",  // the end
                          "mixer pause 4 Playing 0",
                          "mixer stop",
                          "clip stop",  //
                          "mixer destroy",
                          "clip destroy",  //
                      }));
}

// Muting acts when the graph is built, not in the list of outputs: GetOutputTracks still names
// muted tracks, while no clip of theirs is played. A muted group silences its children although
// their own flag is unset. Groups themselves are not listed, and a parent track comes before its
// sub-tracks.
TEST(Tracks, MutedTracksAndGroupsAreLeftOutOfTheGraph) {
    engine::Player player(engine::Player::Options::fixed(0.25));
    auto trail = std::make_shared<Trail>();
    auto timeline = std::make_shared<engine::TimelineAsset>();
    // Returns the track so that a caller can mute it or hang children under it after it has been
    // added.
    auto add = [&](engine::TrackAsset& to, const std::string& tag) {
        auto t = std::make_shared<engine::TrackAsset>();
        t->name = tag;
        t->AddClip(std::make_shared<RecordingClip>(trail, tag), 0, 1);
        to.AddChild(t);
        return t;
    };
    auto group = std::make_shared<engine::GroupTrack>();
    auto mutedGroup = std::make_shared<engine::GroupTrack>();
    mutedGroup->muted = true;
    timeline->AddTrack(group);
    timeline->AddTrack(mutedGroup);
    add(*group, "kept");
    add(*group, "muted")->muted = true;
    add(*mutedGroup, "in muted group");
    // A track with a clip of its own and a child track as well: both must play, so having children
    // does not turn a track into a mere group.
    auto parent = add(*group, "parent");
    add(*parent, "sub-track");
    std::vector<std::string> outputs;
    for (auto* t : timeline->GetOutputTracks()) outputs.push_back(t->name);
    EXPECT_EQ(outputs, (std::vector<std::string>{"kept", "muted", "parent", "sub-track", "in muted group"}));
    auto* director = engine::GameObject::Create("stage")->AddComponent<engine::PlayableDirector>();
    director->Play(timeline);
    player.tick();
    EXPECT_EQ(*trail, (Trail{"kept play 1 0", "parent play 1 0", "sub-track play 1 0"}));
}

// The control track: a nested director follows the parent's clock, clip-in and time scale inside the
// clip, and its object is active only there.
struct NestedCase {
    const char* name;
    double clipIn, timeScale;
    std::vector<std::string> expected;
};

void PrintTo(const NestedCase& c, std::ostream* os) {
    *os << c.name;
}

class NestedControl : public ::testing::TestWithParam<NestedCase> {};

// The control clip spans [1, 3) of the parent, frames 5 to 12, and the nested director must run on
// the clip's local time within it. The nested timeline is 4 long; even at time scale 2 the largest
// local time inside the clip is 3.5, so its own end is not reached.
TEST_P(NestedControl, NestedDirectorFollowsTheControlClip) {
    const NestedCase& c = GetParam();
    engine::Player player(engine::Player::Options::fixed(0.25));
    auto trail = std::make_shared<Trail>();

    auto* stage = engine::GameObject::Create("Stage");
    auto* child = engine::GameObject::Create("Child");
    child->transform()->SetParent(stage->transform());
    // Starts inactive, so the activation in frame 5 is the control clip's doing. The nested
    // director gets an asset but no Play call: the control clip has to start it.
    child->SetActive(false);
    auto* nested = child->AddComponent<engine::PlayableDirector>();
    nested->setPlayableAsset(
        oneClipTimeline(std::make_shared<RecordingClip>(trail, "nested"), 1.0, 0.5, 4.0));

    auto timeline = std::make_shared<engine::TimelineAsset>();
    // The asset names its object through an exposed name, and the default reference resolves that
    // name to the child under the director's object. The two strings "child" must match.
    timeline->defaultReferences["child"] = "Child";
    auto control = std::make_shared<engine::ControlPlayableAsset>();
    control->sourceGameObject.exposedName = "child";
    auto track = std::make_shared<engine::ControlTrack>();
    engine::TimelineClip* clip = track->AddClip(control, 1.0, 2.0);
    clip->clipIn = c.clipIn;
    clip->timeScale = c.timeScale;
    timeline->AddTrack(track);
    timeline->durationMode = engine::TimelineAsset::DurationMode::FixedLength;
    timeline->fixedDuration = 5;

    auto* director = stage->AddComponent<engine::PlayableDirector>();
    director->Play(timeline);
    std::vector<std::string> activity;
    for (int frame = 1; frame <= 14; ++frame) {
        player.tick();
        bool active = child->activeSelf();
        // Notes a frame only when the state differs from the last noted one, read from that
        // entry's final character. The first frame is noted regardless, and the empty check must
        // come first since back() needs an entry.
        if (activity.empty() || (activity.back().back() == '1') != active)
            activity.push_back(std::to_string(frame) + (active ? " 1" : " 0"));
    }
    EXPECT_EQ(*trail, c.expected);
    EXPECT_EQ(activity, (std::vector<std::string>{"1 0", "5 1", "13 0"}));  // inside [1, 3) only
    EXPECT_EQ(nested->timeUpdateMode(), engine::DirectorUpdateMode::Manual);
    // Frame 14 is at t = 3.25 and the parent runs to 5, so the nested graph is already gone when
    // its clip is left, not when the parent stops.
    EXPECT_EQ(nested->state(), PlayState::Paused);
    EXPECT_FALSE(nested->playableGraph().IsValid());
}

// With clipIn 0.5, local 1 falls at t = 1.5 (frame 7) and local 1.5 at t = 2 (frame 9). At time
// scale 2, local 1 is also at t = 1.5, but 1.5 follows at t = 1.75 (frame 8), so the nested clip
// is seen once and pauses at local 0. Without either, the span is t = 2 to 2.5, frames 9 to 11.
const NestedCase kNestedCases[] = {
    // local = clipIn + (t - 1) * timeScale; the nested clip spans local [1, 1.5)
    {"ClipInHalf", 0.5, 1, {"nested play 7 0", "nested pause 9 Paused 0.25"}},
    {"TimeScaleTwo", 0.0, 2, {"nested play 7 0", "nested pause 8 Paused 0"}},
    {"Plain", 0.0, 1, {"nested play 9 0", "nested pause 11 Paused 0.25"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, NestedControl, ::testing::ValuesIn(kNestedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Stop comes while the control clip, over [0, 2), is still active. The child's return to inactive
// therefore comes from the graph's end, not from leaving the clip. The child has no director, so
// activation works without one.
TEST(NestedControlLife, TheControlledObjectGetsItsStateBackWhenTheGraphGoes) {
    engine::Player player(engine::Player::Options::fixed(0.25));
    auto* stage = engine::GameObject::Create("Stage");
    auto* child = engine::GameObject::Create("Child");
    child->transform()->SetParent(stage->transform());
    child->SetActive(false);
    auto timeline = std::make_shared<engine::TimelineAsset>();
    timeline->defaultReferences["child"] = "Child";
    auto control = std::make_shared<engine::ControlPlayableAsset>();
    control->sourceGameObject.exposedName = "child";
    auto track = std::make_shared<engine::ControlTrack>();
    track->AddClip(control, 0.0, 2.0);
    timeline->AddTrack(track);
    auto* director = stage->AddComponent<engine::PlayableDirector>();
    director->Play(timeline);
    player.tick();
    EXPECT_TRUE(child->activeSelf());
    director->Stop();
    EXPECT_FALSE(child->activeSelf());
}

TEST(NestedControlLife, ATemplateIsInstantiatedForTheGraphAndItsDirectorDriven) {
    engine::Player player(engine::Player::Options::fixed(0.25));
    auto trail = std::make_shared<Trail>();
    auto* templ = engine::GameObject::CreateIn(nullptr, "Splash");  // a template: in no scene
    auto* nested = templ->AddComponent<engine::PlayableDirector>();
    nested->setPlayableAsset(
        oneClipTimeline(std::make_shared<RecordingClip>(trail, "nested"), 0.25, 0.25, 2));
    auto* stage = engine::GameObject::Create("Stage");
    auto timeline = std::make_shared<engine::TimelineAsset>();
    timeline->defaultReferences["parent"] = ".";
    auto control = std::make_shared<engine::ControlPlayableAsset>();
    control->sourceGameObject.exposedName = "parent";
    control->prefabGameObject = templ;
    auto track = std::make_shared<engine::ControlTrack>();
    track->AddClip(control, 0.5, 1.0);
    timeline->AddTrack(track);
    auto* director = stage->AddComponent<engine::PlayableDirector>();
    director->Play(timeline);
    // Play builds the graph at once, so the instance exists before any tick. The check is an
    // ASSERT because the next line reads child 0.
    ASSERT_EQ(stage->transform()->childCount(), 1);
    engine::GameObject* instance = stage->transform()->GetChild(0)->gameObject();
    // The control clip ends at 1.5, reached in frame 7, so eight frames are enough to see the
    // instance switched off again.
    for (int i = 0; i < 8; ++i) player.tick();
    EXPECT_EQ(*trail, (Trail{"nested play 4 0", "nested pause 5 Paused 0"}));  // local 0.25 .. 0.5
    EXPECT_FALSE(instance->activeSelf());                                      // outside the clip again
    director->Stop();
    player.tick();  // the instance goes at the end of the frame
    EXPECT_EQ(stage->transform()->childCount(), 0);
    // Still two lines: neither the stop nor the instance's destruction may pause the nested clip a
    // second time.
    EXPECT_TRUE(trail->size() == 2u);
    EXPECT_FALSE(nested->playableGraph().IsValid());  // the template itself never played
}

}  // namespace
}  // namespace timelinetest
