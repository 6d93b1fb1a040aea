// What scripts reach of the camera effects: the picture-in-picture manager, the laser effects'
// hit point and material, and the hit mask holder.
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/lua/Bind.h"
#include "engine/lua/ValueChecks.h"
#include "render/cameras/PIPCameras.h"
#include "render/features/AdditionalMaterials.h"
#include "render/features/LaserEffect.h"

namespace lua = engine::lua;

namespace {
template <class T>
void bindHitPoint(lua::ClassBuilder<T>& c) {
    c.property(
         "LocalHitPoint", [](const T& e) { return e.LocalHitPoint; },
         [](T& e, bool v) { e.LocalHitPoint = v; })
        .property(
            "HitPoint", [](const T& e) { return e.HitPoint; },
            [](T& e, engine::Vector3 v) {
                for (int i = 0; i < 3; ++i) lua::requireFinite("HitPoint", v[i]);
                e.HitPoint = v;
            })
        .property(
            "BoneHitPoint", [](const T& e) { return e.BoneHitPoint.get(); },
            [](T& e, engine::Transform* t) { e.BoneHitPoint = engine::Ref<engine::Transform>(t); });
}
}  // namespace

FISH_LUA_BINDINGS(Cameras) {
    r.beginClass<PIPCameraManager, engine::Behaviour>("PIPCameraManager")
        .method("StartPIP", &PIPCameraManager::StartPIP,
                lua::defaults(static_cast<engine::Texture*>(nullptr)))
        .method("LoadAdditionalObject", &PIPCameraManager::LoadAdditionalObject)
        .method("StartHiddenPlay", &PIPCameraManager::StartHiddenPlay)
        .property("IsPIPActive", &PIPCameraManager::IsPIPActive)
        .property("OverlayCameraCount", &PIPCameraManager::OverlayCameraCount);
    auto laser = r.beginClass<LaserEffect, engine::Behaviour>("LaserEffect");
    bindHitPoint(laser);
    laser.field("UpdateMateral", &LaserEffect::UpdateMateral);
    auto custom = r.beginClass<CustomLaserEffect, engine::Behaviour>("CustomLaserEffect");
    bindHitPoint(custom);
    r.beginClass<OnHitMaskTex, engine::Behaviour>("OnHitMaskTex")
        .property(
            "maskTex", [](const OnHitMaskTex& h) { return h.maskTex.get(); },
            [](OnHitMaskTex& h, engine::Texture2D* t) { h.maskTex = engine::Ref<engine::Texture2D>(t); });
}
