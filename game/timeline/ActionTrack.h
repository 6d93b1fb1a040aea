#pragma once
// Actions of a staged timeline: named clips on action tracks, grouped into authored stages. The
// track's mixer keeps the table of action times; each action clip tells the staged player through an
// "ActionEnd" notification when the timeline passed its end.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/timeline/Director.h"

namespace RAZoro::Timeline {

struct Stage {
    std::string name;
    std::string description;
    std::vector<std::string> actions;
};

class ActionClip : public engine::PlayableAsset {
public:
    std::string actionName;
    bool pauseOnExit = false;
    // Authoring values only: the run time reads the clip's place on the timeline.
    double startTime = 0, endTime = 0;

    engine::Playable CreatePlayable(engine::PlayableGraph graph, engine::GameObject* owner) override;
};

class ActionBehaviour : public engine::PlayableBehaviour {
public:
    std::string actionName;
    bool pauseOnExit = false;
    engine::Playable thisPlayable;

    void OnPlayableCreate(engine::Playable playable) override;
    void ProcessFrame(engine::Playable playable, const engine::FrameData& info,
                      engine::Object* playerData) override;
    void OnBehaviourPause(engine::Playable playable, const engine::FrameData& info) override;
    // Moves the timeline on by this clip's duration.
    void JumpToEndofPlayable();
};

class ActionMixerBehaviour : public engine::PlayableBehaviour {
public:
    std::map<std::string, double> actions;
    std::map<std::string, double> actionsEnd;
    engine::Ref<engine::PlayableDirector> director;

    void OnPlayableCreate(engine::Playable playable) override;
};

class ActionTrack : public engine::TrackAsset {
public:
    // Made at the last build of the track's graph; it outlives that graph until the next build.
    std::shared_ptr<ActionMixerBehaviour> mixerBehaviour;

    bool accepts(const engine::PlayableAsset& asset) const override;
    engine::Playable CreateTrackMixer(engine::PlayableGraph graph, engine::GameObject* owner,
                                      int inputCount) override;
    // Seconds on the timeline; -1 before the first build or for a name no clip carries.
    double GetActionStartTime(const std::string& action) const;
    double GetActionEndTime(const std::string& action) const;
};

}  // namespace RAZoro::Timeline
