// A video player as scripts watch it: read-only, nil-safe through IsNull once its clip is torn down,
// and following the gate from unprepared to playing in step.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/timeline/Playables.h"
#include "game/timeline/VideoTrack.h"
#include "tests/lua/LuaTestSupport.h"

namespace {

class VideoLua : public luatest::LuaFixture {
protected:
    engine::LogCapture log;
};

TEST_F(VideoLua, ScriptsWatchThePlayerThroughTheGateAndCannotSteerIt) {
    auto* cam = engine::GameObject::Create("Cam");
    cam->setTag("MainCamera");
    cam->AddComponent<engine::Camera>();
    auto* stage = engine::GameObject::Create("Stage");
    auto* director = stage->AddComponent<engine::PlayableDirector>();
    director->playOnAwake = false;
    auto t = engine::TimelineJson::Parse(
        R"({"tracks": [{"type": "VideoTrack", "clips": [{"start": 0, "duration": 4,
        "asset": {"videoClip": {"name": "intro", "length": 4, "frameRate": 4}}}]}]})");
    ASSERT_TRUE(t);
    director->Play(t);
    lua.DoString(
        R"lua(video = GameObject.Find("Stage").transform:Find("Timeline Video Player").gameObject:GetComponent(VideoPlayer))lua");
    EXPECT_EQ(eval("video.isPrepared, video.isPlaying, video.frame, video.playbackSpeed"),
              "false,false,-1,1.0");
    for (int i = 0; i < 4; ++i) player.tick();  // prepared, first frame, the gate opens
    EXPECT_EQ(eval("video.isPrepared, video.isPlaying"), "true,true");
    player.tick();
    player.tick();
    // One frame (0.25 s) behind the timeline, at four frames a second.
    const double vt = std::stod(eval("video.time"));
    EXPECT_DOUBLE_EQ(vt, director->time() - 0.25);
    EXPECT_EQ(eval("video.frame"), std::to_string(static_cast<int>(vt * 4)));
    EXPECT_NE(eval("select(2, pcall(function() video.time = 3 end))"), "nil") << "read only";
    director->Stop();
    player.tick();
    EXPECT_EQ(eval("IsNull(video)"), "true") << "the player goes with its clip";
}

}  // namespace
