#pragma once
// A screen-sized single-channel mask of where the objects with an "Expand" shader pass lie: before
// each camera's opaque objects, those objects are drawn with that pass into a 16-bit texture that
// every shader of the frame finds as "_LineMask". Cleared to (0, 0, 0, 1) first.
#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderPipeline.h"

class RenderLineAreaMaskPass : public engine::RenderPass {
public:
    static constexpr int kEvent = engine::RenderPassEvent::BeforeRenderingOpaques;
    static constexpr const char* maskTag = "Expand";
    static int maskId();
    static const engine::RenderTargetIdentifier& mask_idt();

    RenderLineAreaMaskPass() : engine::RenderPass("RenderLineAreaMaskPass", kEvent) {}
    void Configure(engine::CameraRenderData& camera) override;
    void Execute(engine::CameraRenderData& camera) override;
    void FrameCleanup(engine::CameraRenderData& camera) override;

private:
    bool allocated_ = false;
};

class RenderLineAreaMask : public engine::RendererFeature {
public:
    RenderLineAreaMask();
    void AddRenderPasses(engine::RenderPassQueue& queue, engine::CameraRenderData& camera) override;
    RenderLineAreaMaskPass* pass() { return &m_ScriptablePass; }

private:
    RenderLineAreaMaskPass m_ScriptablePass;
};
