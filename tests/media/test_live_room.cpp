// The live-room viewer on the real-time rooms stand-in, and the YUV surfaces that show the host's
// video: texture formats and cut factors, fitting, decoding, joins, tokens, the host filter, audio
// retries, and the scripts' side from a real Lua state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "client/core/app/ClientServices.h"
#include "client/core/app/DOZuvora.h"
#include "client/core/log/DIDid.h"
#include "client/core/lua/LuaScriptManager.h"
#include "client/services/media/RTCManager.h"
#include "client/services/media/YUVPlayer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/lua/LuaState.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIToolkit.h"
#include "platform/RealtimeRooms.h"

namespace ROZazuvi {
namespace {

namespace rtc = platform::rtc;

// Error and info lines of the engine log while it lives.
class LogLines {
public:
    // The handler captures this, so the registration must not outlive the object; the id kept here
    // is what the destructor hands back to end it.
    LogLines() {
        id_ = engine::Debug::addMessageHandler(
            [this](std::string_view text, std::string_view trace, engine::LogType) {
                lines.push_back(std::string(text) + "\n" + std::string(trace));
            });
    }
    ~LogLines() { engine::Debug::removeMessageHandler(id_); }
    // Counts lines, not occurrences: a line holding the text twice adds 1. The stack trace is
    // stored with the message, so a match inside the trace counts too.
    int count(const std::string& part) const {
        int n = 0;
        for (const auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
    std::vector<std::string> lines;

private:
    int id_ = 0;
};

// A surface on a scene object with a mesh renderer whose material runs the YUV kernel.
YUVMeshPlayer* meshSurface() {
    // The renderer and its material are in place before the surface component is added, because a
    // surface that finds no renderer logs an error and shows nothing. Callers tick the player once
    // before they send a frame.
    auto* go = engine::GameObject::Create("surface");
    go->AddComponent<engine::MeshRenderer>()->setSharedMaterials({static_cast<engine::Material*>(
        engine::Object::Adopt(std::make_unique<engine::Material>(kYUVShader)))});
    return go->AddComponent<YUVMeshPlayer>();
}

// A frame of one colour: each plane filled with its value, padding with 0.
rtc::VideoFrame flatFrame(int w, int h, std::array<int, 3> strides, uint8_t y, uint8_t u, uint8_t v) {
    // Strides are bytes per row and must be at least the plane's width. With less, a row would
    // spill into the next one and the last row would be written past the end of the buffer.
    rtc::VideoFrame f;
    f.Width = w;
    f.Height = h;
    f.PlaneLineSize = strides;
    const uint8_t value[3] = {y, u, v};
    for (int p = 0; p < 3; ++p) {
        // Chroma planes are halved in both directions and rounded up, so an odd size keeps its
        // last row or column: 361 luma rows need 181 chroma rows, where plain division would give
        // 180.
        const int rows = p == 0 ? h : (h + 1) / 2, width = p == 0 ? w : (w + 1) / 2;
        f.PlaneData[p].assign(static_cast<std::size_t>(strides[p]) * rows, 0);
        for (int r = 0; r < rows; ++r)
            for (int x = 0; x < width; ++x)
                f.PlaneData[p][static_cast<std::size_t>(r) * strides[p] + x] = value[p];
    }
    return f;
}

// The surface's material drawn into a w x h image.
std::vector<float> draw(YUVSurface& surface, int w, int h, unsigned threads = 0) {
    // The 4 x 4 source only gives the blit something to read from; the picture comes from the YUV
    // textures bound to the surface's material. The result holds four floats per pixel, which is
    // why the callers step by 4.
    engine::RenderTexture src(4, 4, 0), out(w, h, 0);
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns a vector.
    EXPECT_TRUE(src.Create() && out.Create());
    engine::ScriptableRenderContext ctx;
    // The tests pass 1 for a single thread and 0 for the pool.
    ctx.threads = threads;
    engine::CommandBuffer cmd;
    cmd.Blit(&src, &out, surface.renderMaterial.get(), 0);
    ctx.ExecuteCommandBuffer(cmd);
    return out.pixels();
}

class YUVSurfaces : public ::testing::Test {
protected:
    // A fixed step of 0.02 makes timing depend on the number of ticks and not on the speed of the
    // machine.
    engine::Player player{engine::Player::Options::fixed(0.02)};
};

// A texture is as wide as the plane's stride, padding included, and the cut factor is the share of
// that width the picture fills. For the padded case, luma gives 640 / 704 = 0.90909 and chroma 320
// / 352, the same value. Tight strides give 1.
TEST_F(YUVSurfaces, TexturesAndCutFactorsFollowTheFrameFormat) {
    struct Case {
        const char* what;
        int w, h;
        std::array<int, 3> strides;
        int texY, texUV, rowsUV;
        float cutY, cutUV;
    };
    const Case cases[] = {
        {"tight strides", 640, 360, {640, 320, 320}, 640, 320, 180, 1, 1},
        {"padded strides", 640, 360, {704, 352, 352}, 704, 352, 180, 0.9090909f, 0.9090909f},
        {"odd height", 640, 361, {640, 320, 320}, 640, 320, 181, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        YUVMeshPlayer* s = meshSurface();
        player.tick();
        s->SetYUVFrame(flatFrame(c.w, c.h, c.strides, 126, 128, 128));
        ASSERT_TRUE(s->textureY && s->textureU && s->textureV);
        EXPECT_EQ(s->textureY->width, c.texY);
        EXPECT_EQ(s->textureY->height, c.h);
        EXPECT_EQ(s->textureU->width, c.texUV);
        EXPECT_EQ(s->textureU->height, c.rowsUV);
        EXPECT_EQ(s->textureV->height, c.rowsUV);
        EXPECT_EQ(s->textureY->format(), engine::TextureFormat::Alpha8);
        EXPECT_NEAR(s->yCutPercent, c.cutY, 1e-6f);
        EXPECT_NEAR(s->uCutPercent, c.cutUV, 1e-6f);
        EXPECT_NEAR(s->vCutPercent, c.cutUV, 1e-6f);
        // The fields alone do not prove that the shader sees them, so the material's own texture
        // and factor are read back as well.
        EXPECT_EQ(s->renderMaterial->GetTexture("_YTex"), s->textureY.get());
        EXPECT_FLOAT_EQ(s->renderMaterial->GetFloat("_UCutPercent"), s->uCutPercent);
        EXPECT_EQ(s->textureY->applyCount(), 1);
        // Each case starts from a new surface, so the single apply counted above belongs to that
        // case's one frame.
        engine::Object::DestroyImmediate(s->gameObject());
    }
}

// Separates building textures from uploading into them. A second frame of the same format must
// keep the same texture object and only raise its apply count from 1 to 2.
TEST_F(YUVSurfaces, TexturesAreMadeOnlyWhenTheFormatChanges) {
    YUVMeshPlayer* s = meshSurface();
    player.tick();
    const auto frame = flatFrame(64, 36, {64, 32, 32}, 100, 120, 130);
    s->SetYUVFrame(frame);
    engine::Texture2D* first = s->textureY.get();
    s->SetYUVFrame(frame);
    EXPECT_EQ(s->textureBuilds(), 1);
    EXPECT_EQ(s->textureY.get(), first);
    EXPECT_EQ(first->applyCount(), 2);
    s->SetYUVFrame(flatFrame(64, 36, {96, 48, 48}, 100, 120, 130));  // same size, new stride
    EXPECT_EQ(s->textureBuilds(), 2);
    EXPECT_EQ(s->textureY->width, 96);
    auto rotated = frame;
    rotated.Rotation = 90;
    // Compared with the frame just before it, this one goes back from stride 96 to 64 and also
    // carries a rotation of 90, which makes the third build.
    s->SetYUVFrame(rotated);
    EXPECT_EQ(s->textureBuilds(), 3);
}

TEST_F(YUVSurfaces, BadFramesAreDroppedAndTheLastPictureStays) {
    YUVMeshPlayer* s = meshSurface();
    player.tick();
    s->SetYUVFrame(flatFrame(64, 36, {64, 32, 32}, 100, 120, 130));
    engine::Texture2D* y = s->textureY.get();
    struct Case {
        const char* what;
        rtc::VideoFrame frame;
    };
    // 37 luma rows need (37 + 1) / 2 = 19 chroma rows of 32 bytes, 608 in all. The V plane is cut
    // to 18 rows, 576 bytes, while the Y and U planes stay whole, so the check has to cover the
    // third plane too.
    auto shortChroma = flatFrame(64, 37, {64, 32, 32}, 1, 2, 3);
    shortChroma.PlaneData[2].resize(32 * 18);  // 19 rows needed for an odd height
    // Only the declared stride changes. The buffer still holds 64 * 36 = 2304 bytes, more than the
    // 60 * 36 = 2160 the stride asks for, so a check of length alone would let this frame through.
    auto narrow = flatFrame(64, 36, {64, 32, 32}, 1, 2, 3);
    narrow.PlaneLineSize[0] = 60;  // below the width
    auto shortLuma = flatFrame(64, 36, {64, 32, 32}, 1, 2, 3);
    shortLuma.PlaneData[0].pop_back();
    const Case cases[] = {{"chroma of an odd height one row short", shortChroma},
                          {"stride below the width", narrow},
                          {"luma one byte short", shortLuma},
                          {"no size", rtc::VideoFrame{}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The listener is made anew for each case, so exactly one "dropped" line has to come from
        // this frame.
        LogLines log;
        s->SetYUVFrame(c.frame);
        EXPECT_EQ(log.count("dropped"), 1);
        EXPECT_EQ(s->textureY.get(), y);
        EXPECT_EQ(s->textureBuilds(), 1);
        // The bad frames with data carry a luma of 1, so a first pixel of 100 shows that nothing
        // was copied before the frame was refused.
        EXPECT_EQ(y->pixels()[0], 100) << "the last picture stays";
    }
}

TEST_F(YUVSurfaces, PatchesDecodeWithinOneStepAndPaddingNeverShows) {
    struct Case {
        const char* what;
        uint8_t y, u, v;
        float r, g, b;
    };
    // BT.601 limited range: grey, red and blue as an encoder writes them.
    const Case cases[] = {
        {"grey", 126, 128, 128, 128 / 255.0f, 128 / 255.0f, 128 / 255.0f},
        {"red", 81, 90, 240, 1, 0, 0},
        {"blue", 41, 240, 110, 0, 0, 1},
    };
    // Limited-range luma runs from 16 to 235, so grey 126 becomes (126 - 16) * 255 / 219, about
    // 128. For red, 1.164 * (81 - 16) + 1.596 * (240 - 128) is about 254, while green and blue
    // land just below 0 and clamp there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        YUVMeshPlayer* s = meshSurface();
        player.tick();
        // Wide padding of zeros (which would decode green) right of the picture.
        s->SetYUVFrame(flatFrame(40, 20, {64, 32, 32}, c.y, c.u, c.v));
        // The output has the size of the visible picture, 40 of the 64 texture columns, so the
        // loop also checks the right-hand edge, where sampling too far would blend in the zero
        // padding.
        const auto px = draw(*s, 40, 20);
        for (std::size_t i = 0; i < px.size(); i += 4) {
            ASSERT_NEAR(px[i], c.r, 1.5f / 255) << "pixel " << i / 4;
            ASSERT_NEAR(px[i + 1], c.g, 1.5f / 255) << "pixel " << i / 4;
            ASSERT_NEAR(px[i + 2], c.b, 1.5f / 255) << "pixel " << i / 4;
        }
        engine::Object::DestroyImmediate(s->gameObject());
    }
    // The moving test pattern gives the same bits on one thread and on the pool.
    YUVMeshPlayer* s = meshSurface();
    player.tick();
    // Odd sizes give chroma planes of 49 x 28 inside padded strides. The two images are compared
    // for exact equality, without a tolerance, so splitting the work among threads must not alter
    // a single value.
    s->SetYUVFrame(rtc::makeTestPattern(97, 55, {128, 64, 64}, 0, 3));
    EXPECT_EQ(draw(*s, 97, 55, 1), draw(*s, 97, 55, 0));
}

// The picture is scaled by the smaller ratio to fit a 1000 x 500 box. Upright, 640 x 360 is
// limited by height: 500 / 360 = 1.3889, giving 888.89 x 500. Turned by 90 or 270 it stands 640
// high, so the scale is 500 / 640 = 0.78125. The rectangle's size is set as it is before turning,
// hence 500 x 281.25.
TEST_F(YUVSurfaces, TheRawImageSurfaceFitsAndTurnsItsRectangle) {
    struct Case {
        int rotation;
        float w, h, z;
    };
    const Case cases[] = {{0, 888.8889f, 500, 0},
                          {90, 500, 281.25f, -90},
                          {180, 888.8889f, 500, -180},
                          {270, 500, 281.25f, -270}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        auto* go = engine::GameObject::Create("raw");
        go->AddComponent<engine::ui::RectTransform>()->setSizeDelta({1000, 500});
        go->AddComponent<engine::ui::RawImage>();
        auto* s = go->AddComponent<YUVPlayer>();
        player.tick();
        auto frame = flatFrame(640, 360, {640, 320, 320}, 126, 128, 128);
        frame.Rotation = c.rotation;
        s->SetYUVFrame(frame);
        auto* rect = go->GetComponent<engine::ui::RectTransform>();
        EXPECT_NEAR(rect->sizeDelta().x, c.w, 0.01f);
        EXPECT_NEAR(rect->sizeDelta().y, c.h, 0.01f);
        const float z = go->transform()->localEulerAngles().z;
        // The same turn can be reported as -90 or 270. The remainder by 360 treats them as equal:
        // 270 - (-90) = 360 leaves 0.
        EXPECT_NEAR(std::remainder(z - c.z, 360.0f), 0, 0.01f);
        EXPECT_NE(s->rawImage->material(), nullptr);
        // Reset has to undo everything a frame set up: textures, video size, rotation and
        // visibility. Otherwise the next stream would start with the old picture or its turn.
        s->Reset();
        EXPECT_FALSE(go->activeSelf()) << "hidden until the next texture set";
        EXPECT_FALSE(s->textureY);
        EXPECT_EQ(s->_VideoWidth, 0);
        EXPECT_NEAR(go->transform()->localEulerAngles().z, 0, 0.01f);
        engine::Object::DestroyImmediate(go);
    }
}

TEST_F(YUVSurfaces, ASurfaceWithoutRendererSaysSoAndShowsNothing) {
    LogLines log;
    auto* s = engine::GameObject::Create("bare")->AddComponent<YUVMeshPlayer>();
    player.tick();
    EXPECT_EQ(log.count("请设置渲染对象"), 1);
    // The frame itself is valid, so the missing texture can only be due to the missing renderer.
    s->SetYUVFrame(flatFrame(64, 36, {64, 32, 32}, 1, 2, 3));
    EXPECT_FALSE(s->textureY);
}

// --- the viewer ---

const char* const kScripts = R"(
calls = {}
local function note(s) calls[#calls + 1] = s end
LiveRtcSubToken = { LiveSubTokenReq = function() note("token?") end }
LCriAudioMgr = { MuteMusicForHostScreen = function(m) note("screen music " .. tostring(m)) end }
function Calls() local s = table.concat(calls, " | "); calls = {}; return s end
)";

class LiveRoom : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.02)};

