#pragma once
// The video player: a component that plays a video clip into a render texture, decoding nothing but
// behaving as a decoding player does, deterministically, on the engine's frame loop.
//
// - Preparation (Prepare, or Play on an unprepared player) takes the clip's prepare frames and then
//   raises prepareCompleted; a stalled preparation never completes (until Stop and a new Prepare),
//   a failing one raises errorReceived instead.
// - Playing advances the video's time once per frame (in the player's update) by its clock:
//   Freerun and InternalTime by the frame's game (or unscaled) delta times playbackSpeed,
//   ExternalTime to externalReferenceTime times playbackSpeed. Looping wraps at the end; otherwise
//   the player stops at the last frame and raises loopPointReached.
// - Each new frame is drawn into targetTexture (its first pixel holds the frame index, low byte
//   first) and, while sendFrameReadyEvents is on, raises frameReady with its index. Frames the clip
//   withholds (missing frames, or the hook) are neither drawn nor reported.
// - Setting time or frame is a seek: the frame shows at once and seekCompleted follows on the
//   player's next update.
// - With the Url source the clip is read, when the player prepares, from the file the url names (a
//   game-data path or a packed-file path) in the JSON form of VideoClip.h; a missing or malformed
//   file ends the preparation with errorReceived naming the file and what is wrong with it.
// - started is raised on the update where a prepared video begins to play (not again on a resume).
// Test hooks stall or fail the next preparations and withhold frames, whatever the clip says.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/render/RenderTexture.h"
#include "engine/video/AudioSource.h"
#include "engine/video/VideoClip.h"

namespace engine {

enum class VideoSource { VideoClip = 0, Url = 1 };
enum class VideoRenderMode {
    CameraFarPlane = 0,
    CameraNearPlane = 1,
    RenderTexture = 2,
    MaterialOverride = 3,
    APIOnly = 4
};
enum class VideoAspectRatio {
    NoScaling = 0,
    FitVertically = 1,
    FitHorizontally = 2,
    FitInside = 3,
    FitOutside = 4,
    Stretch = 5
};
enum class VideoTimeReference { Freerun = 0, InternalTime = 1, ExternalTime = 2 };
enum class VideoTimeUpdateMode { DSPTime = 0, GameTime = 1, UnscaledGameTime = 2 };
enum class VideoAudioOutputMode { None = 0, AudioSource = 1, Direct = 2, APIOnly = 3 };

const char* toString(VideoRenderMode mode);

class VideoPlayer : public Behaviour {
public:
    VideoPlayer() = default;
    VideoPlayer(const VideoPlayer& other);
    ENGINE_CLONEABLE(VideoPlayer)

    // Clip files of the Url source are at most this large.
    static constexpr std::size_t kMaxClipFileBytes = 64 * 1024;

    bool playOnAwake = true;
    VideoSource source = VideoSource::VideoClip;
    // The clip played: the one set, or with the Url source the one read from the url (null until
    // it has been read).
    const std::shared_ptr<const VideoClip>& clip() const { return clip_; }
    // A new clip stops the player.
    void setClip(std::shared_ptr<const VideoClip> clip);
    const std::string& url() const { return url_; }
    // A new url stops the player; its clip is read at the next preparation.
    void setUrl(std::string url);
    bool waitForFirstFrame = true;
    bool skipOnDrop = true;
    bool isLooping = false;
    VideoTimeUpdateMode timeUpdateMode = VideoTimeUpdateMode::GameTime;
    VideoTimeReference timeReference = VideoTimeReference::Freerun;
    double externalReferenceTime = 0;
    VideoAspectRatio aspectRatio = VideoAspectRatio::FitHorizontally;
    VideoRenderMode renderMode = VideoRenderMode::CameraFarPlane;
    RenderTexture* targetTexture() const { return target_.get(); }
    void setTargetTexture(RenderTexture* texture) { target_ = Ref<RenderTexture>(texture); }
    float targetCameraAlpha = 1;
    bool sendFrameReadyEvents = false;

