/*
 * Keeps two registries: component types by full name, behind a mutex, and live components grouped
 * by concrete type, without one. Each component stores its bucket and slot, so it can leave its
 * list without a search. Buckets are never removed, which keeps the stored bucket numbers valid.
 */
#include "engine/core/Component.h"

#include <mutex>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
std::mutex gTypesMutex;
// A function-local static, so types registered during static initialisation find the map built
// whatever the order of the source files.
std::unordered_map<std::string, const ComponentType*>& types() {
    static std::unordered_map<std::string, const ComponentType*> m;
    return m;
}
}  // namespace

const ComponentType* ComponentType::find(const std::string& fullName) {
    std::lock_guard lock(gTypesMutex);
    auto it = types().find(fullName);
    return it == types().end() ? nullptr : it->second;
}

void ComponentType::registerType(const ComponentType* type) {
    std::lock_guard lock(gTypesMutex);
    // emplace keeps the first descriptor when a full name is registered twice.
    types().emplace(type->fullName, type);
}

namespace detail {
namespace {
struct LoadedComponents {
    std::vector<ComponentBucket> buckets;
    std::unordered_map<const std::type_info*, std::size_t> index;
    ~LoadedComponents();
};
// Components outliving the lists at exit (static owners) leave them alone.
bool gLoadedComponentsGone = false;
LoadedComponents::~LoadedComponents() {
    gLoadedComponentsGone = true;
}
LoadedComponents& loadedComponents() {
    static LoadedComponents l;
    return l;
}
}  // namespace

std::vector<ComponentBucket>& componentBuckets() {
    return loadedComponents().buckets;
}

// The bucket must not be empty when the answer is not cached yet, because its first item is the
// one tested.
bool bucketIsInstance(ComponentBucket& bucket, const ComponentType& type) {
    for (const auto& [asked, is] : bucket.answers)
        if (asked == &type && asked->index == type.index) return is;
    // One concrete type per list: its first member answers for all.
    const bool is = type.isInstance(bucket.items.front());
    bucket.answers.emplace_back(&type, is);
    return is;
}
}  // namespace detail

// typeid(*this) gives the concrete type only once construction has finished, so this must not run
// from a base constructor. A second call does nothing while the component is listed.
void Component::registerLoaded() {
    if (bucket_ != static_cast<std::size_t>(-1) || detail::gLoadedComponentsGone) return;
    auto& l = detail::loadedComponents();
    const std::type_info* type = &typeid(*this);
    auto [it, added] = l.index.emplace(type, l.buckets.size());
    if (added) l.buckets.push_back({type, {}, {}});
    bucket_ = it->second;
    auto& items = l.buckets[bucket_].items;
    slot_ = items.size();
    items.push_back(this);
    detail::touchScene();
}

void Component::unregisterLoaded() {
    if (bucket_ == static_cast<std::size_t>(-1) || detail::gLoadedComponentsGone) return;
    auto& items = detail::loadedComponents().buckets[bucket_].items;
    // The last one takes this one's slot.
    Component* last = items.back();
    // Removing A from [A, B, C] gives [C, B] with C's slot_ set to 0. When the component is itself
    // the last, it is written over itself and popped.
    items[slot_] = last;
    last->slot_ = slot_;
    items.pop_back();
    bucket_ = static_cast<std::size_t>(-1);
    detail::touchScene();
}

Component::~Component() {
    unregisterLoaded();
}

void Component::destroyNow() {
    if (!alive()) return;
    if (dynamic_cast<Transform*>(this)) {
        Debug::LogError(
            "Destroying the transform component is not permitted. Destroy the GameObject instead.");
        return;
    }
    if (gameObject_)
        gameObject_->destroyComponentNow(this);
    else
        markDead();
}

Transform* Component::transform() const {
    return gameObject_ ? gameObject_->transform() : nullptr;
}

const std::string& Component::name() const {
    // Static because the function returns a reference, which must stay valid for a component
    // without an object.
    static const std::string empty;
    return gameObject_ ? gameObject_->name() : empty;
}

void Component::setName(std::string name) {
    if (gameObject_) gameObject_->setName(std::move(name));
}

}  // namespace engine
