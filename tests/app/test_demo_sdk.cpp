// fishclient on the demo data: after login the demo's scripts report a role and make a purchase, and
// print the publisher SDK's answers as the scripts receive them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/DemoRun.h"

namespace {

namespace fs = std::filesystem;

void checkLoginStampsAndCrashReports(const fs::path& platformDir, const std::string& crashAppId,
                                     bool tracksAfterLogin);

struct Case {
    const char* name;
    const char* platform;  // the --platform file's text; empty: none
    // What the two SDKs answer: after the purchase, in either order (each SDK has its own thread).
    std::vector<std::string> answers;
    bool tracksPayment;  // a successful payment is tracked as an analytics event
};

TEST(DemoSdk, ScriptsReportARolePayAndPrintTheAnswers) {
    const std::vector<std::string> loggedIn = {
        "[demo] sdk: logged in as player (user 100001, app 888, channel 1, cps 10000)",
        "[demo] sdk: role role-100001 reported on Demo server",
        "[demo] sdk: paying 6 for 60 pearls, order cp-demo-1",
    };
    const Case cases[] = {
        {"defaults",
         "",
         {"[demo] sdk: paid, order cp-demo-1 is order-1 at the SDK, extra demo-extra",
          "[demo] sdk: resources 100% downloaded"},
         true},
        {"cancelled",
         R"({"publisher": {"pay": "cancel"}, "appUpdate": {"downloadProportion": 40}})",
         {"[demo] sdk: payment of order cp-demo-1 cancelled", "[demo] sdk: resources 40% downloaded"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fishtest::DemoCopy demo("fishclient-demo-sdk");
        std::string platform;
        if (*c.platform) {
            std::ofstream(demo.path / "platform.json") << c.platform;
            platform = " --platform " + demo.str("platform.json");
        }
        auto r = demo.run("--frames 240 --fixed-step 0.016666667" + platform);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        std::size_t at = 0;
        for (const auto& line : loggedIn) {
            at = r.output.find(line, at);
            ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << r.output;
        }
        for (const auto& line : c.answers)
            EXPECT_NE(r.output.find(line, at), std::string::npos) << "missing: " << line << "\n" << r.output;
        EXPECT_EQ(r.output.find("token-100001"), std::string::npos) << "the login token was printed";

        // The purchase reached the SDK with the scripts' order: its answer is tracked with the order.
        int paid = 0;
        std::ifstream events(demo.data() / "platform/analytics.jsonl");
        for (std::string text; std::getline(events, text);) {
            auto e = nlohmann::json::parse(text);
            if (e["event"] != "client_paySuccess") continue;
            ++paid;
            auto msg = nlohmann::json::parse(e["properties"]["jsonMsg"].get<std::string>());
            EXPECT_EQ(msg["cpOrderId"], "cp-demo-1");
            EXPECT_EQ(msg["extraParam"], "demo-extra");
        }
        EXPECT_EQ(paid, c.tracksPayment ? 1 : 0);
        checkLoginStampsAndCrashReports(demo.data() / "platform", "4c9e7a05b3", c.tracksPayment);
    }
}

// The login handler sets the user id and defines the server-time function: rows tracked before it
// carry the device's local stamp, later rows run on the calibrated clock. The crash reporter was
// started with its id, got the user id, and received the demo's error on purpose once.
void checkLoginStampsAndCrashReports(const fs::path& platformDir, const std::string& crashAppId,
                                     bool tracksAfterLogin) {
    std::vector<nlohmann::json> rows;
    std::ifstream events(platformDir / "analytics.jsonl");
    for (std::string text; std::getline(events, text);) rows.push_back(nlohmann::json::parse(text));
    std::size_t login = rows.size();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i]["event"] == "c_sdk_login") login = std::min(login, i);
    ASSERT_LT(login, rows.size()) << "no login was tracked";
    EXPECT_TRUE(rows[login].contains("zone")) << rows[login].dump();  // tracked before the handler ran
    std::size_t later = 0;
    for (std::size_t i = login + 1; i < rows.size(); ++i) {
        if (rows[i]["event"] == "c_sdk_login") continue;
        ++later;
        EXPECT_FALSE(rows[i].contains("zone")) << rows[i].dump();
        EXPECT_EQ(rows[i].value("account_id", ""), "100001") << rows[i].dump();
    }
    if (tracksAfterLogin) {
        EXPECT_GT(later, 0u) << "nothing was tracked after the login";
    }

    std::vector<nlohmann::json> calls;
    std::ifstream reports(platformDir / "crash_reports.jsonl");
    for (std::string text; std::getline(reports, text);) calls.push_back(nlohmann::json::parse(text));
    ASSERT_FALSE(calls.empty()) << "no crash_reports.jsonl";
    EXPECT_EQ(calls[0], nlohmann::json({{"call", "initBugly"}, {"appId", crashAppId}, {"debugMode", false}}));
    int userIds = 0, demoErrors = 0;
    for (const auto& call : calls) {
        if (call["call"] == "setBuglyUserId" && call["userId"] == "100001") ++userIds;
        if (call["call"] != "buglyReportError") continue;
        const std::string reason = call["reason"];
        if (reason.find("a demo error logged on purpose") == std::string::npos) continue;
        ++demoErrors;
        EXPECT_EQ(call["type"], "EngineLogError");
    }
    EXPECT_EQ(userIds, 1);
    EXPECT_EQ(demoErrors, 1);
}

TEST(DemoSdk, TheCrashReporterIdComesFromThePlatformSettings) {
    const fishtest::DemoCopy demo("fishclient-demo-crash");
    std::ofstream(demo.path / "platform.json")
        << R"({"crashReports": {"appId": "feedc0ffee"}, "analytics": {"serverUrl": "https://events.test/"}})";
    auto r = demo.run("--frames 240 --fixed-step 0.016666667 --platform " + demo.str("platform.json"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    checkLoginStampsAndCrashReports(demo.data() / "platform", "feedc0ffee", true);
}

// A setting of the wrong type, or an analytics address that is not https, ends the start with 2.
TEST(DemoSdk, BadAnalyticsAndCrashReportSettingsEndTheStart) {
    const fishtest::ScratchDir dir("fishclient-demo-badsdk");
    const std::pair<const char*, const char*> cases[] = {
        {R"({"analytics": {"serverUrl": "http://events.test/"}})",
         "\"analytics.serverUrl\" must be an https"},
        {R"({"analytics": {"serverUrl": ["https://events.test/"]}})",
         "\"analytics.serverUrl\" must be a text"},
        {R"({"crashReports": {"appId": 4}})", "\"crashReports.appId\" must be a text"},
        {R"({"servers": {"hostMap": {"gate.test": "203.0.113.9:443"}}})", "servers.hostMap"},
    };
    for (auto [text, error] : cases) {
        std::ofstream(dir.path / "platform.json") << text;
        auto r = fishtest::runFishclient("--data " + dir.str("data") + " --platform " +
                                         dir.str("platform.json") + " --frames 5 --fixed-step 0.02");
        EXPECT_EQ(r.exitCode, 2) << text << "\n" << r.output;
        EXPECT_NE(r.output.find(error), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(dir.path / "data")) << text;
    }
}

}  // namespace
