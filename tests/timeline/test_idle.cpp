// Idle timelines: when Play starts the director, speed and pause by the root node, jumps, the
// unscaled clock, and the registry of the ids that play.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/lua/LuaState.h"
#include "engine/timeline/Playables.h"
#include "game/timeline/TimelineIdleManager.h"

namespace RAZoro::Timeline {
namespace {

// Parses a new asset on each call. With no tracks there are no clips to give a length, so
// fixedLength and fixedDuration supply the five seconds.
std::shared_ptr<engine::TimelineAsset> fiveSeconds() {
    return engine::TimelineJson::Parse(
        R"({"durationMode": "fixedLength", "fixedDuration": 5, "tracks": []})");
}

class IdleTest : public ::testing::Test {
protected:
    // Each tick moves the clock by 0.25 s, a step that binary floating point holds exactly, so the
    // times expected below are exact sums.
    engine::Player player{engine::Player::Options::fixed(0.25)};

    // Builds an object with a director and a manager. playOnAwake is off so that only the
    // manager's Play can start the director, and the asset is set before the manager is added.
    TimelineIdleManager* idle(const std::string& id, engine::PlayableDirector** director = nullptr) {
        auto* go = engine::GameObject::Create("fish " + id);
        auto* d = go->AddComponent<engine::PlayableDirector>();
        d->playOnAwake = false;
        d->setPlayableAsset(fiveSeconds());
        auto* m = go->AddComponent<TimelineIdleManager>();
        m->SetId(id);
        if (director) *director = d;
        return m;
    }
    // Splits the registry text at '|' and sorts the parts, because the registry promises no order.
    // For "b|a" it cuts "b" at bar 1, goes on from 2, finds no further bar, takes "a" and returns
    // {a, b}. An empty text gives an empty list, not one empty id.
    static std::vector<std::string> ids() {
        std::vector<std::string> out;
        std::string csv = TimelineIdleManager::ActiveTimelineIdleIdsCsv();
        for (std::size_t at = 0; !csv.empty();) {
            std::size_t bar = csv.find('|', at);
            // Without a further bar, bar is npos and the count is huge; substr then stops at the
            // end of the text, which yields the last id.
            out.push_back(csv.substr(at, bar - at));
            if (bar == std::string::npos) break;
            at = bar + 1;
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Speed and pause act on the root playable, so this is where they show. Call it only after
    // Play has built the graph.
    static double rootSpeed(engine::PlayableDirector* d) {
        return d->playableGraph().GetRootPlayable(0).GetSpeed();
    }
};

// Play without an argument waits for the next frame and starts at 0, -1 starts within the call,
// and 2.5 waits and then starts at that time. An id is listed once its director starts, not when
// Play is called.
TEST_F(IdleTest, PlayStartsOnTheNextFrameAndMinusOneAtOnce) {
    engine::PlayableDirector* later;
    engine::PlayableDirector* now;
    engine::PlayableDirector* from;
    TimelineIdleManager* a = idle("later", &later);
    TimelineIdleManager* b = idle("now", &now);
    TimelineIdleManager* c = idle("from", &from);
    a->Play();
    b->Play(-1);
    c->Play(2.5f);
    EXPECT_EQ(later->state(), engine::PlayState::Paused);
    EXPECT_EQ(now->state(), engine::PlayState::Playing);
    EXPECT_EQ(from->state(), engine::PlayState::Paused);
    EXPECT_EQ(ids(), (std::vector<std::string>{"now"}));
    player.tick();
    EXPECT_EQ(later->state(), engine::PlayState::Playing);
    EXPECT_DOUBLE_EQ(later->time(), 0);
    // The starting frame shows 2.5 itself; only the following tick adds 0.25.
    EXPECT_DOUBLE_EQ(from->time(), 2.5);
    EXPECT_EQ(ids(), (std::vector<std::string>{"from", "later", "now"}));
    player.tick();
    EXPECT_DOUBLE_EQ(from->time(), 2.75);
}

TEST_F(IdleTest, TheClockIsUnscaled) {
    engine::PlayableDirector* d;
    idle("fish", &d)->Play(-1);
    // A clock that follows the time scale would stand still from here on.
    engine::Time::setTimeScale(0);
    for (int i = 0; i < 5; ++i) player.tick();
    // Five ticks make four steps: the first plays time 0, and 4 * 0.25 = 1.0.
    EXPECT_DOUBLE_EQ(d->time(), 1.0);
    EXPECT_EQ(d->timeUpdateMode(), engine::DirectorUpdateMode::UnscaledGameTime);
}

TEST_F(IdleTest, SpeedIsNeverNegativeAndWaitsForTheResume) {
    engine::PlayableDirector* d;
    TimelineIdleManager* m = idle("fish", &d);
    m->SetPlaybackSpeed(2);  // no graph yet: kept for the start
    m->Play(-1);
    EXPECT_EQ(rootSpeed(d), 2);
    m->SetPlaybackSpeed(-3);
    // A negative speed is raised to 0, so the timeline stops rather than running backwards.
    EXPECT_EQ(rootSpeed(d), 0);
    m->PauseTimeline();
    m->SetPlaybackSpeed(1.5f);
    EXPECT_EQ(rootSpeed(d), 0);  // paused: stored only
    EXPECT_TRUE(m->isPaused());
    m->ResumeTimeline();
    EXPECT_EQ(rootSpeed(d), 1.5);
    EXPECT_EQ(d->state(), engine::PlayState::Playing);
}

TEST_F(IdleTest, PauseLeavesTheRegistryAndResumeDoesNotComeBack) {
    engine::PlayableDirector* d;
    TimelineIdleManager* m = idle("fish", &d);
    m->Play(-1);
    player.tick();
    m->PauseTimeline();
    EXPECT_EQ(d->state(), engine::PlayState::Playing);  // held by the root's speed only
    EXPECT_EQ(rootSpeed(d), 0);
    EXPECT_EQ(ids(), std::vector<std::string>{});
    player.tick();
    EXPECT_DOUBLE_EQ(d->time(), 0);  // the first frame plays at the start, then the pause holds
    m->ResumeTimeline();
    // The speed was never set, so the resume runs at 1 and one tick moves the time by 0.25.
    player.tick();
    EXPECT_DOUBLE_EQ(d->time(), 0.25);
    EXPECT_EQ(ids(), std::vector<std::string>{});  // running, yet not listed
    m->Play(-1);                                   // the next Play lists it again
    EXPECT_EQ(ids(), std::vector<std::string>{"fish"});
}

TEST_F(IdleTest, PlayOnAPausedTimelineResumesWithTheStoredSpeed) {
    engine::PlayableDirector* d;
    TimelineIdleManager* m = idle("fish", &d);
    m->SetPlaybackSpeed(0.5f);
    m->Play(-1);
    m->PauseTimeline();
    // This Play finds the timeline paused: it clears the pause and gives the root the stored 0.5
    // again, not the default 1.
    m->Play(-1);
    EXPECT_FALSE(m->isPaused());
    EXPECT_EQ(rootSpeed(d), 0.5);
}

TEST_F(IdleTest, JumpMovesTheRootTime) {
    engine::PlayableDirector* d;
    TimelineIdleManager* m = idle("fish", &d);
    m->JumpTo(3);  // no graph: nothing
    m->Play(-1);
    m->JumpTo(3.5f);
    // Read without a tick in between, so the jump must reach the director's time within the call.
    EXPECT_DOUBLE_EQ(d->time(), 3.5);
}

TEST_F(IdleTest, RegistryJoinsIdsAndSharesOneEntryPerId) {
    // The registry is static and outlives a single fixture, so the test first checks that no id is
    // left from elsewhere.
    EXPECT_EQ(TimelineIdleManager::ActiveTimelineIdleIdsCsv(), "");
    TimelineIdleManager* a = idle("a");
    TimelineIdleManager* b = idle("b");
    TimelineIdleManager* twin = idle("a");
    // A manager with an empty id may play but is not listed; otherwise the text would hold an
    // empty part.
    TimelineIdleManager* nameless = idle("");
    for (auto* m : {a, b, twin, nameless}) m->Play(-1);
    std::string csv = TimelineIdleManager::ActiveTimelineIdleIdsCsv();
    EXPECT_TRUE(csv == "a|b" || csv == "b|a") << csv;
    twin->gameObject()->SetActive(false);  // the first of the two to leave removes the entry for both
    EXPECT_EQ(ids(), std::vector<std::string>{"b"});
    // Destroys at once, so the next line can expect the id to be gone without a tick.
    engine::Object::DestroyImmediate(b->gameObject());
    EXPECT_EQ(TimelineIdleManager::ActiveTimelineIdleIdsCsv(), "");
}

TEST_F(IdleTest, PlayActivatesItsObject) {
    engine::PlayableDirector* d;
    TimelineIdleManager* m = idle("fish", &d);
    m->gameObject()->SetActive(false);
    // The object has to become active before the director can play, and both happen within this
    // call.
    m->Play(-1);
    EXPECT_TRUE(m->gameObject()->activeSelf());
    EXPECT_EQ(d->state(), engine::PlayState::Playing);
}

TEST_F(IdleTest, ComesWithADirector) {
    auto* go = engine::GameObject::Create("bare");
    auto* m = go->AddComponent<TimelineIdleManager>();
    // Adding the manager alone also puts a director on the same object, and the manager refers to
    // that one.
    EXPECT_EQ(m->director(), go->GetComponent<engine::PlayableDirector>());
    ASSERT_TRUE(m->director());
    m->Play(-1);  // no asset: nothing plays, nothing breaks
    EXPECT_EQ(m->director()->state(), engine::PlayState::Paused);
}

TEST_F(IdleTest, LuaDisposeLeavesAndCallsDisposeWithTheTable) {
    engine::lua::LuaState lua;
    lua.OpenLibs();
    // The table counts the calls and keeps its self argument, so the last check can tell that
    // Dispose ran exactly once and received this very table.
    lua.DoString(
        "t = { calls = 0 } function t.Dispose(self) self.calls = self.calls + 1; self.me = self end");
    TimelineIdleManager* m = idle("fish");
    m->LuaDispose();  // no table: only the registry
    m->SetLuaTable(lua.GetTable("t"));
    m->Play(-1);
    m->LuaDispose();
    EXPECT_EQ(ids(), std::vector<std::string>{});
    lua.DoString("assert(t.calls == 1 and t.me == t)");
}

}  // namespace
}  // namespace RAZoro::Timeline
