/*
 * Generates the quad, cube and grid meshes and finds the mesh a renderer draws. The quad and cube
 * are made once and shared as const, while each Grid call builds a mesh of its own. MeshOf hands
 * out a plain pointer that keeps nothing alive: the mesh lasts as long as the renderer, the filter
 * or the built-in table holds it.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <map>

#include "engine/core/GameObject.h"
#include "engine/render/Primitives.h"

namespace engine {

std::size_t Mesh::triangleCount() const {
    std::size_t n = 0;
    // Dividing per sub-mesh drops each list's incomplete tail: lists of 7 and 5 indices give 2 + 1
    // triangles, not 4.
    for (const auto& s : subMeshes) n += s.size() / 3;
    return n;
}

namespace {
std::shared_ptr<Mesh> makeQuad() {
    auto m = std::make_shared<Mesh>("Quad");
    m->vertices = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}};
    m->uv = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    m->subMeshes = {{0, 2, 1, 2, 3, 1}};
    return m;
}

std::shared_ptr<Mesh> makeCube() {
    auto m = std::make_shared<Mesh>("Cube");
    // Four vertices a face, so that every face has its own texture coordinates.
    const Vector3 n[6] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    m->subMeshes.emplace_back();
    for (const Vector3& f : n) {
        // Crossing the y axis with a vertical normal would give a zero vector, so the top and
        // bottom faces take the x axis instead. For f = (1, 0, 0), u is (0, 0, -1) and v is (0, 1,
        // 0).
        const Vector3 u = std::abs(f.y) > 0.5f ? Vector3(1, 0, 0) : glm::cross(Vector3(0, 1, 0), f);
        const Vector3 v = glm::cross(f, u);
        // Read before the face adds its vertices, so it is the index of the first of them: 8 for
        // the third face.
        const int base = static_cast<int>(m->vertices.size());
        for (int k = 0; k < 4; ++k) {
            const float a = (k & 1) ? 0.5f : -0.5f, b = (k & 2) ? 0.5f : -0.5f;
            m->vertices.push_back(f * 0.5f + u * a + v * b);
            m->uv.push_back({a + 0.5f, b + 0.5f});
        }
        for (int i : {0, 2, 1, 2, 3, 1}) m->subMeshes[0].push_back(base + i);
    }
    return m;
}
}  // namespace

std::shared_ptr<const Mesh> Mesh::Builtin(const std::string& name) {
    static const std::map<std::string, std::shared_ptr<const Mesh>> meshes = {{"Quad", makeQuad()},
                                                                              {"Cube", makeCube()}};
    auto it = meshes.find(name);
    return it == meshes.end() ? nullptr : it->second;
}

std::shared_ptr<Mesh> Mesh::Grid(int columns, int rows, int subMeshes) {
    columns = std::clamp(columns, 1, 1024);
    rows = std::clamp(rows, 1, 1024);
    // With no more bands than rows, each band gets at least one row.
    subMeshes = std::clamp(subMeshes, 1, rows);
    auto m = std::make_shared<Mesh>("Grid");
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= columns; ++x) {
            const float u = static_cast<float>(x) / columns, v = static_cast<float>(y) / rows;
            m->vertices.push_back({u - 0.5f, v - 0.5f, 0});
            m->uv.push_back({u, v});
        }
    m->subMeshes.resize(static_cast<std::size_t>(subMeshes));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x) {
            // A vertex row holds columns + 1 entries. With 4 columns, cell x = 1, y = 2 has a =
            // 11, b = 12, c = 16 and d = 17.
            const int a = y * (columns + 1) + x, b = a + 1, c = a + columns + 1, d = c + 1;
            // Integer division spreads the rows over the bands: 4 rows in 3 bands go to 0, 0, 1,
            // 2.
            auto& s = m->subMeshes[static_cast<std::size_t>(y * subMeshes / rows)];
            for (int i : {a, c, b, c, d, b}) s.push_back(i);
        }
    return m;
}

const Mesh* MeshOf(const Renderer* renderer) {
    if (!renderer) return nullptr;
    // A skinned renderer answers for itself even when its mesh is null; the mesh filter is not
    // tried.
    if (auto* skinned = dynamic_cast<const SkinnedMeshRenderer*>(renderer)) return skinned->sharedMesh.get();
    GameObject* go = renderer->gameObject();
    auto* filter = go ? go->GetComponent<MeshFilter>() : nullptr;
    if (!filter) return nullptr;
    if (filter->sharedMesh) return filter->sharedMesh.get();
    // The pointer outlives this temporary because the static table holds the mesh too.
    return Mesh::Builtin(filter->mesh).get();
}

}  // namespace engine
