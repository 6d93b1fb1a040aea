// What scripts see of the resource layer: the build switches, the material helper and the object
// lists set up with a scene.
#include "client/core/app/PackageDef.h"
#include "client/resources/MaterialHelper.h"
#include "client/resources/QKRefObjects.h"
#include "engine/lua/Bind.h"
#include "engine/render/Material.h"

using ROZazuvi::MaterialHelper;
using ROZazuvi::PackageDef;
using ROZazuvi::QKRefObjects;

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

    r.beginClass<MaterialHelper>("MaterialHelper")
        .staticFunction("AddMaterial", &MaterialHelper::AddMaterial)
        .staticFunction("RemoveMaterial", &MaterialHelper::RemoveMaterial)
        .staticFunction("SetMainTexture", &MaterialHelper::SetMainTexture);

    r.beginClass<QKRefObjects, engine::Component>("QKRefObjects")
        .field("Name", &QKRefObjects::Name)
        .field("Objects", &QKRefObjects::Objects);
}
