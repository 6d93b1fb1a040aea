#pragma once
// The animation-trigger track drives a character's Animator in one of two ways, chosen per clip:
// - Timeline: the clip's animation clip is sampled at the timeline's time with the timeline's clip
//   weights, through a private animation graph the mixer builds for the character, so the character
//   follows the timeline exactly (scrubbing, blends and loops included);
// - Trigger: when the timeline enters the clip it fires once and lets the animation run detached:
//   it plays its animation clip through a small playback component on the character, or tells the
//   Animator to play, cross-fade to, or trigger a state, at the clip's speed.
// Timeline-mode clips win: while one plays, trigger clips that start are swallowed and any detached
// playback stops. A trigger fires at most once per activation, and again only after its clip stopped
// playing or the timeline wrapped round in playback (a seek does not re-arm it).
//
// JSON form: "AnimationTriggerTrack" (its binding names the character) with "AnimationTriggerClip":
// mode ("Trigger" | "Timeline"), animationClip {"name", "length", "legacy", "loop"}, loop,
// useAnimationClipForTrigger, and the instruction animationName, playMethod ("Play" | "CrossFade" |
// "Trigger"), crossFadeTime, controller (a controller description, see engine/anim/Animator.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationPlayables.h"
#include "engine/timeline/Director.h"

enum class AnimationTriggerMode : int32_t { Trigger = 0, Timeline = 1 };
enum class PlayMethod : int32_t { Play = 0, CrossFade = 1, Trigger = 2 };

class AnimationTriggerBehaviour : public engine::PlayableBehaviour {
public:
    std::string animationName;
    PlayMethod playMethod = PlayMethod::Play;
    float crossFadeTime = 0;
    std::shared_ptr<engine::AnimatorController> controller;
    AnimationTriggerMode mode = AnimationTriggerMode::Trigger;
    std::shared_ptr<const engine::AnimationClip> animationClip;
    bool loop = false;
    bool useAnimationClipForTrigger = false;
};

class AnimationTriggerClip : public engine::PlayableAsset {
public:
    AnimationTriggerMode mode = AnimationTriggerMode::Trigger;
    std::shared_ptr<const engine::AnimationClip> animationClip;
    bool useAnimationClipForTrigger = false;
    bool loop = false;
    AnimationTriggerBehaviour templ;

    double duration() const override;
    unsigned clipCaps() const override;
    engine::Playable CreatePlayable(engine::PlayableGraph graph, engine::GameObject* owner) override;
};

// Detached playback on the character: its own graph playing one clip, or the Animator's speed
// factor changed for an instruction (given back when it stops).
class AnimationTriggerPlayback : public engine::Behaviour {
public:
    AnimationTriggerPlayback() = default;
    AnimationTriggerPlayback(const AnimationTriggerPlayback& other) : Behaviour(other) {}
    ENGINE_CLONEABLE(AnimationTriggerPlayback)

    engine::PlayableGraph graph;
    engine::Ref<engine::Animator> animator;
    bool restoreAnimatorSpeed = false;
    float savedAnimatorSpeed = 1;

    void Play(std::shared_ptr<const engine::AnimationClip> clip, float speed, bool loop, double startTime,
              engine::DirectorUpdateMode updateMode);
    void PlayAnimatorInstruction(float speed);
    void Stop();

    // The detached clip's output (null when nothing plays).
    const std::shared_ptr<engine::AnimationPlayableOutput>& output() const { return output_; }

protected:
    void update() override;
    void onDestroy() override { Stop(); }

private:
    std::shared_ptr<engine::AnimationPlayableOutput> output_;
    engine::DirectorUpdateMode updateMode_ = engine::DirectorUpdateMode::GameTime;
};

class AnimationTriggerPlayableUtility {
public:
    static engine::Playable CreateClipPlayable(engine::PlayableGraph graph, engine::GameObject* owner,
                                               std::shared_ptr<const engine::AnimationClip> clip, bool loop);
};

class AnimationTriggerMixerBehaviour : public engine::PlayableBehaviour {
public:
    static constexpr float ActiveWeight = 0.0001f;

    struct RuntimeClip {
        std::shared_ptr<const engine::TimelineClip> timelineClip;
        std::shared_ptr<AnimationTriggerClip> asset;
        bool wasActive = false;
        bool consumed = false;
        bool warnedInvalidTriggerResource = false;
    };

    std::vector<RuntimeClip> clips;
    engine::PlayableGraph animationGraph;
    engine::Playable animationMixer;
    std::shared_ptr<engine::AnimationPlayableOutput> animationOutput;
    std::vector<engine::Playable> animationInputs;
    engine::Ref<engine::Animator> target;
    engine::Ref<engine::PlayableDirector> director;
    bool hasPreviousDirectorTime = false;
    double previousDirectorTime = 0;

    void Initialize(const std::vector<std::shared_ptr<engine::TimelineClip>>& timelineClips,
                    engine::PlayableDirector* director);
    void ProcessFrame(engine::Playable playable, const engine::FrameData& info,
                      engine::Object* playerData) override;
    void OnPlayableDestroy(engine::Playable playable) override;

private:
    void ReleaseOutput();
    void EnsureGraph(engine::Animator* character);
    void EvaluateTimeline(engine::Playable playable, int n, engine::Animator* character);
    void FireTrigger(RuntimeClip& rc, engine::Playable input, engine::Animator* character);
    void WarnOnce(RuntimeClip& rc, engine::Animator* character, const std::string& why);
    static void StopDetached(engine::Animator* character);
};

class AnimationTriggerTrack : public engine::TrackAsset {
public:
    bool accepts(const engine::PlayableAsset& asset) const override {
        return dynamic_cast<const AnimationTriggerClip*>(&asset) != nullptr;
    }
    engine::Playable CreateTrackMixer(engine::PlayableGraph graph, engine::GameObject* owner,
                                      int inputCount) override;
};

namespace RAZoro::Timeline {
// Registers the track and clip types of the JSON form (with the game's other timeline types).
void RegisterAnimationTriggerTimelineTypes();
}  // namespace RAZoro::Timeline
