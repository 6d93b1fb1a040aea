/*
 * Draws a list of volume effects onto a camera's colour target with one pass owned by a renderer
 * feature. The manager's two events, to which the pass subscribes in its constructor, replace or
 * empty the effect list. For a camera that passes the feature's checks, AddRenderPasses copies the
 * settings into the pass and enqueues it; Execute then sets up the descriptor, records the active
 * effects into a pooled command buffer and runs it. The temporary target outlives a frame: it is
 * kept until the descriptor changes, no effect is active or the pass is disposed of.
 */
#include "render/postprocessing/CustomPostProcess.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <typeinfo>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/device/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/EngineBloom.h"
#include "engine/render/RenderTexturePool.h"
#include "render/features/SceneHelpers.h"
#include "render/postprocessing/VolumeFramework.h"

namespace QKPostProcessing {

namespace {
std::string typeName(const AbstractVolumeRenderer& r) {
    const char* mangled = typeid(r).name();
    int status = 0;
    // __cxa_demangle returns a buffer from malloc, hence std::free as the deleter. The returned
    // string copies the text before d frees it, and a failed demangling falls back to the raw type
    // name.
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                             std::free);
    return status == 0 && d ? d.get() : mangled;
}
}  // namespace

engine::RenderTexture* ScreenColorTarget() {
    return engine::RenderPipeline::screenTarget();
}

// Screen cameras get the engine's bloom on the same colour target as their effects.
const bool kBloomScreenTarget = (
    engine::EngineBloomPass::screenTarget() = [] { return ScreenColorTarget(); }, true);

// ---- the pass

CustomPostProcessPass::CustomPostProcessPass()
    : engine::RenderPass("CustomPostProcessPass", engine::RenderPassEvent::BeforeRenderingPostProcessing) {
    // The lambdas capture this, so the pass must keep its address while subscribed; the ids are
    // what the destructor needs to unsubscribe.
    overrideId_ = QKPostProcessingManager::OverrideRenderers().Add(
        [this](QKPostProcessingManager::Renderers r) { OverrideRenderers(r); });
    clearId_ = QKPostProcessingManager::ClearRenders().Add([this] { ClearRenderers(); });
}

CustomPostProcessPass::~CustomPostProcessPass() {
    // A pass that is gone must not be called.
    QKPostProcessingManager::OverrideRenderers().Remove(overrideId_);
    QKPostProcessingManager::ClearRenders().Remove(clearId_);
    Dispose();
}

void CustomPostProcessPass::AddEffect(const std::shared_ptr<AbstractVolumeRenderer>& renderer) {
    if (!renderer) return;
    // Added before Init, so a renderer whose Init throws stays in the list. The exception ends
    // here in the log and does not keep OverrideRenderers from adding the rest.
    m_PostProcessingRenderers.push_back(renderer);
    try {
        renderer->Init();
    } catch (const std::exception& e) {
        engine::Debug::LogError("CustomPostProcessPass: " + typeName(*renderer) +
                                ".Init failed: " + e.what());
    } catch (...) {
        engine::Debug::LogError("CustomPostProcessPass: " + typeName(*renderer) + ".Init failed");
    }
}

void CustomPostProcessPass::OverrideRenderers(QKPostProcessingManager::Renderers renderers) {
    // The new list replaces the old one in the given order. Init runs on each entry at every
    // override, also on a renderer that was in the previous list.
    m_PostProcessingRenderers.clear();
    for (const auto& r : renderers) AddEffect(r);
}

void CustomPostProcessPass::OnCameraSetup(engine::CameraRenderData& camera) {
    engine::RenderTexture* target = camera.target ? camera.target : ScreenColorTarget();
    m_Source = engine::Ref<engine::RenderTexture>(target);
    m_Descriptor = target ? target->descriptor() : engine::RenderTextureDescriptor{};
    m_Descriptor.useMipMap = false;
    m_Descriptor.autoGenerateMips = false;
    m_Descriptor.msaaSamples = 1;
    // Each step of downSample halves the temporary's size, rounding down: 1920 x 1080 at 2 gives
    // 480 x 270. The camera's own target keeps its size.
    m_Descriptor.width >>= downSample;
    m_Descriptor.height >>= downSample;
    m_Descriptor.depthBufferBits = 0;
}

void CustomPostProcessPass::Dispose() {
    // Targets go back to the pool before the references are emptied. The empty references make a
    // repeated call do nothing, as when the feature's destructor and then the pass's own both get
    // here.
    if (m_TempRT0) engine::RenderTexturePool::Release(m_TempRT0.get());
    if (m_TempRT1) engine::RenderTexturePool::Release(m_TempRT1.get());
    m_TempRT0 = {};
    m_TempRT1 = {};
}

