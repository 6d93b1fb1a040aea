// The demo's live-room viewer as fishclient runs it: the scripts join the stand-in host's room,
// answer the token request and see the host's video at its size.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/DemoRun.h"

namespace {

TEST(DemoLive, TheScriptsJoinTheRoomAndSeeTheHostsVideo) {
    fishtest::ProgramRun run = fishtest::DemoCopy("fishclient-live").run("--frames 200 --fixed-step 0.05");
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
