/*
 * Copies the fields of camera driver components into post-processing components found in volume
 * profiles. A driver looks its component up when enabled, keeps a handle to it and writes through
 * that handle when it yields something. Release comes in two kinds: the blur, two-colour and
 * channel-split drivers clear `active`, while lens distortion and film grain record flags and
 * values first and write them back. Chromatic aberration works differently: a manager holds the
 * current effect and advances its time counter.
 */
#include "render/cameras/CameraVolumeEffects.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

ENGINE_REGISTER_COMPONENT(CameraBlurEffect);
ENGINE_REGISTER_COMPONENT(CameraColorEffect);
ENGINE_REGISTER_COMPONENT(CameraColorEffectWithAnimCurve);
ENGINE_REGISTER_COMPONENT(CameraRadialBlur2Effect);
ENGINE_REGISTER_COMPONENT(CameraRGSplitEffect);
ENGINE_REGISTER_COMPONENT(CameraLensDistortionEffect);
ENGINE_REGISTER_COMPONENT(CameraQKFilmGrainEffect);
ENGINE_REGISTER_COMPONENT(CameraChromaticAberration);
ENGINE_REGISTER_COMPONENT(CameraChromaticAberrationMgr);

namespace CameraVolume {

std::vector<engine::Volume*> AllVolumes() {
    return engine::Volume::GetVolumes(~0);
}

}  // namespace CameraVolume

namespace {
// The switching drivers' take-over: on, enabled, every value counting.
void switchOn(QKPostProcessing::VolumeSetting& c) {
    c.active = true;
    c.enableEffect = true;
    c.SetAllOverridesTo(true);
}
}  // namespace

// ---- blur

void CameraBlurEffect::onEnable() {
    engine::Volume* affect = AffectVolume.get();
    if (affect) {
        radialSetting = CameraVolume::Lookup<QKPostProcessing::RadialBlur3>(affect);
        kawaseSetting = CameraVolume::Lookup<QKPostProcessing::KawaseBlur>(affect);
    } else {
        // Cleared first, so that a search that meets no profile does not leave handles from an
        // earlier enable.
        radialSetting.reset();
        kawaseSetting.reset();
        // The first profile with both; without one, what the last profile examined holds.
        for (engine::Volume* v : CameraVolume::AllVolumes()) {
            if (!v || !v->profile) continue;
            auto* radial = v->profile->TryGet<QKPostProcessing::RadialBlur3>();
            auto* kawase = v->profile->TryGet<QKPostProcessing::KawaseBlur>();
            // Both handles are replaced on each pass, so they come from the same profile. With one
            // profile holding the radial blur, a second holding both and a third holding none, the
            // loop stops at the second; without that second one, both handles end up empty.
            radialSetting = CameraVolume::Held<QKPostProcessing::RadialBlur3>(v->profile, radial);
            kawaseSetting = CameraVolume::Held<QKPostProcessing::KawaseBlur>(v->profile, kawase);
            if (radial && kawase) break;
        }
    }
    // Raises `active` alone; unlike switchOn, it leaves enableEffect and the override flags as the
    // profile has them.
    if (auto* r = radialSetting.get()) r->active = true;
    if (auto* k = kawaseSetting.get()) k->active = true;
    if (!radialSetting) {
        engine::Debug::LogWarning("RadialBlur3 setting not found.");
        if (!kawaseSetting) engine::Debug::LogWarning("RadialBlur3 and KawaseBlur setting not found.");
    }
    // Restarts the run, so enabling again plays the full Duration.
    mAnimTime = 0;
}

