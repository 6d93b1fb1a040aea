#pragma once
// Draws triangles of a mesh into a colour target with an optional depth buffer: clipping at the
// near plane, perspective-correct interpolation, top-left fill rule, depth test less-or-equal.
// Rows are split in bands over the worker pool (or drawn on the calling thread with `threads` 1);
// every pixel is computed from absolute coordinates, so both give the same bits.
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/render/SurfaceShaders.h"

namespace engine {

class RenderTexture;

struct RectInt {
    int x = 0, y = 0, width = 0, height = 0;  // y counts rows from the top
    bool operator==(const RectInt&) const = default;
};

struct RasterTarget {
    RenderTexture* color = nullptr;
    // width x height depth values (0 near .. 1 far), or null for no depth.
    std::vector<float>* depth = nullptr;
    RectInt viewport;  // empty: the whole target
};

class Rasteriser {
public:
    // Draws sub-mesh `subMesh` of `mesh` placed by `model` and seen through `viewProjection` (clip
    // space as OpenGL's: visible z in [-w, w]). False when nothing could be drawn (no target, a
    // sub-mesh out of range).
    static bool Draw(const RasterTarget& target, const Mesh& mesh, int subMesh, const Matrix4x4& model,
                     const Matrix4x4& viewProjection, const SurfacePass& pass, const SurfaceFunction& surface,
                     unsigned threads = 0);

    // Runs fn(y0, y1) over bands of rows on the pool (or here with `threads` 1) and waits for all.
    static void ForRowBands(int height, unsigned threads, const std::function<void(int, int)>& fn);
};

}  // namespace engine
