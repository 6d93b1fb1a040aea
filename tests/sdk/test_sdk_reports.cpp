// The SDK manager's role reports, purchases, account calls and device queries, checked at the
// publisher SDK stand-in: what it was called with, byte for byte where the SDK reads JSON.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "client/services/sdk/SDKManager.h"
#include "engine/core/Log.h"
#include "engine/device/Application.h"
#include "engine/device/SystemInfo.h"
#include "support.h"

namespace sdktest {
namespace {

using ROZazuvi::SDKManager;
using zozad::Text;

class SdkReports : public SdkFixture {
protected:
    SDKManager& manager() { return SDKManager::Instance(); }
    // The first argument of the latest call of a publisher method, as sent.
    std::string sent(const std::string& method, std::size_t arg = 0) {
        // A call that was not made, or has too few arguments, yields a marker text. The comparison
        // then fails with a readable message instead of dereferencing an empty result.
        auto args = platform::publisherSdk()->calls().last(method);
        if (!args || args->size() <= arg) return "(not called)";
        return args->at(arg).asString();
    }
};

// The members a role report fills itself, after roleCreateTime.
const std::string kRoleDefaults =
    R"("profession":"default","gameRoleGender":"default","gameRolePower":"1","partyId":"1",)"
    R"("professionId":"1","partyRoleId":"1","partyRoleName":"default","friendlist":"无","extraParams":null})";

TEST_F(SdkReports, RolesAndOrdersAreSentAsTheSdkReadsThem) {
    install();
    auto& m = manager();
    // Creating a role takes no balance, VIP level or role level; these are filled with 0, 0 and 1.
    // The thirteen-digit time is cut to its first ten characters.
    m.QuickCreatRole("S1", "101", "Ann", "r-9", "1700000000123");
    m.QuickEnterGame("S1", "101", "Ann", "r-9", "250", "3", "17", "1700000000");
    m.QuickUpdateRoleInfo(std::nullopt, "101", "Ann", std::nullopt, "0", "0", "18", "170");
    // Count, amount and price follow the texts in that order. Amount 6 and price 3 are sent as the
    // integers 600 and 300, in hundredths, while the count stays 2.
    m.QuickPay("g-6", "Pearls", "60 pearls", "extra", 2, 6, 3, "https://pay.example/cb", "cp-1", "S1", "101",
               "Ann", "r-9", "250", "3", "17", "1700000000123");

    const std::pair<const char*, std::string> expected[] = {
        {"createRole",
         R"({"serverName":"S1","serverID":"101","gameRoleName":"Ann","gameRoleID":"r-9","gameRoleBalance":"0",)"
         R"("vipLevel":"0","gameRoleLevel":"1","partyName":"default","roleCreateTime":"1700000000",)" +
             kRoleDefaults},
        {"enterGame",
         R"({"serverName":"S1","serverID":"101","gameRoleName":"Ann","gameRoleID":"r-9","gameRoleBalance":"250",)"
         R"("vipLevel":"3","gameRoleLevel":"17","partyName":"default","roleCreateTime":"1700000000",)" +
             kRoleDefaults},
        // Texts the script left out are sent as null members.
        {"updateRole",
         R"({"serverName":null,"serverID":"101","gameRoleName":"Ann","gameRoleID":null,"gameRoleBalance":"0",)"
         R"("vipLevel":"0","gameRoleLevel":"18","partyName":"default","roleCreateTime":"170",)" +
             kRoleDefaults},
    };
    // Whole texts are compared, so the order of the members, the absence of spaces and the quotes
    // around numeric texts are all part of what is fixed here.
    for (const auto& [method, json] : expected) EXPECT_EQ(sent(method), json) << method;

    EXPECT_EQ(sent("pay"),
              R"({"goodsID":"g-6","goodsName":"Pearls","goodsDesc":"60 pearls","quantifier":"张",)"
              R"("cpOrderID":"cp-1","callbackUrl":"https://pay.example/cb","extrasParams":"extra",)"
              R"("price":300,"amount":600,"count":2})");
    // The enterGame text was compared with its full JSON above, so equality here cannot come from
    // two marker texts for calls not made.
    EXPECT_EQ(sent("pay", 1), sent("enterGame"));  // the same role as entering the game
}

TEST_F(SdkReports, AmountsAreTruncatedHundredthsAndCreateTimesKeepTenCharacters) {
    const std::pair<double, int32_t> amounts[] = {
        {6, 600},           {0.999, 99},
        {0.29, 28},  // 28.999… in binary: truncated, not rounded
        {-1.5, -150},       {0, 0},
        {std::nan(""), 0},  {1e12, INT32_MAX},
        {-1e12, INT32_MIN}, {std::numeric_limits<double>::infinity(), INT32_MAX},
    };
    // Values outside the 32-bit range are clamped: 1e12 units would be 1e14 hundredths and become
    // INT32_MAX. NaN has no nearest integer and gives 0. Negative figures are truncated toward
    // zero like positive ones.
    for (auto [units, hundredths] : amounts) EXPECT_EQ(SDKManager::Hundredths(units), hundredths) << units;

    const std::pair<Text, Text> times[] = {
        {"1700000000123", "1700000000"},
        {"17000000001", "1700000000"},
        {"1700000000", "1700000000"},
        {"17", "17"},
        {"", ""},
        {std::nullopt, std::nullopt},
        // Characters, not bytes: eleven three-byte characters keep ten of them.
        {"二〇二四年一月一日十二", "二〇二四年一月一日十"},
    };
    // Only the last argument varies. The cut is made by length and not by meaning, so 17 and an
    // empty text pass unchanged and an absent time stays absent.
    for (const auto& [given, kept] : times)
        EXPECT_EQ(SDKManager::MakeRoleInfo("s", "1", "n", "r", "0", "0", "1", given).roleCreateTime, kept)
            << given.value_or("null");
}

TEST_F(SdkReports, TextsThatAreNotUtf8StillReachTheSdk) {
    install();
    // The byte 0xFF cannot occur in UTF-8. It is replaced by U+FFFD, whose encoding is the three
    // bytes EF BF BD, so the report is still sent and the rest of the text is kept.
    manager().QuickCreatRole("S\xff", "1", "Ann", "r", "1");
    EXPECT_NE(sent("createRole").find("\"serverName\":\"S\xEF\xBF\xBD\""), std::string::npos)
        << sent("createRole");
}

TEST_F(SdkReports, AccountCallsAndPlatformServices) {
    install();
    auto& m = manager();
    auto* sdk = platform::publisherSdk().get();
    m.QuickDeleteAccount();
    m.LoginInfo("{\"level\":3}");
    m.ShowCustomService();
    m.Exit();
    m.QuickLogout();
    EXPECT_EQ(sent("loginInfo"), "{\"level\":3}");
    for (const char* method : {"loginInfo", "showCustomService", "exit", "logout"})
        EXPECT_EQ(sdk->calls().count(method), 1) << method;
    EXPECT_FALSE(engine::Application::quitRequested());  // the SDK's exit flow, not the engine's

    // Only the address has a visible effect: it is opened through the engine.
    m.QuickUpdateApp("new version", "https://download.example/app.apk", "12", "d41d8cd9");
    EXPECT_EQ(engine::Application::openedURLs(),
              std::vector<std::string>{"https://download.example/app.apk"});
    m.Copy("invite code 42");
    EXPECT_EQ(engine::Clipboard::text(), "invite code 42");
}

TEST_F(SdkReports, OaidReadings) {
    struct Case {
        const char* reported;
        Text read;
        int asksForTwoReads;
    };
    // The reported text null reads as no value and 0 as an empty text. Neither is cached, so two
    // reads ask twice; a real id is kept after the first read.
    for (const Case& c : {Case{"null", std::nullopt, 2}, Case{"0", "", 2}, Case{"oaid-7", "oaid-7", 1}}) {
        platform::PlatformSettings s;
        s.publisher.oaid = c.reported;
        install(s);
        EXPECT_EQ(manager().GetDeviceOAID(), c.read) << c.reported;
        EXPECT_EQ(manager().GetDeviceOAID(), c.read) << c.reported;
        EXPECT_EQ(sdkCalls("getOaid"), c.asksForTwoReads) << c.reported;
        reset();
    }
}

// Answered without the SDK: with no publisher class at all, any SDK call would raise.
TEST_F(SdkReports, QueriesThatMakeNoSdkCall) {
    install();
    auto& m = manager();
    // Done after the manager exists, so that only the queries themselves run without the publisher
    // class.
    platform::AndroidBridge::unregisterClass(platform::PublisherSdkStandIn::kClassName);
    EXPECT_EQ(m.GetIMEI(), "");
    EXPECT_EQ(m.GetUA(), "");
    EXPECT_EQ(m.GetDeviceToken(), "");
    // The IDFA is absent, while the queries above give an empty text. Scripts see that difference
    // as nil against an empty string.
    EXPECT_EQ(m.GetDeviceIDFA(), std::nullopt);
    EXPECT_EQ(zozad::ZOZAD::GetInstance().GetParentChannelType(), "");
    // Shows that the class is really gone; without this check, the empty answers above would prove
    // nothing about calls to the SDK.
    EXPECT_THROW(m.GetSDKName(), platform::BridgeException);  // this one does ask
}

TEST_F(SdkReports, DeviceQueriesReadTheEngineAndTheAnalyticsSdk) {
    platform::PlatformSettings s;
    s.analytics.deviceId = "dev-42";
    s.device.uniqueId = "android-7";
    s.device.graphicsDeviceName = "Mali-G78";
    s.device.operatingSystem = "Android OS 13 / API-33";
    install(s);
    auto& m = manager();
    engine::LogCapture log;
    EXPECT_EQ(m.GetDeviceID(), "dev-42");
    EXPECT_EQ(m.GetDeviceID(), "dev-42");
    EXPECT_EQ(m.GetAndroidID(), "android-7");
    EXPECT_EQ(m.GetGPUName(), "Mali-G78");
    EXPECT_EQ(m.GetSystemVersion(), "Android OS 13 / API-33");
    EXPECT_EQ(m.GetSystemName(), "Android OS 13 / API-33");

    // The engine's values change underneath the manager, which tells cached answers from fresh
    // ones: a cached query keeps the old value, the others follow.
    engine::SystemInfo::setDeviceUniqueIdentifier("android-8");
    engine::SystemInfo::setGraphicsDeviceName("Adreno 740");
    engine::SystemInfo::setOperatingSystem("Android OS 14 / API-34");
    EXPECT_EQ(m.GetAndroidID(), "android-7");  // cached
    EXPECT_EQ(m.GetGPUName(), "Mali-G78");
    EXPECT_EQ(m.GetSystemVersion(), "Android OS 14 / API-34");  // asked each time
    EXPECT_EQ(m.GetSystemName(), "Android OS 14 / API-34");
    // The device id must not reach the log. The capture was opened before the first query, so the
    // reading itself is covered too.
    for (const auto& line : log.lines()) EXPECT_EQ(line.text.find("dev-42"), std::string::npos) << line.text;

    // Release forgets the caches.
    auto held = SDKManager::InstancePtr();
    SDKManager::DestroyInstance();
    // The same object answers with the new values, so the release cleared its caches and did not
    // merely replace the instance.
    EXPECT_EQ(held->GetAndroidID(), "android-8");
    EXPECT_EQ(held->GetGPUName(), "Adreno 740");
}

// The warning it writes is below the logger's default level; what shows is that nothing is kept.
TEST_F(SdkReports, ADeviceWithoutAGraphicsNameIsAskedAgain) {
    platform::PlatformSettings s;
    s.device.graphicsDeviceName = "";
    install(s);
    EXPECT_EQ(manager().GetGPUName(), "");
    engine::SystemInfo::setGraphicsDeviceName("Mali-G78");
    // An empty name is not kept as the cached value, so a name that turns up later is still picked
    // up. Once a name has been read it is kept, as the test above shows.
    EXPECT_EQ(manager().GetGPUName(), "Mali-G78");
}

}  // namespace
}  // namespace sdktest
