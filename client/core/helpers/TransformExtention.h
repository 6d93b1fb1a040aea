#pragma once
// Transform helpers shared by the framework and the scripts: layer propagation, parent tests,
// searches by path and name, bone lists, hierarchy paths, filtered component queries and pose
// setters that can trace and notify. Main thread only.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace engine {
class GameObject;
}

namespace ROZazuvi {

// Names to leave out of a walk; no list at all (nullopt) is not the same as an empty one.
using NameList = std::optional<std::vector<std::string>>;

class TransformExtention {
public:
    using PositionChanged = std::function<void()>;

    // Trace switch of the traced setters: a line per change on the engine's error log.
    static inline bool IS_SHOW_LOG = false;

    // --- hierarchy, layer and search ---
    static void SetLayer(engine::Transform* trans, int layer);
    static void SetLayer(engine::Transform* trans, const std::string& layerName);
    static void SetActive(engine::Transform* trans, bool value);
    static engine::Transform* GetParent(engine::Transform* trans);
    static void SetRoot(engine::Transform* trans);
    static bool IsParent(engine::Transform* trans, engine::Transform* child, bool checkDescendants = true);
    // Slash path whose last part is the wanted name and whose earlier parts name its ancestors.
    static engine::Transform* FindChildByPath(engine::Transform* trans, std::string_view path);
    // Same; a null path is an invalid argument.
    static engine::Transform* FindChildByPath(engine::Transform* trans, const char* path);
    static engine::Transform* GetChild(engine::Transform* trans, std::string_view name);
    static engine::Transform* GetChildTransformByName(engine::Transform* trans, std::string_view name);
    static std::vector<engine::Transform*> GetChildTransformByBones(engine::Transform* trans,
                                                                    std::string_view bones);
    static engine::Transform* GetFirstChild(engine::Transform* trans);
    static engine::Transform* GetLastChild(engine::Transform* trans);
    static engine::GameObject* CreateChild(engine::Transform* trans, const engine::Object* original,
                                           bool identity = true, bool changeLayer = true);
    static void DestroyAllChildren(engine::Transform* trans, bool includeSelf = false);
    // Cached paths are never refreshed while their transform lives, whatever separator is asked later.
    static std::string GetHierarchy(engine::Transform* trans, bool useCache = true,
                                    std::string_view seperator = "\\");

    static engine::Component* GetComponentInChildrenByName(engine::Transform* trans,
                                                           const engine::ComponentType& type,
                                                           std::string_view name,
                                                           bool includeInactive = false);
    // Appends to `comps`. With a list (even an empty one) each object gives at most its first
    // component, inactive objects included, and objects named in the list give nothing themselves.
    static void GetComponentsInChildrenExclude(engine::Transform* trans, const engine::ComponentType& type,
                                               std::vector<engine::Component*>& comps,
                                               bool includeInactive = false, bool includeSelf = true,
                                               const NameList& exclude = std::vector<std::string>{});
    static engine::Component* GetComponentInParent(engine::Transform* trans,
                                                   const engine::ComponentType& type,
                                                   bool includeInactive = false, bool includeSelf = true);

    template <class T>
    static T* GetComponentInChildrenByName(engine::Transform* trans, std::string_view name,
                                           bool includeInactive = false) {
        return static_cast<T*>(
            GetComponentInChildrenByName(trans, engine::ComponentType::of<T>(), name, includeInactive));
    }
    template <class T>
    static void GetComponentsInChildrenExclude(engine::Transform* trans, std::vector<T*>& comps,
                                               bool includeInactive = false, bool includeSelf = true,
                                               const NameList& exclude = std::vector<std::string>{}) {
        std::vector<engine::Component*> found;
        GetComponentsInChildrenExclude(trans, engine::ComponentType::of<T>(), found, includeInactive,
                                       includeSelf, exclude);
        for (auto* c : found) comps.push_back(static_cast<T*>(c));
    }
    template <class T>
    static T* GetComponentInParent(engine::Transform* trans, bool includeInactive = false,
                                   bool includeSelf = true) {
        return static_cast<T*>(
            GetComponentInParent(trans, engine::ComponentType::of<T>(), includeInactive, includeSelf));
    }

