/*
 * Implements the helpers declared in the header as static functions that keep no state of their
 * own. Calls that start from a component first resolve it to its live object or transform, then
 * reach the GameObjectExtention or TransformExtention function that does the work. Attaching runs
 * through attach() and new objects come from makeChild(), so the overloads share one order of
 * steps. Component removal and child destruction both end in EngineObjectExtension::Destroy, which
 * picks immediate or deferred destruction from the application's state. Callers gather their
 * victims before the first Destroy, because that call changes the hierarchy.
 */
#include "client/core/helpers/GameObjectExtention.h"

#include <stdexcept>

#include "engine/core/Log.h"
#include "engine/device/Application.h"

namespace ROZazuvi {

using engine::Component;
using engine::ComponentType;
using engine::GameObject;
using engine::Transform;

namespace {

// A null pointer gives false here, since dynamic_cast of null is null.
bool isTransform(const Component* c) {
    return dynamic_cast<const Transform*>(c) != nullptr;
}

// Algorithm of SetChild on a live target and a live child.
bool attach(GameObject* target, Transform* child, bool identity, bool changeLayer) {
    // Both arguments must already be checked by the caller; nothing here tests for null.
    Transform* parent = target->transform();
    // Read before SetParent runs, because the return value needs the old state: a child that was
    // already under the target reports false even though its pose and layer are still reset below.
    const bool wasUnder = child->parent() == parent;
    if (!wasUnder) child->SetParent(parent, false);
    // Runs after the re-parenting, so the zeros are relative to the new parent. A child with local
    // position (2, 0, 0) put under a parent at (10, 0, 0) ends at the parent's origin with
    // identity, and keeps its local (2, 0, 0) without it.
    if (identity) {
        TransformExtention::SetLocalPosition(child, 0, 0, 0, false);
        child->setLocalRotation(engine::identityQuaternion());
        TransformExtention::SetLocalScale(child, 1, 1, 1);
    }
    // The layer is copied even when the parent did not change, so calling SetChild again brings a
    // child back to the target's layer.
    if (changeLayer) TransformExtention::SetLayer(child, target->layer());
    // The engine refuses a parent inside the child's own subtree; that is no re-parenting.
    return !wasUnder && child->parent() == parent;
}

// A new empty object, a scene-object clone of `original`, or null (editor mode, or a clone that is
// not a scene object and stays where the engine put it).
GameObject* makeChild(const engine::Object* original, bool editorMode) {
    // Tested before editorMode, so an empty object is created in either mode; the flag matters
    // just for cloning.
    if (engine::isNull(original)) return GameObject::Create();
    if (editorMode) return nullptr;
    // `original` is a plain engine::Object pointer, so the non-template Instantiate is chosen. The
    // cast then turns a clone of another type into null, which callers must check.
    return dynamic_cast<GameObject*>(EngineObjectExtension::Instantiate(original));
}

// Works in two passes: the victims are collected into handles, and destruction starts when the
// list is complete. Transforms are left out because a scene object cannot exist without one.
void destroyAllExceptTransforms(const std::vector<Component*>& list) {
    std::vector<engine::Ref<Component>> victims;
    for (Component* c : list)
        if (!isTransform(c)) victims.emplace_back(c);
    // Destroy returns early on null, so a handle that yields null by the time its turn comes is
    // skipped.
    for (auto& c : victims) EngineObjectExtension::Destroy(c.get());
}

}  // namespace

// --- GameObjectExtention ---

Transform* GameObjectExtention::transformOf(GameObject* target) {
    // Lets the forwarding functions below pass a null target on as a null transform, leaving the
    // null case to TransformExtention instead of dereferencing here.
    return engine::isNull(target) ? nullptr : target->transform();
}

// Uses the same TransformExtention::SetLayer that attach() calls, so setting a layer directly and
// inheriting it from a new parent have the same reach.
void GameObjectExtention::SetLayer(GameObject* target, int layer) {
    TransformExtention::SetLayer(transformOf(target), layer);
}

// The name is passed on as it is; turning it into a layer is left to TransformExtention.
void GameObjectExtention::SetLayer(GameObject* target, const std::string& layerName) {
    TransformExtention::SetLayer(transformOf(target), layerName);
}

// Throws on a null target, where ComponentExtention::SetActive does nothing for a null component.
void GameObjectExtention::SetActiveSelf(GameObject* target, bool active) {
    if (engine::isNull(target))
        throw std::invalid_argument("GameObjectExtention.SetActiveSelf: target is null");
    // Compares the object's own flag, not its state in the hierarchy, and skips the engine call
    // when nothing would change. An object whose own flag is true under an inactive parent is left
    // alone by SetActiveSelf(true), and GetActive still reports false for it.
    if (target->activeSelf() != active) target->SetActive(active);
}

// Reports the state in the hierarchy, so an inactive ancestor makes this false even when the
// object's own flag is true.
bool GameObjectExtention::GetActive(GameObject* target) {
    return !engine::isNull(target) && target->activeInHierarchy();
}

// The component is added whatever its type; the cast decides only whether there is a switch to
// turn on. A null from GetOrAddComponent passes through the cast as null and is skipped.
void GameObjectExtention::Enable(GameObject* target, const ComponentType& type) {
    if (auto* b = dynamic_cast<engine::Behaviour*>(GetOrAddComponent(target, type))) b->setEnabled(true);
}

void GameObjectExtention::SetRoot(GameObject* target) {
    TransformExtention::SetRoot(transformOf(target));
}

// Gives the parent as a transform, not as a scene object.
Transform* GameObjectExtention::GetParent(GameObject* target) {
    return TransformExtention::GetParent(transformOf(target));
}

// A null parent is a valid argument here and detaches the target. The test hands the engine a
// plain nullptr for anything engine::isNull counts as null. A bare nullptr literal is ambiguous
// between the two SetParent overloads, so such a caller must cast it.
void GameObjectExtention::SetParent(GameObject* target, Transform* parent) {
    if (engine::isNull(target)) return;
    target->transform()->SetParent(engine::isNull(parent) ? nullptr : parent, true);
}

// The target is tested first: a null target returns quietly even when the parent is null too, and
// the exception needs a live target.
void GameObjectExtention::SetParent(GameObject* target, GameObject* parent) {
    if (engine::isNull(target)) return;
    if (engine::isNull(parent)) throw std::invalid_argument("GameObjectExtention.SetParent: parent is null");
    target->transform()->SetParent(parent->transform(), true);
}

// Same order of tests as SetParent: a null target answers false before the child is looked at.
bool GameObjectExtention::IsParent(GameObject* target, GameObject* child, bool checkDescendants) {
    if (engine::isNull(target)) return false;
    if (engine::isNull(child)) throw std::invalid_argument("GameObjectExtention.IsParent: child is null");
    return TransformExtention::IsParent(target->transform(), child->transform(), checkDescendants);
}

// The path is resolved by TransformExtention, and a path that leads nowhere gives null rather than
// an exception.
GameObject* GameObjectExtention::FindChild(GameObject* target, std::string_view path) {
    Transform* found = TransformExtention::FindChildByPath(transformOf(target), path);
    return found ? found->gameObject() : nullptr;
}

// A string literal or char pointer picks this overload over the string_view one, so no string_view
// is built here; building one from a null pointer would be undefined behaviour.
GameObject* GameObjectExtention::FindChild(GameObject* target, const char* path) {
    Transform* found = TransformExtention::FindChildByPath(transformOf(target), path);
    return found ? found->gameObject() : nullptr;
}

// Takes a child's name where FindChild takes a path; the two use different TransformExtention
// lookups.
GameObject* GameObjectExtention::GetChild(GameObject* target, std::string_view name) {
    Transform* found = TransformExtention::GetChild(transformOf(target), name);
    return found ? found->gameObject() : nullptr;
}

// Null when the lookup finds no first child, so callers must test the result before using it.
GameObject* GameObjectExtention::GetFirstChild(GameObject* target) {
    Transform* t = TransformExtention::GetFirstChild(transformOf(target));
    return t ? t->gameObject() : nullptr;
}

GameObject* GameObjectExtention::GetLastChild(GameObject* target) {
    Transform* t = TransformExtention::GetLastChild(transformOf(target));
    return t ? t->gameObject() : nullptr;
}

// A null child is an ordinary false in this form, unlike in the scene-object form below.
bool GameObjectExtention::SetChild(GameObject* target, Transform* child, bool identity, bool changeLayer) {
    if (engine::isNull(target) || engine::isNull(child)) return false;
    return attach(target, child, identity, changeLayer);
}

// The child must be tested before child->transform() is reached. A null target wins over a null
// child and gives false without throwing.
bool GameObjectExtention::SetChild(GameObject* target, GameObject* child, bool identity, bool changeLayer) {
    if (engine::isNull(target)) return false;
    if (engine::isNull(child)) throw std::invalid_argument("GameObjectExtention.SetChild: child is null");
    return attach(target, child->transform(), identity, changeLayer);
}

GameObject* GameObjectExtention::CreateChild(GameObject* target, const engine::Object* original,
                                             bool identity, bool changeLayer, bool editorMode) {
    // Checked before anything is created, so a null target leaves no stray object behind in the
    // scene.
    if (engine::isNull(target)) return nullptr;
    GameObject* child = makeChild(original, editorMode);
    if (!child) return nullptr;
    // The result of attach() is not needed: the caller receives the child itself.
    attach(target, child->transform(), identity, changeLayer);
    return child;
}

// Looks on the target alone and ignores whether it is active, so a second call on an inactive
// object finds the component added by the first instead of adding another.
Component* GameObjectExtention::GetOrAddComponent(GameObject* target, const ComponentType& type) {
    if (engine::isNull(target)) return nullptr;
    if (Component* existing = target->GetComponent(type)) return existing;
    Component* added = target->AddComponent(type);
    // A refused add is logged with the object's name and the full type name, and the caller still
    // gets null.
    if (!added)
        engine::Debug::LogError("Failed to add component on \"" + target->name() + "\" : " + type.fullName);
    return added;
}

// An empty or unregistered name ends in null without a log line; a registered type whose add fails
// is logged by the overload above.
Component* GameObjectExtention::GetOrAddComponent(GameObject* target, std::string_view typeName) {
    if (engine::isNull(target) || typeName.empty()) return nullptr;
    const ComponentType* type = MonoTools::GetType(typeName);
    return type ? GetOrAddComponent(target, *type) : nullptr;
}

Component* GameObjectExtention::GetComponent(GameObject* target, const ComponentType& type,
                                             bool includeInactive) {
    // With the default flag, a component on an object under an inactive parent is not returned
    // although it exists. Null therefore does not prove that the component is missing; pass
    // includeInactive to find out.
    if (engine::isNull(target)) return nullptr;
    // The subtree query skips the whole tree of an object that is not active in hierarchy.
    if (!includeInactive && !target->activeInHierarchy()) return nullptr;
    return target->GetComponent(type);
}

Component* GameObjectExtention::GetComponentInChildren(GameObject* target, const ComponentType& type,
                                                       bool includeInactive, bool includeSelf) {
    if (engine::isNull(target)) return nullptr;
    // The engine's own query covers the target too, so the list is built just for the case without
    // it.
    if (includeSelf) return target->GetComponentInChildren(type, includeInactive);
    auto list = GetComponentsInChildren(target, type, includeInactive, false);
    // Without includeSelf the list call returns nullopt rather than an empty vector, so a list
    // that is present has a first element and front() is valid.
    return list ? list->front() : nullptr;
}

// Callers see two kinds of "nothing": with includeSelf a live target gives a vector that may be
// empty, without it an empty result becomes nullopt. Test the optional before reading the vector.
std::optional<std::vector<Component*>> GameObjectExtention::GetComponentsInChildren(GameObject* target,
                                                                                    const ComponentType& type,
                                                                                    bool includeInactive,
                                                                                    bool includeSelf) {
    if (engine::isNull(target)) return std::nullopt;
    auto all = target->GetComponentsInChildren(type, includeInactive);
    if (includeSelf) return all;
    // Drops components by owning object, so several on the target go together. With two on the
    // target and one on a child, the query's three become one; with none on the child, nullopt
    // follows.
    std::erase_if(all, [&](const Component* c) { return c->gameObject() == target; });
    if (all.empty()) return std::nullopt;
    return all;
}

// The name test belongs to TransformExtention; this form merely supplies the target's transform.
Component* GameObjectExtention::GetComponentInChildrenByName(GameObject* target, const ComponentType& type,
                                                             std::string_view name, bool includeInactive) {
    return TransformExtention::GetComponentInChildrenByName(transformOf(target), type, name, includeInactive);
}

// Results go into the caller's `comps`; nothing is returned, so an empty outcome shows only in
// that vector.
void GameObjectExtention::GetComponentsInChildrenExclude(GameObject* target, const ComponentType& type,
                                                         std::vector<Component*>& comps, bool includeInactive,
                                                         bool includeSelf, const NameList& exclude) {
    TransformExtention::GetComponentsInChildrenExclude(transformOf(target), type, comps, includeInactive,
                                                       includeSelf, exclude);
}

// Walks upwards, unlike the queries above, and the whole search is done by TransformExtention.
Component* GameObjectExtention::GetComponentInParent(GameObject* target, const ComponentType& type,
                                                     bool includeInactive, bool includeSelf) {
    return TransformExtention::GetComponentInParent(transformOf(target), type, includeInactive, includeSelf);
}

// Touches the target's own components and leaves the children alone; RemoveComponentsInChildren
// covers the subtree.
void GameObjectExtention::RemoveComponents(GameObject* target, const ComponentType& type) {
    if (engine::isNull(target)) return;
    destroyAllExceptTransforms(target->GetComponents(type));
}

// A nullopt list means there is nothing to remove. With includeInactive false, components the
// engine's query leaves out for being inactive survive.
void GameObjectExtention::RemoveComponentsInChildren(GameObject* target, const ComponentType& type,
                                                     bool includeInactive, bool includeSelf) {
    if (auto list = GetComponentsInChildren(target, type, includeInactive, includeSelf))
        destroyAllExceptTransforms(*list);
}

void GameObjectExtention::DestroyAllChildren(GameObject* target, bool includeSelf) {
    if (engine::isNull(target)) return;
    // Each child leaves the list as soon as it is handed over, so walk a copy.
    std::vector<engine::Ref<GameObject>> children;
    for (Transform* t : target->transform()->children()) children.emplace_back(t->gameObject());
    for (auto& child : children) EngineObjectExtension::Destroy(child.get());
    // The target goes last, after its children have been handled one by one.
    if (includeSelf) EngineObjectExtension::Destroy(target);
}

std::string GameObjectExtention::GetHierarchy(GameObject* target, bool useCache, std::string_view seperator) {
    return TransformExtention::GetHierarchy(transformOf(target), useCache, seperator);
}

// --- ComponentExtention ---

GameObject* ComponentExtention::objectOf(Component* comp) {
    // Two tests are needed: the component may be null, and a component that passes may still have
    // no live object. Either case gives null to the callers below.
    if (engine::isNull(comp)) return nullptr;
    GameObject* go = comp->gameObject();
    return engine::isNull(go) ? nullptr : go;
}

// Builds on objectOf, so a component whose object is gone yields null before transform() is
// called.
Transform* ComponentExtention::transformOf(Component* comp) {
    GameObject* go = objectOf(comp);
    return go ? go->transform() : nullptr;
}

// Calls the engine even when the flag already has this value, since there is no comparison as in
// SetActiveSelf.
void ComponentExtention::SetActive(Component* comp, bool value) {
    if (GameObject* go = objectOf(comp)) go->SetActive(value);
}

// Tells the state of the component's object; the component's own enabled switch plays no part.
bool ComponentExtention::GetActive(Component* comp) {
    return GameObjectExtention::GetActive(objectOf(comp));
}

Transform* ComponentExtention::GetParent(Component* comp) {
    return TransformExtention::GetParent(transformOf(comp));
}

// The new component lands on the same object as `comp`.
Component* ComponentExtention::GetOrAddComponent(Component* comp, const ComponentType& type) {
    return GameObjectExtention::GetOrAddComponent(objectOf(comp), type);
}

Component* ComponentExtention::GetOrAddComponent(Component* comp, std::string_view typeName) {
    return GameObjectExtention::GetOrAddComponent(objectOf(comp), typeName);
}

// The search covers all components of the object `comp` sits on, so the result can be `comp`
// itself.
Component* ComponentExtention::GetComponent(Component* comp, const ComponentType& type,
                                            bool includeInactive) {
    return GameObjectExtention::GetComponent(objectOf(comp), type, includeInactive);
}

Component* ComponentExtention::GetComponentInChildren(Component* comp, const ComponentType& type,
                                                      bool includeInactive, bool includeSelf) {
    return GameObjectExtention::GetComponentInChildren(objectOf(comp), type, includeInactive, includeSelf);
}

// "Self" means the whole object of `comp`: without includeSelf its sibling components are dropped
// along with it.
std::optional<std::vector<Component*>> ComponentExtention::GetComponentsInChildren(Component* comp,
                                                                                   const ComponentType& type,
                                                                                   bool includeInactive,
                                                                                   bool includeSelf) {
    return GameObjectExtention::GetComponentsInChildren(objectOf(comp), type, includeInactive, includeSelf);
}

Component* ComponentExtention::GetComponentInChildrenByName(Component* comp, const ComponentType& type,
                                                            std::string_view name, bool includeInactive) {
    return TransformExtention::GetComponentInChildrenByName(transformOf(comp), type, name, includeInactive);
}

// Goes to TransformExtention directly, as the GameObject form does, so both start from the same
// transform.
void ComponentExtention::GetComponentsInChildrenExclude(Component* comp, const ComponentType& type,
                                                        std::vector<Component*>& comps, bool includeInactive,
                                                        bool includeSelf, const NameList& exclude) {
    TransformExtention::GetComponentsInChildrenExclude(transformOf(comp), type, comps, includeInactive,
                                                       includeSelf, exclude);
}

Component* ComponentExtention::GetComponentInParent(Component* comp, const ComponentType& type,
                                                    bool includeInactive, bool includeSelf) {
    return TransformExtention::GetComponentInParent(transformOf(comp), type, includeInactive, includeSelf);
}

// If `comp` is itself of the given type, it is among the components destroyed.
void ComponentExtention::RemoveComponents(Component* comp, const ComponentType& type) {
    GameObjectExtention::RemoveComponents(objectOf(comp), type);
}

void ComponentExtention::RemoveComponentsInChildren(Component* comp, const ComponentType& type,
                                                    bool includeInactive, bool includeSelf) {
    GameObjectExtention::RemoveComponentsInChildren(objectOf(comp), type, includeInactive, includeSelf);
}

// --- MonoTools ---

GameObject* MonoTools::CreateChild(GameObject* target, const engine::Object* original, bool identity,
                                   bool changeLayer, bool editorMode) {
    // A live target sends the work to GameObjectExtention with editorMode fixed to false, so the
    // caller's flag counts only on the path without a target.
    if (!engine::isNull(target))
        return GameObjectExtention::CreateChild(target, original, identity, changeLayer, false);
    GameObject* child = makeChild(original, editorMode);
    // makeChild can return null, in editor mode or for a clone that is not a scene object.
    // Otherwise SetChild with a null target places the object in the scene root.
    if (child) SetChild(nullptr, child, identity, changeLayer);
    return child;
}

bool MonoTools::SetChild(GameObject* target, GameObject* child, bool identity, bool changeLayer) {
    // Tested ahead of the target, so a null child gives false here and the exception in
    // GameObjectExtention::SetChild is not reached.
    if (engine::isNull(child)) return false;
    if (!engine::isNull(target)) return GameObjectExtention::SetChild(target, child, identity, changeLayer);
    Transform* t = child->transform();
    // Remembered before detaching, because parent() is null afterwards. A child that was already a
    // root returns false yet still has its pose reset.
    const bool detached = t->parent() != nullptr;
    if (detached) t->SetParent(nullptr, true);
    // Comes after detaching: for a root object local scale and world scale are the same, so (1, 1,
    // 1) is its real size. changeLayer has no effect on this path, as there is no target to take a
    // layer from.
    if (identity) {
        TransformExtention::SetPositionRotation(t, engine::Vector3(0, 0, 0), engine::identityQuaternion(),
                                                false);
        TransformExtention::SetLocalScale(t, 1, 1, 1);
    }
    return detached;
}

const ComponentType* MonoTools::GetType(std::string_view typeName) {
    if (typeName.empty()) return nullptr;
    // The view is copied into a std::string for the lookup, so `typeName` need not end in a null
    // character.
    return ComponentType::find(std::string(typeName));
}

// Answers from the type's `create` member: true when it is set, false when it is empty. Nothing is
// constructed.
bool MonoTools::ContainDefaultPublicCtor(const ComponentType& type) {
    return static_cast<bool>(type.create);
}

// --- BehaviourExtention ---

bool BehaviourExtention::IsActive(const engine::Behaviour* behaviour) {
    if (engine::isNull(behaviour) || !behaviour->enabled()) return false;
    GameObject* go = behaviour->gameObject();
    return go && go->activeInHierarchy();
}

// --- EngineObjectExtension ---

bool EngineObjectExtension::IsNull(const engine::Object* obj) {
    return engine::isNull(obj);
}

// Tests for null before the engine is called, as the other overloads do, so a null original gives
// a null result that callers must expect.
engine::Object* EngineObjectExtension::Instantiate(const engine::Object* obj) {
    return engine::isNull(obj) ? nullptr : engine::Object::Instantiate(obj);
}

engine::Object* EngineObjectExtension::Instantiate(const engine::Object* obj, Transform* parent) {
    return engine::isNull(obj) ? nullptr : engine::Object::Instantiate(obj, parent);
}

engine::Object* EngineObjectExtension::Instantiate(const engine::Object* obj, Transform* parent,
                                                   bool instantiateInWorldSpace) {
    return engine::isNull(obj) ? nullptr : engine::Object::Instantiate(obj, parent, instantiateInWorldSpace);
}

engine::Object* EngineObjectExtension::Instantiate(const engine::Object* obj, const engine::Vector3& position,
                                                   const engine::Quaternion& rotation) {
    return engine::isNull(obj) ? nullptr : engine::Object::Instantiate(obj, position, rotation);
}

engine::Object* EngineObjectExtension::Instantiate(const engine::Object* obj, const engine::Vector3& position,
                                                   const engine::Quaternion& rotation, Transform* parent) {
    return engine::isNull(obj) ? nullptr : engine::Object::Instantiate(obj, position, rotation, parent);
}

// Outside play mode `delay` and `immediate` are ignored: the object is destroyed on the spot,
// without permission to destroy assets.
void EngineObjectExtension::Destroy(engine::Object* obj, float delay, bool immediate) {
    if (engine::isNull(obj)) return;
    if (!engine::Application::isPlaying()) {
        engine::Object::DestroyImmediate(obj, false);
        return;
    }
    // `go` is set for a scene object or a transform. For another kind of component it stays null,
    // so destroying a single script neither deactivates nor moves the object it sits on.
    GameObject* go = dynamic_cast<GameObject*>(obj);
    if (auto* t = dynamic_cast<Transform*>(obj)) go = t->gameObject();
    if (go) {
        // Gone from the scene at once, although the engine removes it later.
        if (go->activeSelf()) go->SetActive(false);
        // Detaching removes the object from its parent's child list right away, so child counts
        // and lookups made later in the same frame no longer see it. This is also why code that
        // loops over children must copy the list first.
        go->transform()->SetParent(nullptr, true);
    }
    // `immediate` counts only in the editor, and `delay` is dropped on that branch; a built player
    // takes the deferred branch whatever the flag says.
    if (engine::Application::isEditor() && immediate)
        engine::Object::DestroyImmediate(obj, false);
    else
        engine::Object::Destroy(obj, delay);
}

// Unlike Destroy, this neither deactivates nor detaches first, so outside the editor the object
// stays in the hierarchy until the engine removes it. allowDestroyingAssets is used in the editor
// branch alone.
void EngineObjectExtension::DestroyImmediate(engine::Object* obj, bool allowDestroyingAssets) {
    if (engine::isNull(obj)) return;
    if (engine::Application::isEditor())
        engine::Object::DestroyImmediate(obj, allowDestroyingAssets);
    else
        engine::Object::Destroy(obj);
}

void EngineObjectExtension::DontDestroyOnLoad(engine::Object* obj) {
    if (!engine::isNull(obj)) engine::Object::DontDestroyOnLoad(obj);
}

}  // namespace ROZazuvi
