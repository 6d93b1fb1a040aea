// Animation and animator clips: what they ask of the fish's clip and state components (on the
// target and its active descendants), when, and what they leave behind when they end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FishAnimTestUtil.h"
#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "game/fishanim/AnimDirector.h"

namespace fishanim_test {
namespace {

using namespace Fishing::FishAnim;

// Wraps a plain string in the parameter object that clip records hold for names. Only the value is
// set, so everything else in the parameter keeps its default.
std::shared_ptr<StringDataParam> Name(std::string value) {
    auto p = std::make_shared<StringDataParam>();
    p->value = std::move(value);
    return p;
}

// The tests find the clip again through stages.at("A") and then the first track's first clip, so
// the stage name and this nesting have to stay as they are.
std::shared_ptr<Stage> OneClipStage(ClipPtr clip) {
    auto s = std::make_shared<Stage>();
    s->name = "A";
    auto t = std::make_shared<Track>();
    t->clips.push_back(std::move(clip));
    s->tracks.push_back(t);
    return s;
}

// Fills the model by hand instead of through LoadFromBytes, so both the ordered list and the
// dictionary by name must get the stage. They share one Stage object, as they do after a
// conversion.
std::unique_ptr<AnimData> OneStage(ClipPtr clip) {
    auto data = std::make_unique<AnimData>();
    auto s = OneClipStage(std::move(clip));
    data->stagesDic[s->name] = s;
    data->stages.push_back(s);
    return data;
}

// The type is set by hand because no converter runs here. The start time keeps its default, and
// the tests rely on a first update of 0.1 s being enough to start the clip.
std::shared_ptr<AnimatorClip> AnimatorAt(float duration, std::string state, std::string asset = "fish") {
    auto c = std::make_shared<AnimatorClip>();
    c->type = ClipType::Animator;
    c->duration = duration;
    c->asset = std::move(asset);
    c->stateName = Name(std::move(state));
    c->blendInDuration = 0.5f;  // not used by animator clips
    return c;
}

// Makes a new controller on each call, so the three animators of a fish do not share one. "swim"
// is the state the clips ask for.
std::shared_ptr<engine::AnimatorController> SwimController() {
    auto c = std::make_shared<engine::AnimatorController>("fish");
    c->AddState("idle", 1, true);
    c->AddState("swim", 2, true);
    return c;
}

// A hidden fish with an animator, a shown child with one and a hidden child with one.
struct AnimatorFish {
    // Members are initialised in the order they are declared, so the fish has to stand before the
    // animator that is added to it.
    engine::GameObject* fish = engine::GameObject::Create("fish");
    engine::Animator* own = fish->AddComponent<engine::Animator>();
    engine::Animator* child = nullptr;
    engine::Animator* hiddenChild = nullptr;
    AnimatorFish() {
        auto* fin = engine::GameObject::Create("fin");
        fin->transform()->SetParent(fish->transform(), false);
        child = fin->AddComponent<engine::Animator>();
        auto* tail = engine::GameObject::Create("tail");
        tail->transform()->SetParent(fish->transform(), false);
        hiddenChild = tail->AddComponent<engine::Animator>();
        // The tail is switched off itself, so it stays hidden when the fish is shown. The fin is
        // only hidden through its parent and appears together with it.
        tail->SetActive(false);
        for (auto* a : {own, child, hiddenChild}) a->setRuntimeAnimatorController(SwimController());
        fish->SetActive(false);
        // Clearing comes last, so that calls recorded while the tree was set up and hidden do not
        // show. The first call a test sees is then the one caused by showing the fish.
        for (auto* a : {own, child, hiddenChild}) a->ClearCalls();
    }
};

// Turns the recorded calls into text that can be compared in order: a call with a name becomes
// "Play swim", one without stays "Disable".
std::vector<std::string> Whats(const engine::Animator& a) {
    std::vector<std::string> out;
    for (const auto& c : a.calls()) out.push_back(c.what + (c.name.empty() ? "" : " " + c.name));
    return out;
}

// The expected calls on the fish's own animator follow from the table. The timed clip gives 1 + 3
// + 3 = 7 calls, the negative one adds a closing "Disable" for 8, and the clip without a state
// name leaves just the "Enable" from showing the fish.
TEST(AnimatorClip, RestartsEveryShownAnimatorIntoTheStateAndSwitchesThemOffAtItsEnd) {
    struct Case {
        const char* what;
        float duration;
        std::string state;
        bool endsInFirstStep;
        std::vector<std::string> startCalls;
    };
    // What one request to enter the state does to an animator, in order: it is switched off and on
    // again before the state is played.
    const std::vector<std::string> play = {"Disable", "Enable", "Play swim"};
    const Case cases[] = {
        {"a timed clip", 1, "swim", false, play},
        {"a negative duration ends in the step it starts", -1, "swim", true, play},
        {"no state name only shows the fish", 1, "", false, {}},
    };
    // The fixed frame of 0.25 s makes animator time exact: one tick after the start must read
    // 0.25.
    engine::Player player{engine::Player::Options::fixed(0.25)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The capture opens before the fish and the director exist, so the check for zero errors
        // at the end of the case also covers building them.
        engine::LogCapture log;
        AnimatorFish f;
        AnimDirector director("d", OneStage(AnimatorAt(c.duration, c.state)));
        // The object is registered under the name the clip has as its asset. This must happen
        // before the first update, or the clip finds no target, as in the missing-target test
        // below.
        director.MarkAssetLoaded("fish", f.fish);
        auto& stage = *director.stages.at("A");
        // 0.1 s is enough to start the clip but well short of its 1 s duration, so the timed clip
        // is still open here while the negative one has already ended.
        stage.Update(0.1f, 0);
        EXPECT_TRUE(f.fish->activeSelf());
        auto& clip = *(*(*stage.tracks)[0]->clips)[0];
        EXPECT_EQ(clip.isExited, c.endsInFirstStep);
        // Showing the fish enables its animator; then it is asked twice: once as the target, once
        // among the shown tree.
        std::vector<std::string> expectOwn = {"Enable"};
        expectOwn.insert(expectOwn.end(), c.startCalls.begin(), c.startCalls.end());
        expectOwn.insert(expectOwn.end(), c.startCalls.begin(), c.startCalls.end());
        // The start asks the fish's own animator twice, but the end switches it off just once, and
        // not at all when there was no state name.
        if (c.endsInFirstStep && !c.state.empty()) expectOwn.push_back("Disable");
        EXPECT_EQ(Whats(*f.own), expectOwn);
        EXPECT_TRUE(Whats(*f.hiddenChild).empty()) << "hidden descendants are left alone";
        if (!c.state.empty() && !c.endsInFirstStep) {
            EXPECT_EQ(f.child->GetCurrentAnimatorStateInfo(0).name, "swim");
            EXPECT_TRUE(f.child->enabled());
            // The tick moves the engine's frame and with it the animator, but not the stage, which
            // only advances through its own Update.
            player.tick();
            EXPECT_FLOAT_EQ(f.child->GetCurrentAnimatorStateInfo(0).time, 0.25f) << "from the state's start";
            // Brings the stage to 0.1 + 1.0 = 1.1 s, past the clip's end at 1 s.
            stage.Update(1.0f, 0);
            EXPECT_TRUE(clip.isExited);
        }
        // Holds for the end in the first step and for the later one alike. Without a state name no
        // animator was started, so none is switched off.
        if (!c.state.empty()) {
            EXPECT_FALSE(f.own->enabled());
            EXPECT_FALSE(f.child->enabled());
        }
        // The hidden child's component was never asked for anything, so its enabled flag is as it
        // was, even though its object is inactive.
        EXPECT_TRUE(f.hiddenChild->enabled());
        EXPECT_EQ(log.count(engine::LogSeverity::Error), 0u);
    }
}

// With a target, a duration of -1 ends in the step it starts. Here nothing is registered as
// "ghost", so the clip never gets that far, and the stage that waits for it stays open too.
TEST(AnimatorClip, AMissingTargetDoesNothingAndANegativeClipThenStaysOpen) {
    engine::LogCapture log;
    AnimDirector director("d", OneStage(AnimatorAt(-1, "swim", "ghost")));
    auto& stage = *director.stages.at("A");
    // Three steps, 1.5 s in all, show that the clip does not close on a later update either.
    for (int i = 0; i < 3; ++i) stage.Update(0.5f, 0);
    EXPECT_FALSE(stage.isExited);
    EXPECT_FALSE((*(*stage.tracks)[0]->clips)[0]->isExited);
    EXPECT_GE(log.count(engine::LogSeverity::Error), 1u) << "the lookup names the missing asset";
}

TEST(AnimatorClip, BuiltFromItsRecordOrFailingWithoutAStateName) {
    engine::LogCapture log;
    AnimDirector director("d", OneStage(AnimatorAt(1, "swim")));
    auto& clips = *(*director.stages.at("A")->tracks)[0]->clips;
    ASSERT_EQ(clips.size(), 1u);
    // The director turns the record into a playable clip of its own type. The cast gives null for
    // any other type, so the assertion below guards the reads that follow.
    auto* clip = dynamic_cast<AnimAnimatorClip*>(clips[0].get());
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->stateName, "swim");
    EXPECT_EQ(log.count(engine::LogSeverity::Error), 0u);

