/*
 * Turns anchors, pivot and offset into the transform's local position, and maps screen points onto
 * a rectangle's plane. Each setter stores its value and then runs Place, so the transform follows
 * without a separate layout pass. Sizes are not cached: rectSize climbs the parent rectangles on
 * each call. Only a change of the size delta is announced to behaviours.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

namespace engine::ui {

ENGINE_REGISTER_COMPONENT(RectTransform);

void RectTransform::setSizeDelta(const Vector2& size) {
    // An equal size ends here, so a behaviour that sets the same size again while handling the
    // notice does not start another round.
    if (size == sizeDelta_) return;
    sizeDelta_ = size;
    Place();
    Behaviour::Notify(gameObject(), Behaviour::Notice::RectTransformDimensionsChange);
}

void RectTransform::setAnchorMin(const Vector2& v) {
    anchorMin_ = v;
    Place();
}
void RectTransform::setAnchorMax(const Vector2& v) {
    anchorMax_ = v;
    Place();
}
void RectTransform::setPivot(const Vector2& v) {
    pivot_ = v;
    Place();
}
void RectTransform::setAnchoredPosition(const Vector2& v) {
    anchoredPosition_ = v;
    Place();
}

RectTransform* RectTransform::parentRect() const {
    Transform* parent = transform() ? transform()->parent() : nullptr;
    return parent ? parent->gameObject()->GetComponent<RectTransform>() : nullptr;
}

Vector2 RectTransform::rectSize() const {
    Vector2 size = sizeDelta_;
    // Only the anchors' spread takes a share of the parent. With a parent 800 wide, anchors 0 to 1
    // and a size delta of -20, the width is 800 * 1 - 20 = 780; with equal anchors it is the size
    // delta alone.
    if (const RectTransform* parent = parentRect()) size += parent->rectSize() * (anchorMax_ - anchorMin_);
    return size;
}

Rect RectTransform::rect() const {
    const Vector2 size = rectSize();
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

void RectTransform::Place() {
    Transform* t = transform();
    if (!t) return;
    // A root rectangle (a canvas) is placed by whoever shows it.
    const RectTransform* parent = parentRect();
    if (!parent) return;
    // Measured from the parent's pivot, the origin of its children's local positions. In an 800 by
    // 600 parent with pivot 0.5, anchors at {0, 1} and offset {40, -20} give {40 - 400, -20 + 300}
    // = {-360, 280}.
    const Vector2 at =
        anchoredPosition_ +
        parent->rectSize() * (anchorMin_ + pivot_ * (anchorMax_ - anchorMin_) - parent->pivot());
    const Vector3 local = t->localPosition();
    t->setLocalPosition({at.x, at.y, local.z});
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector2& localPoint) {
    if (!rect || !rect->transform()) return false;
    Vector3 origin{screenPoint.x, screenPoint.y, 0}, direction{0, 0, 1};
    bool wholeLine = true;
    if (camera) {
        const Rect pixels = camera->pixelRect();
        if (!(pixels.width > 0) || !(pixels.height > 0)) return false;
        const float vx = (screenPoint.x - pixels.x) / pixels.width;
        const float vy = (screenPoint.y - pixels.y) / pixels.height;
        // The ray runs from the near plane to the far plane and is left unnormalised, which is why
        // the edge-on test below scales its tolerance by the length.
        origin = camera->ViewportToWorldPoint({vx, vy, camera->nearClipPlane});
        direction = camera->ViewportToWorldPoint({vx, vy, camera->farClipPlane}) - origin;
        wholeLine = false;
    }
    const Transform* t = rect->transform();
    const Vector3 normal = t->rotation() * Vector3{0, 0, 1};
    const float facing = glm::dot(direction, normal);
    // Edge on, within float rounding of a right angle.
    if (!(std::fabs(facing) > 1e-5f * glm::length(direction))) return false;
    const float along = glm::dot(t->position() - origin, normal) / facing;
    // With a camera, a negative distance lies before the near plane. An overlay has no viewing
    // side, so its line counts in both directions.
    if (!wholeLine && along < 0) return false;
    const Vector4 local = t->worldToLocalMatrix() * Vector4(origin + direction * along, 1.0f);
    // A transform scaled to zero has no usable inverse, which can show up here as infinity or NaN.
    // The output is written only on success.
    if (!std::isfinite(local.x) || !std::isfinite(local.y)) return false;
    localPoint = {local.x, local.y};
    return true;
}

}  // namespace engine::ui
