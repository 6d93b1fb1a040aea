#pragma once
// Effects that draw a model a second time record their draws once into a command buffer and
// register it in one process-wide list; the command-buffer feature replays, at its point in every
// camera's frame, each registered buffer of its type whose layer the camera sees. Main thread only.
#include <memory>
#include <vector>

#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderPipeline.h"

// One registration. type 0: laser effects; 1: extra materials.
struct CustomCommandBuffer {
    int type = 0;
    int layerMask = 0;                           // 1 << the registering object's layer
    engine::CommandBuffer* cmdBuffer = nullptr;  // owned by the registering component
};

class CustomCommandBufferPass : public engine::RenderPass {
public:
    CustomCommandBufferPass(int timing, int type);
    void SetSettings(int timing, int type);
    void BeforeEnqueue(engine::RendererData* renderer) { _renderer = renderer; }
    void Execute(engine::CameraRenderData& camera) override;
    int type() const { return _type; }
    engine::RendererData* renderer() const { return _renderer; }

private:
    int _type;
    engine::RendererData* _renderer = nullptr;
};

class CustomCommandBufferRendererFeature : public engine::RendererFeature {
public:
    explicit CustomCommandBufferRendererFeature(int type = 0,
                                                int timing = engine::RenderPassEvent::AfterRenderingOpaques);
    int _timing;
    int _type;

    // The creation step: the pass made, or given the current settings.
    void Create();
    void AddRenderPasses(engine::RenderPassQueue& queue, engine::CameraRenderData& camera) override;
    CustomCommandBufferPass* pass() const { return _customCommandBufferPass.get(); }

    // Appends a registration (no duplicate check).
    static void AddCustomCommand(int type, int layerMask, engine::CommandBuffer* buffer);
    // Removes the first registration of that type and buffer; the layer mask is not compared.
    static void RemoveCustomCommand(int type, int layerMask, engine::CommandBuffer* buffer);
    static const std::vector<CustomCommandBuffer>& _CustomCmdBuffers();

private:
    std::unique_ptr<CustomCommandBufferPass> _customCommandBufferPass;
};
