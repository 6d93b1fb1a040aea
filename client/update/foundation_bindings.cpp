// What scripts reach of the update's addresses and constants, and of the package updater's own
// members built here.
#include "client/update/DADav.h"
#include "client/update/ResPackageManager.h"
#include "client/update/ServerUrlManager.h"
#include "engine/lua/Bind.h"

FISH_LUA_BINDINGS(UpdateFoundations) {
    using ROZazuvi::DADav;
    using ROZazuvi::ResPackageManager;
    using ROZazuvi::ServerUrlManager;

    r.beginClass<ServerUrlManager>("ServerUrlManager")
        .staticFunction("GetHallServerUrl", &ServerUrlManager::GetHallServerUrl)
        .staticFunction("GetHallServerPort", &ServerUrlManager::GetHallServerPort)
        .staticProperty("HallServerCount", &ServerUrlManager::HallServerCount)
        .staticProperty("GateServerUrl", &ServerUrlManager::GateServerUrl,
                        &ServerUrlManager::SetGateServerUrl)
        .staticProperty("PayServerUrl", &ServerUrlManager::PayServerUrl, &ServerUrlManager::SetPayServerUrl);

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
        // Key bytes pass as a Lua string.
        .staticProperty(
            "PAK_K", [] { return std::string(DADav::PAK_K.begin(), DADav::PAK_K.end()); },
            [](const std::string& key) { DADav::PAK_K.assign(key.begin(), key.end()); })
        .staticProperty("APP_ID", [] { return std::string(DADav::APP_ID); });

    r.beginClass<ResPackageManager>("ResPackageManager")
        .staticProperty("Instance", [] { return &ResPackageManager::Instance(); })
        .staticProperty("AppVersion", [] { return ResPackageManager::AppVersion(); })
        .method("ClearAllPackages", &ResPackageManager::ClearAllPackages);
}
