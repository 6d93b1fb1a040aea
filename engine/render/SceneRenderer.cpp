/*
 * Turns renderers and materials into rasteriser draws. DrawRenderers collects one item per
 * material slot, sorts the items and draws their matching passes, while DrawRenderer and DrawMesh
 * draw a single sub-mesh on request. All three end in drawPass, which prepares the pass's kernel
 * and hands the resulting surface function to the rasteriser. Line renderers take the same path
 * with a ribbon mesh built for the given view, so their geometry has to be rebuilt for each
 * camera.
 */
#include "engine/render/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/LineRenderer.h"

namespace engine {

Matrix4x4 CameraViewMatrix(const Camera& camera) {
    if (const Matrix4x4* set = camera.customWorldToCameraMatrix()) return *set;
    const Transform* t = camera.transform();
    // The pose leaves out the transform's scale, so a scaled camera object does not stretch the
    // view. Its inverse gives camera space with +z ahead, and the scale by -1 turns that to -z:
    // for an unrotated camera at the origin, the point (0, 0, 5) becomes (0, 0, -5).
    const Matrix4x4 pose = glm::translate(Matrix4x4(1.0f), t->position()) * glm::mat4_cast(t->rotation());
    return glm::scale(Matrix4x4(1.0f), Vector3(1, 1, -1)) * glm::inverse(pose);
}

Matrix4x4 CameraProjectionMatrix(const Camera& camera, float aspect) {
    if (const Matrix4x4* set = camera.customProjectionMatrix()) return *set;
    // Written as a negated test so that NaN also falls back to 1.
    if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 1;
    const float n = camera.nearClipPlane > 0 ? camera.nearClipPlane : 0.01f;
    // Far has to lie beyond near or the projection divides by zero. Near 0.3 with far 0.1 gives
    // far 1.3.
    const float f = camera.farClipPlane > n ? camera.farClipPlane : n + 1;
    if (camera.orthographic) {
        // The orthographic size is half the height: size 5 at aspect 2 spans -10 to 10 across and
        // -5 to 5 up.
        const float h = camera.orthographicSize;
        return glm::ortho(-h * aspect, h * aspect, -h, h, n, f);
    }
    // Keeps the angle off 0 and 180 degrees, where the tangent in the projection breaks down.
    const float fov = std::clamp(camera.fieldOfView, 0.01f, 179.0f);
    return glm::perspective(glm::radians(fov), aspect, n, f);
}

namespace {
const std::vector<std::string>& forwardTags() {
    static const std::vector<std::string> tags = {ShaderTags::kDefaultUnlit, ShaderTags::kForward,
                                                  ShaderTags::kForwardOnly};
    return tags;
}

std::set<std::string>& reported() {
    static std::set<std::string> s;
    return s;
}

const SurfaceShader* shaderOf(const Material& m) {
    const SurfaceShader* s = SurfaceShaders::Find(m.shader);
    // insert reports true only for a name not yet in the set, so each unknown shader is logged
    // once per process and not on every draw.
    if (!s && reported().insert(m.shader).second)
        Debug::LogWarning("Shader \"" + m.shader + "\" draws no meshes: its mesh draws are skipped");
    return s;
}

bool drawPass(const SceneDrawState& state, const Mesh& mesh, int subMesh, const Matrix4x4& model,
              const Material& material, const SurfacePass& pass, const ScriptableRenderContext& context,
              const LineRenderer* line = nullptr) {
    // A pass without a kernel, or a state without a colour target, counts as not drawn. The target
    // is tested before its size is read for the kernel's input.
    if (!pass.kernel || !state.target.color) return false;
    KernelInput input(material, context, SampledImage{}, state.target.color->width,
                      state.target.color->height);
    SurfaceFunction fn = pass.kernel(input);
    if (!fn) return false;
    if (line) {
        // The line's colours copied into the draw: the function stays pure on every thread.
        fn = [surface = std::move(fn),
              tint = std::make_shared<const LineColors>(line->colors())](const SurfaceInput& in) {
            // The tint multiplies alpha as well as colour: a surface alpha of 0.5 under a line
            // alpha of 0.5 gives 0.25.
            const Color c = surface(in), k = tint->At(in.uv.x);
            return Color{c.r * k.r, c.g * k.g, c.b * k.b, c.a * k.a};
        };
    }
    return Rasteriser::Draw(state.target, mesh, subMesh, model, state.projection * state.view, pass, fn,
                            context.threads);
}

Matrix4x4 modelOf(const Renderer& r) {
    const Transform* t = r.transform();
    return t ? t->localToWorldMatrix() : Matrix4x4(1.0f);
}

// A line's ribbon facing the state's camera, in world space; null when it has nothing to draw.
std::unique_ptr<Mesh> lineMesh(const LineRenderer& line, const SceneDrawState& state) {
    // The eye is taken from the inverse view rather than from the state's camera position, so a
    // view matrix set by hand still turns the ribbon the right way. The fourth column holds the
    // eye's place in the world; the forward vector uses w = 0 so that the translation leaves it
    // alone.
    const Matrix4x4 eyeToWorld = glm::inverse(state.view);
    const Vector3 eye(eyeToWorld[3]);
    const Vector3 forward = glm::normalize(Vector3(eyeToWorld * Vector4(0, 0, -1, 0)));
    // An orthographic projection keeps w at 1.
    const bool orthographic = state.projection[3][3] != 0 && state.projection[2][3] == 0;
    auto mesh = std::make_unique<Mesh>();
    if (!line.BuildMesh(eye, forward, orthographic, *mesh)) return nullptr;
    return mesh;
}

bool drawMesh(const SceneDrawState& state, const Mesh& mesh, const Matrix4x4& model, const Material& material,
              int subMesh, int pass, const ScriptableRenderContext& context, const LineRenderer* line) {
    const SurfaceShader* shader = shaderOf(material);
    if (!shader || subMesh < 0 || subMesh >= mesh.subMeshCount()) return false;
    const int count = static_cast<int>(shader->passes.size());
    if (pass >= count || pass < -1) return false;
    bool drawn = false;
    // Pass -1 runs over all passes, any other value over just that one: with three passes, -1
    // gives 0 to 2 and 1 gives only 1. The |= does not short-circuit, so a pass that fails does
    // not stop the later ones, and one success is enough for true.
    for (int p = pass < 0 ? 0 : pass; p < (pass < 0 ? count : pass + 1); ++p)
        drawn |= drawPass(state, mesh, subMesh, model, material, shader->passes[static_cast<std::size_t>(p)],
                          context, line);
    return drawn;
}
}  // namespace

bool SceneRenderer::DrawMesh(const SceneDrawState& state, const Mesh& mesh, const Matrix4x4& model,
                             const Material& material, int subMesh, int pass,
                             const ScriptableRenderContext& context) {
    return drawMesh(state, mesh, model, material, subMesh, pass, context, nullptr);
}

bool SceneRenderer::DrawRenderer(const SceneDrawState& state, const Renderer& renderer,
                                 const Material& material, int subMesh, int pass,
                                 const ScriptableRenderContext& context) {
    if (auto* line = dynamic_cast<const LineRenderer*>(&renderer)) {
        const std::unique_ptr<Mesh> mesh = lineMesh(*line, state);
        // The ribbon's points are already in world space, so the model matrix is the identity; the
        // object's own matrix would move them a second time.
        return mesh && drawMesh(state, *mesh, Matrix4x4(1.0f), material, subMesh, pass, context, line);
    }
    const Mesh* mesh = MeshOf(&renderer);
    if (!mesh) return false;
    return DrawMesh(state, *mesh, modelOf(renderer), material, subMesh, pass, context);
}

int SceneRenderer::DrawRenderers(const SceneDrawState& state, int cullingMask, const DrawingSettings& drawing,
                                 const FilteringSettings& filter, const ScriptableRenderContext& context) {
    struct Item {
        const Renderer* renderer;
        const Mesh* mesh;
        const Material* material;
        int subMesh, queue, order;
        float distance;
        const LineRenderer* line;  // a line's ribbon is in world space
    };
    std::vector<Item> items;
    // Items keep plain pointers to these meshes, so this list must live until the draws are done.
    // Holding them by unique_ptr keeps each mesh at its address when the vector grows.
    std::vector<std::unique_ptr<Mesh>> ribbons;  // the lines' meshes for this call
    const int mask = cullingMask & filter.layerMask;
    // With no layer in common, return before the scene is searched.
    if (mask == 0) return 0;
    for (Component* c : GameObject::FindObjectsOfType(ComponentType::of<Renderer>())) {
        auto* r = dynamic_cast<const Renderer*>(c);
        const GameObject* go = r ? r->gameObject() : nullptr;
        if (!go || !r->enabled || (mask & (1 << (go->layer() & 31))) == 0) continue;
        auto* line = dynamic_cast<const LineRenderer*>(r);
        const Mesh* mesh = nullptr;
        if (line) {
            if (line->sharedMaterials().empty()) continue;
            auto ribbon = lineMesh(*line, state);
            if (!ribbon) continue;
            mesh = ribbon.get();
            ribbons.push_back(std::move(ribbon));
        } else {
            mesh = MeshOf(r);
        }
        if (!mesh || mesh->subMeshCount() == 0) continue;
        // Measured from the object's position, not from its geometry, so all sub-meshes of one
        // renderer share a distance and keep their slot order when their queues match.
        const float distance = glm::length(r->transform()->position() - state.cameraPosition);
        const auto materials = r->sharedMaterials();
        for (std::size_t i = 0; i < materials.size(); ++i) {
            const Material* m = materials[i];
            if (!m) continue;
            const int queue = SurfaceShaders::QueueOf(*m);
            if (queue < filter.renderQueueMin || queue > filter.renderQueueMax) continue;
            // Extra slots fall on the last sub-mesh: four materials on two sub-meshes use
            // sub-meshes 0, 1, 1 and 1.
            const int sub = std::min(static_cast<int>(i), mesh->subMeshCount() - 1);
            items.push_back({r, mesh, m, sub, queue, r->sortingOrder, distance, line});
        }
    }
    const bool backToFront = drawing.sorting == SortingCriteria::CommonTransparent;
    // Sorting order counts only for transparent draws, where it outranks queue and distance: order
    // 1 is drawn after order 0 even when it is farther away. The sort is stable, so items that tie
    // keep the order they were found in and do not swap between otherwise equal calls.
    std::stable_sort(items.begin(), items.end(), [backToFront](const Item& a, const Item& b) {
        if (backToFront && a.order != b.order) return a.order < b.order;
        if (a.queue != b.queue) return a.queue < b.queue;
        return backToFront ? a.distance > b.distance : a.distance < b.distance;
    });
    const auto& tags = drawing.shaderTags.empty() ? forwardTags() : drawing.shaderTags;
    auto tagged = [&tags](const SurfacePass& p) {
        return std::find(tags.begin(), tags.end(), p.tag) != tags.end();
    };
    int draws = 0;
    for (const Item& it : items) {
        const SurfaceShader* shader = shaderOf(*it.material);
        // The renderer's own shader must have a matching pass even when an override material is
        // set, so the tags still choose which objects are drawn.
        if (!shader || !std::any_of(shader->passes.begin(), shader->passes.end(), tagged)) continue;
        const Matrix4x4 model = it.line ? Matrix4x4(1.0f) : modelOf(*it.renderer);
        if (drawing.overrideMaterial) {
            const SurfaceShader* o = shaderOf(*drawing.overrideMaterial);
            // The override's pass is picked by index alone and its tag is not checked. An index
            // out of range skips the item.
            const int p = drawing.overrideMaterialPassIndex;
            if (!o || p < 0 || p >= static_cast<int>(o->passes.size())) continue;
            draws += drawPass(state, *it.mesh, it.subMesh, model, *drawing.overrideMaterial,
                              o->passes[static_cast<std::size_t>(p)], context, it.line);
            continue;
        }
        // Matching passes run in the shader's own order, and each successful one adds 1, so an
        // item with two matching passes can add 2 to the result.
        for (const SurfacePass& p : shader->passes)
            if (tagged(p))
                draws += drawPass(state, *it.mesh, it.subMesh, model, *it.material, p, context, it.line);
    }
    return draws;
}

}  // namespace engine
