#pragma once
// The battle's hit-test shapes and their tests, in stage coordinates.
#include <algorithm>
#include <cmath>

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

// rectDir is the rectangle's unit up direction: (0, 1) upright, (-sin t, cos t) turned by t. Inline:
// every bullet's hit test runs them against every fish.
class Intersection {
public:
    // A circle that only touches the rectangle does not hit it.
    static bool CircleIntersectRect(const Circle& circle, const Rect& rect, engine::Vector2 rectDir) {
        engine::Vector2 l = toRectFrame(circle.center - rect.center, rectDir);
        // Script-given sizes may be negative; the rectangle is the same either way.
        float hx = std::fabs(rect.halfExtend.x), hy = std::fabs(rect.halfExtend.y);
        float dx = std::clamp(l.x, -hx, hx) - l.x, dy = std::clamp(l.y, -hy, hy) - l.y;
        return dx * dx + dy * dy < circle.radius * circle.radius;
    }
    // The border counts as inside.
    static bool PointInRect(engine::Vector2 pos, const Rect& rect, engine::Vector2 rectDir) {
        engine::Vector2 l = toRectFrame(pos - rect.center, rectDir);
        return std::fabs(l.x) <= std::fabs(rect.halfExtend.x) &&
               std::fabs(l.y) <= std::fabs(rect.halfExtend.y);
    }

private:
    // d in the rectangle's own frame (x along its right side, y along its up side).
    static engine::Vector2 toRectFrame(engine::Vector2 d, engine::Vector2 dir) {
        return {d.x * dir.y - d.y * dir.x, d.x * dir.x + d.y * dir.y};
    }
};

// (x, y) turned by `degrees` counter-clockwise.
engine::Vector2 rotateDegrees(engine::Vector2 v, float degrees);

}  // namespace Fishing::Collision
