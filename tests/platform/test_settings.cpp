/*
 * Checks how platform settings get from JSON text into typed fields and on to the engine.
 * Documents go through PlatformSettings::fromJson, or through load when they come from disk. Both
 * hand back a result that tests false on failure and put the reason into an error string, so the
 * tests look at the result before they read a field. Accepted documents are compared field by
 * field, rejected ones by a fragment of the message. Device values are followed one step further,
 * through applyDeviceSettings into SystemInfo and Clipboard.
 */
#include <gtest/gtest.h>

#include "engine/core/Player.h"
#include "engine/device/SystemInfo.h"
#include "platform/PlatformSettings.h"
#include "platform/StandIns.h"
#include "support.h"

namespace platform {
namespace {

using nlohmann::json;

// An empty object is a complete document: each section may be absent, and the defaults must then
// describe a run in which the prompt is agreed to, init succeeds at the first try and the update
// query answers 0. Tests that install default settings rely on these answers, so a changed default
// shows up here first.
TEST(PlatformSettings, DefaultsLetAPlainRunGoAllTheWay) {
    std::string error;
    auto s = PlatformSettings::fromJson(json::object(), error);
    // Stops the test on failure, because the lines below dereference s; the parser's message is
    // printed as the reason.
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->publisher.privacy, PrivacyAnswer::Agree);
    EXPECT_EQ(s->publisher.init, SdkResult::Success);
    EXPECT_EQ(s->publisher.initFailuresBeforeSuccess, 0);
    // Neither the channel code nor the SDK name that skip the privacy prompt.
    EXPECT_NE(s->publisher.cpsCode, "64280");
    EXPECT_NE(s->publisher.sdkName, "HaoLan");
    EXPECT_EQ(s->appUpdate.queryUpdateResult, 0);
}

// Nearly all values here differ from the defaults, so a section that was parsed but not stored
// would fail its check instead of passing by luck.
TEST(PlatformSettings, ReadsEverySectionAndKeepsTheWholeDocument) {
    json doc = json::parse(R"({
        "publisher": {"privacy": "refuse", "init": "success", "initFailuresBeforeSuccess": 2,
                      "cpsCode": "64280", "sdkName": "HaoLan", "channel": "24",
                      "configValues": {"XX_GAME_ID": "123"}, "login": "fail", "pay": "cancel",
                      "oaid": "0", "sdkInfo": {"appKey": "k"}},
        "appUpdate": {"queryUpdateResult": 1, "answerOnSdkThread": false, "afterUpdate": true},
        "analytics": {"deviceId": "dev-1", "serverUrl": "HTTPS://events.example/track"},
        "crashReports": {"appId": "0123456789"},
        "servers": {"hostMap": {"Gate.Test": "127.0.0.1:4443"},
                    "monitorDiscovery": "http://127.0.0.1:27190/deep-monitor/discovery"},
        "adaptivePerformance": {"warningLevel": 1, "temperatureLevel": 0.5, "temperatureTrend": -0.25,
                                "cpuFrameTimeMs": 12},
        "PackageDef": {"LuaEnc": false}
    })");
    std::string error;
    // The third argument names extra top-level sections that belong to someone else. Here it lets
    // PackageDef through; without it the same section is refused as an unknown setting, which
    // RejectsWhatItCannotApply checks.
    auto s = PlatformSettings::fromJson(doc, error, {"PackageDef"});
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->publisher.privacy, PrivacyAnswer::Refuse);
    EXPECT_EQ(s->publisher.initFailuresBeforeSuccess, 2);
    EXPECT_EQ(s->publisher.cpsCode, "64280");
    EXPECT_EQ(s->publisher.sdkName, "HaoLan");
    EXPECT_EQ(s->publisher.channel, "24");
    EXPECT_EQ(s->publisher.configValues.at("XX_GAME_ID"), "123");
    EXPECT_EQ(s->publisher.login, SdkResult::Fail);
    EXPECT_EQ(s->publisher.pay, PayAnswer::Cancel);
    // sdkInfo is kept as free JSON and compared as a whole object, so its inner keys are not held
    // to a fixed list as the keys of the sections are.
    EXPECT_EQ(s->publisher.sdkInfo, json({{"appKey", "k"}}));
    EXPECT_EQ(s->appUpdate.queryUpdateResult, 1);
    EXPECT_FALSE(s->appUpdate.answerOnSdkThread);
    EXPECT_TRUE(s->appUpdate.afterUpdate);
    EXPECT_EQ(s->analytics.deviceId, "dev-1");
    // The scheme is accepted in capitals, and the address is stored as written, not lowered to a
    // normal form.
    EXPECT_EQ(s->analytics.serverUrl, "HTTPS://events.example/track");
    EXPECT_EQ(s->crashReports.appId, "0123456789");
    // The lookup uses the spelling of the document: the key keeps its capital letters in hostMap.
    EXPECT_EQ(s->servers.hostMap.at("Gate.Test"), "127.0.0.1:4443");
    EXPECT_EQ(s->servers.monitorDiscovery, "http://127.0.0.1:27190/deep-monitor/discovery");
    ASSERT_TRUE(s->adaptivePerformance);
    EXPECT_EQ(s->adaptivePerformance->warningLevel, 1);
    // Exact comparison works for these floating-point values because 0.5 and -0.25 have exact
    // binary forms; a value such as 0.1 would need care with its type.
    EXPECT_EQ(s->adaptivePerformance->temperatureLevel, 0.5);
    EXPECT_EQ(s->adaptivePerformance->temperatureTrend, -0.25);
    EXPECT_EQ(s->adaptivePerformance->cpuFrameTimeMs, 12);
    // The document gives only the CPU time. A key left out of a section that is present falls back
    // to its own default, here 0, and does not make the section invalid.
    EXPECT_EQ(s->adaptivePerformance->gpuFrameTimeMs, 0);
    // The unclaimed section gets no typed field; it is reached through raw, which holds the whole
    // document.
    EXPECT_EQ(s->raw.at("PackageDef").at("LuaEnc"), false);

    // Without the sections: the analytics address and the crash reporter's id of the client.
    auto plain = PlatformSettings::fromJson(json::object(), error);
    ASSERT_TRUE(plain) << error;
    EXPECT_EQ(plain->analytics.serverUrl, "https://analytics.fishclient.example");
    EXPECT_EQ(plain->crashReports.appId, "4c9e7a05b3");
    EXPECT_TRUE(plain->servers.hostMap.empty());
    EXPECT_TRUE(plain->servers.monitorDiscovery.empty());
    EXPECT_FALSE(plain->adaptivePerformance);

    // The monitor's discovery is on this machine in any of its loopback spellings.
    for (const char* url :
         {"http://localhost:1/d", "HTTP://[::1]:27183/x", "http://127.9.0.1/deep-monitor/discovery"}) {
        // The nested braces build an object within an object, {"servers": {"monitorDiscovery":
        // url}}, because nlohmann::json reads a list of pairs that start with a text as an object.
        auto l = PlatformSettings::fromJson(json{{"servers", {{"monitorDiscovery", url}}}}, error);
        ASSERT_TRUE(l) << url << ": " << error;
        EXPECT_EQ(l->servers.monitorDiscovery, url);
    }
}

