// The scripts' facade of staged timelines: keys, load sources and their order, the offset from the
// server message's delay, stops during loads, the caches of preloads and early loads, and what the
// scripts see of it.
#include <gtest/gtest.h>

#include "ScriptHost.h"
#include "client/resources/ResourceManager.h"
#include "engine/assets/Assets.h"
#include "engine/assets/ComponentFields.h"
#include "engine/core/Log.h"
#include "engine/timeline/TimelineJson.h"
#include "game/timeline/NewTimelineManager.h"

namespace RAZoro::Timeline {
namespace {

// Clones staged timeline objects by name; asynchronous requests wait for `finish`.
class FakeLoader : public ROZazuvi::IResLoader {
public:
    // Holds each name asked for, also those that yield no object. Its size tells a new request
    // from an object that came out of a cache.
    std::vector<std::string> requests;
    // Filled by asynchronous requests alone; synchronous ones have answered before InstantiateRes
    // returns.
    std::vector<std::function<void()>> pending;
    // Must be set before the first request, since calling an empty std::function throws. A null
    // result stands for a load that failed.
    std::function<engine::GameObject*(const std::string&)> make;

    bool IsEncrypt(const std::string&) override { return false; }
    std::string GetResPath(const std::string&) override { return {}; }
    void LoadResource(const std::string&, ObjectCallback cb, bool, bool) override { cb(nullptr); }
    void InstantiateRes(const std::string& name, InstanceCallback cb, bool isAsync, bool) override {
        requests.push_back(name);
        // The object is created when the request runs, not when it is made. The order of creation
        // can therefore differ from the order in requests, and tests that index made rely on this.
        // A failed load still calls back, with id 0 and a null object.
        auto run = [this, name, cb] {
            engine::GameObject* go = make(name);
            cb(name, go ? go->GetInstanceID() : 0, go);
        };
        if (isAsync)
            pending.push_back(run);
        else
            run();
    }
    // Does nothing, so an object that a test finds gone was not destroyed by this call.
    void ReleaseRes(const std::string&, bool) override {}
    void Dispose() override {}
    void finish() {
        // The list is moved out before it is run, because a callback may ask for another object
        // and push into pending, which would invalidate the loop. Such new requests wait for the
        // next finish. The clear is needed since a moved-from vector has no specified content.
        auto all = std::move(pending);
        pending.clear();
        for (auto& f : all) f();
    }
};

// The loader and the list of active timeline ids are shared by the whole process, so the
// constructor sets them up and the destructor resets them; otherwise one test would see what
// another left behind.
class Facade : public timelinetest::ScriptHostTest {
protected:
    Facade() {
        loader->make = [this](const std::string& name) -> engine::GameObject* {
            // Any name that begins with "missing" is a failed load and adds nothing to made, while
            // the request itself is still recorded.
            if (name.rfind("missing", 0) == 0) return nullptr;
            auto* go = engine::GameObject::Create(name);
            auto* d = go->AddComponent<engine::PlayableDirector>();
            // Nothing moves until the facade is told to play, so tests can let time pass between
            // the load and the start.
            d->playOnAwake = false;
            // Action a fills 0 to 4.9 s and b 4.9 to 9.8 s. The stages below name these actions,
            // so stage 0 is the first half and stage 1 the second.
            d->setPlayableAsset(engine::TimelineJson::Parse(
                R"({"tracks": [{"type": "ActionTrack", "clips": [{"start": 0, "duration": 4.9, "asset": {"actionName": "a"}},
                    {"start": 4.9, "duration": 4.9, "asset": {"actionName": "b"}}]}]})"));
            auto* tm = go->AddComponent<TimelineManager>();
            tm->stages = {{"s0", "", {"a"}}, {"s1", "", {"b"}}};
            made.push_back(go);
            return go;
        };
        ROZazuvi::ResourceManager::SetLoader(loader);
        // Both script functions report through Notifier, so their calls land in the same record as
        // the events and calls() shows them in order.
        lua().DoString(R"lua(
            Lt = {}
            function Lt:Dispose() Notifier.TriggerEvent(Notifier, "disposed") end
            function Loaded() Notifier.TriggerEvent(Notifier, "loaded") end
        )lua");
        TimelineManager::ClearActiveTimelineId();
    }
    ~Facade() override {
        ROZazuvi::ResourceManager::SetLoader(nullptr);
        TimelineManager::ClearActiveTimelineId();
    }
    engine::lua::LuaTable lt() { return lua().GetTable("Lt"); }
    engine::lua::LuaFunction loaded() { return lua().GetFunction("Loaded"); }

    std::shared_ptr<FakeLoader> loader = std::make_shared<FakeLoader>();
    // Bound once, when the fixture is built. A test that destroys the facade must not use m
    // afterwards and has to ask Instance() again.
    NewTimelineManager& m = *NewTimelineManager::Instance();
    // The references turn empty when their object is destroyed, which is how tests see a release.
    // Entries stand in order of creation, without the failed loads.
    std::vector<engine::Ref<engine::GameObject>> made;
};

