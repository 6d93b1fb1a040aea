// fishclient with the update servers of its --platform file.
#include <gtest/gtest.h>
#include <fstream>
#include <string>

#include "tests/support/DemoRun.h"
#include "tests/support/TestServers.h"
#include "tests/support/VersionServer.h"

namespace {

class ServerSettingsRun : public ::testing::Test {
protected:
    fishtest::DemoCopy demo{std::string("fishclient-servers-") +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name()};

    // frames empty: no frame limit (the demo ends a run with a version answer), and a kill after two
    // minutes for a run that would never end.
    fishtest::ProgramRun run(const std::string& settings, const std::string& frames = "--frames 200") {
        // The stream is a temporary and closes here, so the settings are complete before the
        // program reads them.
        std::ofstream(demo.path / "platform.json") << settings;
        return demo.run(frames + " --fixed-step 0.016666667 --platform " + demo.str("platform.json"),
                        frames.empty() ? 120 : 0);
    }
};

// Starts local servers, names them in the settings and checks that the addresses come out again in
// what the scripts print.
TEST_F(ServerSettingsRun, HostsOfTheSettingsReachTheScripts) {
    fishtest::TestCertificates ca;
    // The settings below refer to this file, so it must exist before the run. It lets the program
    // verify the version server's certificate, which the same test authority issued.
    ca.writeCaFile(demo.path / "ca.pem");
    // A named version host is asked at start-up: it must answer; the demo then fetches the
    // configuration that scripts read from the configuration host.
    auto versions = fishtest::VersionServer::https(ca.issue("IP:127.0.0.1"));
    versions->start();
    auto config = fishtest::TestServer::http();
    config->addFile("/version/config", R"({"notice":"hello"})");
    config->start();
    // The settings are put together at run time because the servers' ports are known only once
    // they have started. The empty frame limit leaves it to the demo to end the run.
    fishtest::ProgramRun r =
        run(R"({"servers": {"versionHost": ")" + versions->host() + R"(", "configHost": "127.0.0.1:)" +
                std::to_string(config->port()) + R"(", "packageServer": "127.0.0.1:9", "caFile": ")" +
                (demo.path / "ca.pem").string() + R"("}})",
            "");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("[demo] update: app 888, version 1.2.27, 2 hall servers"), std::string::npos)
        << r.output;
    // The setting holds a bare host, and the scripts see it with https in front. The package
    // server, also a bare host, becomes a plain http address, and the last check expects the
    // warning about that.
    EXPECT_NE(r.output.find("[demo] update: version query at https://" + versions->host() +
                            "/appVersion/clientGet"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("[demo] downloads: fetching " + config->url("/version/config")),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("plain HTTP, unprotected: http://127.0.0.1:9"), std::string::npos) << r.output;
}

TEST_F(ServerSettingsRun, BadServerSettingsStopTheStart) {
    struct Case {
        std::string settings;
        const char* message;
    };
    // This file can be read but holds no certificate, a different error from the missing file
    // among the cases.
    std::ofstream(demo.path / "empty.pem") << "not a certificate\n";
    // A host given with a scheme, a port above the highest possible 65535, a number in place of
    // text, a certificate file that is missing, is a folder or is empty of certificates, a
    // misspelt name, and a list in place of an object. Each message must name the setting or the
    // cause.
    const Case cases[] = {
        {R"({"servers": {"versionHost": "https://version.test"}})", "\"servers.versionHost\""},
        {R"({"servers": {"packageServer": "127.0.0.1:99999"}})", "\"servers.packageServer\""},
        {R"({"servers": {"gateHost": 7}})", "\"servers.gateHost\" must be a text"},
        {R"({"servers": {"caFile": "/no/such/ca.pem"}})", "\"servers.caFile\": cannot read /no/such/ca.pem"},
        {R"({"servers": {"caFile": ")" + demo.data().string() + R"("}})", "\"servers.caFile\""},
        {R"({"servers": {"caFile": ")" + (demo.path / "empty.pem").string() + R"("}})",
         "holds no certificate"},
        {R"({"servers": {"vesionHost": "a"}})", "unknown setting \"servers.vesionHost\""},
        {R"({"servers": []})", "\"servers\" must be an object"},
    };
    for (const auto& c : cases) {
        // The default frame limit stays on, so settings accepted by mistake would still give a run
        // that ends, and the exit code would show it.
        fishtest::ProgramRun r = run(c.settings);
        EXPECT_EQ(r.exitCode, 2) << c.settings << "\n" << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.settings << "\n" << r.output;
        EXPECT_EQ(r.output.find("[demo]"), std::string::npos) << c.settings;
    }
}

}  // namespace