void CameraBlurEffect::update() {
    auto* radial = radialSetting.get();
    auto* kawase = kawaseSetting.get();
    // A Duration of 0 or less means no time limit. The test inside is strict: with a Duration of 2
    // the blur still runs at exactly 2 seconds and stops on the first update past it. Later
    // updates return here as well, until onEnable resets the timer.
    if (Duration > 0) {
        mAnimTime += engine::Time::deltaTime();
        if (mAnimTime > Duration) {
            if (radial) radial->active = false;
            if (kawase) kawase->active = false;
            return;
        }
    }
    // Settings are written when both blurs were found; the time limit above treats them separately
    // and also works with one.
    if (!radial || !kawase) return;
    // The offset below is shared out over the iterations: 0.6 with 3 iterations gives a radius of
    // 0.2, and 0.6 with a count of 0 stays 0.6.
    radial->MaskColor = MaskColor;
    // An iteration count below its range's 1 divides as 1: no infinite or undefined radius.
    radial->BlurRadius = RadialBlurOffset / static_cast<float>(std::max(RadialBlurIteration, 1));
    // Gets the count as authored, without the lower limit of 1 used for the division.
    radial->Iteration = RadialBlurIteration;
    radial->BlurFade = RadialBlurFade;
    // Decided anew on each update, so raising the count from 0 during the run switches this blur
    // back on.
    kawase->active = KawaseBlurIteration > 0;
    kawase->RTDownScaling = RTDownScaling;
    kawase->BlurRadius = KawaseBlurOffset;
    kawase->Iteration = KawaseBlurIteration;
}

void CameraBlurEffect::onDisable() {
    auto* radial = radialSetting.get();
    auto* kawase = kawaseSetting.get();
    if (!radial || !kawase) return;
    radial->active = false;
    kawase->active = false;
}

// ---- dichotomisation

void CameraColorEffectBase::onEnable() {
    colorSetting = CameraVolume::Lookup<QKPostProcessing::ColorDichotomization>(AffectVolume.get());
    if (auto* c = colorSetting.get()) switchOn(*c);
}

void CameraColorEffectBase::onDisable() {
    if (auto* c = colorSetting.get()) c->active = false;
}

// Swapping exchanges the two colours; threshold and smoothness are the same either way.
void CameraColorEffectBase::write(bool swapped) {
    auto* c = colorSetting.get();
    if (!c) return;
    c->color1 = swapped ? Color2 : Color1;
    c->color2 = swapped ? Color1 : Color2;
    c->threshold = Threshold;
    c->smoothness = Smoothness;
}

void CameraColorEffectWithAnimCurve::onEnable() {
    // The base call switches the component on again, which undoes the `active = false` left by a
    // finished run.
    CameraColorEffectBase::onEnable();
    mAnimTime = 0;
}

void CameraColorEffectWithAnimCurve::update() {
    mAnimTime += engine::Time::deltaTime();
    auto* c = colorSetting.get();
    if (!c) return;
    // Tested before the division below, so with a positive Duration the curve is not asked for a
    // position beyond 1, and a Duration of 0 ends the effect as soon as any time has passed.
    if (mAnimTime > Duration) {
        c->active = false;
        return;
    }
    // The curve is read over the elapsed share of the run: 0.5 seconds into a Duration of 2 asks
    // for 0.25. Without a curve the value is 0, which leaves the colours unswapped.
    const float value = Curve ? Curve->Evaluate(mAnimTime / Duration) : 0.0f;
    // Just the sign counts: -0.2 swaps the colours, while 0 and 0.7 do not.
    write(value < 0);
}

// ---- radial blur 2

void CameraRadialBlur2Effect::onEnable() {
    volumeSetting = CameraVolume::Lookup<QKPostProcessing::RadialBlur2>(AffectVolume.get());
    if (auto* c = volumeSetting.get()) switchOn(*c);
}

// Repeats the lookup on each update while no component is held, so one that becomes available
// after enabling is still picked up.
void CameraRadialBlur2Effect::update() {
    // A component found late is written but not switched on.
    if (!volumeSetting)
        volumeSetting = CameraVolume::Lookup<QKPostProcessing::RadialBlur2>(AffectVolume.get());
    auto* c = volumeSetting.get();
    if (!c) return;
    c->BlurRadius = BlurRadius;
    c->RadialCenterX = RadialCenter.x;
    c->RadialCenterY = RadialCenter.y;
    c->QualityLevel = QualityLevel;
}

void CameraRadialBlur2Effect::onDisable() {
    if (auto* c = volumeSetting.get()) c->active = false;
}

// ---- channel split

void CameraRGSplitEffect::onEnable() {
    volumeSetting = CameraVolume::Lookup<QKPostProcessing::RGSplit>(AffectVolume.get());
    if (auto* c = volumeSetting.get()) switchOn(*c);
}