TEST_F(Facade, TheKeyAndTheOffsetFromTheMessagesDelay) {
    // The key is built from the first two arguments, "7" and "t1" giving "7_t1", while the
    // resource asked for is "t1.prefab". The 500 is the delay in milliseconds.
    m.LoadTimeline("7", "t1", lt(), loaded(), false, 500);
    EXPECT_EQ(loader->requests, (std::vector<std::string>{"t1.prefab"}));
    TimelineManager* tm = m.GetTimelineManager("7_t1");
    ASSERT_TRUE(tm);
    EXPECT_EQ(tm->id, "7_t1");
    // The load is synchronous, so the callback has run before LoadTimeline returns.
    EXPECT_EQ(calls(), "TriggerEvent Notifier loaded");
    ticks(10);  // 2.5 s
    m.SetPlaylist("7_t1", {0, 1});
    m.Play("7_t1");
    // The start is the delay plus the time since the load: 0.5 + 2.5 = 3.0 s. That lies inside
    // action a, so stage 0 is current and the jump below leads to stage 1.
    EXPECT_NEAR(tm->Director()->time(), 3.0, 1e-4);
    EXPECT_TRUE(m.IsPlaying("7_t1"));
    EXPECT_EQ(TimelineManager::ActiveTimelineIdsCsv(), "7_t1");
    m.PauseTimeline("7_t1");
    EXPECT_TRUE(m.IsPlaying("7_t1"));  // paused by speed, still playing
    m.ResumeTimeline("7_t1");
    m.JumpToNextStage("7_t1");  // num 0: the next stage
    EXPECT_EQ(m.GetCurrentPlayStageIndex("7_t1"), 1);
    EXPECT_EQ(m.GetCurrentPlayStage("7_t1"), "s1");
    ASSERT_TRUE(m.GetCurrentStage("7_t1"));
    EXPECT_EQ(m.GetCurrentStage("7_t1")->name, "s1");
}

TEST_F(Facade, NoOffsetStartsAtTheFirstActionAndTheFinishReleasesTheObject) {
    m.LoadTimeline("7", "t1", lt());
    ticks(4);
    m.SetPlaylist("7_t1", {0, 1});
    // The true drops the offset: one second has passed since the load, yet the timeline starts at
    // 0.
    m.Play("7_t1", true);
    TimelineManager* tm = m.GetTimelineManager("7_t1");
    EXPECT_DOUBLE_EQ(tm->Director()->time(), 0);
    // Reading the record also empties it, so the check further down sees only what happens from
    // here on.
    calls();
    // 48 ticks are 12 s, more than the 9.8 s of the timeline, so it ends by itself. The end
    // disposes the script table and takes the key out of the facade.
    ticks(48);
    EXPECT_FALSE(m.GetTimelineManager("7_t1"));
    EXPECT_EQ(calls(), "TriggerEvent Notifier disposed");
    ticks(1);
    EXPECT_FALSE(made[0]);  // released through the loader
    EXPECT_EQ(TimelineManager::ActiveTimelineIdsCsv(), "");
}

