/*
 * Counts enabled stage markers and lends the scene's bloom settings to an effect for as long as it
 * is enabled. The effect saves the volume's values on enable, overwrites them every frame and puts
 * them back on disable.
 */
#include "render/cameras/CameraBloom.h"

#include "engine/core/GameObject.h"

ENGINE_REGISTER_COMPONENT(CameraBloomManager);
ENGINE_REGISTER_COMPONENT(ActiveStageBloom);
ENGINE_REGISTER_COMPONENT(CameraBloomEffect);

void ActiveStageBloom::onEnable() {
    // The count is shared by all markers, so the manager hears only of the first one enabled and
    // the last one disabled.
    if (++_refcount == 1)
        if (CameraBloomManager* m = CameraBloomManager::Instance()) m->SetStageBloom(true);
}

void ActiveStageBloom::onDisable() {
    if (--_refcount == 0)
        if (CameraBloomManager* m = CameraBloomManager::Instance()) m->SetStageBloom(false);
}

void CameraBloomEffect::write(engine::Bloom& b) const {
    b.tint = Tint;
    b.threshold = Threshold;
    b.intensity = Intensity;
    b.scatter = Scatter;
    b.clamp = Clamp;
}

void CameraBloomEffect::onEnable() {
    // Drops the handle of an earlier enable first. If the volume is not found now, update() and
    // onDisable() then see no component and do nothing.
    mBloomComponent.reset();
    engine::GameObject* go = engine::GameObject::Find(kBloomVolumeName);
    auto* volume = go ? go->GetComponent<engine::Volume>() : nullptr;
    if (!volume) return;
    if (!volume->profile) volume->profile = std::make_shared<engine::VolumeProfile>();
    mBloomComponent =
        CameraVolume::Held<engine::Bloom>(volume->profile, volume->profile->Add<engine::Bloom>(false));
    engine::Bloom* b = mBloomComponent.get();
    if (!b) return;
    // Has to be taken before the override flags and values are changed below, or disabling would
    // restore the effect's own settings.
    mOriginalState = {
        b->tint.overrideState,      b->tint.value(),      b->threshold.overrideState, b->threshold.value(),
        b->intensity.overrideState, b->intensity.value(), b->scatter.overrideState,   b->scatter.value(),
        b->clamp.overrideState,     b->clamp.value()};
    for (engine::VolumeParameterBase* p : std::initializer_list<engine::VolumeParameterBase*>{
             &b->tint, &b->threshold, &b->intensity, &b->scatter, &b->clamp})
        p->overrideState = true;
    write(*b);
}

void CameraBloomEffect::update() {
    // Written again each frame, so changes to the public fields show while the effect is enabled.
    if (engine::Bloom* b = mBloomComponent.get()) write(*b);
}

void CameraBloomEffect::onDisable() {
    engine::Bloom* b = mBloomComponent.get();
    // Without a component there is nothing to restore to.
    if (!b) return;
    const OriginalState& o = mOriginalState;
    // An intensity of 1 that was not overridden, raised to 3 by this effect, returns to 1 with its
    // override off. The bloom component itself stays in the profile.
    b->tint.overrideState = o.tintOverride;
    b->threshold.overrideState = o.thresholdOverride;
    b->intensity.overrideState = o.intensityOverride;
    b->scatter.overrideState = o.scatterOverride;
    b->clamp.overrideState = o.clampOverride;
    b->tint = o.tint;
    b->threshold = o.threshold;
    b->intensity = o.intensity;
    b->scatter = o.scatter;
    b->clamp = o.clamp;
}
