#include <gtest/gtest.h>

#include "client/services/sdk/ZOZAD.h"
#include "client/services/sdk/ZOZADAndroid.h"
#include "client/services/sdk/ZOZADListener.h"
#include "engine/async/Threading.h"
#include "engine/core/Log.h"
#include "support.h"

namespace sdktest {
namespace {

using platform::JavaArgs;
using zozad::Text;

std::string show(const Text& t) {
    return t ? "'" + *t + "'" : "null";
}

// Writes each listener call as one line: slot, arguments, and "!" when not on the main thread.
struct RecordingListener : zozad::ZOZADListener {
    std::vector<std::string> calls;
    void add(std::string s) { calls.push_back(std::move(s) + (engine::isMainThread() ? "" : " !")); }

    void onPrivacyAgree() override { add("privacyAgree"); }
    void onPrivacyRefuse() override { add("privacyRefuse"); }
    void onInitSuccess() override { add("initSuccess"); }
    void onInitFailed(const zozad::ErrorMsg& m) override { add("initFailed " + show(m.errMsg)); }
    void onLoginSuccess(const zozad::UserInfo& u) override {
        add("loginSuccess " + show(u.uid) + " " + show(u.token) + " " + show(u.userName) + " " +
            show(u.extMsg) + " " + show(u.errMsg));
    }
    void onLoginFailed(const zozad::ErrorMsg& m) override { add("loginFailed " + show(m.errMsg)); }
    void onLogoutSuccess() override { add("logout"); }
    void onSwitchAccountSuccess(const zozad::UserInfo& u) override {
        add("switch " + show(u.uid) + " " + show(u.extMsg) + " " + show(u.errMsg));
    }
    void onPaySuccess(const Text& cp, const Text& order, const Text& extra, const Text& msg) override {
        add("paySuccess " + show(cp) + " " + show(order) + " " + show(extra) + " " + show(msg));
    }
    void onPayFail(const Text& cp, const Text& order, const Text& extra) override {
        add("payFail " + show(cp) + " " + show(order) + " " + show(extra));
    }
    void onPayCancel(const Text& cp, const Text& order, const Text& extra) override {
        add("payCancel " + show(cp) + " " + show(order) + " " + show(extra));
    }
    void onSucceed(const Text& infos) override { add("succeed " + show(infos)); }
    void onFailed(const Text& message) override { add("failed " + show(message)); }
    void onExitSuccess() override { add("exit"); }
    void onAccountRegister(const Text& id, const Text& name) override {
        add("register " + show(id) + " " + show(name));
    }
};

class ZOZADTest : public SdkFixture {
protected:
    void SetUp() override {
        install();
        zozad::ZOZAD::GetInstance().SetListener(listener);
    }
    std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
};

TEST_F(ZOZADTest, EveryCallbackReachesTheListenerOnTheMainThreadInOrderWithinTheNextFrame) {
    engine::LogCapture log;
    auto sdk = platform::publisherSdk();
    const std::vector<std::pair<std::string, JavaArgs>> made = {
        {"onPrivacyAgree", {}},
        {"onPrivacyRefuse", {}},
        {"onInitSuccess", {}},
        {"onInitFailed", {R"({"msg":"no network"})"}},
        {"onAccountRegister", {"u1", "name1"}},
        {"onLoginSuccess", {R"({"userId":"u1","userToken":"t1","userName":"n1","msg":"m1"})"}},
        {"onLoginFailed", {R"({"msg":"bad"})"}},
        {"onLogoutSuccess", {}},
        {"onSwitchAccountSuccess", {R"({"userId":"u2","msg":"m2"})"}},
        {"onPaySuccess", {R"({"cpOrderId":"cp","orderId":"o","extraParam":"x"})"}},
        {"onPayFailed", {R"({"cpOrderId":"cp","orderId":7})"}},
        {"onPayCancel", {R"({"cpOrderId":"cp"})"}},
        {"onExitSuccess", {"bye"}},
    };
    for (auto& [method, args] : made) sdk->callBack(method, args);
    sdk->waitIdle();
    EXPECT_TRUE(listener->calls.empty());  // nothing runs on the SDK thread

    player.tick();
    EXPECT_EQ(listener->calls,
              (std::vector<std::string>{
                  "privacyAgree",
                  "privacyRefuse",
                  "initSuccess",
                  "initFailed 'no network'",
                  "register 'u1' 'name1'",
                  "loginSuccess 'u1' 't1' 'n1' 'm1' null",
                  "loginFailed 'bad'",
                  "logout",
                  "switch 'u2' null 'm2'",  // the message goes to errMsg here
                  R"(paySuccess 'cp' 'o' 'x' '{"cpOrderId":"cp","orderId":"o","extraParam":"x"}')",
                  "payFail 'cp' '7' null",
                  "payCancel 'cp' null null",
                  "exit",
              }));
    EXPECT_EQ(log.count(engine::LogSeverity::Plain, "ZOZADListener  onExitSuccess"), 1u);
}

TEST_F(ZOZADTest, ParseEntriesReadTolerantlyAndPayFailedSurvivesBadText) {
    engine::LogCapture log;
    struct Case {
        std::function<void(zozad::ZOZADListener&)> call;
        std::string expected;
    };
    const Case cases[] = {
        {[](auto& l) { l.onInitFailed(Text("{}")); }, "initFailed ''"},  // empty, not null
        {[](auto& l) { l.onInitFailed(Text(R"({"msg":null})")); }, "initFailed ''"},
        {[](auto& l) { l.onLoginFailed(Text("{}")); }, "loginFailed null"},
        {[](auto& l) { l.onPayFailed(Text("not json")); }, "payFail '' '' ''"},
        {[](auto& l) { l.onPayFailed(Text()); }, "payFail '' '' ''"},
        {[](auto& l) { l.onInitSuccess(Text("ignored")); }, "initSuccess"},
        {[](auto& l) { l.onSuccess(Text("i")); }, "succeed 'i'"},
        {[](auto& l) { l.onFail(Text("f")); }, "failed 'f'"},
    };
    for (auto& c : cases) {
        listener->calls.clear();
        c.call(*listener);
        EXPECT_EQ(listener->calls, std::vector<std::string>{c.expected});
    }
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "ZOZADListener  onPayFailed error: "), 2u);
    zozad::ZOZADListener& base = *listener;
    EXPECT_THROW(base.onLoginSuccess(Text("not json")), std::runtime_error);
}

