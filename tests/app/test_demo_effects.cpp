// The demo's tour of post-processing looks as fishclient runs it: the five switches on the log, in
// their order, once the game scene is up.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/DemoRun.h"

namespace {

TEST(DemoEffects, TheGlobalVolumeStepsThroughTheFiveLooks) {
    fishtest::ProgramRun run =
        fishtest::DemoCopy("fishclient-effects").run("--frames 300 --fixed-step 0.05 --capture-requested");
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
