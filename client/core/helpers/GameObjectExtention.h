/*
 * Declares stateless helper classes in layers, with the work done on engine::ComponentType values
 * and thin templates on top. A typed call turns T into ComponentType::of<T>(), runs the untyped
 * function of the same name and casts the result back. ComponentExtention offers the same
 * operations from a component by first finding its object. MonoTools adds forms that accept a
 * missing target, and EngineObjectExtension holds the cloning and destruction that the others rely
 * on. Callers must tell null, nullopt and an empty vector apart, since the subtree queries use
 * them for different outcomes.
 */
#pragma once
// Null-safe helpers over scene objects, their components and engine objects in general: child
// creation and attachment, get-or-add, subtree queries with include-self, component removal that
// spares transforms, and destruction that detaches the object at once. Main thread only.
#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/core/helpers/TransformExtention.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

namespace ROZazuvi {

namespace detail {
// Converts an untyped query result to the typed one and keeps order and count. The cast is
// unchecked, so the input must come from a query for T itself; a list gathered for another type
// would give invalid pointers.
template <class T>
std::optional<std::vector<T*>> castAll(const std::optional<std::vector<engine::Component*>>& in) {
    // nullopt is passed on as nullopt and an empty vector stays an empty vector, so typed callers
    // can make the same distinction as untyped ones.
    if (!in) return std::nullopt;
    std::vector<T*> out;
    // The final size is known, so one allocation is enough.
    out.reserve(in->size());
    for (auto* c : *in) out.push_back(static_cast<T*>(c));
    return out;
}
}  // namespace detail

// Where these functions test the target themselves, null gives null, false, nullopt or no action;
// SetActiveSelf is the exception and throws. Returned pointers are plain pointers to objects the
// engine can destroy, so keep them in an engine::Ref if they must outlast the call.
class GameObjectExtention {
public:
    // Works through the target's transform, as the layer step of SetChild does.
    static void SetLayer(engine::GameObject* target, int layer);
    static void SetLayer(engine::GameObject* target, const std::string& layerName);
    // A null target is an invalid argument.
    static void SetActiveSelf(engine::GameObject* target, bool active = true);
    // False for null and for an object with an inactive ancestor.
    static bool GetActive(engine::GameObject* target);
    // Get-or-add, then a behaviour is switched on.
    static void Enable(engine::GameObject* target, const engine::ComponentType& type);
    // Takes the place of SetParent with a null scene object, which that overload rejects.
    static void SetRoot(engine::GameObject* target);
    static engine::Transform* GetParent(engine::GameObject* target);
    // Both keep the world pose; the scene-object form needs a live parent (SetRoot detaches).
    static void SetParent(engine::GameObject* target, engine::Transform* parent);
    // Throws for a null parent when the target is live, while the transform form above accepts
    // null and detaches.
    static void SetParent(engine::GameObject* target, engine::GameObject* parent);
    // A null child is an invalid argument when the target is live.
    static bool IsParent(engine::GameObject* target, engine::GameObject* child, bool checkDescendants = true);
    // The lookup starts at the target, and null means that nothing was found.
    static engine::GameObject* FindChild(engine::GameObject* target, std::string_view path);
    // Exists beside the string_view form so that a char pointer is passed on without being
    // converted at the call.
    static engine::GameObject* FindChild(engine::GameObject* target, const char* path);
    // Searches by name, not by path; use FindChild for a path.
    static engine::GameObject* GetChild(engine::GameObject* target, std::string_view name);
    static engine::GameObject* GetFirstChild(engine::GameObject* target);
    // Like GetFirstChild, gives the scene object rather than its transform, or null when there is
    // none.
    static engine::GameObject* GetLastChild(engine::GameObject* target);
    // True when the child was re-parented; the pose and layer are reset either way. The child keeps
    // its local values under the new parent.
    static bool SetChild(engine::GameObject* target, engine::Transform* child, bool identity = true,
                         bool changeLayer = true);
    // Throws for a null child under a live target, where the transform form returns false. False
    // does not mean that nothing happened: a child already in place has its pose and layer reset
    // as well.
    static bool SetChild(engine::GameObject* target, engine::GameObject* child, bool identity = true,
                         bool changeLayer = true);
    // A new empty object, or a clone of `original` when that is a scene object, put under the target.
    // With editorMode nothing is cloned (no editor tooling here).
    static engine::GameObject* CreateChild(engine::GameObject* target, const engine::Object* original,
                                           bool identity = true, bool changeLayer = true,
                                           bool editorMode = false);

