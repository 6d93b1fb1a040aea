// The animation-trigger track: timeline-mode clips blended through the mixer's private graph,
// trigger clips firing once per activation (re-armed by a loop wrap, not by a seek, swallowed while
// a timeline-mode clip holds the character), detached playback restoring the Animator's speed, and
// the warnings for clips that cannot play.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "engine/timeline/Playables.h"
#include "game/timeline/AnimationTriggerTrack.h"

namespace {

using engine::LogSeverity;

// Sets up a director on Stage and an Animator on its child Boss, with frames of 0.04 s. Nothing
// plays until a test calls play(), so each test decides what the first frame sees.
class AnimationTriggerTest : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.04)};
    // Captures from before the first play, so a warning given while the graph is built is counted
    // as well.
    engine::LogCapture log;
    engine::GameObject* stage = engine::GameObject::Create("Stage");
    engine::PlayableDirector* director = stage->AddComponent<engine::PlayableDirector>();
    engine::GameObject* boss = engine::GameObject::Create("Boss");
    engine::Animator* animator = boss->AddComponent<engine::Animator>();

    // Setting a controller is itself recorded as an Animator call, so the list is cleared last and
    // tests start from an empty one.
    AnimationTriggerTest() {
        director->playOnAwake = false;
        boss->transform()->SetParent(stage->transform());
        auto c = std::make_shared<engine::AnimatorController>("boss");
        c->AddState("idle", 1, true);
        c->AddState("swim", 2, true);
        c->AddState("roar", 1);
        c->AddParameter("attack", engine::AnimatorParameterType::Trigger);
        animator->setRuntimeAnimatorController(c);
        animator->ClearCalls();
    }

    // Wraps comma-separated clip objects in a one-track timeline of fixed length and plays it.
    // With bound false the bindings entry is left out, so the track has no Animator. Without loop
    // the director holds at the end. A failed parse returns from this helper only; the calling
    // test goes on.
    void play(const std::string& clips, double length = 10, bool loop = false, bool bound = true) {
        auto t = engine::TimelineJson::Parse(
            R"({"durationMode": "fixedLength", "fixedDuration": )" + std::to_string(length) +
            (bound ? R"(, "bindings": {"Anim": "Boss"})" : "") +
            R"(, "tracks": [{"type": "AnimationTriggerTrack", "name": "Anim", "clips": [)" + clips + "]}]}");
        ASSERT_TRUE(t);
        director->setExtrapolationMode(loop ? engine::DirectorWrapMode::Loop
                                            : engine::DirectorWrapMode::Hold);
        director->Play(t);
    }
    // Gives the names from recorded calls of exactly one kind, in call order, so a test can check
    // the count and the targets together.
    std::vector<std::string> calls(const std::string& what) const {
        std::vector<std::string> out;
        for (auto& c : animator->calls())
            if (c.what == what) out.push_back(c.name);
        return out;
    }
    // Searches the playing graph depth first from its first root and returns the first mixer
    // found, or null. The casts on the null returns give the lambda a single return type, which
    // deduction needs.
    AnimationTriggerMixerBehaviour* mixer() const {
        engine::PlayableGraph g = director->playableGraph();
        std::function<AnimationTriggerMixerBehaviour*(engine::Playable)> find = [&](engine::Playable p) {
            if (!p.IsValid()) return static_cast<AnimationTriggerMixerBehaviour*>(nullptr);
            if (auto* m = p.GetBehaviour<AnimationTriggerMixerBehaviour>()) return m;
            for (int i = 0; i < p.GetInputCount(); ++i)
                if (auto* m = find(p.GetInput(i))) return m;
            return static_cast<AnimationTriggerMixerBehaviour*>(nullptr);
        };
        return find(g.GetRootPlayable(0));
    }
    void tick(int frames) {
        for (int i = 0; i < frames; ++i) player.tick();
    }
};

// A key and value without outer braces, to be spliced into an asset object next to other keys. Its
// length of 2 is the period the looping test wraps at.
const char* kSwimClip = R"("animationClip": {"name": "swim_anim", "length": 2})";

