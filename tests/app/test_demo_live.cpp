// The demo's live-room viewer as fishclient runs it: the scripts join the stand-in host's room,
// answer the token request and see the host's video at its size.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/Run.h"

namespace {

namespace fs = std::filesystem;

TEST(DemoLive, TheScriptsJoinTheRoomAndSeeTheHostsVideo) {
    fs::path dir = fs::temp_directory_path() / ("fishclient-live-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(std::string(FISH_DEMO_DIR) + "/data", dir / "data", fs::copy_options::recursive);
    fishtest::ProgramRun run =
        fishtest::runProgram(std::string(FISHCLIENT_PATH) + " --data " + (dir / "data").string() +
                             " --content " + FISH_DEMO_DIR + "/content --frames 200 --fixed-step 0.05");
    fs::remove_all(dir);
    const std::string& out = run.output;
    EXPECT_EQ(run.exitCode, 0) << out;
    const std::string joined = "[demo] live: joined room 8801, host video 640×360";
    const std::size_t at = out.find(joined);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find(joined, at + 1), std::string::npos) << "the size is reported once";
    EXPECT_NE(out.find("[demo] live: host video shown"), std::string::npos) << out;
    EXPECT_EQ(out.find("[RTCManager]"), std::string::npos) << "no error of the viewer\n" << out;
}

}  // namespace
