#include "game/scene/Collision.h"

#include <algorithm>
#include <cmath>

namespace Fishing::Collision {

namespace {
// d in the rectangle's own frame (x along its right side, y along its up side).
engine::Vector2 toRectFrame(engine::Vector2 d, engine::Vector2 dir) {
    return {d.x * dir.y - d.y * dir.x, d.x * dir.x + d.y * dir.y};
}
}  // namespace

bool Intersection::CircleIntersectRect(const Circle& circle, const Rect& rect, engine::Vector2 rectDir) {
    engine::Vector2 l = toRectFrame(circle.center - rect.center, rectDir);
    // Script-given sizes may be negative; the rectangle is the same either way.
    float hx = std::fabs(rect.halfExtend.x), hy = std::fabs(rect.halfExtend.y);
    engine::Vector2 q{std::clamp(l.x, -hx, hx), std::clamp(l.y, -hy, hy)};
    float dx = q.x - l.x, dy = q.y - l.y;
    return dx * dx + dy * dy < circle.radius * circle.radius;
}

bool Intersection::PointInRect(engine::Vector2 pos, const Rect& rect, engine::Vector2 rectDir) {
    engine::Vector2 l = toRectFrame(pos - rect.center, rectDir);
    return std::fabs(l.x) <= std::fabs(rect.halfExtend.x) && std::fabs(l.y) <= std::fabs(rect.halfExtend.y);
}

engine::Vector2 rotateDegrees(engine::Vector2 v, float degrees) {
    float r = degrees * (3.14159265358979f / 180.0f);
    float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace Fishing::Collision
