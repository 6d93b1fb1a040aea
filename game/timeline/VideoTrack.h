#pragma once
// The video track: its clips each play one video in step with the timeline. The track names and
// trims new clips, hands every clip asset its place on the timeline when the graph is built, and
// builds a mixer that starts preparing videos shortly before their clips begin and elects which
// clip may prime a render texture that several clips share.
//
// JSON form: "VideoTrack" with "VideoPlayableAsset" clips: videoClip (the clip's data, see
// engine/video/VideoClip.h), targetCamera and audioSource (exposed names), mute, loop, renderMode,
// aspectRatio (numbers or the names of the player's values), preloadTime, renderTexture (the name of
// a render texture shared by every clip that names it).
#include <map>
#include <memory>
#include <vector>

#include "engine/timeline/Timeline.h"
#include "game/timeline/VideoPlayableBehaviour.h"

namespace RAZoro::Timeline {

class VideoPlayableAsset : public engine::PlayableAsset, public VideoClipSettings {
public:
    double duration() const override;
    unsigned clipCaps() const override;
    engine::Playable CreatePlayable(engine::PlayableGraph graph, engine::GameObject* owner) override;

    // The render texture shared under `name`, made (1920 x 1080) on first use; kept while the process
    // runs. Null (logged) once kMaxSharedRenderTextures live ones are shared under other names.
    static constexpr std::size_t kMaxSharedRenderTextures = 16;
    static engine::RenderTexture* SharedRenderTexture(const std::string& name);
};

class VideoTrack : public engine::TrackAsset {
public:
    static constexpr float kColor[3] = {0.2f, 0.4f, 0.9f};

    bool accepts(const engine::PlayableAsset& asset) const override {
        return dynamic_cast<const VideoPlayableAsset*>(&asset) != nullptr;
    }
    engine::Playable CreateTrackMixer(engine::PlayableGraph graph, engine::GameObject* owner,
                                      int inputCount) override;
    static void UpdateClipDisplay(engine::TimelineClip& clip);

protected:
    void OnCreateClip(engine::TimelineClip& clip) override { UpdateClipDisplay(clip); }
};

class VideoSchedulerPlayableBehaviour : public engine::PlayableBehaviour {
public:
    // Shared by every video track's mixer and refilled at each evaluation; evaluations never overlap.
    static std::vector<VideoPlayableBehaviour*> CachedBehaviours;
    static std::map<const engine::RenderTexture*, VideoPlayableBehaviour*> CachedOwners;

    static void UpdateSharedRenderTexturePrimePermissions(engine::Playable mixer);
    void PrepareFrame(engine::Playable playable, const engine::FrameData& info) override;
};

// Registers the track and clip types of the JSON form (with the game's other timeline types).
void RegisterVideoTimelineTypes();

}  // namespace RAZoro::Timeline
