// Sprite-sheet frame animation: frame names and the sprite table, pass timing and frame indices,
// loop ends and their listeners, what a frame shows, speed and frame-rate changes, failures; and the
// 2D fish that fans commands out to its animations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Sprites.h"
#include "game/scene/Fish2D.h"
#include "game/scene/SpriteFrameAnimation.h"

namespace {

using Fishing::Fish2D;
using Fishing::SpriteFrameAnimation;

// An atlas with frames "<prefix>00".. for each (prefix, count).
engine::SpriteAtlas* atlasOf(const std::vector<std::pair<std::string, int>>& runs) {
    auto* atlas = engine::SpriteAtlas::Create("atlas");
    for (const auto& [prefix, n] : runs)
        for (int i = 0; i < n; ++i) atlas->AddSprite(SpriteFrameAnimation::FrameName(prefix, i));
    return atlas;
}

// Shared ground for the animation tests: one fixed-step player, one log, one event list, and a
// pointer to the renderer made last, which is the one shown() reads. Repeated make calls add
// objects to the same player, and nothing here removes the earlier ones.
class SpriteAnimation : public ::testing::Test {
protected:
    // Clips named as their prefixes, each `frames` long, on a new object with a sprite renderer.
    SpriteFrameAnimation* make(const std::vector<std::pair<std::string, int>>& clips, bool autoPlay = false,
                               int fps = 24, engine::GameObject* go = nullptr) {
        if (!go) go = engine::GameObject::Create("sprites");
        renderer = go->AddComponent<engine::SpriteRenderer>();
        auto* atlas = atlasOf(clips);
        auto* a = go->AddComponent<SpriteFrameAnimation>();
        // Clips, rate and autoplay flag have to be in place before the tick below, because the
        // component reads them when it starts. On an inactive object that start waits until the
        // object is activated.
        for (const auto& [name, n] : clips) a->Animations.push_back({name, atlas, name, 5, n});
        a->Fps = fps;
        a->PlayAutomatically = autoPlay;
        a->OnAnimationEnd.Add([this](const std::string& n) { events.push_back("end " + n); });
        a->OnAnimationLoopEnd.Add([this](const std::string& n, int count) {
            events.push_back("loop " + n + " " + std::to_string(count));
        });
        player.tick();  // start: the sprite table
        return a;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) player.tick();
    }
    std::string shown() const {
        auto* s = renderer->sprite();
        return s ? s->name() : "(none)";
    }

    // A tick is 1/16 s, which binary floating point holds exactly, so sums of ticks meet 0.25 or
    // 0.5 without rounding. At 16 fps one tick is one frame, at 8 fps half a frame.
    engine::Player player{engine::Player::Options::fixed(0.0625)};
    engine::LogCapture log;
    engine::SpriteRenderer* renderer = nullptr;
    std::vector<std::string> events;
};

TEST_F(SpriteAnimation, FrameNamesHaveAtLeastTwoDigitsAndMissingSpritesLeaveGaps) {
    const std::pair<int, const char*> names[] = {
        {0, "fish_00"}, {9, "fish_09"}, {10, "fish_10"}, {100, "fish_100"}};
    for (auto [i, name] : names) EXPECT_EQ(SpriteFrameAnimation::FrameName("fish_", i), name);

    // The atlas has frames 00 and 01 of three: frame 02 leaves the shown sprite alone.
    auto* go = engine::GameObject::Create("gaps");
    renderer = go->AddComponent<engine::SpriteRenderer>();
    auto* atlas = engine::SpriteAtlas::Create("gappy");
    atlas->AddSprite("g00");
    atlas->AddSprite("g01");
    auto* a = go->AddComponent<SpriteFrameAnimation>();
    a->Animations.push_back({"g", atlas, "g", 1, 3});
    a->Fps = 16;  // a frame a tick
    player.tick();
    EXPECT_TRUE(a->IsPlaying()) << "plays the first clip by itself";
    // The starting tick already advances the animation: 0.0625 s at 16 fps is one whole frame, so
    // index 0 has passed before the first check.
    EXPECT_EQ(a->Frame(), 1);
    EXPECT_EQ(shown(), "g01");
    frames(1);
    EXPECT_EQ(a->Frame(), 2);
    EXPECT_EQ(shown(), "g01") << "frame 02 is a gap";
    EXPECT_TRUE(a->HasAnimation("g"));
    EXPECT_FALSE(a->HasAnimation("G"));
}

