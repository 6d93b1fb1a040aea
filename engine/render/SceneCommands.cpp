// The scene operations of command buffers: draws of renderers and meshes, and the draw state they
// go through (targets, viewport, matrices).
#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Mesh.h"

namespace engine {

namespace {
// Handles are tested when the command runs, since the renderer or material may have been destroyed
// after recording; the draw is then skipped.
struct DrawRendererCommand final : SceneCommand {
    Ref<Renderer> renderer;
    Ref<Material> material;
    int subMesh = 0, pass = -1;
    void Run(ScriptableRenderContext& context) const override {
        if (!renderer || !material) return;
        SceneRenderer::DrawRenderer(context.scene, *renderer, *material, subMesh, pass, context);
    }
};

struct DrawMeshCommand final : SceneCommand {
    std::shared_ptr<const Mesh> mesh;
    Matrix4x4 matrix{1.0f};
    Ref<Material> material;
    std::shared_ptr<const MaterialPropertyBlock> block;
    int subMesh = 0, pass = -1;
    void Run(ScriptableRenderContext& context) const override {
        if (!mesh || !material) return;
        // A missing or empty block takes the plain path and spares the ApplyTo call.
        if (block && !block->isEmpty()) {
            auto m = block->ApplyTo(*material);
            SceneRenderer::DrawMesh(context.scene, *mesh, matrix, *m, subMesh, pass, context);
        } else {
            SceneRenderer::DrawMesh(context.scene, *mesh, matrix, *material, subMesh, pass, context);
        }
    }
};

// Later draws, clears and viewports use the target set here. If the colour cannot be used, the
// previous target stays in force.
struct SetTargetCommand final : SceneCommand {
    RenderTargetIdentifier color, depth;
    bool separateDepth = false;
    void Run(ScriptableRenderContext& context) const override {
        RenderTexture* c = context.Resolve(color);
        // Without a separate depth target, the colour texture's own depth is used, provided it was
        // made with depth bits.
        RenderTexture* d = separateDepth ? context.Resolve(depth) : (c && c->depth() > 0 ? c : nullptr);
        if (!c || !c->IsCreated()) {
            Debug::LogError("CommandBuffer.SetRenderTarget: the colour target is not a live render texture");
            return;
        }
        context.scene.target.color = c;
        std::vector<float>* dv = d && d->IsCreated() ? &d->depthValues() : nullptr;
        // A depth buffer of another size cannot go with this colour.
        context.scene.target.depth = dv && d->width == c->width && d->height == c->height ? dv : nullptr;
        // Covers the whole new target, so a viewport set earlier is lost: SetViewport has to
        // follow SetRenderTarget.
        context.scene.target.viewport = {0, 0, c->width, c->height};
    }
};

// Clears the whole of the current target, whatever the viewport. Colour and depth are handled
// apart, so a target without depth values still gets its colour cleared.
struct ClearCommand final : SceneCommand {
    bool clearDepth = true, clearColor = true;
    Color color;
    float depth = 1;
    void Run(ScriptableRenderContext& context) const override {
        RenderTexture* c = context.scene.target.color;
        if (clearColor && c && c->IsCreated()) {
            c->Fill(color);
            c->UpdateColorBuffer();
        }
        if (clearDepth && context.scene.target.depth)
            std::fill(context.scene.target.depth->begin(), context.scene.target.depth->end(), depth);
    }
};

struct ViewportCommand final : SceneCommand {
    Rect rect;
    void Run(ScriptableRenderContext& context) const override {
        RenderTexture* c = context.scene.target.color;
        // The target's height is needed for the flip below, so without a target the command does
        // nothing.
        if (!c) return;
        const int w = static_cast<int>(std::lround(rect.width)),
                  h = static_cast<int>(std::lround(rect.height));
        const int x = static_cast<int>(std::lround(rect.x));
        // The rect counts y from the bottom, while rows are stored from the top. On a target 100
        // high, y 10 and height 30 give a top row of 100 - 10 - 30 = 60.
        const int y = c->height - static_cast<int>(std::lround(rect.y)) - h;
        context.scene.target.viewport = {x, y, w, h};
    }
};

struct MatricesCommand final : SceneCommand {
    Matrix4x4 view{1.0f}, projection{1.0f};
    void Run(ScriptableRenderContext& context) const override {
        context.scene.view = view;
        context.scene.projection = projection;
        // The inverse view maps camera space to world space, so its last column is the camera's
        // position: a view that translates by (0, 0, -5) puts the camera at (0, 0, 5). It is
        // updated here so that it cannot disagree with the view.
        context.scene.cameraPosition = Vector3(glm::inverse(view)[3]);
    }
};

bool finite(const Matrix4x4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}
}  // namespace

// Appends to the buffer's one operation list, so scene commands keep their place among its other
// operations.
void CommandBuffer::AddSceneCommand(std::shared_ptr<const SceneCommand> command) {
    CommandOp op;
    op.kind = CommandOp::Kind::Scene;
    op.scene = std::move(command);
    ops_.push_back(std::move(op));
}

void CommandBuffer::DrawRenderer(Renderer* renderer, Material* material, int submeshIndex, int shaderPass) {
    if (!renderer || !material) return;
    auto c = std::make_shared<DrawRendererCommand>();
    c->renderer = Ref<Renderer>(renderer);
    c->material = Ref<Material>(material);
    c->subMesh = submeshIndex;
    c->pass = shaderPass;
    AddSceneCommand(std::move(c));
}

void CommandBuffer::DrawMesh(std::shared_ptr<const Mesh> mesh, const Matrix4x4& matrix, Material* material,
                             int submeshIndex, int shaderPass, const MaterialPropertyBlock* properties) {
    // A matrix holding NaN or infinity drops the whole draw at recording, before it can reach the
    // rasteriser.
    if (!mesh || !material || !finite(matrix)) return;
    auto c = std::make_shared<DrawMeshCommand>();
    c->mesh = std::move(mesh);
    c->matrix = matrix;
    c->material = Ref<Material>(material);
    // Copied, so the caller may change or reuse its block after recording without altering this
    // draw. The mesh is shared instead and kept alive by the command.
    if (properties) c->block = std::make_shared<const MaterialPropertyBlock>(*properties);
    c->subMesh = submeshIndex;
    c->pass = shaderPass;
    AddSceneCommand(std::move(c));
}

void CommandBuffer::SetRenderTarget(const RenderTargetIdentifier& color) {
    auto c = std::make_shared<SetTargetCommand>();
    c->color = color;
    AddSceneCommand(std::move(c));
}

void CommandBuffer::SetRenderTarget(const RenderTargetIdentifier& color,
                                    const RenderTargetIdentifier& depth) {
    auto c = std::make_shared<SetTargetCommand>();
    c->color = color;
    c->depth = depth;
    // Makes the command resolve the given depth target; without this flag the depth identifier is
    // ignored.
    c->separateDepth = true;
    AddSceneCommand(std::move(c));
}

void CommandBuffer::ClearRenderTarget(bool clearDepth, bool clearColor, const Color& backgroundColor,
                                      float depth) {
    auto c = std::make_shared<ClearCommand>();
    c->clearDepth = clearDepth;
    c->clearColor = clearColor;
    c->color = backgroundColor;
    // Keeps the value within the 0 near .. 1 far range of the depth buffer; NaN or infinity
    // becomes the far value, as std::clamp alone would let NaN through.
    c->depth = std::isfinite(depth) ? std::clamp(depth, 0.0f, 1.0f) : 1.0f;
    AddSceneCommand(std::move(c));
}

void CommandBuffer::SetViewport(const Rect& pixelRect) {
    // One test covers all four numbers, since a NaN or infinity in one of them makes the sum
    // non-finite. It matters because the command later rounds them to integers.
    if (!std::isfinite(pixelRect.x + pixelRect.y + pixelRect.width + pixelRect.height)) return;
    auto c = std::make_shared<ViewportCommand>();
    c->rect = pixelRect;
    AddSceneCommand(std::move(c));
}

void CommandBuffer::SetViewProjectionMatrices(const Matrix4x4& view, const Matrix4x4& projection) {
    // Both matrices must be finite, or neither is recorded and the earlier pair stays in force.
    if (!finite(view) || !finite(projection)) return;
    auto c = std::make_shared<MatricesCommand>();
    c->view = view;
    c->projection = projection;
    AddSceneCommand(std::move(c));
}

// Draws at once instead of recording. It uses the context's own scene state, so targets, viewport
// and matrices set by commands already run on this context apply.
int ScriptableRenderContext::DrawRenderers(int cullingMask, const DrawingSettings& drawing,
                                           const FilteringSettings& filter) {
    return SceneRenderer::DrawRenderers(scene, cullingMask, drawing, filter, *this);
}

}  // namespace engine
