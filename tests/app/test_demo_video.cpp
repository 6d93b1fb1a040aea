// The demo's video timeline as fishclient plays it: the clip's start-up gate holds the staged
// timeline through two stalled preparations until the first frame, the video then runs one frame
// behind the timeline's time, and the animation-trigger track cross-fades the boss at its clip's
// speed until a timeline-mode clip takes the character over.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/DemoRun.h"

namespace {

TEST(DemoVideo, TheVideoHoldsTheTimelineUntilItsFirstFrameThenPlaysInStep) {
    // 0.05 s a frame: the two stalled preparations time out after 8 s each.
    fishtest::ProgramRun run = fishtest::DemoCopy("fishclient-video").run("--frames 500 --fixed-step 0.05");
    const std::string& out = run.output;
    EXPECT_EQ(run.exitCode, 0) << out;
    std::size_t at = 0;
    for (const char* line : {
             "[demo] video: loaded 9_video_demo, 2.0 s",
             "Timeline video player created: clip='demo_intro', camera='BaseCamera', "
             "renderMode='CameraNearPlane'",
             "[demo] video: stage 0 (intro)",
             "Timeline video gate Begin: clip='demo_intro'",
             "[demo] video: the video holds the timeline at 0.00 s",
             "Timeline video gate Timeout stage=Prepare",
             "Timeline video gate RecoverRetry attempt=1",
             "Timeline video gate Timeout stage=Prepare",
             "Timeline video gate RecoverRetry attempt=2",
             "Timeline video gate PrepareDone",
             "Timeline video gate FrameReady frame=0",
             "Timeline video gate Complete",
             // 2 x 8 s of time-outs, then the preparation and the first frame.
             "[demo] video: the first frame came after 323 frames; the timeline goes on from 0.05 s",
             "[demo] video: event 1 at 0.30 s of the timeline: video at 0.25 s (frame 6), boss idle at speed "
             "1.0",
             "[demo] video: event 2 at 0.80 s of the timeline: video at 0.75 s (frame 18), boss roar at "
             "speed 2.0",
             "[demo] video: event 3 at 1.40 s of the timeline: video at 1.35 s (frame 33), boss roar at "
             "speed 1.0",
             "[demo] video: 9_video_demo done, the boss roar",
         }) {
        std::size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n" << out;
        at = found;
    }
    EXPECT_EQ(out.find("startup gate failed"), std::string::npos) << "two stalls leave one attempt spare";
    EXPECT_EQ(out.find("Timeline video error"), std::string::npos);
    EXPECT_EQ(out.find("9_video_demo reported TIMELINE_PLAYBACK_ABNORMAL"), std::string::npos);
}

}  // namespace
