// The interface's video players: which player is free, the texture each graph gets, the events a
// video reports up to the player's return, volumes kept while free, where video files are found and
// which paths are refused, and each way a bad request gives the player back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/services/media/QKUVideoManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/RenderTexturePool.h"
#include "engine/ui/UIToolkit.h"
#include "support.h"

namespace ROZazuvi {
namespace {

using engine::LogSeverity;
using engine::ui::GGraph;

// Five frames of 40 ms: 0.2 seconds at 25 frames per second. The advances in the tests are chosen
// around this length and the two frames of preparation before the start.
const char* const kClip =
    R"({"name": "intro", "width": 64, "height": 32, "length": 0.2, "frameRate": 25, "prepareFrames": 2})";

// Fixture with four players, ids 0 to 3. Events go into one list in the order they arrive, so a
// test can compare the whole sequence, including what must not be reported.
class VideoPlayers : public ::testing::Test {
protected:
    mediatest::ScratchDir dir;
    engine::Player player{mediatest::playerIn(dir)};
    engine::LogCapture cap;
    // Created after `player`, because members are initialized in the order of declaration. The
    // fixture holds a plain pointer and does not delete it.
    QKUVideoManager* manager = QKUVideoManager::CreateWithPlayers(4);
    std::vector<std::string> events;

    // The scale factor is global and one test changes it, so it is set to 1 here and again in the
    // destructor.
    VideoPlayers() {
        gameData("RsFls/video/intro.json", kClip);
        engine::ui::UIContentScaler::setScaleFactor(1.0f);
    }
    ~VideoPlayers() override { engine::ui::UIContentScaler::setScaleFactor(1.0f); }

