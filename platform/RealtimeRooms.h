#pragma once
// Stand-in for the real-time audio and video SDK: an engine, rooms joined with a token, a remote
// host whose behaviour the platform settings script (when it joins, what it publishes, which
// subscriptions fail, bans, a leave), and its video as moving I420 test frames. Everything is
// delivered on the main thread, from a pump behaviour the engine makes on its first use.
//
//   auto engine = platform::rtc::RtcEngine::Create(appId, {});
//   auto room = engine->CreateRoom("8801");
//   room->events.onUserJoined = [](auto& room, auto& user, auto&, int) { ... };
//   room->JoinRoom(token, "7", "", platform::rtc::RoomConfig{});
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::rtc {

enum class MediaType { Audio = 1, Video = 2, Both = 3 };
const char* mediaTypeName(MediaType type);

enum class StreamIndex { Main = 0, Screen = 1 };

// A decoded frame in I420 form: a full-size luma plane and two chroma planes, each row padded to its
// stride ("line size").
struct VideoFrame {
    int Width = 0, Height = 0;
    int Rotation = 0;  // 0, 90, 180 or 270
    std::array<std::vector<uint8_t>, 3> PlaneData;
    std::array<int, 3> PlaneLineSize{0, 0, 0};
};

// A moving test pattern: luma bands that move with `frameIndex`, chroma in quadrants.
VideoFrame makeTestPattern(int width, int height, std::array<int, 3> strides, int rotation, int frameIndex);

struct RoomConfig {
    enum class Profile { Communication, LiveBroadcasting };
    Profile profile = Profile::LiveBroadcasting;
    bool autoPublish = false;
    bool autoSubscribeAudio = false;
    bool autoSubscribeVideo = true;
    int preferredWidth = 640, preferredHeight = 360, preferredFrameRate = 30;
};

struct SubscribeConfig {
    bool isScreen = false;
    bool subVideo = false;
    bool subAudio = false;
};

// How the stand-in's host and service behave.
struct RoomsScript {
    // Made out of line: GCC 12 otherwise warns that the list of a defaulted temporary may be unset.
    RoomsScript();
    // Results of successive joins (0 or -2: accepted); the last one repeats. Empty: always 0.
    std::vector<int> joinResults;
    bool createRoomFails = false;
    // Seconds after the viewer's join that the host joins; negative: the host never comes.
    double hostJoinAfter = 0.2;
    // What the host publishes when it joins ("none": nothing).
    std::optional<MediaType> publish = MediaType::Both;
    bool screenAudio = false;
    // The first N audio subscriptions (main or screen) fail with state 1.
    int subscribeFailures = 0;
    // Seconds after the host joined that its video is banned / it leaves / the token will expire.
    std::optional<double> bannedAfter, hostLeaveAfter, tokenWillExpireAfter;
    // The host's video.
    int videoWidth = 640, videoHeight = 360;
    std::array<int, 3> videoStrides{640, 320, 320};
    int videoRotation = 0;
    double videoFrameRate = 15;
};

class RtcRoom;

struct RoomEvents {
    std::function<void(const std::string& room, const std::string& user, const std::string& extra,
                       int elapsed)>
        onUserJoined;
    std::function<void(const std::string& room, const std::string& user, int reason)> onUserLeave;
    std::function<void(const std::string& room, const std::string& stats)> onLeaveRoom;
    std::function<void(const std::string& room)> onTokenWillExpire;
    std::function<void(const std::string& room, const std::string& user, int state, const std::string& extra)>
        onRoomStateChanged;
    std::function<void(const std::string& room, const std::string& user, MediaType type)> onUserPublishStream;
    std::function<void(const std::string& room, const std::string& user, MediaType type)> onUserPublishScreen;
    std::function<void(const std::string& room, const std::string& user, MediaType type, int reason)>
        onUserUnpublishStream;
    std::function<void(const std::string& room, const std::string& user, MediaType type, int reason)>
        onUserUnpublishScreen;
    std::function<void(const std::string& room, int state, const std::string& user, const SubscribeConfig&)>
        onStreamSubscribed;
    std::function<void(const std::string& room, const std::string& user, int state, const std::string& extra)>
        onStreamStateChanged;
    std::function<void(const std::string& room, const std::string& user, bool banned)> onVideoStreamBanned;
};

struct EngineEvents {
    std::function<void(int code)> onError;
    std::function<void(int state)> onConnectionStateChanged;
    std::function<void(const std::string& room, const std::string& user, StreamIndex index)>
        onFirstRemoteAudioFrame;
    // The handler reports whether it took the frame.
    std::function<bool(const std::string& room, const std::string& user, StreamIndex index,
                       const VideoFrame&)>
        onRemoteVideoFrame;
};

class RtcEngine;

class RtcRoom {
public:
    ~RtcRoom();
    const std::string& roomId() const { return id_; }
    RoomEvents events;

    void SetUserVisibility(bool visible) { visible_ = visible; }
    // 0 or -2: accepted; the host then follows its script.
    int JoinRoom(const std::string& token, const std::string& userId, const std::string& extraInfo,
                 const RoomConfig& config);
    void UpdateToken(const std::string& token);
    void SubscribeStream(const std::string& user, MediaType type);
    void UnsubscribeStream(const std::string& user, MediaType type);
    void SubscribeScreen(const std::string& user, MediaType type);
    void UnsubscribeScreen(const std::string& user, MediaType type);
    void LeaveRoom();
    // Stops every event of the room; the object may then be dropped.
    void Destroy();

    bool joined() const { return joined_; }
    bool visible() const { return visible_; }
    const std::string& token() const { return token_; }
    const RoomConfig& config() const { return config_; }

private:
    friend class RtcEngine;
    RtcRoom(RtcEngine* engine, std::string id) : engine_(engine), id_(std::move(id)) {}
    RtcEngine* engine_;
    std::string id_, token_, userId_;
    RoomConfig config_;
    bool visible_ = true, joined_ = false, destroyed_ = false;
};

class RtcEngine {
public:
    // The service's script comes from the installed platform settings (defaults without).
    static std::unique_ptr<RtcEngine> Create(const std::string& appId,
                                             const std::map<std::string, std::string>& extra);
    ~RtcEngine();

    EngineEvents events;
    void SetVideoSourceExternal() { externalVideo_ = true; }
    void SetAudioSourceExternal() { externalAudio_ = true; }
    // Null when the service refuses the room.
    std::unique_ptr<RtcRoom> CreateRoom(const std::string& roomId);
    // Sends the user's main video of that room to `events.onRemoteVideoFrame`.
    void SetRemoteVideoSink(const std::string& room, const std::string& user);
    void Release();

    const std::string& appId() const { return appId_; }
    bool released() const { return released_; }
    bool externalSources() const { return externalVideo_ && externalAudio_; }

    // What the SDK was asked, in order, for tests ("join 8801 7", "subscribe audio host8801", ...).
    const std::vector<std::string>& calls() const { return calls_; }

    // The installed script (tests set it; fishclient installs the platform settings' one).
    static void setScript(const RoomsScript& script);
    static RoomsScript script();
    // Advances every engine's rooms to the current unscaled time; the pump calls it each frame.
    static void pumpAll();

private:
    friend class RtcRoom;
    struct Host;
    RtcEngine() = default;
    void pump(double now);
    void onJoined(RtcRoom* room, double now);
    void onSubscribe(RtcRoom* room, bool screen, bool subscribe, const std::string& user);
    void forget(RtcRoom* room);

    std::string appId_;
    bool externalVideo_ = false, externalAudio_ = false, released_ = false;
    int joinCount_ = 0, subscribeCount_ = 0;
    std::vector<std::string> calls_;
    std::vector<std::unique_ptr<Host>> hosts_;
    RoomsScript script_;
};

}  // namespace platform::rtc
