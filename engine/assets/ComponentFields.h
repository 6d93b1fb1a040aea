#pragma once
// Authored fields of components in prefabs and scenes. A component type that has fields registers a
// loader under its full type name (beside its class); the bundle loader creates the component
// through its ComponentType factory and hands the loader the fields as JSON. A field that refers to
// another asset holds {"$asset": "name"}; `resolve` turns such a name into the loaded asset (this
// bundle first, then the other loaded bundles), or null.
//
// The engine's own components with fields: renderers ({"materials": [asset, ...]}) and directors
// ({"timeline": asset holding a timeline's JSON form, "playOnAwake" (false), "extrapolationMode"
// ("Hold", "Loop", "None"), "timeUpdateMode" ("GameTime", "UnscaledGameTime", "Manual")}), cameras
// and their additional render data (engine/render/CameraFields.h).
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"

namespace engine {

class TimelineAsset;

using AssetResolver = std::function<Object*(const std::string& name)>;
using ComponentFieldLoader =
    std::function<void(Component&, const nlohmann::json& fields, const AssetResolver&)>;

class ComponentFields {
public:
    static void Register(const std::string& fullTypeName, ComponentFieldLoader loader);
    // Null when the type has no loader.
    static const ComponentFieldLoader* Find(const std::string& fullTypeName);
    // The asset named by a {"$asset": name} value; null for anything else.
    static Object* Reference(const nlohmann::json& value, const AssetResolver& resolve);
    // The component of that type named by a {"$asset": name} value: the object itself when it is one,
    // else the first such component on the object named. Null for a JSON null; throws
    // std::runtime_error naming `key` for anything else.
    static Component* ComponentReference(const nlohmann::json& value, const AssetResolver& resolve,
                                         const ComponentType& type, const char* key);
    template <class T>
    static T* ComponentReference(const nlohmann::json& value, const AssetResolver& resolve, const char* key) {
        return static_cast<T*>(ComponentReference(value, resolve, ComponentType::of<T>(), key));
    }
    // The timeline in the text asset named by a {"$asset": name} value (its JSON form); throws
    // std::runtime_error when there is no such text asset or it holds no valid timeline.
    static std::shared_ptr<TimelineAsset> Timeline(const nlohmann::json& value, const AssetResolver& resolve);
};

}  // namespace engine
