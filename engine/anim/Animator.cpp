/*
 * Runs layered state machines for animation: it tracks which state each layer plays, at what time
 * and with what fade, without computing poses. A controller holds the definitions, built by the
 * Add methods or by FromJson, and Rebind turns it into run-time layers and parameters that share
 * its layer and state indices. Play, CrossFade and Stop change a layer directly, while triggers
 * wait in the parameters until Advance, called from lateUpdate, uses them for transitions and then
 * moves time on. Until a controller is set, state lookups fail with a warning and Advance does
 * nothing. record keeps a bounded log of calls such as Play and SetTrigger.
 */
#include "engine/anim/Animator.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Animator);

// ---- controller ----

AnimatorLayerDef& AnimatorController::AddLayer(std::string layerName, float weight) {
    layers.push_back(AnimatorLayerDef{std::move(layerName), weight, {}, {}, {}});
    return layers.back();
}

AnimatorStateDef& AnimatorController::AddState(std::string stateName, float length, bool loop, int layer) {
    // Negative layers count as 0, and missing ones are created up to the index asked for: layer 2
    // on an empty controller adds "Base Layer", "Layer 1" and "Layer 2".
    layer = std::max(layer, 0);
    while (static_cast<int>(layers.size()) <= layer)
        AddLayer(layers.empty() ? "Base Layer" : "Layer " + std::to_string(layers.size()));
    auto& states = layers[static_cast<std::size_t>(layer)].states;
    states.push_back(AnimatorStateDef{std::move(stateName), length, 1, loop});
    return states.back();
}

void AnimatorController::AddParameter(std::string paramName, AnimatorParameterType type, float defaultValue) {
    parameters.push_back(AnimatorParameterDef{std::move(paramName), type, defaultValue});
}

void AnimatorController::AddTransition(std::string from, std::string to, std::string trigger, float duration,
                                       int layer) {
    layer = std::max(layer, 0);
    while (static_cast<int>(layers.size()) <= layer) AddLayer("Layer " + std::to_string(layers.size()));
    layers[static_cast<std::size_t>(layer)].transitions.push_back(
        AnimatorTransitionDef{std::move(from), std::move(to), std::move(trigger), duration});
}

namespace {

using json = nlohmann::json;

// An absent or null key counts as an empty list. That list is static because a reference is
// returned, and it has to outlive the call. Anything other than a list, or one with more than max
// entries, throws.
const json& listOf(const json& owner, const char* key, std::size_t max) {
    static const json empty = json::array();
    auto it = owner.find(key);
    if (it == owner.end() || it->is_null()) return empty;
    if (!it->is_array()) throw std::runtime_error(std::string(key) + ": not a list");
    if (it->size() > max) throw std::runtime_error(fmt::format("{}: more than {} entries", key, max));
    return *it;
}

std::string textOf(const json& owner, const char* key) {
    auto it = owner.find(key);
    if (it == owner.end() || it->is_null()) return {};
    if (!it->is_string()) throw std::runtime_error(std::string(key) + ": not a text");
    return it->get<std::string>();
}

// Takes true and false as 1 and 0, which lets a bool parameter's default be written as such; an
// absent or null key gives the fallback.
float numberOf(const json& owner, const char* key, float fallback) {
    auto it = owner.find(key);
    if (it == owner.end() || it->is_null()) return fallback;
    if (it->is_boolean()) return it->get<bool>() ? 1.0f : 0.0f;
    if (!it->is_number()) throw std::runtime_error(std::string(key) + ": not a number");
    const double v = it->get<double>();
    if (!std::isfinite(v)) throw std::runtime_error(std::string(key) + ": not finite");
    return static_cast<float>(v);
}

bool flagOf(const json& owner, const char* key) {
    auto it = owner.find(key);
    if (it == owner.end() || it->is_null()) return false;
    if (!it->is_boolean()) throw std::runtime_error(std::string(key) + ": not true or false");
    return it->get<bool>();
}

void requireObject(const json& j, const char* what) {
    if (!j.is_object()) throw std::runtime_error(std::string(what) + ": not an object");
}

}  // namespace

