/*
 * Builds clip and mixer nodes and records what an output samples from them. Apply starts at the
 * output's source node, and collect walks down the inputs, multiplying weights, until it reaches
 * clip nodes, which leave a sample with clip name, sample time and final weight. Samples of the
 * previous call are dropped first, even when there is no target.
 */
#include "engine/anim/AnimationPlayables.h"

#include <cmath>

namespace engine {

Playable AnimationClipPlayable::Create(PlayableGraph graph, std::shared_ptr<const AnimationClip> clip) {
    if (!clip) return Playable::Null();
    auto b = std::make_shared<AnimationClipPlayable>();
    b->clip = std::move(clip);
    // Read through b->clip because the clip argument has just been moved from.
    b->loop = b->clip->loop;
    return graph.CreatePlayable(b);
}

double AnimationClipPlayable::sampleTime(Playable node) const {
    const double t = node.GetTime();
    const double len = clip ? clip->length : 0;
    if (!(len > 0)) return 0;
    if (loop) {
        // fmod keeps the sign of t, so negative results need len added: with a length of 2, a time
        // of 5 gives 1 and -0.5 gives 1.5.
        double w = std::fmod(t, len);
        return w < 0 ? w + len : w;
    }
    return t < 0 ? 0 : (t > len ? len : t);
}

Playable AnimationMixerPlayable::Create(PlayableGraph graph, int inputCount) {
    return graph.CreatePlayable(std::make_shared<AnimationMixerPlayable>(), inputCount);
}

std::shared_ptr<AnimationPlayableOutput> AnimationPlayableOutput::Create(PlayableGraph, std::string name,
                                                                         Animator* target) {
    return std::make_shared<AnimationPlayableOutput>(std::move(name), target);
}

void AnimationPlayableOutput::collect(Playable node, float weight, int depth) {
    // The depth limit also ends the walk if nodes form a cycle.
    if (!node.IsValid() || depth > 32 || weight <= 0) return;
    if (auto* c = node.GetBehaviour<AnimationClipPlayable>()) {
        if (c->clip) samples_.push_back({c->clip->name, c->sampleTime(node), weight});
        return;
    }
    for (int i = 0; i < node.GetInputCount(); ++i)
        collect(node.GetInput(i), weight * node.GetInputWeight(i), depth + 1);
}

void AnimationPlayableOutput::Apply() {
    samples_.clear();
    if (!target_) return;
    ++applied_;
    collect(source_, 1.0f, 0);
}

}  // namespace engine
