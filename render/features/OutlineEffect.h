#pragma once
// The outline effect: a draw pass renders the objects on chosen layers with an outline material
// into an off-screen texture, and a composite pass draws that texture over the camera's colour.
// OutlineEffect, on a camera, switches it to the renderer that holds the feature and keeps the
// feature's materials and settings in step with its own fields (working on a private copy of the
// composite material so that animating its colours leaves the shared asset alone).
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/render/CommandBuffer.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/RenderPipeline.h"

enum class RTSize { Full = 0, Half = 1, Quarter = 2 };
enum class OutlineQueueFilter { Opaque = 0, Transparent = 1 };

struct OutlineGpuResources {
    static bool s_Initialized;
    static int BlitScaleBiasId;
    static std::vector<std::string> ShaderTagIds;  // unlit, forward, forward-only
    static void EnsureInitialized();
};

class OutlineDrawToTexturePass : public engine::RenderPass {
public:
    OutlineDrawToTexturePass();
    void Setup(engine::Material* outlineMaterial, int passIndex, int layerMask,
               OutlineQueueFilter queueFilter, engine::RenderTextureFormat format, RTSize size);
    void Configure(engine::CameraRenderData& camera) override;
    void Execute(engine::CameraRenderData& camera) override;
    // Releases the outline texture.
    void Dispose();
    engine::RenderTexture* OutlineColorHandle() const { return m_OutlineRT.get(); }
    const engine::FilteringSettings& filteringSettings() const { return m_FilteringSettings; }

private:
    std::unique_ptr<engine::RenderTexture> m_OutlineRT;
    engine::FilteringSettings m_FilteringSettings;
    engine::Ref<engine::Material> m_Material;
    int m_MaterialPassIndex = 0;
    int m_LayerMask = -1;
    OutlineQueueFilter m_QueueFilter = OutlineQueueFilter::Opaque;
    engine::RenderTextureFormat m_OutlineRenderTextureFormat = engine::RenderTextureFormat::R8;
    RTSize m_OutlineRTSize = RTSize::Half;
};

class OutlineCompositePass : public engine::RenderPass {
public:
    OutlineCompositePass();
    void Setup(OutlineDrawToTexturePass* drawPass, engine::Material* compositeMaterial, int passIndex,
               bool bindDepth, std::string compositeTextureName);
    void Execute(engine::CameraRenderData& camera) override;
    // (scale x, scale y, offset x, offset y) for sampling `source` over the camera.
    static engine::Vector4 GetFinalBlitScaleBias(const engine::RenderTexture* source,
                                                 const engine::CameraRenderData& camera,
                                                 bool uvStartsAtTop = kUVStartsAtTop);
    // CPU images run from the top row down.
    static constexpr bool kUVStartsAtTop = true;
    // The values of the last composite (for inspection); cleared before each use.
    static const engine::MaterialPropertyBlock& propertyBlock() { return s_PropertyBlock; }

private:
    static engine::MaterialPropertyBlock s_PropertyBlock;
    OutlineDrawToTexturePass* m_DrawPass = nullptr;
    engine::Ref<engine::Material> m_Material;
    int m_PassIndex = 0;
    bool m_BindDepth = false;
    std::string m_CompositeTextureName = "_MainTex";
};

class OutlineEffectRendererFeature : public engine::RendererFeature {
public:
    OutlineEffectRendererFeature();
    ~OutlineEffectRendererFeature() override;

    int m_RenderPassEvent = engine::RenderPassEvent::AfterRenderingOpaques;
    int m_LayerMask = -1;
    OutlineQueueFilter m_QueueFilter = OutlineQueueFilter::Opaque;
    engine::Ref<engine::Material> m_OutlineMaterial;
    int m_OutlineMaterialPassIndex = 0;
    engine::RenderTextureFormat m_OutlineRenderTextureFormat = engine::RenderTextureFormat::R8;
    RTSize m_OutlineRTSize = RTSize::Half;
    engine::Ref<engine::Material> m_CompositeMaterial;
    int m_CompositePassIndex = 0;
    bool m_CompositeBindCameraDepth = false;
    std::string m_CompositeTextureName = "_MainTex";

    void SetRuntimeOutlineMaterial(engine::Material* material) {
        m_RuntimeOutlineMaterial = engine::Ref<engine::Material>(material);
    }
    void SetRuntimeCompositeMaterial(engine::Material* material) {
        m_RuntimeCompositeMaterial = engine::Ref<engine::Material>(material);
    }
    void ClearRuntimeMaterialOverrides();
    engine::Material* runtimeOutlineMaterial() const { return m_RuntimeOutlineMaterial.get(); }
    engine::Material* runtimeCompositeMaterial() const { return m_RuntimeCompositeMaterial.get(); }

    void Create();
    void AddRenderPasses(engine::RenderPassQueue& queue, engine::CameraRenderData& camera) override;
    OutlineDrawToTexturePass* drawPass() const { return m_DrawPass.get(); }
    OutlineCompositePass* compositePass() const { return m_CompositePass.get(); }

private:
    void warn(int fault, const char* text);
    engine::Ref<engine::Material> m_RuntimeOutlineMaterial, m_RuntimeCompositeMaterial;
    std::unique_ptr<OutlineDrawToTexturePass> m_DrawPass;
    std::unique_ptr<OutlineCompositePass> m_CompositePass;
    int reportedFault_ = -1;  // the fault last warned about, until it clears
};

// The animatable values written into the composite material.
struct CompositeMaterialAnimatedParams {
    engine::Color Color{1, 1, 1, 1};
    engine::Color MainColor{1528.0f / 255.0f, 1528.0f / 255.0f, 1528.0f / 255.0f, 1};
    float Alpha = 1;
};

class OutlineEffect : public engine::Behaviour {
public:
    OutlineEffect() = default;
    OutlineEffect(const OutlineEffect& other);
    ENGINE_CLONEABLE(OutlineEffect)

    engine::Ref<engine::Material> OutlineMaterial;
    engine::Ref<engine::Material> CompositeMaterial;
    int _rendererDataIndex = engine::PipelineAsset::kOutlineRenderer;
    bool CompositeBindCameraDepth = false;
    RTSize OutlineRTSize = RTSize::Full;
    bool _instantiateCompositeMaterialInPlayMode = true;
    CompositeMaterialAnimatedParams _compositeAnimation;

    void ApplyMaterialsToRendererFeature();
    // An animation has written the fields.
    void OnDidApplyAnimationProperties();
    // The composite material in effect: the private copy when there is one.
    engine::Material* effectiveCompositeMaterial() const;
    engine::Material* compositeRuntimeInstance() const { return _compositeRuntimeInstance.get(); }
    OutlineEffectRendererFeature* FindFeature() const;

protected:
    void onEnable() override;
    void lateUpdate() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void EnsureCompositeRuntimeInstance();
    void ReleaseCompositeRuntimeInstance();
    void ApplyCompositeMaterialProperties();
    void PushMaterialsToFeatureIfNeeded();
    void recordPushed();
    std::shared_ptr<engine::Material> _compositeRuntimeInstance;
    engine::Ref<engine::Material> _compositeSourceWhenInstanced;
    engine::Ref<engine::Material> _lastOutlinePushedToFeature, _lastCompositePushedToFeature;
    bool _lastCompositeBindCameraDepthPushedToFeature = false;
    RTSize _lastOutlineRTSizePushedToFeature = RTSize::Full;
};
