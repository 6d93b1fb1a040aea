/*
 * Runs the fishclient program with chosen options and judges it from outside: by its exit code,
 * its printed text and the files it leaves in the data folder. Exit code 2 stands for refused
 * options or platform settings, 1 for a start that failed, and 0 for a run that came to its normal
 * end. The DemoRun fixture gives a test its own copy of the demo, which the test may damage or
 * extend before run(); afterwards steps() and startupSteps() turn the analytics log into short
 * lines that can be compared. The last test calls the option parser directly, without starting the
 * program.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "tests/support/DemoRun.h"

namespace {

namespace fs = std::filesystem;

using ClientRun = fishtest::ProgramRun;
using fishtest::runFishclient;

TEST(FishClient, PackedFilesWithoutKeySettingsFailForGood) {
    fs::path dir = fs::temp_directory_path() / ("fishclient-test-" + std::to_string(::getpid()));
    // Process ids are reused, so a folder left by an earlier run may already have this name. It
    // has to go, or the check for the data folder below would pass on old leftovers.
    fs::remove_all(dir);
    ClientRun r = runFishclient("--data " + (dir / "data").string() + " --content " +
                                (dir / "content").string() + " --frames 5 --fixed-step 0.02");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("the key settings of the packed files cannot be read"), std::string::npos)
        << r.output;
    // The folder was removed above, so finding it here shows that the program got as far as
    // creating it before it failed. Refused platform settings, tested next, stop earlier.
    EXPECT_TRUE(fs::is_directory(dir / "data"));
    fs::remove_all(dir);
}

// Unknown names in the platform file, at the top as below it, end the start before anything runs.
TEST(FishClient, RefusesUnknownPlatformSettings) {
    fs::path dir = fs::temp_directory_path() / ("fishclient-platform-" + std::to_string(::getpid()));
    // Only the parent folder is made, as the platform file lies directly in it. The data folder
    // must stay absent for the last check in the loop.
    fs::create_directories(dir);
    // A misspelt name at the top, one inside a section, which is reported with its dotted path,
    // and one that differs from its neighbour PackageDef only by an added letter.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"publsher": {"privacy": "refuse"}})", "unknown setting \"publsher\""},
        {R"({"publisher": {"privacyy": "refuse"}})", "unknown setting \"publisher.privacyy\""},
        {R"({"PackageDef": {"LuaEnc": false}, "PackageDefs": {}})", "unknown setting \"PackageDefs\""},
    };
    for (auto [text, error] : cases) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the program starts.
        std::ofstream(dir / "platform.json") << text;
        ClientRun r = runFishclient("--data " + (dir / "data").string() + " --platform " +
                                    (dir / "platform.json").string() + " --frames 5 --fixed-step 0.02");
        EXPECT_EQ(r.exitCode, 2) << text << "\n" << r.output;
        EXPECT_NE(r.output.find("bad platform settings"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(error), std::string::npos) << r.output;
        // Checked for each case, because a data folder made by one case would still be there for
        // the next.
        EXPECT_FALSE(fs::exists(dir / "data")) << text;
    }
    fs::remove_all(dir);
}

TEST(FishClient, RefusesBadOptionsWithUsage) {
    // A negative count, a step of zero, a step that is no number, an unknown option and an option
    // without its value. Exit code 2 alone would not tell these from bad platform settings, so the
    // usage text is checked as well.
    for (const char* bad : {"--frames -1", "--fixed-step 0", "--fixed-step x", "--nope", "--data"}) {
        ClientRun r = runFishclient(bad);
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_NE(r.output.find("usage: fishclient"), std::string::npos) << bad;
    }
}

// A whole start on a copy of the demo data: splash, privacy, SDK, version check, launch, Lua.
class DemoRun : public ::testing::Test {
protected:
    // The test's name in the folder name keeps the copies of different tests apart.
    fishtest::DemoCopy demo{std::string("fishclient-demo-") +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    // frames empty: no frame limit, and a kill after two minutes for a run that would never end.
    ClientRun run(const std::string& extra = "", const std::string& frames = "--frames 200") {
        // With the default limit a run covers 200 steps of 0.016666667, about 3.3 seconds of
        // engine time. The options in extra come last on the command line.
        return demo.run(frames + " --fixed-step 0.016666667 " + extra, frames.empty() ? 120 : 0);
    }
    fs::path pack() const { return demo.data() / "zevizorerazad/d9fcccaf1c92c2e4.qka"; }
    fs::path plainScript(const std::string& name) const { return demo.data() / "zevizorerazad/lua" / name; }
    // Turns each line of the analytics log into one string: the event, then the sub-event and step
    // names if present, then a mark for a duration. A game_lua_init end event becomes
    // "client_prepare game_lua_init end +duration". The duration's value is left out, so that
    // comparisons don't depend on timing. If the log does not exist, the list is empty.
    std::vector<std::string> steps() {
        std::vector<std::string> out;
        std::ifstream in(demo.data() / "platform/analytics.jsonl");
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line);
            std::string s = j["event"].get<std::string>();
            // The order of this list fixes the order of the words, whatever the order of the keys
            // in the JSON.
            for (const char* k : {"sub_event_name", "step_name"})
                if (j["properties"].contains(k)) s += " " + j["properties"][k].get<std::string>();
            if (j["properties"].contains("duration")) s += " +duration";
            out.push_back(s);
        }
        return out;
    }
};

// Keeps the start-up steps in their logged order and drops all other events, so the tests can
// compare the whole list and still allow unrelated analytics. The hot_fix names must open the
// string, while privacy and game_lua_init may stand anywhere in it.
std::vector<std::string> startupSteps(const std::vector<std::string>& all) {
    std::vector<std::string> out;
    for (auto& s : all)
        if (s.rfind("hot_fix start", 0) == 0 || s.rfind("hot_fix end", 0) == 0 ||
            s.find("privacy") != std::string::npos || s.find("game_lua_init") != std::string::npos)
            out.push_back(s);
    return out;
}

TEST_F(DemoRun, StartsIntoLuaAndRecordsTheStartUpSteps) {
    ClientRun r = run();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    for (const char* line :
         {"[demo] InitRes: the client has handed over to Lua", "[demo] table CRICPK row 1: Main music",
          "[demo] text STARTUP_LOADING_TIPS: Starting the game...", "[demo] setting musicVolume: 0.8",
          "stopped after 200 frames in scene Game"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    // Comparing whole lists also catches a step that is repeated, missing or out of order, which a
    // search for single lines would miss.
    EXPECT_EQ(startupSteps(steps()),
              (std::vector<std::string>{"client_prepare privacy agree", "hot_fix start", "hot_fix end",
                                        "client_prepare game_lua_init start",
                                        "client_prepare game_lua_init end +duration"}));
}

TEST_F(DemoRun, DemoScriptsReachTheClientCore) {
    ClientRun r = run();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    for (const char* line :
         {"[demo] api core: Downloading update 2 (12.5 MB)...", "[demo] api core: language 0, text HELLO",
          "[demo] api core: touch record 640,360 gesture 3", "[demo] api core: settings saved, run 1",
          "[demo] api core: three frames later, fx level 3"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    // The script's "settings saved, run 1" is only a printed claim; the file shows that the count
    // reached the disk. Its whole text is compared, so a change of layout fails too.
    std::ifstream saved(demo.data() / "zevizorerazad/Data/Infos/DemoCore.xml");
    std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "<root>\n<runs>1</runs>\n</root>\n");
}

TEST_F(DemoRun, ScriptsUseTheClientHelpers) {
    ClientRun r = run();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // One printed line carries the results of several helpers, so a change in any of them breaks
    // this single match.
    EXPECT_NE(
        r.output.find("[demo] helpers: 2 bones, head at (0.0, 1.0, 0.0) after 1 move, path demo rig/tail, "
                      "curve reaches 5 at 0.50, md5 of fish 83e4a96aed96436c621b9809e258b309"),
        std::string::npos)
        << r.output;
}

TEST_F(DemoRun, PlainScriptsRunWhenTheBuildSwitchSaysSo) {
    // Without the pack, a successful start can only come from the plain scripts that the platform
    // file switches on. The next test removes the same pack but keeps the default settings, and
    // there the start must fail.
    fs::remove(demo.data() / "zevizorerazad/d9fcccaf1c92c2e4.qka");
    ClientRun r = run("--platform " + std::string(FISH_DEMO_SOURCE) + "/platform/plain-scripts.json");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("[demo] InitRes"), std::string::npos) << r.output;
}

TEST_F(DemoRun, MissingEntryScriptFailsTheStartForGood) {
    fs::remove(demo.data() / "zevizorerazad/d9fcccaf1c92c2e4.qka");
    ClientRun r = run();
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("the scripts did not start"), std::string::npos) << r.output;
    // The scripts mark their output with "[demo]", so its absence shows that none of them got to
    // print.
    EXPECT_EQ(r.output.find("[demo]"), std::string::npos);
}

TEST_F(DemoRun, DamagedScriptPackFailsTheStartForGoodWithItsCause) {
    std::string good;
    {
        // The inner block closes the file before the loop below overwrites it.
        std::ifstream in(pack(), std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The damage below is written at fixed offsets without bounds checks. The pack must hold more
    // than its 4-byte count and two index entries of 24 bytes, 52 bytes in all.
    ASSERT_GT(good.size(), 4u + 2 * 24);
    // Writes v with its lowest byte first: 0x7ffffff0 becomes F0 FF FF 7F. The bytes are passed by
    // value, so each case damages a fresh copy and the good pack stays as it was.
    auto withInt32 = [](std::string bytes, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return bytes;
    };
    std::string duplicate = good;
    // Entry 0 starts at byte 4, after the count, and its digest fills bytes 4 to 19. Entry 1
    // starts 24 bytes later, at 28.
    std::copy(good.begin() + 4, good.begin() + 20, duplicate.begin() + 28);  // entry 1 takes entry 0's digest
    // Two bytes are too few for the count. Twenty bytes hold the count and the first digest, but
    // not the rest of that entry. Dropping the last byte leaves the index whole and cuts the
    // scripts. The offset of entry 0 follows its digest, at 4 + 16 = 20. The count is read as a
    // signed number, so 0xffffffff is reported as -1.
    struct Case {
        const char* name;
        std::string bytes;
        const char* cause;
    } cases[] = {
        {"no index", good.substr(0, 2), "has no index"},
        {"cut in the index", good.substr(0, 20), "has a broken index"},
        {"cut in the scripts", good.substr(0, good.size() - 1), "runs past the end of the file"},
        {"offset past the end", withInt32(good, 4 + 16, 0x7ffffff0), "runs past the end of the file"},
        {"duplicate digest", duplicate, "duplicate entry"},
        {"huge entry count", withInt32(good, 0, 0x7fffffff), "has a broken index (2147483647 entries)"},
        {"negative entry count", withInt32(good, 0, 0xffffffff), "has a broken index (-1 entries)"},
    };
    for (const auto& c : cases) {
        {
            // Truncation matters because the cases differ in length: a short pack must not keep
            // the tail of the one before. The block closes the file before the run.
            std::ofstream out(pack(), std::ios::binary | std::ios::trunc);
            out << c.bytes;
        }
        ClientRun r = run();
        EXPECT_EQ(r.exitCode, 1) << c.name << "\n" << r.output;
        size_t at = r.output.find("fishclient: the scripts did not start: script pack ");
        EXPECT_NE(at, std::string::npos) << c.name << "\n" << r.output;
        // The search starts at the failure message, so the cause has to come with it or after it.
        // If the message was not found, at is npos and this check fails as well.
        EXPECT_NE(r.output.find(c.cause, at), std::string::npos) << c.name << "\n" << r.output;
        EXPECT_EQ(r.output.find("[demo]"), std::string::npos) << c.name;
    }
}

TEST_F(DemoRun, FailedStartEndsTheRunWithoutAFrameLimit) {
    fs::remove(pack());
    // The second empty text removes the frame limit, so the program has to end by itself because
    // of the failed start. A run that went on would be killed and miss the expected exit code.
    ClientRun r = run("", "");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("fishclient: the scripts did not start: cannot open Game"), std::string::npos)
        << r.output;
}

TEST_F(DemoRun, ALuaErrorInTheQuitHookIsLoggedAndTheRunEndsCleanly) {
    // The pack must go, so that the plain Game.lua edited below is the script that runs.
    fs::remove(pack());
    // Appended at the end of the script, this definition replaces an earlier one of the same hook.
    std::ofstream(plainScript("Game.lua"), std::ios::app)
        << "\nfunction Game.OnDestroy() error('the quit hook failed') end\n";
    ClientRun r = run("--platform " + std::string(FISH_DEMO_SOURCE) + "/platform/plain-scripts.json");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    size_t at = r.output.find("the quit hook failed");
    // The next two searches start from this position. Together they demand the order: error
    // message, traceback, then the normal closing line.
    ASSERT_NE(at, std::string::npos) << r.output;
    EXPECT_NE(r.output.find("stack traceback:\n\t[C]: in function 'error'", at), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("fishclient: stopped after 200 frames", at), std::string::npos) << r.output;
}

TEST_F(DemoRun, RefusedPrivacyQuitsBeforeTheChain) {
    ClientRun r = run("--platform " + std::string(FISH_DEMO_SOURCE) + "/platform/refuse-privacy.json");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("[demo]"), std::string::npos);
    // The refusal is the only start-up step: no hot_fix start follows it. The exit code is still
    // 0, as refusing is a normal way to end.
    EXPECT_EQ(startupSteps(steps()), (std::vector<std::string>{"client_prepare privacy refuse"}));
}

TEST_F(DemoRun, PreferencesOfAnEarlierRunSurviveTheNextStart) {
    // An earlier version wrote null for a float that was not finite.
    const fs::path prefs = demo.data() / "platform/prefs.json";
    fs::create_directories(prefs.parent_path());
    std::ofstream(prefs) << R"({"float": {"broken": null, "volume": 0.5}, "int": {"keep": 7}, "string": {}})";
    ClientRun r = run();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The null must be accepted without a complaint, and the file must not be set aside as
    // corrupt.
    EXPECT_EQ(r.output.find("Prefs:"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(demo.data() / "platform/prefs.json.corrupt"));
    std::ifstream in(prefs);
    const auto stored = nlohmann::json::parse(in);
    EXPECT_EQ(stored["int"]["keep"], 7);
    EXPECT_EQ(stored["float"]["volume"], 0.5);
    // JSON has no literal for NaN, so the value is stored as text. The null read at the start
    // comes back in this form.
    EXPECT_EQ(stored["float"]["broken"], "NaN");
}

TEST_F(DemoRun, SettingsFileThatIsNotWellFormedIsKeptAside) {
    const fs::path settings = demo.data() / "zevizorerazad/Data/Infos/GmStIf.xml";
    // The tags are balanced, but XML 1.0 forbids a reference to character 1, so the file as a
    // whole is not well formed.
    const std::string text = "<root>\n<musicVolume>0.8&#1;</musicVolume>\n</root>\n";
    // Binary mode keeps the line ends as they are, so the copy set aside can be compared byte for
    // byte.
    std::ofstream(settings, std::ios::binary | std::ios::trunc) << text;
    ClientRun r = run();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(
        r.output.find("LocalSettings, malformed settings file " + settings.generic_string() + " kept as"),
        std::string::npos)
        << r.output;
    std::ifstream aside(settings.string() + ".bad", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), text);
    EXPECT_EQ(fs::file_size(settings), 0u);  // a fresh empty file takes its place
}

// The demo's scripts reach the build switches, addresses, SDK manager, audio controller and
// safe-area reporter through their bindings, and their analytics event is typed on the way.
TEST_F(DemoRun, ScriptsReachTheServiceBindings) {
    ClientRun r = run();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    for (const char* line : {"[demo] build 1.2.27 (enciphered scripts), app id 888, platform 102",
                             "[demo] sdk Standard on channel 1, initialised true, started at a stamp",
                             "[demo] audio package HallDragon ready", "[demo] safe-area reporter present"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    std::ifstream in(demo.data() / "platform/analytics.jsonl");
    int found = 0;
    for (std::string line; std::getline(in, line);) {
        auto j = nlohmann::json::parse(line);
        if (j["event"] != "demo_services") continue;
        ++found;
        // The script's level arrives twice, as a number and as its text. The JSON library compares
        // numbers by value, so this check would accept 3 as well as 3.0.
        EXPECT_EQ(j["properties"], (nlohmann::json{{"step", "run"}, {"level", 3.0}, {"level_orignal", "3"}}));
    }
    // Without the count, a log that lacks the event would pass, since the loop would have compared
    // nothing.
    EXPECT_EQ(found, 1);
}

// The demo's scripts reach the package updater: its queries, and a request that has nothing to
// fetch and completes within the call.
TEST_F(DemoRun, ScriptsReachThePackageUpdater) {
    ClientRun r = run();
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The line is matched in two parts around the version numbers, so these may change without
    // breaking the test.
    for (const char* line : {"[demo] packages: versions ", ", MainRes update false, 0 bytes to fetch",
                             "[demo] packages: GXPackage MainRes: progress 1.0, done true"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
}

// Under a fixed step the durations in the analytics come from the engine's clock: whole numbers of
// steps, however fast the frames really go, and the same on every run for the steps that the frames
// alone time (the SDK's answers come on its own thread, so the frame they land in may vary).
TEST_F(DemoRun, AnalyticsDurationsFollowTheFixedStep) {
    // Maps a step to its duration, under the sub-event name or, without one, the event name. If a
    // name occurs twice, the later duration wins.
    auto durations = [this] {
        std::map<std::string, double> out;
        std::ifstream in(demo.data() / "platform/analytics.jsonl");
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
    // Read before the second run, which logs to the same place.
    const auto once = durations();
    demo.copyData();
    ClientRun second = run();
    ASSERT_EQ(second.exitCode, 0) << second.output;
    const auto again = durations();

    const double frame = 0.016666667;
    for (const auto& taken : {once, again}) {
        // Checked first because the loop below says nothing about a step that is missing, and at()
        // further down would throw.
        for (const char* step : {"first_screen", "quick_sdk_init", "quick_user_verify", "game_lua_init"})
            EXPECT_TRUE(taken.count(step)) << step;
        for (const auto& [step, seconds] : taken) {
            const double frames = seconds / frame;
            // The tolerance is a thousandth of a step, enough for rounding in the sums but far too
            // small to let wall-clock times through.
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
    auto o =
        fishclient::parseOptions({"--data", "/tmp/x/../d/", "--frames", "12", "--fixed-step", "0.5"}, err);
    // Stops the test here on failure, because the next lines dereference the result.
    ASSERT_TRUE(o) << err;
    // The ".." takes away the x before it, and the closing slash is dropped.
    EXPECT_EQ(o->data, "/tmp/d");
    EXPECT_EQ(o->frames, 12);
    EXPECT_DOUBLE_EQ(o->fixedStep, 0.5);
    EXPECT_FALSE(o->captureRequested);
    // --capture takes a number, while --capture-requested stands alone as a switch that is off by
    // default, as checked above.
    auto requested = fishclient::parseOptions({"--capture", "300", "--capture-requested"}, err);
    ASSERT_TRUE(requested) << err;
    EXPECT_EQ(requested->capture, 300);
    EXPECT_TRUE(requested->captureRequested);
}

}  // namespace
