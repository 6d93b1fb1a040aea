// The demo's effect showcase as fishclient runs it: the effect camera's drivers switched in turn,
// and the stage-bloom script seeing the marker off before and on once the showcase enables it.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/DemoRun.h"

namespace {

TEST(DemoCameraEffects, ShowcaseSwitchesTheDriversAndScriptsSeeStageBloom) {
    fishtest::ProgramRun run =
        fishtest::DemoCopy("fishclient-effects").run("--frames 480 --fixed-step 0.016666667");
    const std::string& out = run.output;
    EXPECT_EQ(run.exitCode, 0) << out;
    std::size_t at = 0;
    for (const char* line : {
             "[showcase] gradient mapping, preset 1 \"Sunset\"",
             "[showcase] gradient mapping, preset 2 \"Ice\"",
             "[showcase] channel split",
             "[showcase] speed lines",
             "[showcase] blur for 2 s",
             "[showcase] stage bloom on \"Bloom Volume\"",
             "[demo] stage bloom: false, then true",
         }) {
        std::size_t found = out.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << out;
        if (found != std::string::npos) at = found + 1;
    }
    EXPECT_EQ(out.find("Exception in"), std::string::npos) << "no failure in a component\n" << out;
}

}  // namespace