// Drives the mixer by hand, with no director, so the input weights can be set to exact values.
TEST_F(AnimationTriggerTest, TimelineClipWeightsAreNormalisedAndTheSumWeighsTheOutput) {
    struct Case {
        std::vector<float> weights;
        std::vector<float> mixed;
        float output;
    };
    // The sum becomes the output weight, capped at 1, and the inputs are divided by the sum. 0.3
    // and 0.3 give 0.5 each with output 0.6; 0.8 and 0.6 add up to 1.4, so they become about 0.571
    // and 0.429 with output 1. A lone 0.05 becomes a full input on an output of 0.05.
    const Case cases[] = {
        {{0.3f, 0.3f}, {0.5f, 0.5f}, 0.6f},
        {{0.05f, 0}, {1, 0}, 0.05f},
        {{0.8f, 0.6f}, {0.8f / 1.4f, 0.6f / 1.4f}, 1},
        {{0.00005f, 0}, {0.00005f, 0}, 0.00005f},  // below the active weight: left as it is
    };
    for (const Case& c : cases) {
        auto g = engine::PlayableGraph::Create("timeline");
        AnimationTriggerTrack track;
        std::vector<std::shared_ptr<AnimationTriggerClip>> assets;
        for (int i = 0; i < 2; ++i) {
            auto a = std::make_shared<AnimationTriggerClip>();
            a->mode = AnimationTriggerMode::Timeline;
            auto clip = std::make_shared<engine::AnimationClip>();
            clip->name = i == 0 ? "a" : "b";
            clip->length = 2;
            a->animationClip = clip;
            track.AddClip(a, i, 2);
            assets.push_back(a);
        }
        engine::Playable m = track.CreateTrackMixer(g, nullptr, 2);
        g.AddRoot(m);
        for (int i = 0; i < 2; ++i) {
            engine::Playable node = assets[i]->CreatePlayable(g, nullptr);
            // Times 0.5 and 1.5 differ so that a mixer feeding both inputs from the same node
            // would be caught.
            node.SetTime(0.5 + i);
            m.ConnectInput(i, node, c.weights[i]);
        }
        auto* b = m.GetBehaviour<AnimationTriggerMixerBehaviour>();
        // The Animator passed here stands for the track binding. The private animation graph is
        // checked only after this call because the mixer works on the bound object it receives
        // with the frame.
        b->ProcessFrame(m, engine::FrameData{}, animator);
        ASSERT_TRUE(b->animationGraph.IsValid());
        EXPECT_EQ(b->animationGraph.GetName(), "AnimationTriggerTimeline");
        for (int i = 0; i < 2; ++i) {
            EXPECT_NEAR(b->animationMixer.GetInputWeight(i), c.mixed[i], 1e-5) << c.weights[0] << " " << i;
            EXPECT_DOUBLE_EQ(b->animationInputs[i].GetTime(), 0.5 + i) << "sampled at the clip's time";
        }
        EXPECT_NEAR(b->animationOutput->GetWeight(), c.output, 1e-5);
        EXPECT_EQ(b->animationOutput->name(), "Animation Trigger Timeline");
        EXPECT_EQ(b->animationOutput->GetTarget(), animator);
        g.Destroy();
    }
}

// The clip fills the whole timeline, so it never stops being active between passes. Only the wrap
// itself can make it fire again.
TEST_F(AnimationTriggerTest, ALoopWrapReArmsATriggerButASeekBackDoesNot) {
    play(
        R"({"start": 0, "duration": 10, "asset": {"animationName": "swim", "playMethod": "CrossFade", "crossFadeTime": 0.25}})",
        10, true);
    director->setTime(9.94);
    tick(1);  // 9.94
    EXPECT_EQ(calls("CrossFade").size(), 1u);
    tick(1);  // 9.98
    tick(1);  // 0.02: wrapped in playback
    EXPECT_NEAR(director->time(), 0.02, 1e-6);
    EXPECT_EQ(calls("CrossFade").size(), 2u) << "fires again in the new pass";
    tick(1);
    // Time drops here just as it does in a wrap, yet the count has to stay at 2: the mixer must
    // tell a seek from playback running round the end.
    director->setTime(0.01);  // back by a seek
    tick(2);
    EXPECT_EQ(calls("CrossFade").size(), 2u);
    // The frame after the seek plays 9.9 and the next four play 9.94, 9.98, 0.02 and 0.06. The one
    // new cross-fade therefore belongs to the wrap, not to the seek.
    director->setTime(9.9);  // forward by a seek, then round the end again
    tick(1);
    tick(4);
    EXPECT_EQ(calls("CrossFade").size(), 3u);
    EXPECT_EQ(animator->GetNextAnimatorStateInfo(0).name, "swim");
}

