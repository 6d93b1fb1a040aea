// Effect tracks: effect clips that hand their object to the staged player's clock, effect-control
// clips that keep it on inside the clip, and how the two meet on one object.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/timeline/Playables.h"
#include "game/timeline/FxTrack.h"
#include "game/timeline/TimelineManager.h"

namespace RAZoro::Timeline {
namespace {

// The count tells an object that stayed on from one switched off and on again within a single
// tick. After the tick the active flag reads the same in both cases, but onEnable has run once
// more.
struct EnableCounter : engine::Behaviour {
    int enables = 0;
    void onEnable() override { ++enables; }
};

class FxTest : public ::testing::Test {
protected:
    // One tick is 0.25 s, and the timeline reads 0 in the first tick after play(). A time t
    // therefore falls in frame 1 + t / 0.25: 0.5 s is frame 3 and 1.0 s is frame 5.
    engine::Player player{engine::Player::Options::fixed(0.25)};
    engine::GameObject* stage = engine::GameObject::Create("Stage");
    engine::PlayableDirector* director = stage->AddComponent<engine::PlayableDirector>();
    // Must stay declared after stage: members are initialised in order of declaration, and child()
    // reads stage to set the parent.
    engine::GameObject* glow = child("Glow");

    // Children start switched off, so the first activation by a clip is a change that watch() can
    // see.
    engine::GameObject* child(const std::string& name) {
        auto* go = engine::GameObject::Create(name);
        go->transform()->SetParent(stage->transform());
        go->SetActive(false);
        return go;
    }
    // Tracks in the JSON form, with "glow" naming the Glow object.
    void play(const std::string& tracks, double length = 10) {
        // The fixed length keeps the timeline running after its last clip, so a test can watch
        // what happens long after a clip's end. Tests that need the end or the loop point early
        // pass a shorter length.
        auto timeline = engine::TimelineJson::Parse(
            R"({"references": {"glow": "Glow", "other": "Other"}, "durationMode": "fixedLength", "fixedDuration": )" +
            std::to_string(length) + R"(, "tracks": [)" + tracks + "]}");
        // A fatal assertion leaves just the function it stands in, which has to return void; the
        // test that called play() goes on after it.
        ASSERT_TRUE(timeline);
        director->Play(timeline);
    }
    // The frames at which the glow's active flag changed, as "frame on|off".
    std::vector<std::string> watch(int frames) {
        std::vector<std::string> changes;
        // Read before the first tick, so a change made by that tick is reported as frame 1. Frames
        // count from 1 again in each call: a second watch() continues the run but not the
        // numbering.
        bool was = glow->activeSelf();
        for (int f = 1; f <= frames; ++f) {
            player.tick();
            if (glow->activeSelf() != was)
                changes.push_back(std::to_string(f) + (glow->activeSelf() ? " on" : " off"));
            was = glow->activeSelf();
        }
        return changes;
    }
};

const char* kFxClip =
    R"({"type": "FxTrack", "clips": [{"start": 0.5, "duration": 0.5,
        "asset": {"type": "FxClip", "sourceObjectRef": "glow", "duration1": 3}}]})";

TEST_F(FxTest, AnEffectStaysOnForItsOwnTimeOnThePlayersClock) {
    // The staged player gives the effect its clock. Fourteen ticks of 0.25 bring that clock to
    // 3.5, which is the 0.5 read at the trigger plus the duration1 of 3.
    stage->AddComponent<TimelineManager>();
    play(kFxClip);
    // On at 0.5 s (frame 3) when the player clock reads 0.5; off when it reaches 3.5, long after the
    // clip ended at 1.0.
    EXPECT_EQ(watch(16), (std::vector<std::string>{"3 on", "14 off"}));
}

TEST_F(FxTest, ThePlayersClockStopsWhileItIsPaused) {
    auto* player_ = stage->AddComponent<TimelineManager>();
    play(kFxClip);
    auto first = watch(4);
    // The clip's end at 1.0 s would fall in the next tick, frame 5. The empty list for these four
    // frames shows that neither that end nor the effect's own time switches the object off
    // meanwhile.
    player_->paused = true;
    auto none = watch(4);
    player_->paused = false;
    EXPECT_EQ(first, (std::vector<std::string>{"3 on"}));
    EXPECT_TRUE(none.empty());
    // Four frames later than without the pause: frame 18, the tenth of these.
    EXPECT_EQ(watch(12), (std::vector<std::string>{"10 off"}));
}

// Twenty frames go well past frame 14, where the same clip ends its effect when a TimelineManager
// is on the stage. Without one nothing counts the effect's time, so no "off" follows.
TEST_F(FxTest, WithoutAStagedPlayerTheEffectStaysOn) {
    play(kFxClip);
    EXPECT_EQ(watch(20), (std::vector<std::string>{"3 on"}));
}

