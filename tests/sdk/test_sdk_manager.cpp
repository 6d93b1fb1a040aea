#include <gtest/gtest.h>

#include <atomic>

#include "client/services/sdk/SDKManager.h"
#include "engine/async/Threading.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/device/Application.h"
#include "platform/AnalyticsTracker.h"
#include "support.h"

namespace sdktest {
namespace {

using ROZazuvi::DADav;
using ROZazuvi::SDKManager;
using zozad::Text;

// One call the manager made into Lua. An argument is a Text, so a value the SDK did not give shows
// up as nullopt and stays distinct from an empty text.
struct LuaCall {
    std::string function;
    std::vector<Text> args;
};

class SDKManagerTest : public SdkFixture {
protected:
    SDKManager& manager() { return SDKManager::Instance(); }

    // Lua counts as started; its calls are recorded.
    void luaStarted() {
        // The first hook answers whether Lua has started, the second receives each call. The hooks
        // are static while the recorder captures this fixture, so they may be called only while
        // the fixture lives.
        SDKManager::SetLuaHooks({[] { return true; },
                                 [this](const std::string& f, const std::vector<Text>& a) {
                                     lua.push_back({f, a});
                                 }});
    }

    // Frames until the predicate holds; fails the test after `limit` frames.
    void frameUntil(const std::function<bool()>& done, int limit = 500) {
        // The predicate is tried before each frame, so a condition that already holds costs no
        // frame. It runs once more in the assertion and must therefore have no side effects. A
        // fatal assertion returns from this helper only: the test counts as failed, but the
        // caller's next lines still run.
        for (int i = 0; i < limit && !done(); ++i) frame();
        ASSERT_TRUE(done());
    }

    // Keeps the events in the order they were tracked, so the list reads as the history of
    // initialisation attempts, for example fail, fail, success. Other client_prepare steps are
    // filtered out by their sub_event_name.
    std::vector<std::string> initResults() {
        std::vector<std::string> out;
        for (auto& e : events("client_prepare"))
            if (e["properties"]["sub_event_name"] == "quick_sdk_init")
                out.push_back(e["properties"]["result"]);
        return out;
    }

