/*
 * Gives objects their identity, clones them and destroys them. Each object shares a life record
 * with its handles; marking it dead clears that record, so handles read null even while the memory
 * still exists. Destroy only queues an object, and processDestroyQueue later passes the due ones
 * to DestroyImmediate, which calls the virtual destroyNow. Asset clones and adopted objects are
 * owned by one process-wide list, and destroyNow frees them from it.
 */
#include "engine/core/Object.h"

#include <cxxabi.h>
#include <atomic>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
// Starts at 1 because Ref::id() answers 0 for an empty handle.
std::atomic<int32_t> gNextId{1};

struct PendingDestroy {
    Ref<Object> obj;
    // Compared with Time::timeAsDouble(): a delay of 2.5 queued at 10.0 falls due at 12.5.
    double due;
};
std::vector<PendingDestroy>& destroyQueue() {
    static std::vector<PendingDestroy> q;
    return q;
}
}  // namespace

std::string fullTypeName(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, so the pointer has to release it with free,
    // not delete. If demangling fails, the raw name is used.
    std::unique_ptr<char, void (*)(void*)> dem(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                               std::free);
    std::string name = status == 0 && dem ? dem.get() : type.name();
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            out += '.';
            ++i;
        } else {
            out += name[i];
        }
    }
    return out;
}

Object::Object() : Object(std::string()) {}
Object::Object(std::string name)
    : life_(std::make_shared<detail::Life>(detail::Life{this, gNextId.fetch_add(1)})),
      name_(std::move(name)) {}
Object::Object(const Object& other) : Object(other.name_) {}
Object::~Object() {
    // Handles may outlive the object. Ref::get() checks this field before touching its own
    // pointer, so clearing it keeps handles from reading freed memory.
    life_->obj = nullptr;
}

int32_t Object::peekNextInstanceId() {
    return gNextId.load();
}

// Memory is not released here. The version bump tells walks that cached live components to search
// again.
void Object::markDead() {
    dying_ = true;
    life_->obj = nullptr;
    detail::touchScene();
}

namespace {
// Asset copies made by Instantiate live until they are destroyed.
std::vector<std::unique_ptr<Object>>& assetCopies() {
    static std::vector<std::unique_ptr<Object>> v;
    return v;
}

struct Placement {
    Transform* parent = nullptr;
    bool worldSpace = false;
    bool posed = false;
    Vector3 position{0, 0, 0};
    Quaternion rotation = identityQuaternion();
};

// Shared by the Instantiate overloads. A component is cloned through its whole game object, and
// anything that has no game object takes the asset path, where null means the kind cannot be
// cloned.
Object* instantiate(const Object* original, const Placement& at) {
    if (isNull(original)) return nullptr;
    const GameObject* srcGo = dynamic_cast<const GameObject*>(original);
    const Component* srcComp = dynamic_cast<const Component*>(original);
    if (srcComp) srcGo = srcComp->gameObject();
    if (!srcGo) {
        auto copy = original->cloneAssetPublic();
        if (!copy) return nullptr;
        copy->setName(original->name() + "(Clone)");
        Object* raw = copy.get();
        assetCopies().push_back(std::move(copy));
        return raw;
    }
    // A dead parent counts as no parent, so the clone becomes a root instead of the call failing.
    Transform* parent = at.parent && at.parent->alive() ? at.parent : nullptr;
    // For a world-space clone the parent is held back: the clone first takes the original's world
    // pose, then SetParent is told to keep it. Attaching at once would apply the original's local
    // pose under the new parent.
    GameObject* clone = srcGo->cloneTree(at.worldSpace ? nullptr : parent);
    clone->setName(srcGo->name() + "(Clone)");
    Transform* t = clone->transform();
    if (at.worldSpace && parent) {
        t->setPosition(srcGo->transform()->position());
        t->setRotation(srcGo->transform()->rotation());
        t->SetParent(parent, true);
    }
    if (at.posed) {
        if (parent && !t->parent()) t->SetParent(parent, false);
        t->SetPositionAndRotation(at.position, at.rotation);
    }
    if (!srcComp) return clone;
    // The clone's component at the same place as the original's.
    auto srcList = srcGo->components();
    auto dstList = clone->components();
    // Components are paired by index, so this relies on cloneTree keeping their order. A clone
    // with fewer components can end in null.
    for (size_t i = 0; i < srcList.size() && i < dstList.size(); ++i)
        if (srcList[i] == srcComp) return dstList[i];
    return nullptr;
}
}  // namespace

Object* Object::Adopt(std::unique_ptr<Object> asset) {
    if (!asset) return nullptr;
    Object* raw = asset.get();
    assetCopies().push_back(std::move(asset));
    return raw;
}

