#pragma once
// Triangle meshes: positions and texture coordinates shared by sub-meshes, each a list of triangle
// indices drawn with its own material slot. The built-in shapes are meshes of their own name.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Renderer;

class Mesh : public Object {
public:
    explicit Mesh(std::string name = {}) : Object(std::move(name)) {}

    std::vector<Vector3> vertices;
    std::vector<Vector2> uv;  // one per vertex; missing entries read as (0, 0)
    // Three indices a triangle; indices outside `vertices` make the triangle skipped.
    std::vector<std::vector<int>> subMeshes;

    int subMeshCount() const { return static_cast<int>(subMeshes.size()); }
    std::size_t triangleCount() const;

    // "Quad" (one unit square in the xy plane facing -z) and "Cube" (unit cube, one sub-mesh);
    // null for any other name.
    static std::shared_ptr<const Mesh> Builtin(const std::string& name);
    // A grid of `columns` x `rows` cells over the unit square facing -z, split into `subMeshes`
    // horizontal bands of rows (at least one).
    static std::shared_ptr<Mesh> Grid(int columns, int rows, int subMeshes = 1);
};

// The mesh a renderer draws: the skinned renderer's own, else its object's mesh filter (a mesh set
// on it, else the built-in of its name); null when there is none.
const Mesh* MeshOf(const Renderer* renderer);

}  // namespace engine