void CameraRGSplitEffect::update() {
    auto* c = volumeSetting.get();
    if (!c) return;
    // Packs both offsets into one vector, ROffset in x and y, BOffset in z and w: (0.1, 0) and
    // (-0.1, 0) give (0.1, 0, -0.1, 0).
    c->rbAmplitude = engine::Vector4(ROffset.x, ROffset.y, BOffset.x, BOffset.y);
    c->intensity = Intensity;
}

void CameraRGSplitEffect::onDisable() {
    if (auto* c = volumeSetting.get()) c->active = false;
}

// ---- lens distortion

void CameraLensDistortionEffect::write(QKPostProcessing::QKLensDistortion& c) const {
    c.intensity = Intensity;
    c.xMultiplier = XMultiplier;
    c.yMultiplier = YMultiplier;
    c.center = Center;
    c.scale = Scale;
}

void CameraLensDistortionEffect::onEnable() {
    m_LensDistortion = CameraVolume::Target<QKPostProcessing::QKLensDistortion>(AffectVolume.get());
    auto* c = m_LensDistortion.get();
    if (!c) return;
    // Taken before the component is touched, since onDisable can restore just what is recorded
    // here. The braces fill OriginalState by position, so the order matters.
    m_OriginalState = {c->active,
                       c->enableEffect.overrideState,
                       c->enableEffect.value(),
                       c->intensity.overrideState,
                       c->intensity.value(),
                       c->xMultiplier.overrideState,
                       c->xMultiplier.value(),
                       c->yMultiplier.overrideState,
                       c->yMultiplier.value(),
                       c->center.overrideState,
                       c->center.value(),
                       c->scale.overrideState,
                       c->scale.value()};
    m_HasOriginalState = true;
    c->active = true;
    c->enableEffect.Override(true);
    // The flags are raised once, on enable; update then writes values through write().
    for (engine::VolumeParameterBase* p : std::initializer_list<engine::VolumeParameterBase*>{
             &c->intensity, &c->xMultiplier, &c->yMultiplier, &c->center, &c->scale})
        p->overrideState = true;
    write(*c);
}

void CameraLensDistortionEffect::update() {
    if (auto* c = m_LensDistortion.get()) write(*c);
}

void CameraLensDistortionEffect::onDisable() {
    auto* c = m_LensDistortion.get();
    if (!c || !m_HasOriginalState) return;
    const OriginalState& o = m_OriginalState;
    c->active = o.active;
    c->enableEffect.overrideState = o.enableEffectOverride;
    c->enableEffect = o.enableEffect;
    c->intensity.overrideState = o.intensityOverride;
    c->intensity = o.intensity;
    c->xMultiplier.overrideState = o.xMultiplierOverride;
    c->xMultiplier = o.xMultiplier;
    c->yMultiplier.overrideState = o.yMultiplierOverride;
    c->yMultiplier = o.yMultiplier;
    c->center.overrideState = o.centerOverride;
    c->center = o.center;
    c->scale.overrideState = o.scaleOverride;
    c->scale = o.scale;
    // Flag and handle are cleared together, so a repeated disable or a late update finds nothing
    // to write, and the next onEnable records afresh.
    m_HasOriginalState = false;
    m_LensDistortion.reset();
}

// ---- film grain

void CameraQKFilmGrainEffect::write(QKPostProcessing::QKFilmGrain& c) const {
    c.type = Type;
    c.intensity = Intensity;
    c.response = Response;
    c.texture = Texture.get();
}

void CameraQKFilmGrainEffect::onEnable() {
    mFilmGrainComponent = CameraVolume::Target<QKPostProcessing::QKFilmGrain>(AffectVolume.get());
    auto* c = mFilmGrainComponent.get();
    if (!c) return;
    // The texture parameter is assigned from a plain pointer, so its old value is wrapped in a Ref
    // for the record and unwrapped with get() in onDisable.
    mOriginalState = {c->active,
                      c->enableEffect.overrideState,
                      c->enableEffect.value(),
                      c->type.overrideState,
                      c->type.value(),
                      c->intensity.overrideState,
                      c->intensity.value(),
                      c->response.overrideState,
                      c->response.value(),
                      c->texture.overrideState,
                      engine::Ref<engine::Texture>(c->texture.value())};
    c->active = true;
    c->enableEffect.Override(true);
    for (engine::VolumeParameterBase* p : std::initializer_list<engine::VolumeParameterBase*>{
             &c->type, &c->intensity, &c->response, &c->texture})
        p->overrideState = true;
    write(*c);
}

