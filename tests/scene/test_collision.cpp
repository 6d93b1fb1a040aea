// The geometric tests of the battle: where a circle stops hitting a rectangle, which border points
// count, and what turning a rectangle does.
#include <gtest/gtest.h>

#include "game/scene/Collision.h"

namespace {

using engine::Vector2;
using Fishing::Collision::Circle;
using Fishing::Collision::Intersection;
using Fishing::Collision::Rect;

const Vector2 kUpright{0, 1};
const Vector2 kTurned90{-1, 0};  // (-sin 90, cos 90)

struct CircleCase {
    const char* what;
    Circle circle;
    Rect rect;
    Vector2 dir;
    bool hits;
};

TEST(Intersection, CircleAgainstRectangle) {
    const Rect r{{0, 0}, {50, 10}};
    const CircleCase cases[] = {
        {"just touching the right edge", {{50 + 37, 0}, 37}, r, kUpright, false},
        {"overlapping the right edge by 0.1", {{50 + 36.9f, 0}, 37}, r, kUpright, true},
        {"centre inside", {{10, 5}, 1}, r, kUpright, true},
        {"past the corner diagonally", {{50 + 30, 10 + 30}, 42}, r, kUpright, false},  // 42.43 away
        {"reaching the corner diagonally", {{50 + 30, 10 + 30}, 43}, r, kUpright, true},
        {"beside a turned rectangle", {{0, 50 + 20}, 19}, r, kTurned90, false},
        {"on the long side of a turned rectangle", {{0, 50 + 20}, 21}, r, kTurned90, true},
        {"above an upright rectangle at that distance", {{0, 50 + 20}, 21}, r, kUpright, false},
        {"negative extents are the same rectangle",
         {{50 + 36.9f, 0}, 37},
         {{0, 0}, {-50, -10}},
         kUpright,
         true},
        {"a rectangle away from the origin",
         {{1000 + 50 + 36.9f, -500}, 37},
         {{1000, -500}, {50, 10}},
         kUpright,
         true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Intersection::CircleIntersectRect(c.circle, c.rect, c.dir), c.hits) << c.what;
}

struct PointCase {
    const char* what;
    Vector2 point;
    Vector2 dir;
    bool inside;
};

TEST(Intersection, PointInRectangle) {
    const Rect r{{0, 0}, {50, 10}};
    const PointCase cases[] = {
        {"on the right edge", {50, 0}, kUpright, true},
        {"on a corner", {-50, -10}, kUpright, true},
        {"just past the top edge", {0, 10.01f}, kUpright, false},
        {"(0, 40) upright", {0, 40}, kUpright, false},
        {"(0, 40) turned by 90 degrees", {0, 40}, kTurned90, true},
        {"(45, 0) turned by 90 degrees", {45, 0}, kTurned90, false},
    };
    for (const auto& c : cases) EXPECT_EQ(Intersection::PointInRect(c.point, r, c.dir), c.inside) << c.what;
}

TEST(Intersection, TurningMatchesTheHeadingDirection) {
    // (x, y) turned by t is (x cos t - y sin t, x sin t + y cos t); the up axis turned by t is the
    // direction (-sin t, cos t) the tests take.
    Vector2 up = Fishing::Collision::rotateDegrees({0, 1}, 90);
    EXPECT_NEAR(up.x, -1, 1e-6);
    EXPECT_NEAR(up.y, 0, 1e-6);
    Vector2 v = Fishing::Collision::rotateDegrees({10, 0}, 30);
    EXPECT_NEAR(v.x, 8.660254f, 1e-4);
    EXPECT_NEAR(v.y, 5.0f, 1e-4);
}

}  // namespace