    // Null for a null target or when the engine refuses the add, which is logged. Otherwise the
    // target has the component afterwards.
    static engine::Component* GetOrAddComponent(engine::GameObject* target,
                                                const engine::ComponentType& type);
    // Null for a type name no registered component has.
    static engine::Component* GetOrAddComponent(engine::GameObject* target, std::string_view typeName);
    // By default an object that is inactive in the hierarchy yields null even when it has the
    // component. GetOrAddComponent makes no such test.
    static engine::Component* GetComponent(engine::GameObject* target, const engine::ComponentType& type,
                                           bool includeInactive = false);
    // With includeSelf false, every component on the target itself is passed over and the first
    // one from below is returned.
    static engine::Component* GetComponentInChildren(engine::GameObject* target,
                                                     const engine::ComponentType& type,
                                                     bool includeInactive = false, bool includeSelf = true);
    // Null (nullopt) for a null target, and without includeSelf when nothing below the target has one.
    static std::optional<std::vector<engine::Component*>> GetComponentsInChildren(
        engine::GameObject* target, const engine::ComponentType& type, bool includeInactive = false,
        bool includeSelf = true);
    // Has no includeSelf switch, unlike the other subtree queries.
    static engine::Component* GetComponentInChildrenByName(engine::GameObject* target,
                                                           const engine::ComponentType& type,
                                                           std::string_view name,
                                                           bool includeInactive = false);
    // The results go into `comps`, owned by the caller. The default for `exclude` is a temporary
    // that lives until the call ends, so it must not be kept by reference.
    static void GetComponentsInChildrenExclude(engine::GameObject* target, const engine::ComponentType& type,
                                               std::vector<engine::Component*>& comps,
                                               bool includeInactive = false, bool includeSelf = true,
                                               const NameList& exclude = std::vector<std::string>{});
    // The search runs towards the root instead of down the subtree; includeSelf decides whether
    // the target takes part.
    static engine::Component* GetComponentInParent(engine::GameObject* target,
                                                   const engine::ComponentType& type,
                                                   bool includeInactive = false, bool includeSelf = true);
    // Transforms are never removed.
    static void RemoveComponents(engine::GameObject* target, const engine::ComponentType& type);
    // By default the target's own components are removed too; pass includeSelf as false to spare
    // them. Inactive objects are covered only with includeInactive.
    static void RemoveComponentsInChildren(engine::GameObject* target, const engine::ComponentType& type,
                                           bool includeInactive = false, bool includeSelf = true);
    // With includeSelf the target itself is destroyed after its children.
    static void DestroyAllChildren(engine::GameObject* target, bool includeSelf = false);
    // The default separator is a single backslash, written escaped. useCache is on by default and
    // is passed to TransformExtention, which builds the text.
    static std::string GetHierarchy(engine::GameObject* target, bool useCache = true,
                                    std::string_view seperator = "\\");

