// The SDK manager as the scripts use it: Lua functions as completion and privacy callbacks, absent
// stamps as nil, channel queries, and the two script forms of analytics events.
#include <gtest/gtest.h>

#include <string>

#include "client/core/app/ClientServices.h"
#include "client/services/sdk/SDKManager.h"
#include "engine/core/Log.h"
#include "engine/lua/LuaState.h"
#include "support.h"
#include "tests/lua/LuaTestSupport.h"

namespace sdktest {
namespace {

using ROZazuvi::SDKManager;

class SdkScripts : public SdkFixture {
protected:
    SdkScripts() {
        // The application root waits in its privacy step: no start-up chain of its own.
        ROZazuvi::ClientServices::current().ShowPrivace = [](auto, auto) {};
        luatest::prepareState(lua);
    }
    std::string eval(const std::string& expr) { return lua.Invoke<std::string>("eval", expr); }
    std::string trail() { return lua.Invoke<std::string>("trail"); }
    ~SdkScripts() override { ROZazuvi::ClientServices::reset(); }

    engine::lua::LuaState lua;
};

TEST_F(SdkScripts, InitCompletesThroughALuaFunctionOnceAndStampsTheStart) {
    install();
    EXPECT_EQ(eval("SDKManager.Instance.ThinkStartID"), "nil");
    EXPECT_EQ(eval("SDKManager.Instance.ThinkLoginID"), "nil");
    EXPECT_EQ(eval("SDKManager.Instance.Initialized"), "false");
    lua.DoString("SDKManager.Instance:InitSDK(note('init'))");
    EXPECT_EQ(trail(), "");
    frame();
    EXPECT_EQ(trail(), "init");
    EXPECT_EQ(eval("SDKManager.Instance.Initialized"), "true");
    const std::string stamp = eval("SDKManager.Instance.ThinkStartID");
    EXPECT_FALSE(stamp.empty());
    EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << stamp;

    // Once initialised, a further request calls nothing; a missing function is allowed.
    lua.DoString("SDKManager.Instance:InitSDK(note('again')); SDKManager.Instance:InitSDK(nil)");
    frames(10);
    EXPECT_EQ(trail(), "init");
    EXPECT_EQ(sdkCalls("gameInit"), 1);
}

TEST_F(SdkScripts, AFailingCompletionIsLoggedAndTheAskedForLoginStillFollows) {
    install();
    SDKManager::SetLuaHooks(
        {[] { return true; }, [](const std::string&, const std::vector<zozad::Text>&) {}});
    engine::LogCapture cap;
    lua.DoString(R"(
        local m = SDKManager.GetInstance()
        m:QuickLogin()
        m:InitSDK(function() error("completion broke") end)
    )");
    frames(90);  // past the second after success
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, "completion broke"), 1u);
    EXPECT_EQ(sdkCalls("login"), 1);
}

TEST_F(SdkScripts, PrivacyAnswersReachTheMatchingLuaFunction) {
    for (auto answer : {platform::PrivacyAnswer::Agree, platform::PrivacyAnswer::Refuse}) {
        SCOPED_TRACE(answer == platform::PrivacyAnswer::Agree ? "agree" : "refuse");
        platform::PlatformSettings s;
        s.publisher.privacy = answer;
        install(s);
        lua.DoString("calls = {}; SDKManager.Instance:ShowPrivace(note('agree'), note('refuse'))");
        frames(3);
        EXPECT_EQ(trail(), answer == platform::PrivacyAnswer::Agree ? "agree" : "refuse");
        EXPECT_EQ(sdkCalls("showPrivacy"), 1);
        reset();
    }
}

TEST_F(SdkScripts, ChannelQueriesFromLua) {
    platform::PlatformSettings s;
    s.publisher.channel = "24";
    s.publisher.configValues["XX_GAME_ID"] = "123";
    s.publisher.sdkName = "HaoLan";
    install(s);
    EXPECT_EQ(eval("SDKManager.Instance:GetChannelID()"), "24|123");
    EXPECT_EQ(eval("SDKManager.Instance:GetXXGameId()"), "123");
    EXPECT_EQ(eval("SDKManager.Instance:GetSDKName()"), "HaoLan");
    EXPECT_EQ(eval("SDKManager.Instance:GetCPS()"), "10000");
    EXPECT_EQ(eval("SDKManager.ThinkAppID"), "888");
    EXPECT_EQ(eval("type(SDKManager.Instance:GetDistinctID(false))"), "string");
}

TEST_F(SdkScripts, EventsFromATableOrFromKeyAndValueTexts) {
    install();
    lua.DoString(R"(
        local m = SDKManager.Instance
        m:ThinkTrack("table", { level = "10", vip = "true", name = "abc", [7] = 8 })
        m:ThinkTrack("pairs", "a", "1", "", "2", "c", "3")
        m:ThinkTrack("bare")
    )");
    auto table = events("table").at(0)["properties"];
    EXPECT_EQ(table["level"], 10.0);
    EXPECT_EQ(table["level_orignal"], "10");
    EXPECT_EQ(table["vip"], true);
    EXPECT_EQ(table["name"], "abc");
    EXPECT_EQ(table["7"], 8.0);
    EXPECT_EQ(table["7_orignal"], "8");
    EXPECT_FALSE(table.contains("vip_orignal"));
    EXPECT_EQ(events("pairs").at(0)["properties"], (json{{"a", 1.0}}));
    EXPECT_EQ(events("bare").at(0)["properties"], json::object());

    // A name that the conversion makes twice, or a value that is no text, tracks nothing.
    lua.DoString(R"(
        ok1, err1 = pcall(function() SDKManager.Instance:ThinkTrack("twice", { x = "1", x_orignal = "2" }) end)
        ok2, err2 = pcall(function() SDKManager.Instance:ThinkTrack("nested", { x = {} }) end)
    )");
    EXPECT_EQ(eval("ok1"), "false");
    EXPECT_NE(eval("err1").find("same key"), std::string::npos) << eval("err1");
    EXPECT_EQ(eval("ok2"), "false");
    EXPECT_NE(eval("err2").find("table of texts"), std::string::npos) << eval("err2");
    EXPECT_TRUE(events("twice").empty());
    EXPECT_TRUE(events("nested").empty());
}

TEST_F(SdkScripts, AScriptHoldingTheManagerOutlivesItsDestruction) {
    install();
    lua.DoString("held = SDKManager.Instance");
    SDKManager::DestroyInstance();
    EXPECT_EQ(eval("held.Initialized"), "false");
    EXPECT_EQ(eval("held:GetCPS()"), "10000");
    lua.DoString("SDKManager.CreateInstance()");
    EXPECT_TRUE(SDKManager::HasInstance());
}

}  // namespace
}  // namespace sdktest
