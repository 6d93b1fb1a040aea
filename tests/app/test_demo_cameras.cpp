// The demo's game scene as fishclient draws it: the camera walk on the log at the first frame of
// the scene, again once the effect camera has joined the base camera's stack, and once the staged
// picture-in-picture view starts.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/DemoRun.h"

namespace {

TEST(DemoCameras, TheWalkIsPrintedAtTheStartAndAfterTheEffectCameraJoins) {
    fishtest::ProgramRun run = fishtest::DemoCopy("fishclient-cameras").run("--frames 200 --fixed-step 0.05");
    const std::string& out = run.output;
    EXPECT_EQ(run.exitCode, 0) << out;
    const std::string first =
        "fishclient: cameras StageCamera -10 | BaseCamera 0, MainOverlayCamera 10, UICamera 100 | "
        "OverdrawCamera "
        "1000\n";
    const std::string joined =
        "fishclient: cameras StageCamera -10 | BaseCamera 0, MainOverlayCamera 10, EffectCamera 50, UICamera "
        "100 | OverdrawCamera 1000\n";
    const std::size_t a = out.find(first);
    ASSERT_NE(a, std::string::npos) << out;
    const std::size_t b = out.find(joined, a);
    ASSERT_NE(b, std::string::npos) << out;
    std::size_t lines = 0;
    for (std::size_t at = out.find("fishclient: cameras"); at != std::string::npos;
         at = out.find("fishclient: cameras", at + 1))
        ++lines;
    // The third: the scripts start the staged picture-in-picture view.
    EXPECT_EQ(lines, 3u) << "printed when the walk changes, not every frame\n" << out;
}

}  // namespace