    // One callback per transform, replaced by a later registration; dropped with its transform.
    static void SetOnPositionChanged(engine::Transform* trans, PositionChanged onChange);
    static void ClearPositionChangedCallback(engine::Transform* trans);

    // --- traced setters (null-safe) ---
    static void SetPosition(engine::Transform* trans, float x, float y, float z, bool sendMessage = false);
    static void SetPosition(engine::Transform* trans, const engine::Vector3& value, bool sendMessage = false);
    static void AddPosition(engine::Transform* trans, float x, float y, float z, bool sendMessage = false);
    static void AddPosition(engine::Transform* trans, const engine::Vector3& value, bool sendMessage = false);
    static void SubPosition(engine::Transform* trans, float x, float y, float z, bool sendMessage = false);
    static void SubPosition(engine::Transform* trans, const engine::Vector3& value, bool sendMessage = false);
    static void SetLocalPosition(engine::Transform* trans, float x, float y, float z,
                                 bool sendMessage = false);
    static void SetLocalPosition(engine::Transform* trans, const engine::Vector3& value,
                                 bool sendMessage = false);
    static void AddLocalPosition(engine::Transform* trans, float x, float y, float z,
                                 bool sendMessage = false);
    static void AddLocalPosition(engine::Transform* trans, const engine::Vector3& value,
                                 bool sendMessage = false);
    static void SubLocalPosition(engine::Transform* trans, float x, float y, float z,
                                 bool sendMessage = false);
    static void SubLocalPosition(engine::Transform* trans, const engine::Vector3& value,
                                 bool sendMessage = false);
    static void SetPositionRotation(engine::Transform* trans, const engine::Vector3& position,
                                    const engine::Quaternion& rotation, bool sendMessage = false);
    static void SetLocalScale(engine::Transform* trans, float x, float y, float z);
    static void SetLocalScale(engine::Transform* trans, const engine::Vector3& value);
    static void AddLocalScale(engine::Transform* trans, float x, float y, float z);
    static void AddLocalScale(engine::Transform* trans, const engine::Vector3& value);
    static void SubLocalScale(engine::Transform* trans, float x, float y, float z);
    static void SubLocalScale(engine::Transform* trans, const engine::Vector3& value);
    static void MulLocalScale(engine::Transform* trans, float number);
    static void SetScale(engine::Transform* trans, float val);
    static void ResetLocalIdentity(engine::Transform* trans, bool sendMessage = false);

    // --- untraced; a null transform is an invalid argument ---
    static void GetPosition(engine::Transform* trans, float& x, float& y, float& z);
    static void GetLocalPosition(engine::Transform* trans, float& x, float& y, float& z);
    static void GetLocalScale(engine::Transform* trans, float& x, float& y, float& z);
    static float GetScale(engine::Transform* trans);
    static void SetRotation(engine::Transform* trans, float x, float y, float z, float w);
    static void SetLocalRotation(engine::Transform* trans, float x, float y, float z, float w);
    static void SetAngles(engine::Transform* trans, float x, float y, float z);
    static void SetLocalAngles(engine::Transform* trans, float x, float y, float z);
    static void SetEulerAngles(engine::Transform* trans, float x, float y, float z);
    static void GetAngles(engine::Transform* trans, float& x, float& y, float& z);
    static void GetLocalAngles(engine::Transform* trans, float& x, float& y, float& z);
    static void GetEulerAngles(engine::Transform* trans, float& x, float& y, float& z);
    // Turns the world rotation towards the Euler angles (degrees) by the fraction t.
    static void RotateSlerpTo(engine::Transform* trans, float x, float y, float z, float t);
};

}  // namespace ROZazuvi