TEST_F(Facade, UnknownKeysDoNothingAndQueriesAnswerEmpty) {
    engine::LogCapture cap;
    m.Play("x");
    m.StopAnim("x");
    EXPECT_FALSE(m.GetAsset("x"));
    EXPECT_FALSE(m.IsPlaying("x"));
    // The message is an ordinary log line, not an error. Just two of the four calls above write
    // it; the others answer quietly.
    EXPECT_EQ(cap.count(engine::LogSeverity::Plain, "timeline gameobject not found: x"), 2u);
    EXPECT_EQ(m.GetCurrentPlayStage("x"), "");
    EXPECT_EQ(m.GetCurrentPlayStageIndex("x"), -1);
    EXPECT_FALSE(m.GetCurrentStage("x"));
}

TEST_F(Facade, AStopDuringTheLoadReleasesTheObjectOnCompletion) {
    m.LoadTimeline("7", "t1", lt(), loaded(), true);
    EXPECT_TRUE(m.IsLoading("7_t1"));
    // The loader cannot take a request back, so the stop has to be remembered until the object
    // arrives. The object is then released at once, and neither the loaded callback nor Dispose is
    // called.
    m.StopAnim("7_t1");
    loader->finish();
    ticks(1);
    EXPECT_FALSE(made[0]);
    EXPECT_FALSE(m.GetTimelineManager("7_t1"));
    EXPECT_EQ(calls(), "");
}

TEST_F(Facade, APreloadGoesToTheFirstLoadOnly) {
    m.Preload("t1");
    EXPECT_TRUE(m.IsPreloading("t1"));
    loader->finish();
    ASSERT_EQ(m.PreloadedCount(), 1u);
    // A preloaded object waits inactive. The load that takes it switches it on and removes it from
    // the cache, so the second load has to make a request of its own.
    EXPECT_FALSE(made[0]->activeSelf());
    m.LoadTimeline("a", "t1");
    EXPECT_EQ(m.GetAsset("a_t1"), made[0].get());
    EXPECT_TRUE(made[0]->activeSelf());
    m.LoadTimeline("b", "t1");
    EXPECT_EQ(loader->requests.size(), 2u);
    EXPECT_EQ(m.GetAsset("b_t1"), made[1].get());
}

// With false a released preload stays cached as unused, for up to four of them; with true it is
// dropped at once. PreloadedCount includes the unused ones, so after five releases both counts are
// 4.
TEST_F(Facade, ReleasingPreloadsKeepsUpToFour) {
    for (int i = 1; i <= 5; ++i) m.Preload("t" + std::to_string(i));
    loader->finish();
    for (int i = 1; i <= 5; ++i) m.ReleasePreload("t" + std::to_string(i), false);
    EXPECT_EQ(m.UnusedPreloadedCount(), 4u);
    EXPECT_EQ(m.PreloadedCount(), 4u);
    // Asking again takes t2 off the unused list without dropping it. The counts here and after the
    // release of t1 show that both were still cached, so the one given up was not the oldest.
    m.Preload("t2");  // wanted again
    EXPECT_EQ(m.UnusedPreloadedCount(), 3u);
    m.ReleasePreload("t1", true);
    EXPECT_EQ(m.PreloadedCount(), 3u);
    // Also drops t2, although it has been asked for again and is no longer unused.
    m.ReleaseAllPreload();
    EXPECT_EQ(m.PreloadedCount(), 0u);
    ticks(1);
    for (auto& go : made) EXPECT_FALSE(go);
}

