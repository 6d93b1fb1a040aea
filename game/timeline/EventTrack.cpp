/*
 * Turns event clips into script notifications when a timeline enters them. EventClip copies its
 * name, owners and length into an EventBehaviour node while the graph is built; the node later
 * maps the name to a key through NotifyConsts and hands it to Notifier with the value picked by
 * withValue. Two owner references decide the route: a stage owner silences the node, an idle owner
 * adds its id, and with neither the plain event goes out. The clip and its node share one
 * parameter object.
 */
#include "game/timeline/EventTrack.h"

#include <lua.hpp>

#include <optional>

#include "client/core/lua/LuaScriptManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/timeline/TimelineIdleManager.h"
#include "game/timeline/TimelineManager.h"

namespace RAZoro::Timeline {

const char* EventTypeName(EventType type) {
    switch (type) {
        case EventType::FISH_PLAY_SOUND:
            return "FISH_PLAY_SOUND";
        case EventType::FISH_CAMERA_SHAKE:
            return "FISH_CAMERA_SHAKE";
        case EventType::HIDE_FISH_CAMERA:
            return "HIDE_FISH_CAMERA";
        case EventType::SHOW_FISH_CAMERA:
            return "SHOW_FISH_CAMERA";
        case EventType::CUSTOM:
            return "";
        case EventType::FISH_IDLE_PLAY_SOUND:
            return "FISH_IDLE_PLAY_SOUND";
        case EventType::FISH_IDLE_CAMERA_SHAKE:
            return "FISH_IDLE_CAMERA_SHAKE";
    }
    // Reached by a number outside the enumerators, which gets the same empty name as CUSTOM.
    return "";
}

void EventParam::OnValueChanged_HasParam() {
    if (!hasParam) paramType = EventParamType::None;
}

// Sets the flag and the type together so that the two stay in step. The stored values are left
// alone: an intParam of 7 survives a change to CUSTOM and back to FISH_PLAY_SOUND. A name typed by
// hand is overwritten, and CUSTOM leaves it empty.
void EventClip::OnTypeValueChanged() {
    if (!eventParam) eventParam = std::make_shared<EventParam>();
    switch (eventType) {
        case EventType::FISH_PLAY_SOUND:
        case EventType::FISH_CAMERA_SHAKE:
        case EventType::FISH_IDLE_PLAY_SOUND:
        case EventType::FISH_IDLE_CAMERA_SHAKE:
            eventParam->hasParam = true;
            eventParam->paramType = EventParamType::Int;
            break;
        case EventType::HIDE_FISH_CAMERA:
        case EventType::SHOW_FISH_CAMERA:
        case EventType::CUSTOM:
            eventParam->hasParam = false;
            eventParam->paramType = EventParamType::None;
            break;
    }
    eventName = EventTypeName(eventType);
}

engine::Playable EventClip::CreatePlayable(engine::PlayableGraph graph, engine::GameObject* owner) {
    EventBehaviour templ;
    templ.eventName = eventName;
    // The node gets the clip's own parameter object, so a later change to it shows at dispatch. A
    // clip without one gets a fresh object with hasParam false, which sends no value.
    templ.eventParam = eventParam ? eventParam : std::make_shared<EventParam>();
    if (owner) {
        templ.tm = TimelineManager::ResolveEventOwner(owner->GetComponent<engine::PlayableDirector>());
        templ.tmi = owner->GetComponent<TimelineIdleManager>();
    }
    templ.duration = static_cast<float>(duration());
    return engine::ScriptPlayable<EventBehaviour>::Create(graph, templ);
}

bool EventTrack::accepts(const engine::PlayableAsset& asset) const {
    return dynamic_cast<const EventClip*>(&asset) != nullptr;
}

void EventTrack::OnCreateClip(engine::TimelineClip& clip) {
    clip.displayName = "Event";
}

std::optional<std::string> ScriptEventKey(engine::lua::LuaState& lua, const engine::lua::LuaTable& consts,
                                          const std::string& eventName) {
    engine::lua::LuaRef entry = consts.get<engine::lua::LuaRef>(eventName);
    if (!entry) return std::nullopt;
    lua_State* L = lua.L();
    engine::lua::detail::StackGuard guard{L, lua_gettop(L)};
    entry.push(L);
    // The type is tested first because lua_tolstring would also accept a number and convert it.
    if (lua_type(L, -1) != LUA_TSTRING)
        throw std::runtime_error("NotifyConsts." + eventName + " is not a text");
    size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    // Built with the length, so a zero byte inside the text survives.
    return std::string(s, n);
}

namespace {

// The script event key of an event: nothing when NotifyConsts has no entry (or there is no table).
std::optional<std::string> eventKey(engine::lua::LuaState& lua, const std::string& eventName) {
    engine::lua::LuaTable consts = lua.GetTable("NotifyConsts");
    if (!consts) {
        engine::Debug::LogError("The script table NotifyConsts is missing");
        return std::nullopt;
    }
    return ScriptEventKey(lua, consts, eventName);
}

// Calls the function with the parameter's value in the place of `value`; false for the kinds that are
// never delivered.
template <class Call>
bool withValue(const EventParam& p, Call&& call) {
    switch (p.paramType) {
        case EventParamType::Int:
            call(p.intParam);
            return true;
        case EventParamType::Vector3:
            call(p.vector3Param);
            return true;
        case EventParamType::String:
            call(p.stringParam);
            return true;
        case EventParamType::Bool:
            call(p.boolParam);
            return true;
        case EventParamType::Float:
            call(p.floatParam);
            return true;
        case EventParamType::None:
        case EventParamType::IntList:
        case EventParamType::Vector3List:
            return false;
    }
    return false;
}

}  // namespace

void EventBehaviour::OnBehaviourPlay(engine::Playable, const engine::FrameData&) {
    engine::lua::LuaState* lua = ROZazuvi::LuaScriptManager::Instance().LuaState();
    if (!lua || lua->closed()) return;
    // The lookup comes before the owner checks, so an entry that is not a text throws here even
    // when a staged player does the dispatching.
    std::optional<std::string> key = eventKey(*lua, eventName);
    if (!key) return;
    engine::lua::LuaTable notifier = lua->GetTable("Notifier");
    if (!notifier) {
        engine::Debug::LogError("The script table Notifier is missing");
        return;
    }
    // The staged player dispatches this timeline's events itself; an owner that is gone (a script
    // destroyed it while the graph evaluates) takes its events with it.
    if (tm.id() != 0) return;
    static const EventParam none;
    const EventParam& param = eventParam ? *eventParam : none;
    // A nonzero id with a null get() means that the idle owner existed when the graph was built
    // and has since been destroyed; the event is dropped rather than sent without its id.
    if (tmi.id() != 0) {
        TimelineIdleManager* idle = tmi.get();
        if (!idle) return;
        // A copy, because a script handler may destroy the idle owner during the call.
        std::string idleId = idle->id;
        // The two script functions take different arguments: without a parameter TriggerEvent gets
        // the key and the id; with an int of 7, the id "a" and a length of 1.5,
        // TriggerTimelineEvent gets the key, 7, "a" and 1.5.
        if (!param.hasParam)
            notifier.CallMethod("TriggerEvent", *key, idleId);
        else
            withValue(param, [&](const auto& value) {
                notifier.CallMethod("TriggerTimelineEvent", *key, value, idleId, duration);
            });
        return;
    }
    // With hasParam set but a type that withValue does not deliver (None or a list), no call is
    // made, not even one without the value.
    if (!param.hasParam)
        notifier.CallMethod("TriggerEvent", *key);
    else
        withValue(param, [&](const auto& value) { notifier.CallMethod("TriggerEvent", *key, value); });
}

}  // namespace RAZoro::Timeline