std::unique_ptr<Object> Object::cloneAssetPublic() const {
    return cloneAsset();
}

Object* Object::Instantiate(const Object* original) {
    return instantiate(original, {});
}
Object* Object::Instantiate(const Object* original, Transform* parent, bool worldSpace) {
    Placement p;
    p.parent = parent;
    p.worldSpace = worldSpace;
    return instantiate(original, p);
}
Object* Object::Instantiate(const Object* original, const Vector3& position, const Quaternion& rotation) {
    Placement p;
    p.posed = true;
    p.position = position;
    p.rotation = rotation;
    return instantiate(original, p);
}
Object* Object::Instantiate(const Object* original, const Vector3& position, const Quaternion& rotation,
                            Transform* parent) {
    Placement p;
    p.parent = parent;
    p.posed = true;
    p.position = position;
    p.rotation = rotation;
    return instantiate(original, p);
}

// An object that is not in the list is only marked dead, and its owner keeps the memory. For a
// listed one, `this` is gone once the call returns, so callers must not touch it afterwards.
void Object::destroyNow() {
    markDead();
    auto& v = assetCopies();
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->get() == this) {
            auto keep = std::move(*it);  // freed after the erase, at the end of this scope
            v.erase(it);
            return;
        }
}

// A zero or negative delay is due immediately, yet the object stays alive until the queue is next
// processed. Queuing an object twice is harmless, since the second handle reads null once the
// first entry has destroyed it.
void Object::Destroy(Object* obj, float delay) {
    if (isNull(obj)) return;
    double now = Time::timeAsDouble();
    destroyQueue().push_back({Ref<Object>(obj), now + (delay > 0 ? delay : 0)});
}

void Object::DestroyImmediate(Object* obj) {
    if (isNull(obj)) return;
    obj->destroyNow();
}

void Object::DestroyImmediate(Object* obj, bool allowDestroyingAssets) {
    if (isNull(obj)) return;
    // The one-argument overload has no such check and destroys assets too.
    if (!allowDestroyingAssets && isAsset(obj)) {
        Debug::LogError("Refused to destroy the asset \"" + obj->name() +
                        "\" at once; destroying assets has to be allowed explicitly.");
        return;
    }
    obj->destroyNow();
}

bool isAsset(const Object* obj) {
    if (isNull(obj)) return false;
    const GameObject* go = dynamic_cast<const GameObject*>(obj);
    if (auto* c = dynamic_cast<const Component*>(obj)) {
        go = c->gameObject();
        // A component without a game object belongs to no template, so it does not count as an
        // asset.
        if (!go) return false;
    }
    if (go) return go->scene() == nullptr;
    // Objects handed to Adopt sit in the same list as clones, so they answer false as well and can
    // be destroyed at once without permission.
    for (auto& copy : assetCopies())
        if (copy.get() == obj) return false;
    return true;
}

// Moves the root, so passing a child or a component takes the whole tree along. A root outside
// every scene, or already in the persistent one, is left as it is.
void Object::DontDestroyOnLoad(Object* obj) {
    if (isNull(obj)) return;
    GameObject* go = dynamic_cast<GameObject*>(obj);
    if (!go) {
        if (auto* c = dynamic_cast<Component*>(obj)) go = c->gameObject();
    }
    if (!go) return;
    Transform* root = go->transform()->root();
    GameObject* rootGo = root->gameObject();
    Scene* persistent = SceneManager::persistentScene();
    if (rootGo->scene_ == persistent || rootGo->scene_ == nullptr) return;
    // The root leaves its old scene before scene_ is overwritten, because that field is how the
    // old scene is reached.
    rootGo->scene_->removeRoot(rootGo);
    rootGo->scene_ = persistent;
    persistent->addRoot(rootGo);
    detail::touchScene();
}

namespace detail {
// End of frame: destroys what is due; the rest waits.
void processDestroyQueue() {
    auto& q = destroyQueue();
    if (q.empty()) return;
    double now = Time::timeAsDouble();
    std::vector<PendingDestroy> due, later;
    for (auto& p : q) (p.due <= now ? due : later).push_back(std::move(p));
    // The queue is replaced before anything is destroyed, since teardown may call Destroy and grow
    // it. Such new entries wait for the next call, even with no delay.
    q.swap(later);
    for (auto& p : due)
        if (Object* o = p.obj.get()) Object::DestroyImmediate(o);
}
void clearDestroyQueue() {
    destroyQueue().clear();
}
std::size_t pendingDestroyCount() {
    return destroyQueue().size();
}
}  // namespace detail

}  // namespace engine
