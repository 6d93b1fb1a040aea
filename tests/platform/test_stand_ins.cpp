#include <gtest/gtest.h>

#include <mutex>

#include "engine/async/Threading.h"
#include "engine/core/Player.h"
#include "platform/AdaptivePerformance.h"
#include "platform/StandIns.h"
#include "support.h"

namespace platform {
namespace {

using nlohmann::json;

// Records every callback by name with its arguments and the thread it came on.
struct RecordingProxy : JavaProxy {
    // One callback as it arrived. The thread is stored by name so that it can be compared with
    // kThreadName or "Main".
    struct Call {
        std::string method;
        JavaArgs args;
        std::string thread;
    };
    // Mutable because methods() is const and still has to lock.
    mutable std::mutex mutex;
    // Guarded by mutex while callbacks can arrive. The tests index it directly, without the lock,
    // only after waitIdle has returned.
    std::vector<Call> calls;

    // Registers one handler for each name. The handlers capture this, so the proxy must stay at
    // its address as long as it can be called; the tests hold it in a shared_ptr and never copy
    // it.
    explicit RecordingProxy(const std::string& iface, std::initializer_list<const char*> methods)
        : JavaProxy(iface) {
        for (const char* m : methods)
            addMethod(m, [this, name = std::string(m)](const JavaArgs& a) {
                std::lock_guard lock(mutex);
                // threadName() has to be asked here, inside the handler, as only this code runs on
                // the thread that delivers the callback.
                calls.push_back({name, a, engine::threadName()});
                return JavaValue();
            });
    }
    // Returns a copy of the names in order of arrival, so the caller can compare them without
    // holding the lock.
    std::vector<std::string> methods() const {
        std::lock_guard lock(mutex);
        std::vector<std::string> out;
        for (auto& c : calls) out.push_back(c.method);
        return out;
    }
};

// Gives a new, empty recorder on each call, so a second install in one test does not see callbacks
// of the first. Methods are registered by exact name, and a callback to be recorded must be in
// this list.
std::shared_ptr<RecordingProxy> sdkCallback() {
    return std::make_shared<RecordingProxy>(
        PublisherSdkStandIn::kCallbackInterface,
        std::initializer_list<const char*>{"onPrivacyAgree", "onPrivacyRefuse", "onInitSuccess",
                                           "onInitFailed", "onLoginSuccess", "onLoginFailed",
                                           "onLogoutSuccess", "onPaySuccess", "onPayFailed", "onPayCancel",
                                           "onExitSuccess"});
}

// Fixture that owns the engine player and the handles to the two SDK classes. It installs nothing
// by itself: each test chooses its settings first and installs afterwards.
class StandInsTest : public ::testing::Test {
protected:
    void TearDown() override { removeStandIns(); }

    // Installs the stand-ins with the publisher callback registered as the client would.
    std::shared_ptr<RecordingProxy> install(const PlatformSettings& s = {}) {
        // Must come before setCallback: the class is not registered until then, and a call to an
        // unregistered class throws BridgeException.
        installStandIns(s);
        auto cb = sdkCallback();
        sdk.CallStatic("setCallback", cb);
        return cb;
    }

