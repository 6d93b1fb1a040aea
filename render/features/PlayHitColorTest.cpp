/*
 * start() searches the child renderer for the hit material, and update() then drives that
 * material's timer in a loop; without a match update() does nothing.
 */
#include "render/features/PlayHitColorTest.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

ENGINE_REGISTER_COMPONENT(PlayHitColorTest);

void PlayHitColorTest::start() {
    skinnedMeshRenderer = gameObject()->GetComponentInChildren<engine::SkinnedMeshRenderer>();
    if (engine::SkinnedMeshRenderer* r = skinnedMeshRenderer.get()) {
        engine::Debug::Log(r->name());
        for (engine::Material* m : r->materials()) {
            if (!m) continue;
            engine::Debug::Log(m->name());
            // The name must match exactly, and the last match wins.
            if (m->name() == "fish_onhit (Instance)") materialSphere = m;
        }
    }
    _updataTime = _hitColorAniTime;
}

void PlayHitColorTest::update() {
    engine::Material* m = materialSphere.get();
    if (!m) return;
    _hitColorAniTime -= engine::Time::deltaTime();
    if (_hitColorAniTime >= 0) m->SetFloat("_HitTime", _hitColorAniTime);
    // With both times at 5, a cycle lasts about ten seconds: five counting down, five resting.
    if (_hitColorAniTime < -intervalTime) _hitColorAniTime = _updataTime;
}
