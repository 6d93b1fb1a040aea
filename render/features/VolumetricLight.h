#pragma once
// Volumetric light: shafts and fog lit by the scene's main directional light. The feature queues
// three passes on every camera its renderer draws while it is active:
//   301 SampleDepthTexPass  the camera depth texture copied, and halved once or twice for Half or
//                           Quarter ("_SampleCameraDepthTexture" names the copy of the resolution);
//   549 RayMarchLightPass   the light marched through that depth at the reduced size, blurred
//                           depth-aware twice there and once back up to full size ("_RayMarchTex");
//   550 ApplyPass           the light added to the camera's colour, through a texture of the
//                           reduced size that is copied back onto the colour target.
// VolumetricLightEffect switches the feature on while it is enabled and names the camera and light.
// Without a main camera or light the ray march and the apply draw nothing (their textures are
// still allocated and released) and one warning names what is missing. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/render/Camera.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Light.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Texture2D.h"

enum class VolumtericResolution { Full = 0, Half = 1, Quarter = 2 };

// 1, 2 or 4 (width and height are divided by it, in integers); 1 for any other value.
int VolumtericResolutionDivisor(VolumtericResolution resolution);

class SampleDepthTexPass;
class RayMarchLightPass;
class ApplyPass;

class VolumetricLightFeature : public engine::RendererFeature {
public:
    // One object, shared by reference with the ray-march pass. The editor's ranges are not
    // enforced here; the kernels hold what they read within bounds.
    struct Settings {
        VolumtericResolution resolution = VolumtericResolution::Full;
        engine::Color TintColor{1, 1, 1, 1};
        float FogHeightCoef = 0;       // 0-1
        float ShadowProjCoef = 0.03f;  // 0-2
        float DensityCoef = 0.15f;     // 0-1
        float ExtinctionCoef = 0.18f;  // 0-1
        int SampleCount = 6;           // 1-64
        float MieG = 0.32f;            // 0-0.999
    };
    static constexpr const char* kSampleDepthTexShader = "Hidden/SampleDepthTex";
    static constexpr const char* kRayMarchLightShader = "Hidden/RayMarchLight";
    static constexpr const char* kBilateralBlurShader = "Hidden/BilateralBlur";
    static constexpr const char* kApplyShader = "Hidden/Apply";

    // Logs "VolumetricLightFeature Create".
    VolumetricLightFeature();
    ~VolumetricLightFeature() override;
    // The creation step again: the passes are made anew on the next frame.
    void Create();
    void AddRenderPasses(engine::RenderPassQueue& queue, engine::CameraRenderData& camera) override;

    Settings setting;
    std::unique_ptr<SampleDepthTexPass> m_SampleDepthTexPass;
    std::unique_ptr<RayMarchLightPass> m_RayMarchLightPass;
    std::unique_ptr<ApplyPass> m_BlitAddPass;

    // Off: no camera gets the passes (a headless run switches it off in the frames it shows
    // nobody, as it does the engine's bloom).
    static inline bool enabled = true;

    // The asset layer's shader lookup by name (the start-up installs it); the engine's own lookup
    // until then.
    static std::function<engine::Shader*(const std::string&)> FindShader;
};

// Made on the shader the asset layer finds under the name, as a hidden material that is never
// saved; null (with a warning) when there is no such shader.
std::unique_ptr<engine::Material> MakeVolumetricMaterial(const std::string& shaderName);

class SampleDepthTexPass : public engine::RenderPass {
public:
    static constexpr const char* kProfilerTag = "VolumetricLight Sample Camera DepthTex RenderPass";
    static constexpr int kEvent = engine::RenderPassEvent::AfterRenderingOpaques + 1;

    explicit SampleDepthTexPass(VolumtericResolution resolution);
    void Configure(engine::CameraRenderData& camera) override;
    void Execute(engine::CameraRenderData& camera) override;
    void FrameCleanup(engine::CameraRenderData& camera) override;

    // The copy of the pass's resolution: Quarter, Half, else Full.
    engine::RenderTargetHandle CurrentCameraDepthTexture() const;

