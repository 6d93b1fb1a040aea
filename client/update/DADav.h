#pragma once
// Addresses and fixed values shared by start-up, the version check, the package updater and the
// scripts. The fields of the first block change at run time (the version answer, the SDK's channel,
// scripts); the constants below never do.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ROZazuvi {

// Where the update servers are: a deployment setting. Each host is "name[:port]"; the schemes are
// fixed (version and gate hosts HTTPS, configuration host and development package server plain
// HTTP), and the development package server listens on 8081 unless a port is given.
struct UpdateHosts {
    std::string versionHost = "version.fishclient.example";
    std::string gateHost = "gate.fishclient.example";
    std::string configHost = "config.fishclient.example";
    std::string packageServer = "192.168.1.10";

    // A host setting as "name[:port]": a DNS name or an IP address (IPv6 in brackets), no scheme,
    // path or blanks. False with `why` otherwise.
    static bool validHost(const std::string& host, std::string& why);
    // "https://" + host, and so on.
    std::string versionBase() const { return "https://" + versionHost; }
    std::string gateBase() const { return "https://" + gateHost; }
    std::string configBase() const { return "http://" + configHost; }
    std::string packageBase() const;
};

class DADav {
public:
    static constexpr const char* APP_ID = "888";

    // The built-in values from these hosts: every run-time field below starts over, as when the
    // class is first used (VERSION_MAIN_URL and APP_VERSION_URL taken from this MAIN_URL). The
    // composition root calls it with the settings before start-up; tests with their own.
    static void Configure(const UpdateHosts& hosts);
    static const UpdateHosts& Hosts();
    // Replaces the package server's base (the version answer's front address). A plain-HTTP base
    // gets a warning that names it: nothing protects what comes from it.
    static void SetMainUrl(std::string url);

    // Run-time values; see DADav.cpp for what they start as.
    static std::string MAIN_URL;
    static std::vector<std::string> VERSION_CONFIG_URLS;
    // Taken from the built-in MAIN_URL once; later changes of MAIN_URL do not reach it.
    static std::string VERSION_MAIN_URL;
    static std::string VERSION_APP_URL;
    static std::string VERSION_SOURCE_URL;
    static bool LoadLocalAB;
    // The distribution channel; the SDK's channel id replaces it before the SDK initialises.
    static std::string CHANNEL;
    static std::string APP_VERSION_URL;
    static std::string PLATFORM_CODE;
    static bool isAllowRegister;
    static bool isCallQuickLogin;
    // Key of scrambled package files; empty until the scripts set it.
    static std::vector<uint8_t> PAK_K;

    static constexpr const char* APP_MAIN_RES = "MainRes";
    static constexpr const char* UPDATE_ZIP_FILE_NAME = "udt.lzp";
    static constexpr const char* RESOURCE_INFO_FILE_NAME = "fls";
    static constexpr const char* PACK_RES_VERSION_NAME = "RsVs";
    static constexpr const char* UPDATE_NEW_RES_FOLDER = "Update";
    static constexpr const char* CRI_VOICE_EDITOR_PATH = "Sound/CRI/";
    static constexpr const char* CRI_VOICE_PLAYER_PATH = "VcRs/";
    static constexpr const char* XML_ROOT_PATH = "Data/Infos/";
    static constexpr const char* CONFIG_ROOT_PATH = "Config/";
    static constexpr const char* RESOURCE_INFO_FILEPATH = "Data/Infos/XResourceInfo.xml";
    static constexpr const char* GAME_SETTINGS_INFO_FILEPATH = "Data/Infos/GmStIf.xml";
    static constexpr const char* UPDATE_VERSION_FILE_NAME = "vs.xml";
    static constexpr const char* VERSION_SETTINGS_NAME = "Data/Infos/vs";
    static constexpr const char* VERSION_SETTINGS_PATH_FULL = "Data/Infos/vs.xml";
    static constexpr const char* MODULE_VERSIONS_PATH = "Data/Infos/Versions";
    static constexpr const char* MODULE_VERSION_INFO_JSON = "version_info.json";
    static constexpr const char* ASSETBUDLE_ROOT_BUNDLE_PATH = "RsFls/";
    static constexpr const char* ASSETBUDLE_ROOT_BUNDLE_NAME = "RsFls";
    static constexpr const char* ASSETBUDLE_MANIFEST_PATH = "RsFls/RsFls";
    static constexpr const char* ASSETBUNDLE_DEPENDENCY_PATH = "RsDeps.bytes";
};

}  // namespace ROZazuvi
