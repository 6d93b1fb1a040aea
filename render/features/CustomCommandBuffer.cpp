/*
 * Replays recorded command buffers from one list that all features share. Components add and
 * remove entries through the static functions; each frame a feature queues its pass if an entry of
 * its type exists, and the pass then picks the entries whose layer the camera draws. The list
 * doesn't own the buffers, so an entry must be removed before its buffer is destroyed.
 */
#include "render/features/CustomCommandBuffer.h"

#include <algorithm>

#include "engine/render/Camera.h"

namespace {
// Built on first use, so it is ready even for a call made during static initialisation.
std::vector<CustomCommandBuffer>& registrations() {
    static std::vector<CustomCommandBuffer> list;
    return list;
}
}  // namespace

CustomCommandBufferPass::CustomCommandBufferPass(int timing, int type)
    : engine::RenderPass("CustomCommandBufferPass", timing), _type(type) {}

void CustomCommandBufferPass::SetSettings(int timing, int type) {
    renderPassEvent = timing;
    _type = type;
}

void CustomCommandBufferPass::Execute(engine::CameraRenderData& camera) {
    const int mask = camera.camera->cullingMask;
    auto& context = engine::ScriptableRenderContext::current();
    // By index: a buffer may not change the list, but stay safe if it grows.
    auto& list = registrations();
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Copied because growth of the list could move its elements while the buffer runs.
        const CustomCommandBuffer r = list[i];
        // An object on layer 8 registers mask 256 and is replayed only if the camera's mask has
        // that bit.
        if (r.type == _type && (r.layerMask & mask) != 0 && r.cmdBuffer)
            context.ExecuteCommandBuffer(*r.cmdBuffer);
    }
}

CustomCommandBufferRendererFeature::CustomCommandBufferRendererFeature(int type, int timing)
    : engine::RendererFeature("CustomCommandBufferRendererFeature"), _timing(timing), _type(type) {
    Create();
}

// An existing pass is updated in place, so pointers obtained from pass() stay valid.
void CustomCommandBufferRendererFeature::Create() {
    if (!_customCommandBufferPass)
        _customCommandBufferPass = std::make_unique<CustomCommandBufferPass>(_timing, _type);
    else
        _customCommandBufferPass->SetSettings(_timing, _type);
}

void CustomCommandBufferRendererFeature::AddRenderPasses(engine::RenderPassQueue& queue,
                                                         engine::CameraRenderData& camera) {
    // Picks up changes made to the public `_timing` and `_type` since the last frame.
    Create();
    // With nothing of its type registered the pass would replay nothing: it is not queued, so the
    // frame's pass list and draw counters show only work done.
    const auto& list = registrations();
    if (std::none_of(list.begin(), list.end(), [this](const CustomCommandBuffer& r) { return r.type == _type; }))
        return;
    _customCommandBufferPass->BeforeEnqueue(camera.renderer);
    queue.EnqueuePass(_customCommandBufferPass.get());
}

void CustomCommandBufferRendererFeature::AddCustomCommand(int type, int layerMask,
                                                          engine::CommandBuffer* buffer) {
    registrations().push_back({type, layerMask, buffer});
}

// Erases one entry at most, so a buffer registered twice must be removed twice.
void CustomCommandBufferRendererFeature::RemoveCustomCommand(int type, int /*layerMask*/,
                                                             engine::CommandBuffer* buffer) {
    auto& list = registrations();
    auto it = std::find_if(list.begin(), list.end(), [&](const CustomCommandBuffer& r) {
        return r.type == type && r.cmdBuffer == buffer;
    });
    if (it != list.end()) list.erase(it);
}

const std::vector<CustomCommandBuffer>& CustomCommandBufferRendererFeature::_CustomCmdBuffers() {
    return registrations();
}
