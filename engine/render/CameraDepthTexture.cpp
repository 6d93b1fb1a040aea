/*
 * Turns the depth buffer of the camera being drawn into a colour texture that shaders can sample.
 * One texture is kept for all cameras, so a capture overwrites the one before it; the pass
 * therefore captures first, then records the global binding and runs it at once.
 */
#include "engine/render/CameraDepthTexture.h"

#include <algorithm>
#include <memory>

#include "engine/render/Rasteriser.h"
#include "engine/render/Shader.h"

namespace engine {

namespace {
std::unique_ptr<RenderTexture>& kept() {
    static std::unique_ptr<RenderTexture> texture;
    return texture;
}
}  // namespace

int CameraDepthTexture::PropertyId() {
    static const int id = Shader::PropertyToID(kName);
    return id;
}

RenderTexture* CameraDepthTexture::Capture(const CameraRenderData& frame) {
    RenderTexture* color = frame.colorTarget ? frame.colorTarget : frame.target;
    if (!color) color = RenderPipeline::screenTarget();
    if (!color || color->width <= 0 || color->height <= 0) return nullptr;
    const int w = color->width, h = color->height;
    std::unique_ptr<RenderTexture>& t = kept();
    // The kept texture is reused while the size matches. If creation fails it is dropped, so
    // current() returns null rather than a texture without storage.
    if (!t || t->width != w || t->height != h) {
        t = std::make_unique<RenderTexture>(w, h, 0);
        t->setName(kName);
        t->filterMode = FilterMode::Point;
        if (!t->Create()) {
            t.reset();
            return nullptr;
        }
    }
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // A depth buffer whose size differs from the colour target's is ignored and reads as far,
    // because the loop below indexes it by the colour target's pixels.
    const float* depth =
        frame.depthTarget && frame.depthTarget->size() == n ? frame.depthTarget->data() : nullptr;
    float* out = t->pixels().data();
    Rasteriser::ForRowBands(h, ScriptableRenderContext::current().threads, [&](int y0, int y1) {
        for (std::size_t i = static_cast<std::size_t>(y0) * w, end = static_cast<std::size_t>(y1) * w;
             i < end; ++i) {
            const float d = depth ? depth[i] : 1.0f;
            float* p = out + i * 4;
            p[0] = p[1] = p[2] = d;
            p[3] = 1;
        }
    });
    t->UpdateColorBuffer();
    return t.get();
}

RenderTexture* CameraDepthTexture::current() {
    return kept().get();
}

void CameraDepthTexture::Bind(CommandBuffer& cmd) {
    // The texture is looked up while recording, not when the command runs, so Capture has to come
    // first; otherwise the previous texture or null is bound.
    cmd.SetGlobalTexture(PropertyId(), RenderTargetIdentifier(static_cast<Texture*>(current())));
}

void CopyDepthPass::Execute(CameraRenderData& frame) {
    CameraDepthTexture::Capture(frame);
    CommandBuffer* cmd = CommandBufferPool::Get("CopyDepth");
    CameraDepthTexture::Bind(*cmd);
    ScriptableRenderContext::current().ExecuteCommandBuffer(*cmd);
    CommandBufferPool::Release(cmd);
}

}  // namespace engine
