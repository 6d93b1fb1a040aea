// Video clips in timelines: the track's scheduling and shared-texture election, the surface in
// front of the camera, the editor preview's frames and seeks, the start-up gate with its speeds,
// time-outs and recoveries, and the video time against the timeline's.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/device/Application.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderTexturePool.h"
#include "engine/timeline/Playables.h"
#include "game/timeline/VideoTrack.h"
#include "render/cameras/MainCamera.h"

namespace RAZoro::Timeline {
namespace {

using engine::LogSeverity;

// Builds a video description in memory, so the maths tests need no JSON. The name is fixed to
// "intro", which the clip naming test expects back. Passing 0 x 0 is allowed and drives the
// fallback aspect.
std::shared_ptr<engine::VideoClip> clipOf(double length, double rate, uint32_t w = 1280, uint32_t h = 720) {
    auto c = std::make_shared<engine::VideoClip>();
    c->name = "intro";
    c->width = w;
    c->height = h;
    c->length = length;
    c->frameRate = rate;
    return c;
}

// Members are built in declaration order: the player and the log capture exist before the first
// game object, so what the objects log is captured. One tick is 0.05 s, so 20 ticks make a second
// and 160 make the gate's 8 s preparation time-out.
class VideoTest : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.05)};
    engine::LogCapture log;
    engine::GameObject* camObject = engine::GameObject::Create("Cam");
    engine::Camera* camera = camObject->AddComponent<engine::Camera>();
    engine::GameObject* stage = engine::GameObject::Create("Stage");
    engine::PlayableDirector* director = stage->AddComponent<engine::PlayableDirector>();

    // The tag is what makes this camera the engine's main camera; tests that need no camera take
    // it away again. An aspect of 1.5 is narrower than the 16:9 video, so fitting inside and
    // outside give different sizes. Play on awake is off so that a test decides itself when the
    // director starts.
    VideoTest() {
        camObject->setTag("MainCamera");
        camera->setAspect(1.5f);
        director->playOnAwake = false;
    }

    // A timeline with one video track holding the given clips (JSON form).
    std::shared_ptr<engine::TimelineAsset> timeline(const std::string& clips, double length = 4) {
        // The duration is fixed rather than taken from the clips, so a timeline can run on past
        // its last clip, as the tests on leaving a clip and on long clips need.
        auto t = engine::TimelineJson::Parse(
            R"({"durationMode": "fixedLength", "fixedDuration": )" + std::to_string(length) +
            R"(, "tracks": [{"type": "VideoTrack", "name": "Video", "clips": [)" + clips + "]}]}");
        // An EXPECT and not an ASSERT: gtest's fatal assertions return without a value, which does
        // not compile in a function returning a pointer.
        EXPECT_TRUE(t);
        return t;
    }
    // Both the video and the extra text are pasted in as raw JSON. The extra text lands inside the
    // asset object right after the video, so it has to begin with a comma, as in `, "mute": true`.
    // Keys that sit beside "start", such as "clipIn" or "timeScale", cannot be passed this way;
    // tests using them write the clip out by hand.
    static std::string clip(double start, double duration, const std::string& video,
                            const std::string& extra = {}) {
        return R"({"start": )" + std::to_string(start) + R"(, "duration": )" + std::to_string(duration) +
               R"(, "asset": {"videoClip": )" + video + extra + "}}";
    }
    // 2 s at 25 frames a second is 50 frames of 0.04 s. A tick of 0.05 s is longer than one frame,
    // so a playing video moves on by 1.25 frames a tick. The two audio tracks let a test check
    // that muting reaches past track 0.
    static constexpr const char* kVideo =
        R"({"name": "intro", "width": 1280, "height": 720, "length": 2, "frameRate": 25, "audioTrackCount": 2})";

    // The clip behaviours of the director's graph, in input order.
    std::vector<VideoPlayableBehaviour*> behaviours() {
        // Walks depth first from the roots, so clips on one track come out in the order of their
        // JSON. A node without this behaviour adds nothing but its inputs are still visited. The
        // pointers are borrowed from the graph: fetch them again after the graph is rebuilt.
        std::vector<VideoPlayableBehaviour*> out;
        engine::PlayableGraph g = director->playableGraph();
        // A std::function, because the lambda calls itself and a plain auto variable cannot be
        // used in its own initializer.
        std::function<void(engine::Playable)> walk = [&](engine::Playable p) {
            if (!p.IsValid()) return;
            if (auto* b = p.GetBehaviour<VideoPlayableBehaviour>()) out.push_back(b);
            for (int k = 0; k < p.GetInputCount(); ++k) walk(p.GetInput(k));
        };
        for (int r = 0; r < g.GetRootPlayableCount(); ++r) walk(g.GetRootPlayable(r));
        return out;
    }
    // Gate lines in order, their message only.
    std::vector<std::string> gateLines() const {
        std::vector<std::string> out;
        for (auto& l : log.lines()) {
            // Searching backwards from position 0 can match at the very start and nowhere else, so
            // this is a prefix test. The text up to the first colon is kept: "Timeline video gate
            // Begin: ..." becomes "Begin". A line without a colon is kept to its end, since substr
            // cuts an oversized length.
            const std::string lead = "Timeline video gate ";
            if (l.text.rfind(lead, 0) == 0)
                out.push_back(l.text.substr(lead.size(), l.text.find(':') - lead.size()));
            // The failure line has "startup" before "gate", so the prefix above does not match it.
            // It is added under a short name to keep its place in the sequence.
            if (l.text.rfind("Timeline video startup gate failed", 0) == 0) out.push_back("failed");
        }
        return out;
    }
    // Runs whole engine frames, so preparation, seeks and time-outs advance together with the
    // director.
    void tick(int frames) {
        for (int i = 0; i < frames; ++i) player.tick();
    }
};

// ---- Track and scheduler ----

TEST_F(VideoTest, NewClipsAreNamedAndTrimmedByTheirVideo) {
    struct Case {
        bool withVideo;
        double duration, expected;
        const char* name;
    };
    // With a 4 s video, a duration of 0 or -1 becomes the full 4 s and 10 is cut to 4, while 2.5
    // fits and stays. Without a video there is nothing to trim against, so 3 stays and the name
    // falls back to "Video".
    const Case cases[] = {
        {true, 0, 4, "intro"},  {true, 10, 4, "intro"}, {true, 2.5, 2.5, "intro"},
        {true, -1, 4, "intro"}, {false, 3, 3, "Video"},
    };
    for (const Case& c : cases) {
        engine::TimelineClip tc;
        auto asset = std::make_shared<VideoPlayableAsset>();
        if (c.withVideo) asset->videoClip = clipOf(4, 25);
        tc.asset = asset;
        tc.duration = c.duration;
        VideoTrack::UpdateClipDisplay(tc);
        EXPECT_EQ(tc.displayName, c.name);
        EXPECT_DOUBLE_EQ(tc.duration, c.expected) << c.duration;
    }
    VideoTrack track;
    auto* made = track.CreateClip(std::make_shared<VideoPlayableAsset>());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->displayName, "Video") << "the authoring hook names new clips";
}

TEST_F(VideoTest, AClipWithoutVideoBuildsAnEmptyNodeAndNoPlayer) {
    // Written by hand because the clip helper puts a video into the asset it writes.
    director->Play(timeline(R"({"start": 0, "duration": 1, "asset": {}})"));
    tick(3);
    EXPECT_TRUE(behaviours().empty());
    EXPECT_EQ(engine::GameObject::Find("Timeline Video Player"), nullptr);
}