    engine::Player player{engine::Player::Options::fixed(0.02)};
    // The handles are built before anything is installed and stay in use across reinstalls, so the
    // class is looked up when a call is made, not when the handle is constructed.
    AndroidJavaClass sdk{PublisherSdkStandIn::kClassName};
    AndroidJavaClass update{AppUpdateStandIn::kClassName};
};

TEST_F(StandInsTest, PrivacyPromptAnswersAsConfigured) {
    const std::pair<PrivacyAnswer, std::vector<std::string>> cases[] = {
        {PrivacyAnswer::Agree, {"onPrivacyAgree"}},
        {PrivacyAnswer::Refuse, {"onPrivacyRefuse"}},
        {PrivacyAnswer::Never, {}},
    };
    for (const auto& [answer, expected] : cases) {
        PlatformSettings s;
        s.publisher.privacy = answer;
        // Installing again without removing first replaces the former settings, and the new
        // recorder starts empty.
        auto cb = install(s);
        sdk.CallStatic("showPrivacy");
        publisherSdk()->waitIdle();
        // For Never the expected list is empty. That means something only because waitIdle has
        // run: no answer is still on its way.
        EXPECT_EQ(cb->methods(), expected);
    }
}

TEST_F(StandInsTest, InitFailsTheConfiguredNumberOfTimesThenSucceeds) {
    PlatformSettings s;
    s.publisher.initFailuresBeforeSuccess = 2;
    s.publisher.initFailMessage = "no network";
    auto cb = install(s);
    // With two failures configured, calls 1 and 2 fail and calls 3 and 4 succeed, so success lasts
    // once it is reached.
    for (int i = 0; i < 4; ++i) sdk.CallStatic("gameInit");
    publisherSdk()->waitIdle();
    EXPECT_EQ(cb->methods(),
              (std::vector<std::string>{"onInitFailed", "onInitFailed", "onInitSuccess", "onInitSuccess"}));
    EXPECT_EQ(json::parse(cb->calls[0].args.at(0).asString()), json({{"msg", "no network"}}));
    EXPECT_EQ(publisherSdk()->calls().count("gameInit"), 4);

    // The failure count is still 2 here. Three calls go one past it, which shows that a result of
    // Fail is not ended by the count.
    s.publisher.init = SdkResult::Fail;
    cb = install(s);
    for (int i = 0; i < 3; ++i) sdk.CallStatic("gameInit");
    publisherSdk()->waitIdle();
    EXPECT_EQ(cb->methods(), (std::vector<std::string>(3, "onInitFailed")));
}

TEST_F(StandInsTest, CallbacksComeInOrderOnTheSdkThread) {
    auto cb = install();
    sdk.CallStatic("showPrivacy");
    sdk.CallStatic("gameInit");
    sdk.CallStatic("login");
    // A callback injected by the test is placed between login and logout and must arrive between
    // their answers, so it goes through the same queue.
    publisherSdk()->callBack("onExitSuccess", {"bye"});
    sdk.CallStatic("logout");
    publisherSdk()->waitIdle();
    EXPECT_EQ(cb->methods(), (std::vector<std::string>{"onPrivacyAgree", "onInitSuccess", "onLoginSuccess",
                                                       "onExitSuccess", "onLogoutSuccess"}));
    for (auto& c : cb->calls) EXPECT_EQ(c.thread, PublisherSdkStandIn::kThreadName) << c.method;
    auto login = json::parse(cb->calls[2].args.at(0).asString());
    EXPECT_EQ(login.at("userId"), "100001");
    EXPECT_EQ(login.at("userToken"), "token-100001");
}

TEST_F(StandInsTest, PublisherQueriesAnswerFromTheSettings) {
    PlatformSettings s;
    s.publisher.cpsCode = "777";
    s.publisher.sdkName = "Other";
    s.publisher.channel = "24";
    s.publisher.configValues = {{"XX_GAME_ID", "123"}};
    install(s);
    EXPECT_EQ(sdk.CallStatic<std::string>("getCPSCode"), "777");
    EXPECT_EQ(sdk.CallStatic<std::string>("getSDKName"), "Other");
    EXPECT_EQ(sdk.CallStatic<std::string>("getChannel"), "24");
    EXPECT_EQ(sdk.CallStatic<std::optional<std::string>>("getConfigValue", "XX_GAME_ID"), "123");
    // A key without a configured value gives nullopt, which is distinct from an empty text.
    EXPECT_EQ(sdk.CallStatic<std::optional<std::string>>("getConfigValue", "OTHER"), std::nullopt);
    // The default is the four-letter text "null", not an absent value.
    EXPECT_EQ(sdk.CallStatic<std::string>("getOaid"), "null");
    EXPECT_FALSE(sdk.CallStatic<bool>("isChannelHasExitDialog"));
    EXPECT_EQ(json::parse(sdk.CallStatic<std::string>("getSDKInfoJson")).at("packageName"),
              "com.fishclient.game");
}

TEST_F(StandInsTest, PayAnswersWithTheOrderIds) {
    PlatformSettings s;
    s.publisher.pay = PayAnswer::Fail;
    auto cb = install(s);
    sdk.CallStatic("pay", json{{"cpOrderID", "cp-1"}, {"extrasParams", "x"}}.dump(), "{}");
    publisherSdk()->waitIdle();
    ASSERT_EQ(cb->methods(), std::vector<std::string>{"onPayFailed"});
    auto msg = json::parse(cb->calls[0].args.at(0).asString());
    EXPECT_EQ(msg.at("cpOrderId"), "cp-1");
    EXPECT_EQ(msg.at("extraParam"), "x");
    EXPECT_FALSE(msg.at("orderId").get<std::string>().empty());
}

TEST_F(StandInsTest, QueryUpdateAnswersOnTheConfiguredThread) {
    for (bool onSdkThread : {true, false}) {
        PlatformSettings s;
        s.appUpdate.queryUpdateResult = 3;
        s.appUpdate.answerOnSdkThread = onSdkThread;
        // Installs directly, without install(), since no publisher callback is involved. The
        // update SDK has its own queue and its own waitIdle.
        installStandIns(s);
        auto cb = std::make_shared<RecordingProxy>(AppUpdateStandIn::kQueryUpdateCallback,
                                                   std::initializer_list<const char*>{"onUpdateResult"});
        update.CallStatic("queryUpdate", currentActivity(), cb, "GameStart");
        appUpdateSdk()->waitIdle();
        ASSERT_EQ(cb->methods(), std::vector<std::string>{"onUpdateResult"});
        EXPECT_EQ(cb->calls[0].args.at(0).asInt(), 3);
        EXPECT_EQ(cb->calls[0].thread, onSdkThread ? AppUpdateStandIn::kThreadName : "Main");
        EXPECT_EQ(appUpdateSdk()->calls().last("queryUpdate")->at(2).asString(), "GameStart");
    }
}

TEST_F(StandInsTest, TheActivityLeadsToTheApplicationThatPrivacyIsCheckedWith) {
    install();
    auto activity = currentActivity();
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->className(), kPlayerActivityClass);
    auto application = activity->Call<JavaObjectPtr>("getApplication");
    ASSERT_TRUE(application);
    EXPECT_EQ(application->className(), kApplicationClass);

