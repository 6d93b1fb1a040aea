/*
 * Plays simulated video clips as a state machine driven by update(). Play asks for a preparation
 * if none is done; update counts it down, then completePreparation either reports an error or
 * starts the waiting playback. From then on update turns game time or an external clock into a
 * time in the clip, and show writes the matching frame number to the target texture. Listeners may
 * stop or destroy the player in the middle of these steps, so state is written before an event and
 * checked again after it.
 */
#include "engine/video/VideoPlayer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/Time.h"
#include "engine/device/FileIO.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(AudioSource);
ENGINE_REGISTER_COMPONENT(VideoPlayer);

const char* toString(VideoRenderMode mode) {
    switch (mode) {
        case VideoRenderMode::CameraFarPlane:
            return "CameraFarPlane";
        case VideoRenderMode::CameraNearPlane:
            return "CameraNearPlane";
        case VideoRenderMode::RenderTexture:
            return "RenderTexture";
        case VideoRenderMode::MaterialOverride:
            return "MaterialOverride";
        case VideoRenderMode::APIOnly:
            return "APIOnly";
    }
    return "CameraFarPlane";
}

// A copy plays nothing yet: it takes the settings, not the playback.
VideoPlayer::VideoPlayer(const VideoPlayer& other)
    : Behaviour(other),
      playOnAwake(other.playOnAwake),
      source(other.source),
      waitForFirstFrame(other.waitForFirstFrame),
      skipOnDrop(other.skipOnDrop),
      isLooping(other.isLooping),
      timeUpdateMode(other.timeUpdateMode),
      timeReference(other.timeReference),
      externalReferenceTime(other.externalReferenceTime),
      aspectRatio(other.aspectRatio),
      renderMode(other.renderMode),
      targetCameraAlpha(other.targetCameraAlpha),
      sendFrameReadyEvents(other.sendFrameReadyEvents),
      audioOutputMode(other.audioOutputMode),
      url_(other.url_),
      controlledTracks_(other.controlledTracks_),
      target_(other.target_),
      speed_(other.speed_),
      tracks_(other.tracks_) {
    // Goes through setClip so that the copy starts with the clip's full counts of stalls, errors
    // and missing frames, and reads a URL's file again when it prepares.
    setClip(other.clip_);
}

void VideoPlayer::setClip(std::shared_ptr<const VideoClip> clip) {
    if (clip == clip_ && clip_) return;
    Stop();
    loadedUrl_.clear();
    useClip(std::move(clip));
}

// Refills the simulated decoder's counters. A clip without an error leaves the failure count as it
// was, so one set through failPreparations survives.
void VideoPlayer::useClip(std::shared_ptr<const VideoClip> clip) {
    clip_ = std::move(clip);
    stalls_ = clip_ ? clip_->prepareStalls : 0;
    missing_ = clip_ ? clip_->missingFrames : 0;
    if (clip_ && !clip_->error.empty()) failPreparations(clip_->prepareErrors, clip_->error);
}

void VideoPlayer::setUrl(std::string url) {
    if (url == url_) return;
    Stop();
    url_ = std::move(url);
    loadedUrl_.clear();
    if (source == VideoSource::Url) useClip(nullptr);
}

bool VideoPlayer::hasSource() const {
    return source == VideoSource::Url ? !url_.empty() : clip_ != nullptr;
}

// A URL already loaded is not read again, so its counters go on falling instead of being refilled.
// The URL is remembered only after success, so a failed load is tried again by the next Prepare.
bool VideoPlayer::loadUrlClip(std::string& error) {
    if (clip_ && loadedUrl_ == url_) return true;
    std::string text, why;
    if (!readFile(url_, text, kMaxClipFileBytes, why)) {
        error = "VideoPlayer: cannot open '" + url_ + "': " + why;
        return false;
    }
    try {
        auto clip = VideoClip::FromJson(nlohmann::json::parse(text));
        useClip(std::move(clip));
    } catch (const std::exception& e) {
        error = "VideoPlayer: '" + url_ + "' is not a video clip: " + e.what();
        return false;
    }
    loadedUrl_ = url_;
    return true;
}

void VideoPlayer::setControlledAudioTrackCount(uint16_t count) {
    controlledTracks_ = std::min(count, VideoClip::kMaxAudioTracks);
}

void VideoPlayer::setPlaybackSpeed(float speed) {
    // std::clamp would pass NaN through, so a speed that is not finite becomes 1.
    speed_ = std::isfinite(speed) ? std::clamp(speed, 0.0f, 10.0f) : 1.0f;
}