TEST_F(Facade, ALoadWaitsForTheEarlyLoadAndASecondOneUnderTheKeyJoinsIt) {
    m.EarlyLoad("t1");
    m.LoadTimeline("7", "t1", lt(), loaded());
    m.LoadTimeline("7", "t1", lt(), loaded());  // joins, no error
    m.LoadTimeline("8", "t1");                  // another key takes its own object
    // The early load made one request and the load for key 8 the other. The two loads for key 7
    // made none, as they wait for the early one.
    EXPECT_EQ(loader->requests.size(), 2u);
    EXPECT_FALSE(m.GetTimelineManager("7_t1"));
    loader->finish();
    ASSERT_TRUE(m.GetTimelineManager("7_t1"));
    // Key 8 was served synchronously, before finish created the early object, so it holds made[0]
    // although its load was called last.
    EXPECT_EQ(m.GetAsset("8_t1"), made[0].get());  // loaded at once
    EXPECT_EQ(m.GetAsset("7_t1"), made[1].get());
    EXPECT_TRUE(made[1]->activeSelf());
    EXPECT_FALSE(m.IsEarlyLoading("t1"));
    // Two loads passed the callback, but the joined one adds no second call.
    EXPECT_EQ(calls(), "TriggerEvent Notifier loaded");
    m.ReleasePreload("t1", true);  // nothing cached: the object belongs to the load
    ticks(1);
    EXPECT_TRUE(made[1]);
}

TEST_F(Facade, LoadsThatYieldNoObjectEndWithAnError) {
    engine::LogCapture cap;
    m.Preload("missing1");
    m.EarlyLoad("missing2");
    m.LoadTimeline("7", "missing2");  // waits for the early load
    loader->finish();
    m.LoadTimeline("8", "missing3");
    // Each failure must clear its loading mark; a mark left behind would report a load that can
    // never end.
    EXPECT_FALSE(m.IsPreloading("missing1"));
    EXPECT_FALSE(m.IsEarlyLoading("missing2"));
    EXPECT_FALSE(m.IsLoading("7_missing2"));
    EXPECT_FALSE(m.IsLoading("8_missing3"));
    // Four calls ended without an object, and four errors are logged in all. The load that waited
    // for missing2 is among those calls, though it made no request itself.
    EXPECT_EQ(cap.count(engine::LogSeverity::Error), 4u);
}

TEST_F(Facade, StopAllAnimReleasesAndDisposesAndASecondLoadReplacesTheFirst) {
    m.LoadTimeline("7", "t1", lt());
    // The first load is already complete, so this one does not join it but replaces it: the old
    // script table is disposed and made[0] is released.
    m.LoadTimeline("7", "t1", lt());  // the first object goes back
    EXPECT_EQ(calls(), "TriggerEvent Notifier disposed");
    m.LoadTimeline("8", "t1", lt());
    m.SetPlaylist("7_t1", {0});
    m.Play("7_t1");
    ticks(1);
    EXPECT_FALSE(made[0]);
    m.StopAllAnim();
    // One call for each key still loaded, 7 and 8, although 8 was never played. The earlier
    // Dispose is not repeated, since the record was emptied above.
    EXPECT_EQ(calls(), "TriggerEvent Notifier disposed; TriggerEvent Notifier disposed");
    EXPECT_EQ(TimelineManager::ActiveTimelineIdsCsv(), "");
    ticks(1);
    for (auto& go : made) EXPECT_FALSE(go);
}

// A reload under a key disposes the first object's table; a Dispose that destroys the facade itself
// ends the reload, and the new object goes back to the loader.
TEST_F(Facade, ADisposeThatDestroysTheFacadeEndsTheReload) {
    lua().DoString(R"lua(
        Doomed = {}
        function Doomed:Dispose() GameObject.DestroyImmediate(NewTimelineManager.Instance.gameObject) end
    )lua");
    m.LoadTimeline("7", "t1", lua().GetTable("Doomed"));
    // The reload disposes the table of the first load, and that table destroys the facade in the
    // middle of this call. After it m refers to a destroyed object.
    m.LoadTimeline("7", "t1", lt());
    ticks(1);
    // Guards the indexing below and shows that the second object was created even though the
    // facade went away.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_FALSE(made[0]);
    EXPECT_FALSE(made[1]) << "released, not kept by a facade that is gone";
    // The same from stopping everything.
    NewTimelineManager& fresh = *NewTimelineManager::Instance();
    fresh.LoadTimeline("7", "t2", lua().GetTable("Doomed"));
    // Stays pending in the loader, since finish is not called, so the facade is destroyed with a
    // preload still under way.
    fresh.Preload("p1");
    // Called from a script, so the facade is destroyed while its own method is still running on
    // the Lua stack.
    lua().DoString("NewTimelineManager.Instance:StopAllAnim()");
    ticks(1);
    for (auto& go : made) EXPECT_FALSE(go);
    EXPECT_NE(NewTimelineManager::Instance(), nullptr) << "a fresh facade for what comes next";
}

