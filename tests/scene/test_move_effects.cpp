// Effects at frames of a fish model's move and "idle_2" clips: the frame within a clip, played flags
// and their re-arming frames, residual, impact and sound requests to the scripts; the one-clip
// variant; and the trail group hidden when the fish jumps.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "engine/render/ParticleSystem.h"
#include "game/scene/AnimFrames.h"
#include "game/scene/FishMoveEffects.h"
#include "tests/scene/LuaHostFixture.h"

namespace {

using engine::WrapMode;
using Fishing::FishMoveEffectPlayer;
using Fishing::FishMoveEffects;
using Fishing::FishMoveTool;
using Strings = std::vector<std::string>;

// Fixture for one fish at a time. A test calls `fish`, hangs effects under `root`, fills in the
// component's fields, calls `wake` and then steps it with `atFrame`. That order matters: `effect`
// needs the root made by `fish`, and the fields must be set before the first tick. The results are
// read from the particle play counts and from `takeCalls`, which hands over the script requests
// since the last call and empties the list.
class MoveEffects : public scenetest::WithLuaHost {
protected:
    // Each tick is a quarter of a second, which a binary float holds exactly. Sums such as 6 *
    // 0.25 = 1.5 therefore carry no rounding error, and the trail test can tell "1.5 s" from "more
    // than 1.5 s".
    MoveEffects() : WithLuaHost(0.25) {}

    // An effect parent with one particle system under it.
    engine::GameObject* effect(const std::string& name, engine::GameObject* under) {
        auto* parent = engine::GameObject::Create(name);
        parent->transform()->SetParent(under->transform(), false);
        auto* ps = engine::GameObject::Create(name + " particles");
        ps->transform()->SetParent(parent->transform(), false);
        ps->AddComponent<engine::ParticleSystem>();
        return parent;
    }
    // The particle system sits on a child, and the child may be inactive, so the search has to
    // include inactive objects. The parent must come from `effect`, because the result is used
    // without a null check.
    static int plays(engine::GameObject* parent) {
        return parent->GetComponentInChildren<engine::ParticleSystem>(true)->playCount();
    }
    // A fish model (inactive until `wake`) with a move clip and "idle_2".
    template <class C>
    C* fish(float moveLength, float idle2Length = 2) {
        root = engine::GameObject::Create("fish");
        // Inactive before the component is added, so that nothing runs while the test is still
        // filling in its fields.
        root->SetActive(false);
        anim = root->AddComponent<engine::Animation>();
        // Lengths are in seconds and the effects count 30 frames a second: 3 s make 90 frames, 2 s
        // make 60.
        anim->AddClip("move", moveLength, WrapMode::Loop);
        anim->AddClip("idle_2", idle2Length, WrapMode::Loop);
        return root->AddComponent<C>();
    }
    void wake() {
        root->SetActive(true);
        player.tick();
    }
    // Puts the clip on a given frame for one tick. The extra half frame keeps the time clear of
    // frame borders: frame 15 becomes 15.5 / 30 = 0.5167 s, which rounds down to 15 again, while
    // 15 / 30 could land just under it. `state` must name a clip that `fish` added.
    void atFrame(const std::string& state, int frame) {
        anim->GetState(state)->time = (static_cast<float>(frame) + 0.5f) / 30.f;
        player.tick();
    }