    // --- typed forms ---
    template <class T>
    static void Enable(engine::GameObject* target) {
        // The type argument selects the untyped overload, since T could not be deduced from it;
        // the template therefore does not call itself.
        Enable(target, engine::ComponentType::of<T>());
    }
    // T appears only in the return type, so callers must write it out, as in
    // GetOrAddComponent<T>(target).
    template <class T>
    static T* GetOrAddComponent(engine::GameObject* target) {
        // The unchecked cast relies on the component having been looked up or added under T's own
        // type. Null stays null through static_cast.
        return static_cast<T*>(GetOrAddComponent(target, engine::ComponentType::of<T>()));
    }
    // Keeps the default of the untyped form: null for an object that is not active in the
    // hierarchy.
    template <class T>
    static T* GetComponent(engine::GameObject* target, bool includeInactive = false) {
        return static_cast<T*>(GetComponent(target, engine::ComponentType::of<T>(), includeInactive));
    }
    // The two flags are both bool and easily swapped: the first is includeInactive, the second
    // includeSelf. GetComponentInChildren<T>(target, false) still looks at the target itself.
    template <class T>
    static T* GetComponentInChildren(engine::GameObject* target, bool includeInactive = false,
                                     bool includeSelf = true) {
        return static_cast<T*>(
            GetComponentInChildren(target, engine::ComponentType::of<T>(), includeInactive, includeSelf));
    }
    // Builds a second vector of T pointers, so changing it has no effect on the scene.
    template <class T>
    static std::optional<std::vector<T*>> GetComponentsInChildren(engine::GameObject* target,
                                                                  bool includeInactive = false,
                                                                  bool includeSelf = true) {
        return detail::castAll<T>(
            GetComponentsInChildren(target, engine::ComponentType::of<T>(), includeInactive, includeSelf));
    }
    // The name comes before the flag here, as in the untyped form without its type argument.
    template <class T>
    static T* GetComponentInChildrenByName(engine::GameObject* target, std::string_view name,
                                           bool includeInactive = false) {
        return static_cast<T*>(
            GetComponentInChildrenByName(target, engine::ComponentType::of<T>(), name, includeInactive));
    }
    // T can be deduced from the vector that is passed in, so it need not be written out.
    template <class T>
    static void GetComponentsInChildrenExclude(engine::GameObject* target, std::vector<T*>& comps,
                                               bool includeInactive = false, bool includeSelf = true,
                                               const NameList& exclude = std::vector<std::string>{}) {
        // Goes to the typed TransformExtention form instead of the untyped function above, because
        // a std::vector<T*> cannot be bound to a reference to std::vector<engine::Component*>.
        TransformExtention::GetComponentsInChildrenExclude<T>(transformOf(target), comps, includeInactive,
                                                              includeSelf, exclude);
    }
    // Follows the same pattern as the downward queries: look up by T's type, then cast the single
    // result.
    template <class T>
    static T* GetComponentInParent(engine::GameObject* target, bool includeInactive = false,
                                   bool includeSelf = true) {
        return static_cast<T*>(
            GetComponentInParent(target, engine::ComponentType::of<T>(), includeInactive, includeSelf));
    }
    // With T as engine::Transform nothing is removed, because transforms are filtered out before
    // destruction.
    template <class T>
    static void RemoveComponents(engine::GameObject* target) {
        RemoveComponents(target, engine::ComponentType::of<T>());
    }
    // Both defaults match the untyped form, so the target's own components are included.
    template <class T>
    static void RemoveComponentsInChildren(engine::GameObject* target, bool includeInactive = false,
                                           bool includeSelf = true) {
        RemoveComponentsInChildren(target, engine::ComponentType::of<T>(), includeInactive, includeSelf);
    }

private:
    // Private step for the functions that forward to TransformExtention; null for a null target.
    static engine::Transform* transformOf(engine::GameObject* target);
};

// The scene-object operations reached from one of the object's components.
class ComponentExtention {
public:
    // Does nothing for a null component or one whose object is gone.
    static void SetActive(engine::Component* comp, bool value);
    // Describes the object, not the component: a disabled behaviour on an active object gives
    // true. BehaviourExtention::IsActive takes the switch into account.
    static bool GetActive(engine::Component* comp);
    // The parent of the component's object, as a transform.
    static engine::Transform* GetParent(engine::Component* comp);
    // Adds to the object that `comp` belongs to, and gives null when that object is gone.
    static engine::Component* GetOrAddComponent(engine::Component* comp, const engine::ComponentType& type);
    static engine::Component* GetOrAddComponent(engine::Component* comp, std::string_view typeName);
    // Can return `comp` itself when it is of the requested type.
    static engine::Component* GetComponent(engine::Component* comp, const engine::ComponentType& type,
                                           bool includeInactive = false);
    // includeSelf refers to the object of `comp` with all its components, not to `comp` alone.
    static engine::Component* GetComponentInChildren(engine::Component* comp,
                                                     const engine::ComponentType& type,
                                                     bool includeInactive = false, bool includeSelf = true);
    // Same distinction as in the scene-object form: nullopt for a missing object, or when
    // includeSelf is off and nothing is found below.
    static std::optional<std::vector<engine::Component*>> GetComponentsInChildren(
        engine::Component* comp, const engine::ComponentType& type, bool includeInactive = false,
        bool includeSelf = true);
    static engine::Component* GetComponentInChildrenByName(engine::Component* comp,
                                                           const engine::ComponentType& type,
                                                           std::string_view name,
                                                           bool includeInactive = false);
    // Fills the caller's vector, and takes names to leave out in `exclude`.
    static void GetComponentsInChildrenExclude(engine::Component* comp, const engine::ComponentType& type,
                                               std::vector<engine::Component*>& comps,
                                               bool includeInactive = false, bool includeSelf = true,
                                               const NameList& exclude = std::vector<std::string>{});
    static engine::Component* GetComponentInParent(engine::Component* comp, const engine::ComponentType& type,
                                                   bool includeInactive = false, bool includeSelf = true);
    // `comp` is destroyed as well if it is of the given type, so callers should not go on using it
    // afterwards.
    static void RemoveComponents(engine::Component* comp, const engine::ComponentType& type);
    static void RemoveComponentsInChildren(engine::Component* comp, const engine::ComponentType& type,
                                           bool includeInactive = false, bool includeSelf = true);

