// The SDK manager as the scripts use it: Lua functions as completion, privacy and app-update
// callbacks, absent stamps and device values as nil, channel queries, role and payment reports with
// numbers and nils where texts go, and the two script forms of analytics events.
#include <gtest/gtest.h>

#include <string>

#include "client/core/app/ClientServices.h"
#include "client/services/sdk/SDKManager.h"
#include "engine/async/Threading.h"
#include "engine/core/Log.h"
#include "engine/device/Application.h"
#include "engine/device/SystemInfo.h"
#include "engine/lua/LuaState.h"
#include "support.h"
#include "tests/lua/LuaTestSupport.h"

namespace sdktest {
namespace {

using ROZazuvi::SDKManager;

// Runs the manager through its Lua binding. The Lua state is a member, so it is destroyed after
// this class's destructor body has reset the client services and before the base fixture is torn
// down.
class SdkScripts : public SdkFixture {
protected:
    // The replacement for ShowPrivace calls neither of its callbacks, which is what keeps the
    // root's chain waiting. It has to be in place before the tests install the platform and step
    // frames.
    SdkScripts() {
        // The application root waits in its privacy step: no start-up chain of its own.
        ROZazuvi::ClientServices::current().ShowPrivace = [](auto, auto) {};
        luatest::prepareState(lua);
    }
    // Calls a Lua function that turns a value into text, so nil comes back as the word nil and
    // several results are joined by commas.
    std::string eval(const std::string& expr) { return lua.Invoke<std::string>("eval", expr); }
    // Returns what the scripts' callbacks have put into the calls table, in order and separated by
    // spaces.
    std::string trail() { return lua.Invoke<std::string>("trail"); }
    ~SdkScripts() override { ROZazuvi::ClientServices::reset(); }

