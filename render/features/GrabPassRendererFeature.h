#pragma once
// The grab pass: a copy of what the camera has drawn so far, published to every later draw of the
// frame under a global texture name, for effects that distort what lies behind them. Effects
// register as users while they are shown; every feature instance is on while there is a user.
// Main thread only.
#include <memory>
#include <string>

#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderPipeline.h"

enum class GrabPhase { AfterOpaques = 0, AfterTransparents = 1 };

struct GrabPhaseExtensions {
    // AfterOpaques: after the sky (400); AfterTransparents: 500. Another value throws
    // std::out_of_range naming "grabPhase" and the value.
    static int ToRenderPassEvent(GrabPhase grabPhase);
};

// Copies the camera's colour target into a temporary of its exact description (point filtered)
// allocated under the texture name, set as that global texture before the camera's passes run.
class GrabColorTexturePass : public engine::RenderPass {
public:
    GrabColorTexturePass(GrabPhase phase, std::string grabbedTextureName);
    void BeforeEnqueue(engine::RendererData* renderer) { _renderer = renderer; }
    void Configure(engine::CameraRenderData& camera) override;
    void Execute(engine::CameraRenderData& camera) override;
    void FrameCleanup(engine::CameraRenderData& camera) override;

    const std::string& grabbedTextureName() const { return _grabbedTextureName; }
    int grabbedTexturePropertyId() const { return _grabbedTexturePropertyId; }
    const engine::RenderTargetHandle& grabbedTextureHandle() const { return _grabbedTextureHandle; }
    engine::RendererData* renderer() const { return _renderer; }

private:
    const std::string _grabbedTextureName;
    const int _grabbedTexturePropertyId;
    const engine::RenderTargetHandle _grabbedTextureHandle;
    engine::RendererData* _renderer = nullptr;
    bool allocated_ = false;
};

class GrabPassRendererFeature : public engine::RendererFeature {
public:
    static constexpr const char* DefaultGrabbedTextureName = "_GrabbedTexture";

    // A new instance is on when there are users already.
    GrabPassRendererFeature();
    ~GrabPassRendererFeature() override;
    GrabPassRendererFeature(const GrabPassRendererFeature&) = delete;
    GrabPassRendererFeature& operator=(const GrabPassRendererFeature&) = delete;

    GrabPhase _timing = GrabPhase::AfterTransparents;
    std::string _grabbedTextureName = DefaultGrabbedTextureName;

    // Remakes the pass from `_timing` and `_grabbedTextureName` (the feature's creation step).
    void Create();
    void AddRenderPasses(engine::RenderPassQueue& queue, engine::CameraRenderData& camera) override;
    GrabColorTexturePass* pass() const { return _grabColorTexturePass.get(); }

    // One more user; going from 0 to 1 switches every instance on.
    static void UseGrabPass();
    // One user fewer; going from 1 to 0 switches every instance off. Without a user to end it
    // logs a warning and changes nothing, so the next user still switches the instances on.
    static void UseGrabPassEnd();
    static int users();

private:
    std::unique_ptr<GrabColorTexturePass> _grabColorTexturePass;
};