    std::vector<LuaCall> lua;
};

TEST_F(SDKManagerTest, InitSdkCompletesOnceAfterTheSdkReportsSuccess) {
    install();
    int completed = 0;
    manager().InitSDK([&] {
        ++completed;
        // Analytics is running by the time start-up goes on.
        EXPECT_TRUE(platform::AnalyticsTracker::Instance(DADav::APP_ID)->started());
    });
    // The request goes out inside InitSDK itself, but the answer waits for the next frame. Until
    // then the manager must not count as initialised and the completion must not have run.
    EXPECT_EQ(sdkCalls("gameInit"), 1);
    EXPECT_FALSE(manager().Initialized);
    EXPECT_EQ(completed, 0);
    frame();
    EXPECT_TRUE(manager().Initialized);
    EXPECT_EQ(completed, 1);

    EXPECT_EQ(SDKManager::ThinkAppID, "888");
    auto t = platform::AnalyticsTracker::Instance("888");
    EXPECT_EQ(t->serverUrl(), SDKManager::ThinkUrl);
    EXPECT_EQ(t->autoTrackFlags(), 51);
    EXPECT_EQ(initResults(), std::vector<std::string>{"success"});
    auto prepare = events("client_prepare").at(0);
    EXPECT_EQ(prepare["properties"]["step_name"], "end");
    EXPECT_TRUE(prepare["properties"]["duration"].is_number());
    // The check for emptiness is needed beside the next one: find_first_not_of also returns npos
    // for an empty text, so the digits check alone would accept a stamp that was not set.
    EXPECT_FALSE(manager().ThinkStartID.empty());
    EXPECT_EQ(manager().ThinkStartID.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(DADav::CHANNEL, "1");  // the SDK's channel replaced the built-in one

    // Once initialised, a further request does nothing at all.
    int again = 0;
    // The second completion is dropped, not queued or called at once. The sixty frames leave room
    // for a late call to show itself.
    manager().InitSDK([&] { ++again; });
    frames(60);
    EXPECT_EQ(again, 0);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(sdkCalls("gameInit"), 1);
}

// A failed answer makes the manager call gameInit again by itself, with the same completion still
// waiting. The caller asks once and hears only about the success.
TEST_F(SDKManagerTest, EachInitFailureInitialisesAgainOnceUntilSuccess) {
    platform::PlatformSettings s;
    s.publisher.initFailuresBeforeSuccess = 3;
    install(s);
    int completed = 0;
    std::vector<std::string> resultsAtCompletion;
    manager().InitSDK([&] {
        ++completed;
        // The results are copied inside the completion, not after it. This proves that the success
        // event is already tracked when start-up goes on, which a check at the end of the test
        // could not show.
        resultsAtCompletion = initResults();
    });
    std::vector<int> initCalls;
    for (int i = 0; i < 6; ++i) {
        frame();
        initCalls.push_back(sdkCalls("gameInit"));
    }
    // InitSDK makes call 1. Frames one to three each deliver a failure and retry in the same
    // frame, giving 2, 3 and 4; frame four delivers the success, after which the count stays at 4.
    EXPECT_EQ(initCalls, (std::vector<int>{2, 3, 4, 4, 4, 4}));
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(resultsAtCompletion, (std::vector<std::string>{"fail", "fail", "fail", "success"}));
    EXPECT_TRUE(manager().Initialized);
}

TEST_F(SDKManagerTest, QuickLoginBeforeSuccessLogsInOnceOneSecondAfterIt) {
    platform::PlatformSettings s;
    s.publisher.initFailuresBeforeSuccess = 1;
    install(s);
    luaStarted();
    bool completed = false;
    // The login is asked for before initialisation has even begun. The manager has to remember the
    // request, because nothing in this test repeats it before the success.
    manager().QuickLogin();
    manager().InitSDK([&] { completed = true; });
    frameUntil([&] { return completed; });
    // Taken in the frame in which the completion ran, so it marks the success to within one frame.
    // The waits below are measured in engine time from here.
    const double succeededAt = engine::Time::timeAsDouble();
    EXPECT_EQ(sdkCalls("login"), 0);

    while (engine::Time::timeAsDouble() - succeededAt < 0.9) frame();
    EXPECT_EQ(sdkCalls("login"), 0);
    frameUntil([&] { return sdkCalls("login") > 0; }, 10);
    // The tolerance leaves room for whole frames: the login can start only on a frame, not at the
    // exact second.
    EXPECT_NEAR(engine::Time::timeAsDouble() - succeededAt, 1.0, 0.05);
    frames(100);
    EXPECT_EQ(sdkCalls("login"), 1);

    ASSERT_EQ(lua.size(), 1u);
    EXPECT_EQ(lua[0].function, "LQuickSDKManager.OnLoginSuccess");
    // The first argument is the user id and the fourth the channel id. The later test on login
    // results relies on the same positions when it reads arguments 0 and 3.
    EXPECT_EQ(lua[0].args, (std::vector<Text>{"100001", "888", "token-100001", "1", "10000", "player", ""}));
    EXPECT_EQ(events("c_sdk_login").at(0)["properties"], json({{"sdk_user_id", "100001"}}));

    // After success a login starts at once.
    manager().QuickLogin();
    // No frame lies between the request and this check, so the one-second wait applies only to a
    // login asked for before the success.
    EXPECT_EQ(sdkCalls("login"), 2);
}

TEST_F(SDKManagerTest, LoginResultsReachLuaOnlyOnceItStarted) {
    struct Case {
        const char* sdkName;
        bool luaIsStarted;
    };
    for (auto c : {Case{"Standard", false}, Case{"HaoLan", true}}) {
        platform::PlatformSettings s;
        s.publisher.sdkName = c.sdkName;
        s.publisher.channel = "24";
        s.publisher.configValues = {{"XX_GAME_ID", "123"}};
        install(s);
        lua.clear();
        if (c.luaIsStarted) luaStarted();
        bool completed = false;
        manager().InitSDK([&] { completed = true; });
        frameUntil([&] { return completed; });
        // Capturing starts after initialisation, so the error counted below can only come from the
        // login.
        engine::LogCapture log;
        manager().QuickLogin();
        frame();
        if (c.luaIsStarted) {
            EXPECT_EQ(sdkCalls("login"), 1);
            ASSERT_EQ(lua.size(), 1u);
            EXPECT_EQ(lua[0].args.at(0), std::nullopt);  // no user id on this SDK
            EXPECT_EQ(lua[0].args.at(3), "24|123");
        } else {
            // The first login's answer finds Lua not started, so it is discarded with one logged
            // error and a second login goes out in the same frame. The second answer has not
            // arrived yet, which is why two calls go with a single error line.
            EXPECT_EQ(sdkCalls("login"), 2);  // logged in again
            EXPECT_TRUE(lua.empty());
            EXPECT_EQ(log.count(engine::LogSeverity::Error,
                                "SDKListener : onLoginSuccess, bInitedLua == false, to relogin."),
                      1u);
        }
        // Each case needs fresh counts: the first ends with two logins, and the second expects
        // exactly one.
        reset();
    }
}

TEST_F(SDKManagerTest, ThinkTrackConvertsValueTexts) {
    install();
    // A text becomes a boolean regardless of case and surrounding spaces, a number if it is plain
    // decimal, and otherwise stays text. Hexadecimal, nan and a decimal comma are not numbers
    // here. 1e39 stays text although a double could hold it, since it lies beyond the float range
    // of about 3.4e38; 1.1 still arrives as the double 1.1, without float rounding.
    const std::pair<const char*, json> cases[] = {
        {"1", 1.0},        {"False", false}, {" true ", true}, {"1.5", 1.5},   {"1.1", 1.1},
        {"-2e3", -2000.0}, {"+7", 7.0},      {".5", 0.5},      {"abc", "abc"}, {"", ""},
        {"0x10", "0x10"},  {"nan", "nan"},   {"1e39", "1e39"}, {"1,5", "1,5"}, {"yes", "yes"},
    };
    for (auto& [text, expected] : cases) manager().ThinkTrack("convert", "v", text);
    auto tracked = events("convert");
    // Asserted before the loop, because the loop pairs events and cases by index and would read
    // past the cases if more events had been tracked.
    ASSERT_EQ(tracked.size(), std::size(cases));
    for (std::size_t i = 0; i < tracked.size(); ++i)
        EXPECT_EQ(tracked[i]["properties"]["v"], cases[i].second) << "'" << cases[i].first << "'";
}

TEST_F(SDKManagerTest, ThinkTrackFormsAndTimeStamps) {
    install();
    auto& m = manager();
    // An empty key ends the list instead of being skipped: of the three pairs only a survives, and
    // c is lost although its own key is fine.
    m.ThinkTrack("gap", "a", "1", "", "2", "c", "3");
    m.ThinkTrack("none", nullptr);
    SDKManager::ThinkProperties typed{{"n", 2.5f}, {"b", true}, {"s", "text"}};
    m.ThinkTrack("typed", typed);
    m.ThinkTrack("twenty", "k1", "1", "k2", "2", "k3", "3", "k4", "4", "k5", "5", "k6", "6", "k7", "7", "k8",
                 "8", "k9", "9", "k10", "10", "k11", "11", "k12", "12", "k13", "13", "k14", "14", "k15", "15",
                 "k16", "16", "k17", "17", "k18", "18", "k19", "19", "k20", "20");
    // A repeated key raises before anything is tracked, which is why the event count below leaves
    // this call out.
    EXPECT_THROW(m.ThinkTrack("twice", "a", "1", "a", "2"), std::invalid_argument);
    // Switches the source of the event time. The four events before it carry a zone because a
    // local time was passed along; the one after it carries none.
    m.IsCalibrateTime = true;
    m.ThinkTrack("calibrated", nullptr);

    auto all = events();
    ASSERT_EQ(all.size(), 5u);  // nothing for "twice"
    EXPECT_EQ(all[0]["properties"], json({{"a", 1.0}}));
    EXPECT_EQ(all[1]["properties"], json::object());
    // 2.5f has an exact binary form, so it equals the double 2.5 here. A value such as 1.1f would
    // not compare equal to 1.1.
    EXPECT_EQ(all[2]["properties"], json({{"n", 2.5}, {"b", true}, {"s", "text"}}));
    EXPECT_EQ(all[3]["properties"].size(), 20u);
    EXPECT_EQ(all[3]["properties"]["k20"], 20.0);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(all[i].contains("zone")) << all[i]["event"];  // local time given
    EXPECT_FALSE(all[4].contains("zone"));
}

// Records the answer and the thread it came on. The members are atomic because the callback may
// run on the SDK's thread while the test reads them. A result of -1 means no answer yet, as the
// answers used here are 0 and 1.
struct UpdateAnswer : SDKManager::IQueryUpdateCallback {
    std::atomic<int> result{-1};
    std::atomic<bool> onMain{false};
    void onUpdateResult(int32_t r) override {
        // Stored before the result, so whoever sees a result also sees the thread flag that
        // belongs to it.
        onMain = engine::isMainThread();
        result = r;
    }
};

TEST_F(SDKManagerTest, QueryUpdateAnswersReachTheCallbackOnTheSdksThread) {
    for (bool onSdkThread : {true, false}) {
        for (int answer : {0, 1}) {
            platform::PlatformSettings s;
            s.appUpdate.queryUpdateResult = answer;
            s.appUpdate.answerOnSdkThread = onSdkThread;
            install(s);
            auto cb = std::make_shared<UpdateAnswer>();
            manager().LBQueryUpdate("GameStart", cb);
            platform::appUpdateSdk()->waitIdle();
            EXPECT_EQ(cb->result, answer);
            // The manager does not move the answer to another thread: the C++ callback runs
            // wherever the SDK answered. An implementer that touches main-thread state has to
            // switch threads itself.
            EXPECT_EQ(cb->onMain, !onSdkThread);
            auto args = platform::appUpdateSdk()->calls().last("queryUpdate");
            ASSERT_TRUE(args);
            EXPECT_EQ(args->at(0).asObject(), platform::currentActivity());
            EXPECT_EQ(args->at(2).asString(), "GameStart");
        }
    }
}

TEST_F(SDKManagerTest, AFailedQueryUpdateIsLoggedAndNeverAnswers) {
    install();
    auto& m = manager();
    platform::removeStandIns();
    engine::LogCapture log;
    auto cb = std::make_shared<UpdateAnswer>();
    // Starts as true so that the false below can only come from the call's return value.
    bool reached = true;
    EXPECT_NO_THROW(reached = m.LBQueryUpdate("GameStart", cb));
    EXPECT_FALSE(reached);
    EXPECT_EQ(cb->result, -1);
    // The failure leaves two plain log lines: one naming the method with its argument, one with
    // the exception. Neither is logged as an error.
    EXPECT_EQ(log.count(engine::LogSeverity::Plain, "queryUpdate:GameStart"), 1u);
    EXPECT_EQ(log.count(engine::LogSeverity::Plain, "ClassNotFoundException"), 1u);
}

TEST_F(SDKManagerTest, PrivacyIsCheckedWithTheActivitysApplication) {
    install();
    manager().LBSetPrivacyChecked();
    auto application = platform::currentActivity()->Call<platform::JavaObjectPtr>("getApplication");
    EXPECT_EQ(platform::appUpdateSdk()->calls().last("setPrivacyChecked")->at(0).asObject(), application);

    // An activity without an application: nothing is called.
    auto activity = std::make_shared<platform::JavaObject>(platform::kPlayerActivityClass);
    // An empty JavaValue plays the part of a null application. The manager must notice it and skip
    // the SDK call, so the count below stays at the one call made earlier.
    activity->addMethod("getApplication", [](const platform::JavaArgs&) { return platform::JavaValue(); });
    platform::AndroidBridge::findClass(platform::kPlayerActivityClass)
        ->setStaticField(platform::kCurrentActivityField, activity);
    manager().LBSetPrivacyChecked();
    EXPECT_EQ(platform::appUpdateSdk()->calls().count("setPrivacyChecked"), 1);

    platform::AndroidBridge::unregisterClass(platform::kPlayerActivityClass);
    // Unlike LBQueryUpdate, which logs and returns false, this method lets the bridge's exception
    // through to its caller.
    EXPECT_THROW(manager().LBSetPrivacyChecked(), platform::BridgeException);  // not guarded
}

TEST_F(SDKManagerTest, ChannelIdCarriesTheGameIdOnChannel24) {
    struct Case {
        const char* channel;
        const char* gameId;
        const char* id;
        const char* dadavChannel;
    };
    for (auto c :
         {Case{"24", "123", "24|123", "24|123"}, Case{"7", "123", "7", "7"}, Case{"", "", "", "guanwang"}}) {
        platform::PlatformSettings s;
        s.publisher.channel = c.channel;
        s.publisher.configValues = {{"XX_GAME_ID", c.gameId}};
        install(s);
        // The channel is static and InitSDK overwrites it, so every case has to put the built-in
        // value back first. With an empty SDK channel, that value must survive.
        DADav::CHANNEL = "guanwang";
        manager().InitSDK({});
        // Only channel 24 gets the game id appended: 24 and 123 give 24|123, while channel 7 with
        // the same game id stays 7. No frame has passed, so the channel is settled within InitSDK.
        EXPECT_EQ(manager().GetChannelID(), c.id);
        EXPECT_EQ(DADav::CHANNEL, c.dadavChannel);
        if (*c.channel) {
            // InitSDK and GetChannelID both need the channel, yet the SDK is asked once.
            EXPECT_EQ(sdkCalls("getChannel"), 1);  // cached
        }
        reset();
    }
}

TEST_F(SDKManagerTest, CpsIsCachedAndTheSdkNameAskedEachTime) {
    install();
    EXPECT_EQ(manager().GetCPS(), "10000");
    EXPECT_EQ(manager().GetCPS(), "10000");
    EXPECT_EQ(sdkCalls("getCPSCode"), 1);
    EXPECT_EQ(manager().GetSDKName(), "Standard");
    EXPECT_EQ(manager().GetSDKName(), "Standard");
    EXPECT_EQ(sdkCalls("getSDKName"), 2);
}

TEST_F(SDKManagerTest, ReleaseClearsStateButKeepsTheGameId) {
    platform::PlatformSettings s;
    s.publisher.channel = "24";
    s.publisher.configValues = {{"XX_GAME_ID", "123"}};
    install(s);
    bool completed = false;
    manager().InitSDK([&] { completed = true; });
    frameUntil([&] { return completed; });
    manager().GetCPS();
    manager().IsCalibrateTime = true;

    // The held pointer keeps the old object alive after DestroyInstance, so its cleared fields can
    // be read and its getters called again.
    auto old = SDKManager::InstancePtr();
    SDKManager::DestroyInstance();
    EXPECT_FALSE(old->Initialized);
    EXPECT_TRUE(old->ThinkStartID.empty());
    EXPECT_FALSE(old->IsCalibrateTime);
    old->GetCPS();
    EXPECT_EQ(sdkCalls("getCPSCode"), 2);  // asked again
    EXPECT_EQ(old->GetChannelID(), "24|123");
    EXPECT_EQ(sdkCalls("getChannel"), 2);
    // The channel and CPS code are asked for a second time after the release, but the composed
    // 24|123 is built from the game id read earlier.
    EXPECT_EQ(sdkCalls("getConfigValue"), 1);  // the game id was kept
}

TEST_F(SDKManagerTest, ExitGameQuitsAtOnce) {
    install();
    // Asks the engine to quit without a frame in between and without going through the SDK's
    // exitGame.
    manager().ExitGame();
    EXPECT_TRUE(engine::Application::quitRequested());
    EXPECT_EQ(sdkCalls("exitGame"), 0);
}

// The start-up path through the SDK with the stand-ins' defaults, as the application root walks it.
TEST_F(SDKManagerTest, DefaultStandInsGoAllTheWay) {
    const std::pair<platform::PrivacyAnswer, const char*> cases[] = {
        {platform::PrivacyAnswer::Agree, "update 0"},
        {platform::PrivacyAnswer::Never, ""},
        {platform::PrivacyAnswer::Refuse, "refused"},  // last: the quit request stays
    };
    for (auto [privacy, expected] : cases) {
        platform::PlatformSettings s;
        s.publisher.privacy = privacy;
        install(s);
        auto& m = manager();
        std::string outcome;
        auto update = std::make_shared<UpdateAnswer>();
        ASSERT_NE(m.GetCPS(), "64280");
        ASSERT_NE(m.GetSDKName(), "HaoLan");
        m.ShowPrivace(
            [&] {
                // The update query starts from the completion, a frame later at the earliest, so
                // LBSetPrivacyChecked below runs before it even though it is written after it.
                m.InitSDK([&] { m.LBQueryUpdate("GameStart", update); });
                m.LBSetPrivacyChecked();
            },
            [&] {
                outcome = "refused";
                m.ExitGame();
            });
        for (int i = 0; i < 10 && outcome.empty(); ++i) {
            frame();
            // The result leaves -1 only when the update SDK answers. In the Never case neither
            // callback runs, so the outcome stays empty and the loop uses all ten frames.
            if (update->result >= 0) outcome = "update " + std::to_string(update->result);
        }
        EXPECT_EQ(outcome, expected);
        EXPECT_EQ(engine::Application::quitRequested(), privacy == platform::PrivacyAnswer::Refuse);
        EXPECT_EQ(platform::appUpdateSdk()->calls().count("setPrivacyChecked"),
                  privacy == platform::PrivacyAnswer::Agree ? 1 : 0);
        reset();
    }
}

}  // namespace
}  // namespace sdktest