    // A null name parameter is not the same as an empty name. The empty one is accepted and only
    // shows the fish, as in the first test, while null makes the director's constructor throw.
    auto nameless = AnimatorAt(1, "swim");
    nameless->stateName = nullptr;
    EXPECT_THROW(AnimDirector("d", OneStage(nameless)), AnimDataError);

    // From a document as the build writes it.
    auto data = std::make_unique<AnimData>();
    // The same path from the serialised form: clip type 3 selects the animator clip, its start of
    // 0.5 becomes startTime, and the text in the nested value becomes the state name.
    data->LoadFromBytes(Doc(R"({"assets": [{"name": "fish", "path": "fish/shark.prefab"}],
        "stages": [{"name": "A", "assets": ["fish"], "tracks": [{"name": "t", "clips": [
          {"name": "c", "start": 0.5, "duration": 1, "type": 3,
           "animatorClip": {"asset": "fish", "stateName": {"dataParam": {}, "value": "bite"}}}]}]}],
        "setting": {"fishId": "1", "projectName": "Shark", "version": 1}})"),
                        "QK_1.bytes");
    AnimDirector fromDoc("d", std::move(data));
    auto* built = dynamic_cast<AnimAnimatorClip*>((*(*fromDoc.stages.at("A")->tracks)[0]->clips)[0].get());
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->stateName, "bite");
    EXPECT_FLOAT_EQ(built->startTime, 0.5f);
}

