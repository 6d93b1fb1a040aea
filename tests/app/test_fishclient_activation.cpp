// fishclient activates the device once against the login gate's host: the gate is a local HTTPS
// server with a certificate for "gate.test" from a test authority, reached through the platform's
// host map; the answer is stored in the preferences, so a second start asks nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/DemoRun.h"
#include "tests/support/TestServers.h"
#include "tests/support/VersionServer.h"

namespace {

TEST(FishClientActivation, TheDeviceIsActivatedOnceOverVerifiedHttps) {
    const fishtest::DemoCopy demo("fishclient-activation");

    fishtest::TestCertificates ca;
    // The version host is the gate's host on the "HaoLan" SDK: one server answers both.
    auto gate = fishtest::VersionServer::https(ca.issue("DNS:gate.test"));
    gate->server().handle("POST", "/device/active", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"code":0,"active":1})", "application/json");
    });
    gate->start();
    auto config = fishtest::TestServer::http();
    config->addFile("/version/config", R"({"notice":"none"})");
    config->start();
    const std::string port = gate->host().substr(gate->host().rfind(':') + 1);
    std::ofstream(demo.path / "platform.json")
        << R"({"publisher": {"sdkName": "HaoLan"}, "analytics": {"deviceId": "dev-app-1"},)"
        << R"( "servers": {"versionHost": "gate.test", "hostMap": {"gate.test": "127.0.0.1:)" << port
        << R"("}, "configHost": "127.0.0.1:)" << config->port() << R"(", "caFile": ")"
        << ca.writeCaFile(demo.path / "ca.pem") << R"("}})";
    auto run = [&] { return demo.run("--platform " + demo.str("platform.json") + " --frames 300"); };
    auto activations = [&] {
        int n = 0;
        for (const auto& r : gate->server().requests())
            if (r.path == "/device/active") {
                ++n;
                EXPECT_EQ(r.body, R"({"deviceId":"dev-app-1"})");
            }
        return n;
    };

    auto first = run();
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("active URL: https://gate.test/device/active"), std::string::npos)
        << first.output;
    EXPECT_EQ(first.output.find("active error"), std::string::npos) << first.output;
    EXPECT_EQ(activations(), 1);
    std::ifstream prefsFile(demo.data() / "platform/prefs.json");
    auto prefs = nlohmann::json::parse(prefsFile, nullptr, false);
    ASSERT_FALSE(prefs.is_discarded());
    EXPECT_EQ(prefs["int"]["dev-app-1"], 1);
    int tracked = 0;
    std::ifstream events(demo.data() / "platform/analytics.jsonl");
    for (std::string line; std::getline(events, line);)
        if (nlohmann::json::parse(line)["event"] == "device_activiate") ++tracked;
    EXPECT_EQ(tracked, 1);

    auto second = run();
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(activations(), 1) << "an activated device asked again";
}

}  // namespace
