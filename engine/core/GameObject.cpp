/*
 * Owns the scene objects in one table keyed by instance id and implements their activity, lookup,
 * cloning and destruction. Scenes and transforms hold plain pointers, so erasing a table entry is
 * what frees an object. Searches go through walk, a depth-first visit that forEachLoaded repeats
 * over the roots of loaded scenes. A change of activity travels down the tree through
 * refreshActivity. Destruction runs the hooks first, then marks the objects dead, unlinks the tree
 * and frees it.
 */
#include "engine/core/GameObject.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
// Owner of every scene object; scenes list their roots, transforms their children.
std::unordered_map<int32_t, std::unique_ptr<GameObject>>& store() {
    static std::unordered_map<int32_t, std::unique_ptr<GameObject>> s;
    return s;
}

// Visits parents before children. A false answer from fn skips only that object's children:
// siblings are still visited, so a caller that wants to stop altogether keeps a flag and goes on
// answering false. Without includeInactive a template yields nothing, since activeInHierarchy
// needs a scene.
void walk(const GameObject* go, bool includeInactive, const std::function<bool(const GameObject*)>& fn) {
    if (!go || !go->alive()) return;
    if (!includeInactive && !go->activeInHierarchy()) return;
    if (!fn(go)) return;
    for (Transform* child : std::vector<Transform*>(go->transform()->children()))
        walk(child->gameObject(), includeInactive, fn);
}
}  // namespace