    void gameData(const std::string& rel, const std::string& text) {
        mediatest::writeFile(dir.path / "data/zevizorerazad" / rel, text);
    }
    // Writes to the packed content, the place FullFilePath turns to when game data has no such
    // file.
    void content(const std::string& rel, const std::string& text) {
        mediatest::writeFile(dir.path / "content" / rel, text);
    }
    // Starts hidden, so a visible graph in a test means that opening a video has shown it. The
    // default size equals that of the clip.
    static std::shared_ptr<GGraph> graph(float w = 64, float h = 32) {
        auto g = std::make_shared<GGraph>();
        g->width = w;
        g->height = h;
        g->visible = false;
        return g;
    }
    // Records "Started", "End", "Loop" and "Error: <text>".
    QKUVideoPlayer::EventCallback recorder(const std::string& tag = {}) {
        // The tag is copied into the callback while the event list is reached through `this`. With
        // the tag "first " an End is recorded as "first End", which tells two requests on one
        // player apart.
        return [this, tag](VideoEventType type, const std::string& text) {
            events.push_back(tag + toString(type) + (text.empty() ? "" : ": " + text));
        };
    }
    // An id outside the players throws from GetPlayerByID, so the dereference is not reached.
    QKUVideoPlayer& at(int id) { return *manager->GetPlayerByID(id); }
    void open(int id, std::shared_ptr<GGraph> g, const std::string& file = "video/intro.json",
              float delay = 0) {
        manager->OpenVideo(id, std::move(g), file, recorder(), delay);
    }
    void advance(double seconds) { mediatest::advance(player, seconds); }
    // The player is free and holds nothing.
    void expectGivenBack(int id) {
        QKUVideoPlayer& p = at(id);
        EXPECT_FALSE(p.IsUsing());
        EXPECT_FALSE(p.gameObject()->activeSelf());
        EXPECT_EQ(p.texture(), nullptr);
        EXPECT_EQ(p.graph(), nullptr);
        EXPECT_EQ(p.videoPlayer()->url(), "");
        // This counts the textures of the whole pool, so the helper only fits where no other
        // player is holding one.
        EXPECT_EQ(engine::RenderTexturePool::inUseCount(), 0u);
    }
};

TEST_F(VideoPlayers, TheHighestFreePlayerIsHandedOut) {
    ASSERT_EQ(manager->playerCount(), 4);
    struct Case {
        std::vector<int> taken;
        int expected;
    };
    // Each row lists the ids taken and the id expected next. With 1 and 3 taken the answer is 2;
    // with 0 to 2 taken it is 3; with none left it is -1.
    const Case cases[] = {{{}, 3}, {{3}, 2}, {{1, 3}, 2}, {{2, 3}, 1}, {{0, 1, 2}, 3}, {{0, 1, 2, 3}, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.taken));
        // Opening takes the player at once, without any time passing.
        for (int id : c.taken) open(id, graph());
        EXPECT_EQ(manager->GetUnuseID(), c.expected);
        // Frees the players for the next row, and the check after it confirms that 3 is on offer
        // again.
        manager->StopAllPlayback();
        EXPECT_EQ(manager->GetUnuseID(), 3);
    }
}

TEST_F(VideoPlayers, TheGraphGetsATextureOfItsSizeScaledDownButNeverUp) {
    struct Case {
        float scale, width, height;
        int pixelsWide, pixelsHigh;
    };
    // Pixels are the graph's size times the scale, with the scale capped at 1 and fractions cut
    // off: 641 x 0.5 = 320.5 gives 320, 3 x 0.75 = 2.25 gives 2, and at scale 2 a width of 641
    // stays 641.
    const Case cases[] = {
        {1.0f, 640, 360, 640, 360}, {0.5f, 640, 360, 320, 180},   {0.5f, 641, 361, 320, 180},
        {2.0f, 641, 361, 641, 361}, {1.0f, 99.9f, 10.5f, 99, 10}, {0.75f, 3, 3, 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + ": " + std::to_string(c.width) + " x " +
                     std::to_string(c.height));
        engine::ui::UIContentScaler::setScaleFactor(c.scale);
        auto g = graph(c.width, c.height);
        open(3, g);
        QKUVideoPlayer& p = at(3);
        ASSERT_NE(p.texture(), nullptr);
        // The graph's texture wraps the render texture. The engine's player must draw into that
        // same object, or the graph would show nothing of the video.
        auto* rt = dynamic_cast<engine::RenderTexture*>(p.texture()->nativeTexture());
        ASSERT_NE(rt, nullptr);
        EXPECT_EQ(rt->width, c.pixelsWide);
        EXPECT_EQ(rt->height, c.pixelsHigh);
        EXPECT_EQ(rt->depth(), 0);
        EXPECT_EQ(rt->format(), engine::RenderTextureFormat::ARGB32);
        EXPECT_EQ(p.videoPlayer()->targetTexture(), rt);
        EXPECT_TRUE(g->visible);
        EXPECT_EQ(g->texture(), p.texture());
        EXPECT_TRUE(p.gameObject()->activeSelf());
        // The stop hides the graph and frees player 3, which the next row opens again.
        manager->StopPlayback(3);
        EXPECT_FALSE(g->visible);
    }
}

TEST_F(VideoPlayers, AVideoReportsItsStartAndItsEndTwiceThenThePlayerIsFree) {
    auto g = graph();
    // The first argument turns looping off, so this video ends by itself.
    manager->SetupPlayer(3, false, true, false);
    open(3, g);
    // With no delay the file is resolved and set within the open call, before any time passes.
    EXPECT_EQ(at(3).videoPlayer()->url(),
              (dir.path / "data/zevizorerazad/RsFls/video/intro.json").generic_string());
    // Long enough for the preparation and the first frames, but short of the clip's end.
    advance(0.1);
    EXPECT_EQ(events, (std::vector<std::string>{"Started"}));
    EXPECT_TRUE(at(3).IsPlaying());
    // The frames are drawn into the graph's texture.
    auto* rt = dynamic_cast<engine::RenderTexture*>(g->texture()->nativeTexture());
    ASSERT_NE(rt, nullptr);
    EXPECT_GT(at(3).videoPlayer()->framesDrawn(), 0);
    EXPECT_EQ(rt->colorBuffer()[3], 255);

    // The clip reports its End and then the player is stopped, which reports End again before it
    // is free.
    advance(0.3);
    EXPECT_EQ(events, (std::vector<std::string>{"Started", "End", "End"}));
    expectGivenBack(3);
    EXPECT_FALSE(g->visible);
    EXPECT_EQ(g->texture(), nullptr);

    // A looping one reports each loop and stays in use until stopped, which reports End once.
    events.clear();
    manager->SetupPlayer(2, true, true, false);
    open(2, g);
    // At 0.2 seconds a round, half a second holds two complete loops after the start; a third
    // would need more than 0.6.
    advance(0.5);
    EXPECT_EQ(events, (std::vector<std::string>{"Started", "Loop", "Loop"}));
    EXPECT_TRUE(at(2).IsUsing());
    // A looping video has no end of its own, so the stop gives a single End, the fourth event in
    // total.
    manager->StopPlayback(2);
    EXPECT_EQ(events.back(), "End");
    EXPECT_EQ(events.size(), 4u);
    expectGivenBack(2);

    // Stopping a free player without a callback reports nothing.
    manager->StopPlayback(2);
    // Giving the player back dropped its callback, so the second stop had nobody to tell.
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(VideoPlayers, PauseResumeAndStopReachOnlyThePlayersInUse) {
    // Players 3 and 1 are in use and 2 stays free, as the one that the calls for all players must
    // leave alone.
    open(3, graph());
    open(1, graph());
    advance(0.06);
    manager->PauseAllPlayback();
    EXPECT_TRUE(at(3).IsPaused());
    EXPECT_TRUE(at(1).IsPaused());
    EXPECT_FALSE(at(2).IsPaused());
    // Taken while paused, so the position after the next advance must match exactly, not
    // approximately.
    const double time = at(3).videoPlayer()->time();
    advance(0.1);
    EXPECT_EQ(at(3).videoPlayer()->time(), time);
    // Player 3 is resumed twice, singly and then with the others. The second resume meets a player
    // that is already running and must do no harm.
    manager->ResumePlayback(3);
    manager->ResumeAllPlayback();
    advance(0.04);
    EXPECT_GT(at(3).videoPlayer()->time(), time);
    EXPECT_TRUE(at(1).IsPlaying());
    EXPECT_FALSE(at(2).IsPlaying());
    // A resume does not start it again.
    EXPECT_EQ(std::count(events.begin(), events.end(), "Started"), 2);
    // One End for each of the two players in use; the free ones add none.
    manager->StopAllPlayback();
    EXPECT_EQ(std::count(events.begin(), events.end(), "End"), 2);
    EXPECT_EQ(manager->GetUnuseID(), 3);
}

TEST_F(VideoPlayers, AVolumeSetWhileFreeIsAppliedWhenTheNextVideoOpens) {
    manager->SetupPlayer(3, false, true, true);
    engine::VideoPlayer* vp = at(3).videoPlayer();
    EXPECT_EQ(vp->audioOutputMode, engine::VideoAudioOutputMode::Direct);
    EXPECT_EQ(vp->controlledAudioTrackCount(), 1);
    // Nothing is playing yet, so the players keep the value and the audio output stays at its
    // default of 1.
    manager->ChangeVolume(0.3f);
    EXPECT_FLOAT_EQ(vp->GetDirectAudioVolume(0), 1.0f);  // free: kept for later
    open(3, graph());
    EXPECT_FLOAT_EQ(vp->GetDirectAudioVolume(0), 0.3f);
    manager->ChangeVolume(0.6f);
    EXPECT_FLOAT_EQ(vp->GetDirectAudioVolume(0), 0.6f);  // in use: at once

    // Without sound the output is off and the volume is only kept.
    manager->SetupPlayer(2, true, false, false);
    engine::VideoPlayer* silent = at(2).videoPlayer();
    EXPECT_EQ(silent->audioOutputMode, engine::VideoAudioOutputMode::None);
    EXPECT_TRUE(silent->isLooping);
    EXPECT_FALSE(silent->playOnAwake);
    open(2, graph());
    // The engine's output keeps its default because this player has no sound, yet the player
    // remembers 0.6, the volume last set.
    EXPECT_FLOAT_EQ(silent->GetDirectAudioVolume(0), 1.0f);
    EXPECT_FLOAT_EQ(at(2).volume(), 0.6f);

    // What no volume is, is refused before any player changes.
    for (float bad : {std::nanf(""), -0.1f, 1.5f, INFINITY}) {
        // NaN needs care here: a check written as "below 0 or above 1" would let it through, since
        // both comparisons are false.
        EXPECT_THROW(manager->ChangeVolume(bad), std::invalid_argument);
        EXPECT_FLOAT_EQ(at(3).volume(), 0.6f);
    }
}

TEST_F(VideoPlayers, TheGameDataCopyIsPreferredAndThePathIsLowerCased) {
    content("RsFls/video/packed.json", kClip);
    // Ends with a slash, so the expected paths below can be formed by appending the relative name.
    const std::string gameDataRoot = (dir.path / "data/zevizorerazad/RsFls/").generic_string();
    EXPECT_EQ(QKUVideoPlayer::FullFilePath("Video/Intro.JSON"), gameDataRoot + "video/intro.json");
    // This clip was written to the packed content alone, so the search ends at the path inside the
    // package.
    const std::string packed = QKUVideoPlayer::FullFilePath("video/Packed.json");
    EXPECT_TRUE(packed.ends_with("!/assets/RsFls/video/packed.json")) << packed;
    // A file found in neither place still yields a path, the same one for both spellings, and the
    // failure then surfaces when the clip is opened.
    EXPECT_EQ(QKUVideoPlayer::FullFilePath("video/nowhere.json"),
              QKUVideoPlayer::FullFilePath("video/NOWHERE.json"));

    // The packed copy plays too.
    open(3, graph(), "Video/PACKED.json");
    advance(0.1);
    EXPECT_EQ(events, (std::vector<std::string>{"Started"}));
}

TEST_F(VideoPlayers, PathsThatWouldLeaveTheVideoFolderAreRefused) {
    // A real clip directly above the video root: the first path would reach a playable file, so
    // its refusal cannot be mistaken for a missing file.
    gameData("secret.json", kClip);
    // Covers climbing with either kind of slash, climbing after first going down a folder, an
    // absolute path and an embedded NUL. The last needs an explicit length, because construction
    // from a plain C string would stop at the NUL.
    const std::string paths[] = {
        "../secret.json", "video/../../secret.json",    "..",
        "/etc/passwd",    "video\\..\\..\\secret.json", std::string("video/intro.json\0.png", 22)};
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        events.clear();
        std::string why;
        EXPECT_EQ(QKUVideoPlayer::FullFilePath(path, &why), "");
        EXPECT_NE(why.find("would leave \"RsFls/\""), std::string::npos) << why;
        auto g = graph();
        // The refusal is reported within the open call, so no advance is needed: first the error
        // with the same text as `why`, then End as the player is given back.
        open(3, g, path);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0], "Error: " + why);
        EXPECT_EQ(events[1], "End");
        EXPECT_FALSE(g->visible);
        expectGivenBack(3);
    }
    // Dots inside names are names.
    EXPECT_NE(QKUVideoPlayer::FullFilePath("video/..intro..json"), "");
}

