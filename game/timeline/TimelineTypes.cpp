// The game's track and clip types in the JSON form of timelines (see engine/timeline/TimelineJson.h):
//   "ActionTrack" with "ActionClip": actionName, pauseOnExit, startTime, endTime
//   "EventTrack" with "EventClip": eventType (name or number), eventName, eventDesc, allowSkip and
//       eventParam {hasParam, paramType (name or number), intParam, vector3Param [x, y, z],
//       stringParam, boolParam, intListParam [...], vector3ListParam [[x, y, z], ...], floatParam}
//   "FxTrack" with "FxClip" (sourceObjectRef, duration1, resetOnTrigger) and "FxControlClip"
//       (sourceObjectRef, searchHierarchy, particleRandomSeed; a seed of 0 draws a new one)
// Object references are exposed names, resolved through the director that plays the timeline.
//
// A staged timeline object is an object template whose root carries a TimelineManager with the
// authored fields {"timeline": {"$asset": "<text asset holding the JSON form>"}, "stages": [{"name",
// "description", "actions": [...]}], "playlist": [...]}; the timeline goes to the director on the
// same object (added when there is none), which then waits for the player instead of playing at once.
#include <stdexcept>

#include "engine/assets/Assets.h"
#include "engine/assets/ComponentFields.h"
#include "engine/core/GameObject.h"
#include "game/timeline/TimelineManager.h"

#include "engine/timeline/TimelineJson.h"
#include "game/timeline/ActionTrack.h"
#include "game/timeline/AnimationTriggerTrack.h"
#include "game/timeline/EventTrack.h"
#include "game/timeline/FxTrack.h"
#include "game/timeline/VideoTrack.h"

