// The animation manager: ids, caches, stopping and per-frame stepping.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "FakeResLoader.h"
#include "FishAnimTestUtil.h"
#include "client/resources/ResourceManager.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "game/fishanim/AnimManager.h"
#include "tests/lua/LuaTestSupport.h"

namespace fishanim_test {
namespace {

using namespace Fishing::FishAnim;

const char* kDoc = R"({
    "assets":[{"name":"fish","path":"Fish/F.prefab"}],
    "stages":[{"name":"swim","assets":["fish"],"tracks":[{"clips":[
        {"type":1,"start":0,"duration":0.5,"transformClip":{"asset":"fish"}}]}]}],
    "nodes":[{"nodeType":0,"root":{},"nodes":[{"nodeType":1,"repeatTimes":{"dataParam":{},"value":1},
        "stageNode":{"stages":["swim"],"sequenceSelecterParam":{}}}]}],
    "setting":{}})";

class Manager : public luatest::LuaFixture {
protected:
    Manager() {
        for (const char* id : {"1001", "1002", "1003", "1004", "1005"})
            loader->documents[std::string("QK_") + id + ".bytes"] = Doc(kDoc);
        ROZazuvi::ResourceManager::SetLoader(loader);
        lua.DoString(R"lua(
            fish = {}
            function fish:Await() note("Await")() end
            function fish:OnStagePlay(i) note("Play" .. i)() end
            function fish:Dispose() note("Dispose")() end
        )lua");
        m = AnimManager::Instance();
    }
    ~Manager() override {
        m->StopAllAnim();
        ROZazuvi::ResourceManager::SetLoader(nullptr);
    }
    std::string trail() { return lua.Invoke<std::string>("trail"); }
    engine::lua::LuaTable fish() { return lua.GetTable("fish"); }
    engine::lua::LuaFunction noted(const char* what) {
        return lua.Invoke<engine::lua::LuaFunction>("note", std::string(what));
    }

    std::shared_ptr<FakeLoader> loader = std::make_shared<FakeLoader>();
    engine::LogCapture log;
    AnimManager* m = nullptr;
};

// A director whose step runs the test's own code.
class Scripted : public AnimDirector {
public:
    Scripted(std::string id, std::function<void()> onStep)
        : AnimDirector(std::move(id), nullptr), onStep_(std::move(onStep)) {
        Run();
    }
    int steps = 0;

protected:
    void _Update(float, float) override {
        ++steps;
        if (onStep_) onStep_();
    }

private:
    std::function<void()> onStep_;
};

// The step walks what was registered when it began, whatever a director's step does to the table:
// a failure is logged under the director's id and the rest step; a director dropped meanwhile still
// steps and lives until the step is over; a step reached from inside a step takes its own walk.
TEST_F(Manager, AStepWalksTheDirectorsRegisteredWhenItBegan) {
    std::weak_ptr<AnimDirector> dropped;
    bool nested = false;
    auto c = std::make_shared<Scripted>("c", nullptr);
    auto a = std::make_shared<Scripted>("a", [&] { throw std::runtime_error("a broke"); });
    auto b = std::make_shared<Scripted>("b", [&] {
        m->directorDic.erase("c");
        if (!nested) {
            EXPECT_FALSE(dropped.expired());
            nested = true;
            m->Step(0.1f);
        }
    });
    dropped = c;
    m->directorDic["a"] = a;
    m->directorDic["b"] = b;
    m->directorDic["c"] = c;
    c.reset();
    m->Step(0.1f);
    EXPECT_TRUE(dropped.expired()) << "gone once the step is over";
    EXPECT_EQ(a->steps, 2) << "once by the step, once by the step inside b's";
    EXPECT_EQ(b->steps, 2);
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "AnimManager.Update a"), 2u);
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "a broke"), 2u);
    m->Step(0.1f);
    EXPECT_EQ(a->steps, 3);
    EXPECT_EQ(m->directorDic.size(), 2u);
    m->directorDic.clear();
}

TEST_F(Manager, LoadRegistersUnderUidAndAnimIdAndRefusesADuplicate) {
    m->LoadAnim("7", "1001", fish(), noted("done"));
    loader->Complete();
    ASSERT_TRUE(m->directorDic.count("7_1001"));
    EXPECT_EQ(trail(), "done");
    auto first = m->directorDic["7_1001"];
    m->LoadAnim("7", "1001", fish(), noted("again"));
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "重复加载--7_1001"), 1u);
    EXPECT_EQ(m->directorDic["7_1001"], first);
    // Plays to its end through the frame loop and goes.
    m->RunDirector("7_1001");
    loader->Complete();
    for (int i = 0; i < 10 && m->directorDic.count("7_1001"); ++i) {
        player.tick();
        loader->Complete();
    }
    EXPECT_FALSE(m->directorDic.count("7_1001"));
    EXPECT_EQ(trail(), "done Await Play0 Dispose");
}

