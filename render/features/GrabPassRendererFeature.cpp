/*
 * Copies the camera's colour target into a temporary texture that later draws read by a global
 * name. In each frame the pass allocates and publishes the texture in Configure, fills it in
 * Execute and frees it in FrameCleanup, with `allocated_` linking the three. A count of users
 * shared by all feature instances decides whether they are active, so each UseGrabPass needs one
 * matching UseGrabPassEnd.
 */
#include "render/features/GrabPassRendererFeature.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Shader.h"

namespace {
struct Shared {
    int users = 0;
    std::vector<GrabPassRendererFeature*> instances;
};
Shared& shared() {
    static Shared s;
    return s;
}
void switchAll(bool on) {
    for (auto* f : shared().instances) f->SetActive(on);
}
}  // namespace

int GrabPhaseExtensions::ToRenderPassEvent(GrabPhase grabPhase) {
    switch (grabPhase) {
        case GrabPhase::AfterOpaques:
            return engine::RenderPassEvent::AfterRenderingSkybox;
        case GrabPhase::AfterTransparents:
            return engine::RenderPassEvent::AfterRenderingTransparents;
    }
    // Reached only by a number cast to GrabPhase that matches no enumerator.
    throw std::out_of_range("grabPhase: " + std::to_string(static_cast<int>(grabPhase)));
}

// The members are initialised in the order the class declares them: the id needs the stored name
// and the handle needs the id.
GrabColorTexturePass::GrabColorTexturePass(GrabPhase phase, std::string grabbedTextureName)
    : engine::RenderPass("GrabColorTexturePass", GrabPhaseExtensions::ToRenderPassEvent(phase)),
      _grabbedTextureName(std::move(grabbedTextureName)),
      _grabbedTexturePropertyId(engine::Shader::PropertyToID(_grabbedTextureName)),
      _grabbedTextureHandle(_grabbedTexturePropertyId) {}

void GrabColorTexturePass::Configure(engine::CameraRenderData& camera) {
    // Cleared first, so that a camera without a colour target makes the other two steps do
    // nothing.
    allocated_ = false;
    if (!camera.colorTarget) return;
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get("GrabColorTexture");
    cmd->GetTemporaryRT(_grabbedTexturePropertyId, camera.colorTarget->descriptor(),
                        engine::FilterMode::Point);
    cmd->SetGlobalTexture(_grabbedTexturePropertyId, _grabbedTextureHandle);
    engine::ScriptableRenderContext::current().ExecuteCommandBuffer(*cmd);
    engine::CommandBufferPool::Release(cmd);
    allocated_ = true;
}

void GrabColorTexturePass::Execute(engine::CameraRenderData& camera) {
    if (!camera.colorTarget || !allocated_) return;
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get("GrabColorTexture");
    cmd->Clear();
    cmd->Blit(camera.colorTarget, _grabbedTextureHandle);
    engine::ScriptableRenderContext::current().ExecuteCommandBuffer(*cmd);
    engine::CommandBufferPool::Release(cmd);
}

void GrabColorTexturePass::FrameCleanup(engine::CameraRenderData&) {
    if (!allocated_) return;
    // Reset at once, so a second cleanup can't release the texture again.
    allocated_ = false;
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get("GrabColorTexture");
    cmd->ReleaseTemporaryRT(_grabbedTexturePropertyId);
    engine::ScriptableRenderContext::current().ExecuteCommandBuffer(*cmd);
    engine::CommandBufferPool::Release(cmd);
}

GrabPassRendererFeature::GrabPassRendererFeature() : engine::RendererFeature("GrabPassRendererFeature") {
    // An instance made while effects are already shown must start active, because switchAll runs
    // only when the count leaves or reaches 0.
    SetActive(shared().users > 0);
    shared().instances.push_back(this);
    Create();
}

GrabPassRendererFeature::~GrabPassRendererFeature() {
    // Without this, switchAll would call into a destroyed instance.
    std::erase(shared().instances, this);
}

// Replaces the pass object, so pointers taken from pass() earlier become invalid.
void GrabPassRendererFeature::Create() {
    _grabColorTexturePass = std::make_unique<GrabColorTexturePass>(_timing, _grabbedTextureName);
}

void GrabPassRendererFeature::AddRenderPasses(engine::RenderPassQueue& queue,
                                              engine::CameraRenderData& camera) {
    if (!_grabColorTexturePass) return;
    _grabColorTexturePass->BeforeEnqueue(camera.renderer);
    queue.EnqueuePass(_grabColorTexturePass.get());
}

void GrabPassRendererFeature::UseGrabPass() {
    if (++shared().users == 1) switchAll(true);
}

void GrabPassRendererFeature::UseGrabPassEnd() {
    if (shared().users <= 0) {
        engine::Debug::LogWarning(
            "GrabPassRendererFeature.UseGrabPassEnd: no grab-pass user to end; ignored");
        return;
    }
    // With two users, the first end leaves 1 and changes nothing; the second reaches 0 and
    // switches the instances off.
    if (--shared().users == 0) switchAll(false);
}

int GrabPassRendererFeature::users() {
    return shared().users;
}