    LiveRoom() {
        // Replaced by a function that does nothing before DOZuvora is added and the first ticks
        // run.
        ClientServices::current().ShowPrivace = [](auto, auto) {};
        engine::GameObject::Create("root")->AddComponent<DOZuvora>();
        lua().Init();
        for (int i = 0; i < 5; ++i) player.tick();
        // The script stubs are loaded after Lua's Init and the start-up ticks, so they replace
        // whatever those steps may have put under the same global names.
        lua().LuaState()->DoString(kScripts, "live");
        DIDid::ToggleLog(true);
    }
    ~LiveRoom() override {
        if (RTCManager::HasInstance()) engine::Object::DestroyImmediate(RTCManager::Instance()->gameObject());
        LuaScriptManager::DestroyInstance();
        ClientServices::reset();
        rtc::RtcEngine::setScript({});
    }
    static LuaScriptManager& lua() { return LuaScriptManager::Instance(); }
    static RTCManager& rtcm() { return *RTCManager::Instance(); }
    // Calls returns the noted calls joined by " | " and empties the list, so each check covers
    // just what happened since the previous one.
    std::string scriptCalls() { return lua().Invoke<std::string>("Calls"); }
    void run(double seconds) {
        // The small margin absorbs rounding in the summed steps; without it a time that falls a
        // hair short of the end would cost one more tick.
        const double end = engine::Time::unscaledTimeAsDouble() + seconds;
        while (engine::Time::unscaledTimeAsDouble() < end - 1e-9) player.tick();
    }
    // Matches at the start of the line only, so "subscribe" does not pick up "unsubscribe" calls.
    // Without an engine the list is empty.
    static std::vector<std::string> sdkCalls(const std::string& prefix) {
        std::vector<std::string> out;
        if (auto* e = rtcm().rtcEngine())
            for (const auto& c : e->calls())
                if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
    // Each use starts from a default script and replaces the whole previous one, so fields that
    // edit leaves alone have their defaults. Tests call it before they join.
    static void script(const std::function<void(rtc::RoomsScript&)>& edit) {
        rtc::RoomsScript s;
        edit(s);
        rtc::RtcEngine::setScript(s);
    }
};

TEST_F(LiveRoom, AJoinWaitsForItsTokenAndFindsTheHost) {
    rtcm().SetToken("early");  // before any join: ignored
    EXPECT_FALSE(rtcm().hasToken());
    rtcm().JoinChannel(7, "8801");
    EXPECT_EQ(rtcm().mUserId, "7");
    EXPECT_TRUE(rtcm().mWaitingTokenToJoin);
    EXPECT_EQ(rtcm().rtcRoom(), nullptr);
    EXPECT_EQ(scriptCalls(), "") << "JoinChannel does not ask for a token itself";

    rtcm().SetToken("tok-1");
    ASSERT_NE(rtcm().rtcRoom(), nullptr);
    EXPECT_EQ(rtcm().mHostUserId, "host8801");
    // The viewer enters unseen and with automatic audio subscription off, so the manager decides
    // when to subscribe; muting and retrying depend on that.
    EXPECT_FALSE(rtcm().rtcRoom()->visible());
    EXPECT_FALSE(rtcm().rtcRoom()->config().autoSubscribeAudio);
    EXPECT_EQ(sdkCalls("join"), std::vector<std::string>{"join 8801 7 -> 0"});
    EXPECT_TRUE(rtcm().rtcEngine()->externalSources());
    EXPECT_EQ(rtcm().rtcEngine()->appId(), "3e7f05d1c2b4a96e8d0f7c15");

    rtcm().SetToken("tok-2");  // in the room: a renewal
    EXPECT_EQ(sdkCalls("update token"), std::vector<std::string>{"update token 8801"});
    EXPECT_EQ(rtcm().rtcRoom()->token(), "tok-2");

    run(0.5);  // the host joins after 0.2 s and publishes both
    EXPECT_TRUE(rtcm().mAudioPublished);
    EXPECT_TRUE(rtcm()._remoteAudioSubscribed);
    EXPECT_EQ(sdkCalls("video sink"), std::vector<std::string>{"video sink 8801 host8801"});
}

TEST_F(LiveRoom, JoinResultsMinusTwoIsAcceptedMinusOneAsksForANewToken) {
    // The results are used up one per join: -2 for the first room, -1 for the first try at the
    // second room, and 0 for the try after it.
    script([](auto& s) { s.joinResults = {-2, -1, 0}; });
    rtcm().JoinChannel(7, "8801");
    rtcm().SetToken("a");
    EXPECT_NE(rtcm().rtcRoom(), nullptr);
    rtcm().LeaveChannel();

    LogLines log;
    rtcm().JoinChannel(8, "8802");
    rtcm().SetToken("b");  // refused with -1
    EXPECT_EQ(rtcm().rtcRoom(), nullptr);
    EXPECT_TRUE(rtcm().mWaitingTokenToJoin);
    EXPECT_EQ(scriptCalls(), "token?");
    EXPECT_EQ(log.count("tok"), 0) << "tokens are never logged";
    // A new token is enough. The refused join keeps its room and user and goes back to waiting, so
    // JoinChannel is not called again.
    rtcm().SetToken("c");
    EXPECT_NE(rtcm().rtcRoom(), nullptr);
    EXPECT_EQ(sdkCalls("join").back(), "join 8802 8 -> 0");
}

TEST_F(LiveRoom, FailedSubscriptionsAreRetriedAfterTwoFourSixEightAndEightSeconds) {
    script([](auto& s) {
        s.publish = rtc::MediaType::Audio;
        // Six failures mean that the seventh attempt succeeds. The waits grow by 2 s up to a
        // ceiling of 8 s and add up to 36 s, which fits in the loop's limit of 40.
        s.subscribeFailures = 6;
        s.hostJoinAfter = 0;
    });
    rtcm().JoinChannel(7, "8801");
    rtcm().SetToken("t");
    std::vector<double> at;
    std::size_t seen = 0;
    const double start = engine::Time::unscaledTimeAsDouble();
    while (engine::Time::unscaledTimeAsDouble() - start < 40 && at.size() < 7) {
        player.tick();
        // The call list only grows, so seen marks how many entries already have a time. New ones
        // get the time of the tick in which they appear, and the 0.05 s tolerance covers that
        // coarseness.
        auto subs = sdkCalls("subscribe Audio");
        for (; seen < subs.size(); ++seen) at.push_back(engine::Time::unscaledTimeAsDouble());
    }
    ASSERT_EQ(at.size(), 7u);
    const double expected[] = {2, 4, 6, 8, 8, 8};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(at[i + 1] - at[i], expected[i], 0.05) << "retry " << i + 1;
    // The seventh call has only just been made when the loop ends; its success needs a few more
    // ticks to arrive.
    run(0.1);
    EXPECT_TRUE(rtcm()._remoteAudioSubscribed);
    EXPECT_EQ(rtcm()._hostAudioSubscribeAttemptCount, 0) << "a success resets the count";
}

TEST_F(LiveRoom, EventsFromOtherUsersAreFilteredWithTheHostChecksTexts) {
    // The scripted host stays out of the way, and the events below are raised by hand on the room.
    script([](auto& s) { s.hostJoinAfter = -1; });
    rtcm().JoinChannel(7, "8801");
    rtcm().SetToken("t");
    run(0.1);
    auto& ev = rtcm().rtcRoom()->events;
    LogLines log;
    // The expected host id is "host" followed by the room id. An event from anyone else is logged
    // with both ids and must not change the published flags checked at the end.
    ev.onUserPublishStream("8801", "someone", rtc::MediaType::Both);
    EXPECT_EQ(
        log.count("[RTCManager] OnUserPublishStream unexpected host userID, expected: host8801, actual: "
                  "someone, room: 8801"),
        1);
    // An empty user id has a message of its own and is not reported as an unexpected host.
    ev.onUserPublishScreen("8801", "", rtc::MediaType::Audio);
    EXPECT_EQ(log.count("[RTCManager] OnUserPublishScreenEvent empty host userID, room: 8801"), 1);
    // The user is the right host here, so only the room id can cause the event to be ignored. The
    // total of two lines shows that it adds none.
    ev.onVideoStreamBanned("other-room", "host8801", true);
    EXPECT_EQ(log.lines.size(), 2u) << "another room is ignored quietly";
    EXPECT_FALSE(rtcm().mAudioPublished);
    EXPECT_FALSE(rtcm().mScreenAudioPublished);
}

TEST_F(LiveRoom, MuteBackgroundAndLeaveBringTheAudioBackToIdle) {
    script([](auto& s) {
        s.hostJoinAfter = 0;
        s.screenAudio = true;
    });
    // Muting works without a room and is remembered, so the join that follows must not subscribe
    // although the host publishes both voice and screen audio.
    rtcm().MuteRemoteAudio(true);
    rtcm().JoinChannel(7, "8801");
    rtcm().SetToken("t");
    run(1);
    EXPECT_TRUE(sdkCalls("subscribe").empty()) << "muted before the join";
    rtcm().MuteRemoteAudio(false);
    run(0.1);
    EXPECT_TRUE(rtcm()._remoteAudioSubscribed);
    EXPECT_TRUE(rtcm()._remoteScreenAudioSubscribed);
    // Hearing the host's screen audio mutes the game's music; losing it, by a pause or by leaving,
    // turns the music back on.
    EXPECT_EQ(scriptCalls(), "screen music true");

    rtcm().onApplicationPause(true);
    EXPECT_FALSE(rtcm()._remoteAudioSubscribed);
    EXPECT_EQ(scriptCalls(), "screen music false");
    // One call for the host's audio and one for the screen audio.
    EXPECT_EQ(sdkCalls("unsubscribe").size(), 2u);
    rtcm().onApplicationPause(false);
    // Read before the next tick: coming back starts an attempt at once, and it is counted before
    // its result is known.
    EXPECT_EQ(rtcm()._hostAudioSubscribeAttemptCount, 1);
    run(0.1);
    EXPECT_TRUE(rtcm()._remoteScreenAudioSubscribed);
    // Throws away the notes made on resuming, so the next check sees only what leaving caused.
    scriptCalls();

    rtcm().LeaveChannel();
    EXPECT_EQ(scriptCalls(), "screen music false");
    EXPECT_EQ(rtcm().rtcRoom(), nullptr);
    // Leaving clears the mute along with the host id, so a mute does not carry over into the next
    // room.
    EXPECT_FALSE(rtcm().mAudioMuted);
    EXPECT_EQ(rtcm().mHostUserId, "");
    EXPECT_NE(rtcm().rtcEngine(), nullptr) << "the engine stays for the next join";
}

TEST_F(LiveRoom, AReleasedEngineIsNeverMadeAgain) {
    rtcm().JoinChannel(7, "8801");
    rtcm().SetToken("t");
    // Quitting sets a lasting released flag. The later join and token run through the same calls
    // as before but must leave engine and room null.
    rtcm().onApplicationQuit();
    EXPECT_TRUE(rtcm()._rtcReleased);
    EXPECT_EQ(rtcm().rtcEngine(), nullptr);
    // Informational lines go to the quiet info channel; what shows is that nothing is made.
    rtcm().JoinChannel(7, "8801");
    rtcm().SetToken("t2");
    EXPECT_EQ(rtcm().rtcEngine(), nullptr);
    EXPECT_EQ(rtcm().rtcRoom(), nullptr);
    EXPECT_FALSE(rtcm()._rtcInitialized);
}

TEST_F(LiveRoom, AScriptJoinsAndSeesTheHostsVideo) {
    script([](auto& s) {
        s.hostJoinAfter = 0.1;
        s.videoFrameRate = 10;
        s.videoStrides = {704, 352, 352};
    });
    lua().LuaState()->DoString(R"(
        seen = { available = 0, lost = 0, sizes = {} }
        image = GImage.New()
        RTCManager.Instance:SetupRemoteView(image,
            function(ok) if ok then seen.available = seen.available + 1 else seen.lost = seen.lost + 1 end end,
            function(w, h) seen.sizes[#seen.sizes + 1] = w .. "x" .. h end)
        function LiveRtcSubToken.LiveSubTokenReq() RTCManager.Instance:SetToken("from-script") end
        RTCManager.Instance:JoinChannel(7, "8801")
        RTCManager.Instance:SetToken("first")
        function Seen() return seen.available .. " " .. seen.lost .. " " .. table.concat(seen.sizes, ",") end
    )",
                               "join");
    // The host joins after 0.1 s and sends 10 frames a second, which leaves room for about nine
    // frames in this second. The check asks for at least 8, so that a frame at either end does not
    // matter.
    run(1.0);
    // Frames every 0.1 s from the host's join: each shown frame reports the video, the size once.
    const std::string seen = lua().Invoke<std::string>("Seen");
    // Seen gives "available lost sizes". Cutting at the first space leaves the parts that are
    // exact: one call with false, and the visible size once, 640x360 and not the stride of 704.
    // The varying first number is read by stoi, which stops at the space.
    EXPECT_EQ(seen.substr(seen.find(' ')), " 1 640x360") << seen;
    EXPECT_GE(std::stoi(seen), 8);
    auto* surface = rtcm()._yuvPlayer.get();
    ASSERT_NE(surface, nullptr);
    EXPECT_NEAR(surface->yCutPercent, 640.0f / 704, 1e-6f);

    // Bad input from scripts.
    LogLines log;
    // A nil image is logged and does not raise a script error; one would escape this DoString and
    // fail the test.
    lua().LuaState()->DoString(R"(RTCManager.Instance:SetupRemoteView(nil, nil, nil))", "bad");
    EXPECT_EQ(log.count("[RTCManager] SetupRemoteView gImage is null"), 1);
    // One value below zero, one just past the largest unsigned 32-bit number (4294967295), and one
    // with a fraction. Each must raise an error that names the method; if none is raised, error
    // stays empty and the check fails.
    for (const char* uid : {"-1", "4294967296", "1.5"}) {
        const std::string code = std::string("RTCManager.Instance:JoinChannel(") + uid + ", '1')";
        std::string error;
        try {
            lua().LuaState()->DoString(code, "uid");
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_NE(error.find("JoinChannel"), std::string::npos) << uid << ": " << error;
    }
}

}  // namespace
}  // namespace ROZazuvi