// Builds a controller from parsed JSON, tolerant of missing keys but not of wrong types. Errors
// throw std::runtime_error, so a caller gets a full controller or none. Names are not checked
// against each other here: an unknown default state falls back to the first in Rebind, and an
// unknown transition target shows up as a warning when its trigger fires.
std::shared_ptr<AnimatorController> AnimatorController::FromJson(const json& d) {
    requireObject(d, "controller");
    auto c = std::make_shared<AnimatorController>(textOf(d, "name"));
    for (const auto& l : listOf(d, "layers", 64)) {
        requireObject(l, "layer");
        auto& layer = c->AddLayer(textOf(l, "name"), numberOf(l, "weight", 1));
        layer.defaultState = textOf(l, "defaultState");
        for (const auto& s : listOf(l, "states", 1024)) {
            requireObject(s, "state");
            const float length = numberOf(s, "length", 1);
            // advanceState clamps time between 0 and the length, and std::clamp needs its lower
            // bound to be no greater than its upper one.
            if (length < 0) throw std::runtime_error("state length below 0");
            layer.states.push_back(
                AnimatorStateDef{textOf(s, "name"), length, numberOf(s, "speed", 1), flagOf(s, "loop")});
        }
        for (const auto& t : listOf(l, "transitions", 1024)) {
            requireObject(t, "transition");
            layer.transitions.push_back(AnimatorTransitionDef{
                textOf(t, "from"), textOf(t, "to"), textOf(t, "trigger"), numberOf(t, "duration", 0)});
        }
    }
    for (const auto& p : listOf(d, "parameters", 1024)) {
        requireObject(p, "parameter");
        const std::string type = textOf(p, "type");
        AnimatorParameterType kind;
        if (type == "float")
            kind = AnimatorParameterType::Float;
        else if (type == "int")
            kind = AnimatorParameterType::Int;
        else if (type == "bool")
            kind = AnimatorParameterType::Bool;
        else if (type == "trigger")
            kind = AnimatorParameterType::Trigger;
        else
            throw std::runtime_error("parameter type \"" + type + "\" is none of float, int, bool, trigger");
        c->AddParameter(textOf(p, "name"), kind, numberOf(p, "default", 0));
    }
    return c;
}

// ---- component ----

std::string AnimatorCall::text() const {
    return fmt::format("{} {} layer {} value {}", what, name, layer, value);
}

void Animator::record(std::string what, std::string_view name, int layer, float value) {
    if (calls_.size() >= kMaxCalls) calls_.pop_front();
    calls_.push_back(AnimatorCall{std::move(what), std::string(name), layer, value});
}

void Animator::setRuntimeAnimatorController(std::shared_ptr<AnimatorController> controller) {
    // Recorded before the move below, which would leave controller empty and its name out of
    // reach.
    record("SetController", controller ? std::string_view(controller->name()) : std::string_view(), -1, 0);
    controller_ = std::move(controller);
    Rebind();
}

// Starts afresh from the controller: run-time layers are pushed in the controller's order, so one
// index serves both lists, and parameters return to their defaults. Running fades, set triggers
// and layer weights set by callers are lost.
void Animator::Rebind() {
    layers_.clear();
    parameters_.clear();
    if (!controller_) return;
    for (const auto& def : controller_->layers) {
        Layer layer;
        // The first layer always counts fully.
        layer.weight = layers_.empty() ? 1.0f : def.weight;
        if (!def.states.empty()) {
            // The first state is the fallback when defaultState is empty or names none of the
            // states; a layer without states keeps the default Playing, which stands for no state.
            layer.current.state = 0;
            for (std::size_t i = 0; i < def.states.size(); ++i)
                if (!def.defaultState.empty() && def.states[i].name == def.defaultState) {
                    layer.current.state = static_cast<int>(i);
                    break;
                }
        }
        layers_.push_back(layer);
    }
    for (const auto& p : controller_->parameters) {
        // Values of every type share one float, so the default is made to fit: an int of 2.7
        // becomes 2, and a non-zero bool or trigger becomes 1.
        float v = p.defaultValue;
        if (p.type == AnimatorParameterType::Int) v = std::trunc(v);
        if (p.type == AnimatorParameterType::Bool || p.type == AnimatorParameterType::Trigger)
            v = v != 0 ? 1 : 0;
        // emplace keeps an existing entry, so the first of two parameters with the same name wins.
        parameters_.emplace(p.name, Parameter{p.type, v});
    }
}

