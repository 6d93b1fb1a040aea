#include "client/startup/SceneLight.h"

#include "client/resources/ResourceManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderPipeline.h"
#include "render/features/VolumetricLight.h"

namespace ROZazuvi::startup {

void buildSceneLight(engine::Camera& baseCamera) {
    VolumetricLightFeature::FindShader = [](const std::string& name) { return ResourceManager::FindShader(name); };

    auto* lightObject = engine::GameObject::Create("Directional Light");
    // Down and back toward the camera, so the view looks into the light.
    lightObject->transform()->setEulerAngles({25, 200, 0});
    auto* light = lightObject->AddComponent<engine::Light>();
    light->color = {1.0f, 0.92f, 0.75f, 1};
    light->intensity = 1.2f;
    light->range = 60;

    if (engine::RendererData* renderer =
            engine::PipelineAsset::current().renderer(engine::PipelineAsset::kPostProcessingRenderer))
        for (const auto& f : renderer->rendererFeatures)
            if (auto* volumetric = dynamic_cast<VolumetricLightFeature*>(f.get())) {
                volumetric->setting.resolution = VolumtericResolution::Half;
                volumetric->setting.DensityCoef = 0.05f;
                volumetric->setting.TintColor = {1.0f, 0.95f, 0.85f, 1};
                break;
            }

    // Made inactive so that the effect has its camera and light when it is first enabled.
    auto* effectObject = engine::GameObject::Create("Volumetric Light");
    effectObject->SetActive(false);
    auto* effect = effectObject->AddComponent<VolumetricLightEffect>();
    effect->mainCamera = engine::Ref<engine::Camera>(&baseCamera);
    effect->mainLight = engine::Ref<engine::Light>(light);
    effectObject->SetActive(true);
}

}  // namespace ROZazuvi::startup
