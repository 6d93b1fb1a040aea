#include "render/cameras/MainCamera.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"

ENGINE_REGISTER_COMPONENT(MainCamera);

namespace {
struct Candidates {
    std::vector<engine::Ref<MainCamera>> enabled;
    long long lastOrder = 0;
};
Candidates& candidates() {
    static Candidates c;
    return c;
}
engine::Ref<engine::Camera>& baseCamera() {
    static engine::Ref<engine::Camera> camera;
    return camera;
}
}  // namespace

void MainCamera::onEnable() {
    auto& c = candidates();
    enabledOrder_ = ++c.lastOrder;
    c.enabled.emplace_back(this);
}

void MainCamera::onDisable() {
    auto& list = candidates().enabled;
    std::erase_if(list, [this](const engine::Ref<MainCamera>& m) { return !m || m.get() == this; });
}

engine::Camera* MainCamera::main() {
    engine::Camera* best = nullptr;
    float bestDepth = 0;
    long long bestOrder = 0;
    for (const auto& m : candidates().enabled) {
        if (!m) continue;
        auto* cam = m->gameObject()->GetComponent<engine::Camera>();
        if (engine::isNull(cam)) continue;
        if (!best || cam->depth > bestDepth || (cam->depth == bestDepth && m->enabledOrder_ > bestOrder)) {
            best = cam;
            bestDepth = cam->depth;
            bestOrder = m->enabledOrder_;
        }
    }
    return best;
}

engine::Camera* MainCamera::GetBaseCamera() {
    auto& cached = baseCamera();
    if (!cached) {
        engine::GameObject* go = engine::GameObject::Find("BaseCamera");
        cached = engine::Ref<engine::Camera>(go ? go->GetComponent<engine::Camera>() : nullptr);
    }
    return cached.get();
}