// The first trigger starts at 0.5, while the timeline-mode clip holds the character until 1, and
// lasts until 2. It must not fire late when the hold ends; the separate clip at 3 shows that
// triggers still work afterwards.
TEST_F(AnimationTriggerTest, TriggersStartingUnderATimelineClipAreSwallowedUntilTheyPlayAgain) {
    play(
        std::string(R"({"start": 0, "duration": 1, "asset": {"mode": "Timeline", )") + kSwimClip + "}}," +
        R"({"start": 0.5, "duration": 1.5, "asset": {"animationName": "attack", "playMethod": "Trigger"}},)" +
        R"({"start": 3, "duration": 1, "asset": {"animationName": "attack", "playMethod": "Trigger"}})");
    tick(40);  // 1.6 s: the timeline clip ended while the trigger clip still plays
    EXPECT_TRUE(calls("SetTrigger").empty());
    AnimationTriggerMixerBehaviour* m = mixer();
    ASSERT_NE(m, nullptr);
    // Consumed without a SetTrigger call means the activation was used up, not merely postponed.
    EXPECT_TRUE(m->clips[1].consumed);
    EXPECT_FLOAT_EQ(m->animationOutput->GetWeight(), 0) << "released once nothing holds the character";
    tick(40);  // 3.2 s: a trigger clip with nothing holding the character
    EXPECT_EQ(calls("SetTrigger"), std::vector<std::string>{"attack"});
    EXPECT_TRUE(animator->IsTriggerSet("attack"));
}

// The clip's speed replaces the Animator's factor rather than multiplying it: 0.75 with a time
// scale of 2 gives 2, not 1.5.
TEST_F(AnimationTriggerTest, ACrossFadeAtClipSpeedTwoHoldsTheAnimatorSpeedUntilThePlaybackStops) {
    animator->speed = 0.75f;
    play(
        R"({"start": 0.1, "duration": 0.5, "timeScale": 2, "asset": {"animationName": "roar", "playMethod": "CrossFade", "crossFadeTime": 0.3}},)"
        R"({"start": 1, "duration": 0.5, "asset": {"animationName": "idle"}})");
    // Four frames of 0.04 s carry the director past the first clip's start at 0.1.
    tick(4);
    EXPECT_EQ(calls("CrossFade"), std::vector<std::string>{"roar"});
    EXPECT_FLOAT_EQ(animator->speed, 2);
    auto* playback = boss->GetComponent<AnimationTriggerPlayback>();
    ASSERT_NE(playback, nullptr);
    EXPECT_TRUE(playback->restoreAnimatorSpeed);
    tick(10);  // the clip ended; the instruction runs on detached
    EXPECT_FLOAT_EQ(animator->speed, 2);
    tick(15);  // the next trigger replaces it: the old factor comes back first
    EXPECT_EQ(calls("Play"), std::vector<std::string>{"idle"});
    EXPECT_FLOAT_EQ(animator->speed, 1) << "the new instruction's speed";
    // Stop has to give back the 0.75 from before the first trigger. Had the second instruction
    // saved the 2 left by the first, this would read 2.
    playback->Stop();
    EXPECT_FLOAT_EQ(animator->speed, 0.75f);
}

// No mode is given, and the asset plays as a trigger: its animation runs in a graph of its own on
// Boss, starting at the clip-in of 0.4.
TEST_F(AnimationTriggerTest, ATriggerClipPlaysItsAnimationClipDetachedFromItsClipIn) {
    play(std::string(
             R"({"start": 0, "duration": 0.5, "clipIn": 0.4, "timeScale": 1.5, "asset": {"loop": true, )") +
         kSwimClip + "}}");
    tick(1);
    // Fetched after the tick because firing is what puts the component on the Animator's object;
    // the fixture does not add it.
    auto* playback = boss->GetComponent<AnimationTriggerPlayback>();
    ASSERT_NE(playback, nullptr);
    ASSERT_TRUE(playback->output());
    EXPECT_EQ(playback->graph.GetName(), "AnimationTriggerPlayback");
    EXPECT_EQ(playback->output()->name(), "Animation Trigger");
    ASSERT_EQ(playback->output()->lastSamples().size(), 1u);
    EXPECT_EQ(playback->output()->lastSamples()[0].clip, "swim_anim");
    EXPECT_NEAR(playback->output()->lastSamples()[0].time, 0.4, 1e-6);
    // The timeline clip lasts only 0.5 s, so its node could not supply these times. 50 frames of
    // 0.04 s at speed 1.5 add 3 to the 0.4, and 3.4 wraps at length 2 to 1.4.
    tick(50);  // 2 s on: it runs on its own, looping, at 1.5 times
    EXPECT_NEAR(playback->output()->lastSamples()[0].time, std::fmod(0.4 + 50 * 0.04 * 1.5, 2.0), 1e-4);
}