// The mixer prepares a clip that is not yet active inside the window start - max(1, preload) < t <= start.
TEST_F(VideoTest, TheMixerPreparesInsideThePreloadWindowOnly) {
    struct Case {
        double preload, t;
        bool prepares;
    };
    // The clip starts at 5. A preload of 0.3 is raised to 1, so the window opens just after 4: 4.0
    // is outside, 4.01 inside. A preload of 2.5 opens it just after 2.5. At 5.0 the mixer still
    // prepares; at 5.01 the clip is already active and the mixer leaves it alone.
    const Case cases[] = {
        {0.3, 3.9, false},  {0.3, 4.0, false}, {0.3, 4.01, true}, {0.3, 5.0, true},
        {0.3, 5.01, false}, {2.5, 2.5, false}, {2.5, 2.51, true}, {2.5, 4.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "preload " << c.preload << " at " << c.t);
        // A hand-made graph without a director, so the mixer's time can be put exactly on a window
        // edge instead of on a multiple of the tick.
        auto g = engine::PlayableGraph::Create("video");
        VideoTrack track;
        auto asset = std::make_shared<VideoPlayableAsset>();
        asset->videoClip = clipOf(2, 25);
        asset->preloadTime = c.preload;
        // The start of 5 is given to the track and to nothing else. The behaviour can know it only
        // if the track passes it on, which has to have happened by the time the clip's node is
        // created.
        track.AddClip(asset, 5, 2);
        engine::Playable mixer = track.CreateTrackMixer(g, stage, 1);
        engine::Playable node = asset->CreatePlayable(g, stage);
        mixer.ConnectInput(0, node, 0);
        g.AddRoot(mixer);
        auto* b = node.GetBehaviour<VideoPlayableBehaviour>();
        ASSERT_NE(b, nullptr);
        EXPECT_DOUBLE_EQ(b->startTime, 5) << "the track hands the clip its start";
        ASSERT_NE(b->videoPlayer(), nullptr);
        EXPECT_EQ(b->videoPlayer()->preparationCount(), 1) << "building the graph starts preparing";
        // Start afresh, and keep the clip node out of the evaluation: only the mixer may prepare.
        b->videoPlayer()->Stop();
        // Stopping alone is not enough: the behaviour's own record of having prepared is cleared
        // too, so that the mixer has a reason to ask again.
        b->ResetPreparation();
        node.Pause();
        // The time is set directly and the graph evaluated with a zero step, so the mixer sees
        // exactly this time.
        mixer.SetTime(c.t);
        g.Evaluate(0);
        // The player's count runs on through the Stop above. The 1 from building the graph is
        // still in it, so 2 means that the mixer prepared and 1 that it did not.
        EXPECT_EQ(b->videoPlayer()->preparationCount(), c.prepares ? 2 : 1);
        g.Destroy();
    }
}

TEST_F(VideoTest, TheEarliestClipPrimesASharedTextureAndEachTrackElectsItsOwn) {
    auto g = engine::PlayableGraph::Create("video");
    // Builds one track with its clips and connects clip i to port i, which matters because equal
    // starts are decided by the port. An empty texture name leaves the clip without a shared
    // texture and so out of the contest. The mixer and the behaviours are handed back for the test
    // to run the election by hand.
    auto mixerOf = [&](std::vector<std::pair<double, std::string>> clips) {
        VideoTrack track;
        std::vector<std::shared_ptr<VideoPlayableAsset>> assets;
        for (auto& [start, rt] : clips) {
            auto a = std::make_shared<VideoPlayableAsset>();
            a->videoClip = clipOf(2, 25);
            if (!rt.empty())
                a->renderTexture =
                    engine::Ref<engine::RenderTexture>(VideoPlayableAsset::SharedRenderTexture(rt));
            track.AddClip(a, start, 1);
            assets.push_back(a);
        }
        engine::Playable mixer = track.CreateTrackMixer(g, stage, static_cast<int>(clips.size()));
        std::vector<VideoPlayableBehaviour*> out;
        for (std::size_t i = 0; i < assets.size(); ++i) {
            engine::Playable n = assets[i]->CreatePlayable(g, stage);
            mixer.ConnectInput(static_cast<int>(i), n, 0);
            out.push_back(n.GetBehaviour<VideoPlayableBehaviour>());
        }
        return std::make_pair(mixer, out);
    };
    // Among the three clips on "shared" the starts are 2, 1 and 1, so ports 1 and 2 tie and port 1
    // wins. The clip starting at 0 does not beat them, as it has no shared texture. The clip on
    // the second track starts at 5 and would lose if the tracks were compared with each other.
    auto [first, a] = mixerOf({{2, "shared"}, {1, "shared"}, {1, "shared"}, {0, ""}});
    auto [second, b] = mixerOf({{5, "shared"}});
    // Permissions are taken away first, so one found true afterwards was granted by the election
    // and is not left over from building the nodes.
    for (auto* x : a) x->SetCanPrimeSharedRenderTexture(false);
    b[0]->SetCanPrimeSharedRenderTexture(false);
    VideoSchedulerPlayableBehaviour::UpdateSharedRenderTexturePrimePermissions(first);
    EXPECT_FALSE(a[0]->canPrimeSharedRenderTexture) << "starts later";
    EXPECT_TRUE(a[1]->canPrimeSharedRenderTexture) << "earliest, on the lower port";
    EXPECT_FALSE(a[2]->canPrimeSharedRenderTexture) << "as early, on a higher port";
    EXPECT_TRUE(a[3]->canPrimeSharedRenderTexture) << "no shared texture";
    EXPECT_FALSE(b[0]->canPrimeSharedRenderTexture) << "the other track is not evaluated yet";
    VideoSchedulerPlayableBehaviour::UpdateSharedRenderTexturePrimePermissions(second);
    EXPECT_TRUE(b[0]->canPrimeSharedRenderTexture) << "alone on its own track";
    // The working list is static and used by both elections. A size of 1 after the second shows
    // that it was filled afresh; had it been added to, the first track's four clips would still be
    // in it.
    EXPECT_EQ(VideoSchedulerPlayableBehaviour::CachedBehaviours.size(), 1u);
    g.Destroy();
}

// Each shared texture is full-screen: a timeline naming ever new ones is refused, not obeyed.
TEST_F(VideoTest, ATimelineNamingTooManySharedTexturesIsRefused) {
    // Forty clips, one shared texture name apiece, laid end to end so that nothing but the number
    // of names is unusual.
    std::string clips;
    for (int i = 0; i < 40; ++i) {
        if (i) clips += ",";
        clips += clip(i * 0.1, 0.1, kVideo, R"(, "renderTexture": "flood)" + std::to_string(i) + "\"");
    }
    const std::string text =
        R"({"tracks": [{"type": "VideoTrack", "name": "Video", "clips": [)" + clips + "]}]}";
    // The whole timeline is turned down at loading, rather than loaded with some clips lacking
    // their texture.
    EXPECT_FALSE(engine::TimelineJson::Parse(text));
    // Then the same names are asked for directly. A null answer means that no place was left; the
    // textures that were made are kept in order to be destroyed below.
    std::vector<engine::RenderTexture*> made;
    for (int i = 0; i < 40; ++i)
        if (auto* rt = VideoPlayableAsset::SharedRenderTexture("flood" + std::to_string(i)))
            made.push_back(rt);
    EXPECT_LE(made.size(), VideoPlayableAsset::kMaxSharedRenderTextures);
    EXPECT_EQ(VideoPlayableAsset::SharedRenderTexture("flood0"),
              VideoPlayableAsset::SharedRenderTexture("flood0"))
        << "a name already shared still gives its texture";
    // Textures that are gone free their places.
    for (auto* rt : made) engine::Object::DestroyImmediate(rt);
    // A name not used before loads again. With the places still taken by the flood it would be
    // refused in the same way.
    EXPECT_TRUE(
        engine::TimelineJson::Parse(R"({"tracks": [{"type": "VideoTrack", "name": "Video", "clips": [)" +
                                    clip(0, 1, kVideo, R"(, "renderTexture": "afterFlood")") + "]}]}"));
}

