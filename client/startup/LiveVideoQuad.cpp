#include "client/startup/LiveVideoQuad.h"

#include <cmath>

#include "client/services/media/RTCManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Primitives.h"

namespace ROZazuvi::startup {

ENGINE_REGISTER_COMPONENT(LiveVideoQuad);

namespace {
constexpr int kDefaultLayer = 0;
}

void LiveVideoQuad::lateUpdate() {
    // Looked up, never made: the quad has nothing to show until the scripts use the viewer.
    if (!RTCManager::HasInstance()) return;
    YUVMeshPlayer* surface = RTCManager::Instance()->_yuvPlayer.get();
    engine::GameObject* go = surface ? surface->gameObject() : nullptr;
    engine::Camera* cam = camera.get();
    if (!go || !cam || go == shown_.get()) return;
    shown_ = go;
    auto* filter = go->GetComponent<engine::MeshFilter>();
    if (!filter) filter = go->AddComponent<engine::MeshFilter>();
    filter->mesh = "Quad";
    go->setLayer(kDefaultLayer);
    // The screen rectangle at `distance` along the view, in the camera's space (x right, y up).
    const float halfHeight = distance * std::tan(cam->fieldOfView * 0.5f * 3.14159265f / 180.0f);
    const float halfWidth = halfHeight * cam->aspect();
    const float cx = (rect.x + rect.z * 0.5f) * 2 - 1, cy = 1 - (rect.y + rect.w * 0.5f) * 2;
    engine::Transform* camTransform = cam->transform();
    engine::Transform* t = go->transform();
    t->setPosition(camTransform->TransformPoint({cx * halfWidth, cy * halfHeight, distance}));
    t->setRotation(camTransform->rotation());
    t->setLocalScale({rect.z * 2 * halfWidth, rect.w * 2 * halfHeight, 1});
}

void buildLiveVideoQuad(engine::Camera* camera) {
    if (!camera) return;
    engine::GameObject::Create("LiveVideoQuad")->AddComponent<LiveVideoQuad>()->camera =
        engine::Ref<engine::Camera>(camera);
}

}  // namespace ROZazuvi::startup
