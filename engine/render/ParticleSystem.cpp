/*
 * Holds the play state, the sprite slots and the factories for curve settings. Play and Stop only
 * change flags and counters, through a helper that runs one function on a single system or on all
 * those found from its object down.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(ParticleSystem);
ENGINE_REGISTER_COMPONENT(ParticleSystemRenderer);

namespace {
template <class F>
void eachSystem(ParticleSystem& ps, bool withChildren, F fn) {
    if (!withChildren) {
        fn(ps);
        return;
    }
    GameObject* go = ps.gameObject();
    // Without an object there is no hierarchy to search, so the system acts on itself alone.
    if (!go) {
        fn(ps);
        return;
    }
    // The system itself is reached through the search; a separate call for it would count a play
    // request twice.
    for (ParticleSystem* p : go->GetComponentsInChildren<ParticleSystem>(true)) fn(*p);
}
}  // namespace

void ParticleSystem::Play(bool withChildren) {
    eachSystem(*this, withChildren, [](ParticleSystem& p) {
        p.playing_ = true;
        ++p.playCount_;
    });
}

void ParticleSystem::Stop(bool withChildren) {
    eachSystem(*this, withChildren, [](ParticleSystem& p) { p.playing_ = false; });
}

Sprite* ParticleSystem::TextureSheetAnimationModule::GetSprite(int index) const {
    // The index is checked while still signed, since a negative one would become huge in the cast.
    return index >= 0 && index < spriteCount() ? sprites[static_cast<std::size_t>(index)].get() : nullptr;
}

void ParticleSystem::TextureSheetAnimationModule::SetSprite(int index, Sprite* sprite) {
    // Replaces a sprite in an existing slot and does not grow the list; AddSprite makes slots.
    if (index >= 0 && index < spriteCount()) sprites[static_cast<std::size_t>(index)] = Ref<Sprite>(sprite);
}

void ParticleSystem::TextureSheetAnimationModule::AddSprite(Sprite* sprite) {
    sprites.emplace_back(sprite);
}

MinMaxCurve MinMaxCurve::TwoConstants(float min, float max) {
    // Fields that the mode does not use keep their defaults, so here `constant` stays 0 and
    // readers must look at the mode first.
    MinMaxCurve c;
    c.mode = ParticleSystemCurveMode::TwoConstants;
    c.constantMin = min;
    c.constantMax = max;
    return c;
}

MinMaxCurve MinMaxCurve::Curve(float multiplier, AnimationCurve curve) {
    MinMaxCurve c;
    c.mode = ParticleSystemCurveMode::Curve;
    c.curveMultiplier = multiplier;
    c.curveMax = std::move(curve);
    return c;
}

MinMaxCurve MinMaxCurve::TwoCurves(float multiplier, AnimationCurve min, AnimationCurve max) {
    MinMaxCurve c;
    c.mode = ParticleSystemCurveMode::TwoCurves;
    c.curveMultiplier = multiplier;
    c.curveMin = std::move(min);
    c.curveMax = std::move(max);
    return c;
}

}  // namespace engine
