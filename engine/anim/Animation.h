#pragma once
// Legacy clip animation: a component with named clip states, each with its time, length, speed and
// wrap mode. Playing a state advances its time every frame by the scaled frame time, after all
// regular updates (as the engine evaluates animation after the scripts), so every reader in `update`
// sees the same time whatever the order of components.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"

namespace engine {

enum class WrapMode { Default = 0, Once = 1, Loop = 2, PingPong = 4, ClampForever = 8 };

struct AnimationState {
    std::string name;
    float time = 0;
    float length = 0;
    float speed = 1;
    WrapMode wrapMode = WrapMode::Default;
    bool enabled = false;  // playing
    // The wrap mode authored on the state's clip.
    WrapMode clipWrapMode = WrapMode::Default;
    // How much the state counts in the blend: 1 once played, fading while a cross-fade runs.
    float weight = 0;
    // A cross-fade under way moves `weight` towards `targetWeight` by `fadeSpeed` a second; a state
    // that fades out to 0 stops.
    float targetWeight = 0;
    float fadeSpeed = 0;
};

class Animation : public Behaviour {
public:
    Animation() = default;
    Animation(const Animation&) = default;
    ENGINE_CLONEABLE(Animation)

    // Wrap mode of states that leave theirs at Default.
    WrapMode wrapMode = WrapMode::Default;

    // Adds a clip state, or replaces the length and wrap mode of the state of that name.
    AnimationState& AddClip(std::string name, float length, WrapMode mode = WrapMode::Default);
    int GetClipCount() const { return static_cast<int>(states_.size()); }
    // The state of that name, or null; valid until the next AddClip.
    AnimationState* GetState(std::string_view name);
    const std::vector<AnimationState>& states() const { return states_; }

    // Rewinds and plays the state, stopping the others; false when there is no such state.
    bool Play(std::string_view name);
    // Fades the state in over `fadeLength` seconds of scaled time while every other playing state
    // fades out and then stops; a state that was not playing starts from its beginning, one that was
    // keeps its time. A length of 0 or less swaps at once. False when there is no such state.
    bool CrossFade(std::string_view name, float fadeLength = 0.3f);
    void Stop();
    bool IsPlaying(std::string_view name) const;
    bool isPlaying() const;
    // The state's own wrap mode, else its clip's, else the component's, else Once.
    WrapMode EffectiveWrapMode(const AnimationState& state) const;

protected:
    void lateUpdate() override;

private:
    std::vector<AnimationState> states_;
};

}  // namespace engine
