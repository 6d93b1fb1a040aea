/*
 * Draws tagged objects into a temporary screen-sized mask, once per camera. Configure allocates,
 * publishes and clears the texture, Execute draws into it and FrameCleanup gives it back, with
 * allocated_ telling the later two whether there is a texture at all.
 */
#include "render/features/RenderLineAreaMask.h"

#include "engine/device/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/Shader.h"

int RenderLineAreaMaskPass::maskId() {
    static const int id = engine::Shader::PropertyToID("_LineMask");
    return id;
}

const engine::RenderTargetIdentifier& RenderLineAreaMaskPass::mask_idt() {
    static const engine::RenderTargetIdentifier idt(maskId());
    return idt;
}

void RenderLineAreaMaskPass::Configure(engine::CameraRenderData&) {
    // The one pass object is reused, so the flag must not carry over from an earlier camera.
    allocated_ = false;
    // The screen's size, whatever the camera's target is.
    engine::RenderTextureDescriptor desc(std::max(engine::Screen::width(), 1),
                                         std::max(engine::Screen::height(), 1),
                                         engine::RenderTextureFormat::R16, 0);
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get("RenderLineAreaMask");
    cmd->Clear();
    cmd->GetTemporaryRT(maskId(), desc, engine::FilterMode::Point);
    cmd->SetGlobalTexture(maskId(), mask_idt());
    cmd->SetRenderTarget(mask_idt());
    cmd->ClearRenderTarget(false, true, {0, 0, 0, 1});
    // Executed at once, because Resolve below can find the texture only after the allocation has
    // run.
    engine::ScriptableRenderContext::current().ExecuteCommandBuffer(*cmd);
    engine::CommandBufferPool::Release(cmd);
    allocated_ = engine::ScriptableRenderContext::current().Resolve(mask_idt()) != nullptr;
}

void RenderLineAreaMaskPass::Execute(engine::CameraRenderData& camera) {
    if (!allocated_ || !camera.camera) return;
    engine::ScriptableRenderContext& context = engine::ScriptableRenderContext::current();
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get("RenderLineAreaMask");
    cmd->Clear();
    // Bound again, since another pass may have changed the target after Configure.
    cmd->SetRenderTarget(mask_idt());
    // The binding must be executed before DrawRenderers, which goes straight to the context and
    // not through this buffer.
    context.ExecuteCommandBuffer(*cmd);
    engine::CommandBufferPool::Release(cmd);
    engine::DrawingSettings drawing;
    drawing.shaderTags = {maskTag};
    drawing.sorting = engine::SortingCriteria::CommonOpaque;
    // The camera's culling mask still applies; the -1 has every layer bit set and so filters none
    // out.
    context.DrawRenderers(camera.camera->cullingMask, drawing, engine::FilteringSettings::Opaque(-1));
}

void RenderLineAreaMaskPass::FrameCleanup(engine::CameraRenderData&) {
    if (!allocated_) return;
    // Cleared first, so a repeated cleanup does not release the texture twice.
    allocated_ = false;
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get("RenderLineAreaMask");
    cmd->Clear();
    cmd->ReleaseTemporaryRT(maskId());
    engine::ScriptableRenderContext::current().ExecuteCommandBuffer(*cmd);
    engine::CommandBufferPool::Release(cmd);
}

RenderLineAreaMask::RenderLineAreaMask() : engine::RendererFeature("RenderLineAreaMask") {}

void RenderLineAreaMask::AddRenderPasses(engine::RenderPassQueue& queue, engine::CameraRenderData&) {
    // The queue gets a pointer to a member, so this feature must outlive the queue's use of it.
    queue.EnqueuePass(&m_ScriptablePass);
}