TEST_F(Facade, ScriptsDriveAStagedTimeline) {
    lua().DoString(R"lua(
        local m = NewTimelineManager.Instance
        m:LoadTimeline("7", "t1", Lt, function() error("scripted failure") end)
        m:SetPlaylist("7_t1", { 1 })
        m:Play("7_t1", true)
        Result = m:GetCurrentPlayStage("7_t1") .. " " .. m:GetCurrentPlayStageIndex("7_t1") .. " " ..
            m:GetCurrentStage("7_t1").name .. " " .. tostring(m:GetCurrentStage("nope")) .. " " ..
            tostring(m:GetAsset("nope")) .. " " .. tostring(m:IsPlaying("7_t1"))
        function GetResult() return Result end
    )lua");
    // The error in the loaded callback does not undo the load, as the later calls still work. The
    // index counts in the play list, not in the stages: { 1 } has a single entry, so stage s1 is
    // reported with index 0. Unknown keys give nil.
    EXPECT_EQ(lua().Invoke<std::string>("GetResult"), "s1 0 s0 nil nil true");
}

// Scripts that the player calls destroy its object or start it again from inside the call. Actions a
// [0, 0.9) and b [0.9, 1.8) in stages s0 and s1, two events at 0.1; `Case` names the moment
// ("stage0", "stage1", "event_a", "dispose") and what the script does then.
struct TakeOverCase {
    const char* name;
    // Lua that puts functions into the Case table under the name of a moment. It runs before the
    // load, and an empty text leaves the playback undisturbed.
    const char* setup;
    const char* calls;
};

void PrintTo(const TakeOverCase& c, std::ostream* os) {
    *os << c.name;
}

class TakeOver : public Facade, public ::testing::WithParamInterface<TakeOverCase> {
protected:
    TakeOver() {
        // Replaces the factory set by the Facade constructor, which has already run. With frames
        // of 0.25 s both events are first reached in the frame at 0.25, so the first can disturb
        // the second, and stage 1 begins in the frame at 1.0.
        loader->make = [this](const std::string& name) -> engine::GameObject* {
            auto* go = engine::GameObject::Create(name);
            auto* d = go->AddComponent<engine::PlayableDirector>();
            d->playOnAwake = false;
            d->setPlayableAsset(engine::TimelineJson::Parse(
                R"({"tracks": [{"type": "ActionTrack", "clips": [{"start": 0, "duration": 0.9, "asset": {"actionName": "a"}},
                    {"start": 0.9, "duration": 0.9, "asset": {"actionName": "b"}}]},
                    {"type": "EventTrack", "clips": [{"start": 0.1, "duration": 0.5, "asset": {"eventName": "A"}},
                    {"start": 0.1, "duration": 0.5, "asset": {"eventName": "B"}}]}]})"));
            auto* tm = go->AddComponent<TimelineManager>();
            tm->stages = {{"s0", "", {"a"}}, {"s1", "", {"b"}}};
            made.push_back(go);
            return go;
        };
        // The function at empties its slot before it calls, so each moment acts once; otherwise
        // Again at stage0 would announce stage0 again and recurse without end. Root is remembered
        // at the first stage, so that Kill can still reach the object at a moment when the key may
        // no longer find it. The original TriggerEvent is kept in plain, as the wrapper would
        // otherwise call itself.
        lua().DoString(R"lua(
            NotifyConsts.A = "a"; NotifyConsts.B = "b"
            Key, Case = "7_t1", {}
            local m = NewTimelineManager.Instance
            local function note(...) Notifier.TriggerEvent(Notifier, ...) end
            local function at(moment) local f = Case[moment]; Case[moment] = nil; if f then f() end end
            function Kill() GameObject.DestroyImmediate(Root) end
            function Again() m:Play(Key, true) end
            function AgainLate() m:Play(Key) end  -- with the offset of the time since the load
            function NextStage() m:JumpToNextStage(Key) end
            function ToStage1() m:JumpToStage(Key, 1) end
            Tl = {}
            function Tl:OnStagePlay(k) Root = Root or m:GetAsset(Key); note("stage" .. k); at("stage" .. k) end
            function Tl:Dispose() note("disposed"); at("dispose") end
            local plain = Notifier.TriggerEvent
            function Notifier.TriggerEvent(self, key, ...)
                plain(self, key, ...)
                if key == "a" or key == "b" then at("event_" .. key) end
            end
            function Notifier.TriggerTimelineEvent(self, key, reason) plain(self, key, reason) end
        )lua");
    }
};

