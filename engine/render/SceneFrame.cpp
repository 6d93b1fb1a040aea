#include "engine/render/SceneFrame.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/LineRenderer.h"

namespace engine {

namespace {
// Whether anything on the culling mask has geometry to draw: the screen's buffers are made and
// cleared only then, so a screen camera over painters alone costs what it did without drawing.
bool seesGeometry(int cullingMask) {
    for (Component* c : GameObject::FindObjectsOfType(ComponentType::of<Renderer>())) {
        auto* r = static_cast<const Renderer*>(c);
        const GameObject* go = r->gameObject();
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
    const bool clearDepth = frame_.overlay || camera->clearFlags != CameraClearFlags::Nothing;
    if (clearColor) {
        frame_.colorTarget->Fill(camera->backgroundColor);
        frame_.colorTarget->UpdateColorBuffer();
    }
    if (clearDepth && frame_.depthTarget)
        std::fill(frame_.depthTarget->begin(), frame_.depthTarget->end(), 1.0f);
}

void SceneFrame::BindCamera() const {
    ScriptableRenderContext::current().scene = state_;
}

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
