// The hot update as a player meets it: fishclient against the development update server, on the
// demo's content and data. A first start extracts the built-in packages and updates them (a patch
// chain for "MainRes", a full archive for "Fish") before the scripts start from the updated files; a
// second start updates nothing; a download cut off in one start is resumed by the next.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/support/DemoRun.h"
#include "tests/support/Run.h"
#include "tests/support/Scratch.h"

namespace {

namespace fs = std::filesystem;

const std::string kFinalTable =
    R"({"MainRes":{"Name":"MainRes","LocalVersion":{"Major":1,"Minor":0,"Build":0,"Res":2},"IsLocal":true},)"
    R"("Fish":{"Name":"Fish","LocalVersion":{"Major":1,"Minor":0,"Build":0,"Res":1},"IsLocal":true}})";
const std::string kPack = "d9fcccaf1c92c2e4.qka";

// fishserve as a process on a free port, stopped with the test.
class UpdateServer {
public:
    UpdateServer(const fs::path& dir, const std::string& config) : dir_(dir) {
        fs::remove(dir / "port");
        fishtest::writeFile(dir / "serve.json", config);
        auto started = fishtest::runProgram(
            std::string(FISHSERVE_PATH) + " --config " + (dir / "serve.json").string() + " --packages " +
            FISH_DEMO_DIR + "/packages --port-file " + (dir / "port").string() + " --ca-file " +
            (dir / "ca.pem").string() + " >" + (dir / "fishserve.log").string() + " 2>&1 & echo $!");
        pid_ = std::stoi(started.output);
        for (int i = 0; i < 400 && !fs::exists(dir / "port"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        port_ = fs::exists(dir / "port") ? fishtest::readFile(dir / "port") : "";
    }
    ~UpdateServer() { stop(); }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 200 && log().find("fishserve: stopped") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        pid_ = 0;
    }
    bool running() const { return !port_.empty(); }
    std::string log() const { return fishtest::readFile(dir_ / "fishserve.log"); }
    std::string host() const { return "127.0.0.1:" + port_; }

private:
    fs::path dir_;
    int pid_ = 0;
    std::string port_;
};

class HotUpdateRun : public ::testing::Test {
protected:
    HotUpdateRun() {
        // A fresh install: the packages' record is not there yet.
        fs::remove(gameData("version.json"));
    }
    fs::path gameData(const std::string& rel) const { return demo.data() / "zevizorerazad" / rel; }
    static fs::path staged(const std::string& rel) { return fs::path(FISH_DEMO_DIR) / "package-stage" / rel; }
    // Real-time frames: the downloads take the time they take.
    fishtest::ProgramRun run(const UpdateServer& server) {
        fishtest::writeFile(demo.path / "platform.json", R"({"servers": {"versionHost": ")" + server.host() +
                                                             R"(", "caFile": ")" +
                                                             (demo.path / "ca.pem").string() + R"("}})");
        return demo.run("--platform " + demo.str("platform.json") + " --frames 900", 120);
    }
    std::string file(const fs::path& p) const { return fs::exists(p) ? fishtest::readFile(p) : "(missing)"; }
    void expectUpdated(const std::string& output) {
        EXPECT_NE(output.find("[demo] hotupdate: scripts 1.0.0.2, fish data 1.0.0.1"), std::string::npos)
            << output;
        EXPECT_EQ(file(gameData("version.json")), kFinalTable);
        EXPECT_TRUE(file(gameData(kPack)) == file(staged("MainRes/1.0.0.2/" + kPack))) << "the script pack";
        EXPECT_EQ(file(gameData("lua/demo/hotupdate.lua")),
                  file(staged("MainRes/1.0.0.2/lua/demo/hotupdate.lua")));
        EXPECT_EQ(file(gameData("hotupdate/fish.txt")), "fish data 1.0.0.1\n");
    }

    fishtest::DemoCopy demo{"hotupdate-run"};
    const std::string config = R"({"packages": {"MainRes": "1.0.0.2", "Fish": "1.0.0.1"}})";
};

