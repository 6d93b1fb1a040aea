#pragma once
// Stage bloom. `ActiveStageBloom` marks glowing stages: while one marker is enabled the stage
// counts as a bloom stage. `CameraBloomEffect` drives the engine's bloom settings on the volume
// of the scene object "Bloom Volume" while enabled, and restores them when disabled.
// Main thread only.
#include "client/core/helpers/Singleton.h"
#include "engine/core/Behaviour.h"
#include "engine/render/Volume.h"
#include "render/cameras/CameraVolumeEffects.h"

class CameraBloomManager : public ROZazuvi::MonoSingleton<CameraBloomManager> {
public:
    // Neither switch has a visible effect.
    void SetStageBloom(bool enable) { (void)enable; }
    void SetUIBackgroundBloom(bool enable) { (void)enable; }

    ENGINE_CLONEABLE(CameraBloomManager)
};

class ActiveStageBloom : public engine::Behaviour {
public:
    // At least one marker is enabled.
    static bool IsActive() { return _refcount > 0; }
    static int refcount() { return _refcount; }

    ENGINE_CLONEABLE(ActiveStageBloom)

protected:
    void onEnable() override;
    void onDisable() override;

private:
    static inline int _refcount = 0;
};

class CameraBloomEffect : public engine::Behaviour {
public:
    static constexpr const char* kBloomVolumeName = "Bloom Volume";

    struct OriginalState {
        bool tintOverride = false;
        engine::Color tint{0, 0, 0, 0};
        bool thresholdOverride = false;
        float threshold = 0;
        bool intensityOverride = false;
        float intensity = 0;
        bool scatterOverride = false;
        float scatter = 0;
        bool clampOverride = false;
        float clamp = 0;
    };

    engine::Color Tint{1, 1, 1, 1};
    float Threshold = 1;
    float Intensity = 3;
    float Scatter = 0.7f;  // 0..1
    float Clamp = 2;

    CameraVolume::Held<engine::Bloom> mBloomComponent;
    OriginalState mOriginalState;

    ENGINE_CLONEABLE(CameraBloomEffect)

protected:
    void onEnable() override;
    void update() override;
    void onDisable() override;

private:
    void write(engine::Bloom& b) const;
};
