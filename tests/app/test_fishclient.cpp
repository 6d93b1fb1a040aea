#include <gtest/gtest.h>

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "app/AppOptions.h"
#include "tests/support/Run.h"

namespace {

namespace fs = std::filesystem;

using ClientRun = fishtest::ProgramRun;

ClientRun runClient(const std::string& args) {
    return fishtest::runProgram(std::string(FISHCLIENT_PATH) + " " + args);
}

TEST(FishClient, PackedFilesWithoutKeySettingsFailForGood) {
    fs::path dir = fs::temp_directory_path() / ("fishclient-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    ClientRun r = runClient("--data " + (dir / "data").string() + " --content " + (dir / "content").string() +
                            " --frames 5 --fixed-step 0.02");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("the key settings of the packed files cannot be read"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::is_directory(dir / "data"));
    fs::remove_all(dir);
}

// Unknown names in the platform file, at the top as below it, end the start before anything runs.
TEST(FishClient, RefusesUnknownPlatformSettings) {
    fs::path dir = fs::temp_directory_path() / ("fishclient-platform-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::pair<const char*, const char*> cases[] = {
        {R"({"publsher": {"privacy": "refuse"}})", "unknown setting \"publsher\""},
        {R"({"publisher": {"privacyy": "refuse"}})", "unknown setting \"publisher.privacyy\""},
        {R"({"PackageDef": {"LuaEnc": false}, "PackageDefs": {}})", "unknown setting \"PackageDefs\""},
    };
    for (auto [text, error] : cases) {
        std::ofstream(dir / "platform.json") << text;
        ClientRun r = runClient("--data " + (dir / "data").string() + " --platform " +
                                (dir / "platform.json").string() + " --frames 5 --fixed-step 0.02");
        EXPECT_EQ(r.exitCode, 2) << text << "\n" << r.output;
        EXPECT_NE(r.output.find("bad platform settings"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(error), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(dir / "data")) << text;
    }
    fs::remove_all(dir);
}

TEST(FishClient, RefusesBadOptionsWithUsage) {
    for (const char* bad : {"--frames -1", "--fixed-step 0", "--fixed-step x", "--nope", "--data"}) {
        ClientRun r = runClient(bad);
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_NE(r.output.find("usage: fishclient"), std::string::npos) << bad;
    }
}

// A whole start on a copy of the demo data: splash, privacy, SDK, version check, launch, Lua.
class DemoRun : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("fishclient-demo-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    DemoRun() {
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(std::string(FISH_DEMO_DIR) + "/data", dir / "data", fs::copy_options::recursive);
    }
    ~DemoRun() override { fs::remove_all(dir); }
    ClientRun run(const std::string& extra = "") {
        return runClient("--data " + (dir / "data").string() + " --content " + std::string(FISH_DEMO_DIR) +
                         "/content --frames 200 --fixed-step 0.016666667 " + extra);
    }
    std::vector<std::string> steps() {
        std::vector<std::string> out;
        std::ifstream in(dir / "data/platform/analytics.jsonl");
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line);
            std::string s = j["event"].get<std::string>();
            for (const char* k : {"sub_event_name", "step_name"})
                if (j["properties"].contains(k)) s += " " + j["properties"][k].get<std::string>();
            if (j["properties"].contains("duration")) s += " +duration";
            out.push_back(s);
        }
        return out;
    }
};

std::vector<std::string> startupSteps(const std::vector<std::string>& all) {
    std::vector<std::string> out;
    for (auto& s : all)
        if (s.rfind("hot_fix start", 0) == 0 || s.rfind("hot_fix end", 0) == 0 || s.find("privacy") != std::string::npos ||
            s.find("game_lua_init") != std::string::npos)
            out.push_back(s);
    return out;
}

TEST_F(DemoRun, StartsIntoLuaAndRecordsTheStartUpSteps) {
    ClientRun r = run();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    for (const char* line : {"[demo] InitRes: the client has handed over to Lua", "[demo] table CRICPK row 1: Main music",
                             "[demo] text STARTUP_LOADING_TIPS: Starting the game...", "[demo] setting musicVolume: 0.8",
                             "stopped after 200 frames in scene Game"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    EXPECT_EQ(startupSteps(steps()),
              (std::vector<std::string>{"client_prepare privacy agree", "hot_fix start", "hot_fix end",
                                        "client_prepare game_lua_init start", "client_prepare game_lua_init end +duration"}));
}

TEST_F(DemoRun, PlainScriptsRunWhenTheBuildSwitchSaysSo) {
    fs::remove(dir / "data/zevizorerazad/d9fcccaf1c92c2e4.qka");
    ClientRun r = run("--platform " + std::string(FISH_DEMO_SOURCE) + "/platform/plain-scripts.json");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("[demo] InitRes"), std::string::npos) << r.output;
}

TEST_F(DemoRun, MissingEntryScriptFailsTheStartForGood) {
    fs::remove(dir / "data/zevizorerazad/d9fcccaf1c92c2e4.qka");
    ClientRun r = run();
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("the scripts did not start"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[demo]"), std::string::npos);
}

TEST_F(DemoRun, RefusedPrivacyQuitsBeforeTheChain) {
    ClientRun r = run("--platform " + std::string(FISH_DEMO_SOURCE) + "/platform/refuse-privacy.json");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("[demo]"), std::string::npos);
    EXPECT_EQ(startupSteps(steps()), (std::vector<std::string>{"client_prepare privacy refuse"}));
}

// Under a fixed step the durations in the analytics come from the engine's clock: whole numbers of
// steps, however fast the frames really go, and the same on every run for the steps that the frames
// alone time (the SDK's answers come on its own thread, so the frame they land in may vary).
TEST_F(DemoRun, AnalyticsDurationsFollowTheFixedStep) {
    auto durations = [this] {
        std::map<std::string, double> out;
        std::ifstream in(dir / "data/platform/analytics.jsonl");
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line);
            if (j["properties"].contains("duration"))
                out[j["properties"].value("sub_event_name", j["event"].get<std::string>())] =
                    j["properties"]["duration"].get<double>();
        }
        return out;
    };
    ClientRun first = run();
    ASSERT_EQ(first.exitCode, 0) << first.output;
    const auto once = durations();
    fs::remove_all(dir / "data");
    fs::copy(std::string(FISH_DEMO_DIR) + "/data", dir / "data", fs::copy_options::recursive);
    ClientRun second = run();
    ASSERT_EQ(second.exitCode, 0) << second.output;
    const auto again = durations();

    const double frame = 0.016666667;
    for (const auto& taken : {once, again}) {
        for (const char* step : {"first_screen", "quick_sdk_init", "quick_user_verify", "game_lua_init"})
            EXPECT_TRUE(taken.count(step)) << step;
        for (const auto& [step, seconds] : taken) {
            const double frames = seconds / frame;
            EXPECT_NEAR(frames, std::round(frames), 1e-3) << step << ": " << seconds;
        }
    }
    for (const char* step : {"first_screen", "game_lua_init"})
        EXPECT_EQ(again.at(step), once.at(step)) << step;
    // The splash waits one second of real time: 60 steps, whatever the wall clock says.
    EXPECT_GE(once.at("first_screen"), 1.0);
}

TEST(AppOptions, ParsesAndNormalisesPaths) {
    std::string err;
    auto o = fishclient::parseOptions({"--data", "/tmp/x/../d/", "--frames", "12", "--fixed-step", "0.5"}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(o->data, "/tmp/d");
    EXPECT_EQ(o->frames, 12);
    EXPECT_DOUBLE_EQ(o->fixedStep, 0.5);
}

}  // namespace
