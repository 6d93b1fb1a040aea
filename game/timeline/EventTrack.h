#pragma once
// Events at points of a timeline, each with at most one typed parameter, delivered to the scripts'
// tables NotifyConsts and Notifier. In a staged timeline the staged player dispatches them itself
// and the clips stay silent; elsewhere each event clip's node dispatches when the timeline enters it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/lua/LuaState.h"
#include "engine/timeline/Director.h"

namespace RAZoro::Timeline {

class TimelineManager;
class TimelineIdleManager;

enum class EventType : int32_t {
    FISH_PLAY_SOUND = 0,
    FISH_CAMERA_SHAKE = 1,
    HIDE_FISH_CAMERA = 2,
    SHOW_FISH_CAMERA = 3,
    CUSTOM = 4,
    FISH_IDLE_PLAY_SOUND = 5,
    FISH_IDLE_CAMERA_SHAKE = 6,
};
// The type's own name ("" for CUSTOM).
const char* EventTypeName(EventType type);

enum class EventParamType : int32_t {
    None = 0,
    Int = 1,
    Vector3 = 2,
    String = 3,
    Bool = 4,
    IntList = 5,
    Vector3List = 6,
    Float = 7,
};

// Shared by the clip, its node and the staged player's trigger.
struct EventParam {
    bool hasParam = false;
    EventParamType paramType = EventParamType::None;
    int32_t intParam = 0;
    engine::Vector3 vector3Param{0, 0, 0};
    std::string stringParam;
    bool boolParam = false;
    std::vector<int32_t> intListParam;
    std::vector<engine::Vector3> vector3ListParam;
    float floatParam = 0;

    // Editing rule: without a parameter the type is None.
    void OnValueChanged_HasParam();
};

class EventClip : public engine::PlayableAsset {
public:
    EventType eventType = EventType::CUSTOM;
    std::string eventName;
    std::string eventDesc;
    std::shared_ptr<EventParam> eventParam = std::make_shared<EventParam>();
    bool allowSkip = false;

    // Editing rule after a change of eventType: the parameter it expects and its default name.
    void OnTypeValueChanged();
    engine::Playable CreatePlayable(engine::PlayableGraph graph, engine::GameObject* owner) override;
};

class EventTrack : public engine::TrackAsset {
public:
    bool accepts(const engine::PlayableAsset& asset) const override;

protected:
    void OnCreateClip(engine::TimelineClip& clip) override;
};

class EventBehaviour : public engine::PlayableBehaviour {
public:
    std::string eventName;
    std::shared_ptr<EventParam> eventParam;
    engine::Ref<TimelineManager> tm;
    engine::Ref<TimelineIdleManager> tmi;
    float duration = 0;

    void OnBehaviourPlay(engine::Playable playable, const engine::FrameData& info) override;
};

// The script event key that NotifyConsts holds under the event's name; nothing without an entry. An
// entry that is not a text throws.
std::optional<std::string> ScriptEventKey(engine::lua::LuaState& lua, const engine::lua::LuaTable& consts,
                                          const std::string& eventName);

struct EventTrigger {
    std::string eventName;
    EventType eventType = EventType::CUSTOM;
    std::shared_ptr<EventParam> eventParam;
    double triggerTime = 0;
    double duration = 0;
    bool allowSkip = false;
};

}  // namespace RAZoro::Timeline