// A small file may run many clips of the largest video side by side: the textures the clips
// playing at one time hold are bounded together, each refused clip says so once, and the bytes
// come back with the graph.
TEST_F(VideoTest, TheTexturesOfClipsPlayingTogetherStayWithinABudget) {
    // 4096 x 4096 pixels at 4 bytes are 67,108,864 bytes, or 64 MB. Four of them fill the 256 MB
    // budget exactly, and the other 28 of the 32 clips are refused.
    const std::string big =
        R"({"name": "huge", "width": 4096, "height": 4096, "length": 2, "frameRate": 25})";
    // One clip per track and all from 0 to 1 s, so that the 32 clips are active at the same time;
    // in a row on one track they would take turns.
    std::string tracks;
    for (int i = 0; i < 32; ++i)
        tracks += std::string(i ? "," : "") + R"({"type": "VideoTrack", "name": "V)" + std::to_string(i) +
                  R"(", "clips": [)" + clip(0, 1, big) + "]}";
    auto t = engine::TimelineJson::Parse(
        R"({"durationMode": "fixedLength", "fixedDuration": 2, "tracks": [)" + tracks + "]}");
    ASSERT_TRUE(t);
    // The counter is static and shared by all behaviours, so the test compares with its value
    // beforehand instead of with zero.
    const std::size_t before = VideoPlayableBehaviour::OwnedVideoTextureBytes;
    director->Play(t);
    // Several frames, so that a refusal repeated on each of them would push the message count well
    // past 28.
    tick(5);
    std::size_t with = 0;
    for (auto* b : behaviours())
        if (b->videoRenderTexture) ++with;
    EXPECT_EQ(behaviours().size(), 32u);
    EXPECT_EQ(with, 4u) << "64 MB each under a 256 MB budget";
    EXPECT_LE(VideoPlayableBehaviour::OwnedVideoTextureBytes, VideoPlayableBehaviour::MaxVideoTextureBytes);
    EXPECT_LE(engine::RenderTexturePool::inUseBytes(), VideoPlayableBehaviour::MaxVideoTextureBytes);
    EXPECT_EQ(log.count(LogSeverity::Error,
                        "needs a 4096x4096 texture, which would take the video textures past 256 MB"),
              28u)
        << "once each, not once a frame";
    // Stopping and then dropping the asset lets go of the graph and the textures its clips hold.
    // One more frame runs before the counters are read.
    director->Stop();
    director->setPlayableAsset(nullptr);
    tick(1);
    EXPECT_EQ(VideoPlayableBehaviour::OwnedVideoTextureBytes, before) << "given back with the graph";
    EXPECT_EQ(engine::RenderTexturePool::inUseCount(), 0u);
}

// Hundreds of clips in a row: building the graph makes no texture, a clip takes one while it
// plays and gives it back as it ends, so clips of one size pass one texture along.
TEST_F(VideoTest, HundredsOfClipsInARowShareTheTexturesOfTheClipsPlaying) {
    const int count = 300;
    std::string clips;
    for (int i = 0; i < count; ++i) {
        if (i) clips += ",";
        clips += clip(i * 0.5, 0.5, kVideo, R"(, "mute": true)");
    }
    auto t = timeline(clips, count * 0.5);
    const std::size_t before = VideoPlayableBehaviour::OwnedVideoTextureBytes;
    // A running total of textures ever made, so differences are compared. The in-use numbers alone
    // could not tell a texture handed on from one thrown away and made anew.
    const uint64_t created = engine::RenderTexturePool::createdCount();
    const std::size_t oneTexture = 1280u * 720u * 4u;
    director->playOnAwake = false;
    director->setPlayableAsset(t);
    // Building is done apart from playing, so that what it costs can be measured on its own,
    // before a clip has become active.
    director->RebuildGraph();
    ASSERT_EQ(behaviours().size(), static_cast<std::size_t>(count));
    EXPECT_EQ(engine::RenderTexturePool::createdCount(), created) << "building makes no texture";
    EXPECT_EQ(VideoPlayableBehaviour::OwnedVideoTextureBytes, before);
    for (auto* b : behaviours()) EXPECT_FALSE(b->videoRenderTexture);

    director->Play();
    std::size_t most = 0;
    // 200 frames are at most 10 s of timeline. Each start-up gate holds the director for a few
    // frames, so the clock falls short of that, and the check below asks for no more than 5 s,
    // which is ten clips of 0.5 s.
    for (int f = 0; f < 200; ++f) {
        tick(1);
        std::size_t holding = 0;
        for (auto* b : behaviours()) holding += b->videoRenderTexture ? 1 : 0;
        most = std::max(most, holding);
        // Two textures of 1280 x 720 x 4 bytes are 7,372,800 bytes. Being fatal, the check stops
        // at the first frame that goes over and names it.
        ASSERT_LE(VideoPlayableBehaviour::OwnedVideoTextureBytes - before, 2 * oneTexture) << "frame " << f;
    }
    EXPECT_GT(director->time(), 5.0) << "at least ten clips played";
    EXPECT_LE(most, 2u) << "the clip playing, and the next one as it takes over";
    EXPECT_LE(engine::RenderTexturePool::createdCount() - created, 2u) << "handed on, not made anew";

    // The clip playing now still shows its frames.
    VideoPlayableBehaviour* playing = nullptr;
    for (auto* b : behaviours())
        if (b->videoRenderTexture && b->videoPlayer()->isPlaying()) playing = b;
    ASSERT_NE(playing, nullptr);
    // A start past 4 s means that at least eight clips came before, so this clip runs on a texture
    // handed down the row. The checks that follow make sure that the reuse did not break its
    // target, surface or picture.
    EXPECT_GT(playing->startTime, 4.0);
    engine::RenderTexture* rt = playing->videoRenderTexture.get();
    EXPECT_EQ(playing->videoPlayer()->targetTexture(), rt);
    ASSERT_TRUE(playing->videoSurface);
    EXPECT_TRUE(playing->videoSurface->activeSelf()) << "its surface shows";
    const int64_t before1 = playing->videoPlayer()->framesDrawn();
    tick(2);
    EXPECT_GT(playing->videoPlayer()->framesDrawn(), before1);
    // The engine's player writes the low byte of the frame number into the texture's first byte,
    // so frame 7 leaves a 7 there. Comparing the two shows which frame the texture really holds.
    EXPECT_EQ(rt->colorBuffer()[0], static_cast<uint8_t>(playing->videoPlayer()->frame() & 0xFF))
        << "the frame shown is in the texture";

    director->Stop();
    director->setPlayableAsset(nullptr);
    tick(1);
    EXPECT_EQ(VideoPlayableBehaviour::OwnedVideoTextureBytes, before);
}

// ---- Surface ----

TEST_F(VideoTest, TheSurfaceScaleFollowsTheAspectMode) {
    // A bare behaviour without graph or player is enough, as the scale depends on the clip's size,
    // the mode, the camera and the distance.
    VideoPlayableBehaviour b;
    b.videoClip = clipOf(2, 25);  // 1280 x 720
    camera->fieldOfView = 60;
    const float d = 10;
    // The size of the camera's view at the distance: 0.017453292 turns degrees into radians, so h
    // = 20 x tan(30°) = 11.55 and w = 17.32. The video's aspect a is 1.778, which gives a x h =
    // 20.53 and w / a = 9.74.
    const float h = 2 * d * std::tan(60 * 0.5f * 0.017453292f), w = h * 1.5f, a = 1280.0f / 720.0f;
    struct Case {
        int mode;
        float x, y;
    };
    // Modes 0, 1 and 4 give 20.53 x 11.55, wider than the view. Modes 2 and 3 give 17.32 x 9.74,
    // inside it. Mode 5 stretches to the view, and the unknown mode 9 ends up the same.
    const Case cases[] = {{0, a * h, h}, {1, a * h, h}, {2, w, w / a}, {3, w, w / a},
                          {4, a * h, h}, {5, w, h},     {9, w, h}};
    for (const Case& c : cases) {
        b.aspectRatio = c.mode;
        engine::Vector3 s = b.CalculateSurfaceScale(camera, d);
        EXPECT_NEAR(s.x, c.x, 1e-3) << c.mode;
        EXPECT_NEAR(s.y, c.y, 1e-3) << c.mode;
        EXPECT_EQ(s.z, 1);
    }
    // A video taller than the camera: fit inside and outside swap sides.
    b.videoClip = clipOf(2, 25, 720, 1280);
    // With an aspect of 0.5625 the height becomes the tight side: mode 3 gives 6.50 x 11.55,
    // inside the view, and mode 4 gives 17.32 x 30.79, covering it.
    b.aspectRatio = 3;
    EXPECT_NEAR(b.CalculateSurfaceScale(camera, d).y, h, 1e-3);
    b.aspectRatio = 4;
    EXPECT_NEAR(b.CalculateSurfaceScale(camera, d).x, w, 1e-3);
    b.videoClip = clipOf(2, 25, 0, 0);
    // A video without a size would mean dividing zero by zero; 16:9 is used instead.
    EXPECT_FLOAT_EQ(b.GetVideoAspect(), 1.7777778f);
}

