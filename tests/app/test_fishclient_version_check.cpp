// fishclient runs the version check against a local version server that the test starts: the
// answer's addresses reach the scripts, failed attempts are retried, and forced updates stop
// start-up at their dialogs.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/DemoRun.h"
#include "tests/support/TestServers.h"
#include "tests/support/VersionServer.h"

namespace {

using fishtest::VersionFault;
using fishtest::VersionServer;

class VersionCheckRun : public ::testing::Test {
protected:
    fishtest::DemoCopy demo{std::string("fishclient-version-") +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    fishtest::TestCertificates ca;
    std::unique_ptr<VersionServer> versions = VersionServer::https(ca.issue("IP:127.0.0.1"));
    std::unique_ptr<fishtest::TestServer> config = fishtest::TestServer::http();
    const std::string configText = R"({"notice":"the reef opens at noon"})";

    VersionCheckRun() {
        config->addFile("/version/config", configText);
        config->start();
    }
    // A run that the demo ends once its download is in; a kill after two minutes for one that would
    // never end.
    fishtest::ProgramRun runToTheEnd() { return run(120, " --fixed-step 0.016666667"); }
    // A run that stops at a dialog: frames in real time, far more than the version check needs.
    fishtest::ProgramRun runStoppedAtADialog() { return run(0, " --frames 300"); }

    fishtest::ProgramRun run(int limitSeconds, const std::string& frames) {
        versions->start();
        std::ofstream(demo.path / "platform.json")
            << R"({"servers": {"versionHost": ")" << versions->host() << R"(", "configHost": "127.0.0.1:)"
            << config->port() << R"(", "caFile": ")" << ca.writeCaFile(demo.path / "ca.pem") << R"("}})";
        return demo.run("--platform " + demo.str("platform.json") + frames, limitSeconds);
    }

    // The "hot_fix" rows of the analytics file: sub-event, step and the update flag when there is one.
    std::vector<std::string> hotFixRows() const {
        std::vector<std::string> out;
        std::ifstream in(demo.data() / "platform/analytics.jsonl");
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line);
            if (j["event"] != "hot_fix") continue;
            const auto& p = j["properties"];
            std::string row = p.value("sub_event_name", "");
            if (p.contains("step_name")) row += " " + p["step_name"].get<std::string>();
            if (p.contains("if_update")) row += " if_update=" + p["if_update"].dump();
            out.push_back(row);
        }
        return out;
    }
};

TEST_F(VersionCheckRun, TheAnswerReachesTheScriptsAndTheirDownload) {
    ASSERT_EQ(versions->answers.clientVersion, "1.2.27");
    fishtest::ProgramRun r = runToTheEnd();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("[demo] update: app 888, version 1.2.27, 2 hall servers"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("[demo] downloads: fetching " + config->url("/version/config")),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("[demo] downloads: config.json fetched"), std::string::npos) << r.output;
    std::ifstream fetched(demo.data() / "zevizorerazad/Downloads/config.json");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(fetched), {}), configText);

    auto client = versions->bodies(VersionServer::kClientPath);
    auto source = versions->bodies(VersionServer::kSourcePath);
    ASSERT_EQ(client.size(), 1u);
    ASSERT_EQ(source.size(), 1u);
    // The platform's package identifier and the SDK's channel code, in the fixed member order.
    auto body = nlohmann::ordered_json::parse(source[0]);
    std::vector<std::string> keys;
    for (auto& [k, v] : body.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"appId", "platform", "clientVersion", "channel", "packageName",
                                              "cpsCode"}));
    EXPECT_EQ(body["packageName"], "com.fishclient.game");
    EXPECT_EQ(body["clientVersion"], "1.2.27");
    EXPECT_EQ(client[0].find(R"({"appId":"888","platform":"android","channel":)"), 0u) << client[0];

    EXPECT_EQ(hotFixRows(),
              (std::vector<std::string>{"start", "check_app_ver check_update if_update=\"0\"",
                                        "check_app_ver check_force_update if_update=\"0\"", "end"}));
}

TEST_F(VersionCheckRun, AFailedAttemptIsRetriedAtOnceWithoutADialog) {
    versions->failNext(VersionServer::kClientPath, VersionFault::NotJson);
    versions->failNext(VersionServer::kSourcePath, VersionFault::Status500);
    fishtest::ProgramRun r = runToTheEnd();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(versions->bodies(VersionServer::kClientPath).size(), 2u);
    EXPECT_EQ(versions->bodies(VersionServer::kSourcePath).size(), 2u);
    EXPECT_NE(r.output.find("GetClientVersion fail, url: https://" + versions->host()), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("GetClientAndResVersion fail  https://" + versions->host()), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("[demo] downloads: config.json fetched"), std::string::npos) << r.output;
}

TEST_F(VersionCheckRun, ForcedUpdatesStopStartUpBeforeTheScripts) {
    struct Case {
        const char* name;
        int beforeTavik, forceUpdate;
        std::string clientVersion;
        std::vector<std::string> rows;
        const char* dialog;  // the dialog the run ends at
    };
    const Case cases[] = {
        {"forceUpdate 1: the restart dialog",
         0,
         1,
         "1.2.27",
         {"start", "check_app_ver check_update if_update=\"0\"",
          "check_app_ver check_force_update if_update=\"1\""},
         "forced-update"},
        {"beforeTavik 1 and a newer client: the download dialog",
         1,
         0,
         "1.3.0",
         {"start", "check_app_ver check_update if_update=\"1\""},
         "app-update"},
    };
    for (const auto& c : cases) {
        demo.copyData();
        versions = VersionServer::https(ca.issue("IP:127.0.0.1"));
        versions->answers.beforeTavik = c.beforeTavik;
        versions->answers.forceUpdate = c.forceUpdate;
        versions->answers.clientVersion = c.clientVersion;
        fishtest::ProgramRun r = runStoppedAtADialog();
        // A run that ends while start-up waits at a dialog did not start: exit 1, naming the dialog,
        // whose text is in the log as an error.
        EXPECT_EQ(r.exitCode, 1) << c.name << "\n" << r.output;
        EXPECT_NE(
            r.output.find(std::string("start-up did not finish: it waits at the ") + c.dialog + " dialog"),
            std::string::npos)
            << c.name << "\n"
            << r.output;
        EXPECT_NE(r.output.find(std::string("update dialog ") + c.dialog + ": "), std::string::npos)
            << c.name;
        EXPECT_EQ(hotFixRows(), c.rows) << c.name << "\n" << r.output;
        EXPECT_EQ(r.output.find("[demo]"), std::string::npos) << c.name;
        EXPECT_NE(r.output.find("fishclient: stopped after 300 frames in scene Game"), std::string::npos)
            << c.name << "\n"
            << r.output;
    }
}

}  // namespace
