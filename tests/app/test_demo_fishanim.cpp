// The demo plays a fish animation from its bundled document: loaded for a fish, data values set,
// its fish shown in the panel of the layer the script chose, run through its stages with their
// events and the animator clip that puts the fish's state machine into its swim state, to the
// director's exit.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/DemoRun.h"

namespace {

TEST(DemoFishAnim, TheScriptPlaysAFishAnimationToItsEnd) {
    const fishtest::DemoCopy demo("fishclient-fishanim");
    auto r = demo.run("--frames 200 --fixed-step 0.016666667", 120);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // In this order: the script's data values reach the event that names them.
    std::size_t at = 0;
    for (const char* line : {
             "[demo] fishanim: 7_5001 loaded, running",
             "[demo] fishanim: director awake",
             "[demo] fishanim: CommonFishPanel holds clownfish; DeadFishPanel holds nothing",
             "[demo] fishanim: stage 0 plays",
             "[demo] fishanim: event OnFishSpawn from 7_5001",
             "[demo] fishanim: stage 1 plays",
             "[demo] fishanim: event OnFishSwim from 7_5001",
             "[demo] fishanim: clown animator plays swim (0.23), enabled true",
             "[demo] fishanim: stage 2 plays",
             "[demo] fishanim: event OnFishCoins (30) from 7_5001",
             "[demo] fishanim: director exited",
         }) {
        const auto found = r.output.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\n" << r.output;
        if (found != std::string::npos) at = found;
    }
    for (const char* problem : {"AnimDirector", "资源未找到", "未找到资源", "no such event", "Animator."})
        EXPECT_EQ(r.output.find(problem), std::string::npos) << problem << "\n" << r.output;
}

}  // namespace