TEST_F(VideoPlayers, APrepareWithoutAGraphLogsAndGivesThePlayerBack) {
    // A missing graph is logged instead of being sent as an Error event; the callback hears just
    // the End of the give-back.
    open(3, nullptr);
    EXPECT_EQ(cap.count(LogSeverity::Error, "[QK]QKUVideoPlayer: Prepare, fguiGraph is null."), 1u);
    EXPECT_EQ(events, (std::vector<std::string>{"End"}));
    expectGivenBack(3);
    EXPECT_EQ(manager->GetUnuseID(), 3);
}

TEST_F(VideoPlayers, AGraphTooLargeForATextureGetsAnErrorAndAllocatesNothing) {
    // The number of textures ever created, not those in use, so a texture that was allocated and
    // returned straight away would show as well.
    const uint64_t created = engine::RenderTexturePool::createdCount();
    struct Case {
        float width, height;
        const char* error;
    };
    // 1e30 does not fit an int, so the limit has to be applied before a conversion to pixels. NaN
    // is not greater than 0 and so gets the same message as a width of zero.
    const Case cases[] = {
        {5000, 100, "5000 x 100 is larger than the texture size limit of 4096"},
        {1e30f, 1e30f, "is larger than the texture size limit of 4096"},
        {0, 100, "width & height must be larger than 0"},
        {std::nanf(""), 10, "width & height must be larger than 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        events.clear();
        auto g = graph(c.width, c.height);
        open(3, g);
        ASSERT_EQ(events.size(), 2u);
        // `rfind` with position 0 can match at the start only, which makes this a prefix test.
        EXPECT_EQ(events[0].rfind("Error: QKUVideoPlayer: Prepare, no texture for the graph: ", 0), 0u)
            << events[0];
        EXPECT_NE(events[0].find(c.error), std::string::npos) << events[0];
        EXPECT_EQ(events[1], "End");
        EXPECT_FALSE(g->visible);
        expectGivenBack(3);
    }
    EXPECT_EQ(engine::RenderTexturePool::createdCount(), created);
}

TEST_F(VideoPlayers, ClipFilesThatCannotBePlayedReachTheCallbackAsErrors) {
    // Well-formed JSON with a width beyond what a clip may have, in contrast to the next file,
    // which is cut off in the middle.
    gameData("RsFls/video/wide.json", R"({"width": 99999, "height": 10, "length": 1, "frameRate": 25})");
    gameData("RsFls/video/broken.json", R"({"width": 64,)");
    struct Case {
        const char* file;
        const char* error;
    };
    const Case cases[] = {
        {"video/missing.json", "cannot open '"},
        {"video/wide.json", "is not a video clip: width: out of range"},
        {"video/broken.json", "is not a video clip: [json.exception.parse_error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        events.clear();
        open(3, graph(), c.file);
        // These files pass the path check and fail when the engine's player loads them, so the
        // error is awaited over some game time.
        advance(0.1);
        // An error alone, without End: the player is not given back by itself, unlike after a
        // refused path or graph.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].rfind("Error: VideoPlayer: ", 0), 0u) << events[0];
        EXPECT_NE(events[0].find(QKUVideoPlayer::FullFilePath(c.file)), std::string::npos) << events[0];
        EXPECT_NE(events[0].find(c.error), std::string::npos) << events[0];
        // As with every error of the engine's player, the player stays the script's to stop.
        EXPECT_TRUE(at(3).IsUsing());
        manager->StopPlayback(3);
        expectGivenBack(3);
    }
}

TEST_F(VideoPlayers, ADelayedOpenNeverStartsAfterAStopOrALaterPrepare) {
    auto g = graph();
    // The player is taken at once although the file is opened half a second later.
    open(3, g, "video/intro.json", 0.5f);
    EXPECT_EQ(at(3).videoPlayer()->url(), "");  // waits
    EXPECT_TRUE(at(3).IsUsing());
    advance(0.2);
    manager->StopPlayback(3);
    // Runs well past the moment the delayed open was due, to show that the stop cancelled it.
    advance(1.0);
    EXPECT_EQ(events, (std::vector<std::string>{"End"}));
    EXPECT_FALSE(at(3).IsPlaying());
    expectGivenBack(3);

    // Taken again by a second Prepare while the first still waits: only the second video opens.
    gameData("RsFls/video/other.json", kClip);
    events.clear();
    // Due at 0.3 seconds, counted from here. The second request arrives at 0.1 with a delay of 0.4
    // and is due at 0.5.
    manager->OpenVideo(3, graph(), "video/intro.json", recorder("first "), 0.3f);
    advance(0.1);
    manager->OpenVideo(3, g, "video/other.json", recorder("second "), 0.4f);
    // Taking over the player stops the first request, whose callback gets its End immediately.
    EXPECT_EQ(events, (std::vector<std::string>{"first End"}));
    // Now at 0.4, past the first request's due time. An empty url shows that its timer no longer
    // has an effect.
    advance(0.3);
    EXPECT_EQ(at(3).videoPlayer()->url(), "");
    // Now at 0.6, past the second request's due time.
    advance(0.2);
    EXPECT_TRUE(at(3).videoPlayer()->url().ends_with("video/other.json"));
    advance(0.06);
    EXPECT_EQ(events, (std::vector<std::string>{"first End", "second Started"}));
    // One texture, not two: the one rented for the first request went back when it was replaced.
    EXPECT_EQ(engine::RenderTexturePool::inUseCount(), 1u);

    // The delay counts game time: with time stopped the video waits.
    manager->StopPlayback(3);
    // The time scale is global, so it is set back to 1 below, both to let the wait finish and to
    // leave it normal for later tests.
    engine::Time::setTimeScale(0);
    open(2, graph(), "video/intro.json", 0.1f);
    advance(0.5);
    EXPECT_EQ(at(2).videoPlayer()->url(), "");
    engine::Time::setTimeScale(1);
    // Slightly more than the delay of 0.1. The half second spent with time stopped must not have
    // counted.
    advance(0.12);
    EXPECT_NE(at(2).videoPlayer()->url(), "");
}

TEST_F(VideoPlayers, ACallbackMayOpenTheNextVideoOnTheSameGraphFromItsEnd) {
    auto g = graph();
    // Limits the chain to two further videos; without it the callback would reopen for ever.
    int opened = 0;
    // A named std::function captured by reference can hand itself to the next OpenVideo. It is a
    // local, so it has to outlive the videos, which the long advance below sees to.
    std::function<void(VideoEventType, const std::string&)> chain = [&](VideoEventType type,
                                                                        const std::string&) {
        events.push_back(toString(type));
        // The second End is the stop: the player is free again and takes the next video.
        if (type == VideoEventType::End && !at(3).IsUsing() && opened < 2) {
            ++opened;
            // Runs inside the stop's own notification. The player must have finished cleaning up
            // before it calls, or the rest of the stop would undo the video opened here.
            manager->OpenVideo(3, g, "video/intro.json", chain, 0);
        }
    };
    manager->OpenVideo(3, g, "video/intro.json", chain, 0);
    // Leaves room for three clips of 0.2 seconds with their preparation, giving three rounds of
    // Started, End, End.
    advance(1.5);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(events, (std::vector<std::string>{"Started", "End", "End", "Started", "End", "End", "Started",
                                                "End", "End"}));
    expectGivenBack(3);
    EXPECT_FALSE(g->visible);

    // A callback that fails is logged and the player goes on.
    cap.clear();
    manager->OpenVideo(
        3, g, "video/intro.json",
        [](VideoEventType, const std::string&) { throw std::runtime_error("listener broke"); }, 0);
    advance(0.5);
    EXPECT_EQ(cap.count(LogSeverity::Error, "listener broke"), 3u);  // Started, End, End
    expectGivenBack(3);
}

TEST_F(VideoPlayers, IdsOutsideThePlayersAreRefusedAndNothingChanges) {
    struct Case {
        const char* member;
        std::function<void()> call;
    };
    // Ids just past the end, far past it and negative. Each message has to name the manager's
    // method that was called and the valid range.
    const Case cases[] = {
        {"SetupPlayer", [&] { manager->SetupPlayer(4, true, true, true); }},
        {"OpenVideo", [&] { open(-1, graph()); }},
        {"PausePlayback", [&] { manager->PausePlayback(7); }},
        {"ResumePlayback", [&] { manager->ResumePlayback(4); }},
        {"StopPlayback", [&] { manager->StopPlayback(-3); }},
        {"GetPlayerByID", [&] { manager->GetPlayerByID(4); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        try {
            c.call();
            // Reached when the call returns normally, since a refusal leaves through the catch
            // below. Another exception type would fail the test as well.
            ADD_FAILURE() << "not refused";
        } catch (const std::out_of_range& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("QKUVideoManager.") + c.member),
                      std::string::npos);
            EXPECT_NE(std::string(e.what()).find("outside 0..3"), std::string::npos) << e.what();
        }
    }
    // The id is valid here, so it is the NaN delay that is refused, with a different exception
    // type.
    EXPECT_THROW(manager->OpenVideo(3, graph(), "video/intro.json", recorder(), std::nanf("")),
                 std::invalid_argument);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(manager->GetUnuseID(), 3);
    EXPECT_EQ(engine::RenderTexturePool::inUseCount(), 0u);
}

TEST_F(VideoPlayers, ADestroyedPlayerGivesItsTextureBack) {
    auto g = graph();
    open(3, g);
    // Destroys the object at once, without a tick, so the texture and the graph must be released
    // during the destruction itself.
    engine::Object::DestroyImmediate(at(3).gameObject());
    EXPECT_EQ(engine::RenderTexturePool::inUseCount(), 0u);
    EXPECT_FALSE(g->visible);
    // Player 3 is gone, so the search moves on to 2, and the destroyed id is refused like one that
    // is out of range.
    EXPECT_EQ(manager->GetUnuseID(), 2);
    EXPECT_THROW(manager->StopPlayback(3), std::out_of_range);
    advance(0.3);
    // Destruction is silent: unlike a stop it reports no End, and the video that was being
    // prepared does not start later.
    EXPECT_TRUE(events.empty());
}

}  // namespace
}  // namespace ROZazuvi
