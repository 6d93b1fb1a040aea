#pragma once
// Animation nodes in playable graphs: a clip node samples one animation clip at its time, a mixer
// blends its inputs by their weights, and an output hands what its source samples to an Animator.
// Poses are not computed: an output records, each time it is applied, which clips it sampled at
// which times and weights, and the Animator it drives — so what the nodes were asked can be read.
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/timeline/Graph.h"

namespace engine {

// An animation clip as data: its name, its length in seconds and whether it is a legacy clip (one
// for the clip animation component, which animation graphs cannot play).
class AnimationClip {
public:
    std::string name;
    float length = 1;
    bool legacy = false;
    bool loop = false;
};

class AnimationClipPlayable : public PlayableBehaviour {
public:
    std::shared_ptr<const AnimationClip> clip;
    bool applyFootIK = true;
    bool removeStartOffset = true;
    bool loop = false;

    // Null node for a missing clip.
    static Playable Create(PlayableGraph graph, std::shared_ptr<const AnimationClip> clip);
    // The time at which the clip is sampled: the node's time, wrapped when it loops, else clamped.
    double sampleTime(Playable node) const;
};

class AnimationMixerPlayable : public PlayableBehaviour {
public:
    static Playable Create(PlayableGraph graph, int inputCount);
};

class AnimationPlayableOutput {
public:
    struct Sample {
        std::string clip;
        double time = 0;
        float weight = 0;
    };

    AnimationPlayableOutput(std::string name, Animator* target) : name_(std::move(name)), target_(target) {}
    static std::shared_ptr<AnimationPlayableOutput> Create(PlayableGraph graph, std::string name,
                                                           Animator* target);

    const std::string& name() const { return name_; }
    Animator* GetTarget() const { return target_.get(); }
    void SetTarget(Animator* target) { target_ = Ref<Animator>(target); }
    float GetWeight() const { return weight_; }
    void SetWeight(float weight) { weight_ = weight; }
    Playable GetSourcePlayable() const { return source_; }
    void SetSourcePlayable(Playable source) { source_ = source; }

    // Records what the source samples now (clip nodes reached through mixers, weights multiplied
    // down, zero weights left out), when there is a target; the graph's owner calls it after
    // evaluating.
    void Apply();
    const std::vector<Sample>& lastSamples() const { return samples_; }
    // How many times it was applied to a target.
    int appliedCount() const { return applied_; }

private:
    void collect(Playable node, float weight, int depth);

    std::string name_;
    Ref<Animator> target_;
    float weight_ = 1;
    Playable source_;
    std::vector<Sample> samples_;
    int applied_ = 0;
};

}  // namespace engine
