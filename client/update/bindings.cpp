// What scripts see of the update layer: the addresses they may read and change, the hall servers,
// and the download facade and package manager through their singletons.
#include "client/core/lua/SingletonBindings.h"
#include "client/update/DADav.h"
#include "client/update/ResPackageManager.h"
#include "client/update/ServerUrlManager.h"
#include "client/update/XZManager.h"
#include "engine/lua/Bind.h"

namespace lua = engine::lua;
using ROZazuvi::DADav;
using ROZazuvi::ResPackageManager;
using ROZazuvi::ServerUrlManager;
using ROZazuvi::XZManager;

FISH_LUA_BINDINGS(Update) {
    // Exactly these members: the package server's base, the channel and the other constants stay
    // out of the scripts' reach. PAK_K's key bytes pass as a Lua string, as all bytes do.
    r.beginClass<DADav>("DADav")
        .staticVariable("VERSION_CONFIG_URLS", &DADav::VERSION_CONFIG_URLS)
        .staticVariable("VERSION_MAIN_URL", &DADav::VERSION_MAIN_URL)
        .staticVariable("VERSION_APP_URL", &DADav::VERSION_APP_URL)
        .staticVariable("VERSION_SOURCE_URL", &DADav::VERSION_SOURCE_URL)
        .staticVariable("LoadLocalAB", &DADav::LoadLocalAB)
        .staticVariable("APP_VERSION_URL", &DADav::APP_VERSION_URL)
        .staticVariable("PLATFORM_CODE", &DADav::PLATFORM_CODE)
        .staticVariable("isAllowRegister", &DADav::isAllowRegister)
        .staticVariable("isCallQuickLogin", &DADav::isCallQuickLogin)
        .staticProperty(
            "PAK_K", [] { return std::string(DADav::PAK_K.begin(), DADav::PAK_K.end()); },
            [](const std::string& key) { DADav::PAK_K.assign(key.begin(), key.end()); })
        .staticProperty("APP_ID", [] { return std::string(DADav::APP_ID); });

    ROZazuvi::bindPlainSingleton(r.beginClass<XZManager>("XZManager")).method("Init", &XZManager::Init);

    ROZazuvi::bindPlainSingleton(r.beginClass<ResPackageManager>("ResPackageManager"))
        .staticProperty("AppVersion", [] { return ResPackageManager::AppVersion(); })
        .method("ClearAllPackages", &ResPackageManager::ClearAllPackages);

    r.beginClass<ServerUrlManager>("ServerUrlManager")
        .staticFunction("GetHallServerUrl", &ServerUrlManager::GetHallServerUrl)
        .staticFunction("GetHallServerPort", &ServerUrlManager::GetHallServerPort)
        .staticProperty("HallServerCount", &ServerUrlManager::HallServerCount)
        .staticProperty("GateServerUrl", &ServerUrlManager::GateServerUrl,
                        &ServerUrlManager::SetGateServerUrl)
        .staticProperty("PayServerUrl", &ServerUrlManager::PayServerUrl, &ServerUrlManager::SetPayServerUrl);
}
