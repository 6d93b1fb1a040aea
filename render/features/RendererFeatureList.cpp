// The features every renderer of the pipeline asset lists: the command-buffer features of types 0
// (lasers) and 1 (extra materials) and a grab pass; the outline renderer also the outline; the
// post-processing renderer also the volumetric light, off until a VolumetricLightEffect is enabled.
#include "engine/render/RenderPipeline.h"
#include "render/features/CustomCommandBuffer.h"
#include "render/features/GrabPassRendererFeature.h"
#include "render/features/OutlineEffect.h"
#include "render/features/VolumetricLight.h"

extern const bool fish_renderer_feature_list;
const bool fish_renderer_feature_list = [] {
    engine::PipelineAsset::AddSetup([](engine::PipelineAsset& asset) {
        for (const auto& renderer : asset.rendererDataList()) {
            if (!renderer) continue;
            renderer->rendererFeatures.push_back(std::make_shared<CustomCommandBufferRendererFeature>(0));
            renderer->rendererFeatures.push_back(std::make_shared<CustomCommandBufferRendererFeature>(1));
            renderer->rendererFeatures.push_back(std::make_shared<GrabPassRendererFeature>());
        }
        if (auto* outline = asset.renderer(engine::PipelineAsset::kOutlineRenderer))
            outline->rendererFeatures.push_back(std::make_shared<OutlineEffectRendererFeature>());
        if (auto* post = asset.renderer(engine::PipelineAsset::kPostProcessingRenderer)) {
            auto volumetric = std::make_shared<VolumetricLightFeature>();
            volumetric->SetActive(false);
            post->rendererFeatures.push_back(std::move(volumetric));
        }
    });
    return true;
}();
