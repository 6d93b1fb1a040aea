/*
 * Gives engine objects their identity, and ends them at once or at a later time. Each object has a
 * life record with its address and an id from a shared counter; the address is cleared when the
 * object is marked dead or destructed, so whoever shares the record can tell it is gone. Destroy
 * only queues a reference with a due time, and processDestroyQueue later passes what is due to
 * DestroyImmediate. DontDestroyOnLoad instead moves a whole hierarchy to the persistent scene.
 */
#include "engine/Object.h"

#include <atomic>
#include <cxxabi.h>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace engine {

namespace {
std::atomic<int32_t> gNextId{1};

struct PendingDestroy {
    Ref<Object> obj;
    double due;
};
std::vector<PendingDestroy>& destroyQueue() {
    static std::vector<PendingDestroy> q;
    return q;
}
}  // namespace

// Demangles the type's name and turns each "::" into a dot, so engine::Object gives
// "engine.Object"; if demangling fails, the raw name goes through the same loop.
std::string fullTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> dem(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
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
    : life_(std::make_shared<detail::Life>(detail::Life{this, gNextId.fetch_add(1)})), name_(std::move(name)) {}
// A copy takes only the name here; the constructor it delegates to gives it a fresh id and life
// record.
Object::Object(const Object& other) : Object(other.name_) {}
Object::~Object() { life_->obj = nullptr; }

int32_t Object::peekNextInstanceId() { return gNextId.load(); }

void Object::markDead() {
    dying_ = true;
    life_->obj = nullptr;
}

void Object::destroyNow() { markDead(); }

void Object::Destroy(Object* obj, float delay) {
    if (isNull(obj)) return;
    double now = Time::timeAsDouble();
    // A delay of 0 or less is due at the next pass over the queue, not at once.
    destroyQueue().push_back({Ref<Object>(obj), now + (delay > 0 ? delay : 0)});
}

void Object::DestroyImmediate(Object* obj) {
    if (isNull(obj)) return;
    obj->destroyNow();
}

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
    rootGo->scene_->removeRoot(rootGo);
    rootGo->scene_ = persistent;
    persistent->addRoot(rootGo);
}

namespace detail {
// End of frame: destroys what is due; the rest waits.
void processDestroyQueue() {
    auto& q = destroyQueue();
    if (q.empty()) return;
    double now = Time::timeAsDouble();
    std::vector<PendingDestroy> due, later;
    for (auto& p : q) (p.due <= now ? due : later).push_back(std::move(p));
    // The queue is swapped before anything is destroyed, so a Destroy called meanwhile lands in
    // the live queue for a later pass and does not disturb the loop below.
    q.swap(later);
    for (auto& p : due)
        if (Object* o = p.obj.get()) Object::DestroyImmediate(o);
}
void clearDestroyQueue() { destroyQueue().clear(); }
std::size_t pendingDestroyCount() { return destroyQueue().size(); }
}  // namespace detail

}  // namespace engine
