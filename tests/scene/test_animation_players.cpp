// Players that sequence skeletal and clip animations by themselves (timed chains, auto play, the
// random idle switch, the clip cycle) and the effect switch of skeletal clips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/Skeleton.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/scene/AnimationPlayers.h"

namespace {

using Fishing::TimeBasedSkeletonAnimator;
using Step = TimeBasedSkeletonAnimator::TimeAnimationConfig;

class AnimationPlayers : public ::testing::Test {
protected:
    // The returned pointer belongs to the new object. Each pair is an animation name and its
    // length in seconds; with an empty list the skeleton would have no data.
    engine::SkeletonAnimation* skeleton(const std::string& name,
                                        std::vector<std::pair<std::string, float>> anims) {
        auto* s = engine::GameObject::Create(name)->AddComponent<engine::SkeletonAnimation>();
        for (auto& [a, d] : anims) s->skeletonData.AddAnimation(a, d);
        return s;
    }
    // The animations set on track 0 with the game time they were set at, as "name@time".
    static std::vector<std::string> played(engine::SkeletonAnimation* s) {
        std::vector<std::string> out;
        for (const auto& c : s->AnimationState()->calls()) {
            // rfind with position 0 can match only at the start, so this is a prefix test that
            // skips other calls, such as ClearTracks, and other tracks.
            if (c.what.rfind("SetAnimation 0 ", 0) != 0) continue;
            // "SetAnimation 0 " is 15 characters long, so the rest begins with the animation name,
            // and the next line cuts it at the following space.
            std::string rest = c.what.substr(15);
            // to_string writes six decimals, and five characters of that are kept: 1.25 gives
            // "1.250", 12.25 gives "12.25". Times in quarter seconds lose nothing this way below
            // 100 s.
            out.push_back(rest.substr(0, rest.find(' ')) + "@" + std::to_string(c.time).substr(0, 5));
        }
        return out;
    }
    // Takes the list by value and cuts each entry at the "@", for tests where the order matters
    // but the times do not.
    static std::vector<std::string> names(std::vector<std::string> played) {
        for (auto& p : played) p = p.substr(0, p.find('@'));
        return played;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) player.tick();
    }

    // A quarter of a second a frame: every delay below is a whole number of frames.
    engine::Player player{engine::Player::Options::fixed(0.25)};
    engine::LogCapture log;
};

// Delays add up along a chain. Enabled at 1.0 s, the wait of 0 ends one frame later at 1.25, then
// 1.5 s leads to 2.75 and 2 s to 4.75. The second chain counts by itself from 1.0 s, so its only
// step comes at 2.0.
TEST_F(AnimationPlayers, TimedStepsStartAtTheirDelaysFromThePreviousStep) {
    auto* s1 = skeleton("first", {{"start", 1}, {"swim", 1}, {"turn", 1}});
    auto* s2 = skeleton("second", {{"glow", 1}});
    auto* go = engine::GameObject::Create("animator");
    // The object is inactive while the component is added and filled in, so the first enable
    // already finds skeletons and steps in place. The other tests here use the same order.
    go->SetActive(false);
    auto* a = go->AddComponent<TimeBasedSkeletonAnimator>();
    a->skeleton = s1;
    a->timeAnimationConfigs = {Step{0, "start", false}, Step{1.5f, "swim", true}, Step{2, "turn", false}};
    a->skeleton2 = s2;
    a->timeAnimationConfigs2 = {Step{1, "glow", true}};
    frames(4);  // enabled at 1.0 s
    go->SetActive(true);
    // 20 frames are 5 s, which ends at 6.0 s, well past the last step at 4.75, so the chains have
    // had time to finish.
    frames(20);
    // A wait of 0 still takes a frame.
    EXPECT_EQ(played(s1), (std::vector<std::string>{"start@1.250", "swim@2.750", "turn@4.750"}));
    EXPECT_EQ(played(s2), (std::vector<std::string>{"glow@2.000"}));
    EXPECT_FALSE(s1->AnimationState()->GetCurrent(0)->loop);
    EXPECT_EQ(s1->AnimationState()->GetCurrent(0)->animation, "turn");
    EXPECT_EQ(s1->AnimationState()->calls().front().what, "ClearTracks") << "enabling clears the skeletons";
    EXPECT_EQ(a->routineCount(), 0u) << "both chains end";
}