    // 0.0 to 10.0 (the player's own limits).
    float playbackSpeed() const { return speed_; }
    void setPlaybackSpeed(float speed);

    // Sound.
    VideoAudioOutputMode audioOutputMode = VideoAudioOutputMode::Direct;
    uint16_t audioTrackCount() const { return clip_ ? clip_->audioTrackCount : 0; }
    // Tracks whose output the player drives before the video says how many it has (the Url
    // source); at most VideoClip::kMaxAudioTracks.
    uint16_t controlledAudioTrackCount() const { return controlledTracks_; }
    void setControlledAudioTrackCount(uint16_t count);
    void EnableAudioTrack(uint16_t track, bool enabled);
    bool IsAudioTrackEnabled(uint16_t track) const;
    void SetTargetAudioSource(uint16_t track, AudioSource* source);
    AudioSource* GetTargetAudioSource(uint16_t track) const;
    void SetDirectAudioVolume(uint16_t track, float volume);
    float GetDirectAudioVolume(uint16_t track) const;

    // Playback.
    void Prepare();
    bool isPrepared() const { return prepared_; }
    void Play();
    void Pause();
    void Stop();
    bool isPlaying() const { return playing_; }
    bool isPaused() const { return paused_; }
    double time() const { return time_; }
    void setTime(double t);
    // The frame shown, -1 before the first.
    int64_t frame() const { return frame_; }
    void setFrame(int64_t f);
    uint64_t frameCount() const { return clip_ ? clip_->frameCount() : 0; }
    double frameRate() const { return clip_ ? clip_->frameRate : 0; }
    double length() const { return clip_ ? clip_->length : 0; }
    bool canStep() const { return prepared_; }
    void StepForward();

    Event<VideoPlayer*> prepareCompleted;
    Event<VideoPlayer*> started;
    Event<VideoPlayer*, const std::string&> errorReceived;
    Event<VideoPlayer*> seekCompleted;
    Event<VideoPlayer*, int64_t> frameReady;
    Event<VideoPlayer*> loopPointReached;

    // Test hooks: the next `count` preparations stall, or fail with `message`; the next `count`
    // frames are withheld.
    void stallPreparations(int count) { stalls_ = count; }
    void failPreparations(int count, std::string message);
    void withholdFrames(int count) { missing_ = count; }
    // Preparations requested so far.
    int preparationCount() const { return preparations_; }
    // Frames drawn so far.
    int64_t framesDrawn() const { return drawn_; }

protected:
    void onEnable() override;
    void update() override;

private:
    struct Track {
        bool enabled = true;
        float volume = 1;
        Ref<AudioSource> source;
    };
    Track* track(uint16_t index);
    const Track* track(uint16_t index) const;
    void completePreparation();
    // The frame index at the video time, within the clip.
    int64_t frameAt(double t) const;
    void show(int64_t f, bool report);
    bool hasSource() const;
    void useClip(std::shared_ptr<const VideoClip> clip);
    // With the Url source: reads the url's clip unless it is read already; false with the reason.
    bool loadUrlClip(std::string& error);

    std::shared_ptr<const VideoClip> clip_;
    std::string url_;
    std::string loadedUrl_;
    uint16_t controlledTracks_ = 0;
    bool startPending_ = false, startedOnce_ = false;
    Ref<RenderTexture> target_;
    float speed_ = 1;
    std::vector<Track> tracks_;
    bool prepared_ = false, preparing_ = false, stalled_ = false, playing_ = false, paused_ = false;
    bool playWhenPrepared_ = false;
    int prepareLeft_ = 0;
    std::string failure_;
    double time_ = 0;
    int64_t frame_ = -1;
    bool seekPending_ = false;
    int stalls_ = 0, failures_ = 0, missing_ = 0;
    std::string failMessage_;
    int preparations_ = 0;
    int64_t drawn_ = 0;
};

}  // namespace engine