void VideoPlayer::failPreparations(int count, std::string message) {
    failures_ = count;
    failMessage_ = std::move(message);
}

// Grows the list on demand up to the track limit, so a returned pointer holds only until the next
// growth. The const overload does not grow it, and getters answer with defaults for tracks beyond
// its end.
VideoPlayer::Track* VideoPlayer::track(uint16_t index) {
    if (index >= VideoClip::kMaxAudioTracks) return nullptr;
    if (index >= tracks_.size()) tracks_.resize(index + 1u);
    return &tracks_[index];
}

const VideoPlayer::Track* VideoPlayer::track(uint16_t index) const {
    return index < tracks_.size() ? &tracks_[index] : nullptr;
}

void VideoPlayer::EnableAudioTrack(uint16_t index, bool enabled) {
    if (Track* t = track(index)) t->enabled = enabled;
}

bool VideoPlayer::IsAudioTrackEnabled(uint16_t index) const {
    const Track* t = track(index);
    return t ? t->enabled : index < VideoClip::kMaxAudioTracks;
}

void VideoPlayer::SetTargetAudioSource(uint16_t index, AudioSource* source) {
    if (Track* t = track(index)) t->source = Ref<AudioSource>(source);
}

AudioSource* VideoPlayer::GetTargetAudioSource(uint16_t index) const {
    const Track* t = track(index);
    return t ? t->source.get() : nullptr;
}

