// What scripts see of the fish animations: the manager singleton and its operations, and the
// layer numbers of asset records.
#include "client/core/lua/SingletonBindings.h"
#include "engine/lua/Bind.h"
#include "engine/lua/PathText.h"
#include "game/fishanim/AnimManager.h"

namespace lua = engine::lua;
using Fishing::FishAnim::AnimLayerType;
using Fishing::FishAnim::AnimManager;

// Everything is bound at the C++ signatures of the shown member pointers and lambdas, so adding or
// reordering a parameter in AnimManager also changes what scripts must pass. Script names are
// plain strings, separate from the C++ names, so renaming a method leaves its string here to be
// kept as it is.
FISH_LUA_BINDINGS(FishAnim) {
    // Methods chain on what bindComponentSingleton returns for the class builder. LoadAnim,
    // Preload and EarlyLoad go through lambdas that take the animation id as PathText. LoadAnim's
    // last three arguments have defaults, an empty table, an empty function and false, so a call
    // with just uid and animId is enough.
    ROZazuvi::bindComponentSingleton(r.beginClass<AnimManager, engine::Behaviour>("AnimManager"))
        .method(
            "LoadAnim",
            [](AnimManager& m, const std::string& uid, const lua::PathText& animId, lua::LuaTable lt,
               lua::LuaFunction onCompleted,
               bool isAsync) { m.LoadAnim(uid, animId, std::move(lt), std::move(onCompleted), isAsync); },
            lua::defaults(lua::LuaTable(), lua::LuaFunction(), false))
        .method("RunDirector", &AnimManager::RunDirector)
        .method("StopAnim", &AnimManager::StopAnim)
        .method("StopAllAnim", &AnimManager::StopAllAnim)
        .method("Preload", [](AnimManager& m, const lua::PathText& animId) { m.Preload(animId); })
        .method("ReleasePreload", &AnimManager::ReleasePreload)
        .method("ReleaseAllPreload", &AnimManager::ReleaseAllPreload)
        .method("EarlyLoad", [](AnimManager& m, const lua::PathText& animId) { m.EarlyLoad(animId); })
        .method("SetNodeIndex", &AnimManager::SetNodeIndex)
        .method("SetAssetGameLayer", &AnimManager::SetAssetGameLayer)
        .method("SetDataValueInt", &AnimManager::SetDataValueInt)
        .method("SetDataValueBool", &AnimManager::SetDataValueBool)
        .method("SetDataValueString", &AnimManager::SetDataValueString)
        .method("SetDataValueFloat3", &AnimManager::SetDataValueFloat3)
        .method("SetDataValueIntList", &AnimManager::SetDataValueIntList)
        .method("GetAsset", &AnimManager::GetAsset);

    // The enumerators are cast to int, so scripts get plain numbers. The list is written by hand:
    // a new layer stays invisible to scripts until it gets a line here.
    r.beginClass<AnimLayerType>("AnimLayerType")
        .constant("COMMON", static_cast<int>(AnimLayerType::COMMON))
        .constant("DEAD", static_cast<int>(AnimLayerType::DEAD))
        .constant("SKILL", static_cast<int>(AnimLayerType::SKILL))
        .constant("ABOVEUI", static_cast<int>(AnimLayerType::ABOVEUI))
        .constant("UIBATTLE", static_cast<int>(AnimLayerType::UIBATTLE))
        .constant("ORTHOGONAL", static_cast<int>(AnimLayerType::ORTHOGONAL));
}
