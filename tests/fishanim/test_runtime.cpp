// Stepping stages, tracks and clips, and the director's playlist.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Tween.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Transform.h"
#include "game/fishanim/AnimDirector.h"
#include "tests/lua/LuaTestSupport.h"

namespace fishanim_test {
namespace {

using namespace Fishing::FishAnim;

// Steps clips, tracks, stages and directors by hand and checks when each starts, ends and calls
// out. The helpers build records, Document puts them under one root, and a director built from
// that document holds the running stages. Most tests update a stage directly with chosen time
// steps; the playlist tests call Run and then update the director itself. Tweens move on the
// engine's own clock, so their test ticks a Player as well. The Lua tests note every call in a
// trail and compare it as one string.
std::shared_ptr<TransformClip> Move(float start, float duration, std::string asset = "fish") {
    auto c = std::make_shared<TransformClip>();
    c->type = ClipType::Transform;
    c->start = start;
    c->duration = duration;
    c->asset = std::move(asset);
    return c;
}

std::shared_ptr<EventClip> EventAt(float start, std::string key) {
    auto c = std::make_shared<EventClip>();
    c->type = ClipType::Event;
    c->start = start;
    c->eventKey = std::move(key);
    return c;
}

// Each inner list becomes one track, and an empty one still makes a track, which the empty track
// test needs.
std::shared_ptr<Stage> StageOf(std::string name, std::vector<std::vector<ClipPtr>> tracks) {
    auto s = std::make_shared<Stage>();
    s->name = std::move(name);
    for (auto& clips : tracks) {
        auto t = std::make_shared<Track>();
        t->clips = std::move(clips);
        s->tracks.push_back(t);
    }
    return s;
}

// A document with the given stages and one root whose stage node plays `playlist` once.
std::unique_ptr<AnimData> Document(std::vector<std::shared_ptr<Stage>> stages,
                                   std::vector<std::string> playlist) {
    auto data = std::make_unique<AnimData>();
    for (auto& s : stages) {
        // The dictionary and the list share the same stage object. Two stages of one name would
        // both stay in the list, but only the later in the dictionary.
        data->stagesDic[s->name] = s;
        data->stages.push_back(s);
    }
    auto node = std::make_shared<NGStageNode>();
    node->nodeType = NGNodeType::StageNode;
    node->repeatTimes = std::make_shared<NGIntDataParam>();
    node->repeatTimes->value = 1;
    *node->stages = std::move(playlist);
    node->selector = std::make_shared<SelectorSequence<std::string>>(node->stages, false);
    auto root = std::make_shared<NGRoot>();
    root->nodes.push_back(node);
    data->roots.push_back(root);
    return data;
}

// The clip covers 1.0 to 1.5, and reaching a bound is enough: in the first row the step at exactly
// 1.0 starts it and the step at exactly 1.5 ends it. One long step from 0.9 to 1.6 does both at
// once. Stopping at 1.4 leaves it started but not ended.
TEST(ClipTiming, StartsAndEndsAtTheFirstStepPastItsBounds) {
    struct Case {
        std::vector<float> steps;  // stage times after each step
        int startStep, endStep;    // 1-based; 0 = never
    } cases[] = {
        {{0.5f, 1.0f, 1.25f, 1.5f, 2.0f}, 2, 4},
        {{0.9f, 1.6f}, 2, 2},
        {{0.9f, 1.4f}, 2, 0},
    };
    for (const auto& c : cases) {
        // The clip is handed a plain pointer to the director, so the director is declared first
        // and outlives it.
        AnimDirector director("d", std::make_unique<AnimData>());
        AnimClip clip(1.0f, 0.5f, 1, "fish", &director);
        int started = 0, ended = 0;
        float last = 0;
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            // The table holds absolute stage times, while Update wants the step length as well,
            // hence the difference from the previous time.
            clip.Update(c.steps[i] - last, c.steps[i]);
            last = c.steps[i];
            // Only the first step that shows the flag is recorded. The flag stays set afterwards,
            // and 0 must go on meaning that it never happened.
            if (!started && clip.isAwaked) started = static_cast<int>(i) + 1;
            if (!ended && clip.isExited) ended = static_cast<int>(i) + 1;
        }
        EXPECT_EQ(started, c.startStep) << c.steps.size();
        EXPECT_EQ(ended, c.endStep) << c.steps.size();
    }
}

TEST(ClipTiming, TrackExitsTheStepAfterItsLastClipAndStageWithIt) {
    engine::LogCapture log;
    AnimDirector director("d", Document({StageOf("A", {{Move(0, 0.5f)}, {Move(0, 0.25f)}})}, {"A"}));
    auto& stage = *director.stages.at("A");
    stage.Update(0.25f, 0);  // t = 0.25: second track's clip ends
    EXPECT_FALSE(stage.isExited);
    stage.Update(0.25f, 0);  // t = 0.5: first track's clip ends; the track is still open
    // The stage drops its tracks when it exits, so the pointer is checked before the lines below
    // follow it.
    ASSERT_NE(stage.tracks, nullptr);
    EXPECT_TRUE((*(*stage.tracks)[0]->clips)[0]->isExited);
    EXPECT_FALSE((*stage.tracks)[0]->isExited);
    EXPECT_TRUE((*stage.tracks)[1]->isExited);
    EXPECT_FALSE(stage.isExited);
    stage.Update(0.25f, 0);  // the track exits, and the stage in the same step (dropping its tracks)
    EXPECT_TRUE(stage.isExited);
    EXPECT_EQ(stage.tracks, nullptr);
}

TEST(ClipTiming, ZeroDurationTransformClipNeverEndsAndEmptyTrackEndsAtOnce) {
    engine::LogCapture log;
    AnimDirector director("d", Document({StageOf("A", {{Move(0, 0)}}), StageOf("B", {{}})}, {"A"}));
    auto& a = *director.stages.at("A");
    // Start and end are both 0, yet ten steps of one second leave the stage open: a transform clip
    // without duration holds its stage for good.
    for (int i = 0; i < 10; ++i) a.Update(1, 0);
    EXPECT_FALSE(a.isExited);
    auto& b = *director.stages.at("B");
    b.Update(0.1f, 0);
    EXPECT_TRUE(b.isExited);
    // An event record keyed "nil" makes no clip: its track ends in its first step.
    AnimDirector other("d", Document({StageOf("C", {{EventAt(0, "nil")}})}, {"C"}));
    other.stages.at("C")->Update(0.1f, 0);
    EXPECT_TRUE(other.stages.at("C")->isExited);
}

// The vector entry is still zero when the director is built and gets its value only afterwards.
// The clip must read the entry when it runs; a copy taken at build time would put the fish at the
// origin.
TEST(ClipTiming, TransformClipAppliesTheVectorEntryAsSetLater) {
    engine::Player player{engine::Player::Options::fixed(0.25)};
    engine::LogCapture log;
    auto clip = Move(0, 1);
    clip->position = std::make_shared<Vector3DataParam>();
    // With reference set, the position comes from the entry named in dataName, and the parameter's
    // own value is left aside.
    clip->position->reference = true;
    clip->position->dataName = "spot";
    clip->position->value = std::make_shared<FAVector3>();
    auto data = Document({StageOf("A", {{clip}})}, {"A"});
    auto spot = std::make_shared<DataVector3>();
    spot->name = "spot";
    spot->type = DataType::Vector3;
    spot->value = std::make_shared<FAVector3>();
    data->datasDic["spot"] = spot;
    data->assetsDic["fish"] = [] {
        auto a = std::make_shared<Asset>();
        a->name = "fish";
        a->path = "Fish";
        return a;
    }();
    AnimDirector director("d", std::move(data));
    auto* fish = engine::GameObject::Create("fish");
    // The object is handed to the director directly, so the clip finds its asset without any
    // loader.
    director.MarkAssetLoaded("fish", fish);
    director.GetAnimData().SetDataValueFloat3("spot", 1, 2, 3);
    director.stages.at("A")->Update(0.1f, 0);
    EXPECT_EQ(fish->transform()->position(), engine::Vector3(1, 2, 3));
    EXPECT_EQ(log.count(engine::LogSeverity::Error), 0u);
}

TEST(TweenClip, PositionStartsAtTheNamedVectorEntryAndRunsOnTheTweenClock) {
    engine::Player player{engine::Player::Options::fixed(0.25)};
    engine::LogCapture log;
    auto clip = std::make_shared<TweenTransformClip>();
    clip->type = ClipType::TweenTransform;
    clip->duration = 1;
    clip->asset = "fish";
    clip->tweenTransformType = TWEEN_TRANSFORM_TYPE::POSITION;
    clip->form = std::make_shared<Vector3DataParam>();
    clip->form->dataName = "spot";
    // This inline value is a decoy: the parameter also names "spot", and the entry's (2, 0, 0)
    // must win. The end point below names no entry, so its inline (4, 0, 0) counts.
    clip->form->value = std::make_shared<FAVector3>(FAVector3{9, 9, 9});
    clip->to = std::make_shared<Vector3DataParam>();
    clip->to->value = std::make_shared<FAVector3>(FAVector3{4, 0, 0});
    clip->ease = 1;
    auto data = Document({StageOf("A", {{clip}})}, {"A"});
    auto spot = std::make_shared<DataVector3>();
    spot->name = "spot";
    spot->type = DataType::Vector3;
    spot->value = std::make_shared<FAVector3>(FAVector3{2, 0, 0});
    data->datasDic["spot"] = spot;
    AnimDirector director("d", std::move(data));
    auto* fish = engine::GameObject::Create("fish");
    director.MarkAssetLoaded("fish", fish);
    // A small step is enough to start the clip. The stage is not updated again, so all later
    // movement comes from the tween.
    director.stages.at("A")->Update(0.01f, 0);
    EXPECT_NEAR(fish->transform()->position().x, 2, 1e-5);  // the entry's vector, not (9, 9, 9)
    player.tick();
    player.tick();
    // Two ticks of 0.25 make half of the one-second duration, so x is 2 + (4 - 2) * 0.5 = 3.
    EXPECT_NEAR(fish->transform()->position().x, 3, 1e-4);
    // The tween is only half done, and it is kept in a global list; without this it would run on
    // into the next test.
    engine::Tweens::KillAll();
}

TEST(TweenClip, RotateModeOutsideTheFourUsesTheFullWay) {
    AnimDirector director("d", std::make_unique<AnimData>());
    // 0 and 3 are the two ends of the accepted range and pass unchanged. 7 and -1 lie outside it
    // and become 1.
    for (auto [stored, used] : std::vector<std::pair<int, int>>{{0, 0}, {3, 3}, {7, 1}, {-1, 1}}) {
        AnimTweenTransformClip clip(0, 1, 1, "fish", &director);
        clip.rotateMode = stored;
        EXPECT_EQ(clip.GetRotateMode(), used) << stored;
    }
}

TEST(ClipTiming, VectorParameterNamingNoVectorEntryFailsTheBuild) {
    auto clip = Move(0, 1);
    clip->scale = std::make_shared<Vector3DataParam>();
    clip->scale->reference = true;
    clip->scale->dataName = "missing";
    // The exception comes from the constructor, so a wrong name in a document shows up before any
    // stage is stepped.
    EXPECT_THROW(AnimDirector("d", Document({StageOf("A", {{clip}})}, {"A"})), AnimDataError);
}

// A Lua table for the fish that records Await / OnStagePlay / Dispose, and the Notifier globals.
class DirectorLua : public luatest::LuaFixture {
protected:
    DirectorLua() {
        // Calling note returns a function, so the second pair of parentheses makes the entry right
        // away. BAD is a number on purpose, for the test of a constant that is not text. math.type
        // tells integers from floats but gives nil for a string, so plain type steps in there.
        lua.DoString(R"lua(
            fish = {}
            function fish:Await() note("Await")() end
            function fish:OnStagePlay(i) note("Play" .. i)() end
            function fish:Dispose() note("Dispose")() end
            NotifyConsts = { HIT = "FishHit", FISH_PLAY_SOUND = "FishSound", BAD = 5 }
            Notifier = {}
            function Notifier:TriggerEvent(name, id) note(name .. "(" .. id .. ")")() end
            function Notifier:TriggerEventWith2Pram(name, v, id)
                note(name .. "(" .. tostring(v) .. "," .. (math.type(v) or type(v)) .. "," .. id .. ")")()
            end
        )lua");
        // The hook is static while the function captures this fixture, so the destructor has to
        // clear it or it would point to a destroyed object.
        AnimDirector::luaState() = [this] { return &lua; };
    }
    ~DirectorLua() override { AnimDirector::luaState() = nullptr; }

