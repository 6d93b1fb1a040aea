#pragma once
// State animation. A controller asset describes layers of named states (each with a length in
// seconds, a speed and whether it loops), parameters (floats, ints, bools, triggers) and
// transitions that a trigger starts. The Animator component plays one state per layer and
// cross-fades between states over seconds of its clock: the scaled frame time (or the unscaled one)
// times its speed factor, advanced after the regular updates as the clip component is, so every
// reader in `update` sees the same state whatever the order of components. Poses are not computed:
// the state, its time and the fade are what others read.
//
// Every request (play, cross-fade, parameters, controller swaps, enable switches) is kept, in order,
// in `calls()`, so that what the component was asked can be checked; the log keeps the latest
// `kMaxCalls` requests. Main thread only.
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Behaviour.h"

namespace engine {

enum class AnimatorParameterType { Float = 0, Int = 1, Bool = 2, Trigger = 3 };
enum class AnimatorUpdateMode { Normal = 0, UnscaledTime = 1 };

struct AnimatorStateDef {
    std::string name;
    float length = 1;  // seconds of the state's motion at speed 1
    float speed = 1;
    bool loop = false;
};

// Starts a cross-fade from `from` (empty: any state) to `to` when `trigger` is set; the trigger is
// used up by it.
struct AnimatorTransitionDef {
    std::string from;
    std::string to;
    std::string trigger;
    float duration = 0;  // seconds
};

struct AnimatorLayerDef {
    std::string name;
    float weight = 1;
    std::string defaultState;  // empty: the first state
    std::vector<AnimatorStateDef> states;
    std::vector<AnimatorTransitionDef> transitions;
};

struct AnimatorParameterDef {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultValue = 0;  // ints and bools read it as their value
};

class AnimatorController : public Object {
public:
    explicit AnimatorController(std::string name = {}) : Object(std::move(name)) {}

    std::vector<AnimatorLayerDef> layers;
    std::vector<AnimatorParameterDef> parameters;

    AnimatorLayerDef& AddLayer(std::string name, float weight = 1);
    // Adds a state to layer `layer`, creating layers up to it when missing.
    AnimatorStateDef& AddState(std::string name, float length, bool loop = false, int layer = 0);
    void AddParameter(std::string name, AnimatorParameterType type, float defaultValue = 0);
    void AddTransition(std::string from, std::string to, std::string trigger, float duration, int layer = 0);

    // From its JSON description:
    //   {"name", "layers": [{"name", "weight", "defaultState", "states": [{"name", "length", "speed",
    //    "loop"}], "transitions": [{"from", "to", "trigger", "duration"}]}],
    //    "parameters": [{"name", "type": "float"|"int"|"bool"|"trigger", "default"}]}
    // Throws std::runtime_error for a malformed description (bounded: at most 64 layers, 1024 states
    // and transitions a layer, 1024 parameters).
    static std::shared_ptr<AnimatorController> FromJson(const nlohmann::json& description);

protected:
    std::unique_ptr<Object> cloneAsset() const override {
        return std::make_unique<AnimatorController>(*this);
    }
};

// What a layer plays, as the component reports it.
struct AnimatorStateInfo {
    std::string name;  // empty: nothing
    float time = 0;    // seconds into the state
    float length = 0;
    float speed = 1;
    bool loop = false;
    // time / length; grows past 1 for a looping state (its whole part counts the loops).
    float normalizedTime() const { return length > 0 ? time / length : 0; }
    bool IsName(std::string_view n) const { return !name.empty() && name == n; }
};

// One request made of the component.
struct AnimatorCall {
    std::string what;  // "Play", "CrossFade", "Stop", "SetTrigger", "ResetTrigger", "SetFloat", "SetInteger",
                       // "SetBool", "SetController", "Enable", "Disable"
    std::string name;  // state, parameter or controller name
    int layer = -1;
    float value = 0;  // duration, parameter value or normalized time
    // "Play swim layer -1 value 0"
    std::string text() const;
};

class Animator : public Behaviour {
public:
    // A normalized time that means "from the start of the state".
    static constexpr float kStart = -std::numeric_limits<float>::infinity();
    static constexpr std::size_t kMaxCalls = 256;