    // Both are set by `fish` and point to the latest one. A test that makes several fish destroys
    // `root` before it asks for the next.
    engine::GameObject* root = nullptr;
    engine::Animation* anim = nullptr;
};

TEST_F(MoveEffects, TheFrameOfAStateWithinItsClip) {
    struct Case {
        float length, time;
        int frame, total;
    };
    // Time wraps at the clip's length, then counts at 30 a second, rounded down: 12.34 s in a 4 s
    // clip is 0.34 s into it, 10.2 frames, so frame 10 of 120. The last clip holds 0.02 * 30 = 0.6
    // frames, so its total is 0 and the frame is not wrapped: 5 * 30 = 150.
    const Case cases[] = {
        {3, 3.5f, 15, 90}, {2, 0.5f, 15, 60}, {1, 0.999f, 29, 30}, {4, 12.34f, 10, 120}, {0.02f, 5, 150, 0},
    };
    for (const auto& c : cases) {
        engine::AnimationState s{"s", c.time, c.length};
        auto f = Fishing::clipFrame(s);
        EXPECT_EQ(f.frame, c.frame) << c.length << " " << c.time;
        EXPECT_EQ(f.total, c.total) << c.length << " " << c.time;
    }
}

TEST_F(MoveEffects, MoveEffectsPlayOncePerPassThroughTheResetFrame) {
    struct Case {
        const char* what;
        bool neverReset;
        std::vector<int> frames;
        int rightPlays;
    };
    // The expected plays include the one made at 3.5 s before the list runs. In the second case
    // that play uses up the first 15 as well, 61 lies past the reset frame 60 and re-arms, and the
    // last 15 gives the second play.
    const Case cases[] = {
        {"at frame 15, once for all game frames on it", false, {14, 15, 15, 16}, 1},
        {"again after passing the reset frame", false, {15, 61, 15}, 2},
        {"never again without reset", true, {15, 61, 15}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* p = fish<FishMoveEffectPlayer>(3);
        p->_MoveAnimName = "move";
        p->_PlayEffect = true;
        p->_ResetEffect1Frame = 60;
        // When this is true, passing frame 60 re-arms nothing, which is why the third case stays
        // at one play.
        p->_NeetReset = c.neverReset;
        p->_RightEffect1Parent = effect("right", root);
        p->_RightEffectFrames = {15};
        p->_OtherEffectParent = effect("other", root);
        p->_OtherEffectFrames = {15};
        wake();
        anim->Play("move");
        anim->GetState("move")->time = 3.5f;  // frame 15 of a 90-frame clip
        player.tick();
        EXPECT_EQ(plays(p->_RightEffect1Parent.get()), 1);
        for (int f : c.frames) atFrame("move", f);
        EXPECT_EQ(plays(p->_RightEffect1Parent.get()), c.rightPlays);
        // One play for the opening tick at 3.5 s and one for each 15 in the list. In the first
        // case that is 1 + 2 = 3 plays, against a single one of the right effect.
        int otherFrames = 1 + static_cast<int>(std::count(c.frames.begin(), c.frames.end(), 15));
        EXPECT_EQ(plays(p->_OtherEffectParent.get()), otherFrames) << "the other effect has no played flag";
        // Otherwise the old fish would go on ticking beside the next case's.
        engine::Object::DestroyImmediate(root);
    }
}

TEST_F(MoveEffects, ResidualEffectsAndSoundsGoToTheScripts) {
    auto* p = fish<FishMoveEffectPlayer>(3);
    p->_MoveAnimName = "move";
    p->_PlayEffect = true;
    // With this switched on, the right and left effects are no longer played as particles at their
    // frames. They go to the scripts as residual requests, hence the play count of 0 at the end.
    p->_PlayIdleSpecialEffect = true;
    p->_ResetEffect1Frame = 60;
    p->_ParentGO = root;
    p->_RightEffect1Parent = effect("right", root);
    p->_LeftEffect1Parent = effect("left", root);
    p->_RightEffectFrames = {15};
    p->_LeftEffectFrames = {15};
    // Each entry pairs a sound id with its frames. The entry with id 0 matches frame 15 too but
    // sends nothing, and it does not keep the later entries from being looked at.
    p->_SoundEffects = {{0, {15}}, {3, {14, 15}}, {4, {15}}};
    wake();
    anim->Play("move");
    atFrame("move", 15);
    EXPECT_EQ(takeCalls(), (Strings{"residual right fish", "residual left fish", "sound 3", "sound 4"}))
        << "every sound entry is looked at in the frame";
    // The same frame again, with no reset between: the left residual effect and both sounds are
    // held back by their played flags, so one request is left.
    atFrame("move", 15);
    EXPECT_EQ(takeCalls(), Strings{"residual right fish"})
        << "the right residual effect keeps no played flag";
    EXPECT_EQ(plays(p->_RightEffect1Parent.get()), 0) << "residual effects are the scripts' own";
}

TEST_F(MoveEffects, ImpactEffectsOfTheMoveClip) {
    auto* p = fish<FishMoveEffectPlayer>(3);
    p->_MoveAnimName = "move";
    p->_PlayLEffect = true;
    p->_ResetEffect1Frame = 60;
    p->_EffectIdList = {5, 0, -1, 6};
    p->_RightLEffectFrames = {20};
    p->_LeftLEffectFrames = {30};
    wake();
    anim->Play("move");
    // The first 20 sends ids 5 and 6 for the right side and the second 20 is held back. The two
    // 30s do the same for the left side. 61 passes the reset frame 60, so the last 20 sends the
    // pair again: six requests in all.
    for (int f : {20, 20, 30, 30, 61, 20}) atFrame("move", f);
    EXPECT_EQ(takeCalls(), (Strings{"effect 5", "effect 6", "effect 5", "effect 6", "effect 5", "effect 6"}))
        << "ids of 0 and below are not sent; each side once per pass";
}

TEST_F(MoveEffects, IdleTwoEffectsOncePerLoop) {
    auto* p = fish<FishMoveEffectPlayer>(3, 2);  // "idle_2": 60 frames
    p->_MoveAnimName = "move";
    p->_PlayIdle2Effect = true;
    p->_PlayIlde2LEffect = true;
    // The clip has 60 frames, so frames past 40 prepare the re-arming.
    p->_ResetIdle2EffectFrame = 40;
    p->_Idle2EffectFrames = {5};
    p->_RightEffect2Parent = effect("right2", root);
    p->_LeftEffect2Parent = effect("left2", root);
    p->_Idle2LEffectFrames = {10};
    p->_EffectIdle2IdList = {9};
    wake();
    anim->Play("idle_2");
    // Armed in the last 20 frames, carried out at frame 0 of the next loop.
    for (int f : {0, 5, 10, 10, 45, 0, 5, 10}) atFrame("idle_2", f);
    EXPECT_EQ(takeCalls(), (Strings{"effect 9", "effect 9"}));
    EXPECT_EQ(plays(p->_RightEffect2Parent.get()), 2);
    EXPECT_EQ(plays(p->_LeftEffect2Parent.get()), 2);
    // A loop whose frame 0 falls between game frames is not re-armed.
    for (int f : {45, 2, 10}) atFrame("idle_2", f);
    EXPECT_EQ(takeCalls(), Strings{});

    // While the move clip plays, "idle_2" effects wait.
    anim->Play("move");
    atFrame("move", 10);
    EXPECT_EQ(takeCalls(), Strings{});
}

TEST_F(MoveEffects, ClipsShorterThanAFrameFireNothing) {
    // 0.02 s and 0.01 s come to 0.6 and 0.3 frames, so both clips have a total of 0. The frame
    // lists below include 0, which would match if such clips were not skipped.
    auto* p = fish<FishMoveEffectPlayer>(0.02f, 0.01f);
    p->_MoveAnimName = "move";
    p->_PlayEffect = p->_PlayLEffect = p->_PlayIdle2Effect = p->_PlayIlde2LEffect = true;
    p->_RightEffect1Parent = effect("right", root);
    p->_RightEffectFrames = {0, 1, 2};
    p->_SoundEffects = {{3, {0, 1, 2}}};
    p->_EffectIdList = {5};
    p->_RightLEffectFrames = {0, 1};
    p->_EffectIdle2IdList = {9};
    p->_Idle2LEffectFrames = {0, 1};
    wake();
    for (const char* clip : {"move", "idle_2"}) {
        anim->Play(clip);
        for (int f : {0, 1, 2}) atFrame(clip, f);
    }
    EXPECT_EQ(takeCalls(), Strings{});
    EXPECT_EQ(plays(p->_RightEffect1Parent.get()), 0);
    // Nothing fired because the clips were passed over, not because an error cut the update short.
    EXPECT_EQ(log.count(engine::LogSeverity::Error), 0u);
}

// --- the one-clip variant ----------------------------------------------------------------------------

TEST_F(MoveEffects, ToolEffectsReArmAboveFrameSixty) {
    struct Case {
        const char* what;
        float length;
        std::vector<int> frames;
        int particlePlays;
        Strings shakes;
    };
    // 4 s make 120 frames, so 70 lies above 60 and the effects fire a second time. 2 s make frames
    // 0 to 59, none of them above 60, so the flags set at the first 10 last through all later
    // loops.
    const Case cases[] = {
        {"a 4 s clip: once a loop", 4, {10, 10, 70, 10}, 2, {"effect 11", "effect 11"}},
        {"a 2 s clip never reaches the re-arming frames", 2, {10, 50, 59, 10}, 1, {"effect 11"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* t = fish<FishMoveTool>(c.length);
        t->IdleName = "move";
        t->_IsEffectPlay = true;
        t->IsZhenPing = true;
        // Sent to the scripts as "effect 11" at the frames of `ZhenPingList`. It follows the same
        // played-once rule as the particles.
        t->ZhenPingId = 11;
        t->ZhenPingList = {10};
        t->EffectObj = effect("burst", root);
        t->EffectList = {10};
        wake();
        anim->Play("move");
        for (int f : c.frames) atFrame("move", f);
        EXPECT_EQ(plays(t->EffectObj.get()), c.particlePlays);
        EXPECT_EQ(takeCalls(), c.shakes);
        engine::Object::DestroyImmediate(root);
    }
}

TEST_F(MoveEffects, ToolHidesItsObjectAndShakesWithoutAnIdToo) {
    auto* t = fish<FishMoveTool>(4);
    t->IdleName = "move";
    t->_IsEffectPlay = true;
    t->IsShowEffObj = true;
    // A frame number, not seconds: the object is switched off when the clip stands at frame 30.
    t->EffObjTime = 30;
    t->IsZhenPing = true;
    t->ZhenPingId = 0;
    t->ZhenPingList = {10};
    t->EffectObj = effect("burst", root);
    t->EffectList = {10};
    wake();
    anim->Play("move");
    // Switched off by hand, so that finding it active after frame 10 can only come from the effect
    // having been played.
    t->EffectObj->SetActive(false);
    atFrame("move", 10);
    EXPECT_TRUE(t->EffectObj->activeSelf()) << "playing the effect switches its object on";
    EXPECT_TRUE(t->_IsRightLEffectPlaying) << "the shake counts as played without an id";
    atFrame("move", 30);
    EXPECT_FALSE(t->EffectObj->activeSelf());
    EXPECT_EQ(takeCalls(), Strings{});
    // Frame 30 is set again below with the object on. It stays on, since a stopped clip is not
    // acted upon even when its time matches.
    anim->Stop();
    t->EffectObj->SetActive(true);
    atFrame("move", 30);
    EXPECT_TRUE(t->EffectObj->activeSelf()) << "nothing while the clip does not play";
}

// --- trails ------------------------------------------------------------------------------------------

TEST_F(MoveEffects, TrailsShowAfterADelayAndHideWhenTheFishJumps) {
    auto* go = engine::GameObject::Create("trails");
    auto* trails = go->AddComponent<FishMoveEffects>();
    auto* a = engine::GameObject::Create("trail a");
    auto* b = engine::GameObject::Create("trail b");
    // The null entry in the middle must be stepped over, both when showing and hiding and when
    // choosing the object to watch.
    trails->_EffectObjects = {a, nullptr, b};  // b is the one whose moves count
    player.tick();
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(b->activeSelf());

    struct Step {
        const char* what;
        engine::Vector3 move;  // of b before the frame
        int frames;
        bool shown;
    };
    // The first tick above counts towards the delay: with 5 more it makes 6 * 0.25 = 1.5 s, and
    // the next one passes it. After the sideways jump the count starts from zero, so 6 ticks are
    // again too few and the 7th shows the trails. A move of 79 across and 49 up is kept, while 100
    // across or 51 down hides them.
    const Step steps[] = {
        {"1.5 s is not yet more than the delay", {}, 5, false},
        {"shown after more than 1.5 s", {}, 1, true},
        {"a small move keeps them", {79, 49, 0}, 1, true},
        {"100 units sideways between two checks", {100, 0, 0}, 1, false},
        {"hidden: moves are not checked", {500, 0, 0}, 6, false},
        {"shown again after the delay", {}, 1, true},
        {"a vertical jump", {0, -51, 0}, 1, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // The move is made once per step, before its ticks, so a step of several frames has it in
        // the first one.
        b->transform()->setPosition(b->transform()->position() + s.move);
        for (int i = 0; i < s.frames; ++i) player.tick();
        EXPECT_EQ(a->activeSelf(), s.shown);
        EXPECT_EQ(b->activeSelf(), s.shown);
        EXPECT_EQ(trails->shown(), s.shown);
    }
}

}  // namespace
