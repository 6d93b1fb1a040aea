/*
 * Plays named clip states by moving their time and blend weight forward; it produces no poses
 * itself. Play and CrossFade only set up the states, and lateUpdate does the work each frame: it
 * advances time, moves the weights of a running fade, then ends states that have faded out or
 * reached their end. The enabled flag ties these together, since a state without it is skipped by
 * lateUpdate and counts as not playing.
 */
#include "engine/anim/Animation.h"

#include <algorithm>

#include "engine/core/Time.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Animation);

AnimationState& Animation::AddClip(std::string name, float length, WrapMode mode) {
    if (AnimationState* s = GetState(name)) {
        s->length = length;
        s->wrapMode = mode;
        return *s;
    }
    states_.push_back(AnimationState{std::move(name), 0, length, 1, mode, false});
    return states_.back();
}

AnimationState* Animation::GetState(std::string_view name) {
    for (auto& s : states_)
        if (s.name == name) return &s;
    return nullptr;
}

bool Animation::Play(std::string_view name) {
    AnimationState* target = GetState(name);
    // Checked before anything is touched, so an unknown name leaves what is playing as it was.
    if (!target) return false;
    for (auto& s : states_) {
        s.enabled = false;
        s.weight = s.targetWeight = s.fadeSpeed = 0;
    }
    target->enabled = true;
    target->time = 0;
    target->weight = target->targetWeight = 1;
    return true;
}

bool Animation::CrossFade(std::string_view name, float fadeLength) {
    AnimationState* target = GetState(name);
    if (!target) return false;
    const bool fade = fadeLength > 0;
    for (auto& s : states_) {
        const bool in = &s == target;
        // A target still playing, even one fading out, keeps its time and weight, so a timed fade
        // picks up from there without a jump.
        if (in && !s.enabled) {
            s.enabled = true;
            s.time = 0;
            s.weight = 0;
        }
        if (!s.enabled) continue;
        s.targetWeight = in ? 1.0f : 0.0f;
        // Change of weight per second, sized for a full 0 to 1 fade: a fadeLength of 0.5 gives 2.
        // A state at weight 0.5 therefore arrives after 0.25 seconds, sooner than the full length.
        s.fadeSpeed = fade ? 1.0f / fadeLength : 0.0f;
        if (!fade) {
            s.weight = s.targetWeight;
            if (!in) {
                s.enabled = false;
                s.time = 0;
            }
        }
    }
    return true;
}

void Animation::Stop() {
    for (auto& s : states_) {
        s.enabled = false;
        s.time = 0;
        s.weight = s.targetWeight = s.fadeSpeed = 0;
    }
}

bool Animation::IsPlaying(std::string_view name) const {
    for (const auto& s : states_)
        if (s.name == name) return s.enabled;
    return false;
}

bool Animation::isPlaying() const {
    for (const auto& s : states_)
        if (s.enabled) return true;
    return false;
}

WrapMode Animation::EffectiveWrapMode(const AnimationState& s) const {
    for (WrapMode m : {s.wrapMode, s.clipWrapMode, wrapMode})
        if (m != WrapMode::Default) return m;
    return WrapMode::Once;
}

void Animation::lateUpdate() {
    float dt = Time::deltaTime();
    for (auto& s : states_) {
        if (!s.enabled) continue;
        s.time += dt * s.speed;
        if (s.fadeSpeed > 0) {
            // min and max stop exactly on the target, which is what makes the equality test below
            // reliable.
            const float step = dt * s.fadeSpeed;
            s.weight = s.weight < s.targetWeight ? std::min(s.targetWeight, s.weight + step)
                                                 : std::max(s.targetWeight, s.weight - step);
            if (s.weight == s.targetWeight) s.fadeSpeed = 0;
            // Both must be 0: a state just starting to fade in also has weight 0 when the frame
            // time is 0, but its target is 1.
            if (s.weight <= 0 && s.targetWeight <= 0) {
                s.enabled = false;
                s.time = 0;
                continue;
            }
        }
        // Looping, ping-pong and clamped states run on (their time keeps growing); the others end at
        // their length, or at 0 when played backwards, and rewind.
        WrapMode mode = EffectiveWrapMode(s);
        bool runsOn = mode == WrapMode::Loop || mode == WrapMode::PingPong || mode == WrapMode::ClampForever;
        if (!runsOn && ((s.length > 0 && s.time >= s.length) || (s.speed < 0 && s.time <= 0))) {
            s.enabled = false;
            s.time = 0;
            s.weight = s.targetWeight = s.fadeSpeed = 0;
        }
    }
}

}  // namespace engine