TEST_F(Manager, StopBeforeLoadedExitsWithDisposeAndNoCompletion) {
    m->LoadAnim("7", "1001", fish(), noted("done"));
    m->StopAnim("7_1001");
    loader->Complete();
    EXPECT_FALSE(m->directorDic.count("7_1001"));
    EXPECT_EQ(trail(), "Dispose");
}

TEST_F(Manager, StopAllAlsoStopsLoadsInFlight) {
    m->LoadAnim("7", "1001", fish(), noted("done"), true);
    m->StopAllAnim();
    loader->Complete();
    EXPECT_TRUE(m->directorDic.empty());
    EXPECT_EQ(trail(), "Dispose");
}

// Whatever the manager still plays when it goes or stops everything is exited one by one: a failing
// Dispose is logged and the clones of that director and the others still go back.
TEST_F(Manager, ReleasingOrStoppingAllExitsEveryDirectorPastAFailingDispose) {
    for (bool release : {false, true}) {
        SCOPED_TRACE(release);
        lua.DoString(R"lua(
            broken = {}
            function broken:Dispose() note("broken")() error("dispose failed") end
        )lua");
        m->LoadAnim("7", "1001", lua.GetTable("broken"));
        m->LoadAnim("7", "1002", fish());
        loader->Complete();
        m->RunDirector("7_1001");
        m->RunDirector("7_1002");
        loader->Complete();
        player.tick();
        loader->Complete();
        engine::Ref<engine::GameObject> clones[] = {m->GetAsset("7_1001", "fish"),
                                                    m->GetAsset("7_1002", "fish")};
        ASSERT_TRUE(clones[0] && clones[1]);
        lua.DoString("calls = {}");
        if (release) {
            // As ReleaseInstance does, without marking the holder released for the tests after this one.
            lua.DoString("GameObject.Destroy(AnimManager.Instance.gameObject)");
        } else {
            EXPECT_NO_THROW(m->StopAllAnim());
        }
        player.tick();  // the released manager goes at the frame's end, and the clones it gives back
        player.tick();  // at the next
        EXPECT_EQ(trail(), release ? "Await Play0 broken Dispose" : "broken Dispose")
            << "the manager steps once more";
        EXPECT_EQ(log.count(engine::LogSeverity::Error, "dispose failed"), release ? 2u : 1u);
        for (auto& clone : clones) EXPECT_FALSE(clone);
        if (release) m = AnimManager::Instance();  // a fresh one for the fixture
    }
}

// What scripts set on a playing director's data: an unknown name is the same error as a wrong kind
// (logged, nothing changes), and a vector that is no number is refused at the call.
TEST_F(Manager, ScriptSettersRefuseUnknownNamesAndNonNumbers) {
    m->LoadAnim("7", "1001", fish());
    loader->Complete();
    lua.DoString("anims = AnimManager.Instance");
    for (const char* call :
         {"anims:SetDataValueBool('7_1001', 'nope', true)", "anims:SetAssetGameLayer('7_1001', 'nope', 3)"})
        EXPECT_EQ(errorOf(call), "no error") << call;
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "no data entry \"nope\""), 1u);
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "no asset \"nope\""), 1u);
    for (const char* call : {"anims:SetDataValueFloat3('7_1001', 'spot', 0/0, 0, 0)",
                             "anims:SetDataValueFloat3('7_1001', 'spot', 0, 1/0, 0)"})
        EXPECT_NE(errorOf(call).find("AnimManager.SetDataValueFloat3: a finite number expected"),
                  std::string::npos)
            << call;
}

TEST_F(Manager, NeverRunDirectorIsNotSteppedNorRemoved) {
    m->LoadAnim("7", "1001", fish());
    loader->Complete();
    for (int i = 0; i < 5; ++i) player.tick();
    ASSERT_TRUE(m->directorDic.count("7_1001"));
    EXPECT_FALSE(m->directorDic["7_1001"]->isAwaked);
}

