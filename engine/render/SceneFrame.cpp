/*
 * Settles where one camera draws and through which matrices, then clears that target and draws the
 * scene in two stages. The constructor fills in the caller's frame data and mirrors it in the draw
 * state that binding, clearing and drawing share, so the matrices and viewport stay as they were
 * at construction. Begin comes before the first DrawUpTo, or the clear would wipe what was drawn.
 * Without a colour target, Begin still binds the state but clears nothing, and DrawUpTo draws
 * nothing.
 */
#include "engine/render/SceneFrame.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RenderTexture.h"

namespace engine {

namespace {
// Whether anything on the culling mask has geometry to draw: the screen's buffers are made and
// cleared only then, so a screen camera over painters alone costs what it did without drawing.
bool seesGeometry(int cullingMask) {
    for (Component* c : GameObject::FindObjectsOfType(ComponentType::of<Renderer>())) {
        auto* r = static_cast<const Renderer*>(c);
        const GameObject* go = r->gameObject();
        // The layer is cut to 0..31 so that the shift stays within the mask's bits: layer 5 tests
        // bit value 32.
        if (!go || !r->enabled || (cullingMask & (1 << (go->layer() & 31))) == 0) continue;
        if (auto* line = dynamic_cast<const LineRenderer*>(r)) {
            if (line->positionCount() >= 2 && !line->sharedMaterials().empty()) return true;
        } else if (const Mesh* mesh = MeshOf(r); mesh && mesh->subMeshCount() > 0) {
            return true;
        }
    }
    return false;
}
}  // namespace

SceneFrame::SceneFrame(CameraRenderData& frame) : frame_(frame) {
    Camera* camera = frame.camera;
    RenderTexture* rt = frame.target;
    // The scan over all renderers comes last in the condition, so it is skipped for texture
    // cameras and while screen drawing is off.
    if (!rt && drawScreenCameras && seesGeometry(camera->cullingMask)) rt = RenderPipeline::screenTarget();
    if (rt && rt->IsCreated() && !rt->pixels().empty()) {
        frame.colorTarget = rt;
        frame.depthTarget = &rt->depthValues();
    }
    const Rect px = camera->pixelRect();
    const float aspect = camera->aspect() > 0 ? camera->aspect() : 1.0f;
    frame.view = CameraViewMatrix(*camera);
    frame.projection = CameraProjectionMatrix(*camera, aspect);
    state_.target.color = frame.colorTarget;
    state_.target.depth = frame.depthTarget;
    if (frame.colorTarget) {
        const int x = static_cast<int>(std::lround(px.x)), w = static_cast<int>(std::lround(px.width));
        const int h = static_cast<int>(std::lround(px.height));
        // The camera's rect counts up from the bottom and the target's rows count down from the
        // top. On a target 100 high, y 0 with height 40 gives 100 - 0 - 40 = 60, the bottom 40
        // rows.
        const int yTop = rt->height - static_cast<int>(std::lround(px.y)) - h;
        state_.target.viewport = {x, yTop, w, h};
    }
    state_.view = frame.view;
    state_.projection = frame.projection;
    state_.cameraPosition = camera->transform()->position();
}

void SceneFrame::Begin() {
    BindCamera();
    if (!frame_.colorTarget) return;
    const Camera* camera = frame_.camera;
    const bool clearColor = !frame_.overlay && (camera->clearFlags == CameraClearFlags::SolidColor ||
                                                camera->clearFlags == CameraClearFlags::Skybox);
    // An overlay clears depth whatever its flags say, so depths left by earlier cameras cannot
    // hide its geometry.
    const bool clearDepth = frame_.overlay || camera->clearFlags != CameraClearFlags::Nothing;
    RenderTexture& rt = *frame_.colorTarget;
    // Only the camera's rect is cleared: cameras side by side on one target keep each other's.
    const RectInt& vp = state_.target.viewport;
    // The viewport may reach past the target, and the clamp keeps the loops below inside the
    // buffers: x -10 with width 50 clears columns 0 to 39.
    const int x0 = std::clamp(vp.x, 0, rt.width), x1 = std::clamp(vp.x + vp.width, 0, rt.width);
    const int y0 = std::clamp(vp.y, 0, rt.height), y1 = std::clamp(vp.y + vp.height, 0, rt.height);
    const bool whole = x0 == 0 && y0 == 0 && x1 == rt.width && y1 == rt.height;
    if (clearColor && whole) {
        rt.Fill(camera->backgroundColor);
    } else if (clearColor) {
        const Color c = RenderTexture::Quantise(camera->backgroundColor, rt.format());
        float* px = rt.pixels().data();
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                float* p = px + (static_cast<std::size_t>(y) * rt.width + x) * 4;
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            }
        rt.UpdateColorBuffer();
    }
    if (clearDepth && frame_.depthTarget) {
        std::vector<float>& depth = *frame_.depthTarget;
        if (whole) {
            std::fill(depth.begin(), depth.end(), 1.0f);
        } else {
            for (int y = y0; y < y1; ++y) {
                // Depth holds one float per pixel, so the row offset has no factor of four as the
                // colour offset has.
                const auto row = depth.begin() + static_cast<std::ptrdiff_t>(y) * rt.width;
                std::fill(row + x0, row + x1, 1.0f);
            }
        }
    }
}

void SceneFrame::BindCamera() const {
    ScriptableRenderContext::current().scene = state_;
}

// Two separate tests rather than an else, so a first call with a late event draws the opaques and
// then the transparents. The stage only rises, which keeps repeated calls from drawing a stage
// twice. Drawing uses the frame's own state, so a pass that bound another target in the context
// does not redirect it.
void SceneFrame::DrawUpTo(int event) {
    if (!frame_.colorTarget) return;
    const ScriptableRenderContext& context = ScriptableRenderContext::current();
    const int mask = frame_.camera->cullingMask;
    if (stage_ == 0 && event >= RenderPassEvent::AfterRenderingOpaques) {
        stage_ = 1;
        SceneRenderer::DrawRenderers(state_, mask, {}, FilteringSettings::Opaque(), context);
    }
    if (stage_ == 1 && event >= RenderPassEvent::AfterRenderingTransparents) {
        stage_ = 2;
        DrawingSettings transparent;
        transparent.sorting = SortingCriteria::CommonTransparent;
        SceneRenderer::DrawRenderers(state_, mask, transparent, FilteringSettings::Transparent(), context);
    }
}

}  // namespace engine