    engine::lua::LuaState lua;
};

TEST_F(SdkScripts, InitCompletesThroughALuaFunctionOnceAndStampsTheStart) {
    install();
    // In C++ an unset stamp is an empty text; the scripts see nil instead, so they can test it
    // directly.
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
    // Also rules out the word nil, which eval would return for a stamp that was not set and which
    // the check for emptiness lets through.
    EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << stamp;

    // Once initialised, a further request calls nothing; a missing function is allowed.
    lua.DoString("SDKManager.Instance:InitSDK(note('again')); SDKManager.Instance:InitSDK(nil)");
    frames(10);
    EXPECT_EQ(trail(), "init");
    EXPECT_EQ(sdkCalls("gameInit"), 1);
}

TEST_F(SdkScripts, AFailingCompletionIsLoggedAndTheAskedForLoginStillFollows) {
    install();
    // Lua has to count as started here. Otherwise the manager would discard the login's answer and
    // log in again, and the single login expected below would not hold.
    SDKManager::SetLuaHooks(
        {[] { return true; }, [](const std::string&, const std::vector<zozad::Text>&) {}});
    engine::LogCapture cap;
    lua.DoString(R"(
        local m = SDKManager.GetInstance()
        m:QuickLogin()
        m:InitSDK(function() error("completion broke") end)
    )");
    frames(90);  // past the second after success
    // The error raised in the script is logged once and goes no further, so the steps after the
    // completion still run, among them scheduling the login asked for earlier.
    EXPECT_EQ(cap.count(engine::LogSeverity::Error, "completion broke"), 1u);
    EXPECT_EQ(sdkCalls("login"), 1);
}

TEST_F(SdkScripts, PrivacyAnswersReachTheMatchingLuaFunction) {
    for (auto answer : {platform::PrivacyAnswer::Agree, platform::PrivacyAnswer::Refuse}) {
        SCOPED_TRACE(answer == platform::PrivacyAnswer::Agree ? "agree" : "refuse");
        platform::PlatformSettings s;
        s.publisher.privacy = answer;
        install(s);
        // The Lua state lives through both cases, so the table is emptied each time; otherwise the
        // first answer would still be in the second trail.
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
    // Read from the class table, not from an instance, since it is a static member in C++.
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
    // In the table form a text that becomes a number keeps its original text under the same name
    // with _orignal added: level gives 10.0 and level_orignal gives "10". Booleans and plain texts
    // get no second entry.
    EXPECT_EQ(table["level"], 10.0);
    EXPECT_EQ(table["level_orignal"], "10");
    EXPECT_EQ(table["vip"], true);
    EXPECT_EQ(table["name"], "abc");
    // The integer key 7 and value 8 are first turned into texts and then converted like any other
    // pair.
    EXPECT_EQ(table["7"], 8.0);
    EXPECT_EQ(table["7_orignal"], "8");
    EXPECT_FALSE(table.contains("vip_orignal"));
    // The form with separate texts adds no _orignal entry, and the empty key ends its list before
    // c.
    EXPECT_EQ(events("pairs").at(0)["properties"], (json{{"a", 1.0}}));
    EXPECT_EQ(events("bare").at(0)["properties"], json::object());

    // A name that the conversion makes twice, or a value that is no text, tracks nothing.
    lua.DoString(R"(
        ok1, err1 = pcall(function() SDKManager.Instance:ThinkTrack("twice", { x = "1", x_orignal = "2" }) end)
        ok2, err2 = pcall(function() SDKManager.Instance:ThinkTrack("nested", { x = {} }) end)
    )");
    EXPECT_EQ(eval("ok1"), "false");
    // Converting x to a number also creates x_orignal, which the table already contains. The clash
    // raises an error in the script instead of letting one value overwrite the other.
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
    // The script's handle shares ownership, so the object survives DestroyInstance. Its state has
    // been released, but it still answers queries by asking the SDK.
    EXPECT_EQ(eval("held.Initialized"), "false");
    EXPECT_EQ(eval("held:GetCPS()"), "10000");
    lua.DoString("SDKManager.CreateInstance()");
    // A new instance can be created while the script still holds the old one; the two are separate
    // objects.
    EXPECT_TRUE(SDKManager::HasInstance());
}

// The completion destroys the manager while that manager is still handling the success. Collecting
// garbage inside and after the script drops Lua's own handles, so the code that follows the
// completion must neither rely on the instance nor schedule the remembered login.
TEST_F(SdkScripts, ACompletionThatDestroysTheManagerEndsTheSuccessQuietly) {
    install();
    SDKManager::SetLuaHooks(
        {[] { return true; }, [](const std::string&, const std::vector<zozad::Text>&) {}});
    // The script keeps no handle: once destroyed, only the SDK's own call holds the manager.
    lua.DoString(R"(
        SDKManager.Instance:QuickLogin()
        SDKManager.Instance:InitSDK(function() done = true; collectgarbage(); SDKManager.DestroyInstance() end)
        collectgarbage()
    )");
    frames(90);  // the success, and the second after it when the old manager would log in
    EXPECT_EQ(eval("done"), "true");
    // Reading Instance after the destruction creates a new manager, which knows nothing of the
    // earlier success.
    EXPECT_EQ(eval("SDKManager.Instance.Initialized"), "false") << "a fresh manager";
    // QuickLogin was called before the success, so a surviving manager would log in one second
    // later. The ninety frames go past that moment.
    EXPECT_EQ(sdkCalls("login"), 0) << "the destroyed manager asks for nothing";
}

TEST_F(SdkScripts, TheStartUpGoesOnOnceHoweverOftenSuccessIsReported) {
    install();
    lua.DoString("SDKManager.Instance:InitSDK(note('init'))");
    frame();
    // Two further reports are made by hand, standing for an SDK that repeats its answer. The
    // completion was used up by the first success and is not run again.
    lua.DoString("SDKManager.Instance:OnSDKInitSuccess(); SDKManager.Instance:OnSDKInitSuccess()");
    frames(3);
    EXPECT_EQ(trail(), "init");
}

TEST_F(SdkScripts, PurchasesWithFiguresThatAreNoAmountsAreRefusedUnsent) {
    install();
    struct Case {
        const char* args;
        const char* error;
    };
    // Each text holds count, amount and price in that order. The limit comes from sending
    // hundredths as a 32-bit integer: 21474837 would be 2147483700, above 2147483647. Hundredths
    // itself would clamp such values, so the script entry has to refuse them before converting.
    const Case cases[] = {
        {"1, 0/0, 1", "amount must be a finite amount"}, {"1, 1e300, 1", "amount must be a finite amount"},
        {"1, -6, 1", "amount must be a finite amount"},  {"1, 1/0, 1", "amount must be a finite amount"},
        {"1, 6, 0/0", "price must be a finite amount"},  {"1, 6, 21474837", "price must be a finite amount"},
        {"-2, 6, 1", "count must not be negative"},
    };
    for (const Case& c : cases) {
        // The method is passed to pcall as a plain function with the manager as its first
        // argument, so a refusal comes back in ok and err instead of ending the script.
        lua.DoString(
            std::string("ok, err = pcall(SDKManager.Instance.QuickPay, SDKManager.Instance, 'g', 'n', 'd', "
                        "'x', ") +
            c.args + ", 'cb', 'cp', 'S', 1, 'Ann', 'r', '0', 1, '1', '1700000000')");
        EXPECT_EQ(eval("ok"), "false") << c.args;
        EXPECT_NE(eval("err").find(c.error), std::string::npos) << c.args << ": " << eval("err");
    }
    EXPECT_EQ(sdkCalls("pay"), 0);
    // 21474836 becomes 2147483600 and just fits. Zero is accepted both as a count and as an
    // amount; only negative figures are refused.
    lua.DoString(
        "SDKManager.Instance:QuickPay('g', 'n', 'd', 'x', 0, 0, 21474836, 'cb', 'cp', 'S', 1, 'Ann', "
        "'r', '0', 1, '1', '1700000000')");
    EXPECT_EQ(sdkCalls("pay"), 1) << "the largest amount and a zero count still go";
}

TEST_F(SdkScripts, PurchasesAndRolesFromLuaReachTheSdkAsJson) {
    install();
    lua.DoString(R"(
        local m = SDKManager.Instance
        m:QuickPay("g-6", "Pearls", "60 pearls", "extra", 2, 6, 0.999, "https://pay.example/cb", "cp-1",
                   "S1", 101, "Ann", nil, "250", 3, "17", "1700000000123")
        m:QuickCreatRole("S1", 101, "Ann", "r-9", nil)
    )");
    // Parses the recorded text, so these checks do not depend on member order. It dereferences the
    // latest call directly and may be used only for methods that have been called.
    auto sent = [](const std::string& method, std::size_t arg) {
        return json::parse(platform::publisherSdk()->calls().last(method)->at(arg).asString());
    };
    auto order = sent("pay", 0);
    EXPECT_EQ(order["amount"], 600);
    // 0.999 is 99.9 hundredths and is truncated to 99. The price is sent as given and is not
    // derived from amount and count.
    EXPECT_EQ(order["price"], 99);
    EXPECT_EQ(order["count"], 2);
    EXPECT_EQ(order["quantifier"], "张");
    EXPECT_EQ(order["extrasParams"], "extra");
    auto role = sent("pay", 1);
    EXPECT_EQ(role["serverID"], "101");  // numbers are sent as their text
    EXPECT_EQ(role["vipLevel"], "3");
    // A nil passed by the script stays a JSON null; it does not become an empty text or the word
    // nil.
    EXPECT_TRUE(role["gameRoleID"].is_null());
    EXPECT_EQ(role["roleCreateTime"], "1700000000");
    auto created = sent("createRole", 0);
    // A creation time that was not given stays null, and the role is reported all the same.
    EXPECT_TRUE(created["roleCreateTime"].is_null());
    EXPECT_EQ(created["gameRoleLevel"], "1");

    // What the stand-in answers reaches the scripts' pay handler.
    std::vector<std::vector<zozad::Text>> paid;
    SDKManager::SetLuaHooks({[] { return true; },
                             [&](const std::string& f, const std::vector<zozad::Text>& a) {
                                 if (f == "LQuickSDKManager.OnPaySuccess") paid.push_back(a);
                             }});
    frame();
    ASSERT_EQ(paid.size(), 1u);
    // The order id and the extra text come back as they were sent, so a script can match the
    // answer to its purchase.
    EXPECT_EQ(paid[0].at(0), "cp-1");
    EXPECT_EQ(paid[0].at(2), "extra");
}

// The SDK answers on its own thread; the scripts' functions run on the main thread at the next drain,
// in the order the SDK answered.
TEST_F(SdkScripts, AppUpdateCallbacksFromLuaRunOnTheMainThread) {
    platform::PlatformSettings s;
    s.appUpdate.downloadProportion = 40;
    s.appUpdate.downloadResult = 7;
    install(s);
    lua.DoString(R"(
        local m = SDKManager.Instance
        m:LBGetDownloadProportion(function(p) calls[#calls + 1] = "proportion " .. p end)
        reached = m:LBQueryUpdate("GameStart", function(r) calls[#calls + 1] = "update " .. r end)
        m:LBDownloadFullRes(function() error("the script's callback broke") end)
        m:LBDownloadFullRes(true, function(r) calls[#calls + 1] = "full " .. r end)
    )");
    // Waits until the SDK has given all its answers, so that what is still outstanding afterwards
    // is waiting in the main-thread queue and not in the SDK.
    platform::appUpdateSdk()->waitIdle();
    EXPECT_EQ(trail(), "");  // nothing ran on the SDK's thread
    // One entry for each of the four callbacks, including the one that will raise an error.
    EXPECT_EQ(engine::MainThreadQueue::pending(), 4u);
    EXPECT_EQ(eval("reached"), "true");
    engine::LogCapture log;
    player.tick();
    // The callback that raises is the third in the queue. Its error is logged and the fourth still
    // runs, so one broken script function does not hold up the others.
    EXPECT_EQ(trail(), "proportion 40 update 0 full 7");
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "the script's callback broke"), 1u);
    // LBDownloadFullRes can be called from Lua with or without a leading boolean. Both forms end
    // in the same SDK method, hence two calls.
    EXPECT_EQ(platform::appUpdateSdk()->calls().count("queryUpdate:downloadWithCallback"), 2);

    // Without the SDK: the failure values, and no callback ever.
    platform::AndroidBridge::unregisterClass(platform::AppUpdateStandIn::kClassName);
    // Each call reports the failure through its return value: false, -6, nil or 0, depending on
    // its type. The callback is not queued, so a script has to act on the return value and must
    // not wait for an answer.
    EXPECT_EQ(eval("SDKManager.Instance:LBQueryUpdate('GameStart', note('never'))"), "false");
    EXPECT_EQ(eval("SDKManager.Instance:LBSingleFileDownload('a.bin')"), "-6");
    EXPECT_EQ(eval("SDKManager.Instance:LBGetResCachePath()"), "nil");
    EXPECT_EQ(eval("SDKManager.Instance:LBGetTotalSize(true)"), "0");
    frames(3);
    EXPECT_EQ(trail(), "proportion 40 update 0 full 7");
}

TEST_F(SdkScripts, DeviceQueriesAndPlatformServicesFromLua) {
    platform::PlatformSettings s;
    s.device.uniqueId = "android-7";
    s.device.operatingSystem = "Android OS 13 / API-33";
    // Larger than 32 bits can hold, so the size has to stay a 64-bit value from the SDK through
    // the manager into Lua.
    s.appUpdate.totalSize = 5'000'000'000;
    install(s);
    EXPECT_EQ(eval("SDKManager.Instance:GetDeviceOAID()"), "nil");  // the SDK's "null"
    EXPECT_EQ(eval("SDKManager.Instance:GetDeviceIDFA()"), "nil");
    // Two empty texts joined by eval's comma. An nil would appear as a word, so this shows that
    // both are empty strings.
    EXPECT_EQ(eval("SDKManager.Instance:GetIMEI(), SDKManager.Instance:GetUA()"), ",");
    EXPECT_EQ(eval("SDKManager.Instance:GetAndroidID()"), "android-7");
    EXPECT_EQ(eval("SDKManager.Instance:GetSystemName()"), "Android OS 13 / API-33");
    EXPECT_EQ(eval("SDKManager.Instance:LBGetTotalSize()"), "5000000000");
    lua.DoString(R"(
        SDKManager.Instance:Copy("invite 42")
        SDKManager.Instance:QuickUpdateApp("new version", "https://download.example/app.apk", 12, nil)
    )");
    // The script passed the version as the number 12 and nil as the last argument; the binding
    // accepts both, and the address is still opened.
    EXPECT_EQ(engine::Clipboard::text(), "invite 42");
    EXPECT_EQ(engine::Application::openedURLs(),
              std::vector<std::string>{"https://download.example/app.apk"});
}

}  // namespace
}  // namespace sdktest