TEST_F(ZOZADTest, AFailingDeliveryIsLoggedAndLaterCallbacksStillArrive) {
    engine::LogCapture log;
    auto sdk = platform::publisherSdk();
    sdk->callBack("onLoginSuccess", {"not json"});
    sdk->callBack("onInitSuccess");
    frame();
    EXPECT_EQ(listener->calls, std::vector<std::string>{"initSuccess"});
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "not a JSON object"), 1u);
}

TEST_F(ZOZADTest, FacadeForwardsAndStampsInitAndLogin) {
    auto& sdk = zozad::ZOZAD::GetInstance();
    EXPECT_EQ(zozad::ZOZAD::InitStartTime, zozad::ZOZAD::Clock::time_point::min());
    EXPECT_GT(zozad::SecondsSince(zozad::ZOZAD::InitStartTime), 1e9f);  // no overflow from the minimum
    sdk.Init();
    sdk.Login();
    EXPECT_GT(zozad::ZOZAD::InitStartTime, zozad::ZOZAD::Clock::time_point::min());
    EXPECT_GT(zozad::ZOZAD::LoginStartTime(), zozad::ZOZAD::Clock::time_point::min());
    EXPECT_LT(zozad::SecondsSince(zozad::ZOZAD::InitStartTime), 1e6f);
    EXPECT_EQ(sdkCalls("gameInit"), 1);
    EXPECT_EQ(sdkCalls("login"), 1);

    EXPECT_EQ(sdk.SDKName(), "Standard");
    EXPECT_EQ(sdk.GetConfigValue("missing"), std::nullopt);
    EXPECT_EQ(sdk.GetOaid(), std::nullopt);  // the SDK's "null"
    // Answered without the SDK: the stand-in has no such methods, so a call would raise.
    EXPECT_EQ(sdk.GetIDFA(), std::nullopt);
    EXPECT_EQ(sdk.GetParentChannelType(), "");

    zozad::GameRoleInfo role;
    role.serverID = "s1";
    sdk.EnterGame(role);
    auto sent =
        nlohmann::ordered_json::parse(platform::publisherSdk()->calls().last("enterGame")->at(0).asString());
    std::vector<std::string> keys;
    for (auto& [k, v] : sent.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"serverName", "serverID", "gameRoleName", "gameRoleID",
                                              "gameRoleBalance", "vipLevel", "gameRoleLevel", "partyName",
                                              "roleCreateTime", "profession", "gameRoleGender",
                                              "gameRolePower", "partyId", "professionId", "partyRoleId",
                                              "partyRoleName", "friendlist", "extraParams"}));
    EXPECT_EQ(sent.at("serverID"), "s1");
    EXPECT_TRUE(sent.at("serverName").is_null());
}

TEST_F(ZOZADTest, OrdersAreWrittenWithNumbersAndNulls) {
    zozad::OrderInfo order;
    order.goodsID = "g1";
    order.price = 600;
    order.amount = 600;
    order.count = 1;
    EXPECT_EQ(zozad::ToJson(order),
              R"({"goodsID":"g1","goodsName":null,"goodsDesc":null,"quantifier":null,"cpOrderID":null,)"
              R"("callbackUrl":null,"extrasParams":null,"price":600,"amount":600,"count":1})");
}

// A publisher class whose texts are chosen per test.
void registerFakeSdk(std::function<platform::JavaValue(const std::string&)> answer, int* infoCalls) {
    auto cls = std::make_shared<platform::JavaClass>(zozad::ZOZADAndroid::CLASS_NAME);
    for (const char* m : {"getOaid", "getSDKInfoJson"})
        cls->addStaticMethod(m, [answer, infoCalls, name = std::string(m)](const JavaArgs&) {
            if (name == "getSDKInfoJson") ++*infoCalls;
            return answer(name);
        });
    platform::AndroidBridge::registerClass(cls);
}

TEST_F(ZOZADTest, OaidAndSdkInfoReadings) {
    int infoCalls = 0;
    std::string info = "not json";
    std::string oaid = "0";
    registerFakeSdk([&](const std::string& m) { return platform::JavaValue(m == "getOaid" ? oaid : info); },
                    &infoCalls);
    auto& sdk = zozad::ZOZAD::GetInstance();
    EXPECT_EQ(sdk.GetOaid(), "0");  // only "null" means none

    engine::LogCapture log;
    EXPECT_EQ(sdk.GetSDKInfo(), nullptr);
    EXPECT_EQ(log.count(engine::LogSeverity::Error), 1u);
    info = R"({"appKey":"k","sdkInt":33})";
    auto read = sdk.GetSDKInfo();  // asked again after the failure
    ASSERT_TRUE(read);
    EXPECT_EQ(read->appKey, "k");
    EXPECT_EQ(read->sdkInt, "33");
    EXPECT_EQ(read->mac, std::nullopt);
    info = R"({"appKey":"other"})";
    EXPECT_EQ(sdk.GetSDKInfo()->appKey, "k");  // cached
    EXPECT_EQ(infoCalls, 2);
}

}  // namespace
}  // namespace sdktest
