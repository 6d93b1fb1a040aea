#pragma once
// The rectangle of an interface element inside its parent's rectangle: size, anchors, pivot and the
// pivot's offset from the anchors. A change of its size is announced to the object's behaviours; a
// change of its placement moves the object's transform to match (x and y of the local position) when
// the parent has a rectangle too.
//
//   auto* rect = go->AddComponent<engine::ui::RectTransform>();
//   rect->setAnchoredPosition({40, -20});
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class Camera;
}

namespace engine::ui {

class RectTransform : public Component {
public:
    Vector2 sizeDelta() const { return sizeDelta_; }
    void setSizeDelta(const Vector2& size);

    // Fractions of the parent's rectangle (0..1) that the corners hang from.
    Vector2 anchorMin() const { return anchorMin_; }
    void setAnchorMin(const Vector2& v);
    Vector2 anchorMax() const { return anchorMax_; }
    void setAnchorMax(const Vector2& v);
    // The point the rectangle is placed by and scales about, in fractions of its own size.
    Vector2 pivot() const { return pivot_; }
    void setPivot(const Vector2& v);
    // The pivot's offset from the anchors' reference point, in the parent's units.
    Vector2 anchoredPosition() const { return anchoredPosition_; }
    void setAnchoredPosition(const Vector2& v);

    // The rectangle's size: its size delta plus the parent rectangle's size times the anchors' spread.
    Vector2 rectSize() const;
    // The rectangle in its own local units, the pivot at the origin.
    Rect rect() const;

    ENGINE_CLONEABLE(RectTransform)

private:
    void Place();
    RectTransform* parentRect() const;

    Vector2 sizeDelta_{100, 100};
    Vector2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_{0, 0};
};

class RectTransformUtility {
public:
    // Where the screen point (pixels, origin bottom left) falls on the rectangle's plane, in its local
    // units. Without a camera the screen is the interface's own space (a screen overlay); with one the
    // point is cast from the camera. False when the point's ray misses the plane (parallel, behind
    // the camera) or the rectangle has no extent to map into.
    static bool ScreenPointToLocalPointInRectangle(const RectTransform* rect, Vector2 screenPoint,
                                                   const Camera* camera, Vector2& localPoint);
};

}  // namespace engine::ui
