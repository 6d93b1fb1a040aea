// fishclient --capture N: the main camera's picture before and after post-processing as PNG files in
// "frames/" of the data folder, the option's bad values, and a folder that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Texture2D.h"
#include "tests/support/DemoRun.h"
#include "tests/support/Pictures.h"

namespace {

namespace fs = std::filesystem;

class Capture : public ::testing::Test {
protected:
    // Named after the test, so that one test's pictures are not counted by another.
    fishtest::DemoCopy demo{std::string("fishclient-capture-") +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    fishtest::ProgramRun run(const std::string& options) { return demo.run("--fixed-step 0.05 " + options); }
};

TEST_F(Capture, WritesEachPairOfPicturesBeforeAndAfterPostProcessing) {
    const fishtest::ProgramRun r = run("--frames 100 --capture 50");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The log prints the plain frame number, but file names pad it to six digits: 50 becomes
    // 000050.
    for (auto [number, frame] : {std::pair{"50", "000050"}, std::pair{"100", "000100"}}) {
        SCOPED_TRACE(frame);
        const std::string line = std::string("fishclient: frame ") + number + " captured: frames/" + frame +
                                 "-before.png, frames/" + frame + "-after.png\n";
        EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
        const engine::DecodedImage before =
            fishtest::decodePicture(demo.data() / "frames" / (std::string(frame) + "-before.png"));
        const engine::DecodedImage after =
            fishtest::decodePicture(demo.data() / "frames" / (std::string(frame) + "-after.png"));
        // Two empty pictures would agree in size and prove nothing.
        ASSERT_GT(before.width, 0);
        EXPECT_EQ(before.width, after.width);
        EXPECT_EQ(before.height, after.height);
        // The effects change the painted picture.
        EXPECT_NE(before.rgba, after.rgba);
    }
    // Only the frames asked for.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(demo.data() / "frames")) ++files;
    // An interval of 50 in 100 frames gives captures at 50 and 100, the last frame included, with
    // two files each.
    EXPECT_EQ(files, 4u);
}

TEST_F(Capture, AFolderThatCannotBeWrittenGivesOneErrorAndTheRunGoesOn) {
    // A plain file under the folder's name makes creating the folder fail whatever rights the user
    // has, which removing write permission would not do for root.
    std::ofstream(demo.data() / "frames") << "a file where the folder would be";
    const fishtest::ProgramRun r = run("--frames 120 --capture 50");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    std::size_t errors = 0;
    // Captures fall due at frames 50 and 100, so the folder fails twice but may be reported only
    // once. Searching on from at + 1 finds a second report if there is one.
    for (std::size_t at = r.output.find("frames cannot be written"); at != std::string::npos;
         at = r.output.find("frames cannot be written", at + 1))
        ++errors;
    EXPECT_EQ(errors, 1u) << r.output;
    EXPECT_EQ(r.output.find(" captured: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("fishclient: stopped after 120 frames"), std::string::npos) << r.output;
}

TEST(CaptureOption, RefusesAnythingButAWholeNumberOfAtLeastOne) {
    // No value, zero, a negative number, a word, a fraction, a number with text after it, and an
    // empty value.
    for (const char* bad : {"--capture", "--capture 0", "--capture -3", "--capture x", "--capture 1.5",
                            "--capture 2x", "--capture ''"}) {
        const fishtest::ProgramRun r = fishtest::runFishclient(bad);
        EXPECT_EQ(r.exitCode, 2) << bad << "\n" << r.output;
        EXPECT_NE(r.output.find("usage: fishclient"), std::string::npos) << bad;
        EXPECT_NE(r.output.find("[--capture N]"), std::string::npos) << bad;
        // The usage text appears for other bad options too; this message shows that the value of
        // --capture was the reason.
        EXPECT_NE(r.output.find("fishclient: --capture needs"), std::string::npos) << bad << "\n" << r.output;
    }
}

}  // namespace
