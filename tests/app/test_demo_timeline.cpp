// The demo's timelines as fishclient plays them: the idle timeline's event clips reach the scripts'
// Notifier, its effect clips switch the fish model's effects, and the idle registry follows Play and
// LuaDispose; a staged timeline loaded from its bundle plays through its stages.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "tests/support/DemoRun.h"

namespace {

TEST(DemoTimeline, TheFishModelPlaysItsIdleTimeline) {
    const fishtest::ProgramRun run =
        fishtest::DemoCopy("fishclient-timeline").run("--frames 200 --fixed-step 0.016666667");
    const std::string& output = run.output;
    ASSERT_EQ(run.exitCode, 0) << output;
    const char* expected[] = {
        "[demo] timeline: fish_idle (1.5 s) on QK_1001 model, starting next frame",
        "[demo] timeline: event FISH_IDLE_PLAY_SOUND: sound 3 from QK_1001_idle, remaining inf s; playing "
        "ids: "
        "QK_1001_idle",
        "[demo] timeline: effects at 0.6 s of QK_1001_idle: glow on, splash off",
        "[demo] timeline: effects at 1.2 s of QK_1001_idle: glow off, splash on",
        "[demo] timeline: disposed QK_1001_idle, playing ids: none",
        // The loop comes round again; the disposed timeline plays on, no longer listed.
        "[demo] timeline: event FISH_IDLE_PLAY_SOUND: sound 3 from QK_1001_idle, remaining inf s; playing "
        "ids: none",
    };
    // The staged timeline: loaded 0.5 s late, it catches up over its first action (the skippable
    // event there is dropped), an event jumps it to its last stage, where the event of the timeline
    // nested in it through a control track reaches the scripts, and it finishes by itself; the
    // instance without a play list is released and reported.
    const char* staged[] = {
        "[demo] staged: loaded 7_stage_demo, first stage intro: the boss appears",
        "[demo] staged: stage 0 (intro) after 0.5 s",
        "[demo] staged: stage 1 (fight) after 0.1 s",
        "[demo] staged: 8_stage_demo released",
        "[demo] staged: 8_stage_demo reported TIMELINE_PLAYBACK_ABNORMAL NoPlayableActions",
        "[demo] staged: event 2 from 7_stage_demo in stage fight, jumping on",
        "[demo] staged: stage 2 (outro) after 0.0 s",
        "[demo] staged: nested event 5 from 7_stage_demo in stage outro",
        "[demo] staged: 7_stage_demo done",
    };
    for (const auto& lines : {std::span<const char* const>(expected), std::span<const char* const>(staged)}) {
        std::size_t at = 0;
        for (const char* line : lines) {
            std::size_t found = output.find(line, at);
            ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n" << output;
            at = found;
        }
    }
    EXPECT_EQ(output.find("event from 7_stage_demo"), std::string::npos);  // the skipped event
}

}  // namespace
