// What scripts see of the update layer: the addresses they may read and change, the hall servers,
// and the download facade and package manager through their singletons.
#include "client/core/helpers/Utility.h"
#include "client/core/log/DIDid.h"
#include "client/core/lua/SingletonBindings.h"
#include "client/update/Callbacks.h"
#include "client/update/DADav.h"
#include "client/update/ResPackageManager.h"
#include "client/update/ServerUrlManager.h"
#include "client/update/XZManager.h"
#include "engine/lua/Bind.h"
#include "engine/lua/PathText.h"

namespace lua = engine::lua;
using ROZazuvi::DADav;
using ROZazuvi::ResPackageManager;
using ROZazuvi::ServerUrlManager;
using ROZazuvi::XZManager;

namespace {

// A script's file download, with every optional argument; the file must land in a folder the
// client writes.
void getFileFromScript(XZManager& m, const std::string& fileUrl, const std::string& savePath,
                       const std::string& saveName, XZManager::BoolCallback onCompleted,
                       XZManager::ProgressCallback onProgress, bool rangeRequest, const std::string& md5,
                       bool cleanOverdue, const std::string& version, bool isQuietDownload, int limitSpeed,
                       bool useAltHttp) {
    if (!m.Initialized()) return;
    if (!ROZazuvi::Utility::IsInsideWritableRoot(savePath + "/" + saveName)) {
        ROZazuvi::DIDid::Error("AsyncDownloadFile, the target is outside the writable folders: " + savePath +
                               "/" + saveName + ", url: " + fileUrl);
        ROZazuvi::invokeCallback(onCompleted, false);
        return;
    }
    m.GetFileAsync(fileUrl, savePath, saveName, std::move(onCompleted), std::move(onProgress), rangeRequest,
                   md5, cleanOverdue, version, isQuietDownload, limitSpeed, useAltHttp);
}

}  // namespace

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

    // The file form of GetFileAsync and the text forms of the asynchronous requests only.
    ROZazuvi::bindPlainSingleton(r.beginClass<XZManager>("XZManager"))
        .method("Init", &XZManager::Init)
        .method("GetText", &XZManager::GetText)
        .method("GetTextAsync", &XZManager::GetTextAsync)
        .method("GetFileAsync", &getFileFromScript,
                lua::defaults(false, std::string(), false, std::string(), false, 500, false))
        .method("StopAsyncXZ", &XZManager::StopAsyncXZ, lua::defaults(false, false))
        .method("SendGetRequest", &XZManager::SendGetRequest)
        .method("AsyncGetRequest",
                [](XZManager& m, const std::string& reqUrl, XZManager::TextCallback onCompleteCB,
                   XZManager::TextCallback onFailCB) {
                    m.AsyncGetRequest(reqUrl, std::move(onCompleteCB), std::move(onFailCB));
                })
        .method("AsyncPostRequest",
                [](XZManager& m, const std::string& reqUrl, const std::string& postData,
                   XZManager::TextCallback onCompleteCB, XZManager::TextCallback onFailCB) {
                    m.AsyncPostRequest(reqUrl, postData, std::move(onCompleteCB), std::move(onFailCB));
                });

    ROZazuvi::bindPlainSingleton(r.beginClass<ResPackageManager>("ResPackageManager"))
        .staticProperty("AppVersion", [] { return ResPackageManager::AppVersion(); })
        .method("ClearAllPackages", &ResPackageManager::ClearAllPackages)
        .method("PackageHasUpdate",
                [](ResPackageManager& m, const lua::PathText& name) { return m.PackageHasUpdate(name); })
        .method("GetPackageUpdateSize",
                [](ResPackageManager& m, const lua::PathText& name) { return m.GetPackageUpdateSize(name); })
        .method("GetResVersion", &ResPackageManager::GetResVersion)
        .method("IsPackageExists",
                [](ResPackageManager& m, const lua::PathText& name) { return m.IsPackageExists(name); })
        .method("StopUpdate", &ResPackageManager::StopUpdate, lua::defaults(false))
        .method("GXPackage", &ResPackageManager::GXPackage,
                lua::defaults(ResPackageManager::StartCallback{}, ResPackageManager::ProgressCallback{},
                              false, 500, false))
        .method("XZPackage", &ResPackageManager::XZPackage,
                lua::defaults(ResPackageManager::StartCallback{}, ResPackageManager::ProgressCallback{},
                              false, 500, false));

    r.beginClass<ServerUrlManager>("ServerUrlManager")
        .staticFunction("GetHallServerUrl", &ServerUrlManager::GetHallServerUrl)
        .staticFunction("GetHallServerPort", &ServerUrlManager::GetHallServerPort)
        .staticProperty("HallServerCount", &ServerUrlManager::HallServerCount)
        .staticProperty("GateServerUrl", &ServerUrlManager::GateServerUrl,
                        &ServerUrlManager::SetGateServerUrl)
        .staticProperty("PayServerUrl", &ServerUrlManager::PayServerUrl, &ServerUrlManager::SetPayServerUrl);
}