    VolumtericResolution m_VolumtericResolution;
    std::unique_ptr<engine::Material> m_SampleDepthTexMaterial, m_DownSampleMaterial;
    const engine::RenderTargetHandle FullCameraDepthTexture, HalfCameraDepthTexture,
        QuarterCameraDepthTexture;
};

class RayMarchLightPass : public engine::RenderPass {
public:
    static constexpr const char* kProfilerTag = "VolumetricLight Ray March Light RenderPass";
    static constexpr int kEvent = engine::RenderPassEvent::BeforeRenderingPostProcessing - 1;
    // The dither texture's 64 values, eight rows of eight, first row first.
    static const std::array<uint8_t, 64> kDither;

    RayMarchLightPass(VolumtericResolution resolution, VolumetricLightFeature* feature);
    void Setup(VolumetricLightFeature::Settings* settings) { m_Settings = settings; }
    void Configure(engine::CameraRenderData& camera) override;
    void Execute(engine::CameraRenderData& camera) override;
    void FrameCleanup(engine::CameraRenderData& camera) override;

    // The override when set, else the kept one, looked up by object name ("Main Camera",
    // "Directional Light") whenever it is missing.
    engine::Camera* MainCamera();
    engine::Light* MainLight();
    // Whether this camera's frame drew the ray march (the apply pass adds nothing otherwise).
    bool marched() const { return marched_; }

    static inline engine::Ref<engine::Camera> MainCameraOverride;
    static inline engine::Ref<engine::Light> MainLightOverride;

    VolumetricLightFeature* m_Feature;
    VolumtericResolution m_VolumtericResolution;
    VolumetricLightFeature::Settings* m_Settings = nullptr;
    std::unique_ptr<engine::Material> m_RayMarchLightMaterial, m_BilateralBlurMaterial;
    const engine::RenderTargetHandle RayMarchTexture, TempBlurTexture_1, TempBlurTexture_2;
    std::array<engine::Vector4, 4> _frustumCorners{};
    std::unique_ptr<engine::Texture2D> _ditheringTexture;
    engine::Ref<engine::Camera> _mainCamera;
    engine::Ref<engine::Light> _mainLight;

private:
    bool ready_ = false;    // camera and light found at configuration
    bool marched_ = false;  // the draw ran this frame
    std::string warned_;    // what the last warning named; empty once both are there again
};

class ApplyPass : public engine::RenderPass {
public:
    static constexpr const char* kProfilerTag = "VolumetricLight Blit Add RenderPass";
    static constexpr int kEvent = engine::RenderPassEvent::BeforeRenderingPostProcessing;

    ApplyPass(VolumtericResolution resolution, VolumetricLightFeature* feature);
    void Setup(engine::RendererData* renderer) { m_Renderer = renderer; }
    void Configure(engine::CameraRenderData& camera) override;
    void Execute(engine::CameraRenderData& camera) override;
    void FrameCleanup(engine::CameraRenderData& camera) override;

    VolumetricLightFeature* m_Feature;
    VolumtericResolution m_VolumtericResolution;
    engine::RendererData* m_Renderer = nullptr;
    std::unique_ptr<engine::Material> m_ApplyMaterial;
    const engine::RenderTargetHandle m_TemporaryColorTexture;
};

// The first feature of type T in the asset's renderers (in list order, features in order) gets its
// active flag set to `enable` and is returned; null (nothing changed) without an asset or match.
template <class T>
T* ToggleRenderFeature(engine::PipelineAsset* asset, bool enable) {
    if (!asset) return nullptr;
    for (const auto& data : asset->rendererDataList()) {
        if (!data) continue;
        for (const auto& feature : data->rendererFeatures)
            if (auto* match = dynamic_cast<T*>(feature.get())) {
                match->SetActive(enable);
                return match;
            }
    }
    return nullptr;
}

// Switches the feature on while enabled and hands it its camera and light.
class VolumetricLightEffect : public engine::Behaviour {
public:
    VolumetricLightEffect() = default;
    VolumetricLightEffect(const VolumetricLightEffect&) = default;
    ENGINE_CLONEABLE(VolumetricLightEffect)

    engine::Ref<engine::Camera> mainCamera;
    engine::Ref<engine::Light> mainLight;

    static inline engine::Ref<VolumetricLightEffect> _Instance;

protected:
    void onEnable() override;
    void onDisable() override;
};