    update.CallStatic("setPrivacyChecked", application);
    // Compares the object pointers, so the very application that was passed in must be in the call
    // log, not another object of the same class.
    EXPECT_EQ(appUpdateSdk()->calls().last("setPrivacyChecked")->at(0).asObject(), application);
    EXPECT_THROW(update.CallStatic("setPrivacyChecked", nullptr), BridgeException);
    EXPECT_THROW(update.CallStatic("isDownloadFinished", nullptr), BridgeException);  // needs the activity
    EXPECT_FALSE(update.CallStatic<bool>("afterUpdate"));
    EXPECT_EQ(update.CallStatic<int32_t>("singleFileDownload", activity, "a.bin"), 0);
}

TEST_F(StandInsTest, RemovingUnregistersEveryClass) {
    install();
    removeStandIns();
    EXPECT_EQ(publisherSdk(), nullptr);
    EXPECT_FALSE(installedSettings());
    // The handle itself outlives the removal; only the calls through it fail.
    EXPECT_THROW(sdk.CallStatic("gameInit"), BridgeException);
    EXPECT_THROW(update.CallStatic<bool>("afterUpdate"), BridgeException);
    EXPECT_THROW(currentActivity(), BridgeException);
}

TEST_F(StandInsTest, AdaptivePerformanceIsPresentOnlyWhenTheSettingsHaveIt) {
    install();
    EXPECT_EQ(AdaptivePerformance::current(), nullptr);
    PlatformSettings s;
    // The members are filled by position: warning level, temperature level, trend, then the frame,
    // CPU and GPU times in milliseconds. The service reports seconds, so 20 becomes 0.02, 12
    // becomes 0.012 and 7 becomes 0.007.
    s.adaptivePerformance = PlatformSettings::AdaptivePerformance{2, 0.8, 0.1, 20, 12, 7};
    install(s);
    auto service = AdaptivePerformance::current();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->thermalMetrics().warningLevel, 2);
    EXPECT_FLOAT_EQ(service->thermalMetrics().temperatureLevel, 0.8f);
    EXPECT_FLOAT_EQ(service->frameTiming().averageFrameTime, 0.02f);
    EXPECT_FLOAT_EQ(service->frameTiming().currentCpuFrameTime, 0.012f);
    EXPECT_FLOAT_EQ(service->frameTiming().averageGpuFrameTime, 0.007f);
    removeStandIns();
    EXPECT_EQ(AdaptivePerformance::current(), nullptr);
}

}  // namespace
}  // namespace platform