TEST_F(VideoTest, TheSurfaceGoesOnALayerTheCameraRendersAtItsDistance) {
    struct Case {
        int ownLayer, mask, expected;
    };
    // The camera's own layer wins if the mask contains it, even when a lower bit is set too.
    // Otherwise the lowest layer in the mask is taken, and 0 if the mask is empty. Layer 31 is the
    // sign bit, so that mask is a negative int and still has to be read bit by bit.
    const Case cases[] = {{5, (1 << 9) | (1 << 12), 9},
                          {5, (1 << 5) | 1, 5},
                          {5, 1 | (1 << 9), 0},
                          {5, 0, 0},
                          {31, static_cast<int>(1u << 31), 31}};
    for (const Case& c : cases) {
        camObject->setLayer(c.ownLayer);
        camera->cullingMask = c.mask;
        EXPECT_EQ(VideoPlayableBehaviour::ResolveVisibleLayer(camera), c.expected) << c.mask;
    }
    EXPECT_EQ(VideoPlayableBehaviour::ResolveVisibleLayer(nullptr), 0);
    camera->nearClipPlane = 0.3f;
    camera->farClipPlane = 100;
    VideoPlayableBehaviour b;
    // Mode 1 puts the surface 0.01 behind the near plane: 0.3 + 0.01 = 0.31. The others put it 0.5
    // before the far plane: 100 - 0.5 = 99.5.
    const std::pair<int, float> distances[] = {{1, 0.31f}, {0, 99.5f}, {2, 99.5f}, {3, 99.5f}, {4, 99.5f}};
    for (auto [mode, d] : distances) {
        b.renderMode = mode;
        EXPECT_NEAR(b.GetSurfaceDistance(camera), d, 1e-5) << mode;
    }
    // Now 0.35 - 0.5 = -0.15 would put the surface behind the camera, so the lower limit of 0.3 +
    // 0.1 = 0.4 applies.
    camera->farClipPlane = 0.35f;
    b.renderMode = 0;
    EXPECT_NEAR(b.GetSurfaceDistance(camera), 0.4f, 1e-5) << "never nearer than the near plane + 0.1";
}

TEST_F(VideoTest, ClipsThroughOneCameraShareItsSurfaceAndLeaveASharedTextureAlive) {
    // The mask leaves out the camera's own layer, so the surface has to move to layer 9, the
    // lowest one rendered. 512 + 4096 is the 4608 in the message below.
    camera->cullingMask = (1 << 9) | (1 << 12);
    director->Play(timeline(clip(0, 1, kVideo, R"(, "renderTexture": "stage_rt", "renderMode": 0)") + "," +
                            clip(1, 1, kVideo, R"(, "renderTexture": "stage_rt")")));
    tick(1);
    auto bs = behaviours();
    ASSERT_EQ(bs.size(), 2u);
    engine::GameObject* surface = bs[0]->videoSurface.get();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->name(), "Timeline Video Surface");
    EXPECT_EQ(surface->transform()->parent(), camera->transform());
    EXPECT_EQ(surface->layer(), 9);
    EXPECT_EQ(surface->GetComponent<engine::MeshCollider>(), nullptr) << "its collider is gone";
    EXPECT_EQ(surface->hideFlags, engine::HideFlags::HideAndDontSave);
    // Ownership decides who destroys what. The first clip made the surface and the material and
    // must remove them; the second merely uses them and must leave them alone when it goes.
    EXPECT_TRUE(bs[0]->ownsSurface);
    EXPECT_EQ(bs[1]->videoSurface.get(), surface) << "found by name under the camera";
    EXPECT_FALSE(bs[1]->ownsSurface);
    EXPECT_FALSE(bs[1]->ownsMaterial);
    EXPECT_EQ(bs[1]->videoMaterial.get(), bs[0]->videoMaterial.get());
    EXPECT_NEAR(surface->transform()->localPosition().z, 1000 - 0.5f, 1e-3);
    EXPECT_EQ(log.count(LogSeverity::Plain,
                        "Timeline video surface layer set to 9 for camera 'Cam', cullingMask=4608"),
              1u);

    engine::RenderTexture* shared = VideoPlayableAsset::SharedRenderTexture("stage_rt");
    EXPECT_EQ(bs[0]->videoRenderTexture.get(), shared);
    // Filled with red first, so that clearing shows: the red byte has to fall from 255 to 0 while
    // alpha stays at 255.
    shared->Fill({1, 0, 0, 1});
    // An engine reference turns false once its object is destroyed, which a raw pointer would not
    // show.
    engine::Ref<engine::RenderTexture> kept(shared);
    bs[1]->DestroyPlayer();
    ASSERT_TRUE(kept) << "a shared texture belongs to others";
    EXPECT_EQ(shared->colorBuffer()[0], 0);
    EXPECT_EQ(shared->colorBuffer()[3], 255) << "cleared to opaque black";
    engine::Ref<engine::GameObject> made(surface);
    EXPECT_TRUE(made) << "the surface stays with the clip that made it";
    // The owner goes last, and the surface goes with it. A frame is run before looking.
    bs[0]->DestroyPlayer();
    tick(1);
    EXPECT_FALSE(made);
}

TEST_F(VideoTest, RenderTextureOnlyMakesATextureOfTheVideosSizeAndNoSurface) {
    // The render mode can be given by name here and as a number elsewhere; the loader takes both.
    director->Play(timeline(clip(0, 1, kVideo, R"(, "renderMode": "RenderTexture")")));
    tick(1);
    auto bs = behaviours();
    ASSERT_EQ(bs.size(), 1u);
    EXPECT_EQ(bs[0]->videoSurface.get(), nullptr);
    engine::RenderTexture* rt = bs[0]->videoRenderTexture.get();
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->width, 1280);
    EXPECT_EQ(rt->height, 720);
    EXPECT_TRUE(bs[0]->ownsRenderTexture);
    EXPECT_EQ(bs[0]->videoPlayer()->targetTexture(), rt);
    EXPECT_EQ(engine::GameObject::Find("Timeline Video Surface"), nullptr);
}

TEST_F(VideoTest, WithoutACameraTheClipIsSkippedWithOneWarningUntilOneIsFound) {
    // The camera still exists but can no longer be found through its tag, so none of the ways to
    // look one up gives a result.
    camObject->setTag("Untagged");
    director->Play(timeline(clip(0, 1, kVideo)));
    // The clip tries again as the frames pass, so five frames show that the warning is not
    // repeated.
    tick(5);
    EXPECT_EQ(log.count(LogSeverity::Warning,
                        "Timeline video skipped because no camera was resolved for clip "
                        "'intro'. owner='Stage', resolver='engine.PlayableDirector'"),
              1u);
    auto bs = behaviours();
    ASSERT_EQ(bs.size(), 1u);
    EXPECT_EQ(bs[0]->videoPlayer(), nullptr);
    // Found by its object's name, without a tag or a special component. The call below asks the
    // same behaviour again, which shows that the earlier warning did not make it give up for good.
    engine::GameObject* base = engine::GameObject::Create("BaseCamera");
    base->AddComponent<engine::Camera>();
    EXPECT_TRUE(bs[0]->EnsureVideoPlayer()) << "the base camera is the last fallback";
    EXPECT_EQ(bs[0]->boundCamera.get(), base->GetComponent<engine::Camera>());
}