TEST_F(HotUpdateRun, FirstStartExtractsAndUpdatesThenTheSecondStartUpdatesNothing) {
    UpdateServer server(demo.path, config);
    ASSERT_TRUE(server.running()) << server.log();
    // Damaged data that the first start's extraction replaces.
    fishtest::writeFile(gameData("hotupdate/fish.txt"), "stale");
    auto first = run(server);
    EXPECT_EQ(first.exitCode, 0) << first.output;
    for (const char* line :
         {"fishclient: loading tip: Unpacking resources", "fishclient: loading tip: Checking for updates",
          "fishclient: loading tip: Downloading update 1.0.0.2", "fishclient: loading download 50%",
          "fishclient: loading download 100%", "fishclient: loading tip: Loading game resources"})
        EXPECT_NE(first.output.find(line), std::string::npos) << line << "\n" << first.output;
    // The chain of MainRes, then the full archive of Fish.
    const std::string log = server.log();
    const auto p1 = log.find("GET /packages/android/MainRes/1.0.0.0/p_1_0_0_1.lzp");
    const auto p2 = log.find("GET /packages/android/MainRes/1.0.0.1/p_1_0_0_2.lzp");
    const auto full = log.find("GET /packages/android/Fish/1.0.0.1/udt.lzp");
    EXPECT_NE(p1, std::string::npos) << log;
    EXPECT_NE(p2, std::string::npos) << log;
    EXPECT_NE(full, std::string::npos) << log;
    EXPECT_TRUE(p1 < p2 && p2 < full) << log;
    EXPECT_EQ(log.find("MainRes/1.0.0.2/udt.lzp"), std::string::npos) << log;
    expectUpdated(first.output);

    const std::size_t served = log.size();
    auto second = run(server);
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_EQ(second.output.find("fishclient: loading tip: Unpacking resources"), std::string::npos)
        << second.output;
    EXPECT_EQ(second.output.find("fishclient: loading tip: Downloading update"), std::string::npos)
        << second.output;
    EXPECT_EQ(server.log().find(".lzp", served), std::string::npos) << server.log();
    expectUpdated(second.output);
}

TEST_F(HotUpdateRun, ADownloadCutOffInOneStartIsResumedByTheNext) {
    {
        // Every answer for Fish's archive ends after 100 bytes, and the server ignores ranges.
        UpdateServer cut(demo.path, R"({"packages": {"MainRes": "1.0.0.2", "Fish": "1.0.0.1"},
            "faults": {"/packages/android/Fish/1.0.0.1/udt.lzp": {"dropAfter": 100, "ignoreRange": true}}})");
        ASSERT_TRUE(cut.running()) << cut.log();
        auto first = run(cut);
        // The start stopped at the connect-fail dialog, before the scripts: a start that did not finish.
        EXPECT_EQ(first.exitCode, 1) << first.output;
        EXPECT_NE(first.output.find("start-up did not finish: it waits at the connect-fail dialog"),
                  std::string::npos)
            << first.output;
        EXPECT_EQ(first.output.find("[demo] hotupdate"), std::string::npos) << first.output;
    }
    EXPECT_EQ(file(gameData("hotupdate/fish.txt")), "fish data 1.0.0.0\n");
    EXPECT_NE(
        file(gameData("version.json"))
            .find(R"("MainRes":{"Name":"MainRes","LocalVersion":{"Major":1,"Minor":0,"Build":0,"Res":2})"),
        std::string::npos);
    std::string partial;
    for (const auto& e : fs::directory_iterator(gameData("Update")))
        if (e.path().extension() == ".dl") partial = e.path().filename().string();
    ASSERT_FALSE(partial.empty());
    EXPECT_EQ(fs::file_size(gameData("Update/" + partial)), 100u);

    UpdateServer server(demo.path, config);
    ASSERT_TRUE(server.running()) << server.log();
    auto second = run(server);
    EXPECT_EQ(second.exitCode, 0) << second.output;
    const std::string log = server.log();
    EXPECT_NE(log.find("GET /packages/android/Fish/1.0.0.1/udt.lzp bytes=100-"), std::string::npos) << log;
    EXPECT_EQ(log.find("p_1_0_0"), std::string::npos) << log;
    expectUpdated(second.output);
}

// A disk that fills while a package downloads is a full disk: the start stops at the storage dialog
// (not the connect-fail one), the partial file is deleted, and the run says where it stopped. The
// partial is a link to the device that is always full.
TEST_F(HotUpdateRun, ADiskThatFillsWhileDownloadingStopsAtTheStorageDialog) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    UpdateServer server(demo.path, config);
    ASSERT_TRUE(server.running()) << server.log();
    // The archive's name carries its CRC, as the server announces it.
    const std::string log = server.log();
    const auto at = log.find("packages ");
    ASSERT_NE(at, std::string::npos) << log;
    const auto packages = nlohmann::json::parse(log.substr(at + 9, log.find('\n', at) - at - 9));
    const std::string partial =
        "Update/1.2.27_Fish_" + std::to_string(packages["Fish"]["crc"].get<uint32_t>()) + ".lzp.dl";
    fs::create_directories(gameData("Update"));
    fs::create_symlink("/dev/full", gameData(partial));
    auto r = run(server);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("start-up did not finish: it waits at the storage dialog"), std::string::npos)
        << r.output;
    // Not the network's fault: no connect-fail dialog while the run lasted.
    EXPECT_LT(r.output.find("update dialog storage"), r.output.find("update dialog connect-fail"))
        << r.output;
    EXPECT_EQ(r.output.find("update dialog connect-fail"), r.output.rfind("update dialog connect-fail"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(gameData(partial)))) << "the partial is gone";
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_EQ(r.output.find("[demo] hotupdate"), std::string::npos) << r.output;
}

}  // namespace
