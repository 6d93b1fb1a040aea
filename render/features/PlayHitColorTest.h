#pragma once
// Replays a fish's hit flash in a loop: "_HitTime" on the fish's "fish_onhit (Instance)" material
// counts down from `_updataTime` to 0, rests `intervalTime` seconds at its last value, and starts
// again. A test aid for the hit shader; main thread only.
#include "engine/core/Behaviour.h"
#include "engine/render/Material.h"

class PlayHitColorTest : public engine::Behaviour {
public:
    engine::Ref<engine::SkinnedMeshRenderer> skinnedMeshRenderer;
    engine::Ref<engine::Material> materialSphere;
    float _hitColorAniTime = 5;
    float _updataTime = 5;
    float intervalTime = 5;
    ENGINE_CLONEABLE(PlayHitColorTest)

protected:
    void start() override;
    void update() override;
};
