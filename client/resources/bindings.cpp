// What scripts see of the resource layer: the build switches, the material helper, the object
// lists set up with a scene, resource loading and scene loading.
#include <optional>

#include "client/core/app/PackageDef.h"
#include "client/core/log/DIDid.h"
#include "client/core/lua/SingletonBindings.h"
#include "client/resources/MaterialHelper.h"
#include "client/resources/QKRefObjects.h"
#include "client/resources/ResourceManager.h"
#include "client/resources/SceneLoadManager.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/Assets.h"
#include "engine/lua/Bind.h"
#include "engine/lua/PathText.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Shader.h"

using engine::lua::LuaFunction;
using engine::lua::LuaTable;
using engine::lua::PathText;
using ROZazuvi::MaterialHelper;
using ROZazuvi::PackageDef;
using ROZazuvi::QKRefObjects;
using ROZazuvi::ResourceManager;
using ROZazuvi::SceneLoadManager;

namespace {
// A script's completion function as the scene manager's callback; what it raises is logged.
SceneLoadManager::CompleteCallback sceneCallback(LuaFunction fn) {
    // An invalid function becomes an empty std::function instead of a wrapper, so the manager can
    // tell that no callback was given.
    if (!fn.valid()) return {};
    // The closure holds its own copy of the function handle, because a scene load ends in a later
    // step than the script call that started it.
    return [fn](const std::string& name) {
        try {
            // The call is made from inside the manager's work, so an exception that got out here
            // would cut that work short instead of reaching the script that asked for it.
            fn.Call(name);
        } catch (...) {
            ROZazuvi::DIDid::Exception(std::current_exception());
        }
    };
}
}  // namespace

