// The demo's presentation components as fishclient runs them: the 2D fish over its sprite-sheet
// animations, the effect kept to its quality level with its particle order and spin, and the fish
// model whose clip animation calls the scripts' sound and effect functions at marked frames.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/DemoRun.h"

namespace {

TEST(DemoPresentation, SpritesEffectsAndMarkedFramesReachTheScripts) {
    fishtest::ProgramRun run =
        fishtest::DemoCopy("fishclient-presentation").run("--frames 220 --fixed-step 0.016666667");
    const std::string& out = run.output;
    EXPECT_EQ(run.exitCode, 0) << out;
    // In the order they happen.
    std::size_t at = 0;
    for (const char* line : {
             "[demo] presentation: fish model faces left: right effect x scale -1",
             "[demo] presentation: built a 2D fish, an effect and a fish model",
             "[demo] presentation: effect parts kept at quality Medium: Low, Medium",
             "[demo] presentation: particle orders from 100: 103 101 102",
             "[demo] presentation: particle orders reset: 5 0 3",
             "[demo] presentation: 2D fish: 2 animations, playing swim: true, swim lasts 1.00 s",
             "[demo] presentation: LCriAudioMgr.PlaySound(202)",
             "[demo] presentation: effect turning: true",
             "[demo] presentation: LCriAudioMgr.PlaySound(101)",
             "[demo] presentation: 2D fish swim pass 1 ends on swim_00",
             "[demo] presentation: LImpackMgr.ShowEffect(7)",
             "[demo] presentation: LCriAudioMgr.PlaySound(101)",
             "[demo] presentation: 2D fish die ended on die_03",
             "[demo] presentation: effect spin over after its period: true",
             "[demo] presentation: right effect particles played 1 time(s)",
             "[demo] presentation: presentation over: 3 sounds, 1 effects, 2D fish now die",
         }) {
        std::size_t found = out.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << out;
        if (found != std::string::npos) at = found + 1;
    }
    EXPECT_EQ(out.find("Exception in"), std::string::npos) << "no failure in a component\n" << out;
    EXPECT_EQ(out.find("fields of"), std::string::npos) << "every authored field loaded\n" << out;
}

}  // namespace
