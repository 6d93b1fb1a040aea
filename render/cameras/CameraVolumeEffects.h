#pragma once
// Driver components for the post-processing volume components: placed on a camera or effect
// object, a driver switches its component on while enabled, writes its public fields (which
// scripts and animations move) into the component's parameters every frame, and switches it off
// or restores it when disabled. The drivers never draw.
//
// Two ways to find the component. The switching drivers look it up: in `AffectVolume`'s profile
// when one is assigned, otherwise in the first profile, of every volume on all layers, that has
// it. The restoring drivers take a target profile (`AffectVolume`'s, made when it has none, or
// the first that has the component) and add the component there when it is missing.
// Main thread only.
#include <memory>
#include <vector>

#include "client/core/helpers/Singleton.h"
#include "engine/core/Behaviour.h"
#include "engine/render/AnimationCurve.h"
#include "engine/render/Volume.h"
#include "render/postprocessing/BlurEffects.h"
#include "render/postprocessing/ElseEffects.h"
#include "render/postprocessing/StylisedEffects.h"

namespace CameraVolume {

// A volume component held through its profile: empty once the profile or the component is gone.
template <class T>
class Held {
public:
    Held() = default;
    Held(const std::shared_ptr<engine::VolumeProfile>& profile, T* component)
        : profile_(profile), component_(component) {}
    T* get() const {
        auto p = profile_.lock();
        if (!p || !component_) return nullptr;
        for (const auto& c : p->components)
            if (c.get() == component_) return component_;
        return nullptr;
    }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    void reset() { *this = Held(); }

private:
    std::weak_ptr<engine::VolumeProfile> profile_;
    T* component_ = nullptr;
};

// Every volume that the manager holds on all layers, in its order.
std::vector<engine::Volume*> AllVolumes();

// The lookup form: the affected volume's profile only, or the first profile that has it.
template <class T>
Held<T> Lookup(engine::Volume* affect) {
    if (affect) return affect->profile ? Held<T>(affect->profile, affect->profile->TryGet<T>()) : Held<T>();
    for (engine::Volume* v : AllVolumes())
        if (v && v->profile)
            if (T* c = v->profile->TryGet<T>()) return Held<T>(v->profile, c);
    return {};
}

// The target-profile form: the component in the affected volume's profile (made when it has
// none), else in the first profile that has one; added with every override off when missing.
template <class T>
Held<T> Target(engine::Volume* affect) {
    std::shared_ptr<engine::VolumeProfile> target;
    if (affect) {
        if (!affect->profile) affect->profile = std::make_shared<engine::VolumeProfile>();
        target = affect->profile;
    } else {
        for (engine::Volume* v : AllVolumes())
            if (v && v->profile && v->profile->Has<T>()) {
                target = v->profile;
                break;
            }
    }
    if (!target) return {};
    return Held<T>(target, target->Add<T>(false));
}

}  // namespace CameraVolume

// Radial blur 3 and Kawase blur together, optionally for a limited time.
class CameraBlurEffect : public engine::Behaviour {
public:
    engine::Color MaskColor{0, 0, 0, 0};
    float RadialBlurOffset = 0.3f;  // 0..1
    int RadialBlurIteration = 1;    // 1..10
    float RadialBlurFade = 1;       // 0..1
    float KawaseBlurOffset = 3;     // 0..5
    int KawaseBlurIteration = 0;    // 0..15
    int RTDownScaling = 2;          // 1..8
    engine::Ref<engine::Volume> AffectVolume;
    // Seconds; 0 is no limit.
    float Duration = 0;

    ENGINE_CLONEABLE(CameraBlurEffect)

    CameraVolume::Held<QKPostProcessing::RadialBlur3> radialSetting;
    CameraVolume::Held<QKPostProcessing::KawaseBlur> kawaseSetting;
    float mAnimTime = 0;

protected:
    void onEnable() override;
    void update() override;
    void onDisable() override;
};

// What the two dichotomisation drivers share: the fields and the component.
class CameraColorEffectBase : public engine::Behaviour {
public:
    engine::Color Color1{0, 0, 0, 1};
    engine::Color Color2{1, 1, 1, 1};
    float Threshold = 0.5f;    // 0..1
    float Smoothness = 0.01f;  // 0..1
    engine::Ref<engine::Volume> AffectVolume;

    CameraVolume::Held<QKPostProcessing::ColorDichotomization> colorSetting;

protected:
    void onEnable() override;
    void onDisable() override;
    // The colours as given (or swapped), threshold and smoothness.
    void write(bool swapped);
};

class CameraColorEffect : public CameraColorEffectBase {
public:
    ENGINE_CLONEABLE(CameraColorEffect)

protected:
    void update() override { write(false); }
};

// Dichotomisation for `Duration` seconds, its colours swapped while the curve is below 0.
class CameraColorEffectWithAnimCurve : public CameraColorEffectBase {
public:
    // Over normalised time 0..1; none reads as 0.
    std::shared_ptr<engine::AnimationCurve> Curve;
    float Duration = 1;
    float mAnimTime = 0;