TEST_F(SpriteAnimation, PassDurationAndFrameIndexFollowTheFrameRate) {
    struct Case {
        const char* what;
        int frames, fps, ticks;
        float speed;
        float duration;
        int frame;
    };
    // The expected index is elapsed time times speed times fps, cut to a whole number: 8 ticks are
    // 0.5 s, times 24 gives 12; one tick at 8 fps gives 0.5, hence 0. Speed leaves the duration
    // alone, which is frames over fps, 30 / 24 = 1.25 s.
    const Case cases[] = {
        {"30 frames at 24 fps, 0.5 s in", 30, 24, 8, 1, 1.25f, 12},
        {"the same at double speed, 0.25 s in", 30, 24, 4, 2, 1.25f, 12},
        {"12 frames at 12 fps, 0.25 s in", 12, 12, 4, 1, 1.0f, 3},
        {"4 frames at 8 fps, half a frame in", 4, 8, 1, 1, 0.5f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* a = make({{"swim", c.frames}}, false, c.fps);
        EXPECT_FLOAT_EQ(a->GetAnimationDuration("swim"), c.duration);
        a->Play("swim", c.speed);
        frames(c.ticks);
        EXPECT_EQ(a->Frame(), c.frame);
        EXPECT_FLOAT_EQ(a->context().interval, c.duration / static_cast<float>(c.frames));
        EXPECT_TRUE(a->IsPlaying());
    }
    auto* a = make({{"swim", 30}});
    EXPECT_EQ(a->GetAnimationDuration("nope"), 0);
    // The duration is reported as 0 too, but that must not count as a pass already completed: Play
    // still succeeds and the index stays put.
    a->SetFramePerSecond(0);
    EXPECT_EQ(a->GetAnimationDuration("swim"), 0) << "no rate";
    a->Play("swim");
    frames(5);
    EXPECT_EQ(a->Frame(), 0) << "a pass at rate 0 never ends";
    EXPECT_TRUE(a->IsPlaying());
}

TEST_F(SpriteAnimation, LoopCountsDecideWhereAnimationsEnd) {
    // 4 frames at 16 fps: a pass of 0.25 s, four ticks; a pass ends on the tick after it is full.
    struct Case {
        const char* what;
        int loop;
        int ticks;
        std::vector<std::string> events;
        bool playing;
    };
    // Loop 0 plays one pass and raises the end listener alone; 3 raises the loop listener three
    // times and no end event. The endless case has to stay last: its object keeps ticking and
    // would write into the events of a case after it.
    const Case cases[] = {
        {"one pass", 0, 12, {"end a"}, false},
        {"three passes", 3, 24, {"loop a 1", "loop a 2", "loop a 3"}, false},
        {"endless", -1, 20, {"loop a 1", "loop a 2", "loop a 3", "loop a 4"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        auto* a = make({{"a", 4}}, false, 16);
        a->Play("a", 1, c.loop);
        // A pass is full at 0.25 s, so tick 5, at 0.3125 s, ends the first. The 0.0625 s left over
        // carries into the next pass, and further ends fall on ticks 9, 13 and 17. A fifth would
        // need tick 21, hence four events in 20 ticks.
        frames(c.ticks);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(a->IsPlaying(), c.playing);
        if (!c.playing) {
            EXPECT_EQ(a->Frame(), 3) << "stops on its last frame";
            EXPECT_EQ(shown(), "a03");
        }
        EXPECT_EQ(log.count(engine::LogSeverity::Error), 0u);
    }
}

TEST_F(SpriteAnimation, AStepSpanningPassesCountsOneAndKeepsTheRemainder) {
    auto* a = make({{"a", 10}}, false, 10);  // 1 s a pass
    a->Play("a", 41.6f);                     // one tick is 2.6 s of animation
    frames(1);
    // Two pass ends lie within the 2.6 s, yet one event is raised and loopCount grows by one;
    // taking off the whole passes leaves 0.6 s. The tolerance below is needed because 41.6 has no
    // exact float.
    EXPECT_EQ(events, std::vector<std::string>{"loop a 1"});
    EXPECT_NEAR(a->context().currTime, 0.6f, 1e-4);
    EXPECT_EQ(a->context().loopCount, 1);
    EXPECT_TRUE(a->IsPlaying());
}

TEST_F(SpriteAnimation, ListenersThatStartAnotherAnimation) {
    auto* a = make({{"a", 4}, {"b", 4}}, false, 16);
    // The end of a one-pass animation clears the playing flag after its listeners.
    a->OnAnimationEnd.Add([a](const std::string& n) {
        if (n == "a") a->Play("b", 1, -1);
    });
    a->Play("a", 1, 0);
    // The single pass of a ends on tick 5. The listener's Play makes b current and playing, then
    // the code that ended a clears the flag, so b is the current clip but does not run.
    frames(5);
    EXPECT_EQ(a->CurrentClip(), "b");
    EXPECT_FALSE(a->IsPlaying()) << "the new animation finds itself stopped";

    // From a loop end: a one-pass animation is stopped at once, an endless one plays on.
    for (int nextLoop : {0, -1}) {
        SCOPED_TRACE(nextLoop);
        auto* c = make({{"a", 4}, {"b", 4}}, false, 16);
        c->OnAnimationLoopEnd.Add([c, nextLoop](const std::string& n, int) {
            if (n == "a") c->Play("b", 1, nextLoop);
        });
        // Two passes are asked of a, so the loop end on tick 5 is not its last. What follows turns
        // on the loop count given to b, not on that 2.
        c->Play("a", 1, 2);
        frames(5);
        EXPECT_EQ(c->CurrentClip(), "b");
        EXPECT_EQ(c->IsPlaying(), nextLoop != 0);
    }
}

TEST_F(SpriteAnimation, WhatTheRendererShows) {
    auto* a = make({{"a", 4}, {"b", 4}}, false, 16);
    a->Play("a");
    frames(2);
    EXPECT_EQ(shown(), "a02") << "one frame per tick, the first change at index 1";
    // Counted before Play, so that the later difference of 1 covers both steps: none from Play,
    // one from the tick that moves b to index 1.
    long long changes = renderer->spriteChanges();
    a->Play("b");
    EXPECT_EQ(shown(), "a02") << "Play does not set the sprite";
    frames(1);
    EXPECT_EQ(shown(), "b01") << "the first frame of b shows only when a pass comes back to 0";
    EXPECT_EQ(renderer->spriteChanges(), changes + 1);

    // Stop with the reset shows the first frame; without it, or when idle, nothing changes.
    a->Stop(false);
    EXPECT_EQ(shown(), "b01");
    // Stop resets the sprite only while playing, so the flag is raised by hand first. Called
    // without an argument, Stop does the reset.
    a->SetIsPlaying(true);
    a->Stop();
    EXPECT_EQ(shown(), "b00");
    renderer->setSprite(nullptr);
    a->Stop(true);
    EXPECT_EQ(shown(), "(none)") << "nothing is playing: the sprite is left alone";

    // Playing a name the component lacks stops the current one on its first frame.
    a->Play("a");
    frames(2);
    // An unknown name acts as a stop with the reset, so a02 goes back to a00 and no exception
    // reaches the caller.
    a->Play("nope");
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_EQ(shown(), "a00");
    EXPECT_EQ(a->CurrentClip(), "a");
}

TEST_F(SpriteAnimation, SpeedFrameRateAndTimeScale) {
    auto* a = make({{"a", 24}}, false, 24);
    a->Play("a");
    frames(4);  // 0.25 s
    EXPECT_EQ(a->Frame(), 6);
    a->SetSpeed(0);
    frames(3);
    EXPECT_EQ(a->Frame(), 6) << "speed 0 freezes";
    EXPECT_TRUE(a->IsPlaying());
    a->SetSpeed(1);
    // The new rate recomputes the duration, 24 / 12 = 2 s, and keeps the elapsed time, not the
    // index. The next tick makes it 0.3125 s, times 12 is 3.75, cut to 3.
    a->SetFramePerSecond(12);  // 0.25 s of a 2 s pass: the index halves at the next step
    EXPECT_FLOAT_EQ(a->context().duration, 2.0f);
    EXPECT_FLOAT_EQ(a->context().currTime, 0.25f);
    frames(1);
    EXPECT_EQ(a->Frame(), 3);

    // The engine's time scale counts only without IgnoreEngineTimeScale.
    engine::Time::setTimeScale(0.5f);
    auto* b = make({{"b", 16}}, false, 16);
    auto* c = make({{"c", 16}}, false, 16);
    c->IgnoreEngineTimeScale = false;
    b->Play("b");
    c->Play("c");
    frames(4);
    EXPECT_EQ(b->Frame(), 4);
    EXPECT_EQ(c->Frame(), 2);
    // The scale is set through a static call, not on this fixture's player, so it is put back for
    // the tests that follow.
    engine::Time::setTimeScale(1);
}

TEST_F(SpriteAnimation, FailuresStopPlaybackAndAreLogged) {
    struct Case {
        const char* what;
        int frames;
        float speed;
        const char* error;
    };
    const Case cases[] = {
        {"an animation without frames", 0, 1, "Logic Error"},
        {"a negative speed reaching frame -1", 8, -1, "outside the bounds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        auto* a = make({{"a", c.frames}}, false, 16);
        a->Play("a", c.speed);
        // Play accepts both cases; the failure surfaces when the animation is stepped. At speed -1
        // one tick gives -0.0625 s, times 16 is frame -1.
        EXPECT_TRUE(a->IsPlaying());
        frames(3);
        EXPECT_FALSE(a->IsPlaying());
        // Three ticks run but one error is logged: the failure clears the playing flag, so later
        // ticks do not run into it again.
        EXPECT_EQ(log.count(engine::LogSeverity::Error, c.error), 1u);
    }
    // A failing listener stops playback the same way.
    log.clear();
    auto* a = make({{"a", 2}}, false, 16);
    a->OnAnimationLoopEnd.Add([](const std::string&, int) { throw std::runtime_error("listener broke"); });
    a->Play("a");
    // Two frames at 16 fps fill a pass in 0.125 s, so the listener throws on tick 3, and tick 4
    // shows that nothing repeats. The exception ends up in the log and does not leave
    // player.tick().
    frames(4);
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "listener broke"), 1u);
}

TEST_F(SpriteAnimation, TheDefaultAnimationStartsByItself) {
    struct Case {
        const char* what;
        std::optional<std::string> defaultName;
        bool autoPlay;
        const char* clip;
        bool playing;
    };
    const Case cases[] = {
        {"no default: the first clip", std::nullopt, true, "a", true},
        {"the named default", "b", true, "b", true},
        {"an empty default matches no clip", "", true, "", false},
        {"not automatic", "b", false, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* go = engine::GameObject::Create("auto");
        // The tick inside make would otherwise start the component before DefaultAnimation is set.
        // Inactive, it starts on the tick after SetActive(true), with the name in place.
        go->SetActive(false);
        auto* a = make({{"a", 4}, {"b", 4}}, c.autoPlay, 16, go);
        a->DefaultAnimation = c.defaultName;
        go->SetActive(true);
        player.tick();
        EXPECT_EQ(a->CurrentClip(), c.clip);
        EXPECT_EQ(a->IsPlaying(), c.playing);
        EXPECT_EQ(a->context().loop, c.playing ? -1 : 0);
    }
}

TEST_F(SpriteAnimation, ClipsAddedAfterStartAreNotPlayable) {
    auto* a = make({{"a", 4}});
    a->Animations.push_back({"late", atlasOf({{"late", 2}}), "late", 0, 2});
    a->Fps = 1;
    a->Play("late");
    EXPECT_FALSE(a->HasAnimation("late"));
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_EQ(a->FramePerSecond(), 24) << "Fps is read only at start";
}

// --- the 2D fish -------------------------------------------------------------------------------------

class TwoDFish : public SpriteAnimation {};

TEST_F(TwoDFish, CommandsFanOutAndTheFirstAnimationAnswers) {
    auto* root = engine::GameObject::Create("fish2d");
    // The root stays inactive until the tree is complete, and the children are parented before
    // their components are added. The ticks inside make therefore start none of them, and Fish2D
    // collects its animations when all are there.
    root->SetActive(false);
    auto* body = make({{"swim", 4}, {"die", 2}}, false, 16, root);
    auto* finGo = engine::GameObject::Create("fin");
    finGo->transform()->SetParent(root->transform(), false);
    auto* fin = make({{"swim", 4}, {"die", 2}}, false, 16, finGo);
    auto* hiddenGo = engine::GameObject::Create("hidden");
    hiddenGo->transform()->SetParent(root->transform(), false);
    hiddenGo->SetActive(false);
    auto* hidden = make({{"swim", 4}}, false, 16, hiddenGo);
    auto* fish = root->AddComponent<Fish2D>();
    root->SetActive(true);  // wakes: the animations of active objects are collected
    player.tick();

    ASSERT_EQ(fish->mAnimations.size(), 2u);
    // The order matters: the root's own animation comes first, then the child's, and questions
    // with a single answer go to the first.
    EXPECT_EQ(fish->animations(), (std::vector<SpriteFrameAnimation*>{body, fin}));
    EXPECT_TRUE(fish->HasAnimName("die"));
    EXPECT_FALSE(fish->HasAnimName("jump"));
    EXPECT_FLOAT_EQ(fish->GetAnimationDuration("swim"), 0.25f);

    fish->PlayAnim("swim");
    EXPECT_TRUE(body->IsPlaying() && fin->IsPlaying());
    EXPECT_FALSE(hidden->IsPlaying());
    EXPECT_TRUE(fish->IsAnimPlaying("swim"));
    EXPECT_FALSE(fish->IsAnimPlaying("die"));
    EXPECT_EQ(fish->GetCurrentAnimationName(), "swim");

    fish->SetSpeed(2);
    EXPECT_EQ(body->Speed(), 2);
    EXPECT_EQ(fin->Speed(), 2);
    body->SetSpeed(3);
    EXPECT_EQ(fish->Speed(), 3) << "the first stands for all";

    // No tick has passed since PlayAnim, so fin is still playing; IsAnimPlaying asks body and
    // answers false all the same.
    body->Stop();
    EXPECT_FALSE(fish->IsAnimPlaying("swim")) << "the first one is not playing";

    // Without animations every answer is empty.
    auto* bare = engine::GameObject::Create("bare")->AddComponent<Fish2D>();
    bare->PlayAnim("swim");
    bare->SetSpeed(2);
    EXPECT_EQ(bare->Speed(), 0);
    EXPECT_FALSE(bare->HasAnimName("swim"));
    EXPECT_FALSE(bare->IsAnimPlaying("swim"));
    EXPECT_EQ(bare->GetAnimationDuration("swim"), 0);
    EXPECT_EQ(bare->GetCurrentAnimationName(), "");
}

}  // namespace
