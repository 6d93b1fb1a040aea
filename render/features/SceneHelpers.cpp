/*
 * Applies camera, shadow, position and particle clean-up settings when an object wakes, is enabled
 * or is disabled. The post-processing component shares one cached global volume among all its
 * instances, while the shadow component writes the same values to both the quality settings and
 * the current pipeline asset. Disabling writes fixed values rather than restoring earlier ones.
 */
#include "render/features/SceneHelpers.h"

#include "engine/core/Transform.h"
#include "engine/device/Quality.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderPipeline.h"

namespace {
engine::Ref<engine::GameObject>& globalVolumeCache() {
    static engine::Ref<engine::GameObject> volume;
    return volume;
}

// Masking with 31 keeps the shift in range, and the unsigned operand keeps the shift into bit 31
// defined: layer 29 gives 536870912, while layer 33 wraps to bit 1 and gives 2.
int layerBit(int layer) {
    return static_cast<int>(1u << (static_cast<unsigned>(layer) & 31u));
}
}  // namespace

engine::GameObject* EnableCameraPostProcessing::globalVolume() {
    auto& cached = globalVolumeCache();
    if (!cached) cached = engine::Ref<engine::GameObject>(engine::GameObject::Find(kGlobalVolumeName));
    return cached.get();
}

void EnableCameraPostProcessing::onEnable() {
    if (UseCustomVolume) return;
    engine::GameObject* volume = globalVolume();
    auto* camera = gameObject()->GetComponent<engine::Camera>();
    selfCamera = engine::Ref<engine::AdditionalCameraData>(engine::AdditionalCameraData::Of(camera));
    if (engine::AdditionalCameraData* data = selfCamera.get()) {
        camera->cullingMask |= layerBit(kGrabPassLayer);
        data->volumeLayerMask = layerBit(gameObject()->layer());
        if (!KeepCameraRenderer) data->SetRenderer(engine::PipelineAsset::kPostProcessingRenderer);
    }
    if (volume) volume->setLayer(gameObject()->layer());
}

void EnableCameraPostProcessing::onDisable() {
    if (UseCustomVolume) return;
    if (engine::AdditionalCameraData* data = selfCamera.get()) data->renderPostProcessing = false;
    // The cache is read directly here, so disabling does not search the scene; a volume that was
    // not found or has since gone is skipped.
    if (engine::GameObject* volume = globalVolumeCache().get()) volume->setLayer(0);
}

void SetShadowDistance::onEnable() {
    engine::QualitySettings::setShadowDistance(Distance);
    auto& asset = engine::PipelineAsset::current();
    asset.shadowDistance = Distance;
    asset.shadowCascadeCount = CascadeCount;
}

void SetShadowDistance::onDisable() {
    engine::QualitySettings::setShadowDistance(kDisabledDistance);
    auto& asset = engine::PipelineAsset::current();
    asset.shadowDistance = kDisabledDistance;
    asset.shadowCascadeCount = kDisabledCascades;
}

void SetWorldPosition::onEnable() {
    transform()->setPosition(WorldPosition);
}

void RemoveAllParticleSystems::awake() {
    for (engine::ParticleSystem* ps : gameObject()->GetComponentsInChildren<engine::ParticleSystem>(true))
        engine::Object::Destroy(ps->gameObject());
}
