// What scripts reach of the camera effects: the picture-in-picture manager, the laser effects'
// hit point and materials, and the hit mask holder.
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/lua/Bind.h"
#include "engine/lua/ValueChecks.h"
#include "render/cameras/PIPCameras.h"
#include "render/features/AdditionalMaterials.h"
#include "render/features/LaserEffect.h"

namespace lua = engine::lua;

namespace {
// Far more renderers than one model has.
constexpr std::size_t kMaxRendererMats = 4096;

// Shared by both laser classes, which only need members of these three names and types; they need
// no common base.
template <class T>
void bindHitPoint(lua::ClassBuilder<T>& c) {
    c.property(
         "LocalHitPoint", [](const T& e) { return e.LocalHitPoint; },
         [](T& e, bool v) { e.LocalHitPoint = v; })
        .property(
            "HitPoint", [](const T& e) { return e.HitPoint; },
            [](T& e, engine::Vector3 v) {
                // All three components are checked before the assignment, so a point with, say, a
                // NaN in y never replaces the old one in part.
                for (int i = 0; i < 3; ++i) lua::requireFinite("HitPoint", v[i]);
                e.HitPoint = v;
            })
        .property(
            "BoneHitPoint", [](const T& e) { return e.BoneHitPoint.get(); },
            [](T& e, engine::Transform* t) { e.BoneHitPoint = engine::Ref<engine::Transform>(t); });
}
}  // namespace

FISH_LUA_BINDINGS(Cameras) {
    // The default stands for the last argument: StartPIP(512, 256) runs with a null background,
    // which leaves the background renderer's texture as it is.
    r.beginClass<PIPCameraManager, engine::Behaviour>("PIPCameraManager")
        .method("StartPIP", &PIPCameraManager::StartPIP,
                lua::defaults(static_cast<engine::Texture*>(nullptr)))
        .method("LoadAdditionalObject", &PIPCameraManager::LoadAdditionalObject)
        .method("StartHiddenPlay", &PIPCameraManager::StartHiddenPlay)
        .property("IsPIPActive", &PIPCameraManager::IsPIPActive)
        .property("OverlayCameraCount", &PIPCameraManager::OverlayCameraCount);
    // Kept in a variable because bindHitPoint takes the builder by reference and more entries are
    // added to it afterwards.
    auto laser = r.beginClass<LaserEffect, engine::Behaviour>("LaserEffect");
    bindHitPoint(laser);
    laser
        .field("UpdateMateral", &LaserEffect::UpdateMateral)
        // Copied on the next frame when nothing is drawn yet, else once UpdateMateral asks; nil clears.
        .property(
            "SharedMaterial", [](const LaserEffect& e) { return e.SharedMaterial.get(); },
            [](LaserEffect& e, engine::Material* m) { e.SharedMaterial = engine::Ref<engine::Material>(m); });
    r.beginValue<RendererMatData>("RendererMatData")
        .staticFunction(
            "New",
            [](engine::SkinnedMeshRenderer* renderer, engine::Material* material) {
                // Both arguments default to null, so New() gives an empty pair whose parts can be
                // set later through the properties.
                return RendererMatData{engine::Ref<engine::SkinnedMeshRenderer>(renderer),
                                       engine::Ref<engine::Material>(material)};
            },
            lua::defaults(static_cast<engine::SkinnedMeshRenderer*>(nullptr),
                          static_cast<engine::Material*>(nullptr)))
        .property(
            "renderer", [](const RendererMatData& d) { return d.renderer.get(); },
            [](RendererMatData& d, engine::SkinnedMeshRenderer* x) {
                d.renderer = engine::Ref<engine::SkinnedMeshRenderer>(x);
            })
        .property(
            "material", [](const RendererMatData& d) { return d.material.get(); },
            [](RendererMatData& d, engine::Material* m) { d.material = engine::Ref<engine::Material>(m); });
    // The `RendererMats` getter returns a copy of the list. Changing an entry of that copy does
    // not reach the component until the list is assigned back, though the copied entries still
    // refer to the same renderers and materials.
    auto custom = r.beginClass<CustomLaserEffect, engine::Behaviour>("CustomLaserEffect");
    bindHitPoint(custom);
    // Read at the next build (the first enable while playing); entries missing either part are skipped.
    custom.property(
        "RendererMats", [](const CustomLaserEffect& e) { return e.RendererMats; },
        [](CustomLaserEffect& e, std::vector<RendererMatData> mats) {
            // Checked before anything is stored, so a refused list leaves the earlier one in
            // place. Exactly 4096 entries pass; 4097 throw.
            if (mats.size() > kMaxRendererMats)
                throw std::invalid_argument("CustomLaserEffect.RendererMats: more than " +
                                            std::to_string(kMaxRendererMats) + " entries");
            // `mats` is already this setter's own copy, so it can be moved into the component.
            e.RendererMats = std::move(mats);
        });
    // The getter hands out a plain pointer while the component keeps a reference; assigning null
    // empties it.
    r.beginClass<OnHitMaskTex, engine::Behaviour>("OnHitMaskTex")
        .property(
            "maskTex", [](const OnHitMaskTex& h) { return h.maskTex.get(); },
            [](OnHitMaskTex& h, engine::Texture2D* t) { h.maskTex = engine::Ref<engine::Texture2D>(t); });
}
