// The demo's interface video and on-demand cue sheet as fishclient runs them: the scripts open a
// clip from "RsFls/" on a graph through the video manager and hear its events up to the player's
// return, and a cue sheet loaded on demand is registered and, one second after its unload, removed.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/DemoRun.h"

namespace {

TEST(DemoUiVideo, TheClipPlaysOnAGraphAndTheOnDemandCueSheetComesAndGoes) {
    fishtest::ProgramRun run = fishtest::DemoCopy("fishclient-uivideo").run("--frames 200 --fixed-step 0.05");
    const std::string& out = run.output;
    EXPECT_EQ(run.exitCode, 0) << out;

    std::size_t at = 0;
    for (const char* line : {
             "[demo] ui video: opening Video/UI_Intro.json on player 3",
             "[demo] ui video: player 3 Started",
             "[demo] ui video: player 3 shows a 640x360 texture on the graph",
             "[demo] ui video: player 3 End",
             "[demo] ui video: player 3 End",
             "[demo] ui video: player 3 free",
         }) {
        std::size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n" << out;
        at = found + 1;
    }
    EXPECT_EQ(out.find("[demo] ui video: player 3 Error"), std::string::npos) << out;

    const std::string registration = "audio: cue sheet BossFish_Dragon registered";
    const std::size_t registered = out.find(registration);
    const std::size_t removed = out.find("audio: cue sheet BossFish_Dragon removed");
    ASSERT_NE(registered, std::string::npos) << out;
    ASSERT_NE(removed, std::string::npos) << out;
    EXPECT_LT(registered, removed);
    EXPECT_EQ(out.find(registration, registered + registration.size()), std::string::npos)
        << "registered once";
}

}  // namespace