    ENGINE_CLONEABLE(CameraColorEffectWithAnimCurve)

protected:
    void onEnable() override;
    void update() override;
};

class CameraRadialBlur2Effect : public engine::Behaviour {
public:
    float BlurRadius = 0.25f;  // -1..1
    engine::Vector2 RadialCenter{0.5f, 0.5f};
    QKPostProcessing::RadialBlurQuality QualityLevel =
        QKPostProcessing::RadialBlurQuality::RadialBlur_8Tap_Balance;
    engine::Ref<engine::Volume> AffectVolume;

    CameraVolume::Held<QKPostProcessing::RadialBlur2> volumeSetting;

    ENGINE_CLONEABLE(CameraRadialBlur2Effect)

protected:
    void onEnable() override;
    void update() override;
    void onDisable() override;
};

class CameraRGSplitEffect : public engine::Behaviour {
public:
    engine::Vector2 ROffset{0.02f, 0};
    engine::Vector2 BOffset{-0.02f, 0};
    float Intensity = 1;  // 0..1
    engine::Ref<engine::Volume> AffectVolume;

    CameraVolume::Held<QKPostProcessing::RGSplit> volumeSetting;

    ENGINE_CLONEABLE(CameraRGSplitEffect)

protected:
    void onEnable() override;
    void update() override;
    void onDisable() override;
};

class CameraLensDistortionEffect : public engine::Behaviour {
public:
    struct OriginalState {
        bool active = false;
        bool enableEffectOverride = false;
        bool enableEffect = false;
        bool intensityOverride = false;
        float intensity = 0;
        bool xMultiplierOverride = false;
        float xMultiplier = 0;
        bool yMultiplierOverride = false;
        float yMultiplier = 0;
        bool centerOverride = false;
        engine::Vector2 center{0, 0};
        bool scaleOverride = false;
        float scale = 0;
    };

    float Intensity = 0;    // -1..1
    float XMultiplier = 1;  // 0..1
    float YMultiplier = 1;  // 0..1
    engine::Vector2 Center{0.5f, 0.5f};
    float Scale = 1;  // 0.01..5
    engine::Ref<engine::Volume> AffectVolume;

    CameraVolume::Held<QKPostProcessing::QKLensDistortion> m_LensDistortion;
    OriginalState m_OriginalState;
    bool m_HasOriginalState = false;

    ENGINE_CLONEABLE(CameraLensDistortionEffect)

protected:
    void onEnable() override;
    void update() override;
    void onDisable() override;

private:
    void write(QKPostProcessing::QKLensDistortion& c) const;
};

class CameraQKFilmGrainEffect : public engine::Behaviour {
public:
    struct OriginalState {
        bool active = false;
        bool enableEffectOverride = false;
        bool enableEffect = false;
        bool typeOverride = false;
        QKPostProcessing::FilmGrainLookup type{};
        bool intensityOverride = false;
        float intensity = 0;
        bool responseOverride = false;
        float response = 0;
        bool textureOverride = false;
        engine::Ref<engine::Texture> texture;
    };

    QKPostProcessing::FilmGrainLookup Type = QKPostProcessing::FilmGrainLookup::Thin1;
    float Intensity = 1;    // 0..1
    float Response = 0.8f;  // 0..1
    engine::Ref<engine::Texture> Texture;
    engine::Ref<engine::Volume> AffectVolume;

    CameraVolume::Held<QKPostProcessing::QKFilmGrain> mFilmGrainComponent;
    OriginalState mOriginalState;

    ENGINE_CLONEABLE(CameraQKFilmGrainEffect)

protected:
    void onEnable() override;
    void update() override;
    void onDisable() override;

private:
    void write(QKPostProcessing::QKFilmGrain& c) const;
};

// Chromatic-aberration timing: the registry keeps the latest effect and counts its delay.
class CameraChromaticAberration : public engine::Behaviour {
public:
    bool intensity = true;
    float intensityMax = 1;
    float delayTime = 10;
    float durationTime = 1;
    std::shared_ptr<engine::AnimationCurve> curve;
    float delayCounting = 0;
    bool oldIntensity = true;
    float oldIntensityMax = 1;
    float oldDelayTime = 10;
    float oldDurationTime = 1;

    // Adds the frame time to delayCounting.
    void UpdateIntensityValue();
    void CloseIntensity() {}
    // After its settings were edited: the curve ends at (durationTime, intensityMax).
    void OnValidate();

    ENGINE_CLONEABLE(CameraChromaticAberration)

protected:
    void onDisable() override;
};

class CameraChromaticAberrationMgr : public ROZazuvi::MonoSingleton<CameraChromaticAberrationMgr> {
public:
    // Holds at most one entry: the latest added.
    std::vector<engine::Ref<CameraChromaticAberration>> effects;
    bool isOperation = true;

    void AddCameraVolumeEffect(CameraChromaticAberration* effect);
    void RemoveCameraVolumeEffect(CameraChromaticAberration* effect);

    ENGINE_CLONEABLE(CameraChromaticAberrationMgr)

protected:
    void update() override;
};
