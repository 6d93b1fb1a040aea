#pragma once
// The renderer feature that runs the manager's effects on every camera whose object carries an
// enabled EnableCameraPostProcessing, and its pass: the effects draw in list order, the picture
// going back and forth between the camera's colour target and one temporary target; an odd
// number of effects ends with a copy back onto the camera's target.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderPipeline.h"
#include "render/postprocessing/QKPostProcessingManager.h"

namespace QKPostProcessing {

class AbstractVolumeRenderer;

class CustomPostProcessPass : public engine::RenderPass {
public:
    static constexpr const char* k_RenderPostProcessingTag = "Custom Render PostProcessing Effects";
    static constexpr const char* k_RenderFinalPostProcessingTag = "Custom Render Final PostProcessing Pass";
    static constexpr const char* m_ProfilingRenderPostProcessing = "Custom Render PostProcessing Effects";

    CustomPostProcessPass();
    ~CustomPostProcessPass() override;

    void AddEffect(const std::shared_ptr<AbstractVolumeRenderer>& renderer);
    void OverrideRenderers(QKPostProcessingManager::Renderers renderers);
    void ClearRenderers() { m_PostProcessingRenderers.clear(); }
    void Setup(engine::RendererData* renderer) { m_Renderer = renderer; }

    // Camera set-up, then execution (the pipeline calls Execute once per camera).
    void OnCameraSetup(engine::CameraRenderData& camera);
    void Execute(engine::CameraRenderData& camera) override;
    void Dispose();

    const std::vector<std::shared_ptr<AbstractVolumeRenderer>>& renderers() const {
        return m_PostProcessingRenderers;
    }
    engine::RenderTexture* tempTarget() const { return m_TempRT0.get(); }
    const engine::RenderTextureDescriptor& descriptor() const { return m_Descriptor; }
    // The operations the last execution recorded (empty when nothing ran).
    const engine::CommandBuffer& lastRecording() const { return last_; }

    int downSample = 0;
    engine::RendererData* m_Renderer = nullptr;

private:
    std::vector<std::shared_ptr<AbstractVolumeRenderer>> m_PostProcessingRenderers;
    engine::Ref<engine::RenderTexture> m_Source;
    engine::Ref<engine::RenderTexture> m_TempRT0, m_TempRT1;
    engine::RenderTextureDescriptor m_Descriptor, tempMadeFor_;
    engine::CommandBuffer last_;
    int overrideId_ = 0, clearId_ = 0;
};

class CustomPostProcessFeature : public engine::RendererFeature {
public:
    struct Settings {
        int RenderPassEvent = engine::RenderPassEvent::BeforeRenderingPostProcessing;
        int downSample = 0;  // 0 to 5
    };

    CustomPostProcessFeature();
    ~CustomPostProcessFeature() override;
    Settings settings;

    static const std::vector<CustomPostProcessFeature*>& RendererFeatures() { return customPPFeatures(); }
    void AddRenderPasses(engine::RenderPassQueue& queue, engine::CameraRenderData& camera) override;
    CustomPostProcessPass& pass() { return *m_CustomPostProcessPass; }

private:
    static std::vector<CustomPostProcessFeature*>& customPPFeatures();
    std::unique_ptr<CustomPostProcessPass> m_CustomPostProcessPass;
};

// The screen's colour (Screen size), for cameras that draw to the screen.
engine::RenderTexture* ScreenColorTarget();

}  // namespace QKPostProcessing