TEST_F(AnimationTriggerTest, ClipsThatCannotPlayWarnOnceAndAnUnboundTrackDoesNothing) {
    play(
        R"({"start": 0, "duration": 0.2, "displayName": "old", "asset": {"animationClip": {"name": "legacy", "legacy": true}}},)"
        R"({"start": 0.3, "duration": 0.2, "displayName": "empty", "asset": {}},)"
        R"({"start": 0.6, "duration": 0.2, "displayName": "old", "asset": {"animationClip": {"name": "legacy", "legacy": true}}})",
        1, true);
    // 60 frames cover about 2.4 s of a looping 1 s timeline, so each clip comes up at least twice.
    // Two clips share the name and the message of "old", so the count of 2 shows that the warning
    // is remembered per clip, not per text or per pass.
    tick(60);  // more than two passes
    EXPECT_EQ(
        log.count(LogSeverity::Warning, "Animation trigger clip 'old' needs a non-legacy animation clip"), 2u)
        << "once for each of the two clips";
    EXPECT_EQ(log.count(LogSeverity::Warning,
                        "Animation trigger clip 'empty' has neither an animation clip nor an "
                        "animation-state instruction and was skipped"),
              1u);
    // Both outcomes are accepted: no playback component at all, or one that has no output.
    auto* playback = boss->GetComponent<AnimationTriggerPlayback>();
    EXPECT_TRUE(!playback || !playback->output()) << "the legacy clip never plays";

    director->Stop();
    animator->ClearCalls();
    // The last argument leaves out the binding. The mixer still exists in the graph, but without
    // an Animator it sends no calls and builds no animation graph.
    play(R"({"start": 0, "duration": 1, "asset": {"animationName": "swim"}})", 2, false, false);
    tick(10);
    EXPECT_TRUE(animator->calls().empty());
    ASSERT_NE(mixer(), nullptr);
    EXPECT_FALSE(mixer()->animationGraph.IsValid());
}

TEST_F(AnimationTriggerTest, EachPlayMethodSendsItsInstructionAfterAnyControllerSwap) {
    struct Case {
        const char* asset;
        std::vector<std::string> calls;
    };
    // The value is the fade time for CrossFade, 1 for SetTrigger and 0 for Play. "dive" exists
    // only in the controller the clip brings along, so playing it before the swap would ask the
    // old controller for a state it lacks.
    const Case cases[] = {
        {R"({"animationName": "roar"})", {"Play roar layer -1 value 0"}},
        {R"({"animationName": "roar", "playMethod": "CrossFade", "crossFadeTime": 0.5})",
         {"CrossFade roar layer -1 value 0.5"}},
        {R"({"animationName": "attack", "playMethod": "Trigger"})", {"SetTrigger attack layer -1 value 1"}},
        {R"({"animationName": "dive", "controller": {"name": "boss2", "layers": [{"states": [{"name": "dive"}]}]}})",
         {"SetController boss2 layer -1 value 0", "Play dive layer -1 value 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asset);
        // Stopping comes before clearing, so anything the end of the previous case sends to the
        // Animator is not counted in this one.
        director->Stop();
        animator->ClearCalls();
        play(std::string(R"({"start": 0.1, "duration": 0.5, "asset": )") + c.asset + "}", 1);
        tick(5);
        std::vector<std::string> got;
        for (auto& call : animator->calls()) got.push_back(call.text());
        EXPECT_EQ(got, c.calls);
    }
}

// A clip reports a finite length only in timeline mode with an animation clip, and looping does
// not change that length. Triggers are unbounded even when they have an animation clip. Looping
// raises the capability value by one in either mode, from 30 to 31 and from 12 to 13.
TEST_F(AnimationTriggerTest, ClipCapabilitiesAndLengthFollowTheMode) {
    struct Case {
        AnimationTriggerMode mode;
        bool loop, withClip;
        unsigned caps;
        double duration;
    };
    const double none = std::numeric_limits<double>::infinity();
    const Case cases[] = {{AnimationTriggerMode::Timeline, false, true, 30, 2},
                          {AnimationTriggerMode::Timeline, true, true, 31, 2},
                          {AnimationTriggerMode::Timeline, false, false, 30, none},
                          {AnimationTriggerMode::Trigger, false, true, 12, none},
                          {AnimationTriggerMode::Trigger, true, false, 13, none}};
    for (const Case& c : cases) {
        AnimationTriggerClip a;
        a.mode = c.mode;
        a.loop = c.loop;
        if (c.withClip) {
            auto clip = std::make_shared<engine::AnimationClip>();
            clip->length = 2;
            a.animationClip = clip;
        }
        EXPECT_EQ(a.clipCaps(), c.caps);
        EXPECT_EQ(a.duration(), c.duration);
        // Set on the template, not on the node, to show that CreatePlayable carries the template's
        // fields into the behaviour it makes.
        a.templ.animationName = "swim";
        auto g = engine::PlayableGraph::Create("caps");
        auto* b = a.CreatePlayable(g, nullptr).GetBehaviour<AnimationTriggerBehaviour>();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->animationName, "swim") << "from the template";
        // True for the fourth row alone, the one trigger that has an animation clip; in timeline
        // mode the clip goes through the mixer instead.
        EXPECT_EQ(b->useAnimationClipForTrigger, c.mode == AnimationTriggerMode::Trigger && c.withClip);
        g.Destroy();
    }
}

}  // namespace