// Lambdas stand in where a C++ signature does not fit a script call: they take PathText for paths,
// turn absent optionals into empty text and drop results. The values in defaults() belong to the
// trailing parameters. AddFGUIPackage is registered twice under one name, once for a bundle and
// once for a path, so the argument's type decides which one runs.
FISH_LUA_BINDINGS(Resources) {
    // Switches and the version texts read and write; the names and the branch read only. A change
    // reaches only the readers that run after it. ApplicationIdentifier is not for scripts.
    r.beginClass<PackageDef>("PackageDef")
        .staticVariable("LuaEnc", &PackageDef::LuaEnc)
        .staticVariable("ResEnc", &PackageDef::ResEnc)
        .staticVariable("DebugEnabled", &PackageDef::DebugEnabled)
        .staticVariable("QuickRelease", &PackageDef::QuickRelease)
        .staticVariable("EnableDebug", &PackageDef::EnableDebug)
        .staticVariable("PCHotUpdate", &PackageDef::PCHotUpdate)
        .staticVariable("AppVersion", &PackageDef::AppVersion)
        .staticVariable("PackageBuildTime", &PackageDef::PackageBuildTime)
        .staticProperty("LuaDecName", [] { return std::string(PackageDef::LuaDecName); })
        .staticProperty("LuaEncName", [] { return std::string(PackageDef::LuaEncName); })
        .staticProperty("AppName", [] { return std::string(PackageDef::AppName); })
        .staticProperty("PackageBranchName", [] { return PackageDef::PackageBranchName; })
        .staticProperty("FrameworkRoot", &PackageDef::FrameworkRoot);

    // These are bound by address, so their C++ parameter lists are what scripts must pass;
    // changing a signature in MaterialHelper changes the script call too.
    r.beginClass<MaterialHelper>("MaterialHelper")
        .staticFunction("AddMaterial", &MaterialHelper::AddMaterial)
        .staticFunction("RemoveMaterial", &MaterialHelper::RemoveMaterial)
        .staticFunction("SetMainTexture", &MaterialHelper::SetMainTexture);

    // Both fields are bound as member pointers under the names scripts use, so renaming one in C++
    // leaves scripts working only while the text here stays the same.
    r.beginClass<QKRefObjects, engine::Component>("QKRefObjects")
        .field("Name", &QKRefObjects::Name)
        .field("Objects", &QKRefObjects::Objects);

    // Resource loading: statics by dot, Init on the instance. The client-only operations (LoadResource,
    // LoadAssetBundle, InstantiateRes, IsEncrypt, ResLoader, BundleDependencies) are not offered.
    ROZazuvi::bindPlainSingleton(r.beginClass<ResourceManager>("ResourceManager"))
        .method("Init",
                [](ResourceManager& m) {
                    // The task is not handed to the script, which therefore cannot wait for it.
                    // Its failure would be lost without this continuation, as Init has already
                    // returned by the time an asynchronous step fails.
                    m.Init().onCompleted([](const engine::Task<>& t) {
                        if (auto e = t.exception()) ROZazuvi::DIDid::Exception(e);
                    });
                })
        .staticFunction("FindShader", &ResourceManager::FindShader)
        .staticFunction("AddFGUIPackage", [](engine::AssetBundle* b) { ResourceManager::AddFGUIPackage(b); })
        .staticFunction("AddFGUIPackage", [](const PathText& path) { ResourceManager::AddFGUIPackage(path); })
        .staticFunction("RemoveFGUIPackage", &ResourceManager::RemoveFGUIPackage)
        .staticFunction("GetResourcesPath",
                        [](const PathText& res) { return ResourceManager::GetResourcesPath(res); })
        .staticFunction(
            "LoadResourceLua",
            [](const PathText& res, LuaFunction fn, bool isAsync) {
                // Nothing is returned to the script; the result can reach it only through fn.
                // Leaving out isAsync passes false.
                ResourceManager::LoadResourceLua(res, std::move(fn), isAsync);
            },
            engine::lua::defaults(false))
        .staticFunction(
            "InstantiateResLua",
            [](const PathText& res, LuaFunction fn, LuaTable callbackArg, bool async) {
                // A call with only res and fn runs as (res, fn, empty table, false). To set async,
                // a script must also pass callbackArg, since arguments go by position.
                ResourceManager::InstantiateResLua(res, std::move(fn), std::move(callbackArg), async);
            },
            engine::lua::defaults(LuaTable(), false))
        .staticFunction(
            "InstantiateFGUIResLua",
            [](const PathText& res, LuaFunction fn, int32_t fguiID) {
                // The default is written as int32_t so that it has the exact type of the fguiID
                // parameter.
                ResourceManager::InstantiateFGUIResLua(res, std::move(fn), fguiID);
            },
            engine::lua::defaults(int32_t{0}))
        .staticFunction(
            "LoadSpriteLua",
            [](std::optional<PathText> res, std::optional<std::string> sprite, LuaFunction fn, bool isAsync) {
                // Both texts may be nil and then go on as empty text: (nil, "icon", fn) runs as
                // ("", "icon", fn, false). Only isAsync has a default.
                ResourceManager::LoadSpriteLua(res ? res->value : "", sprite.value_or(""), std::move(fn),
                                               isAsync);
            },
            engine::lua::defaults(false))
        .staticFunction("SetParticleSprite", &ResourceManager::SetParticleSprite)
        .staticFunction("ReleaseObject", &ResourceManager::ReleaseObject)
        .staticFunction("ReleaseRes",
                        [](std::optional<std::string> res) { ResourceManager::ReleaseRes(res.value_or("")); })
        .staticFunction("GCCollect", &ResourceManager::GCCollect)
        .staticFunction(
            "LoadCRIPackage",
            [](const PathText& package, LuaFunction onLoaded) {
                // Without a second argument onLoaded is an empty LuaFunction, the same kind of
                // invalid handle that sceneCallback tests for.
                ResourceManager::LoadCRIPackage(package, std::move(onLoaded));
            },
            engine::lua::defaults(LuaFunction()))
        .staticFunction("LoadCRICUE", [](const PathText& cueSheet) { ResourceManager::LoadCRICUE(cueSheet); })
        .staticFunction("UnloadCRICUE", &ResourceManager::UnloadCRICUE);

    // Init is not offered to scripts, and they do not need it, since creating, loading and
    // unloading a scene initialise the manager first. These are instance methods, unlike the
    // static functions of ResourceManager above.
    ROZazuvi::bindPlainSingleton(r.beginClass<SceneLoadManager>("SceneLoadManager"))
        .method("GetSceneCount", &SceneLoadManager::GetSceneCount)
        .method("GetActiveScene", &SceneLoadManager::GetActiveScene)
        .method("GetActiveSceneName", &SceneLoadManager::GetActiveSceneName)
        .method("CreateEmptyScene", &SceneLoadManager::CreateEmptyScene)
        .method("LoadScene",
                [](SceneLoadManager& m, const PathText& name, bool bAddition, LuaFunction fn, bool bActive) {
                    // No defaults are given here, so scripts pass the flags themselves, with
                    // bActive after the callback. The name is taken as PathText, while UnloadScene
                    // takes plain text.
                    m.LoadScene(name, bAddition, sceneCallback(std::move(fn)), bActive);
                })
        .method("UnloadScene", [](SceneLoadManager& m, const std::string& name, LuaFunction fn) {
            // Uses the same wrapper as LoadScene, so an error raised in the script's function is
            // logged in both cases.
            m.UnloadScene(name, sceneCallback(std::move(fn)));
        });
}
