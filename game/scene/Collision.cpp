#include "game/scene/Collision.h"

#include <cmath>

namespace Fishing::Collision {

engine::Vector2 rotateDegrees(engine::Vector2 v, float degrees) {
    float r = degrees * (3.14159265358979f / 180.0f);
    float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace Fishing::Collision