    // --- typed forms ---
    template <class T>
    static T* GetOrAddComponent(engine::Component* comp) {
        // Repeats the scene-object pattern with a component as the starting point; the cast is
        // valid because the lookup used T's own type.
        return static_cast<T*>(GetOrAddComponent(comp, engine::ComponentType::of<T>()));
    }
    template <class T>
    static T* GetComponent(engine::Component* comp, bool includeInactive = false) {
        return static_cast<T*>(GetComponent(comp, engine::ComponentType::of<T>(), includeInactive));
    }
    // The order of the flags is the same as in GameObjectExtention, so code can move between the
    // two classes by changing the first argument.
    template <class T>
    static T* GetComponentInChildren(engine::Component* comp, bool includeInactive = false,
                                     bool includeSelf = true) {
        return static_cast<T*>(
            GetComponentInChildren(comp, engine::ComponentType::of<T>(), includeInactive, includeSelf));
    }
    template <class T>
    static std::optional<std::vector<T*>> GetComponentsInChildren(engine::Component* comp,
                                                                  bool includeInactive = false,
                                                                  bool includeSelf = true) {
        // castAll carries nullopt through, so check the optional before looping over it.
        return detail::castAll<T>(
            GetComponentsInChildren(comp, engine::ComponentType::of<T>(), includeInactive, includeSelf));
    }
    template <class T>
    static T* GetComponentInChildrenByName(engine::Component* comp, std::string_view name,
                                           bool includeInactive = false) {
        return static_cast<T*>(
            GetComponentInChildrenByName(comp, engine::ComponentType::of<T>(), name, includeInactive));
    }
    template <class T>
    static void GetComponentsInChildrenExclude(engine::Component* comp, std::vector<T*>& comps,
                                               bool includeInactive = false, bool includeSelf = true,
                                               const NameList& exclude = std::vector<std::string>{}) {
        // Passes the transform of the object behind `comp` to the typed TransformExtention form,
        // so the caller's vector of T pointers is filled without a second copy.
        TransformExtention::GetComponentsInChildrenExclude<T>(transformOf(comp), comps, includeInactive,
                                                              includeSelf, exclude);
    }
    template <class T>
    static T* GetComponentInParent(engine::Component* comp, bool includeInactive = false,
                                   bool includeSelf = true) {
        return static_cast<T*>(
            GetComponentInParent(comp, engine::ComponentType::of<T>(), includeInactive, includeSelf));
    }
    // Removes all components of type T on the object, not just `comp`.
    template <class T>
    static void RemoveComponents(engine::Component* comp) {
        RemoveComponents(comp, engine::ComponentType::of<T>());
    }
    // Starts at the object of `comp` and includes it by default, so `comp` can be among those
    // removed.
    template <class T>
    static void RemoveComponentsInChildren(engine::Component* comp, bool includeInactive = false,
                                           bool includeSelf = true) {
        RemoveComponentsInChildren(comp, engine::ComponentType::of<T>(), includeInactive, includeSelf);
    }

private:
    // The component's live object, or null.
    static engine::GameObject* objectOf(engine::Component* comp);
    // Null when objectOf gives null, so the object's transform is read only from a live object.
    static engine::Transform* transformOf(engine::Component* comp);
};

// Creation and attachment for callers that may have no target, together with lookups by component
// type. With a live target both child functions hand over to GameObjectExtention.
class MonoTools {
public:
    // Without a target the child becomes a root object at the world origin with scale 1.
    static engine::GameObject* CreateChild(engine::GameObject* target, const engine::Object* original,
                                           bool identity = true, bool changeLayer = true,
                                           bool editorMode = false);
    // Without a target the child is detached (world pose kept) and, with identity, put at the world
    // origin; true when it was detached.
    static bool SetChild(engine::GameObject* target, engine::GameObject* child, bool identity = true,
                         bool changeLayer = true);
    // Flips the behaviour's enabled switch, or adds one (enabled) when the object has none.
    template <class T>
    requires std::derived_from<T, engine::Behaviour>
    static void ToggleEnableBehaviour(engine::GameObject* gameObject) {
        // A null object is ignored. The component is looked up without a test for activity, so
        // this also works on inactive objects. An enabled component becomes disabled on the first
        // call and enabled on the second, while an object without one gains it on the first call
        // and has it disabled on the second.
        if (engine::isNull(gameObject)) return;
        if (T* b = gameObject->GetComponent<T>())
            b->setEnabled(!b->enabled());
        else
            gameObject->AddComponent<T>();
    }
    // Registered component type by full name ("ROZazuvi.DOZuvora"); null when none has it.
    static const engine::ComponentType* GetType(std::string_view typeName);
    // Reads the type's `create` member and does not build an instance.
    static bool ContainDefaultPublicCtor(const engine::ComponentType& type);
};

// A const query on a behaviour that changes nothing in the scene.
class BehaviourExtention {
public:
    // True when the behaviour is enabled and its object is active in the hierarchy; null gives
    // false.
    static bool IsActive(const engine::Behaviour* behaviour);
};

// Cloning and destruction for engine objects, with null accepted throughout. The removal helpers
// above all end in its Destroy.
class EngineObjectExtension {
public:
    // The same test as engine::isNull, reachable as a class member.
    static bool IsNull(const engine::Object* obj);

