// Sounds at marked frames of clip animations: mark times, crossings through loops, ping-pong and
// restarts, states found late, the script function; and the older frame-window variant.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/anim/Animation.h"
#include "game/scene/FishAniAudio.h"
#include "tests/scene/LuaHostFixture.h"

namespace {

using engine::WrapMode;
using Fishing::ASounds;
using Fishing::FishAniAudio;
using Fishing::FishAniAudioNew;
using Strings = std::vector<std::string>;

class FishSounds : public scenetest::WithLuaHost {
protected:
    // The step is 0.1 s. The first frame of a state covers the step before its time, so at 0.55 it
    // covers 0.45 to 0.55 and catches a mark at 0.5. The times in the tests below depend on this.
    FishSounds() : WithLuaHost(0.1) {}

    FishAniAudio* audio(engine::Animation* anim, std::vector<ASounds> sounds) {
        auto* go = anim->gameObject();
        // The component is added while its object is inactive, so that it starts up only at
        // SetActive(true), with _anim and mySounds already filled in.
        go->SetActive(false);
        auto* a = go->AddComponent<FishAniAudio>();
        a->_anim = anim;
        a->mySounds = std::move(sounds);
        go->SetActive(true);
        return a;
    }
    // One frame in which the components see the state at time T (the animation then moves it on,
    // and the next call sets it again).
    void at(engine::Animation* anim, const std::string& state, float T) {
        anim->GetState(state)->time = T;
        player.tick();
    }
};

TEST_F(FishSounds, MarksAreFramesAtThirtyASecond) {
    auto* anim = model({{"swim", 2, WrapMode::Loop}});
    auto* a = audio(anim, {{"swim", 7, {15, 0, -3, 45}}});
    ASSERT_EQ(a->tracks().size(), 1u);
    // A mark becomes its frame divided by 30: 15 gives 0.5 s and 45 gives 1.5 s. Negative frames
    // are raised to 0.
    EXPECT_EQ(a->tracks()[0].TriggerTimes, (std::vector<float>{0.5f, 0, 0, 1.5f}));
    anim->Play("swim");
    at(anim, "swim", 0);
    EXPECT_EQ(takeCalls(), (Strings{"sound 7", "sound 7"})) << "marks at or below frame 0 fire at the start";
    at(anim, "swim", 0.4f);
    EXPECT_EQ(takeCalls(), Strings{});
    at(anim, "swim", 0.6f);
    EXPECT_EQ(takeCalls(), Strings{"sound 7"});
    at(anim, "swim", 0.7f);
    EXPECT_EQ(takeCalls(), Strings{}) << "once per crossing";
}

TEST_F(FishSounds, EachMarkFiresOncePerCrossing) {
    struct Case {
        const char* what;
        WrapMode mode;
        float speed;
        std::vector<ASounds> sounds;
        // fired is indexed in step with times, so both lists need the same length.
        std::vector<float> times;  // the state's time in successive frames
        std::vector<Strings> fired;
    };
    // On the 1 s clip, the loop's marks 29 and 1 lie at 0.967 and 0.033, and the step from 0.95 to
    // 1.05 passes both. Ping-pong meets its mark at 0.5, 1.5 and 2.5. The clamped state has marks
    // at 0.2 and 0.8; falling from 2.0 to 0.05 passes both, and the sounds come in the order of
    // the configurations, not of the marks passed.
    const Case cases[] = {
        {"a loop wraps: the tail of the pass, then the start of the next",
         WrapMode::Loop,
         1,
         {{"s", 7, {29}}, {"s", 8, {1}}},
         {0.5f, 0.95f, 1.05f, 1.15f},
         {{}, {}, {"sound 7", "sound 8"}, {}}},
        {"ping-pong: once out and once back",
         WrapMode::PingPong,
         1,
         {{"s", 7, {15}}},
         {0, 0.3f, 0.7f, 1.2f, 1.6f, 2.3f, 2.7f},
         {{}, {}, {"sound 7"}, {}, {"sound 7"}, {}, {"sound 7"}}},
        {"a clamped state restarted near 0 moves backwards over every mark",
         WrapMode::ClampForever,
         1,
         {{"s", 7, {6}}, {"s", 8, {24}}},
         {0.1f, 0.5f, 0.9f, 2.0f, 0.05f},
         {{}, {"sound 7"}, {"sound 8"}, {}, {"sound 7", "sound 8"}}},
        {"played backwards on a loop",
         WrapMode::Loop,
         -1,
         {{"s", 7, {15}}},
         {0.9f, 0.6f, 0.4f, 0.2f},
         {{}, {}, {"sound 7"}, {}}},
        {"no sound and no marks play nothing",
         WrapMode::Loop,
         1,
         {{"s", 0, {3}}, {"s", 9, {}}},
         {0, 0.2f},
         {{}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* anim = model({{"s", 1, c.mode}});
        anim->GetState("s")->speed = c.speed;
        audio(anim, c.sounds);
        anim->Play("s");
        for (std::size_t i = 0; i < c.times.size(); ++i) {
            at(anim, "s", c.times[i]);
            EXPECT_EQ(takeCalls(), c.fired[i]) << "frame " << i << " at " << c.times[i];
        }
        // Each tick runs all live components, so a model left over would mix its sounds into the
        // next case.
        engine::Object::DestroyImmediate(anim->gameObject());
    }
}

TEST_F(FishSounds, AStateThatStopsAndPlaysAgainStartsItsMarksAfresh) {
    auto* anim = model({{"s", 1, WrapMode::Loop}, {"t", 1, WrapMode::Loop}});
    audio(anim, {{"s", 7, {0, 2}}});
    anim->Play("s");
    at(anim, "s", 0);
    EXPECT_EQ(takeCalls(), Strings{"sound 7"});
    anim->Play("t");
    at(anim, "t", 0.5f);
    EXPECT_EQ(takeCalls(), Strings{});
    // Played again: the first frame covers [t - step, t], so a mark at the very start is not lost.
    anim->Play("s");
    at(anim, "s", 0.08f);
    // The marks lie at 0 and 0.067 s. The fresh window runs from -0.02 to 0.08 and holds both;
    // going on from the last time seen, 0, would give only the second.
    EXPECT_EQ(takeCalls(), (Strings{"sound 7", "sound 7"}));
}

TEST_F(FishSounds, AStateFoundLaterIsBoundWithoutRebuildingTheOthers) {
    for (bool addClip : {false, true}) {
        SCOPED_TRACE(addClip ? "a clip added: everything is rebuilt" : "a state of that name appears");
        auto* anim = model({{"swim", 1, WrapMode::Loop}, {"spare", 1, WrapMode::Loop}});
        auto* a = audio(anim, {{"swim", 7, {15}}, {"jump", 8, {0}}});
        EXPECT_TRUE(a->hasUnresolvedState());
        anim->Play("swim");
        at(anim, "swim", 0.55f);
        EXPECT_EQ(takeCalls(), Strings{"sound 7"});
        if (addClip)
            anim->AddClip("jump", 1, WrapMode::Loop);
        else
            anim->GetState("spare")->name = "jump";  // the same clip count
        // The move from 0.55 to 0.58 passes no mark, so a track that was kept stays silent. A
        // rebuilt one covers 0.48 to 0.58 and meets 0.5 again. The jump mark at 0 is silent in
        // both cases because that state is not playing.
        at(anim, "swim", 0.58f);
        EXPECT_FALSE(a->hasUnresolvedState());
        EXPECT_TRUE(a->tracks()[1].HasState);
        // A rebuild resets the bound track too: its first frame covers the mark again.
        EXPECT_EQ(takeCalls(), addClip ? Strings{"sound 7"} : Strings{});
        engine::Object::DestroyImmediate(anim->gameObject());
    }
}

TEST_F(FishSounds, TheScriptFunctionIsLookedUpAndItsFailuresAreLogged) {
    auto* anim = model({{"s", 1, WrapMode::Loop}});
    // The function is replaced before the component exists, so the component finds this one
    // whenever it does its lookup.
    run("LCriAudioMgr.PlaySound = function(id) if id == 7 then error('no such cue') end calls[#calls + 1] = "
        "'sound ' .. id end");
    audio(anim, {{"s", 7, {0}}, {"s", 8, {0}}});
    anim->Play("s");
    at(anim, "s", 0);
    EXPECT_EQ(takeCalls(), Strings{"sound 8"}) << "a failing call does not stop the other marks";
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "no such cue"), 1u);

    // Without the function the marks pass silently, with an error line for each lookup.
    run("LCriAudioMgr = nil");
    auto* other = model({{"s", 1, WrapMode::Loop}}, "model 2");
    audio(other, {{"s", 9, {0}}});
    // Errors from building the component are dropped here; the one counted below has to come from
    // playing.
    log.clear();
    other->Play("s");
    at(other, "s", 0);
    EXPECT_EQ(takeCalls(), Strings{});
    EXPECT_GE(log.count(engine::LogSeverity::Error, "LCriAudioMgr.PlaySound"), 1u);
}

// --- the frame-window variant ------------------------------------------------------------------------

class OldFishSounds : public FishSounds {
protected:
    FishAniAudioNew* audioNew(engine::Animation* anim, std::vector<ASounds> sounds) {
        auto* go = engine::GameObject::Create("sounds");
        go->SetActive(false);
        auto* a = go->AddComponent<FishAniAudioNew>();
        a->_animObj = anim->gameObject();
        a->mySounds = std::move(sounds);
        go->SetActive(true);
        return a;
    }
    void atFrame(engine::Animation* anim, const std::string& state, int frame) {
        // Half a frame is added so that rounding cannot slip into a neighbouring frame: frame 10
        // is set as 0.35 s.
        at(anim, state, (static_cast<float>(frame) + 0.5f) / 30.f);
    }
};

TEST_F(OldFishSounds, AMarkFiresWithinTwoFramesAndReArmsFourFramesAway) {
    struct Case {
        const char* what;
        std::vector<int> frames;
        Strings fired;
    };
    // The mark is 10, so frames 10 to 12 match and a distance of 4 or more re-arms. In {10, 14,
    // 12} the 14 re-arms and 12 fires again; in {10, 13, 7, 11} both 13 and 7 are only 3 away, so
    // 11 stays silent. In the last row 75 counts as 15 and re-arms, and 72 counts as 12 and fires.
    const Case cases[] = {
        {"frames 10, 11 and 12 match; once", {9, 11, 12, 10}, {"sound 7"}},
        {"four frames away re-arms", {10, 14, 12}, {"sound 7", "sound 7"}},
        {"three frames away does not", {10, 13, 7, 11}, {"sound 7"}},
        {"frame 13 is too late", {13, 20}, {}},
        {"frames count within the clip", {40, 70, 75, 72}, {"sound 7", "sound 7"}},  // a 2 s clip: 70 is 10
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* anim = model({{"swim", 2, WrapMode::Loop}});
        audioNew(anim, {{"swim", 0, {10}}, {"swim", 7, {10}}});  // sound 0 is passed over
        anim->Play("swim");
        for (int f : c.frames) atFrame(anim, "swim", f);
        EXPECT_EQ(takeCalls(), c.fired);
        engine::Object::DestroyImmediate(anim->gameObject());
    }
}

TEST_F(OldFishSounds, OnlyConfigurationsOfPlayingStatesFire) {
    auto* anim =
        model({{"idle", 2, WrapMode::Loop}, {"swim", 2, WrapMode::Loop}, {"tiny", 0.01f, WrapMode::Loop}});
    auto* a = audioNew(anim, {{"swim", 5, {3}}, {"idle", 6, {3}}, {"tiny", 9, {12}}});
    anim->Play("idle");
    atFrame(anim, "idle", 4);
    EXPECT_EQ(takeCalls(), Strings{"sound 6"});
    // The value kept is the frame of the mark that fired, 3, not the frame the state was at, 4.
    EXPECT_EQ(a->lastFrame(), 3);
    EXPECT_FALSE(a->isMarkFrame());

    // A clip shorter than a frame counts frames without wrapping.
    anim->Play("tiny");
    // 0.01 s is 0.3 of a frame, which leaves no whole frame to wrap by, so the time of 0.417 s
    // counts as frame 12.
    atFrame(anim, "tiny", 12);
    EXPECT_EQ(takeCalls(), Strings{"sound 9"});
    EXPECT_EQ(log.count(engine::LogSeverity::Error), 0u);
}

}  // namespace