    Animator() = default;
    Animator(const Animator&) = default;
    ENGINE_CLONEABLE(Animator)

    // Multiplies the clock of states and fades; 0 holds everything, negative plays states backwards
    // (fades still advance, by its magnitude).
    float speed = 1;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;

    const std::shared_ptr<AnimatorController>& runtimeAnimatorController() const { return controller_; }
    // Swaps the controller: every layer starts its default state, parameters take their defaults.
    void setRuntimeAnimatorController(std::shared_ptr<AnimatorController> controller);

    int layerCount() const { return static_cast<int>(layers_.size()); }
    // Empty for a layer out of range.
    std::string GetLayerName(int layer) const;
    // -1 when no layer has that name.
    int GetLayerIndex(std::string_view name) const;
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);
    bool HasState(int layer, std::string_view state) const;

    // Jumps to the state on `layer` (-1: the first layer that has it) at `normalizedTime` (kStart:
    // its beginning), ending any cross-fade there. False, with a warning, for an unknown state.
    bool Play(std::string_view state, int layer = -1, float normalizedTime = kStart);
    // Fades from what the layer plays to the state over `duration` seconds; the state starts at
    // `normalizedTime` (kStart: its beginning). A fade under way is cut short: its target becomes the
    // state faded from. A duration of 0 or less jumps as Play does. False, with a warning, for an
    // unknown state.
    bool CrossFade(std::string_view state, float duration, int layer = -1, float normalizedTime = kStart);

    // The layer (-1: every layer) plays nothing, and no fade, until the next Play, CrossFade or
    // trigger transition; re-enabling the component starts its default states again.
    void Stop(int layer = -1);

    // Parameters; an unknown name or one of another type is a warning and changes nothing.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    bool HasParameter(std::string_view name) const;

    // What the layer plays (during a fade: the state faded from), and the state faded to.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    // 0 to 1 through the fade under way; 0 without one.
    float GetTransitionProgress(int layer) const;

    // Every layer back to its default state at its beginning, parameters to their defaults.
    void Rebind();
    // One step of `deltaTime` seconds (before the speed factor): transitions whose triggers are set
    // start, states and fades advance. The component calls it every frame while enabled; others
    // (graphs that drive the component by hand) may call it too, with 0 to apply requests at once.
    void Advance(float deltaTime);

    const std::deque<AnimatorCall>& calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

protected:
    void onEnable() override;
    void onDisable() override;
    void lateUpdate() override;

private:
    struct Playing {
        int state = -1;  // index into the layer's states; -1: nothing
        float time = 0;  // seconds
    };
    struct Layer {
        float weight = 1;
        Playing current, next;
        float fadeDuration = 0, fadeElapsed = 0;  // a fade is under way while next.state >= 0
    };
    struct Parameter {
        AnimatorParameterType type;
        float value;
    };

    void record(std::string what, std::string_view name, int layer, float value);
    // The layer that plays `state` (the given one, or the first that has it); -1 with a warning.
    int resolve(std::string_view what, std::string_view state, int layer, int* stateIndex) const;
    const AnimatorStateDef* def(int layer, int state) const;
    AnimatorStateInfo info(int layer, const Playing& p) const;
    Parameter* parameter(std::string_view what, std::string_view name, AnimatorParameterType type);
    const Parameter* parameter(std::string_view name, AnimatorParameterType type) const;
    float startTime(int layer, int state, float normalizedTime) const;
    void advanceState(int layer, Playing& p, float dt) const;

    std::shared_ptr<AnimatorController> controller_;
    std::vector<Layer> layers_;
    std::map<std::string, Parameter, std::less<>> parameters_;
    std::deque<AnimatorCall> calls_;
    bool wasDisabled_ = false;
};

}  // namespace engine
