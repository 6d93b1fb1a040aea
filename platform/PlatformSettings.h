#pragma once
// How the platform stand-ins behave, read from the JSON that fishclient takes with --platform.
// Sections of other layers (build-switch overrides such as "PackageDef") are kept in `raw` for the
// layers that apply them; they are named when the file is read, so a typo in any name is refused.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/RealtimeRooms.h"

namespace platform {

enum class PrivacyAnswer { Agree, Refuse, Never };
enum class SdkResult { Success, Fail };
enum class PayAnswer { Success, Fail, Cancel, Never };

struct PlatformSettings {
    struct Publisher {
        PrivacyAnswer privacy = PrivacyAnswer::Agree;
        // Result of "gameInit": with Success, the first `initFailuresBeforeSuccess` calls fail first.
        SdkResult init = SdkResult::Success;
        int initFailuresBeforeSuccess = 0;
        std::string initFailMessage = "init failed";
        std::string cpsCode = "10000";
        std::string sdkName = "Standard";
        std::string channel = "1";
        std::map<std::string, std::string> configValues;
        SdkResult login = SdkResult::Success;
        std::string userId = "100001";
        std::string userName = "player";
        std::string userToken = "token-100001";
        std::string loginFailMessage = "login failed";
        PayAnswer pay = PayAnswer::Success;
        std::string deviceId = "device-0001";
        // "null" is what the device reports when it has no OAID.
        std::string oaid = "null";
        nlohmann::json sdkInfo = {
            {"appKey", "fishclient"},  {"appVersionName", "1.0.0"}, {"packageName", "com.fishclient.game"},
            {"appName", "fishclient"}, {"os", "android"},           {"osVersion", "13"}};
    } publisher;

    struct AppUpdate {
        int queryUpdateResult = 0;
        // Answers to callbacks ("queryUpdate" and the download callbacks) come on the update SDK's
        // own thread, else on the caller's.
        bool answerOnSdkThread = true;
        bool afterUpdate = false;
        bool downloadFinished = true;
        bool twloadFinished = true;
        bool smallPkg = false;
        int singleFileDownload = 0;
        int64_t currentDlSize = 0;
        // "getTotalSize" without the compress flag or with false, and with true.
        int64_t totalSize = 0;
        int64_t compressedTotalSize = 0;
        // Null: the SDK has no cache folder.
        std::optional<std::string> resCachePath;
        // What "getDownloadProportion" reports, in percent.
        int downloadProportion = 100;
        // What a full-resource download reports to its callback.
        int downloadResult = 0;
    } appUpdate;

    // The device's identity and clipboard as the engine reports them; unset: the engine's own.
    struct Device {
        std::optional<std::string> uniqueId;
        std::optional<std::string> graphicsDeviceName;
        std::optional<std::string> operatingSystem;
        std::optional<std::string> clipboard;
    } device;

    // Where the update servers are. Each host is "name[:port]" (the schemes are the client's);
    // empty: the built-in one.
    struct Servers {
        std::string versionHost, gateHost, configHost, packageServer;
        // The hall (game) server as "host:port", known until a version answer lists others.
        std::string hallServer;
        // A PEM file of further trusted certificate authorities; empty: the system's store alone.
        std::string caFile;
        // Host names the web requests connect to a loopback address for ("127.0.0.1:port"), the
        // certificate still checked against the name: test servers for addresses without a port.
        std::map<std::string, std::string> hostMap;
    } servers;

    struct Analytics {
        // Empty: an id made once per data folder and kept there.
        std::string deviceId;
        // The analytics server; an https address.
        std::string serverUrl = "https://analytics.fishclient.example";
    } analytics;

    struct CrashReports {
        // The crash-reporting SDK's application id.
        std::string appId = "4c9e7a05b3";
    } crashReports;

    // The real-time rooms service and its host (see RealtimeRooms.h); `appId` is the live-room
    // viewer's account on that service.
    struct Rooms {
        std::string appId = "3e7f05d1c2b4a96e8d0f7c15";
        rtc::RoomsScript script;
    } rooms;

    // How the web-view stand-in's pages load: the first `failLoads` loads of a view fail.
    struct WebPages {
        int failLoads = 0;
        int errorCode = -1004;
    } webView;

    // The whole document as read.
    nlohmann::json raw = nlohmann::json::object();

    // Missing members keep their defaults; unknown members, of the document or of the sections
    // above, and values of the wrong type are errors (nothing is returned and `error` says what is
    // wrong). `otherSections` names the top-level sections that other layers apply from `raw`.
    static std::optional<PlatformSettings> fromJson(const nlohmann::json& doc, std::string& error,
                                                    const std::vector<std::string>& otherSections = {});
    static std::optional<PlatformSettings> load(const std::string& path, std::string& error,
                                                const std::vector<std::string>& otherSections = {});
};

}  // namespace platform
