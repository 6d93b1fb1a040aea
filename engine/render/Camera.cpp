#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/device/Screen.h"

namespace engine {

std::string cameraTypeName(CameraType type) {
    switch (type) {
        case CameraType::Game:
            return "Game";
        case CameraType::SceneView:
            return "SceneView";
        case CameraType::Preview:
            return "Preview";
    }
    return std::to_string(static_cast<int>(type));
}

ENGINE_REGISTER_COMPONENT(Camera);

namespace {
constexpr float kDeg2Rad = 3.14159265358979f / 180.0f;

// Half extents of the view at distance z: (half width, half height).
Vector2 halfView(const Camera& c, float z) {
    float halfH = c.orthographic ? c.orthographicSize : z * std::tan(c.fieldOfView * 0.5f * kDeg2Rad);
    return {halfH * c.aspect(), halfH};
}

// The camera's pose without its scale, so that the view is not stretched by a scaled parent.
Matrix4x4 viewToWorld(const Transform* t) {
    return glm::translate(Matrix4x4(1.0f), t->position()) * glm::mat4_cast(t->rotation());
}

std::vector<Camera*>& enabledCameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}
}  // namespace

const std::vector<Camera*>& Camera::allCameras() {
    return enabledCameras();
}

void Camera::onEnable() {
    enabledCameras().push_back(this);
}

void Camera::onDisable() {
    std::erase(enabledCameras(), this);
}

Rect Camera::pixelRect() const {
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    if (RenderTexture* rt = targetTexture()) {
        w = static_cast<float>(rt->width);
        h = static_cast<float>(rt->height);
    }
    auto clamp01 = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    const float x0 = clamp01(rect.x), y0 = clamp01(rect.y);
    const float x1 = clamp01(rect.x + rect.width), y1 = clamp01(rect.y + rect.height);
    return {x0 * w, y0 * h, std::max(0.0f, x1 - x0) * w, std::max(0.0f, y1 - y0) * h};
}

int Camera::pixelWidth() const {
    return static_cast<int>(std::lround(pixelRect().width));
}

int Camera::pixelHeight() const {
    return static_cast<int>(std::lround(pixelRect().height));
}

Camera* Camera::main() {
    for (GameObject* go : GameObject::FindGameObjectsWithTag("MainCamera"))
        for (Camera* c : go->GetComponents<Camera>())
            if (c->isActiveAndEnabled()) return c;
    return nullptr;
}

float Camera::aspect() const {
    if (aspect_ > 0) return aspect_;
    if (RenderTexture* rt = targetTexture(); rt && rt->height > 0)
        return static_cast<float>(rt->width) / static_cast<float>(rt->height);
    return Screen::height() > 0 ? static_cast<float>(Screen::width()) / static_cast<float>(Screen::height())
                                : 1.0f;
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    Vector3 v = Vector3(glm::inverse(viewToWorld(transform())) * Vector4(world, 1.0f));
    Vector2 half = halfView(*this, v.z);
    auto ratio = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {0.5f + 0.5f * ratio(v.x, half.x), 0.5f + 0.5f * ratio(v.y, half.y), v.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
    Vector2 half = halfView(*this, viewport.z);
    Vector3 v{(viewport.x - 0.5f) * 2.0f * half.x, (viewport.y - 0.5f) * 2.0f * half.y, viewport.z};
    return Vector3(viewToWorld(transform()) * Vector4(v, 1.0f));
}

std::array<Vector3, 4> Camera::FarPlaneCorners() const {
    const float far = farClipPlane;
    return {ViewportToWorldPoint({0, 0, far}), ViewportToWorldPoint({1, 0, far}),
            ViewportToWorldPoint({0, 1, far}), ViewportToWorldPoint({1, 1, far})};
}

}  // namespace engine