// Eight steps of one frame each would fit easily into the 20 frames, so the count of six comes
// from the limit and not from a lack of time. Going over it logs one error.
TEST_F(AnimationPlayers, AChainPlaysAtMostSixSteps) {
    auto* s = skeleton("busy", {{"a", 1}});
    auto* go = engine::GameObject::Create("animator");
    go->SetActive(false);
    auto* a = go->AddComponent<TimeBasedSkeletonAnimator>();
    a->skeleton = s;
    for (int i = 0; i < 8; ++i) a->timeAnimationConfigs.push_back(Step{0.25f, "a", false});
    go->SetActive(true);
    frames(20);
    EXPECT_EQ(played(s).size(), 6u);
    EXPECT_EQ(log.count(engine::LogSeverity::Error, TimeBasedSkeletonAnimator::kTooManySteps), 1u);
    // Counts errors of any text: the second chain has neither skeleton nor steps here and must end
    // without adding one.
    EXPECT_EQ(log.count(engine::LogSeverity::Error), 1u) << "an empty second chain just ends";
}

TEST_F(AnimationPlayers, ReactivatingRestartsBothChains) {
    auto* s1 = skeleton("first", {{"a", 1}, {"b", 1}});
    auto* s2 = skeleton("second", {{"c", 1}, {"d", 1}});
    auto* go = engine::GameObject::Create("animator");
    go->SetActive(false);
    auto* a = go->AddComponent<TimeBasedSkeletonAnimator>();
    a->skeleton = s1;
    a->timeAnimationConfigs = {Step{0.25f, "a", true}, Step{2, "b", true}};
    a->skeleton2 = s2;
    a->timeAnimationConfigs2 = {Step{0.5f, "c", true}, Step{2, "d", true}};
    go->SetActive(true);
    // One second covers the first steps at 0.25 and 0.5 s, but not the second ones, due at 2.25
    // and 2.5 s.
    frames(4);
    EXPECT_EQ(names(played(s1)), std::vector<std::string>{"a"});
    EXPECT_EQ(names(played(s2)), std::vector<std::string>{"c"});
    go->SetActive(false);  // the chains stop
    // These 3 s would reach "b" if the chain still ran, so an unchanged list shows that switching
    // off stops it.
    frames(12);
    EXPECT_EQ(names(played(s1)), std::vector<std::string>{"a"});
    go->SetActive(true);
    // Checked before any tick, so the tracks have to be cleared inside SetActive itself. The 12
    // frames that follow are again 3 s, enough for both steps of each chain from the start.
    EXPECT_EQ(s1->AnimationState()->GetCurrent(0), nullptr) << "cleared again";
    EXPECT_EQ(s2->AnimationState()->GetCurrent(0), nullptr);
    frames(12);
    EXPECT_EQ(names(played(s1)), (std::vector<std::string>{"a", "a", "b"}));
    EXPECT_EQ(names(played(s2)), (std::vector<std::string>{"c", "c", "d"}));
}

TEST_F(AnimationPlayers, AutoPlayOnEveryEnable) {
    auto* s = skeleton("sign", {{"wave", 2}});
    auto* go = engine::GameObject::Create("auto");
    go->SetActive(false);
    auto* a = go->AddComponent<Fishing::SkeletonAutoPlay>();
    a->skeleton = s;
    a->animationName = "wave";
    a->loop = true;
    go->SetActive(true);
    go->SetActive(false);
    go->SetActive(true);
    // No frame has run at this point: each enable sets the animation at once, and a second enable
    // sets it again.
    EXPECT_EQ(names(played(s)), (std::vector<std::string>{"wave", "wave"}));
    EXPECT_TRUE(s->AnimationState()->GetCurrent(0)->loop);

    // A skeleton without data has no animation state: nothing happens.
    auto* empty = engine::GameObject::Create("no data")->AddComponent<engine::SkeletonAnimation>();
    // The null animation state must be checked by the component when it is enabled. The test wants
    // no crash and no error in the log.
    auto* go2 = engine::GameObject::Create("auto 2");
    go2->SetActive(false);
    auto* b = go2->AddComponent<Fishing::SkeletonAutoPlay>();
    b->skeleton = empty;
    b->animationName = "wave";
    go2->SetActive(true);
    EXPECT_EQ(empty->AnimationState(), nullptr);
    EXPECT_EQ(log.count(engine::LogSeverity::Error), 0u);
}

