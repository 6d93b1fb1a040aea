// fishclient on the demo data: after login the demo's scripts report a role and make a purchase, and
// print the publisher SDK's answers as the scripts receive them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/Run.h"

namespace {

namespace fs = std::filesystem;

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
    const fs::path dir = fs::temp_directory_path() / ("fishclient-demo-sdk-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(std::string(FISH_DEMO_DIR) + "/data", dir / "data", fs::copy_options::recursive);
        std::string platform;
        if (*c.platform) {
            std::ofstream(dir / "platform.json") << c.platform;
            platform = " --platform " + (dir / "platform.json").string();
        }
        auto r = fishtest::runProgram(std::string(FISHCLIENT_PATH) + " --data " + (dir / "data").string() +
                                      " --content " + FISH_DEMO_DIR + "/content --frames 240" +
                                      " --fixed-step 0.016666667" + platform);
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
        std::ifstream events(dir / "data/platform/analytics.jsonl");
        for (std::string text; std::getline(events, text);) {
            auto e = nlohmann::json::parse(text);
            if (e["event"] != "client_paySuccess") continue;
            ++paid;
            auto msg = nlohmann::json::parse(e["properties"]["jsonMsg"].get<std::string>());
            EXPECT_EQ(msg["cpOrderId"], "cp-demo-1");
            EXPECT_EQ(msg["extraParam"], "demo-extra");
        }
        EXPECT_EQ(paid, c.tracksPayment ? 1 : 0);
    }
    fs::remove_all(dir);
}

}  // namespace