// ---- Editor preview ----

TEST_F(VideoTest, PreviewFramesRoundWithTheEpsilonAndWrapOrClamp) {
    VideoPlayableBehaviour b;
    b.videoClip = clipOf(4, 25);  // 100 frames
    struct Case {
        bool loop;
        double t;
        int64_t frame;
    };
    // At 25 frames a second 0.0399998 s is frame 0.999995, close enough to count as 1, while
    // 0.039999 s is 0.999975 and stays at 0. Second 4.4 is frame 110 of a video with frames 0 to
    // 99: clamped to 99, or wrapped to 10 when looping. Times before the start give frame 0.
    const Case cases[] = {{false, 0.0399998, 1}, {false, 0.039999, 0}, {false, 4.4, 99},
                          {false, -1, 0},        {true, 4.4, 10},      {true, 0.0399998, 1}};
    auto* go = engine::GameObject::Create("Preview");
    for (const Case& c : cases) {
        auto* p = go->AddComponent<engine::VideoPlayer>();
        p->playOnAwake = false;
        p->setClip(b.videoClip);
        p->isLooping = c.loop;
        // Looping is set on the player and on the behaviour alike, so that the two agree whichever
        // one is read.
        b.loop = c.loop;
        b.setVideoPlayer(p);
        EXPECT_EQ(b.GetPreviewFrame(c.t), c.frame) << c.t << (c.loop ? " looping" : "");
        engine::Object::DestroyImmediate(p);
    }
    b.videoClip = nullptr;
    EXPECT_EQ(b.GetPreviewFrame(1), -1);
}

TEST_F(VideoTest, APreviewSeekQueuesTheLastRequestAndRunsItWhenItEnds) {
    // Outside play mode the clip takes the preview path: frames are sought on request and no
    // start-up gate is begun.
    engine::Application::setPlaying(false);
    director->Play(timeline(clip(0, 2, kVideo)));
    auto bs = behaviours();
    ASSERT_EQ(bs.size(), 1u);
    engine::VideoPlayer* p = bs[0]->videoPlayer();
    ASSERT_NE(p, nullptr);
    tick(3);
    ASSERT_TRUE(p->isPrepared());
    int seeks = 0;
    p->seekCompleted.Add([&](engine::VideoPlayer*) { ++seeks; });
    // Forgets what the ticks above displayed, so the first request is not compared with an older
    // frame.
    bs[0]->ResetEditorPreviewState();
    bs[0]->RequestEditorPreviewFrame(0.4, false);  // frame 10
    EXPECT_TRUE(bs[0]->editorPreviewSeekPending);
    bs[0]->RequestEditorPreviewFrame(0.8, false);
    bs[0]->RequestEditorPreviewFrame(1.2, false);  // frame 30
    // There is one queue slot. The seek to frame 10 is running, so 0.8 s (frame 20) goes into the
    // slot and 1.2 s (frame 30) replaces it; frame 20 is never sought. While a user drags the
    // time, this keeps seeks from piling up.
    EXPECT_EQ(bs[0]->editorPreviewQueuedSeekFrame, 30);
    EXPECT_EQ(bs[0]->editorPreviewActiveSeekFrame, 10);
    // Both are paused, so that in the next frames nothing but the queued request can move the
    // video.
    p->Pause();
    director->Pause();
    tick(1);
    EXPECT_EQ(bs[0]->editorPreviewDisplayedFrame, 10);
    EXPECT_EQ(bs[0]->editorPreviewActiveSeekFrame, 30) << "one new seek, to the last queued frame";
    tick(1);
    EXPECT_EQ(bs[0]->editorPreviewDisplayedFrame, 30);
    EXPECT_FALSE(bs[0]->editorPreviewSeekPending);
    tick(2);
    // Three requests, two seeks: 10 and 30.
    EXPECT_EQ(seeks, 2);
    EXPECT_EQ(p->frame(), 30);
    // Playing forward one frame at a time steps instead of seeking.
    bs[0]->RequestEditorPreviewFrame(1.24, true);
    // 1.24 s is frame 31, directly after the 30 on display, so the step is done within the call
    // and leaves no seek to wait for.
    EXPECT_FALSE(bs[0]->editorPreviewSeekPending);
    EXPECT_EQ(p->frame(), 31);
    EXPECT_EQ(log.count(LogSeverity::Plain, "Timeline video gate Begin"), 0u) << "no gate outside play mode";
}

// ---- Start-up gate ----

TEST_F(VideoTest, TheGateHoldsTheDirectorUntilTheFirstFrameThenTheVideoFollowsTheTimeline) {
    director->Play(timeline(clip(0, 2, kVideo)));
    std::vector<double> resumedAt;
    // Added after Play, so the first start is not recorded. The single entry of 0.0 expected below
    // means one resume, with the timeline not having moved while it waited.
    director->addPlayed([&](engine::PlayableDirector* d) { resumedAt.push_back(d->time()); });
    tick(1);
    auto bs = behaviours();
    ASSERT_EQ(bs.size(), 1u);
    VideoPlayableBehaviour* b = bs[0];
    engine::VideoPlayer* p = b->videoPlayer();
    EXPECT_TRUE(b->isStartupGateActive);
    EXPECT_EQ(director->state(), engine::PlayState::Paused);
    EXPECT_TRUE(b->startupGatePausedDirector);
    EXPECT_TRUE(b->isAudioMutedForPrime);
    // Track 1 is looked at because muting the first track alone would leave the second one audible
    // while the gate waits.
    EXPECT_EQ(p->GetDirectAudioVolume(1), 0);
    tick(4);
    EXPECT_EQ(gateLines(), (std::vector<std::string>{"Begin", "PrepareDone", "WaitFirstFrame",
                                                     "FrameReady frame=0", "Complete"}));
    EXPECT_EQ(director->state(), engine::PlayState::Playing);
    EXPECT_EQ(resumedAt, std::vector<double>{0.0}) << "the timeline waited";
    EXPECT_FALSE(b->isAudioMutedForPrime);
    EXPECT_EQ(p->timeReference, engine::VideoTimeReference::ExternalTime);
    tick(20);
    EXPECT_TRUE(p->isPlaying());
    // The video reads the time the timeline handed it on the frame before.
    EXPECT_NEAR(p->time(), director->time() - 0.05, 1e-6);
    // The small addition keeps the floor from falling one frame short when the product is a hair
    // under a whole number, such as 4.9999999999 for frame 5.
    EXPECT_EQ(p->frame(), static_cast<int64_t>(std::floor(p->time() * 25 + 1e-9)));
    EXPECT_FLOAT_EQ(p->GetDirectAudioVolume(0), 1) << "sound follows the clip's weight";
}

TEST_F(VideoTest, RequestedSpeedsAreLimitedAndTheExternalTimeIsInTheirUnits) {
    director->Play(timeline(clip(0, 2, kVideo)));
    tick(6);
    VideoPlayableBehaviour* b = behaviours().at(0);
    ASSERT_TRUE(b->startupGateCompleted);
    struct Case {
        float requested, speed;
    };
    // Speeds are held between 0.1 and 10, so a negative one becomes 0.1. NaN needs a case of its
    // own and becomes 1: comparisons with it are false, so a plain clamp would let it through.
    const Case cases[] = {{0.05f, 0.1f}, {25, 10}, {2, 2}, {-3, 0.1f}, {NAN, 1}};
    for (const Case& c : cases) {
        b->UpdatePlayback(1.0, c.requested);
        EXPECT_FLOAT_EQ(b->pendingPlaybackSpeed, c.speed) << c.requested;
        EXPECT_FLOAT_EQ(b->videoPlayer()->playbackSpeed(), c.speed);
        // The reference time is divided by the speed: second 1.0 of the video is 0.5 at speed 2
        // and 10 at speed 0.1. Handing over the undivided time would put the video at the wrong
        // place for any speed but 1.
        EXPECT_NEAR(b->videoPlayer()->externalReferenceTime, 1.0 / c.speed, 1e-6);
    }
}

