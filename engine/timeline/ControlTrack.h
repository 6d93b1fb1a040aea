#pragma once
// The control track: its clips drive other scene objects while the timeline is inside them. A
// control clip names its object by an exposed reference (or brings a template that it instantiates
// under that object for the graph's life), keeps the object active inside the clip, and drives the
// directors on it (or in its hierarchy) in manual mode at the clip's local time, so nested timelines
// follow the parent's clock, clip-in and time scale.
#include "engine/timeline/Director.h"

namespace engine {

class ControlPlayableAsset : public PlayableAsset {
public:
    enum class PostPlayback { Active, Inactive, Revert };

    ExposedReference<GameObject> sourceGameObject;
    // Instantiated under the source object (or at the scene root) when the graph is built, inactive
    // until the clip switches it on, and destroyed with the graph.
    Ref<GameObject> prefabGameObject;
    bool updateDirector = true;
    bool searchHierarchy = false;
    // Keeps the object active inside the clip and inactive outside it.
    bool active = true;
    PostPlayback postPlayback = PostPlayback::Revert;

    unsigned clipCaps() const override { return ClipCaps::ClipIn | ClipCaps::SpeedMultiplier; }
    Playable CreatePlayable(PlayableGraph graph, GameObject* owner) override;
};

class ControlTrack : public TrackAsset {
public:
    bool accepts(const PlayableAsset& asset) const override {
        return dynamic_cast<const ControlPlayableAsset*>(&asset) != nullptr;
    }
};

// The name of the track of the director's timeline that holds `asset` (empty when none does).
std::string trackNameOf(IExposedPropertyTable* resolver, const PlayableAsset* asset);
// True when `root` is the director's object or one of its ancestors.
bool holdsDirector(const GameObject* root, const PlayableDirector* director);

// The node of one driven director.
class DirectorControlPlayable : public PlayableBehaviour {
public:
    Ref<PlayableDirector> director;

    void OnBehaviourPlay(Playable playable, const FrameData& info) override;
    void ProcessFrame(Playable playable, const FrameData& info, Object* playerData) override;
    void OnBehaviourPause(Playable playable, const FrameData& info) override;
    void OnPlayableDestroy(Playable playable) override;
};

// The node that switches the controlled object on inside the clip.
class ActivationControlPlayable : public PlayableBehaviour {
public:
    Ref<GameObject> gameObject;
    ControlPlayableAsset::PostPlayback postPlayback = ControlPlayableAsset::PostPlayback::Revert;

    void OnGraphStart(Playable playable) override;
    void OnBehaviourPlay(Playable playable, const FrameData& info) override;
    void OnBehaviourPause(Playable playable, const FrameData& info) override;
    void OnPlayableDestroy(Playable playable) override;

private:
    bool recorded_ = false;
    bool initial_ = false;
};

}  // namespace engine