void CustomPostProcessPass::Execute(engine::CameraRenderData& camera) {
    // Cleared first, so that each early return below leaves an empty recording.
    last_.Clear();
    OnCameraSetup(camera);
    // Renderers are held across the calls: a renderer may change the list.
    auto list = m_PostProcessingRenderers;
    const bool any = std::any_of(list.begin(), list.end(), [](auto& r) { return r && r->IsActive(); });
    if (!any) {
        Dispose();
        return;
    }
    if (!m_Source) return;
    // Made again for a camera of another size: a ping-pong target must match its camera.
    if (m_TempRT0 && !(tempMadeFor_ == m_Descriptor)) Dispose();
    if (!m_TempRT0) {
        engine::RenderTexture* rt = engine::RenderTexturePool::Get(m_Descriptor);
        if (!rt) return;
        rt->filterMode = engine::FilterMode::Point;
        rt->wrapMode = engine::TextureWrapMode::Repeat;
        rt->anisoLevel = 1;
        rt->mipMapBias = 0;
        m_TempRT0 = engine::Ref<engine::RenderTexture>(rt);
        tempMadeFor_ = m_Descriptor;
    }
    engine::CommandBuffer* cmd = engine::CommandBufferPool::Get(k_RenderPostProcessingTag);
    cmd->Clear();
    // from holds the latest picture and to is the side to draw on. If the second of three active
    // effects records nothing, the first draws source to temporary and the third temporary to
    // source, so no copy back is needed.
    engine::RenderTargetIdentifier source(m_Source.get()), from = source, to(m_TempRT0.get());
    cmd->BeginSample(m_ProfilingRenderPostProcessing);
    for (const auto& r : list) {
        if (!r || !r->IsActive()) continue;
        // A count, not an iterator: it still marks where this renderer's operations begin after
        // the list has grown.
        const std::size_t before = cmd->ops().size();
        r->Render(*cmd, from, to, downSample);
        // A renderer that recorded nothing drew nothing: no swap, no stale temporary shown.
        const bool drew = std::any_of(cmd->ops().begin() + static_cast<std::ptrdiff_t>(before),
                                      cmd->ops().end(), [](const engine::CommandOp& op) {
                                          return op.kind == engine::CommandOp::Kind::Blit ||
                                                 op.kind == engine::CommandOp::Kind::CopyTexture;
                                      });
        if (drew) std::swap(from, to);
    }
    if (!(from == source)) cmd->Blit(from, source);
    cmd->EndSample(m_ProfilingRenderPostProcessing);
    engine::ScriptableRenderContext& context = engine::ScriptableRenderContext::current();
    context.ExecuteCommandBuffer(*cmd);
    // The camera is done: temporaries its effects kept (a pyramid's last level) go back.
    context.ReleaseTemporaries();
    // Copied before the release, after which the pool may hand the buffer to another user.
    last_ = *cmd;
    engine::CommandBufferPool::Release(cmd);
}

// ---- the feature

std::vector<CustomPostProcessFeature*>& CustomPostProcessFeature::customPPFeatures() {
    static std::vector<CustomPostProcessFeature*> list;
    return list;
}

CustomPostProcessFeature::CustomPostProcessFeature() : engine::RendererFeature("CustomPostProcessFeature") {
    customPPFeatures().push_back(this);
    if (!m_CustomPostProcessPass) m_CustomPostProcessPass = std::make_unique<CustomPostProcessPass>();
}

CustomPostProcessFeature::~CustomPostProcessFeature() {
    // Without this, RendererFeatures() would go on listing a destroyed feature.
    std::erase(customPPFeatures(), this);
    if (m_CustomPostProcessPass) m_CustomPostProcessPass->Dispose();
}

void CustomPostProcessFeature::AddRenderPasses(engine::RenderPassQueue& queue,
                                               engine::CameraRenderData& camera) {
    if (!camera.camera) return;
    auto* marker = camera.camera->gameObject()->GetComponent<EnableCameraPostProcessing>();
    if (!marker || !marker->isActiveAndEnabled()) return;
    m_CustomPostProcessPass->renderPassEvent = settings.RenderPassEvent;
    m_CustomPostProcessPass->m_Renderer = camera.renderer;
    // The pass shifts the target size by this number, so it must not be negative.
    m_CustomPostProcessPass->downSample = std::clamp(settings.downSample, 0, 5);
    // The queue gets a raw pointer; the feature keeps ownership and must outlive the queued work.
    queue.EnqueuePass(m_CustomPostProcessPass.get());
}

}  // namespace QKPostProcessing