    // Null in, null out; otherwise the engine's clone with the same arguments.
    static engine::Object* Instantiate(const engine::Object* obj);
    // The placement of the clone is left to the engine's own overload; use the next form to choose
    // between world and local space.
    static engine::Object* Instantiate(const engine::Object* obj, engine::Transform* parent);
    static engine::Object* Instantiate(const engine::Object* obj, engine::Transform* parent,
                                       bool instantiateInWorldSpace);
    // Pose without a parent; the overload after it takes the parent as its last argument.
    static engine::Object* Instantiate(const engine::Object* obj, const engine::Vector3& position,
                                       const engine::Quaternion& rotation);
    static engine::Object* Instantiate(const engine::Object* obj, const engine::Vector3& position,
                                       const engine::Quaternion& rotation, engine::Transform* parent);
    // Typed cloning for classes derived from engine::Object. T must not be engine::Object itself:
    // the body passes an Object pointer, and the exclusion guarantees that this inner call lands
    // on a plain overload instead of this template again.
    template <class T, class... Args>
    requires(std::derived_from<T, engine::Object> &&
             !std::same_as<T, engine::Object>) static T* Instantiate(const T* obj, Args&&... args) {
        // Example: a GameObject pointer and a Transform pointer deduce T as GameObject; the cast
        // to engine::Object then selects the overload with a parent, and the clone is cast back.
        // The checked cast gives null if the clone is null or not a T.
        return dynamic_cast<T*>(
            Instantiate(static_cast<const engine::Object*>(obj), std::forward<Args>(args)...));
    }

    // While playing, a scene object (or a transform's object) is deactivated and detached at once and
    // destroyed by the engine after `delay` seconds, at the end of the frame at the earliest.
    static void Destroy(engine::Object* obj, float delay = 0.0f, bool immediate = false);
    // Immediate only in the editor; elsewhere the ordinary deferred destruction.
    static void DestroyImmediate(engine::Object* obj, bool allowDestroyingAssets = false);
    // Ignores null and otherwise passes the object straight to the engine function of the same
    // name.
    static void DontDestroyOnLoad(engine::Object* obj);
};

}  // namespace ROZazuvi