namespace RAZoro::Timeline {
namespace {

using nlohmann::json;
using namespace engine::timeline_json;

constexpr std::size_t kMaxListItems = 100000;

engine::Vector3 vector3(const json& v, const std::string& key) {
    if (v.is_array() && v.size() == 3) {
        engine::Vector3 out;
        for (int i = 0; i < 3; ++i) {
            if (!v[i].is_number()) throw std::runtime_error(key + ": not three numbers");
            out[i] = v[i].get<float>();
        }
        return out;
    }
    if (v.is_object()) return {number(v, "x", 0), number(v, "y", 0), number(v, "z", 0)};
    throw std::runtime_error(key + ": not three numbers");
}

const json& list(const json& j, const char* key) {
    static const json empty = json::array();
    auto it = j.find(key);
    if (it == j.end()) return empty;
    if (!it->is_array()) throw std::runtime_error(std::string(key) + ": not a list");
    if (it->size() > kMaxListItems) throw std::runtime_error(std::string(key) + ": too many items");
    return *it;
}

std::shared_ptr<EventParam> eventParam(const json& j) {
    auto p = std::make_shared<EventParam>();
    auto it = j.find("eventParam");
    if (it == j.end()) return p;
    const json& e = *it;
    if (!e.is_object()) throw std::runtime_error("eventParam: not an object");
    p->hasParam = flag(e, "hasParam", false);
    p->paramType = static_cast<EventParamType>(choice(e, "paramType", 0,
                                                      {{"None", 0},
                                                       {"Int", 1},
                                                       {"Vector3", 2},
                                                       {"String", 3},
                                                       {"Bool", 4},
                                                       {"IntList", 5},
                                                       {"Vector3List", 6},
                                                       {"Float", 7}}));
    p->intParam = static_cast<int32_t>(integer(e, "intParam", 0, INT32_MIN, INT32_MAX));
    if (e.contains("vector3Param")) p->vector3Param = vector3(e["vector3Param"], "vector3Param");
    p->stringParam = text(e, "stringParam");
    p->boolParam = flag(e, "boolParam", false);
    for (auto& v : list(e, "intListParam"))
        p->intListParam.push_back(
            static_cast<int32_t>(integerValue(v, "intListParam", INT32_MIN, INT32_MAX)));
    for (auto& v : list(e, "vector3ListParam")) p->vector3ListParam.push_back(vector3(v, "vector3ListParam"));
    p->floatParam = static_cast<float>(number(e, "floatParam", 0));
    return p;
}

bool registerTypes() {
    using engine::TimelineJson;
    TimelineJson::RegisterTrack(
        "ActionTrack", [](const json&) { return std::make_shared<ActionTrack>(); }, "ActionClip");
    TimelineJson::RegisterTrack(
        "EventTrack", [](const json&) { return std::make_shared<EventTrack>(); }, "EventClip");
    TimelineJson::RegisterTrack(
        "FxTrack", [](const json&) { return std::make_shared<FxTrack>(); }, "FxClip");

    TimelineJson::RegisterClipAsset("ActionClip", [](const json& j) {
        auto a = std::make_shared<ActionClip>();
        a->actionName = text(j, "actionName");
        a->pauseOnExit = flag(j, "pauseOnExit", false);
        a->startTime = number(j, "startTime", 0);
        a->endTime = number(j, "endTime", 0);
        return a;
    });
    TimelineJson::RegisterClipAsset("EventClip", [](const json& j) {
        auto a = std::make_shared<EventClip>();
        a->eventType = static_cast<EventType>(choice(j, "eventType", static_cast<int>(EventType::CUSTOM),
                                                     {{"FISH_PLAY_SOUND", 0},
                                                      {"FISH_CAMERA_SHAKE", 1},
                                                      {"HIDE_FISH_CAMERA", 2},
                                                      {"SHOW_FISH_CAMERA", 3},
                                                      {"CUSTOM", 4},
                                                      {"FISH_IDLE_PLAY_SOUND", 5},
                                                      {"FISH_IDLE_CAMERA_SHAKE", 6}}));
        a->eventName = text(j, "eventName");
        a->eventDesc = text(j, "eventDesc");
        a->eventParam = eventParam(j);
        a->allowSkip = flag(j, "allowSkip", false);
        return a;
    });
    TimelineJson::RegisterClipAsset("FxClip", [](const json& j) {
        auto a = std::make_shared<FxClip>();
        a->sourceObjectRef.exposedName = text(j, "sourceObjectRef");
        a->duration1 = number(j, "duration1", 0);
        a->resetOnTrigger = flag(j, "resetOnTrigger", false);
        return a;
    });
    TimelineJson::RegisterClipAsset("FxControlClip", [](const json& j) {
        auto a = std::make_shared<FxControlClip>();
        a->sourceObjectRef.exposedName = text(j, "sourceObjectRef");
        a->searchHierarchy = flag(j, "searchHierarchy", true);
        a->particleRandomSeed = static_cast<uint32_t>(integer(j, "particleRandomSeed", 0, 0, UINT32_MAX));
        return a;
    });
    RegisterVideoTimelineTypes();
    RegisterAnimationTriggerTimelineTypes();
    engine::ComponentFields::Register(
        engine::fullTypeName<TimelineManager>(),
        [](engine::Component& c, const json& f, const engine::AssetResolver& r) {
            auto& tm = static_cast<TimelineManager&>(c);
            auto texts = [](const json& owner, const char* key) {
                std::vector<std::string> out;
                for (auto& v : list(owner, key)) {
                    if (!v.is_string()) throw std::runtime_error(std::string(key) + ": not a text");
                    out.push_back(v.get<std::string>());
                }
                return out;
            };
            for (auto& st : list(f, "stages")) {
                if (!st.is_object()) throw std::runtime_error("stages: not an object");
                tm.stages.push_back({text(st, "name"), text(st, "description"), texts(st, "actions")});
            }
            tm.playlist = texts(f, "playlist");
            if (!f.contains("timeline")) return;
            auto timeline = engine::ComponentFields::Timeline(f["timeline"], r);
            engine::GameObject* go = tm.gameObject();
            auto* director = go->GetComponent<engine::PlayableDirector>();
            if (!director) director = go->AddComponent<engine::PlayableDirector>();
            director->playOnAwake = false;
            director->setPlayableAsset(std::move(timeline));
        });
    return true;
}

}  // namespace

// Layers below this one ask for these kinds by name (hidden playback keeps them).
ENGINE_REGISTER_TRACK(ActionTrack);
ENGINE_REGISTER_TRACK(EventTrack);

}  // namespace RAZoro::Timeline

// Kept by the linker through fish_timeline's link options.
extern "C" {
extern const bool fish_timeline_types;
const bool fish_timeline_types = RAZoro::Timeline::registerTypes();
}
