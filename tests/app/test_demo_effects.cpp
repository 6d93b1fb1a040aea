// The demo's tour of post-processing looks as fishclient runs it: the five switches on the log, in
// their order, once the game scene is up.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/Run.h"

namespace {

namespace fs = std::filesystem;

TEST(DemoEffects, TheGlobalVolumeStepsThroughTheFiveLooks) {
    fs::path dir = fs::temp_directory_path() / ("fishclient-effects-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(std::string(FISH_DEMO_DIR) + "/data", dir / "data", fs::copy_options::recursive);
    fishtest::ProgramRun run = fishtest::runProgram(
        std::string(FISHCLIENT_PATH) + " --data " + (dir / "data").string() + " --content " + FISH_DEMO_DIR +
        "/content --frames 300 --fixed-step 0.05 --capture-requested");
    fs::remove_all(dir);
    const std::string& out = run.output;
    EXPECT_EQ(run.exitCode, 0) << out;
    std::size_t at = 0;
    for (const char* look : {"ColorAdjustmentTechnicolor", "EdgeDetectionSobel", "GlitchDigitalStripe",
                             "PixelizeHexagon", "AuroraVignette"}) {
        at = out.find(std::string("fishclient: effect ") + look + "\n", at);
        ASSERT_NE(at, std::string::npos) << look << " after the one before\n" << out;
        // Once post-processing is on, each look is captured once, in the frame after it comes on.
        const std::size_t captured = out.find(std::string("-after.png (effect ") + look + ")", at);
        EXPECT_NE(captured, std::string::npos) << look << " has a captured frame\n" << out;
    }
    EXPECT_EQ(out.find("no renderer class named"), std::string::npos) << out;
}

}  // namespace
