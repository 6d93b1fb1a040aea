// A director's document and asset loading through the resource API.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeResLoader.h"
#include "FishAnimTestUtil.h"
#include "client/resources/ResourceManager.h"
#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "game/fishanim/AnimDirector.h"

namespace fishanim_test {
namespace {

using namespace Fishing::FishAnim;

// Drives AnimDirector through a fake loader and a player with a fixed frame time, so each test
// decides when a load finishes. Requests wait until Complete() is called. For a director created
// with both ids, the first Complete() delivers the document; Run() and one Update() then request
// the assets, and the next Complete() delivers those. The tests place ticks, Exit() or destruction
// between these steps to check the catch-up time, the release of late instances, and failures.
const char* kDoc = R"({
    "assets":[{"name":"fish","path":"Fish/F.prefab"},{"name":"fx","path":"Fx/E.prefab"}],
    "stages":[{"name":"swim","assets":["fish"],"tracks":[{"clips":[
        {"type":1,"start":0,"duration":0.5,"transformClip":{"asset":"fish"}}]}]},
      {"name":"extra","assets":["fx"]}],
    "nodes":[{"nodeType":0,"root":{},"nodes":[{"nodeType":1,"repeatTimes":{"dataParam":{},"value":1},
        "stageNode":{"stages":["swim"],"sequenceSelecterParam":{}}}]}],
    "setting":{}})";

class DirectorLoading : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so loader already exists. The loader is
    // installed globally, and the destructor removes it so that no later test reaches this fake.
    DirectorLoading() {
        loader->documents["QK_1001.bytes"] = Doc(kDoc);
        ROZazuvi::ResourceManager::SetLoader(loader);
    }
    ~DirectorLoading() override { ROZazuvi::ResourceManager::SetLoader(nullptr); }

    engine::Player player{engine::Player::Options::fixed(0.5)};
    std::shared_ptr<FakeLoader> loader = std::make_shared<FakeLoader>();
    engine::LogCapture log;
};

TEST_F(DirectorLoading, CatchUpOffsetIsTheLoadTimeUpToTwoSeconds) {
    // Each tick lasts 0.5 s, so one tick gives an offset of 0.5, while seven take 3.5 s and are
    // cut to 2.0.
    for (auto [frames, want] : std::vector<std::pair<int, float>>{{1, 0.5f}, {7, 2.0f}}) {
        player.tick();  // a load that begins at real time 0 counts as cached
        bool completed = false;
        auto d = AnimDirector::Create("7", "1001", {}, true, [&](AnimDirector&) { completed = true; });
        loader->Complete();
        ASSERT_TRUE(completed);
        EXPECT_EQ(d->id, "7_1001");
        d->Run();
        d->Update(0.1f, 0);  // requests every stage's assets, the one out of the playlist too
        // The comparison includes order: E.prefab comes first although the document lists fish
        // before fx.
        EXPECT_EQ(loader->requested, (std::vector<std::string>{"E.prefab", "F.prefab"}));
        // The loader is shared by both passes, so without this the second would see four names.
        loader->requested.clear();
        for (int i = 0; i < frames; ++i) player.tick();
        loader->Complete();
        // Only this step's 0.1 reaches the stage time, since the earlier Update() found no assets:
        // 0.1 + 0.5 = 0.6 in the first pass, 0.1 + 2.0 = 2.1 in the second.
        d->Update(0.1f, 0);
        EXPECT_FLOAT_EQ(d->stages.at("swim")->time, 0.1f + want) << frames;
        // Hidden until a clip shows it.
        EXPECT_FALSE(loader->made.back()->activeSelf());
        d->Exit();
    }
}

TEST_F(DirectorLoading, CachedDirectorLoadsAssetsAtOnceAndAddsNoOffset) {
    // Created from the animation id alone, the director requests its assets as soon as the
    // document arrives, with no Run().
    auto d = AnimDirector::Create("1001");
    loader->Complete();
    EXPECT_TRUE(d->isLoaded);
    EXPECT_EQ(loader->requested.size(), 2u);
    // One second passes while the assets load, yet the stage time below must be just 0.1.
    player.tick();
    player.tick();
    loader->Complete();
    bool completed = false;
    // Gives the loaded director its owner; the completion callback runs inside this call.
    d->Init("7", {}, [&](AnimDirector&) { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_EQ(d->id, "7_1001");
    d->Run();
    d->Update(0.1f, 0);
    EXPECT_FLOAT_EQ(d->stages.at("swim")->time, 0.1f);
}

TEST_F(DirectorLoading, LateInstanceAfterExitIsReleasedAtOnce) {
    auto d = AnimDirector::Create("7", "1001", {}, true, nullptr);
    loader->Complete();
    d->Run();
    d->Update(0.1f, 0);
    // Both asset requests are still pending here, so the instances are made only after the
    // director has exited.
    d->Exit();
    loader->Complete();
    player.tick();  // destruction happens at the end of the frame
    for (auto& obj : loader->made) EXPECT_FALSE(obj) << "an instance outlived its director";
    // Makes sure the loop above really had two instances to look at.
    ASSERT_EQ(loader->made.size(), 2u);
}

TEST_F(DirectorLoading, DestroyedDirectorReleasesLateInstances) {
    auto d = AnimDirector::Create("7", "1001", {}, true, nullptr);
    loader->Complete();
    d->Run();
    d->Update(0.1f, 0);
    // Drops the test's reference without Exit(), again with both requests pending, so their
    // callbacks must cope with the director being gone.
    d.reset();
    loader->Complete();
    player.tick();
    ASSERT_EQ(loader->made.size(), 2u);
    for (auto& obj : loader->made) EXPECT_FALSE(obj);
}

TEST_F(DirectorLoading, MissingRecordOrNoInstanceFailsOnce) {
    loader->documents["QK_2.bytes"] = Doc(R"({"stages":[{"name":"s","assets":["ghost"]}],"setting":{}})");
    auto d = AnimDirector::Create("7", "2", {}, true, nullptr);
    loader->Complete();
    d->Run();
    // The missing asset is met on the first step; the further steps show that the error is logged
    // once and not on every frame.
    for (int i = 0; i < 5; ++i) d->Update(0.1f, 0);
    EXPECT_TRUE(d->isExited);
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "未找到资源:ghost"), 1u);

    // Here the asset has a record, but its load yields no object, so the failure shows only after
    // the second Complete().
    loader->noInstance = true;
    auto e = AnimDirector::Create("8", "1001", {}, true, nullptr);
    loader->Complete();
    e->Run();
    e->Update(0.1f, 0);
    loader->Complete();
    EXPECT_TRUE(e->isExited);
}

TEST_F(DirectorLoading, BrokenDocumentNeverCompletes) {
    loader->documents["QK_3.bytes"] = "\xff\xff\xff";
    loader->documents["QK_4.bytes"] = Doc(R"({"stages":[{"name":"s"},{"name":"s"}],"setting":{}})");
    // Three ways to fail: bytes that do not parse, a well-formed document using a stage name
    // twice, and an id with no document.
    for (const char* id : {"3", "4", "missing"}) {
        bool completed = false;
        auto d = AnimDirector::Create("7", id, {}, true, [&](AnimDirector&) { completed = true; });
        loader->Complete();
        EXPECT_FALSE(completed) << id;
    }
}

}  // namespace
}  // namespace fishanim_test
