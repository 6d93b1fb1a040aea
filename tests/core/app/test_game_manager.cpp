/*
 * Runs the GameManager start sequence frame by frame with a replaced resource step and checks when
 * it finishes, what a failure does and what a release halfway does. The tests put a coroutine into
 * ClientServices, call Init and then tick the player, since the sequence advances with the frames.
 * Manager and services are global, so the fixture clears them around each test.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "client/core/app/ClientServices.h"
#include "client/core/app/GameManager.h"
#include "client/core/data/LocalSettings.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"

namespace ROZazuvi {
namespace {

class GameManagerTest : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.02)};
    // Drops a manager left over from elsewhere, so each test starts its own sequence.
    GameManagerTest() { GameManager::DestroyInstance(); }
    ~GameManagerTest() override {
        GameManager::DestroyInstance();
        // The hooks capture locals of the test by reference, so they must be gone before other
        // code can call them.
        ClientServices::reset();
    }
};

// Stands in for the resource step: it waits the given frames, notes the frame number and then
// fails on request. The pointer must stay valid until the coroutine has finished.
engine::Task<> resourcesAfter(int frames, long long* doneAt, bool fail) {
    co_await engine::delayFrames(frames);
    *doneAt = engine::Time::frameCount();
    if (fail) throw std::runtime_error("bundle manifest missing");
}

TEST_F(GameManagerTest, LuaStartsTwoFramesAfterResourcesAndOnlyOnce) {
    long long resourcesDone = -1;
    int resourceInits = 0;
    ClientServices::current().ResourceInit = [&]() {
        ++resourceInits;
        return resourcesAfter(2, &resourcesDone, false);
    };
    auto& gm = GameManager::Instance();
    EXPECT_EQ(gm.FxLevel(), 3);
    gm.Init();
    ASSERT_NE(gm.GameConfig(), nullptr);
    long long initialisedAt = -1;
    for (int i = 0; i < 10; ++i) {
        player.tick();
        if (gm.Initialized() && initialisedAt < 0) initialisedAt = engine::Time::frameCount();
    }
    EXPECT_EQ(resourcesDone, 2);
    // Resources are done in frame 2, so the manager has to report itself initialised in frame 4.
    // The ten ticks leave room to notice a later finish.
    EXPECT_EQ(initialisedAt, resourcesDone + 2);
    gm.Init();  // finished: nothing runs again
    EXPECT_EQ(resourceInits, 1);
}

TEST_F(GameManagerTest, AFailingStepIsLoggedWithItsCauseAndNothingStarts) {
    long long resourcesDone = -1;
    ClientServices::current().ResourceInit = [&]() { return resourcesAfter(1, &resourcesDone, true); };
    engine::LogCapture cap;
    GameManager::Instance().Init();
    for (int i = 0; i < 5; ++i) player.tick();
    EXPECT_FALSE(GameManager::Instance().Initialized());
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, "bundle manifest missing"), 1u);
}

TEST_F(GameManagerTest, AReleaseDuringTheSequenceLeavesTheNextManagerUnstarted) {
    long long resourcesDone = -1;
    ClientServices::current().ResourceInit = [&]() { return resourcesAfter(2, &resourcesDone, false); };
    // A weak pointer watches the first manager without extending its life, so expiry shows when
    // the sequence lets go of it.
    std::weak_ptr<GameManager> first = GameManager::InstancePtr();
    GameManager::Instance().Init();
    GameManager::DestroyInstance();  // the running sequence keeps the released manager alive
    EXPECT_FALSE(first.expired());
    for (int i = 0; i < 6; ++i) player.tick();
    EXPECT_EQ(resourcesDone, 2);
    EXPECT_TRUE(first.expired());
    // Instance() creates a second manager here. The old sequence ran to its end without marking
    // this one as initialised.
    EXPECT_FALSE(GameManager::Instance().Initialized());
}

}  // namespace
}  // namespace ROZazuvi