TEST_F(AnimationPlayers, TheRoomSignSwitchesAtTheEndOfEachFullPass) {
    // A fixed seed makes the draws repeatable, so the check that both animations appear cannot
    // fail by chance.
    engine::Random::InitState(7);
    auto* go = engine::GameObject::Create("room sign");
    go->SetActive(false);
    auto* s = go->AddComponent<engine::SkeletonAnimation>();
    s->skeletonData.AddAnimation("idle1", 1);
    s->skeletonData.AddAnimation("idle2", 1.5f);
    // The test hands over no skeleton; the sign plays on the one of its own object.
    auto* sign = go->AddComponent<Fishing::RoomSignSwitchAni>();
    go->SetActive(true);
    frames(120);  // 30 s
    auto list = played(s);
    ASSERT_GT(list.size(), 10u);
    EXPECT_EQ(list.front(), "idle1@0.000");
    bool both = false;
    for (std::size_t i = 1; i < list.size(); ++i) {
        std::string prev = list[i - 1].substr(0, 5), now = list[i].substr(0, 5);
        float gap = std::stof(list[i].substr(6)) - std::stof(list[i - 1].substr(6));
        // The gap must equal the length of the animation that just ended. A draw may pick the same
        // one again, and it is then set anew; otherwise the gap after a repeat would be longer
        // than one pass.
        EXPECT_FLOAT_EQ(gap, prev == "idle1" ? 1.0f : 1.5f) << "after " << list[i - 1];
        both = both || prev != now;
    }
    EXPECT_TRUE(both) << "both animations are drawn";
    // playState follows the animation set last: 1 for idle1, 2 for idle2.
    EXPECT_EQ(sign->playState, names(list).back() == "idle2" ? 2 : 1);
    EXPECT_TRUE(s->AnimationState()->GetCurrent(0)->loop);
}

// All three clips loop and so would not end by themselves; the player has to move on by each
// clip's length. One round is 2 + 4 + 1 = 7 frames, so 16 frames are two rounds and two frames of
// A, which leaves the index at 0.
TEST_F(AnimationPlayers, TheClipCycleGivesEachClipItsOwnLength) {
    auto* go = engine::GameObject::Create("clips");
    go->SetActive(false);
    auto* anim = go->AddComponent<engine::Animation>();
    anim->AddClip("A", 0.5f, engine::WrapMode::Loop);
    anim->AddClip("B", 1, engine::WrapMode::Loop);
    anim->AddClip("C", 0.25f, engine::WrapMode::Loop);
    auto* p = go->AddComponent<Fishing::AnimationPlayer>();
    p->clipNames = {"A", "B", "C"};
    go->SetActive(true);
    std::vector<std::string> seen;
    for (int i = 0; i < 16; ++i) {
        player.tick();
        // All names are asked in every frame, so two clips playing together would put an extra
        // entry in the list and fail the comparison.
        for (const char* n : {"A", "B", "C"})
            if (anim->IsPlaying(n)) seen.push_back(n);
    }
    // 0.25 s frames: A for 2, B for 4, C for 1, then A again.
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "A", "B", "B", "B", "B", "C", "A", "A", "B", "B", "B", "B",
                                              "C", "A", "A"}));
    EXPECT_EQ(p->animIndex, 0);

    // Without the clip component or names it only says so.
    auto* bare = engine::GameObject::Create("no clips")->AddComponent<Fishing::AnimationPlayer>();
    // There is a name to play but no Animation on the object, and one tick must bring exactly one
    // error.
    bare->clipNames = {"A"};
    player.tick();
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "AnimationPlayer"), 1u);
}

