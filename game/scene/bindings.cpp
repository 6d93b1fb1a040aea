// What scripts see of the fishing battle: the registry, the fish and bullets it hands out, the hit
// circle of the area queries, and the interface element a bullet is shown in.
#include "engine/core/Transform.h"
#include "engine/lua/Bind.h"
#include "engine/render/Camera.h"
#include "engine/ui/UIToolkit.h"
#include "game/scene/Bullet.h"
#include "game/scene/Collision.h"
#include "game/scene/Fish.h"
#include "game/scene/FishingSceneManager.h"

namespace lua = engine::lua;
using Fishing::Bullet;
using Fishing::Fish;
using Fishing::FishingSceneManager;
using Fishing::ScriptTable;
using Fishing::Collision::Circle;

FISH_LUA_BINDINGS(Scene) {
    r.beginValue<Circle>("Circle")
        .staticFunction("New",
                        [](engine::Vector2 center, float radius) {
                            return Circle{center, radius};
                        })
        .field("center", &Circle::center)
        .field("radius", &Circle::radius);

    r.beginClass<FishingSceneManager, engine::Behaviour>("FishingSceneManager")
        .staticProperty("Instance", [] { return FishingSceneManager::Instance(); })
        .staticFunction("ReleaseInstance", [] { FishingSceneManager::ReleaseInstance(); })
        .property("WorldToStage", &FishingSceneManager::WorldToStage)
        .property("ScreenSize", &FishingSceneManager::ScreenSize)
        .property("FishCount", &FishingSceneManager::FishCount)
        .method("ToggleCollisionBoxes", &FishingSceneManager::ToggleCollisionBoxes)
        .method("GetStagePos", &FishingSceneManager::GetStagePos,
                lua::defaults(static_cast<engine::Camera*>(nullptr)))
        .method("StageToWorld", &FishingSceneManager::StageToWorld)
        .method("Reset", &FishingSceneManager::Reset)
        .method("AddFish", &FishingSceneManager::AddFish)
        .method("RemoveFish", &FishingSceneManager::RemoveFish)
        .method("RemoveAll", &FishingSceneManager::RemoveAll)
        .method("AddBullet", &FishingSceneManager::AddBullet)
        .method("RemoveBullet", &FishingSceneManager::RemoveBullet)
        .method("GetTouchedFish", &FishingSceneManager::GetTouchedFish)
        .method("GetFishInArea", [](FishingSceneManager& m, float x, float y,
                                    float radius) { return m.GetFishInArea(x, y, radius); })
        .method("GetFishInArea", [](FishingSceneManager& m, const Circle& c) { return m.GetFishInArea(c); })
        .method("GetBestFishIdInArea", [](FishingSceneManager& m, float x, float y,
                                          float radius) { return m.GetBestFishIdInArea(x, y, radius); })
        .method("GetBestFishIdInArea",
                [](FishingSceneManager& m, const Circle& c) { return m.GetBestFishIdInArea(c); });

    r.beginClass<Fish>("Fish")
        // Out parameters come back as results: x, y and the depth (a two-value read takes the first two).
        .method("GetCurrPos", [](const Fish& f, float& x, float& y, float& z) { f.GetCurrPos(x, y, z); })
        .method("CreateCollider", [](Fish& f, engine::Transform* target, const std::string& bones,
                                     const ScriptTable& params) { f.CreateCollider(target, bones, params); })
        .method("CreateCollider",
                [](Fish& f, float x, float y, float w, float h) { f.CreateCollider(x, y, w, h); })
        .method("RemoveCollider", &Fish::RemoveCollider)
        .method("GetWorldLockCenterPos", &Fish::GetWorldLockCenterPos)
        .method("GetLogicLockCenterPos", &Fish::GetLogicLockCenterPos)
        .method("TryGetLogicLockCenterPos", &Fish::TryGetLogicLockCenterPos)
        .method("SetMoveSpeedRate", &Fish::SetMoveSpeedRate)
        .method("SetCanMove", &Fish::SetCanMove)
        .method("SetPaused", &Fish::SetPaused)
        .method("SetMovementStateStr", &Fish::SetMovementStateStr)
        .method("SetSeaeelKill", &Fish::SetSeaeelKill)
        .method("SetInEntryState", &Fish::SetInEntryState)
        .method("SetMarsSkillDead", &Fish::SetMarsSkillDead)
        .method("SetFishModelReady", &Fish::SetFishModelReady)
        .method("SetNeedsLuaUpdate", &Fish::SetNeedsLuaUpdate)
        .property("Disposed", &Fish::Disposed)
        .property("Mirror", &Fish::Mirror, &Fish::SetMirror);

    r.beginClass<Bullet>("Bullet")
        .constructor<>()
        .method("Init", &Bullet::Init)
        .method("SetLoader", &Bullet::SetLoader)
        .property("Disposed", &Bullet::Disposed);
}