void CameraQKFilmGrainEffect::update() {
    if (auto* c = mFilmGrainComponent.get()) write(*c);
}

void CameraQKFilmGrainEffect::onDisable() {
    auto* c = mFilmGrainComponent.get();
    // No separate flag is needed here: onEnable either gets a component and fills mOriginalState
    // in the same call, or leaves the handle empty.
    if (!c) return;
    const OriginalState& o = mOriginalState;
    c->active = o.active;
    c->enableEffect.overrideState = o.enableEffectOverride;
    c->enableEffect = o.enableEffect;
    c->type.overrideState = o.typeOverride;
    c->type = o.type;
    c->intensity.overrideState = o.intensityOverride;
    c->intensity = o.intensity;
    c->response.overrideState = o.responseOverride;
    c->response = o.response;
    c->texture.overrideState = o.textureOverride;
    c->texture = o.texture.get();
}

// ---- chromatic aberration

void CameraChromaticAberration::UpdateIntensityValue() {
    delayCounting += engine::Time::deltaTime();
}

void CameraChromaticAberration::OnValidate() {
    // Nothing happens until one of the four inputs differs from the last call, so hand edits to
    // the end of the curve last until then.
    if (intensity == oldIntensity && intensityMax == oldIntensityMax && delayTime == oldDelayTime &&
        durationTime == oldDurationTime)
        return;
    // A missing or empty curve becomes a two-key rise: durationTime 2 and intensityMax 0.8 give
    // (0, 0) and (2, 0.8).
    if (!curve) {
        curve = std::make_shared<engine::AnimationCurve>(
            std::vector<engine::Keyframe>{{0, 0}, {durationTime, intensityMax}});
    } else if (curve->length() == 0) {
        curve->setKeys({{0, 0}, {durationTime, intensityMax}});
    } else {
        // `keys` is a copy, so the change reaches the curve through setKeys, and with it everyone
        // who shares that curve. Earlier keys are passed back unchanged: with the same inputs (0,
        // 0), (1, 0.5), (3, 1) are handed back as (0, 0), (1, 0.5), (2, 0.8).
        auto keys = curve->keys();
        keys.back().time = durationTime;
        keys.back().value = intensityMax;
        curve->setKeys(std::move(keys));
    }
    oldIntensity = intensity;
    oldIntensityMax = intensityMax;
    oldDelayTime = delayTime;
    oldDurationTime = durationTime;
}

void CameraChromaticAberration::onDisable() {
    // The test covers a disable at a time when there is no manager.
    if (auto* mgr = CameraChromaticAberrationMgr::Instance()) mgr->RemoveCameraVolumeEffect(this);
}

// The newest effect takes the place of the one before, so starting empty, adding A and then B
// leaves just B. isOperation is down during the change, and update does nothing while it is.
void CameraChromaticAberrationMgr::AddCameraVolumeEffect(CameraChromaticAberration* effect) {
    isOperation = false;
    if (!effects.empty()) effects.erase(effects.begin());
    effects.emplace_back(effect);
    isOperation = true;
}

void CameraChromaticAberrationMgr::RemoveCameraVolumeEffect(CameraChromaticAberration* effect) {
    // An effect that has already been replaced is not at the front: with B added after A,
    // disabling A leaves B running.
    if (effects.empty() || effects.front().get() != effect) return;
    isOperation = false;
    effects.erase(effects.begin());
    isOperation = true;
}

void CameraChromaticAberrationMgr::update() {
    if (!isOperation || effects.empty()) return;
    // The entry may yield no effect, so it is tested before use.
    if (CameraChromaticAberration* e = effects.front().get()) e->UpdateIntensityValue();
}
