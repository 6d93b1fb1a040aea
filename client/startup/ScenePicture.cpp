#include "client/startup/ScenePicture.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/Camera.h"
#include "engine/render/Painter.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/Volume.h"
#include "render/features/SceneHelpers.h"
#include "render/postprocessing/BlurEffects.h"
#include "render/postprocessing/CustomPostProcess.h"
#include "render/postprocessing/ElseEffects.h"
#include "render/postprocessing/QKPostProcessingManager.h"

namespace ROZazuvi::startup {

namespace {
// The layer of the scene's geometry (here its painter).
constexpr int kSceneLayer = 8;
}  // namespace

void buildScenePicture(engine::GameObject& globalVolume, engine::Camera& baseCamera) {
    auto* painterObject = engine::GameObject::Create("ScenePainter");
    painterObject->setLayer(kSceneLayer);
    auto* painter = painterObject->AddComponent<engine::Painter>();
    // Bright discs above the bloom threshold, of a few sizes, and one beside an edge for the lens.
    painter->discs = {{{0.25f, 0.30f}, 0.06f, {1.6f, 1.4f, 0.8f, 1}},
                      {{0.70f, 0.45f}, 0.10f, {0.9f, 1.2f, 1.6f, 1}},
                      {{0.45f, 0.75f}, 0.03f, {1.8f, 0.6f, 0.6f, 1}},
                      {{0.92f, 0.12f}, 0.04f, {1.2f, 1.2f, 1.2f, 1}}};

    auto* volume = globalVolume.GetComponent<engine::Volume>();
    if (!volume) volume = globalVolume.AddComponent<engine::Volume>();
    volume->isGlobal = true;
    // Added to the profile the volume has: the effect showcase's components are in it already.
    if (!volume->profile) volume->profile = std::make_shared<engine::VolumeProfile>();
    auto* bloom = volume->profile->Add<QKPostProcessing::FastBloom>();
    bloom->enableEffect.Override(true);
    bloom->NumberOfPasses.Override(3);
    bloom->BlurAmount.Override(1.5f);
    bloom->BloomThreshold.Override(0.8f);
    bloom->BloomAmount.Override(1.0f);
    auto* lens = volume->profile->Add<QKPostProcessing::QKLensDistortion>();
    lens->enableEffect.Override(true);
    lens->intensity.Override(0.35f);
    lens->scale.Override(1.05f);
    auto* blur = volume->profile->Add<QKPostProcessing::BoxBlur>();
    blur->enableEffect.Override(true);
    blur->BlurRadius.Override(0.5f);
    blur->Iteration.Override(1);
    blur->RTDownScaling.Override(2);
    // The picture's effects first, then those already listed (the effect showcase's): replacing
    // the list would leave the showcase's looks without renderers on every camera.
    if (auto* manager = globalVolume.GetComponent<QKPostProcessing::QKPostProcessingManager>()) {
        std::vector<std::string> list = {"FastBloomRenderer", "QKLensDistortionRenderer", "BoxBlurRenderer"};
        for (const std::string& r : manager->renderers)
            if (std::find(list.begin(), list.end(), r) == list.end()) list.push_back(r);
        manager->renderers = std::move(list);
    }

    // The scene's layer is the base cameras' alone: the overlays draw their own layers over the
    // post-processed picture.
    for (engine::Camera* c : engine::Camera::allCameras()) {
        const auto* data = engine::AdditionalCameraData::Of(c);
        if (data && data->renderType == engine::CameraRenderType::Overlay)
            c->cullingMask &= ~(1 << kSceneLayer);
    }
    // The base camera gathers the stack without touching post-processing: the scene marks it.
    if (auto* data = engine::AdditionalCameraData::Of(&baseCamera)) data->renderPostProcessing = true;
    if (!baseCamera.gameObject()->GetComponent<EnableCameraPostProcessing>())
        baseCamera.gameObject()->AddComponent<EnableCameraPostProcessing>();

    engine::RendererData* renderer =
        engine::PipelineAsset::current().renderer(engine::PipelineAsset::kPostProcessingRenderer);
    if (renderer &&
        std::none_of(renderer->rendererFeatures.begin(), renderer->rendererFeatures.end(), [](const auto& f) {
            return dynamic_cast<QKPostProcessing::CustomPostProcessFeature*>(f.get());
        }))
        renderer->rendererFeatures.push_back(std::make_shared<QKPostProcessing::CustomPostProcessFeature>());
}

void enablePostProcessing() {
    engine::GameObject* volume = EnableCameraPostProcessing::globalVolume();
    if (auto* manager = volume ? volume->GetComponent<QKPostProcessing::QKPostProcessingManager>() : nullptr)
        manager->setEnabled(true);
}

}  // namespace ROZazuvi::startup
