// The simulated video player: preparation with its latency, stalls and errors, the free-running,
// game and external clocks, speed, looping and the end, stepping and seeks, frame events and the
// frames it draws into its texture, and clips read from their data.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/video/VideoPlayer.h"
#include "tests/support/Scratch.h"

namespace {

using namespace engine;

// The defaults give 2 s * 25 = 50 frames, numbered 0 to 49, and a preparation that ends on the
// second update.
std::shared_ptr<VideoClip> clip(double length = 2, double rate = 25, int prepareFrames = 2) {
    auto c = std::make_shared<VideoClip>();
    c->name = "clip";
    c->width = 8;
    c->height = 4;
    c->length = length;
    c->frameRate = rate;
    c->prepareFrames = prepareFrames;
    return c;
}

// Every listener writes a line into one shared list, so a test checks the order of events as well
// as their number. One tick is 0.1 s of game time.
class VideoPlayerTest : public ::testing::Test {
protected:
    Player player{Player::Options::fixed(0.1)};
    VideoPlayer* video = GameObject::Create("Video")->AddComponent<VideoPlayer>();
    std::vector<std::string> events;

    VideoPlayerTest() {
        // With this off, nothing starts until a test calls Prepare or Play, so ticks can be
        // counted from that call.
        video->playOnAwake = false;
        video->prepareCompleted.Add([this](VideoPlayer*) { events.push_back("prepared"); });
        video->errorReceived.Add(
            [this](VideoPlayer*, const std::string& m) { events.push_back("error " + m); });
        video->seekCompleted.Add(
            [this](VideoPlayer* p) { events.push_back("seek " + std::to_string(p->frame())); });
        video->frameReady.Add(
            [this](VideoPlayer*, int64_t f) { events.push_back("frame " + std::to_string(f)); });
        video->loopPointReached.Add([this](VideoPlayer*) { events.push_back("end"); });
    }
    void tick(int n) {
        for (int i = 0; i < n; ++i) player.tick();
    }
};

TEST_F(VideoPlayerTest, PreparationTakesItsFramesStallsOrFails) {
    // A stalled preparation ends in silence, a failing one in an error instead of "prepared". Both
    // hooks are counts of preparations to spoil, here one at most.
    struct Case {
        const char* name;
        int stalls, failures;
        std::vector<std::string> after3;
        bool prepared;
    };
    const Case cases[] = {
        {"plain", 0, 0, {"prepared"}, true},
        {"stalled", 1, 0, {}, false},
        {"failing", 0, 1, {"error broken"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        video->setClip(clip(2, 25, 3));
        video->stallPreparations(c.stalls);
        video->failPreparations(c.failures, "broken");
        video->Prepare();
        tick(2);
        EXPECT_TRUE(events.empty()) << "three frames of latency";
        tick(1);
        EXPECT_EQ(events, c.after3);
        EXPECT_EQ(video->isPrepared(), c.prepared);
        tick(20);
        EXPECT_EQ(events, c.after3) << "nothing more without a new preparation";
        // Stop and prepare again: the hooks are used up.
        video->Stop();
        // The second attempt must succeed in all three cases, since the single stall or failure
        // was spent on the first.
        video->Prepare();
        tick(3);
        EXPECT_TRUE(video->isPrepared());
        // Dropping the clip makes the next case prepare from the beginning instead of meeting a
        // player that is already prepared.
        video->setClip(nullptr);
    }
}

TEST_F(VideoPlayerTest, ClocksSpeedAndLoopingMoveTheVideo) {
    struct Case {
        const char* name;
        VideoTimeReference clock;
        float speed;
        bool loop;
        double external;
        double after5;  // the video's time after the first frame and five more
    };
    // Five ticks are 0.5 s, multiplied by the speed. At speed 10 that is 5 s, held at the clip's
    // end of 2; looping at speed 5 it is 2.5 s, which wraps to 0.5. The external clock ignores the
    // ticks: 0.4 * 2 = 0.8.
    const Case cases[] = {
        {"free running", VideoTimeReference::Freerun, 1, false, 0, 0.5},
        {"double speed", VideoTimeReference::Freerun, 2, false, 0, 1.0},
        {"to the end", VideoTimeReference::Freerun, 10, false, 0, 2.0},
        {"looping", VideoTimeReference::Freerun, 5, true, 0, 0.5},
        {"external", VideoTimeReference::ExternalTime, 2, false, 0.4, 0.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        video->setClip(clip());
        video->isLooping = c.loop;
        video->timeReference = c.clock;
        video->externalReferenceTime = c.external;
        video->setPlaybackSpeed(c.speed);
        video->Play();
        tick(2);  // prepared on the second frame, which shows the first frame of the video
        ASSERT_TRUE(video->isPlaying());
        // The external clock already stands at 0.4 when playback begins, so frame 0 is expected
        // only of the free-running cases.
        if (c.clock != VideoTimeReference::ExternalTime) {
            EXPECT_EQ(video->frame(), 0);
        }
        tick(5);
        EXPECT_NEAR(video->time(), c.after5, 1e-6);
        // The tiny addition keeps a product that should be whole, such as 0.8 * 25 = 20, from
        // being rounded down to 19. At 2.0 s the formula gives 50, one past the last frame, hence
        // the limit of 49.
        EXPECT_EQ(video->frame(),
                  std::min<int64_t>(49, static_cast<int64_t>(std::floor(c.after5 * 25 + 1e-9))));
        EXPECT_EQ(video->isPlaying(), c.loop || c.after5 < 2.0) << "a non-looping video stops at its end";
        video->setClip(nullptr);
    }
    // Speed is held to at most 10, so a larger request is cut down rather than refused.
    video->setPlaybackSpeed(25);
    EXPECT_FLOAT_EQ(video->playbackSpeed(), 10);
}

TEST_F(VideoPlayerTest, FramesAreReportedOnlyWhenAskedAndDrawnIntoTheTexture) {
    // Adopt takes over ownership from the unique_ptr; the test keeps a plain pointer.
    auto* rt = static_cast<RenderTexture*>(Object::Adopt(std::make_unique<RenderTexture>(8, 4, 0)));
    rt->Create();
    video->setTargetTexture(rt);
    // At 10 frames a second each 0.1 s tick advances exactly one frame. The second tick shows
    // frame 0, so four ticks end on frame 2.
    video->setClip(clip(2, 10));
    video->Play();
    tick(4);  // frames 0 to 2 without events
    EXPECT_EQ(events, std::vector<std::string>{"prepared"});
    // The simulated picture carries its frame number in the first element of the buffer, which is
    // how the test knows what was drawn last.
    EXPECT_EQ(rt->colorBuffer()[0], 2);
    video->sendFrameReadyEvents = true;
    // Time runs on while frames are withheld: 3 and 4 are lost, 5 and 6 appear. The frames drawn
    // are then 0, 1, 2, 5 and 6, five in all.
    video->withholdFrames(2);
    tick(4);
    EXPECT_EQ(events, (std::vector<std::string>{"prepared", "frame 5", "frame 6"}))
        << "two frames withheld: neither drawn nor reported";
    EXPECT_EQ(rt->colorBuffer()[0], 6);
    EXPECT_EQ(video->framesDrawn(), 5);
}

TEST_F(VideoPlayerTest, SeeksCompleteOnTheNextUpdateAndSteppingAdvancesOneFrame) {
    video->setClip(clip(4, 25));
    video->isLooping = true;
    // Prepared but never played, so the clock does not move the frame between the seeks and steps
    // below.
    video->Prepare();
    tick(2);
    video->sendFrameReadyEvents = true;
    events.clear();
    // Frame 40 at 25 a second is 1.6 s. The position changes inside the call, but the event waits
    // for the next update, and the seek sends no frame event although those are switched on.
    video->setFrame(40);
    EXPECT_EQ(video->frame(), 40) << "shown at once";
    EXPECT_DOUBLE_EQ(video->time(), 1.6);
    EXPECT_TRUE(events.empty());
    tick(1);
    EXPECT_EQ(events, std::vector<std::string>{"seek 40"});
    ASSERT_TRUE(video->canStep());
    video->StepForward();
    EXPECT_EQ(video->frame(), 41);
    // 99 is the last of 4 * 25 = 100 frames, so one step more has to wrap. Unlike a seek, a step
    // reports its frame at once, without a tick.
    video->setFrame(99);
    video->StepForward();
    EXPECT_EQ(video->frame(), 0) << "a looping video steps round";
    EXPECT_EQ(events.back(), "frame 0");
    // A negative time is held at the start, even for a looping clip.
    video->setTime(-3);
    EXPECT_DOUBLE_EQ(video->time(), 0);
}

TEST_F(VideoPlayerTest, ClipsReadFromDataAreChecked) {
    auto c = VideoClip::FromJson({{"name", "intro"},
                                  {"width", 1280},
                                  {"height", 720},
                                  {"length", 2.5},
                                  {"frameRate", 30},
                                  {"audioTrackCount", 2},
                                  {"prepareStalls", 1},
                                  {"error", "bad"}});
    // 2.5 s * 30 = 75 frames. The error text alone, without a count, stands for one failing
    // preparation.
    EXPECT_EQ(c->frameCount(), 75u);
    EXPECT_EQ(c->audioTrackCount, 2);
    EXPECT_EQ(c->prepareErrors, 1);
    for (const char* bad : {R"({"width": -1})", R"({"length": 1e9})", R"({"frameRate": "fast"})",
                            R"({"audioTrackCount": 65})", R"([1, 2])"})
        EXPECT_THROW(VideoClip::FromJson(nlohmann::json::parse(bad)), std::exception) << bad;
    // The clip's own stalls and error come with it.
    video->setClip(c);
    // The stall is used up first, then the error, and the third preparation succeeds. The list
    // holds only "error bad" after two attempts because the stalled one reports nothing.
    video->Prepare();
    tick(3);
    EXPECT_FALSE(video->isPrepared());
    video->Stop();
    video->Prepare();
    tick(3);
    EXPECT_EQ(events, std::vector<std::string>{"error bad"});
    video->Stop();
    video->Prepare();
    tick(3);
    EXPECT_TRUE(video->isPrepared());
}

// The Url source reads the clip from its file when the player prepares; what cannot be read or is no
// clip ends the preparation with an error naming the file and the fault, and a later preparation
// reads the file again.
TEST_F(VideoPlayerTest, AUrlIsReadWhenThePlayerPreparesAndBadFilesAreReported) {
    fishtest::ScratchDir dir("video-url");
    const std::string file = dir.str("intro.json");
    video->source = VideoSource::Url;
    int starts = 0;
    video->started.Add([&](VideoPlayer*) { events.push_back("started " + std::to_string(++starts)); });

    struct Case {
        const char* what;
        std::string bytes;
        const char* error;
    };
    // Empty bytes mean that no file is written. The last row is well-formed JSON, twelve bytes
    // over the limit, so only its size can be the reason for refusal.
    const Case cases[] = {
        {"no file", "", "cannot open '"},
        {"not JSON", "{\"width\": ", "' is not a video clip: [json.exception.parse_error"},
        {"a field out of range", R"({"width": 5000, "length": 1, "frameRate": 10})",
         "' is not a video clip: width: out of range"},
        {"too large", "{\"name\": \"" + std::string(VideoPlayer::kMaxClipFileBytes, 'x') + "\"}",
         "is larger than 65536 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what the case before wrote; a file that does not exist is no error here.
        std::filesystem::remove(file);
        if (!c.bytes.empty()) fishtest::writeFile(file, c.bytes);
        events.clear();
        video->setUrl(file);
        video->Play();
        EXPECT_TRUE(events.empty()) << "reported on the player's update";
        // One tick is enough, because a clip that cannot be read fails without going through any
        // preparation latency.
        tick(1);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].rfind("error VideoPlayer: ", 0), 0u) << events[0];
        EXPECT_NE(events[0].find(file), std::string::npos) << events[0];
        EXPECT_NE(events[0].find(c.error), std::string::npos) << events[0];
        EXPECT_FALSE(video->isPlaying());
        video->setUrl("");
    }

    // Mended, the same url plays; started comes once, on the update where playback begins.
    fishtest::writeFile(file, R"({"name": "intro", "width": 8, "height": 4, "length": 1, "frameRate": 10,
                                  "audioTrackCount": 2, "prepareFrames": 2})");
    events.clear();
    video->setUrl(file);
    video->Play();
    tick(1);
    EXPECT_TRUE(events.empty());
    // The second update completes the preparation and begins playback, so both events arrive
    // together and in this order.
    tick(1);
    EXPECT_EQ(events, (std::vector<std::string>{"prepared", "started 1"}));
    ASSERT_NE(video->clip(), nullptr);
    EXPECT_EQ(video->clip()->name, "intro");
    EXPECT_EQ(video->audioTrackCount(), 2);
    video->Pause();
    tick(1);
    video->Play();
    tick(2);
    EXPECT_EQ(starts, 1) << "a resume is no new start";
    // Stop, unlike Pause, ends the playback, so the next Play prepares again and counts as a new
    // start.
    video->Stop();
    video->Play();
    tick(3);
    EXPECT_EQ(starts, 2);

    // A new url stops the player and its clip is read at the next preparation.
    video->setUrl(dir.str("other.json"));
    EXPECT_FALSE(video->isPlaying());
    EXPECT_EQ(video->clip(), nullptr);

    video->setControlledAudioTrackCount(3);
    EXPECT_EQ(video->controlledAudioTrackCount(), 3);
    // The setter cuts an excessive count down to the limit, whereas FromJson throws for one.
    video->setControlledAudioTrackCount(1000);
    EXPECT_EQ(video->controlledAudioTrackCount(), VideoClip::kMaxAudioTracks);
}

// A clip without a frame rate has no frames to step through: its time stays a number.
TEST_F(VideoPlayerTest, SteppingAClipWithoutFrameRateKeepsItsTime) {
    video->setClip(clip(2, 0));
    video->Prepare();
    tick(2);
    ASSERT_TRUE(video->isPrepared());
    // With a rate of 0, a step of one divided by the rate would make the time infinite or not a
    // number. Frame -1 means that there is no frame to name.
    for (int i = 0; i < 3; ++i) video->StepForward();
    EXPECT_TRUE(std::isfinite(video->time())) << video->time();
    EXPECT_EQ(video->frame(), -1);
}

// A listener may destroy the player it listens to; the player's own update ends there.
TEST(VideoPlayerListeners, MayDestroyThePlayerTheyHear) {
    struct Case {
        const char* name;
        double length;
        bool loop;
        int failures;
        const char* event;
    };
    // With 0.1 s ticks the 0.15 s clips pass their end on the second step after the first frame,
    // well within the eight ticks allowed.
    const Case cases[] = {
        {"prepared", 2, false, 0, "prepared"}, {"error", 2, false, 1, "error"},
        {"first frame", 2, false, 0, "frame"}, {"end", 0.15, false, 0, "end"},
        {"loop", 0.15, true, 0, "end"},        {"seek", 2, false, 0, "seek"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player player{Player::Options::fixed(0.1)};
        GameObject* go = GameObject::Create("Video");
        auto* video = go->AddComponent<VideoPlayer>();
        video->playOnAwake = false;
        video->sendFrameReadyEvents = true;
        video->isLooping = c.loop;
        // This reference turns false once the object is destroyed, which a plain pointer could not
        // show.
        Ref<GameObject> alive(go);
        const std::string event = c.event;
        auto kill = [&](const char* what) {
            // Destroys at once, while the player is still inside its own update. Checking the
            // reference first keeps a later event from destroying the object twice.
            if (event == what && alive) Object::DestroyImmediate(alive.get());
        };
        video->prepareCompleted.Add([&](VideoPlayer*) { kill("prepared"); });
        video->errorReceived.Add([&](VideoPlayer*, const std::string&) { kill("error"); });
        video->frameReady.Add([&](VideoPlayer*, int64_t) { kill("frame"); });
        video->loopPointReached.Add([&](VideoPlayer*) { kill("end"); });
        video->seekCompleted.Add([&](VideoPlayer*) { kill("seek"); });
        video->setClip(clip(c.length, 10));
        if (c.failures) video->failPreparations(c.failures, "broken");
        video->Play();
        // Four ticks get the video prepared and playing before the seek is asked for; its event
        // then fires in the loop below.
        if (event == "seek") {
            for (int i = 0; i < 4; ++i) player.tick();
            video->setTime(1);
        }
        // Stops as soon as the object is gone. If the listener never ran, the loop still ends and
        // the check after it fails.
        for (int i = 0; i < 8 && alive; ++i) player.tick();
        EXPECT_FALSE(alive) << "the listener ran and destroyed the player";
    }
}

}  // namespace
