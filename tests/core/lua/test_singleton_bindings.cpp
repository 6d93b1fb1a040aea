// The managers' instance lifecycle as scripts drive it.
#include <gtest/gtest.h>

#include "client/core/app/ClientServices.h"
#include "client/core/app/GameManager.h"
#include "client/core/log/GuiConsole.h"
#include "client/core/lua/SingletonBindings.h"
#include "engine/core/GameObject.h"
#include "script_support.h"

namespace ROZazuvi {

// OnRelease adds to a static counter that outlives each instance, so a test can tell one release
// from two. value starts at 0, which shows whether an access reached a fresh manager or the
// earlier one.
struct ScriptedManager : Singleton<ScriptedManager> {
    static inline int released = 0;
    int value = 0;
    void OnRelease() override { ++released; }
};

}  // namespace ROZazuvi

FISH_LUA_BINDINGS(SingletonBindingTests) {
    auto c = r.beginClass<ROZazuvi::ScriptedManager>("ScriptedManager");
    ROZazuvi::bindPlainSingleton(c).field("value", &ROZazuvi::ScriptedManager::value);
}

namespace ROZazuvi {
namespace {

using SingletonBindingTest = fishtest::CoreScriptTest;

TEST_F(SingletonBindingTest, PlainManagersAreCreatedDestroyedAndDisposedFromScripts) {
    // Instance and counter are both static and could carry over from another test. Destroying
    // first keeps a release caused here out of the count.
    ScriptedManager::DestroyInstance();
    ScriptedManager::released = 0;
    EXPECT_EQ(run(R"(
        kept = ScriptedManager.Instance
        kept.value = 7
        return ScriptedManager.GetInstance().value
    )"),
              "7");
    // The script's share outlives the destruction; the next access gives a fresh manager.
    EXPECT_EQ(run(R"(
        ScriptedManager.DestroyInstance()
        return kept.value, ScriptedManager.Instance.value
    )"),
              "7,0");
    EXPECT_EQ(ScriptedManager::released, 1);
    run("kept:Dispose() kept:Dispose()");  // disposed already by the destruction
    EXPECT_EQ(ScriptedManager::released, 1);

    // The second script's Instance access left a new manager, so m is that one; two Dispose calls
    // raise the count only from 1 to 2.
    run("local m = ScriptedManager.Instance m:Dispose() m:Dispose()");
    EXPECT_EQ(ScriptedManager::released, 2);
    run("ScriptedManager.DestroyInstance() ScriptedManager.DestroyInstance()");  // the second finds none
    EXPECT_EQ(ScriptedManager::released, 2);
    EXPECT_FALSE(ScriptedManager::HasInstance());
    // The count is still 2 below, so the second CreateInstance does not release the manager made
    // by the first.
    run("ScriptedManager.CreateInstance() ScriptedManager.CreateInstance()");
    EXPECT_TRUE(ScriptedManager::HasInstance());
    EXPECT_EQ(ScriptedManager::released, 2);
}

TEST_F(SingletonBindingTest, AScriptKeepsTheLaunchSettingsPastTheManagersRelease) {
    GameManager::DestroyInstance();
    EXPECT_EQ(run(R"(
        local gm = GameManager.Instance
        gm.FxLevel = 1
        return gm.FxLevel, gm.GameConfig
    )"),
              "1,nil");  // not launched: no settings yet
    // After Init and three ticks the settings can be read. The manager that follows
    // DestroyInstance is a new one, with no GameConfig and an FxLevel of 3.
    GameManager::Instance().Init();
    frames(3);
    EXPECT_EQ(run(R"(
        config = GameManager.Instance.GameConfig
        config:Modify("k", "v")
        GameManager.DestroyInstance()
        return config:Get("k"), GameManager.Instance.GameConfig, GameManager.Instance.FxLevel
    )"),
              "v,nil,3");
    // The script's last Instance access made another manager, so it is destroyed before the
    // services are reset.
    GameManager::DestroyInstance();
    ClientServices::reset();
}

TEST_F(SingletonBindingTest, ComponentManagersAreFoundOrMadeAndReleasedFromScripts) {
    // Each run is its own chunk, but console is a Lua global, so the later scripts still hold this
    // handle after the release.
    EXPECT_EQ(run(R"(
        console = GuiConsole.Instance
        return console.name, console.Enable, GuiConsole.Instance == console
    )"),
              "Singleton of ROZazuvi.GuiConsole,true,true");
    EXPECT_EQ(run("GuiConsole.ReleaseInstance() return GuiConsole.Instance"), "nil");
    frames(1);
    EXPECT_EQ(
        run(R"(return IsNull(console), GameObject.Find("Singleton of ROZazuvi.GuiConsole"), GuiConsole.Instance)"),
        "true,nil,nil");
    // rfind with position 0 is a prefix test: run() returns a Lua error as text that begins with
    // "error: ".
    EXPECT_EQ(run("return console.Enable").rfind("error: ", 0), 0u);  // a dead handle names its member
    EXPECT_EQ(run("GuiConsole.ReleaseInstance()"), "");               // nothing left to release

    // A component placed in the scene registers itself again.
    engine::GameObject::Create("console")->AddComponent<GuiConsole>();
    EXPECT_EQ(run("return GuiConsole.Instance.name"), "console");
}

}  // namespace
}  // namespace ROZazuvi