namespace detail {
std::size_t liveGameObjectCount() {
    return store().size();
}
void destroyAllGameObjects() {
    // Roots first; each takes its subtree.
    std::vector<GameObject*> roots;
    for (auto& [id, go] : store())
        if (!go->transform()->parent()) roots.push_back(go.get());
    // The table has no defined order; sorting by id makes the order of destruction repeatable.
    std::sort(roots.begin(), roots.end(),
              [](auto* a, auto* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    for (auto* r : roots) Object::DestroyImmediate(r);
    store().clear();
}
}  // namespace detail

// The transform is attached first and so takes index 0. transform_ is set beforehand, so that
// transform() already answers while the component is being attached.
GameObject::GameObject(std::string name, Scene* scene) : Object(std::move(name)), scene_(scene) {
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    attachComponent(std::move(t));
}

GameObject::~GameObject() {
    // Components go in reverse order, the transform last.
    while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::Create(std::string name) {
    return CreateIn(SceneManager::GetActiveScene(), std::move(name));
}

GameObject* GameObject::CreateIn(Scene* scene, std::string name) {
    std::unique_ptr<GameObject> go(new GameObject(std::move(name), scene));
    GameObject* raw = go.get();
    store().emplace(raw->GetInstanceID(), std::move(go));
    if (scene) scene->addRoot(raw);
    return raw;
}

Scene* GameObject::scene() const {
    const Transform* r = transform_->root();
    return r->gameObject()->scene_;
}

void GameObject::setName(std::string name) {
    Object::setName(std::move(name));
}

// Climbs to the root and stops at the first cleared flag. In a scene with the chain A > B > C and
// only B switched off, A answers true while B and C answer false. At the root the scene decides,
// so a template is inactive even with all flags set.
bool GameObject::activeInHierarchy() const {
    if (!alive()) return false;
    const GameObject* go = this;
    for (;;) {
        if (!go->activeSelf_) return false;
        Transform* p = go->transform_->parent();
        if (!p) return go->scene_ != nullptr;
        go = p->gameObject();
    }
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    // Set before the refresh, which reads the flag back through activeInHierarchy.
    activeSelf_ = value;
    detail::touchScene();
    refreshActivity();
}

// Works activity out anew for each object instead of passing it down, so a child with its own flag
// off stays inactive under a parent just switched on. Both loops run over copies, because the
// hooks called here can add components or move children.
void GameObject::refreshActivity() {
    bool active = activeInHierarchy();
    for (auto* c : components()) {
        if (auto* b = dynamic_cast<Behaviour*>(c)) {
            if (active) b->runAwake();
            b->refreshEnabled();
            if (!active) b->StopAllCoroutines();
        }
    }
    for (Transform* child : std::vector<Transform*>(transform_->children()))
        child->gameObject()->refreshActivity();
}

// Ownership moves into components_ before the two calls on raw, so both find the component with
// its owner set and already in the owner's list.
void GameObject::attachComponent(std::unique_ptr<Component> c) {
    c->gameObject_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    raw->registerLoaded();
    raw->attached();
}

Component* GameObject::AddComponent(const ComponentType& type) {
    if (!type.create) return nullptr;
    auto c = type.create();
    Component* raw = c.get();
    attachComponent(std::move(c));
    return raw;
}

std::vector<Component*> GameObject::components() const {
    std::vector<Component*> out;
    out.reserve(components_.size());
    for (auto& c : components_)
        if (c->alive()) out.push_back(c.get());
    return out;
}

Component* GameObject::GetComponent(const ComponentType& type) const {
    for (auto& c : components_)
        if (c->alive() && type.isInstance(c.get())) return c.get();
    return nullptr;
}

std::vector<Component*> GameObject::GetComponents(const ComponentType& type) const {
    std::vector<Component*> out;
    for (auto& c : components_)
        if (c->alive() && type.isInstance(c.get())) out.push_back(c.get());
    return out;
}

Component* GameObject::GetComponentInChildren(const ComponentType& type, bool includeInactive) const {
    Component* found = nullptr;
    walk(this, includeInactive, [&](const GameObject* go) {
        // walk still visits siblings after a match; without this line a later one would overwrite
        // found, perhaps with null.
        if (found) return false;
        found = go->GetComponent(type);
        return found == nullptr;
    });
    return found;
}

std::vector<Component*> GameObject::GetComponentsInChildren(const ComponentType& type,
                                                            bool includeInactive) const {
    std::vector<Component*> out;
    walk(this, includeInactive, [&](const GameObject* go) {
        auto mine = go->GetComponents(type);
        out.insert(out.end(), mine.begin(), mine.end());
        return true;
    });
    return out;
}

// Inactive objects are passed over and the climb goes on, so a search from a switched-off child
// can still return a component of its active parent.
Component* GameObject::GetComponentInParent(const ComponentType& type, bool includeInactive) const {
    for (const GameObject* go = this; go;) {
        if (includeInactive || go->activeInHierarchy())
            if (Component* c = go->GetComponent(type)) return c;
        Transform* p = go->transform_->parent();
        go = p ? p->gameObject() : nullptr;
    }
    return nullptr;
}

namespace {
// fn answers true to stop, the reverse of walk's callback. After a stop the flag turns away the
// siblings that walk still visits, and the return below leaves out the remaining roots and scenes.
template <class F>
void forEachLoaded(bool includeInactive, F&& fn) {
    for (Scene* sc : SceneManager::allLoaded())
        for (GameObject* root : sc->GetRootGameObjects()) {
            bool stop = false;
            walk(root, includeInactive, [&](const GameObject* go) {
                if (stop) return false;
                stop = fn(const_cast<GameObject*>(go));
                return !stop;
            });
            if (stop) return;
        }
}
}  // namespace

GameObject* GameObject::Find(const std::string& name) {
    GameObject* found = nullptr;
    forEachLoaded(false, [&](GameObject* go) {
        if (go->name() == name) found = go;
        return found != nullptr;
    });
    return found;
}

GameObject* GameObject::FindWithTag(const std::string& tag) {
    GameObject* found = nullptr;
    forEachLoaded(false, [&](GameObject* go) {
        if (go->tag_ == tag) found = go;
        return found != nullptr;
    });
    return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(const std::string& tag) {
    std::vector<GameObject*> out;
    forEachLoaded(false, [&](GameObject* go) {
        if (go->tag_ == tag) out.push_back(go);
        return false;
    });
    return out;
}

Component* GameObject::FindObjectOfType(const ComponentType& type, bool includeInactive) {
    Component* found = nullptr;
    forEachLoaded(includeInactive, [&](GameObject* go) {
        found = go->GetComponent(type);
        return found != nullptr;
    });
    return found;
}

std::vector<Component*> GameObject::FindObjectsOfType(const ComponentType& type, bool includeInactive) {
    std::vector<Component*> out;
    forEachLoaded(includeInactive, [&](GameObject* go) {
        auto mine = go->GetComponents(type);
        out.insert(out.end(), mine.begin(), mine.end());
        return false;
    });
    return out;
}

GameObject* GameObject::cloneTree(Transform* parent) const {
    // Built as a template first, so that awake runs once the whole copy exists.
    std::function<GameObject*(const GameObject*)> copy = [&](const GameObject* src) {
        GameObject* dst = CreateIn(nullptr, src->name());
        dst->tag_ = src->tag_;
        dst->layer_ = src->layer_;
        dst->activeSelf_ = src->activeSelf_;
        const Transform* st = src->transform_;
        dst->transform_->localPosition_ = st->localPosition_;
        dst->transform_->localRotation_ = st->localRotation_;
        dst->transform_->localScale_ = st->localScale_;
        for (auto& c : src->components_) {
            // The constructor has already given dst a transform, which took over the local values
            // above; cloning this one too would attach a second.
            if (c.get() == st || !c->alive()) continue;
            if (auto cc = c->cloneComponent())
                dst->attachComponent(std::move(cc));
            else
                Debug::LogWarning("Instantiate: component " + c->typeName() +
                                  " cannot be cloned and is left out");
        }
        for (Transform* child : st->children()) {
            GameObject* cc = copy(child->gameObject());
            cc->transform_->parent_ = dst->transform_;
            dst->transform_->children_.push_back(cc->transform_);
        }
        return dst;
    };
    GameObject* clone = copy(this);
    if (parent) {
        clone->transform_->SetParent(parent, false);
    } else {
        Scene* sc = SceneManager::GetActiveScene();
        // Has to be set before refreshActivity, which would otherwise find the tree inactive and
        // wake nothing.
        clone->scene_ = sc;
        sc->addRoot(clone);
        clone->refreshActivity();
    }
    detail::touchScene();
    return clone;
}

void GameObject::destroyComponentNow(Component* c) {
    auto it = std::find_if(components_.begin(), components_.end(), [&](auto& p) { return p.get() == c; });
    if (it == components_.end()) return;
    if (auto* b = dynamic_cast<Behaviour*>(c)) b->teardown();
    c->markDead();
    // Looked up again because teardown can run hooks that change components_, which would leave
    // the first iterator invalid.
    it = std::find_if(components_.begin(), components_.end(), [&](auto& p) { return p.get() == c; });
    if (it != components_.end()) components_.erase(it);
}

void GameObject::destroyNow() {
    // A hook of a destruction under way destroying part of the tree at once: the tree goes anyway.
    if (!alive() || tearingDown_) return;
    // Hooks first, while the whole subtree is still alive.
    std::vector<GameObject*> subtree;
    // Lists parents before children: a root A with children B and D, and C under B, gives A, B, C,
    // D.
    std::function<void(GameObject*)> collect = [&](GameObject* go) {
        subtree.push_back(go);
        for (Transform* t : go->transform_->children()) collect(t->gameObject());
    };
    collect(this);
    // A routine of this tree is running right now (it destroys its own host): its frame cannot go
    // away under it, so the destruction waits for the end of the frame.
    for (GameObject* go : subtree)
        for (auto* c : go->components())
            if (auto* b = dynamic_cast<Behaviour*>(c); b && b->routineRunning()) {
                Object::Destroy(this);
                return;
            }
    // The whole tree is flagged before the first hook runs, so destroyNow called from a hook on
    // one of these objects returns at once.
    for (GameObject* go : subtree) go->tearingDown_ = true;
    for (GameObject* go : subtree)
        for (auto* c : go->components())
            if (auto* b = dynamic_cast<Behaviour*>(c)) b->teardown();
    // Marked only after the last teardown, because the loop above goes through components(), which
    // leaves dead components out and would miss their hooks.
    for (GameObject* go : subtree) {
        for (auto& c : go->components_) c->markDead();
        go->markDead();
    }
    // Unlink, then free children before parents.
    if (Transform* p = transform_->parent())
        p->detachChild(transform_);
    else if (scene_)
        scene_->removeRoot(this);
    transform_->parent_ = nullptr;
    // Goes backwards through the collected order, so the example above is freed as D, C, B, A. The
    // last erase deletes this object itself, so nothing after the loop may touch a member.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        (*it)->transform_->children_.clear();
        store().erase((*it)->GetInstanceID());
    }
}

}  // namespace engine
