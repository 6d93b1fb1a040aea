/*
 * Converts points between world space and a camera's viewport, works out the pixel area a camera
 * draws into, and keeps the list of enabled cameras. Both viewport conversions use the same half
 * extents and the same scale-free pose, so one undoes the other in front of the camera. Enabling
 * and disabling a camera edits the list that allCameras() exposes. A matrix set from outside is
 * stored behind a flag, and CopyFrom carries both over.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/device/Screen.h"
#include "engine/render/SceneRenderer.h"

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
    // With orthographicSize 5 and aspect 2 the half extents are (10, 5) at any distance. A
    // perspective camera of 90 degrees with the same aspect has tan(45) = 1, so they are (6, 3) at
    // z = 3, zero at z = 0 and negative behind the camera.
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
    // Clamping the edges rather than the width cuts off what hangs over the target: x = -0.25 with
    // width 1 gives edges 0 and 0.75, which is 600 pixels of 800. An edge that is not finite
    // counts as 0, and a negative extent becomes 0.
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
    // Zero or less means not set, which is how ResetAspect() brings back the derived ratio. A
    // target without height falls through to the screen, and a screen without height gives 1, so
    // nothing is divided by zero.
    if (aspect_ > 0) return aspect_;
    if (RenderTexture* rt = targetTexture(); rt && rt->height > 0)
        return static_cast<float>(rt->width) / static_cast<float>(rt->height);
    return Screen::height() > 0 ? static_cast<float>(Screen::width()) / static_cast<float>(Screen::height())
                                : 1.0f;
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    Vector3 v = Vector3(glm::inverse(viewToWorld(transform())) * Vector4(world, 1.0f));
    Vector2 half = halfView(*this, v.z);
    // A perspective view has no extent at z = 0; the zero ratio then puts the point at the
    // viewport's centre instead of giving infinity or NaN.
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

Matrix4x4 Camera::worldToCameraMatrix() const {
    return CameraViewMatrix(*this);
}

void Camera::setWorldToCameraMatrix(const Matrix4x4& matrix) {
    view_ = matrix;
    customView_ = true;
}

Matrix4x4 Camera::projectionMatrix() const {
    return CameraProjectionMatrix(*this, aspect());
}

void Camera::setProjectionMatrix(const Matrix4x4& matrix) {
    projection_ = matrix;
    customProjection_ = true;
}

Matrix4x4 Camera::CalculateObliqueMatrix(const Vector4& clipPlane) const {
    // The near plane becomes the clip plane: scale the plane so that the frustum's far corner
    // opposite it lands on the far plane, and put it in the row that gives clip z.
    Matrix4x4 p = projectionMatrix();
    auto sign = [](float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); };
    const Vector4 corner = glm::inverse(p) * Vector4(sign(clipPlane.x), sign(clipPlane.y), 1.0f, 1.0f);
    const float dot = glm::dot(clipPlane, corner);
    // A plane whose product with the corner is zero or not finite cannot be scaled, so the
    // projection is returned unchanged.
    if (!(std::abs(dot) > 0) || !std::isfinite(dot)) return p;
    const Vector4 c = clipPlane * (2.0f / dot);
    // glm indexes by column first, so p[col][2] belongs to the row for clip z and p[col][3] to the
    // row for clip w. On the plane the product with c is 0, so z = -w, the near limit. At the
    // corner it is 2 and w is 1, so z = 1 = w, the far limit.
    for (int col = 0; col < 4; ++col) p[col][2] = c[col] - p[col][3];
    return p;
}

void Camera::CopyFrom(const Camera& other) {
    if (&other == this) return;
    orthographic = other.orthographic;
    orthographicSize = other.orthographicSize;
    fieldOfView = other.fieldOfView;
    nearClipPlane = other.nearClipPlane;
    farClipPlane = other.farClipPlane;
    depth = other.depth;
    cameraType = other.cameraType;
    cullingMask = other.cullingMask;
    clearFlags = other.clearFlags;
    backgroundColor = other.backgroundColor;
    rect = other.rect;
    target_ = other.target_;
    aspect_ = other.aspect_;
    allowHDR = other.allowHDR;
    allowMSAA = other.allowMSAA;
    useOcclusionCulling = other.useOcclusionCulling;
    // The flags go with their matrices: copying one without the other would bring a stale matrix
    // into use or drop one that was set.
    customView_ = other.customView_;
    customProjection_ = other.customProjection_;
    view_ = other.view_;
    projection_ = other.projection_;
    Transform* t = transform();
    const Transform* o = other.transform();
    if (t && o) {
        t->setPosition(o->position());
        t->setRotation(o->rotation());
    }
    if (gameObject() && other.gameObject()) gameObject()->setLayer(other.gameObject()->layer());
}

}  // namespace engine
