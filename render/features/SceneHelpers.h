#pragma once
// Small components placed on cameras and effect objects in the scenes. Each does one thing when it
// is enabled, disabled or awakened; none runs every frame. Their authored fields load through the
// field loaders registered in SceneHelperFields.cpp.
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/render/AdditionalCameraData.h"

// Marks the camera on its object for post-processing. Enabling points the camera at the scene's one
// global volume: the camera takes layer 29 into its culling mask, blends only the volumes of its own
// object's layer, switches to the pipeline's post-processing renderer (unless `KeepCameraRenderer`),
// and the "Global Volume" object moves to that layer. So the global volume follows the camera that
// enabled the component last. Disabling turns the camera's post-processing off and moves the global
// volume back to layer 0. With `UseCustomVolume` the component leaves camera and volume alone.
// Enabling does not itself turn the camera's post-processing on: that comes from the camera's own
// settings. Added and removed by the camera stack and the picture-in-picture views.
class EnableCameraPostProcessing : public engine::Behaviour {
public:
    static constexpr int kGrabPassLayer = 29;
    static constexpr const char* kGlobalVolumeName = "Global Volume";

    EnableCameraPostProcessing() = default;
    EnableCameraPostProcessing(const EnableCameraPostProcessing& other)
        : Behaviour(other),
          UseCustomVolume(other.UseCustomVolume),
          KeepCameraRenderer(other.KeepCameraRenderer) {}
    ENGINE_CLONEABLE(EnableCameraPostProcessing)

    bool UseCustomVolume = false;
    bool KeepCameraRenderer = false;
    // The camera's additional render data, taken when enabled (empty when it has none).
    engine::Ref<engine::AdditionalCameraData> selfCamera;

    // The scene object "Global Volume", looked up whenever it is not set (or was destroyed) and then
    // kept; process-wide.
    static engine::GameObject* globalVolume();

protected:
    void onEnable() override;
    void onDisable() override;
};

// Shadows out to `Distance` with `CascadeCount` cascades while enabled; disabling sets 100 and 1,
// whatever the values were before.
class SetShadowDistance : public engine::Behaviour {
public:
    static constexpr float kDisabledDistance = 100.0f;
    static constexpr int kDisabledCascades = 1;
    ENGINE_CLONEABLE(SetShadowDistance)

    float Distance = 100.0f;
    int CascadeCount = 1;  // 1 to 4

protected:
    void onEnable() override;
    void onDisable() override;
};

// Moves its object to `WorldPosition` (world space) each time it is enabled.
class SetWorldPosition : public engine::Behaviour {
public:
    ENGINE_CLONEABLE(SetWorldPosition)
    engine::Vector3 WorldPosition{0, 0, 0};

protected:
    void onEnable() override;
};

// On waking, destroys the scene object of every particle system on its object and below, inactive
// ones included (its own object too, when that carries a particle system).
class RemoveAllParticleSystems : public engine::Behaviour {
public:
    ENGINE_CLONEABLE(RemoveAllParticleSystems)

protected:
    void awake() override;
};

// A marker for authoring tools; no behaviour at run time.
class ParticlePreviewAutoProxy : public engine::Behaviour {
public:
    ENGINE_CLONEABLE(ParticlePreviewAutoProxy)
};