TEST_F(VideoTest, ATimeOutFiresOnlyOnceBothItsSecondsAndTenFramesHavePassed) {
    // A second player with frames of a whole second stands for a stuttering machine, where a
    // time-out in seconds alone would expire after very few frames.
    engine::Player slow{engine::Player::Options::fixed(1.0)};
    auto b = std::make_shared<VideoPlayableBehaviour>();
    // There is no graph or director here, so the gate is marked as waiting by hand; the time-out
    // is about a gate that is still active.
    b->isStartupGateActive = true;
    auto* go = engine::GameObject::Create("Timeout");
    auto* timeout = go->AddComponent<VideoPlayableBehaviour::StartupGateTimeout>();
    timeout->Begin(b, VideoPlayableBehaviour::StartupGateTimeoutStage::Prepare, 2.0f);
    int firedAt = 0;
    // Goes two frames past the expected tenth, so that firing late shows up as 11 or 12 instead of
    // as never.
    for (int f = 1; f <= 12 && !firedAt; ++f) {
        slow.tick();
        if (log.contains("Timeout stage=Prepare")) firedAt = f;
    }
    EXPECT_EQ(firedAt, 10) << "the deadline passed after 3 frames";
    EXPECT_FALSE(timeout->running);
    EXPECT_EQ(b->startupGateRecoverAttempts, 1);
}

TEST_F(VideoTest, APrepareTimeOutThatFindsThePlayerPreparedGoesOnWithoutCountingAnAttempt) {
    director->Play(timeline(clip(0, 2, kVideo)));
    tick(1);
    VideoPlayableBehaviour* b = behaviours().at(0);
    // The completion event went missing: the player is prepared, the gate never heard of it.
    b->videoPlayer()->prepareCompleted.Clear();
    // The preparation finishes in these frames, but with the listeners gone the gate stays in its
    // waiting stage.
    tick(3);
    ASSERT_TRUE(b->videoPlayer()->isPrepared());
    EXPECT_TRUE(b->isStartupGateActive);
    tick(160);  // 8 s of preparation time-out
    EXPECT_EQ(b->startupGateRecoverAttempts, 0);
    // No "PrepareDone", since the event never came, and no "Timeout" or "RecoverRetry" either: the
    // time-out finds the player ready and moves straight on to waiting for the first frame.
    EXPECT_EQ(gateLines(),
              (std::vector<std::string>{"Begin", "WaitFirstFrame", "FrameReady frame=0", "Complete"}));
    EXPECT_EQ(director->state(), engine::PlayState::Playing);
}

TEST_F(VideoTest, ThreeTimeOutsRetryTwiceThenGiveUpAndLetTheTimelineRun) {
    director->Play(
        timeline(clip(0, 2, R"({"name": "intro", "length": 2, "frameRate": 25, "prepareStalls": 3})")));
    tick(1);
    VideoPlayableBehaviour* b = behaviours().at(0);
    // Three time-outs of 160 frames, plus some frames for the gate to begin and end.
    tick(3 * 160 + 10);
    EXPECT_EQ(gateLines(),
              (std::vector<std::string>{"Begin", "Timeout stage=Prepare", "RecoverRetry attempt=1",
                                        "Timeout stage=Prepare", "RecoverRetry attempt=2",
                                        "Timeout stage=Prepare", "failed", "Complete"}));
    // Frame -1 means that nothing was ever shown. The error comes once, after the retries are used
    // up, and the gate is then completed all the same, so a broken video cannot hold the timeline
    // for good.
    EXPECT_EQ(log.count(LogSeverity::Error,
                        "Timeline video startup gate failed after 2 recover attempts: "
                        "clip='intro', prepared='False', playing='False', frame='-1', "
                        "pendingSyncTime=0.000"),
              1u);
    EXPECT_EQ(director->state(), engine::PlayState::Playing);
    EXPECT_GT(director->time(), 0);
    EXPECT_FALSE(b->monitoringPlaybackFrames);
    // The first try and two retries.
    EXPECT_EQ(b->videoPlayer()->preparationCount(), 3);
}

TEST_F(VideoTest, TwoStallsAreSurvivedAndTheVideoThenPlaysInStep) {
    director->Play(
        timeline(clip(0, 2, R"({"name": "intro", "length": 2, "frameRate": 25, "prepareStalls": 2})")));
    tick(1);
    VideoPlayableBehaviour* b = behaviours().at(0);
    // The third preparation succeeds. Two attempts are therefore still within the limit; it is the
    // time-out after them that gives up.
    tick(2 * 160 + 10);
    EXPECT_EQ(gateLines(),
              (std::vector<std::string>{"Begin", "Timeout stage=Prepare", "RecoverRetry attempt=1",
                                        "Timeout stage=Prepare", "RecoverRetry attempt=2", "PrepareDone",
                                        "WaitFirstFrame", "FrameReady frame=0", "Complete"}));
    EXPECT_EQ(log.count(LogSeverity::Error), 0u);
    EXPECT_NEAR(b->videoPlayer()->time(), director->time() - 0.05, 1e-6);
}

TEST_F(VideoTest, AGateStartedOnAPausedDirectorLeavesItPaused) {
    director->Play(timeline(clip(0, 2, kVideo)));
    director->Pause();
    auto bs = behaviours();
    ASSERT_EQ(bs.size(), 1u);
    // Called directly, since the director is paused before it has run a frame.
    bs[0]->UpdatePlayback(0, 1);
    EXPECT_TRUE(bs[0]->isStartupGateActive);
    // The gate notes whether it did the pausing itself and resumes the director only in that case.
    // Otherwise finishing the gate would override a pause somebody else asked for.
    EXPECT_FALSE(bs[0]->startupGatePausedDirector);
    tick(6);
    EXPECT_TRUE(bs[0]->startupGateCompleted);
    EXPECT_EQ(director->state(), engine::PlayState::Paused);
}

TEST_F(VideoTest, FramesThatStopComingBringTheGateBackOnTheAttemptsLeft) {
    // A long video in a longer timeline, so that neither ends during the wait for frames.
    director->Play(timeline(clip(0, 8, R"({"name": "intro", "length": 8, "frameRate": 25})"), 10));
    tick(6);
    VideoPlayableBehaviour* b = behaviours().at(0);
    ASSERT_TRUE(b->startupGateCompleted);
    // With both attempts already used, the recovery has none left and must fail without a
    // "RecoverRetry" line.
    b->startupGateRecoverAttempts = 2;  // left over from an earlier gate
    b->videoPlayer()->withholdFrames(1000);
    // Starts a new watch with no frame counted. The withheld 1000 frames last beyond the 95 ticks,
    // so none arrives before the watch runs out.
    b->monitoringPlaybackFrames = true;
    b->playbackFrameReadyCount = 0;
    tick(95);
    auto lines = gateLines();
    // Needed before stepping back three from the end, which is undefined on a shorter list. The
    // lines of the first, successful gate come before these three and are left out of the
    // comparison.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"PlaybackNoFrame", "failed", "Complete"}))
        << "the recovery gives up at once";
    EXPECT_EQ(director->state(), engine::PlayState::Playing);
}

