// fishclient as an installation meets it and as a hostile update server meets it: a first start on
// an empty data folder with the demo's content, launch failures and stops at a dialog that end the
// run with exit 1, and a package body without end that is stopped at its size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/DemoRun.h"
#include "tests/support/TestServers.h"
#include "tests/support/VersionServer.h"

namespace {

namespace fs = std::filesystem;

class FirstStartRun : public ::testing::Test {
protected:
    fs::path gameData(const std::string& rel = {}) const { return demo.data() / "zevizorerazad" / rel; }
    fishtest::ProgramRun run(const std::string& extra = "",
                             const std::string& frames = "--frames 400 --fixed-step 0.016666667") {
        return demo.run(frames + " " + extra, 120);
    }

    // Each test lays out its own data and content.
    fishtest::DemoCopy demo{"first-start", fishtest::DemoCopy::Blank{}};
};

// An empty data folder: the built-in packages are extracted from the content folder and the scripts
// start from them, with their tables, texts, bundles and settings.
TEST_F(FirstStartRun, AnEmptyDataFolderStartsTheDemosScripts) {
    fs::create_directories(demo.data());
    auto r = run();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    for (const char* line :
         {"fishclient: loading tip: Unpacking resources", "[demo] InitRes: the client has handed over to Lua",
          "[demo] table CRICPK row 1: Main music", "[demo] setting musicVolume: 0.8",
          "[demo] hotupdate: scripts 1.0.0.0, fish data 1.0.0.0"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    EXPECT_EQ(r.output.find("FileNotFoundException"), std::string::npos) << r.output;
    for (const char* file :
         {"version.json", "RsVs", "RsDeps.bytes", "Config/GlobalText.txt", "d9fcccaf1c92c2e4.qka"})
        EXPECT_TRUE(fs::exists(gameData(file))) << file;
}

// A launch that fails before the scripts start failed for good: exit 1 with the cause.
TEST_F(FirstStartRun, ALaunchFailureBeforeTheScriptsEndsTheRunWithExitOne) {
    demo.copyData();
    demo.copyContent();
    // Neither the game data nor the content folder holds the asset list.
    fs::remove(gameData("RsVs"));
    fs::remove(demo.path / "content/RsVs");
    auto r = run("", "");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    const auto at = r.output.find("fishclient: the scripts did not start: ");
    ASSERT_NE(at, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("RsVs", at), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[demo]"), std::string::npos) << r.output;
}

// A version answer whose package is announced at 155 bytes, and a package server that sends its
// archive without end: the transfer stops at the size, nothing is left in the download folder, and
// the run that ends at the connect-fail dialog says so with exit 1.
TEST_F(FirstStartRun, AnEndlessPackageBodyStopsAtItsSizeAndLeavesNothing) {
    demo.copyData();
    fishtest::TestCertificates ca;
    auto packages = fishtest::TestServer::http();
    packages->handle("GET", "/packages/android/MainRes/1.0.0.9/udt.lzp",
                     [](const httplib::Request&, httplib::Response& res) {
                         res.set_chunked_content_provider("application/octet-stream",
                                                          [](size_t, httplib::DataSink& sink) {
                                                              static const std::string piece(65536, 'z');
                                                              return sink.write(piece.data(), piece.size());
                                                          });
                     });
    packages->start();
    auto versions = fishtest::VersionServer::https(ca.issue("IP:127.0.0.1"));
    versions->answers.versionList =
        R"({"MainRes":{"version":"1.0.0.9","size":155,"crc":1},"Fish":{"version":"1.0.0.0","size":0,"crc":0}})";
    versions->answers.frontResUrl = packages->url("/packages");
    versions->start();
    std::ofstream(demo.path / "platform.json")
        << R"({"servers": {"versionHost": ")" << versions->host() << R"(", "caFile": ")"
        << ca.writeCaFile(demo.path / "ca.pem") << R"("}})";
    auto r = run("--platform " + demo.str("platform.json"), "--frames 600");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("the body passes the expected 155 bytes"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("start-up did not finish: it waits at the connect-fail dialog"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("update dialog connect-fail: "), std::string::npos) << r.output;
    std::size_t left = 0;
    if (fs::exists(gameData("Update")))
        for (const auto& e : fs::directory_iterator(gameData("Update"))) {
            ++left;
            ADD_FAILURE() << "left behind: " << e.path() << " (" << fs::file_size(e.path()) << " bytes)";
        }
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(r.output.find("[demo]"), std::string::npos) << r.output;
}

}  // namespace