TEST_F(FxTest, ResetOnTriggerRestartsAnEffectThatIsAlreadyOn) {
    for (bool reset : {false, true}) {
        glow->SetActive(true);
        auto* counter = glow->AddComponent<EnableCounter>();
        // Taken after the component is added, since adding it to an active object may already call
        // onEnable. The difference then holds just what the clip caused.
        int before = counter->enables;
        play(std::string(R"({"type": "FxTrack", "clips": [{"start": 0.5, "duration": 0.5, "asset": {"type":
            "FxClip", "sourceObjectRef": "glow", "duration1": 3, "resetOnTrigger": )") +
             (reset ? "true" : "false") + "}}]}");
        EXPECT_TRUE(watch(4).empty());  // on all along
        // The reset is an off and on inside one tick, which watch() cannot see, so the proof is
        // the one extra onEnable in the pass with the flag set.
        EXPECT_EQ(counter->enables - before, reset ? 1 : 0) << reset;
        engine::Object::DestroyImmediate(counter);
    }
}

// The timeline of 0.5 s loops every two frames, so four frames hold two passes and the clip at 0
// is triggered twice. The name "nothing" is not among the references that play() writes, hence two
// errors, one per trigger.
TEST_F(FxTest, AMissingObjectIsReportedOnEveryTrigger) {
    director->setExtrapolationMode(engine::DirectorWrapMode::Loop);
    play(R"({"type": "FxTrack", "clips": [{"start": 0, "duration": 0.25,
            "asset": {"type": "FxClip", "sourceObjectRef": "nothing", "duration1": 1}}]})",
         0.5);
    engine::LogCapture cap;
    watch(4);
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, "节点无有效Source Game Object，请检查"), 2u);
}

// The clip covers 0.5 s up to but not including 1.0 s: on in frame 3, off in frame 5.
TEST_F(FxTest, AControlClipKeepsItsObjectOnInsideOnly) {
    play(R"({"type": "FxTrack", "clips": [{"start": 0.5, "duration": 0.5,
            "asset": {"type": "FxControlClip", "sourceObjectRef": "glow"}}]})");
    EXPECT_EQ(watch(8), (std::vector<std::string>{"3 on", "5 off"}));
}

// The effect starts in frame 4, inside the control clip, whose end in frame 5 would switch the
// object off. The effect clip holds it on past that point, and a muted track has no such say.
TEST_F(FxTest, AnEffectClipOnTheSameObjectKeepsItOnUnlessItsTrackIsMuted) {
    for (bool muted : {false, true}) {
        play(std::string(R"({"type": "FxTrack", "clips": [{"start": 0.5, "duration": 0.5,
                    "asset": {"type": "FxControlClip", "sourceObjectRef": "glow"}}]},
                {"type": "FxTrack", "muted": )") +
             (muted ? "true" : "false") + R"(, "clips": [{"start": 0.75, "duration": 1,
                    "asset": {"type": "FxClip", "sourceObjectRef": "glow", "duration1": 5}}]})");
        auto changes = watch(12);
        if (muted)
            EXPECT_EQ(changes, (std::vector<std::string>{"3 on", "5 off"}));
        else
            EXPECT_EQ(changes, (std::vector<std::string>{"3 on"}));
        // Stopping comes first because tearing down the graph may set the flag itself. Switching
        // off afterwards makes the second pass start from the same state as the first.
        director->Stop();
        glow->SetActive(false);
    }
}

TEST_F(FxTest, AControlClipGivesBackTheFirstStateWhenTheGraphGoes) {
    // The timeline ends inside the clip: the object stays on until the graph is torn down.
    director->setExtrapolationMode(engine::DirectorWrapMode::None);
    // The clip would run to 1.5 s, but the timeline ends at 1.0 s, frame 5. The "off" there is the
    // first state being given back, not the clip's own end.
    play(R"({"type": "FxTrack", "clips": [{"start": 0.5, "duration": 1,
            "asset": {"type": "FxControlClip", "sourceObjectRef": "glow"}}]})",
         1.0);
    EXPECT_EQ(watch(8), (std::vector<std::string>{"3 on", "5 off"}));
    EXPECT_EQ(director->state(), engine::PlayState::Paused);
    // An object that was on: off outside the clip, on again afterwards.
    glow->SetActive(true);
    director->setExtrapolationMode(engine::DirectorWrapMode::Hold);
    play(R"({"type": "FxTrack", "clips": [{"start": 0, "duration": 0.5,
            "asset": {"type": "FxControlClip", "sourceObjectRef": "glow"}}]})");
    EXPECT_EQ(watch(4), (std::vector<std::string>{"3 off"}));
    // The clip ended in frame 3 and left the object off. The true flag after Stop() can therefore
    // come just from the state remembered at the start.
    director->Stop();
    EXPECT_TRUE(glow->activeSelf());
}