TEST_F(VideoTest, AnErrorAbandonsTheGateResumesTheDirectorAndTheNextRequestGatesAfresh) {
    director->Play(
        timeline(clip(0, 2, R"({"name": "intro", "length": 2, "frameRate": 25, "error": "bad codec"})")));
    VideoPlayableBehaviour* b = behaviours().at(0);
    int resumes = 0;
    // Counts from after Play, so a count of 1 is the resume caused by the error.
    director->addPlayed([&](engine::PlayableDirector*) { ++resumes; });
    // As the error arrives, after the clip has handled it: the resumed director played the clip
    // again at once, and that request began a new gate.
    bool seen = false;
    int resumedBy = 0;
    std::size_t begins = 0;
    // The numbers are copied at the moment the error arrives, because the new gate pauses and
    // resumes the director again later and would change them. Two begins are the abandoned gate
    // and the fresh one.
    b->videoPlayer()->errorReceived.Add([&](engine::VideoPlayer*, const std::string&) {
        seen = true;
        resumedBy = resumes;
        begins = log.count(LogSeverity::Plain, "Timeline video gate Begin");
    });
    tick(5);
    ASSERT_TRUE(seen);
    EXPECT_EQ(log.count(LogSeverity::Error, "Timeline video error: bad codec"), 1u);
    EXPECT_EQ(resumedBy, 1);
    EXPECT_EQ(begins, 2u);
    // The fresh gate's time-out (8 s) re-prepares the video, which now plays.
    tick(170);
    EXPECT_TRUE(b->startupGateCompleted);
    EXPECT_TRUE(b->videoPlayer()->isPlaying());
    EXPECT_EQ(director->state(), engine::PlayState::Playing) << testing::PrintToString(gateLines());
}

TEST_F(VideoTest, AVideoPreparedAheadOfItsClipOnlyWaitsForItsFirstFrame) {
    director->Play(timeline(clip(2, 1, kVideo)));
    tick(20);  // 1 s: prepared long before the clip
    VideoPlayableBehaviour* b = behaviours().at(0);
    ASSERT_TRUE(b->videoPlayer()->isPrepared());
    EXPECT_FALSE(b->videoPlayer()->isPlaying());
    // 45 frames in all bring the timeline past the clip's start at 2 s. "PrepareDone" comes before
    // "Begin" in the list below, since the preparation ended while no gate was open.
    tick(25);
    // Entering the clip seeked the prepared video to its start (showing frame 0); the first frame
    // that comes while the gate waits is the next one.
    EXPECT_EQ(gateLines(), (std::vector<std::string>{"PrepareDone", "Begin", "WaitFirstFrame",
                                                     "FrameReady frame=1", "Complete"}));
}

TEST_F(VideoTest, AClipLongerThanItsVideoHoldsTheLastFramePaused) {
    director->Play(timeline(clip(0, 3, kVideo, R"(, "mute": true)"), 4));
    tick(56);  // 2.6 s of timeline after the gate's few frames
    VideoPlayableBehaviour* b = behaviours().at(0);
    engine::VideoPlayer* p = b->videoPlayer();
    EXPECT_GT(director->time(), 2.0);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_TRUE(p->isPaused());
    // The time stops at the video's length, 2.0, and not at 1.96, where the last frame begins.
    EXPECT_DOUBLE_EQ(p->time(), 2.0);
    EXPECT_EQ(p->audioOutputMode, engine::VideoAudioOutputMode::None) << "a muted clip sends no sound";
    EXPECT_FALSE(b->isAudioMutedForPrime);
}

TEST_F(VideoTest, ANewMainCameraRebuildsThePlayerAndGatesAgain) {
    director->Play(timeline(clip(0, 3, kVideo), 4));
    tick(6);
    VideoPlayableBehaviour* b = behaviours().at(0);
    ASSERT_TRUE(b->startupGateCompleted);
    // A weak reference to the first player, to see it go when the clip rebuilds itself around
    // another camera.
    engine::Ref<engine::VideoPlayer> first(b->videoPlayer());
    auto* other = engine::GameObject::Create("Battle Cam");
    other->AddComponent<engine::Camera>();
    // This component is what puts the new camera ahead of the tagged one; a second plain camera
    // would not take over.
    other->AddComponent<MainCamera>();
    tick(1);
    EXPECT_EQ(b->boundCamera.get(), other->GetComponent<engine::Camera>())
        << "the game's main camera comes first";
    EXPECT_NE(b->videoPlayer(), nullptr);
    EXPECT_FALSE(first) << "the old player went with its object";
    EXPECT_EQ(b->videoSurface->transform()->parent(), other->transform());
    tick(6);
    EXPECT_TRUE(b->startupGateCompleted);
    // Two gates, because the new player has nothing to show yet and the timeline must wait for it
    // again.
    EXPECT_EQ(log.count(LogSeverity::Plain, "Timeline video gate Begin"), 2u);
    EXPECT_EQ(log.count(LogSeverity::Plain, "Timeline video player created"), 1u) << "logged once";
}

TEST_F(VideoTest, PrimingReadiesTheFirstFrameBeforeTheClipUnlessAnotherClipOwnsTheTexture) {
    // Clip 0 has a texture of its own. Clips 1 and 2 share one, with clip 2 starting at 2 s and
    // clip 1 at 3 s, so the texture is clip 2's to fill first.
    director->Play(timeline(clip(3, 1, kVideo) + "," +
                                clip(3, 1, kVideo, R"(, "renderTexture": "primed_rt")") + "," +
                                clip(2, 1, kVideo, R"(, "renderTexture": "primed_rt")"),
                            5));
    tick(4);
    auto bs = behaviours();
    ASSERT_EQ(bs.size(), 3u);
    for (auto* b : bs) ASSERT_TRUE(b->videoPlayer()->isPrepared());
    // Priming is asked for by hand at a point where the videos are prepared but no clip has
    // started.
    for (auto* b : bs) b->TryPrimeDuringPreload();
    EXPECT_TRUE(bs[0]->isPrimingFirstFrame);
    EXPECT_TRUE(bs[0]->isAudioMutedForPrime);
    EXPECT_FALSE(bs[1]->isPrimingFirstFrame) << "the clip that starts earlier primes the shared texture";
    // Marked as primed although it showed nothing, so it does not keep trying. Its first frame
    // would otherwise overwrite the one clip 2 put into the shared texture.
    EXPECT_TRUE(bs[1]->hasPrimedFirstFrame);
    EXPECT_TRUE(bs[2]->isPrimingFirstFrame);
    tick(1);
    // Clip 1 is left out because it never started priming.
    for (int i : {0, 2}) {
        VideoPlayableBehaviour* b = bs[static_cast<std::size_t>(i)];
        EXPECT_FALSE(b->isPrimingFirstFrame) << i;
        EXPECT_TRUE(b->hasPrimedFirstFrame);
        EXPECT_TRUE(b->hasRuntimeDisplayedFrame);
        EXPECT_TRUE(b->videoPlayer()->isPaused()) << "the first frame stays in the texture";
        EXPECT_DOUBLE_EQ(b->videoPlayer()->time(), 0);
    }
}

TEST_F(VideoTest, AClipInIsWhereTheVideoStartsAndSpeedScalesItsTime) {
    struct Case {
        double clipIn, timeScale;
    };
    for (const Case c : {Case{0.5, 1}, Case{0.25, 2}, Case{0, 0.5}}) {
        SCOPED_TRACE(testing::Message() << "clip-in " << c.clipIn << ", speed " << c.timeScale);
        // The cases share one director and one log, so both are reset; otherwise the fourth gate
        // line would come from the first case each time.
        director->Stop();
        log.clear();
        director->Play(timeline(R"({"start": 0, "duration": 1.5, "clipIn": )" + std::to_string(c.clipIn) +
                                R"(, "timeScale": )" + std::to_string(c.timeScale) +
                                R"(, "asset": {"videoClip": )" + kVideo + "}}"));
        tick(6);
        VideoPlayableBehaviour* b = behaviours().at(0);
        ASSERT_TRUE(b->startupGateCompleted);
        // The fourth line follows "Begin", "PrepareDone" and "WaitFirstFrame". A clip-in of 0.5 s
        // is frame 12.5, shown as 12; 0.25 s is 6.25, shown as 6.
        EXPECT_EQ(gateLines().at(3), c.clipIn == 0.5    ? "FrameReady frame=12"
                                     : c.clipIn == 0.25 ? "FrameReady frame=6"
                                                        : "FrameReady frame=0");
        // Lets the video run on. With clip-in 0.25, speed 2 and the director at 0.5 s, the video
        // should stand at 0.25 + 0.45 x 2 = 1.15 s.
        tick(10);
        // One frame behind the clip's video time: clip-in + time into the clip x speed.
        EXPECT_NEAR(b->videoPlayer()->time(), c.clipIn + (director->time() - 0.05) * c.timeScale, 1e-6);
    }
}