TEST_P(TakeOver, ThePlayerStopsWhereTheScriptTookOver) {
    lua().DoString(GetParam().setup);
    m.LoadTimeline("7", "t1", lua().GetTable("Tl"));
    m.SetPlaylist("7_t1", {0, 1});
    // Throws away what the load recorded, so the expected text begins with the start of the
    // playback.
    calls();
    m.Play("7_t1", true);
    // Four seconds, enough for the 1.8 s timeline even when an event starts it over.
    ticks(16);
    EXPECT_EQ(calls(), GetParam().calls);
    // Must also cope with an object that a script has already destroyed, and it removes whatever a
    // case left running.
    m.StopAllAnim();
    ticks(1);
    for (auto& go : made) EXPECT_FALSE(go);
    EXPECT_EQ(TimelineManager::ActiveTimelineIdsCsv(), "");
}

// A player destroyed before its end sends nothing more, not even the Dispose call. A player
// started again gives up the outer run: in PlayedAgainByAnEvent the b of the first run is missing,
// the sequence begins anew at stage0, and Dispose comes once, at the end of the second run.
const TakeOverCase kTakeOver[] = {
    {"NoneFinishes", "",
     "TriggerEvent Notifier stage0; TriggerEvent Notifier a 7_t1; TriggerEvent Notifier b 7_t1; TriggerEvent "
     "Notifier stage1; "
     "TriggerEvent Notifier disposed"},
    {"DestroyedAtTheFirstStage", "Case.stage0 = Kill", "TriggerEvent Notifier stage0"},
    {"DestroyedAtTheNextStage", "Case.stage1 = Kill",
     "TriggerEvent Notifier stage0; TriggerEvent Notifier a 7_t1; TriggerEvent Notifier b 7_t1; TriggerEvent "
     "Notifier stage1"},
    {"DestroyedByTheFirstOfTwoEvents", "Case.event_a = Kill",
     "TriggerEvent Notifier stage0; TriggerEvent Notifier a 7_t1"},
    {"DestroyedByDisposeAtTheEnd", "Case.dispose = Kill",
     "TriggerEvent Notifier stage0; TriggerEvent Notifier a 7_t1; TriggerEvent Notifier b 7_t1; TriggerEvent "
     "Notifier stage1; "
     "TriggerEvent Notifier disposed"},
    {"DestroyedInAStageJump", "Case.event_a = NextStage; Case.stage1 = Kill",
     "TriggerEvent Notifier stage0; TriggerEvent Notifier a 7_t1; TriggerEvent Notifier stage1"},
    {"DestroyedInAJumpToAStage", "Case.event_a = ToStage1; Case.stage1 = Kill",
     "TriggerEvent Notifier stage0; TriggerEvent Notifier a 7_t1; TriggerEvent Notifier stage1"},
    {"PlayedAgainAtTheFirstStage", "Case.stage0 = Again",
     "TriggerEvent Notifier stage0; TriggerEvent Notifier stage0; TriggerEvent Notifier a 7_t1; TriggerEvent "
     "Notifier b 7_t1; "
     "TriggerEvent Notifier stage1; TriggerEvent Notifier disposed"},
    // The inner start catches up to b; the outer one must not seek back to a under b's stage.
    {"PlayedAgainLateAtTheFirstStage", "Case.stage0 = AgainLate",
     "TriggerEvent Notifier stage0; TriggerEvent Notifier stage0; TriggerEvent Notifier a 7_t1; "
     "TriggerEvent Notifier b 7_t1; TriggerEvent Notifier stage1; TriggerEvent Notifier disposed"},
    {"PlayedAgainByAnEvent", "Case.event_a = Again",
     "TriggerEvent Notifier stage0; TriggerEvent Notifier a 7_t1; TriggerEvent Notifier stage0; TriggerEvent "
     "Notifier a 7_t1; "
     "TriggerEvent Notifier b 7_t1; TriggerEvent Notifier stage1; TriggerEvent Notifier disposed"},
};
INSTANTIATE_TEST_SUITE_P(Cases, TakeOver, ::testing::ValuesIn(kTakeOver),
                         [](const auto& info) { return std::string(info.param.name); });

