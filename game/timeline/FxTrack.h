#pragma once
// Effect objects (particles, glows, flashes) switched from a timeline. An effect clip switches its
// object on when the timeline enters it and hands it to the staged player, which switches it off on
// its own clock after the clip's visible time. An effect-control clip keeps its object on while the
// timeline is inside it and gives it back its first state when the graph goes.
#include <cstdint>
#include <functional>

#include "engine/timeline/Director.h"

namespace RAZoro::Timeline {

class TimelineManager;

class FxClip : public engine::PlayableAsset {
public:
    engine::ExposedReference<engine::GameObject> sourceObjectRef;
    // Seconds the effect stays on after the clip starts, on the staged player's clock.
    double duration1 = 0;
    // "开启后，每次触发先关闭 Source Game Object，再重新激活，使依赖激活的特效重新播放。"
    bool resetOnTrigger = false;

    engine::Playable CreatePlayable(engine::PlayableGraph graph, engine::GameObject* owner) override;
};

class FxBehaviour : public engine::PlayableBehaviour {
public:
    engine::ExposedReference<engine::GameObject> sourceObjectRef;
    double duration = 0;
    bool resetOnTrigger = false;
    engine::Playable thisPlayable;
    engine::Ref<engine::PlayableDirector> director;
    engine::Ref<TimelineManager> timelineManager;

    void OnPlayableCreate(engine::Playable playable) override;
    void OnBehaviourPlay(engine::Playable playable, const engine::FrameData& info) override;
    // Moves the timeline on by this clip's duration.
    void JumpToEndofPlayable();
};

class FxControlClip : public engine::PlayableAsset {
public:
    engine::ExposedReference<engine::GameObject> sourceObjectRef;
    bool searchHierarchy = true;
    uint32_t particleRandomSeed = 0;

    // A stored seed of 0 becomes a new one from 1 to 9999.
    void OnAfterLoad() override;
    engine::Playable CreatePlayable(engine::PlayableGraph graph, engine::GameObject* owner) override;

    // Where new seeds come from (tests make them repeatable): a whole number from 1 to 9999.
    static std::function<uint32_t()> seedSource;
};

class FxControlBehaviour : public engine::PlayableBehaviour {
public:
    engine::ExposedReference<engine::GameObject> sourceObjectRef;
    bool searchHierarchy = true;
    uint32_t particleRandomSeed = 0;
    engine::Ref<engine::PlayableDirector> director;
    engine::Ref<engine::GameObject> sourceObject;
    bool initialActiveState = false;
    bool hasInitialActiveState = false;

    void OnPlayableCreate(engine::Playable playable) override;
    void OnGraphStart(engine::Playable playable) override;
    void OnBehaviourPlay(engine::Playable playable, const engine::FrameData& info) override;
    void ProcessFrame(engine::Playable playable, const engine::FrameData& info,
                      engine::Object* playerData) override;
    void OnBehaviourPause(engine::Playable playable, const engine::FrameData& info) override;
    void OnPlayableDestroy(engine::Playable playable) override;

private:
    void resolve();
    void setActive(bool active);
    // An effect clip on an unmuted effect track covers the director's time and shows this object.
    bool shownByFxClip() const;
};

class FxTrack : public engine::TrackAsset {
public:
    bool accepts(const engine::PlayableAsset& asset) const override;
};

}  // namespace RAZoro::Timeline
