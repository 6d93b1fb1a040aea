/*
 * Drives one real-time room and the two audio subscriptions of its host, main and screen, which
 * share one set of code through the Stream view and a bool that picks the stream. JoinChannel and
 * SetToken meet in JoinRoomInternal, which needs both a channel and a token, creates the engine on
 * first use and hooks up the room's events. Those events set the published flags and report
 * subscription results, while update retries whatever is publishable but not yet subscribed. Video
 * takes a separate path: engine frames go through OnFrame to the player that SetupRemoteView
 * attached. CleanupRtc is final, because the engine is not created again after it.
 */
#include "client/services/media/RTCManager.h"

#include <fmt/format.h>

#include <algorithm>

#include "client/core/log/DIDid.h"
#include "client/core/lua/LuaScriptManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "platform/StandIns.h"

namespace ROZazuvi {

ENGINE_REGISTER_COMPONENT(RTCManager);

namespace rtc = platform::rtc;

namespace {
constexpr const char* kTag = "[RTCManager] ";

void info(const std::string& text) {
    DIDid::Info(kTag + text);
}
void error(const std::string& text) {
    DIDid::Error(kTag + text);
}
void debug(const std::string& text) {
    DIDid::Debug(kTag + text, false);
}

// Both counts as audio here and as video in hasVideo, so one publish event of type Both runs the
// audio and the video branch of its handler.
bool hasAudio(rtc::MediaType t) {
    return t == rtc::MediaType::Audio || t == rtc::MediaType::Both;
}
bool hasVideo(rtc::MediaType t) {
    return t == rtc::MediaType::Video || t == rtc::MediaType::Both;
}
}  // namespace

// The six fields of one audio stream.
struct RTCManager::Stream {
    // References, not copies: writing through a Stream changes the manager's own members, so a
    // Stream must not outlive the manager.
    bool& published;
    bool& subscribed;
    bool& pending;
    bool& desired;
    float& nextRetry;
    int& attempts;
};

// The braces fill Stream by position. The first four members are all bool&, so swapping two of
// them here would still compile and silently mix up the flags; keep this order equal to the
// declaration.
RTCManager::Stream RTCManager::stream(bool screen) {
    if (screen)
        return {mScreenAudioPublished,
                _remoteScreenAudioSubscribed,
                _remoteScreenAudioSubscribePending,
                _hostScreenAudioSubscribeDesired,
                _hostScreenAudioNextRetryTime,
                _hostScreenAudioSubscribeAttemptCount};
    return {mAudioPublished,
            _remoteAudioSubscribed,
            _remoteAudioSubscribePending,
            _hostAudioSubscribeDesired,
            _hostAudioNextRetryTime,
            _hostAudioSubscribeAttemptCount};
}

RTCManager::~RTCManager() = default;

// Falls back to the value a default-built PlatformSettings carries. It is read when the engine is
// created, so settings installed afterwards do not reach an engine that already exists.
std::string RTCManager::AppId() {
    if (auto settings = platform::installedSettings()) return settings->rooms.appId;
    return platform::PlatformSettings{}.rooms.appId;
}

// Builds the template that SetupRemoteView clones for its image. A material assigned beforehand is
// kept.
void RTCManager::Init() {
    if (!_playerMaterial)
        _playerMaterial = static_cast<engine::Material*>(
            engine::Object::Adopt(std::make_unique<engine::Material>(kYUVShader)));
}

// The room has to survive scene changes, so the object that owns it does too.
void RTCManager::start() {
    engine::Object::DontDestroyOnLoad(gameObject());
}

// Quitting and destruction both end in CleanupRtc, in whichever order they come; the _rtcReleased
// flag turns the second call into a no-op.
void RTCManager::onDestroy() {
    CleanupRtc();
    MonoSingleton<RTCManager>::onDestroy();
}

void RTCManager::onApplicationQuit() {
    CleanupRtc();
    MonoSingleton<RTCManager>::onApplicationQuit();
}

void RTCManager::onApplicationPause(bool paused) {
    // A repeated notice of the same state is dropped, so it neither unsubscribes nor subscribes
    // again.
    if (paused == _inBackground) return;
    // Must be set before the calls below: CanSubscribe reads it, and on resume TrySubscribe would
    // still be refused with the old value.
    _inBackground = paused;
    if (paused) {
        Unsubscribe(false);
        Unsubscribe(true);
    } else {
        TrySubscribe(false);
        TrySubscribe(true);
    }
}

// This poll is what carries out retries: ScheduleRetry only notes a time, and TrySubscribe, called
// here each frame, returns early until that time is reached. It also picks up a stream that became
// subscribable without an event of its own.
void RTCManager::update() {
    for (bool screen : {false, true}) {
        Stream s = stream(screen);
        if (CanSubscribe(screen) && !s.subscribed && !s.pending) TrySubscribe(screen);
    }
}

// --- engine and room ---

bool RTCManager::EnsureRtcInitialized() {
    // Creates the engine once and reuses it for later rooms. It returns false after CleanupRtc, or
    // when creation fails; in the latter case nothing is marked, so the next join tries again.
    if (_rtcInitialized && _rtcVideo) return true;
    if (_rtcReleased) {
        info("RTC engine has already been released");
        return false;
    }
    _rtcVideo = rtc::RtcEngine::Create(AppId(), {});
    if (!_rtcVideo) return false;
    debug("RTC engine created");
    _rtcVideo->SetVideoSourceExternal();
    _rtcVideo->SetAudioSourceExternal();
    auto& ev = _rtcVideo->events;
    ev.onError = [](int code) { error(fmt::format("RTC OnError err: {}", code)); };
    ev.onConnectionStateChanged = [](int state) {
        info(fmt::format("RTC ConnectionStateChanged state: {}", state));
    };
    ev.onFirstRemoteAudioFrame = [this](const std::string& room, const std::string& user,
                                        rtc::StreamIndex index) {
        // Frames of another room or user are not logged. The handler changes no state; the
        // subscribed flag comes from OnSubscribeReport alone.
        if (room != mChannelName || user != mHostUserId) return;
        info(fmt::format("OnFirstRemoteAudioFrame room: {}, userID: {}, streamIndex: {}", room, user,
                         static_cast<int>(index)));
    };
    // Room and user are not compared here; ConnectVideoSink is where the host's stream is chosen.
    ev.onRemoteVideoFrame = [this](const std::string&, const std::string&, rtc::StreamIndex,
                                   const rtc::VideoFrame& frame) { return OnFrame(frame); };
    _rtcInitialized = true;
    return true;
}

// With a token in hand the join starts at once. Without one, only the wish is noted and SetToken
// completes it; this method does not request a token itself. The user id is the decimal text of
// uid, so 7 becomes "7".
void RTCManager::JoinChannel(uint32_t uid, const std::string& channel) {
    mUid = uid;
    mUserId = std::to_string(uid);
    mChannelName = channel;
    if (mChannelToken)
        JoinRoomInternal();
    else
        mWaitingTokenToJoin = true;
}

void RTCManager::SetToken(const std::string& token) {
    // A token that arrives with no room and no waiting join, for example after LeaveChannel, is
    // dropped rather than kept for a later channel.
    if (!_rtcRoom && !mWaitingTokenToJoin) return;
    mChannelToken = token;
    // In a room the token is a renewal: it is handed to the room and no new join takes place.
    if (_rtcRoom) {
        _rtcRoom->UpdateToken(token);
        return;
    }
    // Cleared before the join, not after it: a failed JoinRoom sets the flag again to wait for
    // another token, and clearing it later would lose that.
    mWaitingTokenToJoin = false;
    JoinRoomInternal();
}

// Replaces any current room with one for mChannelName. Failing to get an engine or a room object
// only logs and returns; a refused JoinRoom call goes on to ask for a new token.
void RTCManager::JoinRoomInternal() {
    EnsureRtcInitialized();
    if (!_rtcVideo) {
        info("RTC engine not initialized");
        return;
    }
    if (_rtcRoom) {
        info(fmt::format("{}: {}) Already in a room, leaving first", _rtcRoom->roomId(), mUid));
        _rtcRoom->LeaveRoom();
        _rtcRoom->Destroy();
        _rtcRoom.reset();
    }
    _rtcRoom = _rtcVideo->CreateRoom(mChannelName);
    if (!_rtcRoom) {
        info("CreateRTCRoom failed");
        return;
    }
    // Published and subscribed flags describe the previous room, and retry times would delay the
    // first attempt in the new one.
    ClearAudioState(false);
    ClearAudioState(true);
    // The host's id is derived from the channel: "8801" gives "host8801". HostCheck compares event
    // users with it, so it has to be set before events can arrive.
    mHostUserId = "host" + mChannelName;
    // Registered before JoinRoom so that events raised by the join already find their handlers.
    RegisterRoomEvents();
    _rtcRoom->SetUserVisibility(false);
    debug(fmt::format("JoinRoom room: {}, user: {}", mChannelName, mUserId));
    rtc::RoomConfig config;
    config.profile = rtc::RoomConfig::Profile::LiveBroadcasting;
    config.autoPublish = false;
    // Audio is subscribed by TrySubscribe, which honours mute and background and does its own
    // retries; automatic subscription would bypass that. Video is left to the room.
    config.autoSubscribeAudio = false;
    config.autoSubscribeVideo = true;
    config.preferredWidth = 640;
    config.preferredHeight = 360;
    config.preferredFrameRate = 30;
    const int ret = _rtcRoom->JoinRoom(mChannelToken.value_or(std::string()), mUserId, "", config);
    // Both of these results keep the room; any other value tears it down below.
    if (ret == 0 || ret == -2) return;
    info(fmt::format("JoinRoom failed ret: {}", ret));
    _rtcRoom->Destroy();
    _rtcRoom.reset();
    // This state has to be in place before RenewToken: with no room left, SetToken accepts a token
    // only while a join is waiting. The refused token is dropped so that JoinChannel does not
    // reuse it.
    mWaitingTokenToJoin = true;
    mChannelToken.reset();
    RenewToken();
}

// Only sends the request to the scripts. The answer comes back through SetToken, which renews the
// current room or completes a waiting join.
void RTCManager::RenewToken() {
    debug("call RenewToken");
    LuaScriptManager::Instance().TryCall("LiveRtcSubToken.LiveSubTokenReq");
}

// Used for the screen stream only: game music goes silent once screen audio is confirmed and
// returns when that audio is given up.
void RTCManager::MuteMusicForHostScreen(bool mute) {
    LuaScriptManager::Instance().TryCall("LCriAudioMgr.MuteMusicForHostScreen", mute);
}

// Forgets the state locally and tells the room nothing, which suits a room being left or a host
// who has gone. Unsubscribe is the variant that also sends the request, and it keeps the published
// flag.
void RTCManager::ClearAudioState(bool screen) {
    Stream s = stream(screen);
    s.published = s.subscribed = s.pending = s.desired = false;
    s.nextRetry = 0;
    s.attempts = 0;
}

void RTCManager::LeaveChannel() {
    // Has to come first, because ClearAudioState below resets the flag without bringing the music
    // back.
    if (_remoteScreenAudioSubscribed) MuteMusicForHostScreen(false);
    if (_rtcRoom) {
        debug(fmt::format("LeaveRoom room: {}", _rtcRoom->roomId()));
        _rtcRoom->LeaveRoom();
        _rtcRoom->Destroy();
        _rtcRoom.reset();
    }
    // A mute lasts for one channel; the next one starts audible.
    mAudioMuted = false;
    ClearAudioState(false);
    ClearAudioState(true);
    // With an empty host id CanSubscribe refuses and HostCheck rejects events, so nothing is
    // subscribed until the next join.
    mHostUserId.clear();
    _yuvPlayer = nullptr;
    OnRemoteVideoAvailable = {};
    // The next JoinChannel has to wait for a fresh token.
    mChannelToken.reset();
    mWaitingTokenToJoin = false;
    _remoteVideoWidth = _remoteVideoHeight = 0;
}

// Runs once for the manager's lifetime. The flag is set before the work, so a second call returns
// even if the first one threw part way.
void RTCManager::CleanupRtc() {
    if (_rtcReleased) return;
    _rtcReleased = true;
    debug("CleanupRtc released: true");
    try {
        // The room was created by the engine, so it is left and destroyed before the engine is
        // released.
        if (_rtcRoom) {
            _rtcRoom->LeaveRoom();
            _rtcRoom->Destroy();
            _rtcRoom.reset();
        }
        if (_rtcVideo) {
            _rtcVideo->Release();
            _rtcVideo.reset();
        }
        _rtcInitialized = false;
    } catch (const std::exception& e) {
        // The error stops here so that the base class's onDestroy or onApplicationQuit still runs
        // after this call.
        error(fmt::format("CleanupRtc error: {}", e.what()));
    }
}

// Muting means dropping the subscriptions, not turning down a volume. The flag is stored even
// without a room, and joining does not reset it, so a mute set beforehand holds because
// CanSubscribe checks it.
void RTCManager::MuteRemoteAudio(bool mute) {
    mAudioMuted = mute;
    if (!_rtcRoom) return;
    if (mute) {
        Unsubscribe(false);
        Unsubscribe(true);
    } else {
        TrySubscribe(false);
        TrySubscribe(true);
    }
}

// --- audio subscriptions ---

bool RTCManager::CanSubscribe(bool screen) {
    // Says whether a request makes sense at all. The retry delay is deliberately not part of it;
    // TrySubscribe tests that separately.
    Stream s = stream(screen);
    return _rtcRoom && !mHostUserId.empty() && !_inBackground && !mAudioMuted && s.published;
}

void RTCManager::TrySubscribe(bool screen) {
    Stream s = stream(screen);
    // The wish is recorded before the checks, so it stands even when the stream is not published
    // yet. OnSubscribeReport relies on it to tell a wanted result from a stale one.
    s.desired = true;
    if (!CanSubscribe(screen) || s.subscribed || s.pending) return;
    // Unscaled time keeps the delay independent of the game's time scale. A nextRetry of 0 means
    // no wait.
    if (engine::Time::unscaledTime() < s.nextRetry) return;
    // Blocks further requests while this one is unanswered; without it update would send one per
    // frame. The report from the room clears it.
    s.pending = true;
    ++s.attempts;
    // The format string is picked at run time, so fmt::runtime is needed and fmt cannot check the
    // arguments at compile time.
    info(fmt::format(fmt::runtime(screen ? "Subscribe host screen audio room: {}, host: {}, attempt: {}"
                                         : "Subscribe host audio room: {}, host: {}, attempt: {}"),
                     mChannelName, mHostUserId, s.attempts));
    if (screen)
        _rtcRoom->SubscribeScreen(mHostUserId, rtc::MediaType::Audio);
    else
        _rtcRoom->SubscribeStream(mHostUserId, rtc::MediaType::Audio);
}

void RTCManager::Unsubscribe(bool screen) {
    Stream s = stream(screen);
    // Remembered before the flags are reset, since the steps below must act only if a request was
    // out or granted. The published flag stays, which lets TrySubscribe resume later.
    const bool was = s.subscribed || s.pending;
    s.desired = s.subscribed = s.pending = false;
    s.nextRetry = 0;
    s.attempts = 0;
    // Done even when the room is already gone, so the music does not stay silent.
    if (screen && was) MuteMusicForHostScreen(false);
    if (_rtcRoom && !mHostUserId.empty() && was) {
        if (screen)
            _rtcRoom->UnsubscribeScreen(mHostUserId, rtc::MediaType::Audio);
        else
            _rtcRoom->UnsubscribeStream(mHostUserId, rtc::MediaType::Audio);
    }
}

void RTCManager::ScheduleRetry(bool screen, const std::string& reason) {
    Stream s = stream(screen);
    // The delay grows with the attempts and is capped: 2 s after the first, then 4, 6, and 8 s
    // from the fourth on. The max covers a failure reported while the count is 0, which waits 2 s.
    const float delay = std::min(AudioSubscribeRetryBaseSeconds * static_cast<float>(std::max(s.attempts, 1)),
                                 AudioSubscribeRetryMaxSeconds);
    // Clearing pending lets update try again; the attempt count is kept, since the next delay is
    // computed from it.
    s.pending = s.subscribed = false;
    s.nextRetry = engine::Time::unscaledTime() + delay;
    error(fmt::format(
        "Host {} audio subscribe abnormal, will retry. room: {}, host: {}, reason: {}, nextRetryIn: {:.1f}s",
        screen ? "screen" : "main", mChannelName, mHostUserId, reason, delay));
}

// Turns the room's answer into stream state. State 0 is success; anything else is a failure that
// may be retried.
void RTCManager::OnSubscribeReport(bool screen, int state, bool subAudio) {
    Stream s = stream(screen);
    debug(fmt::format(
        "OnStreamSubscribed room: {}, isScreen: {}, subAudio: {}, state: {}, desired: {}, pending: {}",
        mChannelName, screen, subAudio, state, s.desired, s.pending));
    if (state != 0) {
        error(fmt::format(
            "OnStreamSubscribed failed room: {}, userID: {}, isScreen: {}, subAudio: {}, state: {}",
            mChannelName, mHostUserId, screen, subAudio, state));
        // A failure that concerned no audio and that nobody waits for is only logged.
        if (s.desired || subAudio) ScheduleRetry(screen, fmt::format("state {}", state));
        return;
    }
    // A screen report counts as an audio success even without subAudio, provided the audio is
    // desired. A main-stream report without audio falls through and, while audio is desired,
    // leaves the pending request as it is.
    if (subAudio || (screen && s.desired)) {
        // The wish may have been withdrawn while the request was under way, for instance by muting
        // or going to the background; the late success must not mark the stream subscribed then.
        if (s.desired) {
            s.subscribed = true;
            s.pending = false;
            s.nextRetry = 0;
            s.attempts = 0;
            info(fmt::format("OnStreamSubscribed success room: {}, userID: {}, isScreen: {}, subAudio: {}",
                             mChannelName, mHostUserId, screen, subAudio));
            if (screen) MuteMusicForHostScreen(true);
        } else {
            error(
                fmt::format("OnStreamSubscribed success but audio is no longer desired, room: {}, userID: "
                            "{}, isScreen: {}",
                            mChannelName, mHostUserId, screen));
        }
        return;
    }
    // A report without audio for a stream nobody wants confirms that it is off, so leftover flags
    // are cleared and the music returns.
    if (!s.desired) {
        s.pending = s.subscribed = false;
        if (screen) MuteMusicForHostScreen(false);
    }
}

// Gate for the host's events. Another room is rejected silently, as late events of a previous room
// are expected; a missing or different user in the current room is logged under the event's name.
bool RTCManager::HostCheck(const char* event, const std::string& room, const std::string& user) {
    if (room != mChannelName) return false;
    if (user.empty()) {
        error(fmt::format("{} empty host userID, room: {}", event, room));
        return false;
    }
    if (mHostUserId.empty()) {
        error(fmt::format("{} missing host userID, room: {}, actual: {}", event, room, user));
        return false;
    }
    if (user != mHostUserId) {
        error(fmt::format("{} unexpected host userID, expected: {}, actual: {}, room: {}", event, mHostUserId,
                          user, room));
        return false;
    }
    return true;
}

// The handlers belong to the room object and capture this, so they have to be registered again for
// each new room.
void RTCManager::RegisterRoomEvents() {
    auto& ev = _rtcRoom->events;
    ev.onUserJoined = [this](const std::string& room, const std::string& user, const std::string&,
                             int elapsed) {
        if (room != mChannelName || user != mHostUserId) return;
        info(fmt::format("OnUserJoined room: {}, userID: {}, elapsed: {}", room, user, elapsed));
        ConnectVideoSink();
        // The publish events may not have come yet. The calls then just record the wish, and the
        // request goes out once the stream is published.
        TrySubscribe(false);
        TrySubscribe(true);
    };
    ev.onUserLeave = [this](const std::string& room, const std::string& user, int reason) {
        if (room != mChannelName) return;
        // Only the host's departure touches video and audio; other users leaving are just logged.
        if (user == mHostUserId) {
            CallVideoAvailable(false);
            ClearAudioState(false);
            ClearAudioState(true);
        }
        info(fmt::format("OnUserLeave room: {}, userID: {}, reason: {}", room, user, reason));
    };
    ev.onLeaveRoom = [](const std::string& room, const std::string&) {
        info(fmt::format("OnLeaveRoom room: {}", room));
    };
    ev.onTokenWillExpire = [this](const std::string& room) {
        info(fmt::format("OnTokenWillExpire room: {}", room));
        // Renewal happens inside the running room: the answer reaches SetToken, which updates the
        // token without rejoining.
        RenewToken();
    };
    ev.onRoomStateChanged = [this](const std::string& room, const std::string& user, int state,
                                   const std::string& extra) {
        if (room != mChannelName) return;
        const std::string text = fmt::format(
            "OnRoomStateChanged room: {}, userID: {}, state: {}, extraInfo: {}", room, user, state, extra);
        state != 0 ? error(text) : info(text);
    };
    ev.onUserPublishStream = [this](const std::string& room, const std::string& user, rtc::MediaType type) {
        if (!HostCheck("OnUserPublishStream", room, user)) return;
        info(fmt::format("OnUserPublishStream room: {}, userID: {}, type: {}", room, user,
                         rtc::mediaTypeName(type)));
        if (hasVideo(type)) CallVideoAvailable(true);
        // The room is tested again because the video callback just above may have called
        // LeaveChannel, which resets it.
        if (hasAudio(type) && _rtcRoom) {
            mAudioPublished = true;
            TrySubscribe(false);
        }
    };
    ev.onUserPublishScreen = [this](const std::string& room, const std::string& user, rtc::MediaType type) {
        if (!HostCheck("OnUserPublishScreenEvent", room, user)) return;
        info(fmt::format("OnUserPublishScreenEvent room: {}, userID: {}, type: {}", room, user,
                         rtc::mediaTypeName(type)));
        if (hasAudio(type)) {
            mScreenAudioPublished = true;
            TrySubscribe(true);
        }
    };
    ev.onUserUnpublishStream = [this](const std::string& room, const std::string& user, rtc::MediaType type,
                                      int reason) {
        if (!HostCheck("OnUserUnPublishStream", room, user)) return;
        info(fmt::format("OnUserUnPublishStream room: {}, userID: {}, type: {}, reason: {}", room, user,
                         rtc::mediaTypeName(type), reason));
        if (hasVideo(type)) CallVideoAvailable(false);
        // No unsubscribe request is sent, as the stream itself is gone. Retry time and attempt
        // count stay, so a stream republished during a delay still waits it out.
        if (hasAudio(type))
            mAudioPublished = _hostAudioSubscribeDesired = _remoteAudioSubscribed =
                _remoteAudioSubscribePending = false;
    };
    ev.onUserUnpublishScreen = [this](const std::string& room, const std::string& user, rtc::MediaType type,
                                      int reason) {
        if (!HostCheck("OnUserUnPublishScreenEvent", room, user)) return;
        info(fmt::format("OnUserUnPublishScreenEvent room: {}, userID: {}, type: {}, reason: {}", room, user,
                         rtc::mediaTypeName(type), reason));
        if (hasAudio(type)) {
            mScreenAudioPublished = _hostScreenAudioSubscribeDesired = _remoteScreenAudioSubscribed =
                _remoteScreenAudioSubscribePending = false;
            MuteMusicForHostScreen(false);
        }
    };
    ev.onStreamSubscribed = [this](const std::string& room, int state, const std::string& user,
                                   const rtc::SubscribeConfig& sub) {
        if (!HostCheck("OnStreamSubscribed", room, user)) return;
        // Both streams report through this one event; sub.isScreen selects the state to change.
        OnSubscribeReport(sub.isScreen, state, sub.subAudio);
    };
    ev.onStreamStateChanged = [this](const std::string& room, const std::string& user, int state,
                                     const std::string& extra) {
        if (room != mChannelName || state == 0) return;
        error(fmt::format("OnStreamStateChanged room: {}, userID: {}, state: {}, extraInfo: {}", room, user,
                          state, extra));
    };
    ev.onVideoStreamBanned = [this](const std::string& room, const std::string& user, bool banned) {
        if (!HostCheck("OnVideoStreamBanned", room, user)) return;
        info(fmt::format("OnVideoStreamBanned room: {}, userID: {}, banned: {}", room, user, banned));
        // A ban is shown to the interface like lost video, and lifting it like video that came
        // back.
        CallVideoAvailable(!banned);
    };
}

// --- video ---

void RTCManager::CallVideoAvailable(bool available) {
    // A copy: the function may replace itself (SetupRemoteView) or the manager's state (LeaveChannel).
    auto fn = OnRemoteVideoAvailable;
    // An empty function is normal, for example before SetupRemoteView or after LeaveChannel.
    if (!fn) return;
    try {
        fn(available);
    } catch (...) {
        // A throwing callback is logged and swallowed, so it does not break the event or frame
        // handler that called it.
        engine::logException("RTCManager.OnRemoteVideoAvailable", std::current_exception());
    }
}

void RTCManager::ConnectVideoSink() {
    if (!_rtcVideo) return;
    _rtcVideo->SetRemoteVideoSink(mChannelName, mHostUserId);
    // Reports no video until the first frame arrives, when OnFrame reports true.
    if (_yuvPlayer) CallVideoAvailable(false);
}

// Without a live player the frame is ignored. Otherwise availability is reported for each frame,
// so the callback must tolerate repeated true values.
bool RTCManager::OnFrame(const rtc::VideoFrame& frame) {
    YUVMeshPlayer* surface = _yuvPlayer.get();
    if (!surface) return true;
    surface->SetYUVFrame(frame);
    CallVideoAvailable(true);
    if (frame.Width != _remoteVideoWidth || frame.Height != _remoteVideoHeight) {
        // Stored before the callback runs, so a callback that throws is not called again for the
        // same size.
        _remoteVideoWidth = frame.Width;
        _remoteVideoHeight = frame.Height;
        if (auto fn = OnRemoteVideoResolution) {
            try {
                fn(frame.Width, frame.Height);
            } catch (...) {
                engine::logException("RTCManager.OnRemoteVideoResolution", std::current_exception());
            }
        }
    }
    return true;
}

// Points the video at a new image and replaces both callbacks. They are stored before the checks,
// so they stay installed even when the image is rejected.
void RTCManager::SetupRemoteView(engine::ui::GImage* image, std::function<void(bool)> onVideoAvailable,
                                 std::function<void(int, int)> onVideoResolution) {
    OnRemoteVideoAvailable = std::move(onVideoAvailable);
    OnRemoteVideoResolution = std::move(onVideoResolution);
    // Zero matches no real frame, so the new resolution callback hears the size with the first
    // frame even if the video itself has not changed.
    _remoteVideoWidth = _remoteVideoHeight = 0;
    if (!image || image->isDisposed()) {
        error("SetupRemoteView gImage is null");
        return;
    }
    engine::GameObject* go = image->gameObject();
    if (!go) {
        error("SetupRemoteView gImage.gameObject is null");
        return;
    }
    engine::Material* templ = _playerMaterial.get();
    if (!templ) {
        error("SetupRemoteView load YUVPlayerMaterial failed");
        return;
    }
    // Destroyed at once rather than later, so the old player is gone before the new one is added,
    // possibly to the same object.
    if (YUVMeshPlayer* old = _yuvPlayer.get()) engine::Object::DestroyImmediate(old);
    // The image gets its own clone, because a player writes its textures and cut factors into the
    // material it draws with; the template stays unchanged.
    image->setMaterial(engine::Object::InstantiateAs(templ));
    _yuvPlayer = go->AddComponent<YUVMeshPlayer>();
}

}  // namespace ROZazuvi
