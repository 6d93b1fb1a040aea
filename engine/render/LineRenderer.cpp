/*
 * Turns a strip of positions into a ribbon mesh facing the eye, and gives the line's colour and
 * width at a fraction u of its length. BuildMesh first moves the positions to world space and sums
 * the distances between them, then places two vertices a position, spread by WidthAt, and last
 * joins them with triangles. Its checks come before the first vertex is added, so a failure leaves
 * the mesh empty.
 */
#include "engine/render/LineRenderer.h"

#include <cmath>

#include "engine/core/Transform.h"
#include "engine/render/Mesh.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(LineRenderer);

namespace {
// Infinity gives 0 just as NaN does, not the nearer end.
float clamp01(float u) {
    return std::isfinite(u) ? std::clamp(u, 0.0f, 1.0f) : 0.0f;
}
}  // namespace

Color LineColors::At(float u) const {
    u = clamp01(u);
    if (gradient) return gradient->Evaluate(u);
    auto mix = [u](float a, float b) { return a + (b - a) * u; };
    return {mix(start.r, end.r), mix(start.g, end.g), mix(start.b, end.b), mix(start.a, end.a)};
}

float LineRenderer::WidthAt(float u) const {
    u = clamp01(u);
    const float w =
        widthCurve.length() > 0 ? widthCurve.Evaluate(u) : startWidth + (endWidth - startWidth) * u;
    const float scaled = w * widthMultiplier;
    return std::isfinite(scaled) && scaled > 0 ? scaled : 0.0f;
}

bool LineRenderer::BuildMesh(const Vector3& eye, const Vector3& forward, bool orthographic, Mesh& out) const {
    out.vertices.clear();
    out.uv.clear();
    out.subMeshes.clear();
    const std::size_t n = static_cast<std::size_t>(count_);
    if (n < 2) return false;
    const Transform* t = transform();
    const Matrix4x4 toWorld = !useWorldSpace && t ? t->localToWorldMatrix() : Matrix4x4(1.0f);
    std::vector<Vector3> p(n);
    std::vector<float> along(n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        p[i] = Vector3(toWorld * Vector4(positions_[i], 1.0f));
        // One NaN or infinite coordinate makes the sum non-finite, so a single test covers all
        // three.
        if (!std::isfinite(p[i].x + p[i].y + p[i].z)) return false;
        if (i > 0) along[i] = along[i - 1] + glm::length(p[i] - p[i - 1]);
    }
    const float total = along.back();
    // The distances are divided by total below, so it must be above zero: distances 0, 1 and 4
    // give u = 0, 0.25 and 1.
    if (!(total > 0) || !std::isfinite(total)) return false;
    out.vertices.reserve(2 * n);
    out.uv.reserve(2 * n);
    Vector3 lastSide(0, 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        // The tangent through the neighbours; coincident neighbours look further along.
        Vector3 tangent = p[std::min(i + 1, n - 1)] - p[i > 0 ? i - 1 : 0];
        if (glm::dot(tangent, tangent) < 1e-20f) tangent = p[n - 1] - p[0];
        const Vector3 toEye = orthographic ? -forward : eye - p[i];
        Vector3 side = glm::cross(tangent, toEye);
        const float len = glm::length(side);
        // Seen end-on the ribbon has no facing side: it keeps the last one.
        side = len > 1e-12f && std::isfinite(len) ? side / len : lastSide;
        lastSide = side;
        const float u = along[i] / total;
        const Vector3 half = side * (WidthAt(u) * 0.5f);
        out.vertices.push_back(p[i] - half);
        out.vertices.push_back(p[i] + half);
        out.uv.emplace_back(u, 0.0f);
        out.uv.emplace_back(u, 1.0f);
    }
    std::vector<int> indices;
    indices.reserve(6 * (n - 1));
    for (int i = 0; i + 1 < static_cast<int>(n); ++i) {
        const int a = 2 * i;
        // The two triangles share the edge from a + 1 to a + 2 and wind the same way; the second
        // segment gives 2, 3, 4 and 3, 5, 4.
        indices.insert(indices.end(), {a, a + 1, a + 2, a + 1, a + 3, a + 2});
    }
    out.subMeshes.push_back(std::move(indices));
    return true;
}

}  // namespace engine
