#pragma once
// Draws the scene's renderers with their materials' surface passes: what a camera's culling mask
// sees, opaque queues front to back, then transparent queues back to front. The camera walk and the
// command buffers' draws both come here.
#include <string>
#include <vector>

#include "engine/render/Rasteriser.h"

namespace engine {

class Camera;
class Renderer;
class ScriptableRenderContext;

// The matrices a camera sees through: view (world to an OpenGL-style eye space, looking down -z)
// and projection for the given width over height; the camera's own when they were set on it.
Matrix4x4 CameraViewMatrix(const Camera& camera);
Matrix4x4 CameraProjectionMatrix(const Camera& camera, float aspect);

// Where draws go and how they are seen; the context holds one, the camera walk binds the camera's.
struct SceneDrawState {
    RasterTarget target;
    Matrix4x4 view{1.0f}, projection{1.0f};
    Vector3 cameraPosition{0};
};

enum class SortingCriteria { CommonOpaque, CommonTransparent };

struct DrawingSettings {
    std::vector<std::string> shaderTags;  // empty: the forward renderer's three tags
    SortingCriteria sorting = SortingCriteria::CommonOpaque;
    const Material* overrideMaterial = nullptr;  // drawn instead of each renderer's materials
    int overrideMaterialPassIndex = 0;
};

struct FilteringSettings {
    int renderQueueMin = 0, renderQueueMax = RenderQueue::kOpaqueMax;  // inclusive
    int layerMask = -1;
    static FilteringSettings Opaque(int layerMask = -1) { return {0, RenderQueue::kOpaqueMax, layerMask}; }
    static FilteringSettings Transparent(int layerMask = -1) {
        return {RenderQueue::kOpaqueMax + 1, RenderQueue::kMax, layerMask};
    }
};

class SceneRenderer {
public:
    // The renderers on active objects whose layer is in `cullingMask & filter.layerMask`, each
    // material slot on its sub-mesh (slots past the last sub-mesh draw over the last one), passes
    // matching the tags, sorted as asked. Returns the number of sub-mesh draws made.
    static int DrawRenderers(const SceneDrawState& state, int cullingMask, const DrawingSettings& drawing,
                             const FilteringSettings& filter, const ScriptableRenderContext& context);
    // One sub-mesh of a renderer with a material: its pass `pass`, or every pass for -1. False when
    // nothing could be drawn (no mesh, sub-mesh or pass out of range, shader draws no meshes).
    static bool DrawRenderer(const SceneDrawState& state, const Renderer& renderer, const Material& material,
                             int subMesh, int pass, const ScriptableRenderContext& context);
    // A mesh placed by `model`.
    static bool DrawMesh(const SceneDrawState& state, const Mesh& mesh, const Matrix4x4& model,
                         const Material& material, int subMesh, int pass,
                         const ScriptableRenderContext& context);
};

}  // namespace engine