TEST_F(VideoTest, FramesThatStopComingReGateAndTheVideoRecovers) {
    director->Play(timeline(clip(0, 8, R"({"name": "intro", "length": 8, "frameRate": 25})"), 10));
    tick(6);
    VideoPlayableBehaviour* b = behaviours().at(0);
    ASSERT_TRUE(b->startupGateCompleted);
    log.clear();
    b->videoPlayer()->withholdFrames(100);
    // The watch is restarted with both counters at zero, so that the 90 evaluations are counted
    // from here and not from the end of the gate.
    b->monitoringPlaybackFrames = true;
    b->playbackFrameReadyCount = 0;
    b->playbackFrameWaitFrames = 0;
    std::vector<int> pausedAt;
    director->addPaused(
        [&](engine::PlayableDirector*) { pausedAt.push_back(static_cast<int>(engine::Time::frameCount())); });
    const long long from = engine::Time::frameCount();
    tick(89);
    EXPECT_TRUE(gateLines().empty()) << "89 evaluations without a frame are tolerated";
    tick(1);
    EXPECT_EQ(gateLines(), (std::vector<std::string>{"PlaybackNoFrame", "RecoverRetry attempt=1"}));
    // Exactly one pause, on the 90th frame: the recovery holds the timeline again, so it does not
    // run on without a picture.
    EXPECT_EQ(pausedAt, std::vector<int>{static_cast<int>(from + 90)}) << "the timeline waits again";
    EXPECT_TRUE(b->isAudioMutedForPrime);
    tick(20);
    EXPECT_EQ(gateLines(),
              (std::vector<std::string>{"PlaybackNoFrame", "RecoverRetry attempt=1", "PrepareDone",
                                        "WaitFirstFrame", "FrameReady frame=0", "Complete"}));
    EXPECT_EQ(director->state(), engine::PlayState::Playing);
    EXPECT_FALSE(b->isAudioMutedForPrime);
}

TEST_F(VideoTest, TheCameraComesFromTheBindingThenTheMainCamerasThenTheBaseCamera) {
    auto* bound = engine::GameObject::Create("Bound Cam")->AddComponent<engine::Camera>();
    auto* battle = engine::GameObject::Create("Battle Cam");
    battle->AddComponent<engine::Camera>();
    auto* base = engine::GameObject::Create("BaseCamera")->AddComponent<engine::Camera>();
    // The binding is made under a key that the clip's JSON names, and its value is the game
    // object; the camera on it has to be looked up.
    director->SetReferenceValue("cam", bound->gameObject());
    director->Play(timeline(clip(0, 2, kVideo, R"(, "targetCamera": "cam")")));
    VideoPlayableBehaviour* b = behaviours().at(0);
    EXPECT_EQ(b->ResolveCamera(), bound) << "a binding to the camera's object";
    // Taking away the strongest source one step at a time shows the next in line: first the
    // binding, then the game's main camera, then the tag.
    director->ClearReferenceValue("cam");
    EXPECT_EQ(b->ResolveCamera(), camera) << "the engine's main camera";
    battle->AddComponent<MainCamera>();
    EXPECT_EQ(b->ResolveCamera(), battle->GetComponent<engine::Camera>()) << "the game's main camera first";
    // Destroyed at once, since the next lookup follows in the same frame and must not find it any
    // more.
    engine::Object::DestroyImmediate(battle);
    camObject->setTag("Untagged");
    EXPECT_EQ(b->ResolveCamera(), base);
}

// ---- Times and leaving ----

TEST_F(VideoTest, VideoTimesWrapOrClampToTheVideo) {
    auto* go = engine::GameObject::Create("Times");
    auto* p = go->AddComponent<engine::VideoPlayer>();
    p->playOnAwake = false;
    VideoPlayableBehaviour b;
    b.setVideoPlayer(p);
    // A player without a clip has no length to wrap or clamp to.
    EXPECT_DOUBLE_EQ(b.GetClampedVideoTime(9.5), 9.5) << "no video: unchanged";
    p->setClip(clipOf(4, 25));
    p->Prepare();
    player.tick();
    player.tick();
    ASSERT_TRUE(p->isPrepared());
    struct Case {
        bool loop;
        double t, expected;
    };
    // In a 4 s video 9.5 wraps to 9.5 - 8 = 1.5, or is held at 4.0 without looping. A negative
    // time passes through unchanged even when looping.
    const Case cases[] = {{true, 9.5, 1.5}, {false, 9.5, 4.0}, {true, -1, -1}, {false, 1.25, 1.25}};
    for (const Case& c : cases) {
        p->isLooping = c.loop;
        EXPECT_DOUBLE_EQ(b.GetClampedVideoTime(c.t), c.expected);
    }
    p->isLooping = true;
    // Syncing applies the same rule before it moves the player, so a looping clip is never sent
    // past the video's end.
    b.SyncVideoTime(9.5);
    EXPECT_DOUBLE_EQ(p->time(), 1.5);
    p->isLooping = false;
    b.SyncVideoTime(9.5);
    EXPECT_DOUBLE_EQ(p->time(), 4.0);
}

TEST_F(VideoTest, LeavingAClipRewindsItAndClearsWhatItShowed) {
    // The second clip starts at 2, leaving a gap from 1 to 2 s in which no clip is active and the
    // first has to tidy up after itself.
    director->Play(timeline(clip(0, 1, kVideo, R"(, "renderMode": 2)") + "," +
                                R"({"start": 2, "duration": 1, "clipIn": 0.5, "asset": {"videoClip": )" +
                                kVideo + "}}",
                            4));
    tick(16);
    auto bs = behaviours();
    ASSERT_EQ(bs.size(), 2u);
    engine::VideoPlayer* p = bs[0]->videoPlayer();
    ASSERT_TRUE(p->isPlaying());
    engine::RenderTexture* rt = bs[0]->videoRenderTexture.get();
    // The first byte carries the frame number, so it is non-zero once any frame after 0 has been
    // drawn. Without this the check for black further down would prove nothing.
    ASSERT_NE(rt->colorBuffer()[0], 0) << "a frame reached the texture";
    tick(10);  // past the clip's end at 1 s
    EXPECT_FALSE(p->isPlaying());
    EXPECT_DOUBLE_EQ(p->time(), 0) << "rewound to its clip-in";
    EXPECT_DOUBLE_EQ(bs[0]->pendingSyncTime, 0);
    EXPECT_EQ(rt->colorBuffer()[0], 0);
    EXPECT_EQ(rt->colorBuffer()[3], 255) << "black at once";
    EXPECT_DOUBLE_EQ(bs[1]->clipInTime, 0.5) << "the track hands each clip its clip-in";
}

TEST_F(VideoTest, TearDownGivesBackTheVolumeTheGateTookFromAnAudioSource) {
    auto* speaker = stage->AddComponent<engine::AudioSource>();
    // A volume other than 1, so that restoring a default instead of the earlier value would be
    // noticed.
    speaker->setVolume(0.7f);
    director->SetReferenceValue("speaker", speaker);
    director->Play(timeline(clip(0, 2, kVideo, R"(, "audioSource": "speaker")")));
    // One frame begins the gate and mutes the source. Stopping now, in the middle of the gate, is
    // the case where the volume could be lost, as the gate's normal end never comes.
    tick(1);
    VideoPlayableBehaviour* b = behaviours().at(0);
    EXPECT_EQ(b->videoPlayer()->audioOutputMode, engine::VideoAudioOutputMode::AudioSource);
    EXPECT_EQ(b->videoPlayer()->GetTargetAudioSource(1), speaker);
    ASSERT_TRUE(b->isAudioMutedForPrime);
    EXPECT_FLOAT_EQ(speaker->volume(), 0);
    director->Stop();
    EXPECT_FLOAT_EQ(speaker->volume(), 0.7f) << "never left silent";
}

}  // namespace
}  // namespace RAZoro::Timeline
