// The demo's headless battle as fishclient runs it: fish on each kind of leg reach their path ends,
// bullets bounce, lock and hit, and the fish count falls to zero.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/DemoRun.h"

namespace {

TEST(DemoBattle, FishSwimTheirLegsAndBulletsHit) {
    const fishtest::ProgramRun run =
        fishtest::DemoCopy("fishclient-battle").run("--frames 200 --fixed-step 0.016666667");
    const std::string& out = run.output;
    EXPECT_EQ(run.exitCode, 0) << out;
    for (const char* line : {
             "[demo] battle: stage 1920x1080",
             "[demo] battle: 4 fish, 3 bullets",
             "[demo] battle: bullet 1 bounced at",
             "[demo] battle: bullet 2 hit fish 3 (locked)",
             "[demo] battle: bullet 1 hit fish",
             "[demo] battle: fish 1 (line) reached its path end",
             "[demo] battle: fish 2 (curve) reached its path end",
             "[demo] battle: fish 3 (standing) reached its path end",
             "[demo] battle: fish 4 (delay) reached its path end",
             "[demo] battle: frame 30, fish count 4",
             "[demo] battle over: 2 hits, 4 path ends, fish count 0",
         })
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(out.find("failed. id="), std::string::npos) << "no script error inside the walks\n" << out;
}

}  // namespace