// Clips that would switch the director's own object off and on, or directors that drive each other,
// never let the timeline move: they are refused when the graph is built, naming the track.
TEST_F(FxTest, ClipsThatLoopTheDirectorBackOntoItselfAreRefused) {
    struct Case {
        const char* name;
        std::string track;
        const char* error;
    };
    const Case cases[] = {
        {"ControlOfItsOwnObject",
         R"({"type": "ControlTrack", "name": "Drive", "clips": [{"start": 0, "duration": 0.5,
             "asset": {"type": "ControlPlayableAsset", "sourceGameObject": "me"}}]})",
         "Control track \"Drive\" of \"Stage\": a clip activates the director's own object \"Stage\"; "
         "refused"},
        {"EffectResetOfItsOwnObject",
         R"({"type": "FxTrack", "name": "Flash", "clips": [{"start": 0.5, "duration": 0.5,
             "asset": {"type": "FxClip", "sourceObjectRef": "me", "duration1": 0.25, "resetOnTrigger": true}}]})",
         "Fx track \"Flash\" of \"Stage\": a clip resets the director's own object \"Stage\"; refused"},
        {"DirectorsThatDriveEachOther",
         R"({"type": "ControlTrack", "name": "Drive", "clips": [{"start": 0, "duration": 4,
             "asset": {"type": "ControlPlayableAsset", "sourceGameObject": "other"}}]})",
         "Control track \"Drive\" of \"Stage\": the director of \"Other\" drives this one back; the cycle is "
         "refused"},
    };
    auto* other = engine::GameObject::Create("Other");
    other->transform()->SetParent(stage->transform());
    auto* otherDirector = other->AddComponent<engine::PlayableDirector>();
    // The second director must not start by itself; it matters in the last case, where the stage's
    // clip names "Other" and its own clip names the stage.
    otherDirector->playOnAwake = false;
    otherDirector->setPlayableAsset(engine::TimelineJson::Parse(
        R"({"durationMode": "fixedLength", "fixedDuration": 10, "tracks": [{"type": "ControlTrack", "name": "Back",
            "clips": [{"start": 0, "duration": 4, "asset": {"type": "ControlPlayableAsset", "sourceGameObject": "stage"}}]}]})"));
    otherDirector->SetReferenceValue("stage", stage);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::LogCapture log;
        // "me" is not in the references play() writes, so it is set by hand, and before play(),
        // because the refusal is decided while the graph is built.
        director->SetReferenceValue("me", stage);
        play(c.track);
        // The first of the eight ticks reads 0, so the time ends at 7 × 0.25 = 1.75. The single
        // error checked below also shows that the later frames do not repeat the report.
        for (int i = 0; i < 8; ++i) player.tick();
        EXPECT_EQ(log.count(engine::LogSeverity::Error, c.error), 1u);
        EXPECT_TRUE(stage->activeSelf());
        EXPECT_EQ(director->state(), engine::PlayState::Playing);
        EXPECT_NEAR(director->time(), 1.75, 1e-6) << "the timeline moves on";
        director->Stop();
    }
}

TEST(FxControlSeed, ASeedOfZeroIsDrawnAfreshAndOthersAreKept) {
    auto load = [](const std::string& seed) {
        auto t = engine::TimelineJson::Parse(R"({"tracks": [{"type": "FxTrack", "clips": [{"asset": {"type":
            "FxControlClip", "particleRandomSeed": )" +
                                             seed + "}}]}]}");
        EXPECT_TRUE(t);
        auto* clip = dynamic_cast<FxControlClip*>(t->GetOutputTracks()[0]->GetClips()[0]->asset.get());
        EXPECT_TRUE(clip);
        EXPECT_TRUE(clip->searchHierarchy);
        return clip->particleRandomSeed;
    };
    // One draw could meet the range by luck, so fifty are taken; 0 itself must not come back.
    for (int i = 0; i < 50; ++i) {
        uint32_t drawn = load("0");
        EXPECT_GE(drawn, 1u);
        EXPECT_LE(drawn, 9999u);
    }
    EXPECT_EQ(load("77"), 77u);
    // The source is static and shared by later tests in the process, so it is put back at the end.
    // With a fixed source the drawn seed is exactly what the source returns.
    auto saved = FxControlClip::seedSource;
    FxControlClip::seedSource = [] { return 4321u; };
    EXPECT_EQ(load("0"), 4321u);
    FxControlClip::seedSource = saved;
}

// Both accepted clips take the same second of the track, so an overlap is no ground for refusal;
// the type of the asset decides.
TEST(FxTrackClips, TakesEffectAndControlClipsOnly) {
    FxTrack track;
    EXPECT_TRUE(track.AddClip(std::make_shared<FxClip>(), 0, 1));
    EXPECT_TRUE(track.AddClip(std::make_shared<FxControlClip>(), 0, 1));
    EXPECT_FALSE(track.AddClip(std::make_shared<engine::PlayableAsset>(), 0, 1));
}

}  // namespace
}  // namespace RAZoro::Timeline