TEST_F(Manager, PreloadIsTakenByOneFishOnly) {
    m->Preload("1001");
    loader->Complete();
    auto cached = m->preloadedDic["1001"];
    m->LoadAnim("7", "1001", fish());
    EXPECT_TRUE(m->preloadedDic.empty());
    EXPECT_EQ(m->directorDic["7_1001"], cached);
    m->LoadAnim("8", "1001", fish());
    loader->Complete();
    ASSERT_TRUE(m->directorDic.count("8_1001"));
    EXPECT_NE(m->directorDic["8_1001"], cached);
}

TEST_F(Manager, FiveReleasesKeepFour) {
    const std::vector<std::string> ids{"1001", "1002", "1003", "1004", "1005"};
    for (const auto& id : ids) m->Preload(id);
    loader->Complete();
    for (const auto& id : ids) m->ReleasePreload(id, false);
    EXPECT_EQ(m->mUnusedPreloadedNames, (std::vector<std::string>{"1001", "1002", "1003", "1004"}));
    EXPECT_EQ(m->preloadedDic.size(), 4u);
    EXPECT_FALSE(m->preloadedDic.count("1005"));
    // Released at once: the name goes with the director, making room under the cap.
    m->ReleasePreload("1001", true);
    EXPECT_EQ(m->mUnusedPreloadedNames, (std::vector<std::string>{"1002", "1003", "1004"}));
}

TEST_F(Manager, EarlyLoadParksAndServesARequest) {
    // Early director still there: the fish takes it.
    m->EarlyLoad("1001");
    loader->Complete();
    m->LoadAnim("7", "1001", fish(), noted("seven"));
    EXPECT_TRUE(m->directorDic.count("7_1001"));
    // Early load asked for, not yet done: nothing is parked twice, the second request waits.
    m->EarlyLoad("1002");
    m->mEarlyLoadObjects.erase("1002");  // its director gone while the mark stays
    m->LoadAnim("8", "1002", fish(), noted("eight"));
    EXPECT_TRUE(m->mEarlyLoadCallback.count("1002"));
    loader->Complete();
    EXPECT_FALSE(m->directorDic.count("8_1002"));
    m->EarlyLoad("1002");
    loader->Complete();
    EXPECT_TRUE(m->directorDic.count("8_1002"));
    EXPECT_EQ(trail(), "seven eight");
}

TEST_F(Manager, ReleasedEarlyLoadDoesNotLeaveAFishWaiting) {
    m->EarlyLoad("1001");
    m->ReleasePreload("1001", false);
    m->LoadAnim("7", "1001", fish(), noted("done"));
    loader->Complete();
    EXPECT_TRUE(m->directorDic.count("7_1001"));
    EXPECT_TRUE(m->mEarlyLoadCallback.empty());
}

TEST_F(Manager, PerDirectorOperationsOnUnknownIds) {
    m->SetNodeIndex("9_9", 2);
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "未找到 directorId --9_9"), 1u);
    m->SetDataValueInt("9_9", "x", 1);
    m->RunDirector("9_9");
    m->StopAnim("9_9");
    EXPECT_EQ(m->GetAsset("9_9", "fish"), nullptr);
    EXPECT_EQ(log.count(engine::LogSeverity::Error), 1u);
}

TEST_F(Manager, ScriptsDriveItThroughTheSingleton) {
    lua.DoString(R"lua(
        local m = AnimManager.Instance
        m:LoadAnim("7", "1001")
        m:LoadAnim("8", "1001", fish, function() note("loaded")() end, true)
    )lua");
    loader->Complete();
    EXPECT_TRUE(m->directorDic.count("7_1001"));
    EXPECT_TRUE(m->directorDic.count("8_1001"));
    EXPECT_EQ(trail(), "loaded");
    lua.DoString(R"lua(
        local m = AnimManager.Instance
        m:SetNodeIndex("8_1001", 2)
        m:RunDirector("8_1001")
        assert(m:GetAsset("8_1001", "nothing") == nil)
        assert(AnimLayerType.ORTHOGONAL == 23)
    )lua");
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "资源未找到----nothing"), 1u);
    // Root 2 does not exist: the director exits on its first step once its assets are in.
    player.tick();
    loader->Complete();
    player.tick();
    player.tick();
    EXPECT_FALSE(m->directorDic.count("8_1001"));
    EXPECT_EQ(trail(), "loaded Await Dispose");
}

TEST_F(Manager, ErrorInTheCompletionFunctionIsLoggedNotRaised) {
    lua.DoString(R"lua(AnimManager.Instance:LoadAnim("7", "1001", nil, function() error("boom") end))lua");
    loader->Complete();
    EXPECT_TRUE(m->directorDic.count("7_1001"));
    EXPECT_TRUE(log.contains("boom"));
}

}  // namespace
}  // namespace fishanim_test