void VideoPlayer::SetDirectAudioVolume(uint16_t index, float volume) {
    if (Track* t = track(index)) t->volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

float VideoPlayer::GetDirectAudioVolume(uint16_t index) const {
    const Track* t = track(index);
    return t ? t->volume : 1.0f;
}

// Stalls are used up before errors. With one of each, the first preparation never completes and
// needs Stop, the second ends with the error and the third succeeds.
void VideoPlayer::Prepare() {
    if (prepared_ || preparing_ || !hasSource()) return;
    if (source == VideoSource::Url) {
        // A file that cannot be read ends this preparation with its reason on the next update.
        std::string error;
        if (!loadUrlClip(error)) {
            ++preparations_;
            preparing_ = true;
            stalled_ = false;
            prepareLeft_ = 1;
            failure_ = std::move(error);
            return;
        }
    }
    ++preparations_;
    preparing_ = true;
    stalled_ = false;
    failure_.clear();
    // At least one update passes even for a clip that asks for none, so completion is reported
    // from update and not from inside Play or Prepare.
    prepareLeft_ = std::max(1, clip_->prepareFrames);
    if (stalls_ > 0) {
        --stalls_;
        stalled_ = true;
    } else if (failures_ > 0) {
        --failures_;
        failure_ = failMessage_.empty() ? "preparation failed" : failMessage_;
    }
}

void VideoPlayer::completePreparation() {
    preparing_ = false;
    if (!failure_.empty()) {
        // Moved out, and the flags cleared, before the event, since its listener may start a new
        // preparation or destroy the player.
        std::string message = std::move(failure_);
        failure_.clear();
        playWhenPrepared_ = false;
        errorReceived.Invoke(this, message);
        return;
    }
    prepared_ = true;
    frame_ = -1;
    // A listener may destroy this player.
    const Ref<VideoPlayer> self(this);
    prepareCompleted.Invoke(this);
    if (!self) return;
    // Both flags are read again because the listener may have called Pause or Stop.
    if (playWhenPrepared_ && prepared_) {
        playWhenPrepared_ = false;
        playing_ = true;
        paused_ = false;
        startPending_ = !startedOnce_;
    }
}

void VideoPlayer::Play() {
    if (!hasSource()) return;
    paused_ = false;
    if (!prepared_) {
        playWhenPrepared_ = true;
        Prepare();
        return;
    }
    playing_ = true;
    // The started event fires at most once between two Stops; resuming after Pause does not raise
    // it again.
    startPending_ = !startedOnce_;
}

void VideoPlayer::Pause() {
    if (!hasSource()) return;
    playWhenPrepared_ = false;
    playing_ = false;
    paused_ = true;
}

// The counters of stalls, errors and missing frames are left alone, which is how a retry after
// Stop can get past them.
void VideoPlayer::Stop() {
    prepared_ = preparing_ = stalled_ = playing_ = paused_ = playWhenPrepared_ = seekPending_ = false;
    startPending_ = startedOnce_ = false;
    time_ = 0;
    frame_ = -1;
    failure_.clear();
}

int64_t VideoPlayer::frameAt(double t) const {
    const double rate = frameRate();
    if (!(rate > 0) || !std::isfinite(t)) return 0;
    // The small addition makes up for rounding: 0.29 s at 100 frames a second multiplies to just
    // under 29, and floor alone would give 28.
    double f = std::floor(t * rate + 1e-9);
    const uint64_t n = frameCount();
    if (f < 0) f = 0;
    if (n > 0 && f > static_cast<double>(n - 1)) f = static_cast<double>(n - 1);
    return static_cast<int64_t>(f);
}

// Before preparation the time is only stored, for update to start from. On a prepared player the
// frame is drawn at once without frameReady, while seekCompleted waits for the next update.
void VideoPlayer::setTime(double t) {
    if (!std::isfinite(t)) return;
    const double len = length();
    time_ = std::clamp(t, 0.0, len > 0 ? len : 0.0);
    if (!prepared_) return;
    seekPending_ = true;
    show(frameAt(time_), false);
}

void VideoPlayer::setFrame(int64_t f) {
    const double rate = frameRate();
    if (!(rate > 0)) return;
    setTime(static_cast<double>(std::max<int64_t>(0, f)) / rate);
}

void VideoPlayer::StepForward() {
    // Without a frame rate there are no frames to step through.
    if (!canStep() || !(frameRate() > 0)) return;
    const uint64_t n = frameCount();
    int64_t f = frame_ + 1;
    if (n > 0 && f >= static_cast<int64_t>(n)) f = isLooping ? 0 : static_cast<int64_t>(n) - 1;
    time_ = static_cast<double>(f) / frameRate();
    show(f, true);
}

// A missing frame uses up one count and leaves frame_ alone, so during playback a later update
// tries again. The target's first pixel carries the frame number, low byte first: frame 70000
// becomes 112, 17, 1, with 255 last.
void VideoPlayer::show(int64_t f, bool report) {
    if (missing_ > 0) {
        --missing_;
        return;
    }
    frame_ = f;
    ++drawn_;
    if (RenderTexture* rt = target_.get(); rt && rt->IsCreated() && rt->colorBuffer().size() >= 4) {
        auto& px = rt->colorBuffer();
        px[0] = static_cast<uint8_t>(f & 0xff);
        px[1] = static_cast<uint8_t>((f >> 8) & 0xff);
        px[2] = static_cast<uint8_t>((f >> 16) & 0xff);
        px[3] = 255;
    }
    if (report && sendFrameReadyEvents) frameReady.Invoke(this, f);
}

void VideoPlayer::onEnable() {
    if (playOnAwake && hasSource()) Play();
}

void VideoPlayer::update() {
    // Listeners may destroy this player; the update ends with them then.
    const Ref<VideoPlayer> self(this);
    if (seekPending_) {
        seekPending_ = false;
        seekCompleted.Invoke(this);
        if (!self) return;
    }
    if (preparing_ && !stalled_ && --prepareLeft_ <= 0) {
        completePreparation();
        if (!self) return;
    }
    if (!playing_ || !prepared_ || !clip_) return;
    if (startPending_) {
        startPending_ = false;
        startedOnce_ = true;
        started.Invoke(this);
        if (!self || !playing_ || !prepared_ || !clip_) return;
    }
    // The first frame after a start is the one at the current time.
    if (frame_ < 0 && timeReference != VideoTimeReference::ExternalTime) {
        // No time is added on this update, so playback shows its starting frame before moving on.
        show(frameAt(time_), true);
        return;
    }
    const double len = length();
    const bool unscaled = timeUpdateMode == VideoTimeUpdateMode::UnscaledGameTime;
    const double dt = unscaled ? Time::unscaledDeltaTime() : Time::deltaTime();
    double t = timeReference == VideoTimeReference::ExternalTime ? externalReferenceTime * speed_
                                                                 : time_ + dt * speed_;
    bool ended = false;
    if (len > 0 && t >= len) {
        if (isLooping) {
            // Keeps the overshoot: at 9.9 s of a 10 s clip, a step of 0.3 s lands on 0.2 s.
            t = std::fmod(t, len);
        } else {
            t = len;
            ended = true;
        }
    }
    if (!std::isfinite(t) || t < 0) t = 0;
    const bool first = frame_ < 0;
    // Must be worked out before time_ is overwritten.
    const bool wrapped = isLooping && len > 0 && t < time_;
    time_ = t;
    const int64_t f = frameAt(t);
    if (first || f != frame_) {
        show(f, true);
        if (!self) return;
    }
    if (ended) {
        // Cleared before the event so that a listener's Play is not undone.
        playing_ = false;
        loopPointReached.Invoke(this);
    } else if (wrapped && !first) {
        loopPointReached.Invoke(this);
    }
}

}  // namespace engine
