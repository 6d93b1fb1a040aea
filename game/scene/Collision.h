#pragma once
// The battle's hit-test shapes and their tests, in stage coordinates.
#include "engine/core/Math.h"

namespace Fishing::Collision {

struct Circle {
    engine::Vector2 center{0, 0};
    float radius = 0;
    bool operator==(const Circle&) const = default;
};

struct Rect {
    engine::Vector2 center{0, 0};
    engine::Vector2 halfExtend{0, 0};  // half width, half height
    bool operator==(const Rect&) const = default;
};

// rectDir is the rectangle's unit up direction: (0, 1) upright, (-sin t, cos t) turned by t.
class Intersection {
public:
    // A circle that only touches the rectangle does not hit it.
    static bool CircleIntersectRect(const Circle& circle, const Rect& rect, engine::Vector2 rectDir);
    // The border counts as inside.
    static bool PointInRect(engine::Vector2 pos, const Rect& rect, engine::Vector2 rectDir);
};

// (x, y) turned by `degrees` counter-clockwise.
engine::Vector2 rotateDegrees(engine::Vector2 v, float degrees);

}  // namespace Fishing::Collision
