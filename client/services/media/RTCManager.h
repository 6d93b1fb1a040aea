#pragma once
// Shows a host's live broadcast inside the game: joins a real-time room as an invisible viewer that
// publishes nothing, shows the host's video on an interface image through a YUVMeshPlayer, and
// subscribes to the host's microphone and screen-share audio with its own retry rules. Tokens come
// from the scripts ("LiveRtcSubToken.LiveSubTokenReq" asks, SetToken answers).
//
//   RTCManager::Instance()->SetupRemoteView(image, onAvailable, onResolution);
//   RTCManager::Instance()->JoinChannel(7, "8801");   // joins once SetToken gives a token
//
// Main thread only: the SDK's events and frames arrive on it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "client/core/helpers/Singleton.h"
#include "client/services/media/YUVPlayer.h"
#include "engine/render/Material.h"
#include "engine/ui/UIToolkit.h"
#include "platform/RealtimeRooms.h"

namespace ROZazuvi {

class RTCManager : public MonoSingleton<RTCManager> {
public:
    ~RTCManager() override;

    void JoinChannel(uint32_t uid, const std::string& channel);
    void SetToken(const std::string& token);
    void SetupRemoteView(engine::ui::GImage* image, std::function<void(bool)> onVideoAvailable,
                         std::function<void(int, int)> onVideoResolution);
    void LeaveChannel();
    void MuteRemoteAudio(bool mute);
    void ToggleRtcStats() {}

    // The service account; the platform settings' "rooms.appId" when installed.
    static std::string AppId();
    static constexpr float AudioSubscribeRetryBaseSeconds = 2;
    static constexpr float AudioSubscribeRetryMaxSeconds = 8;

    engine::Ref<engine::Material> _playerMaterial;
    engine::Ref<YUVMeshPlayer> _yuvPlayer;

    // State, read by tests.
    uint32_t mUid = 0;
    std::string mUserId, mHostUserId, mChannelName;
    bool mAudioMuted = false, mAudioPublished = false, mScreenAudioPublished = false;
    bool _inBackground = false;
    bool _remoteAudioSubscribed = false, _remoteScreenAudioSubscribed = false;
    bool _remoteAudioSubscribePending = false, _remoteScreenAudioSubscribePending = false;
    bool _hostAudioSubscribeDesired = false, _hostScreenAudioSubscribeDesired = false;
    float _hostAudioNextRetryTime = 0, _hostScreenAudioNextRetryTime = 0;
    int _hostAudioSubscribeAttemptCount = 0, _hostScreenAudioSubscribeAttemptCount = 0;
    int _remoteVideoWidth = 0, _remoteVideoHeight = 0;
    bool mWaitingTokenToJoin = false;
    bool _rtcInitialized = false, _rtcReleased = false;
    bool hasToken() const { return mChannelToken.has_value(); }
    platform::rtc::RtcEngine* rtcEngine() const { return _rtcVideo.get(); }
    platform::rtc::RtcRoom* rtcRoom() const { return _rtcRoom.get(); }

    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;

protected:
    void Init() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    struct Stream;
    Stream stream(bool screen);

    bool EnsureRtcInitialized();
    void JoinRoomInternal();
    void RenewToken();
    void CleanupRtc();
    void ClearAudioState(bool screen);

    bool CanSubscribe(bool screen);
    void TrySubscribe(bool screen);
    void Unsubscribe(bool screen);
    void ScheduleRetry(bool screen, const std::string& reason);
    void OnSubscribeReport(bool screen, int state, bool subAudio);
    bool HostCheck(const char* event, const std::string& room, const std::string& user);
    void ConnectVideoSink();
    bool OnFrame(const platform::rtc::VideoFrame& frame);
    void RegisterRoomEvents();

    void CallVideoAvailable(bool available);
    void MuteMusicForHostScreen(bool mute);

    std::unique_ptr<platform::rtc::RtcEngine> _rtcVideo;
    std::unique_ptr<platform::rtc::RtcRoom> _rtcRoom;
    std::optional<std::string> mChannelToken;
    std::function<void(bool)> OnRemoteVideoAvailable;
    std::function<void(int, int)> OnRemoteVideoResolution;
};

}  // namespace ROZazuvi
