// The demo's scene effects as fishclient runs them: the staged picture-in-picture view started by
// the scripts, and the fish's laser whose hit point they sweep.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/DemoRun.h"

namespace {

TEST(DemoSceneEffects, ThePictureInPictureViewStartsAndTheLaserSweeps) {
    fishtest::ProgramRun run = fishtest::DemoCopy("fishclient-effects").run("--frames 200 --fixed-step 0.05");
    const std::string& out = run.output;
    EXPECT_EQ(run.exitCode, 0) << out;
    EXPECT_NE(out.find("[demo] pip: texture 256×128, 1 overlay cameras\n"), std::string::npos) << out;
    // Before the overdraw showcase's camera, the last of the walk.
    EXPECT_NE(out.find("| PIPView 0, PIPOverlay 5 | OverdrawCamera 1000\n"), std::string::npos)
        << "the view joins the walk\n"
        << out;
    const std::size_t laser = out.find("[demo] laser: hit at (");
    ASSERT_NE(laser, std::string::npos) << out;
    EXPECT_NE(out.find(", 0.00, 10.00)\n", laser), std::string::npos) << out;
    EXPECT_NE(out.find("[demo] laser: hit at (", laser + 1), std::string::npos) << "the point moves on\n"
                                                                                << out;
}

}  // namespace