std::string Animator::GetLayerName(int layer) const {
    if (!controller_ || layer < 0 || layer >= layerCount()) return {};
    return controller_->layers[static_cast<std::size_t>(layer)].name;
}

int Animator::GetLayerIndex(std::string_view layerName) const {
    for (int i = 0; i < layerCount(); ++i)
        if (GetLayerName(i) == layerName) return i;
    return -1;
}

float Animator::GetLayerWeight(int layer) const {
    return layer >= 0 && layer < layerCount() ? layers_[static_cast<std::size_t>(layer)].weight : 0;
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (layer <= 0 || layer >= layerCount() || std::isnan(weight)) return;  // the first layer stays at 1
    layers_[static_cast<std::size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

// Null stands for no such layer or state, including the negative index of a layer that plays
// nothing, and callers rely on it to skip such layers.
const AnimatorStateDef* Animator::def(int layer, int state) const {
    if (!controller_ || layer < 0 || layer >= static_cast<int>(controller_->layers.size()) || state < 0)
        return nullptr;
    const auto& states = controller_->layers[static_cast<std::size_t>(layer)].states;
    return state < static_cast<int>(states.size()) ? &states[static_cast<std::size_t>(state)] : nullptr;
}

bool Animator::HasState(int layer, std::string_view state) const {
    if (!controller_ || layer < 0 || layer >= layerCount()) return false;
    for (const auto& s : controller_->layers[static_cast<std::size_t>(layer)].states)
        if (s.name == state) return true;
    return false;
}

// Finds a state by name and returns its layer, writing stateIndex only on success. Layer -1
// searches the layers in order and takes the first match; a layer of 0 or more searches just that
// one. A failure is logged and gives -1.
int Animator::resolve(std::string_view what, std::string_view state, int layer, int* stateIndex) const {
    auto find = [&](int l) {
        const auto& states = controller_->layers[static_cast<std::size_t>(l)].states;
        for (std::size_t i = 0; i < states.size(); ++i)
            if (states[i].name == state) return static_cast<int>(i);
        return -1;
    };
    if (controller_ && layer >= -1 && layer < layerCount()) {
        for (int l = layer < 0 ? 0 : layer; l < (layer < 0 ? layerCount() : layer + 1); ++l) {
            if (int s = find(l); s >= 0) {
                *stateIndex = s;
                return l;
            }
        }
    }
    Debug::LogWarning(fmt::format("Animator.{} on \"{}\": no state \"{}\" on layer {}", what,
                                  gameObject() ? gameObject()->name() : std::string(), state, layer));
    return -1;
}

float Animator::startTime(int layer, int state, float normalizedTime) const {
    if (!std::isfinite(normalizedTime)) return 0;
    const auto* d = def(layer, state);
    // Turns a fraction of the state into seconds: 0.25 on a state of length 2 starts at 0.5.
    return d ? normalizedTime * d->length : 0;
}

bool Animator::Play(std::string_view state, int layer, float normalizedTime) {
    record("Play", state, layer, std::isfinite(normalizedTime) ? normalizedTime : 0);
    int s = -1;
    const int l = resolve("Play", state, layer, &s);
    if (l < 0) return false;
    auto& L = layers_[static_cast<std::size_t>(l)];
    L.current = Playing{s, startTime(l, s, normalizedTime)};
    // Clearing next drops a fade in progress; otherwise Advance would go on and replace the state
    // just set.
    L.next = Playing{};
    L.fadeDuration = L.fadeElapsed = 0;
    return true;
}

bool Animator::CrossFade(std::string_view state, float duration, int layer, float normalizedTime) {
    record("CrossFade", state, layer, duration);
    int s = -1;
    const int l = resolve("CrossFade", state, layer, &s);
    if (l < 0) return false;
    auto& L = layers_[static_cast<std::size_t>(l)];
    // Written as a negation so that NaN also switches at once. A fade that does run thus has a
    // positive fadeDuration, which GetTransitionProgress divides by.
    if (!(duration > 0)) {
        L.current = Playing{s, startTime(l, s, normalizedTime)};
        L.next = Playing{};
        L.fadeDuration = L.fadeElapsed = 0;
        return true;
    }
    // A layer tracks one fade at a time, so when one is interrupted the state that was coming in
    // becomes the one to fade from, and the older state is dropped.
    if (L.next.state >= 0) L.current = L.next;
    L.next = Playing{s, startTime(l, s, normalizedTime)};
    L.fadeDuration = duration;
    L.fadeElapsed = 0;
    return true;
}

void Animator::Stop(int layer) {
    record("Stop", {}, layer, 0);
    for (int l = 0; l < layerCount(); ++l) {
        // A negative layer stops them all. A stopped layer has no state, yet a transition with an
        // empty from can still start one.
        if (layer >= 0 && l != layer) continue;
        auto& L = layers_[static_cast<std::size_t>(l)];
        L.current = L.next = Playing{};
        L.fadeDuration = L.fadeElapsed = 0;
    }
}

// Used by the setters: a wrong name or type is logged and ignored. The const overload below serves
// the getters and stays silent, so they give 0 or false instead.
Animator::Parameter* Animator::parameter(std::string_view what, std::string_view name,
                                         AnimatorParameterType type) {
    auto it = parameters_.find(name);
    if (it == parameters_.end() || it->second.type != type) {
        Debug::LogWarning(fmt::format("Animator.{}: {} \"{}\"", what,
                                      it == parameters_.end() ? "no parameter" : "another type of parameter",
                                      name));
        return nullptr;
    }
    return &it->second;
}

const Animator::Parameter* Animator::parameter(std::string_view name, AnimatorParameterType type) const {
    auto it = parameters_.find(name);
    return it == parameters_.end() || it->second.type != type ? nullptr : &it->second;
}

void Animator::SetTrigger(std::string_view name) {
    record("SetTrigger", name, -1, 1);
    // The trigger stays set until a transition uses it up in Advance, ResetTrigger clears it or
    // Rebind restores the default.
    if (auto* p = parameter("SetTrigger", name, AnimatorParameterType::Trigger)) p->value = 1;
}

void Animator::ResetTrigger(std::string_view name) {
    record("ResetTrigger", name, -1, 0);
    if (auto* p = parameter("ResetTrigger", name, AnimatorParameterType::Trigger)) p->value = 0;
}

bool Animator::IsTriggerSet(std::string_view name) const {
    const auto* p = parameter(name, AnimatorParameterType::Trigger);
    return p && p->value != 0;
}

void Animator::SetFloat(std::string_view name, float value) {
    record("SetFloat", name, -1, value);
    if (auto* p = parameter("SetFloat", name, AnimatorParameterType::Float)) p->value = value;
}

float Animator::GetFloat(std::string_view name) const {
    const auto* p = parameter(name, AnimatorParameterType::Float);
    return p ? p->value : 0;
}

void Animator::SetInteger(std::string_view name, int value) {
    record("SetInteger", name, -1, static_cast<float>(value));
    if (auto* p = parameter("SetInteger", name, AnimatorParameterType::Int))
        p->value = static_cast<float>(value);
}

int Animator::GetInteger(std::string_view name) const {
    const auto* p = parameter(name, AnimatorParameterType::Int);
    return p ? static_cast<int>(p->value) : 0;
}

void Animator::SetBool(std::string_view name, bool value) {
    record("SetBool", name, -1, value ? 1.0f : 0.0f);
    if (auto* p = parameter("SetBool", name, AnimatorParameterType::Bool)) p->value = value ? 1 : 0;
}

bool Animator::GetBool(std::string_view name) const {
    const auto* p = parameter(name, AnimatorParameterType::Bool);
    return p && p->value != 0;
}

bool Animator::HasParameter(std::string_view name) const {
    return parameters_.find(name) != parameters_.end();
}

AnimatorStateInfo Animator::info(int layer, const Playing& p) const {
    const auto* d = def(layer, p.state);
    if (!d) return {};
    return AnimatorStateInfo{d->name, p.time, d->length, d->speed, d->loop};
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    return info(layer, layers_[static_cast<std::size_t>(layer)].current);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    return info(layer, layers_[static_cast<std::size_t>(layer)].next);
}

bool Animator::IsInTransition(int layer) const {
    return layer >= 0 && layer < layerCount() && layers_[static_cast<std::size_t>(layer)].next.state >= 0;
}

float Animator::GetTransitionProgress(int layer) const {
    if (!IsInTransition(layer)) return 0;
    const auto& L = layers_[static_cast<std::size_t>(layer)];
    return std::clamp(L.fadeElapsed / L.fadeDuration, 0.0f, 1.0f);
}

void Animator::advanceState(int layer, Playing& p, float dt) const {
    const auto* d = def(layer, p.state);
    if (!d) return;
    // The time of a looping state is not wrapped and can grow past its length, so readers of
    // AnimatorStateInfo must expect that.
    p.time += dt * d->speed;
    // A state that does not loop holds at its ends.
    if (!d->loop) p.time = std::clamp(p.time, 0.0f, d->length);
}

// Works in two passes: the first lets triggers start transitions, the second moves time and fades
// on. A state entered in the first pass is therefore already advanced by this frame's step.
void Animator::Advance(float deltaTime) {
    if (!controller_ || !std::isfinite(deltaTime)) return;
    // Triggers first: a trigger set and reset within one frame starts nothing.
    for (int l = 0; l < layerCount(); ++l) {
        auto& L = layers_[static_cast<std::size_t>(l)];
        // A layer in mid-fade starts no transition, so a trigger meant for it is left set until
        // the fade has ended, unless another layer uses it.
        if (L.next.state >= 0) continue;
        const auto* current = def(l, L.current.state);
        for (const auto& t : controller_->layers[static_cast<std::size_t>(l)].transitions) {
            // An empty from matches whatever plays, even nothing; otherwise the current state's
            // name has to match. Transitions are tried in the order they were added, and the first
            // that starts a state ends the search.
            if (!t.from.empty() && (!current || current->name != t.from)) continue;
            // Parameters belong to the whole component, so when two layers wait for one trigger,
            // the one with the lower index takes it.
            auto it = parameters_.find(t.trigger);
            if (it == parameters_.end() || it->second.type != AnimatorParameterType::Trigger ||
                it->second.value == 0)
                continue;
            // The trigger is used up even by a transition to a missing state, which warns once.
            it->second.value = 0;
            int s = -1;
            if (resolve("transition", t.to, l, &s) < 0) continue;
            if (t.duration > 0) {
                L.next = Playing{s, 0};
                L.fadeDuration = t.duration;
                L.fadeElapsed = 0;
            } else {
                L.current = Playing{s, 0};
            }
            break;
        }
    }
    // A speed that is not finite freezes the states rather than spoiling their times; a negative
    // one reverses their direction.
    const float dt = std::isfinite(speed) ? deltaTime * speed : 0.0f;
    for (int l = 0; l < layerCount(); ++l) {
        auto& L = layers_[static_cast<std::size_t>(l)];
        advanceState(l, L.current, dt);
        if (L.next.state < 0) continue;
        advanceState(l, L.next, dt);
        // The absolute value lets a fade finish even when a negative speed plays the states
        // backwards.
        L.fadeElapsed += std::fabs(dt);
        if (L.fadeElapsed >= L.fadeDuration) {
            // The state faded to takes over with the time it has already played. With a duration
            // of 0.25 and steps of 0.1, this happens on the third step, at 0.3.
            L.current = L.next;
            L.next = Playing{};
            L.fadeDuration = L.fadeElapsed = 0;
        }
    }
}

void Animator::onEnable() {
    record("Enable", {}, -1, 0);
    // Switching the component off and on again starts its state machine afresh.
    if (wasDisabled_) {
        wasDisabled_ = false;
        // Copied because Rebind clears the map and puts back the controller's defaults.
        const auto keep = parameters_;
        Rebind();
        // Values set by callers stay; only triggers and the states start over.
        for (auto& [name, p] : parameters_)
            if (auto it = keep.find(name); it != keep.end() && p.type != AnimatorParameterType::Trigger)
                p.value = it->second.value;
    }
}

void Animator::onDisable() {
    record("Disable", {}, -1, 0);
    wasDisabled_ = true;
}

void Animator::lateUpdate() {
    Advance(updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

}  // namespace engine
