// The demo plays a fish animation from its bundled document: loaded for a fish, data values set,
// its fish shown in the panel of the layer the script chose, run through its stages with their
// events and the animator clip that puts the fish's state machine into its swim state, to the
// director's exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/Run.h"

namespace {

namespace fs = std::filesystem;

TEST(DemoFishAnim, TheScriptPlaysAFishAnimationToItsEnd) {
    const fs::path dir = fs::temp_directory_path() / ("fishclient-fishanim-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(std::string(FISH_DEMO_DIR) + "/data", dir / "data", fs::copy_options::recursive);

    auto r = fishtest::runProgram("timeout -s KILL 120 " + std::string(FISHCLIENT_PATH) + " --data " +
                                  (dir / "data").string() + " --content " + std::string(FISH_DEMO_DIR) +
                                  "/content --frames 200 --fixed-step 0.016666667");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // In this order: the script's data values reach the event that names them.
    std::size_t at = 0;
    for (const char* line : {
             "[demo] fishanim: 7_5001 loaded, running",
             "[demo] fishanim: director awake",
             "[demo] fishanim: CommonFishPanel holds clownfish; DeadFishPanel holds nothing",
             "[demo] fishanim: stage 0 plays",
             "[demo] fishanim: event OnFishSpawn from 7_5001",
             "[demo] fishanim: stage 1 plays",
             "[demo] fishanim: event OnFishSwim from 7_5001",
             "[demo] fishanim: clown animator plays swim (0.23), enabled true",
             "[demo] fishanim: stage 2 plays",
             "[demo] fishanim: event OnFishCoins (30) from 7_5001",
             "[demo] fishanim: director exited",
         }) {
        const auto found = r.output.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << r.output;
        if (found != std::string::npos) at = found;
    }
    for (const char* problem : {"AnimDirector", "资源未找到", "未找到资源", "no such event", "Animator."})
        EXPECT_EQ(r.output.find(problem), std::string::npos) << problem << "\n" << r.output;
    fs::remove_all(dir);
}

}  // namespace