// Counts how often its object was switched on.
class Enables : public engine::Behaviour {
public:
    int count = 0;

protected:
    void onEnable() override { ++count; }
};

TEST_F(AnimationPlayers, ClipEffectsFollowTheAnimationPhases) {
    auto make = [](const std::string& name, bool active) {
        auto* go = engine::GameObject::Create(name);
        // The counter is added while the object is active, so it already stands at 1. One restart
        // therefore gives the 2 expected below.
        go->AddComponent<Enables>();
        go->SetActive(active);
        return go;
    };
    auto* in = make("in", true);
    auto* trail = make("trail", true);
    auto* loop = make("loop", true);
    auto* c = engine::GameObject::Create("controller")->AddComponent<Fishing::SkeletonClipEffectController>();
    // The lists may hold null entries, which the controller has to skip.
    c->ins = {in, nullptr};
    c->in_trails = {trail};
    c->plays = {nullptr, loop};
    auto enables = [](engine::GameObject* go) { return go->GetComponent<Enables>()->count; };

    // True starts the entry effects and trails and switches the looping ones off. False switches
    // the trails off and the looping ones on, and leaves the entry effects alone.
    c->SetClipEffect(true);
    EXPECT_EQ(enables(in), 2) << "restarted: off, then on";
    EXPECT_EQ(enables(trail), 2);
    EXPECT_FALSE(loop->activeSelf());

    c->SetClipEffect(false);
    EXPECT_EQ(enables(in), 2) << "entry effects finish by themselves";
    EXPECT_TRUE(in->activeSelf());
    EXPECT_FALSE(trail->activeSelf());
    EXPECT_TRUE(loop->activeSelf());
    EXPECT_EQ(enables(loop), 2);

    // Idle also switches the entry effects off. The looping effect is restarted although it was
    // already on, so its count goes from 2 to 3.
    c->Idle();
    EXPECT_FALSE(in->activeSelf());
    EXPECT_FALSE(trail->activeSelf());
    EXPECT_TRUE(loop->activeSelf());
    EXPECT_EQ(enables(loop), 3);
}

// --- the skeletal animation state itself -------------------------------------------------------------

TEST_F(AnimationPlayers, SkeletalTracksAdvanceAndEnd) {
    auto* s = skeleton("s", {{"jump", 0.5f}, {"swim", 1}});
    auto* st = s->AnimationState();
    ASSERT_NE(st, nullptr);
    // An unknown name returns null and logs an error with that name; a negative track returns null
    // as well.
    EXPECT_EQ(st->SetAnimation(0, "nope", true), nullptr);
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "nope"), 1u);
    EXPECT_EQ(st->SetAnimation(-1, "swim", true), nullptr);
    auto* jump = st->SetAnimation(0, "jump", false);
    auto* swim = st->SetAnimation(1, "swim", true);
    ASSERT_TRUE(jump && swim);
    // After 0.75 s the 0.5 s jump is complete and stays at 0.5, while the 1 s swim stands at 0.75.
    // Two more frames make 1.25 s, which wraps to 0.25.
    frames(3);
    EXPECT_TRUE(st->GetCurrent(0)->IsComplete());
    EXPECT_FLOAT_EQ(st->GetCurrent(0)->AnimationTime(), 0.5f) << "holds its last pose";
    EXPECT_TRUE(st->GetCurrent(1)->loop);
    EXPECT_FLOAT_EQ(st->GetCurrent(1)->AnimationTime(), 0.75f);
    frames(2);
    EXPECT_FLOAT_EQ(st->GetCurrent(1)->AnimationTime(), 0.25f) << "a loop wraps";
    st->ClearTrack(1);
    EXPECT_EQ(st->GetCurrent(1), nullptr);
    // The record of calls has a fixed limit. `played` reads this same record, so a test that makes
    // more calls than that loses its first entries.
    for (int i = 0; i < 300; ++i) st->SetAnimation(0, "swim", true);
    EXPECT_EQ(st->calls().size(), engine::SkeletonAnimationState::kKeptCalls)
        << "the record keeps the latest";
}

}  // namespace