    std::string trail() { return lua.Invoke<std::string>("trail"); }
    engine::lua::LuaTable fish() { return lua.GetTable("fish"); }
};

TEST_F(DirectorLua, PlaylistWithAStageTwiceResetsItBetween) {
    AnimDirector director("7_1001", Document({StageOf("A", {{Move(0, 0.5f)}})}, {"A", "A"}), fish());
    director.Run();
    ASSERT_EQ(director.stageList.size(), 2u);
    // The stage's own time after each director step; the stage object is the same for both entries.
    std::vector<float> stageTimes;
    // The limit of 12 ends the loop even if the director never exits; the expected run needs nine
    // steps.
    for (int frame = 1; frame <= 12 && !director.isExited; ++frame) {
        director.Update(0.25f, 0);
        // The director empties its stage list when it exits, so -1 marks that step instead of
        // reading a missing entry.
        stageTimes.push_back(director.stageList.empty() ? -1.0f : director.stageList[0]->time);
    }
    EXPECT_TRUE(director.isExited);
    // Steps 1-3 play the first pass (the clip ends at 0.5, its track one step later); step 4 moves
    // on and resets the stage; steps 5-7 play it again; step 8 moves past the end; step 9 exits.
    EXPECT_EQ(stageTimes, (std::vector<float>{0.25f, 0.5f, 0.75f, 0, 0.25f, 0.5f, 0.75f, 0.75f, -1.0f}));
    // Each playlist entry is announced with its zero-based position, even though both are the same
    // stage. Await comes once at the start and Dispose once at the end.
    EXPECT_EQ(trail(), "Await Play0 Play1 Dispose");
}

TEST_F(DirectorLua, NoStagesExitsOnFirstStepWithAwaitAndDispose) {
    AnimDirector director("7_1001", Document({StageOf("A", {{Move(0, 0.5f)}})}, {"A"}), fish());
    // The document has a single root at index 0, so index 2 leaves the playlist empty. It must be
    // set before Run.
    director.SetNodeIndex(2);
    director.Run();
    director.Update(0.1f, 0);
    EXPECT_TRUE(director.isExited);
    EXPECT_EQ(trail(), "Await Dispose");
}

TEST_F(DirectorLua, EventClipsSendThroughNotifier) {
    auto data = Document({StageOf("A", {{EventAt(0, "hit"), EventAt(0, "sound"), EventAt(0, "count"),
                                         EventAt(0, "plain"), EventAt(0, "lost")}})},
                         {"A"});
    // The key is stored twice, in the map and in the record itself, and both have to agree.
    auto add = [&](std::string key, std::string name, std::vector<std::string> params) {
        data->events[key] = std::make_shared<Event>(Event{key, std::move(name), std::move(params)});
    };
    // The blanks around the name are ignored, and the part after the dot picks the constant: HIT
    // becomes "FishHit".
    add("hit", " Fish.HIT ", {});
    // PLAY_AUDIO is not in NotifyConsts, yet the trail shows "FishSound", which is the value of
    // FISH_PLAY_SOUND.
    add("sound", "X.PLAY_AUDIO", {"label"});
    add("count", "X.HIT", {"n"});
    // Without a dot there is no constant to look up, so this event leaves nothing in the trail.
    add("plain", "NoDot", {});
    add("lost", "X.HIT", {"nothing"});
    auto n = std::make_shared<DataInt>();
    n->name = "n";
    n->type = DataType::Int;
    n->value = 3;
    data->datasDic["n"] = n;
    auto label = std::make_shared<DataString>();
    label->name = "label";
    label->type = DataType::String;
    label->value = "boom";
    data->datasDic["label"] = label;
    engine::LogCapture log;
    AnimDirector director("7_1001", std::move(data));
    auto& stage = *director.stages.at("A");
    stage.Update(0.1f, 0);
    // The calls follow clip order. An event without parameters goes through TriggerEvent. One with
    // a parameter sends the value of the entry it names, with its type kept: 3 arrives as an
    // integer, not as text. The director's name is passed last each time. The "lost" event names
    // no entry, so it logs an error and sends nothing.
    EXPECT_EQ(trail(), "FishHit(7_1001) FishSound(boom,string,7_1001) FishHit(3,integer,7_1001)");
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "no such event : nothing"), 1u);
    // Every event clip ended, so the stage ends with its track in the next step.
    stage.Update(0.1f, 0);
    EXPECT_TRUE(stage.isExited);
}

TEST_F(DirectorLua, NonTextNotifyConstIsAnErrorFromTheClip) {
    auto data = Document({StageOf("A", {{EventAt(0, "bad")}})}, {"A"});
    data->events["bad"] = std::make_shared<Event>(Event{"bad", "X.BAD", {}});
    AnimDirector director("d", std::move(data));
    // The error passes up through track and stage to the caller of Update; none of them swallows
    // it.
    EXPECT_ANY_THROW(director.stages.at("A")->Update(0.1f, 0));
}

}  // namespace
}  // namespace fishanim_test