// Each case pairs a document with a fragment that its message must contain. Most fragments include
// the full path of the setting, so a document refused for some other reason does not count as a
// pass.
TEST(PlatformSettings, RejectsWhatItCannotApply) {
    // The texts must all be well-formed JSON, since they go through json::parse before fromJson
    // sees them. The number cases sit at the edges: 18446744073709551615 is the largest unsigned
    // 64-bit value and does not fit a signed one, and 70000 is above the highest port, 65535.
    const std::pair<const char*, const char*> cases[] = {
        {R"([])", "must be a JSON object"},
        {R"({"publisher": 3})", "\"publisher\" must be an object"},
        {R"({"publisher": {"privacy": "maybe"}})", "\"publisher.privacy\" must be one of \"agree\""},
        {R"({"publisher": {"privacyy": "agree"}})", "unknown setting \"publisher.privacyy\""},
        {R"({"publisher": {"initFailuresBeforeSuccess": -1}})", "publisher.initFailuresBeforeSuccess"},
        {R"({"publisher": {"cpsCode": 64280}})", "\"publisher.cpsCode\" must be a text"},
        {R"({"publisher": {"configValues": {"a": 1}}})", "publisher.configValues"},
        {R"({"appUpdate": {"queryUpdateResult": "1"}})",
         "\"appUpdate.queryUpdateResult\" must be an integer"},
        {R"({"appUpdate": {"answerOnSdkThread": 1}})", "must be true or false"},
        {R"({"appUpdate": {"totalSize": 1.5}})", "\"appUpdate.totalSize\" must be an integer"},
        {R"({"appUpdate": {"totalSize": 18446744073709551615}})", "must be a 64-bit integer"},
        {R"({"appUpdate": {"resCachePath": 3}})", "\"appUpdate.resCachePath\" must be a text or null"},
        {R"({"device": {"uniqueID": "x"}})", "unknown setting \"device.uniqueID\""},
        {R"({"device": {"clipboard": null}})", "\"device.clipboard\" must be a text"},
        // A typo in a section's name would otherwise leave the whole section at its defaults.
        {R"({"publsher": {"privacy": "refuse"}})", "unknown setting \"publsher\""},
        {R"({"publisher": {}, "PackageDef": {"LuaEnc": false}})", "unknown setting \"PackageDef\""},
        {R"({"analytics": {"serverUrl": 5}})", "\"analytics.serverUrl\" must be a text"},
        {R"({"analytics": {"serverUrl": "http://events.example"}})",
         "\"analytics.serverUrl\" must be an https"},
        {R"({"analytics": {"serverUrl": "https://"}})", "\"analytics.serverUrl\" must be an https"},
        {R"({"analytics": {"serverUrl": "https:///x"}})", "\"analytics.serverUrl\" must be an https"},
        {R"({"crashReports": {"appId": true}})", "\"crashReports.appId\" must be a text"},
        {R"({"crashReports": {"appId": ""}})", "\"crashReports.appId\" must not be empty"},
        {R"({"crashReports": {"appid": "x"}})", "unknown setting \"crashReports.appid\""},
        {R"({"servers": {"hostMap": {"gate.test": 443}}})", "servers.hostMap"},
        // Only to this machine: the map is for local test servers, never a way to another host.
        {R"({"servers": {"hostMap": {"gate.test": "10.0.0.1:443"}}})", "not a loopback address"},
        {R"({"servers": {"hostMap": {"gate.test": "127.0.0.1"}}})", "not a loopback address with a port"},
        {R"({"servers": {"hostMap": {"gate.test": "127.0.0.1:0"}}})", "not a loopback address"},
        {R"({"servers": {"hostMap": {"gate.test": "127.0.0.1:70000"}}})", "not a loopback address"},
        {R"({"servers": {"hostMap": {"gate.test:443": "127.0.0.1:1"}}})", "is no host name"},
        // The monitor's discovery never leaves the device.
        {R"({"servers": {"monitorDiscovery": "http://10.0.0.1:27183/d"}})",
         "\"servers.monitorDiscovery\" must be"},
        {R"({"servers": {"monitorDiscovery": "http://127.0.0.1.example.com/d"}})",
         "servers.monitorDiscovery"},
        {R"({"servers": {"monitorDiscovery": "https://127.0.0.1/d"}})", "servers.monitorDiscovery"},
        {R"({"servers": {"monitorDiscovery": "http://127.0.0.1:x/d"}})", "servers.monitorDiscovery"},
        {R"({"servers": {"monitorDiscovery": 27183}})", "\"servers.monitorDiscovery\" must be a text"},
        {R"({"adaptivePerformance": {"warningLevel": 3}})",
         "\"adaptivePerformance.warningLevel\" must be 0, 1 or 2"},
        {R"({"adaptivePerformance": {"temperatureLevel": 2}})",
         "\"adaptivePerformance.temperatureLevel\" must be a number from 0 to 1"},
        {R"({"adaptivePerformance": {"cpuFrameTimeMs": "5"}})",
         "\"adaptivePerformance.cpuFrameTimeMs\" must be a number"},
        {R"({"adaptivePerformance": {"thermal": 1}})", "unknown setting \"adaptivePerformance.thermal\""},
    };
    for (auto [text, fragment] : cases) {
        // A new string for each case, so a message left by the case before cannot satisfy the
        // search.
        std::string error;
        EXPECT_FALSE(PlatformSettings::fromJson(json::parse(text), error)) << text;
        EXPECT_NE(error.find(fragment), std::string::npos) << text << " -> " << error;
    }
}

// Covers the fields that the larger document above leaves out, then applies the device section and
// takes it back again.
TEST(PlatformSettings, DeviceAndUpdateAnswersAreReadAndTheDeviceIsApplied) {
    json doc = json::parse(R"({
        "appUpdate": {"downloadFinished": false, "twloadFinished": false, "smallPkg": true,
                      "singleFileDownload": -2, "currentDlSize": 5000000000, "totalSize": 7,
                      "compressedTotalSize": 4, "resCachePath": null, "downloadProportion": 40,
                      "downloadResult": 1},
        "device": {"uniqueId": "android-7", "graphicsDeviceName": "", "operatingSystem": "Android OS 13",
                   "clipboard": "copied"}
    })");
    std::string error;
    auto s = PlatformSettings::fromJson(doc, error);
    ASSERT_TRUE(s) << error;
    const auto& u = s->appUpdate;
    EXPECT_FALSE(u.downloadFinished);
    EXPECT_FALSE(u.twloadFinished);
    EXPECT_TRUE(u.smallPkg);
    EXPECT_EQ(u.singleFileDownload, -2);
    // Five billion is more than 32 bits can hold (at most 4,294,967,295 unsigned), so this fails
    // if the size passes through a 32-bit integer on the way.
    EXPECT_EQ(u.currentDlSize, 5'000'000'000);
    EXPECT_EQ(u.totalSize, 7);
    EXPECT_EQ(u.compressedTotalSize, 4);
    // JSON null is a value of its own for this setting and becomes nullopt. It is not a general
    // rule: null for device.clipboard is refused.
    EXPECT_EQ(u.resCachePath, std::nullopt);
    EXPECT_EQ(u.downloadProportion, 40);
    EXPECT_EQ(u.downloadResult, 1);

    engine::Player player{engine::Player::Options::fixed(0.02)};
    // Read before the settings are applied, since afterwards the host's own answer is hidden; the
    // last part of the test compares against it.
    const std::string hostSystem = engine::SystemInfo::operatingSystem();
    applyDeviceSettings(s->device);
    EXPECT_EQ(engine::SystemInfo::deviceUniqueIdentifier(), "android-7");
    // An empty text in the document counts as set and replaces the engine's name. Only a value
    // that is not given leaves the engine's own, which the non-empty check further down confirms.
    EXPECT_EQ(engine::SystemInfo::graphicsDeviceName(), "");
    EXPECT_EQ(engine::SystemInfo::operatingSystem(), "Android OS 13");
    EXPECT_EQ(engine::Clipboard::text(), "copied");
    // Unset values are the engine's own again.
    applyDeviceSettings({});
    // An empty DeviceSettings must undo the earlier override, not merely skip it; otherwise values
    // would leak from one set of settings into the next.
    EXPECT_EQ(engine::SystemInfo::operatingSystem(), hostSystem);
    EXPECT_FALSE(engine::SystemInfo::graphicsDeviceName().empty());
    EXPECT_EQ(engine::Clipboard::text(), "copied");  // the clipboard keeps what it holds
}

// The three files take the three ways through load: it cannot be opened, it opens but does not
// parse, and it parses and goes on to the settings. The error string is shared, so the second
// check also shows that a new message arrives after an earlier failure.
TEST(PlatformSettings, LoadReportsUnreadableFiles) {
    test::TempDir tmp;
    std::string error;
    EXPECT_FALSE(PlatformSettings::load((tmp.path / "missing.json").string(), error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);

    // The stream is a temporary that is destroyed at the end of the statement. That flushes and
    // closes the file before load opens it; a named stream could still hold the text in its
    // buffer.
    std::ofstream(tmp.path / "bad.json") << "{ not json";
    EXPECT_FALSE(PlatformSettings::load((tmp.path / "bad.json").string(), error));
    EXPECT_NE(error.find("not valid JSON"), std::string::npos);

    std::ofstream(tmp.path / "good.json") << R"({"publisher": {"privacy": "never"}})";
    auto s = PlatformSettings::load((tmp.path / "good.json").string(), error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->publisher.privacy, PrivacyAnswer::Never);
}

}  // namespace
}  // namespace platform