// The authored fields of a staged timeline object in a bundle: the stages, the play list and the
// timeline from a text asset, which goes to the director that waits for the player.
TEST(StagedTemplate, FieldsFromTheBundle) {
    engine::Player player{engine::Player::Options::fixed(0.25)};
    // The loader is found by the full name of the component type and is null when none is
    // registered, hence the check before it is dereferenced.
    const engine::ComponentFieldLoader* load =
        engine::ComponentFields::Find(engine::fullTypeName<TimelineManager>());
    ASSERT_TRUE(load);
    std::string json =
        R"({"tracks": [{"type": "ActionTrack", "clips": [{"start": 0, "duration": 2, "asset": {"actionName": "a"}}]}]})";
    engine::TextAsset text("t1.json", std::vector<uint8_t>(json.begin(), json.end()));
    // Unknown names resolve to null, which the first of the bad inputs below relies on.
    engine::AssetResolver resolve = [&](const std::string& name) -> engine::Object* {
        return name == "t1.json" ? &text : nullptr;
    };
    auto* go = engine::GameObject::Create("t1");
    auto* tm = go->AddComponent<TimelineManager>();
    (*load)(*tm, nlohmann::json::parse(R"({"timeline": {"$asset": "t1.json"}, "playlist": ["s0"],
        "stages": [{"name": "s0", "description": "first", "actions": ["a"]}]})"),
            resolve);
    ASSERT_EQ(tm->stages.size(), 1u);
    EXPECT_EQ(tm->stages[0].actions, (std::vector<std::string>{"a"}));
    EXPECT_EQ(tm->playlist, (std::vector<std::string>{"s0"}));
    // The test adds no director itself; the object has gained one by the time the fields are
    // loaded. It does not play on awake, so the authored timeline waits for the player to start
    // it.
    auto* director = go->GetComponent<engine::PlayableDirector>();
    ASSERT_TRUE(director);
    EXPECT_FALSE(director->playOnAwake);
    ASSERT_TRUE(director->playableAsset());
    EXPECT_DOUBLE_EQ(director->duration(), 2);
    // The three inputs are an asset that does not resolve, a stage that is not an object and a
    // play list entry that is not a text. The JSON library's own exceptions do not derive from
    // std::runtime_error, so letting them through would fail the check.
    for (const char* bad :
         {R"({"timeline": {"$asset": "none"}})", R"({"stages": [1]})", R"({"playlist": [1]})"})
        EXPECT_THROW((*load)(*tm, nlohmann::json::parse(bad), resolve), std::runtime_error) << bad;
}

}  // namespace
}  // namespace RAZoro::Timeline
