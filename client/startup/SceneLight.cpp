#include "client/startup/SceneLight.h"

#include "client/resources/ResourceManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderPipeline.h"
#include "render/features/SceneHelpers.h"
#include "render/features/VolumetricLight.h"
#include "render/postprocessing/QKPostProcessingManager.h"

namespace ROZazuvi::startup {

namespace {
// Switches the volumetric light on once the resource layer has loaded the shaders (it enables the
// post-processing manager of the "Global Volume" after the shader bundle): its passes look their
// shaders up once, when they are made.
class SceneLightStarter : public engine::Behaviour {
public:
    SceneLightStarter() = default;
    SceneLightStarter(const SceneLightStarter&) = default;
    ENGINE_CLONEABLE(SceneLightStarter)
    engine::Ref<engine::GameObject> effect;

protected:
    void update() override {
        engine::GameObject* volume = EnableCameraPostProcessing::globalVolume();
        auto* manager = volume ? volume->GetComponent<QKPostProcessing::QKPostProcessingManager>() : nullptr;
        if (!manager || !manager->enabled()) return;
        if (engine::GameObject* go = effect.get()) go->SetActive(true);
        setEnabled(false);
    }
};
}  // namespace

void buildSceneLight(engine::Camera& baseCamera) {
    VolumetricLightFeature::FindShader = [](const std::string& name) {
        return ResourceManager::FindShader(name);
    };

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

    // Inactive until the shaders are in; the effect has its camera and light when first enabled.
    auto* effectObject = engine::GameObject::Create("Volumetric Light");
    effectObject->SetActive(false);
    auto* effect = effectObject->AddComponent<VolumetricLightEffect>();
    effect->mainCamera = engine::Ref<engine::Camera>(&baseCamera);
    effect->mainLight = engine::Ref<engine::Light>(light);
    lightObject->AddComponent<SceneLightStarter>()->effect = engine::Ref<engine::GameObject>(effectObject);
}

}  // namespace ROZazuvi::startup
