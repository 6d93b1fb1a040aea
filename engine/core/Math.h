#pragma once
// Vectors, rotations and colours in the engine's conventions: Euler angles in degrees applied
// z, then x, then y; quaternions built from (x, y, z, w).
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4x4 = glm::mat4;

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Color&) const = default;
};
struct Color32 {
    unsigned char r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Color32&) const = default;
};
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

inline Quaternion makeQuaternion(float x, float y, float z, float w) {
    return Quaternion(w, x, y, z);
}
inline Quaternion identityQuaternion() {
    return Quaternion(1, 0, 0, 0);
}

// Rotation of Euler angles (degrees), applied z, then x, then y.
Quaternion eulerToQuaternion(const Vector3& degrees);
// Euler angles (degrees, each in [0, 360)) of a rotation.
Vector3 quaternionToEuler(const Quaternion& q);
// An angle in degrees brought into (-180, 180]; Euler angles read back in [0, 360) become signed.
float normalizeAngle(float degrees);
Vector3 normalizeEuler(const Vector3& degrees);
// Spherical interpolation with t clamped to [0, 1].
Quaternion slerp(const Quaternion& a, const Quaternion& b, float t);

// "(1.00, 0.50, -2.00)": each component with two decimals, invariant culture.
std::string toString(const Vector3& v);
std::string toString(const Vector2& v);

}  // namespace engine
