// The features every renderer of the pipeline asset lists: the command-buffer features of types 0
// (lasers) and 1 (extra materials) and a grab pass; the outline renderer also the outline.
#include "engine/render/RenderPipeline.h"
#include "render/features/CustomCommandBuffer.h"
#include "render/features/GrabPassRendererFeature.h"
#include "render/features/OutlineEffect.h"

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
    });
    return true;
}();
