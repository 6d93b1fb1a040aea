#pragma once
// One video player of the interface: it takes a graph, renders a video file from "RsFls/" into a
// temporary render texture that the graph shows, reports the video's events to a script callback,
// and gives the graph and the texture back when the video stops. QKUVideoManager owns the players;
// each sits on its own child object with an engine video player beside it.
//
//   player->Setup(false, true, false);                      // auto play, loop, sound
//   player->Prepare(graph, "video/intro.json", onEvent, 0);  // onEvent(VideoEventType, text)
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"
#include "engine/ui/UIToolkit.h"
#include "engine/video/VideoPlayer.h"

namespace ROZazuvi {

enum class VideoEventType { Started = 0, End = 1, Loop = 2, Error = 3 };

const char* toString(VideoEventType type);

class QKUVideoPlayer : public engine::Behaviour {
public:
    // The event and its text: empty except for Error, where it says what went wrong.
    using EventCallback = std::function<void(VideoEventType, const std::string&)>;

    static constexpr const char* kVideoFolder = "RsFls/";

    // Taken by a video: from Prepare until the video ends or is stopped.
    bool IsUsing() const { return mIsUsing; }

    // Takes the engine's video player of this object and listens to its events.
    void Init();
    void Setup(bool bAutoPlay, bool bLoop, bool bPlayAudio);
    // Takes the player for the video: the graph shows it, `callback` hears its events, and it opens
    // after `delay` seconds of game time (at once for 0 or less). A player still in use is stopped
    // first (its callback hears End). Without a graph, or for a path that leaves "RsFls/" or a
    // graph too large for a texture, the player is given back at once (the callback hears Error
    // with the reason for the last two, then End).
    void Prepare(std::shared_ptr<engine::ui::GGraph> graph, const std::string& filePath,
                 EventCallback callback, float delay);
    void OpenVideo(const std::string& filePath);
    // The file for a script's video path, lower-cased below "RsFls/": the game-data copy when there
    // is one, else the packed one. Empty (with `error` set) for a path that would leave the folder:
    // absolute, with a ".." part, a backslash or a NUL character.
    static std::string FullFilePath(const std::string& filePath, std::string* error = nullptr);
    void SetVolume(float volume);
    void PausePlayback();
    void ResumePlayback();
    // Stops the video and gives the player back (the callback hears End); also when not in use.
    void StopPlayback();
    bool IsPaused() const;
    bool IsPlaying() const;

    // What the player holds now, for inspection.
    engine::VideoPlayer* videoPlayer() const { return mVideoPlayer.get(); }
    const std::shared_ptr<engine::ui::GGraph>& graph() const { return mFGUIGraph; }
    const std::shared_ptr<engine::ui::NTexture>& texture() const { return mFGUITexture; }
    float volume() const { return mVolume; }
    bool playAudio() const { return mPlayAudio; }

protected:
    void onDestroy() override;

private:
    void OnStarted(engine::VideoPlayer* source);
    void OnErrorReceived(engine::VideoPlayer* source, const std::string& message);
    void OnLoopPointReached(engine::VideoPlayer* source);
    // Calls the current callback, guarded: a failing one is logged and the player goes on.
    void Report(VideoEventType type, const std::string& text);
    // Error with the reason, then the player is given back.
    void Refuse(const std::string& reason);
    void StopStep();
    engine::Routine OpenLater(uint64_t ticket, std::string filePath, double delay);
    void Unsubscribe();

    engine::Ref<engine::VideoPlayer> mVideoPlayer;
    std::shared_ptr<engine::ui::GGraph> mFGUIGraph;
    std::shared_ptr<engine::ui::NTexture> mFGUITexture;
    bool mIsUsing = false;
    float mVolume = 1;
    bool mPlayAudio = false;
    EventCallback mOnEvent;
    // Moves on at every Prepare and stop: a delayed open of an older ticket does nothing.
    uint64_t mTicket = 0;
    int mStartedId = 0, mErrorId = 0, mLoopId = 0;
};

}  // namespace ROZazuvi
