/*
 * Converts between Euler degrees and quaternions, and wraps, blends and prints them. The reverse
 * conversion reads the angles from matrix cells that hold only for the product order in
 * eulerToQuaternion, so the two must change together.
 */
#include "engine/core/Math.h"

#include <fmt/format.h>
#include <cmath>

namespace engine {

namespace {
constexpr float kDeg2Rad = 3.14159265358979f / 180.0f;
constexpr float kRad2Deg = 180.0f / 3.14159265358979f;

float wrapDegrees(float d) {
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    // A tiny negative input such as -1e-9 plus 360 rounds to exactly 360, which this brings back
    // to 0.
    if (d >= 360.0f) d -= 360.0f;
    return d;
}
}  // namespace

Quaternion eulerToQuaternion(const Vector3& degrees) {
    Quaternion qx = glm::angleAxis(degrees.x * kDeg2Rad, Vector3(1, 0, 0));
    Quaternion qy = glm::angleAxis(degrees.y * kDeg2Rad, Vector3(0, 1, 0));
    Quaternion qz = glm::angleAxis(degrees.z * kDeg2Rad, Vector3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

Vector3 quaternionToEuler(const Quaternion& q) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    auto at = [&](int row, int col) { return m[col][row]; };
    float sx = -at(1, 2);
    // Rounding can push the sine slightly past 1, where asin returns NaN.
    sx = std::fmax(-1.0f, std::fmin(1.0f, sx));
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(at(0, 2), at(2, 2));
        z = std::atan2(at(1, 0), at(1, 1));
    } else {
        // With x near 90 or -90, y and z turn about the same axis, so z becomes 0 and y takes
        // both: (90, 30, 10) reads back as (90, 20, 0).
        y = std::atan2(-at(2, 0), at(0, 0));
        z = 0;
    }
    return {wrapDegrees(x * kRad2Deg), wrapDegrees(y * kRad2Deg), wrapDegrees(z * kRad2Deg)};
}

float normalizeAngle(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    // The lower bound is excluded: -180 becomes 180, while 270 has already become -90.
    if (d <= -180.0f) d += 360.0f;
    return d;
}

Vector3 normalizeEuler(const Vector3& degrees) {
    return {normalizeAngle(degrees.x), normalizeAngle(degrees.y), normalizeAngle(degrees.z)};
}

Quaternion slerp(const Quaternion& a, const Quaternion& b, float t) {
    t = std::fmax(0.0f, std::fmin(1.0f, t));
    return glm::slerp(a, b, t);
}

std::string toString(const Vector3& v) {
    return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z);
}
std::string toString(const Vector2& v) {
    return fmt::format("({:.2f}, {:.2f})", v.x, v.y);
}

}  // namespace engine