// Passes the blend times on unchanged, negative ones included, so the tests can see how playback
// treats them.
std::shared_ptr<AnimationClip> AnimationAt(float duration, float blendIn, float blendOut) {
    auto c = std::make_shared<AnimationClip>();
    c->type = ClipType::Animation;
    c->duration = duration;
    c->asset = "fish";
    c->clipName = Name("Bite");
    c->blendInDuration = blendIn;
    c->blendOutDuration = blendOut;
    return c;
}

// The weight of "Bite" is read twice, right after the clip starts and one engine frame later. With
// a blend-in of 0.5 s and a frame of 0.25 s it goes from 0 to 0.25 / 0.5 = 0.5. Without a fade it
// is 1 both times.
TEST(AnimationClip, CrossFadesOverItsBlendInAndStopsAtItsEndUnlessItBlendsOut) {
    struct Case {
        const char* what;
        float duration, blendIn, blendOut;
        float weightAfterStart, weightAfterFrame;
        bool playingAfterEnd;
    };
    const Case cases[] = {
        {"fades in over 0.5 s", 1, 0.5f, 0, 0, 0.5f, false},
        {"no blend-in swaps at once", 1, 0, 0, 1, 1, false},
        {"a negative blend-in counts as none", 1, -2, 0, 1, 1, false},
        {"a positive blend-out leaves it playing", 1, 0, 0.3f, 1, 1, true},
    };
    engine::Player player{engine::Player::Options::fixed(0.25)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::LogCapture log;
        auto* fish = engine::GameObject::Create("fish");
        auto* anim = fish->AddComponent<engine::Animation>();
        // Looping keeps a motion from finishing by itself, so what IsPlaying reports at the end of
        // the case comes from the clip's end.
        anim->wrapMode = engine::WrapMode::Loop;
        anim->AddClip("Swim", 1);
        anim->AddClip("Bite", 1);
        // Something has to be playing already for the new motion to fade in over.
        anim->Play("Swim");
        AnimDirector director("d", OneStage(AnimationAt(c.duration, c.blendIn, c.blendOut)));
        director.MarkAssetLoaded("fish", fish);
        auto& stage = *director.stages.at("A");
        // No engine frame has run since the clip started, so a fade has made no progress yet,
        // while a start without one already has full weight.
        stage.Update(0.1f, 0);
        ASSERT_TRUE(anim->IsPlaying("Bite"));
        EXPECT_FLOAT_EQ(anim->GetState("Bite")->weight, c.weightAfterStart);
        player.tick();
        EXPECT_FLOAT_EQ(anim->GetState("Bite")->weight, c.weightAfterFrame);
        // The stage is now at 1.1 s, past the 1 s duration. The clip has exited in every case, but
        // a positive blend-out leaves the motion running.
        stage.Update(1.0f, 0);
        EXPECT_TRUE((*(*stage.tracks)[0]->clips)[0]->isExited);
        EXPECT_EQ(anim->IsPlaying("Bite"), c.playingAfterEnd);
    }
}

// Start and stop both happen inside the single Update, so the motion is no longer playing when it
// returns. Ending the clip does not hide the fish.
TEST(AnimationClip, ANegativeDurationStartsAndStopsInOneStep) {
    engine::LogCapture log;
    engine::Player player{engine::Player::Options::fixed(0.25)};
    auto* fish = engine::GameObject::Create("fish");
    auto* anim = fish->AddComponent<engine::Animation>();
    anim->AddClip("Bite", 1);
    AnimDirector director("d", OneStage(AnimationAt(-1, 0, 0)));
    director.MarkAssetLoaded("fish", fish);
    director.stages.at("A")->Update(0.1f, 0);
    EXPECT_FALSE(anim->IsPlaying("Bite"));
    EXPECT_TRUE(fish->activeSelf());
}

}  // namespace
}  // namespace fishanim_test
