#include "engine/core/Component.h"

#include <mutex>
#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
std::mutex gTypesMutex;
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
    types().emplace(type->fullName, type);
}

Component::~Component() = default;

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
    static const std::string empty;
    return gameObject_ ? gameObject_->name() : empty;
}

void Component::setName(std::string name) {
    if (gameObject_) gameObject_->setName(std::move(name));
}

}  // namespace engine
