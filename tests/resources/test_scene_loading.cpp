// Scene loading through the resource API: scenes from streamed-scene bundles, loads one at a time,
// the table of loaded scenes, unloads that give the bundle back, and the failures.
#include "ResourceFixture.h"

#include "client/resources/SceneLoadManager.h"
#include "engine/core/Scene.h"

namespace {

using namespace bundletest;
using engine::LogSeverity;

class SceneLoading : public ResourceFixture {
protected:
    // Asks for the instance at each call instead of keeping it, because a test may destroy the
    // manager and go on with a new one.
    SceneLoadManager& scenes() { return SceneLoadManager::Instance(); }
    // Gives the engine a scene called "Game", which the manager then finds active when it
    // initialises.
    void firstScene() override { engine::SceneManager::CreateScene("Game"); }
    void SetUp() override {
        ResourceFixture::SetUp();
        shaderBundle(0);
        uiModel();
        listed("scenes/reef",
               {source("scenes/Reef.scene", R"({"roots": [{"name": "rock"}, {"name": "weed"}]})")});
        listed("scenes/cave", {source("scenes/Cave.scene", R"({"roots": [{"name": "stalactite"}]})")});
        // Listed under a scene's name but holding a text asset, so a request for "Plain" finds a
        // bundle and fails on its kind.
        listed("ui/plain", {text("ui/Plain.scene.txt")}, true, {"Plain.scene"});
        ASSERT_TRUE(init()) << failure;
        // Comes after init(), since scenes are found through the asset list and the registry it
        // sets up.
        scenes().Init();
        ASSERT_TRUE(scenes().IsInit());
    }
    void TearDown() override {
        // The manager goes before the fixture it works on, and the next test starts without its
        // table of scenes.
        SceneLoadManager::DestroyInstance();
        ResourceFixture::TearDown();
    }
    std::vector<std::string> done;
    // Builds a callback that records who was answered and with which scene. A failure brings an
    // empty name, so it shows as "a:" where a success shows as "a:Reef".
    SceneLoadManager::CompleteCallback note(const std::string& who) {
        return [this, who](const std::string& name) { done.push_back(who + ":" + name); };
    }
};

TEST_F(SceneLoading, InitTablesTheActiveSceneAndUnknownNamesHaveNoBuildIndex) {
    EXPECT_EQ(scenes().GetActiveSceneName(), "Game");
    EXPECT_TRUE(scenes().GetActiveScene().IsValid());
    EXPECT_EQ(scenes().GetSceneCount(), 1);
    EXPECT_EQ(scenes().GetSceneBuildIndex("Nowhere"), -1);
    EXPECT_EQ(log.count(LogSeverity::Error, "SceneLoadManager GetSceneBuildIndex Error"), 1u);
    // Both the folders and the ending are dropped, so this path asks for "Game".
    EXPECT_TRUE(scenes().IsSceneLoaded("Assets/Scenes/Game.scene")) << "only the last part counts";
}

TEST_F(SceneLoading, AnAdditiveLoadBuildsTheSceneFromItsBundleAndActivatesIt) {
    // The second argument makes the load additive, and the last one activates the scene when it is
    // done.
    scenes().LoadScene("Reef", true, note("a"), true);
    // The use is taken within the call, while the scene itself is ready only after the next frame.
    EXPECT_EQ(count("scenes/reef"), 1) << "the scene keeps a use of its bundle";
    EXPECT_TRUE(scenes().IsSceneLoading());
    tick();
    EXPECT_EQ(done, (std::vector<std::string>{"a:Reef"}));
    EXPECT_FALSE(scenes().IsSceneLoading());
    EXPECT_EQ(scenes().GetActiveSceneName(), "Reef");
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Reef");
    EXPECT_EQ(scenes().GetSceneCount(), 2);
    auto reef = scenes().GetSceneByName("Reef");
    ASSERT_TRUE(reef.IsValid());
    EXPECT_EQ(reef.get()->rootCount(), 2);
    EXPECT_NE(engine::GameObject::Find("rock"), nullptr);
    EXPECT_TRUE(scenes().IsSceneLoaded("Game")) << "additive: the game scene stays";

    // Loading it again is an error answered at once with the empty text.
    scenes().LoadScene("Reef", true, note("again"), false);
    // No frame has run since the request, so the refusal was answered within the call. It took no
    // second use of the bundle either.
    EXPECT_EQ(done.back(), "again:");
    EXPECT_EQ(count("scenes/reef"), 1);
    EXPECT_EQ(log.count(LogSeverity::Error, "already exists scene. scene path : Reef"), 1u);
}

TEST_F(SceneLoading, TwoLoadsInOneFrameRunOneAfterTheOther) {
    // Both requests are made before any frame runs, so the second meets a load that is still under
    // way.
    scenes().LoadScene("Reef", true, note("first"), false);
    scenes().LoadScene("Cave", true, note("second"), false);
    tick();
    EXPECT_EQ(done, (std::vector<std::string>{"first:Reef"}));
    EXPECT_FALSE(scenes().IsSceneLoaded("Cave")) << "the second waits for the first's notification";
    tick();
    EXPECT_EQ(done, (std::vector<std::string>{"first:Reef", "second:Cave"}));
    EXPECT_EQ(scenes().GetSceneCount(), 3);
    // Neither load asked to be activated, so the first scene stays the active one.
    EXPECT_EQ(scenes().GetActiveSceneName(), "Game");
}

TEST_F(SceneLoading, ASingleLoadReplacesTheLoadedScenes) {
    scenes().LoadScene("Reef", false, note("a"), true);
    tick();
    EXPECT_EQ(done, (std::vector<std::string>{"a:Reef"}));
    EXPECT_FALSE(scenes().IsSceneLoaded("Game")) << "the unloaded notification took it out";
    // The engine's own count is checked besides the manager's table, so the two must agree that
    // only "Reef" is left.
    EXPECT_EQ(engine::SceneManager::sceneCount(), 1);
}

TEST_F(SceneLoading, FailedRequestsGiveTheirBundleBackAndCallBackWithNothing) {
    scenes().LoadScene("Plain", true, note("plain"), false);  // listed, but not a scene bundle
    scenes().LoadScene("Missing", true, note("missing"), false);
    // Both failures are answered within their calls, in order and with no frame run.
    EXPECT_EQ(done, (std::vector<std::string>{"plain:", "missing:"}));
    EXPECT_EQ(log.count(LogSeverity::Error, "is not streamed scene bundle. scene path : Plain"), 1u);
    // A name that is not listed gets the same error as a bundle of the wrong kind.
    EXPECT_EQ(log.count(LogSeverity::Error, "is not streamed scene bundle. scene path : Missing"), 1u);
    EXPECT_FALSE(scenes().IsSceneLoading());
    // The failed load had taken a use of its bundle, which goes back with the usual delay of one
    // second.
    seconds(1.1);
    EXPECT_EQ(count("ui/plain"), 0);
    // Nothing waits: the next load goes at once.
    scenes().LoadScene("Reef", true, note("reef"), false);
    tick();
    EXPECT_EQ(done.back(), "reef:Reef");
}

TEST_F(SceneLoading, UnloadingCallsBackWithTheNameAndThenReleasesTheBundle) {
    // An empty callback is accepted, and the scene is loaded all the same.
    scenes().LoadScene("Reef", true, {}, false);
    tick();
    ASSERT_EQ(count("scenes/reef"), 1);
    DIDid::SetType(DIDid::WARNING | DIDid::ERROR | DIDid::EXCEPTION);
    // The callback given here is not called: the list checked after the real unload holds
    // "gone:Reef" alone.
    scenes().UnloadScene("Nowhere", note("x"));
    EXPECT_EQ(log.count(LogSeverity::Warning, "SceneLoadManager UnloadScene Error, Nowhere is not loaded."),
              1u);

    scenes().UnloadScene("Reef", note("gone"));
    tick(2);
    EXPECT_EQ(done, (std::vector<std::string>{"gone:Reef"}));
    EXPECT_FALSE(scenes().IsSceneLoaded("Reef"));
    EXPECT_EQ(engine::GameObject::Find("rock"), nullptr);
    EXPECT_EQ(count("scenes/reef"), 1) << "the release waits its second";
    seconds(1.1);
    EXPECT_EQ(count("scenes/reef"), 0);
    // Loadable again afterwards.
    scenes().LoadScene("Reef", true, note("back"), false);
    tick();
    EXPECT_EQ(done.back(), "back:Reef");
}

// A script may destroy the manager: the next instance sets itself up on its first load, and one still
// held from before refuses every request with an error instead of acting on the new one's tables.
TEST_F(SceneLoading, AfterADestroyTheNewManagerInitialisesAndTheOldOneRefuses) {
    // This pointer keeps the old manager alive past DestroyInstance, as a script's reference
    // would.
    std::shared_ptr<SceneLoadManager> old = SceneLoadManager::InstancePtr();
    SceneLoadManager::DestroyInstance();
    // Asking for the instance creates a new manager, which is not initialised until the load below
    // needs it.
    EXPECT_FALSE(scenes().IsInit());
    scenes().LoadScene("Reef", true, note("new"), false);
    tick();
    EXPECT_EQ(done, (std::vector<std::string>{"new:Reef"}));
    EXPECT_TRUE(scenes().IsInit());

    old->LoadScene("Cave", true, note("old"), false);
    old->UnloadScene("Reef", note("old unload"));
    old->CreateEmptyScene("Lobby", true);
    tick(2);
    // Of the three refused requests only the load answers its callback, with the empty name. The
    // unload's callback stays silent.
    EXPECT_EQ(done, (std::vector<std::string>{"new:Reef", "old:"}));
    for (const char* member : {"LoadScene", "UnloadScene", "CreateEmptyScene"})
        EXPECT_EQ(log.count(LogSeverity::Error,
                            std::string("SceneLoadManager ") + member + " Error, this manager was destroyed"),
                  1u)
            << member;
    // The old manager was asked to unload "Reef" and to create "Lobby", and the new one's table
    // shows neither.
    EXPECT_TRUE(scenes().IsSceneLoaded("Reef"));
    EXPECT_FALSE(scenes().IsSceneLoaded("Lobby"));
    // Had the refused load of "Cave" stayed in a queue, this one would wait behind it and miss the
    // next frame.
    scenes().LoadScene("Cave", true, note("cave"), false);
    tick();
    EXPECT_EQ(done.back(), "cave:Cave") << "nothing left waiting";
}

TEST_F(SceneLoading, EmptyScenesByNameOnce) {
    // An empty scene needs no bundle and is there at once, so no frame is run. The second argument
    // activates it.
    scenes().CreateEmptyScene("Lobby", true);
    EXPECT_EQ(scenes().GetActiveSceneName(), "Lobby");
    EXPECT_EQ(scenes().GetSceneCount(), 2);
    scenes().CreateEmptyScene("Lobby", false);
    EXPECT_EQ(scenes().GetSceneCount(), 2);
    // The engine's count is still two, "Game" and "Lobby", so the refused request left no scene
    // behind that the manager does not know of.
    EXPECT_EQ(engine::SceneManager::sceneCount(), 2);
    EXPECT_EQ(log.count(LogSeverity::Error,
                        "SceneLoadManager CreateEmptyScene Error, already load same name : Lobby"),
              1u);
}

}  // namespace
