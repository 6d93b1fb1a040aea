#pragma once
// The version check of start-up: two JSON queries to the version server (the client version, then
// the client and resource versions), the addresses of the answer spread into DADav and
// ServerUrlManager, and the forced-update test. Main thread only.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "client/core/helpers/Singleton.h"
#include "engine/async/Task.h"

namespace ROZazuvi {

// Body of the client version query; members in this order, each a string or null.
struct PostClientnData {
    std::optional<std::string> appId, platform, channel, packageName, cpsCode;
    // From DADav, the platform and the SDK.
    static PostClientnData Current();
    std::string ToJson() const;
};

// Body of the client-and-resource query.
struct PostVersionData {
    std::optional<std::string> appId, platform, clientVersion, channel, packageName, cpsCode;
    static PostVersionData Current();
    std::string ToJson() const;
};

// Answers are read by member name: unknown members are ignored, absent ones (and null) keep their
// defaults. A text that is not a JSON object, or a member of the wrong kind, is thrown.
struct ClientVersionResponse {
    struct Data {
        std::string clientVersion;
        std::string downloadUrl;
        int32_t beforeTavik = 0;
        std::string updateDes;
        bool isAllowRegister = false;
    };
    std::string message;
    int32_t code = 0;
    std::optional<Data> data;

    static ClientVersionResponse Parse(const std::string& text);
};

struct ClientAndResVersionResponse {
    struct LatestVersionInfo {
        std::string clientVersion, downloadUrl, updateDes;
    };
    struct VersionInfo {
        std::string appId, platform, clientVersion, channel, packageName, cpsCode;
        int32_t forceUpdate = 0;
        // A JSON object carried as text: package name -> server package record.
        std::string versionList;
        int32_t openCheck = 0;
    };
    struct HallServerInfo {
        std::string host;
        uint32_t port = 0;
    };
    struct Data {
        std::optional<LatestVersionInfo> latestVersion;
        std::optional<VersionInfo> versionInfo;
        std::string frontResUrl;
        std::optional<std::vector<HallServerInfo>> hallServerAddrs;
        std::string gateServerUrl;
        std::string payServerUrl;
    };
    int32_t code = 0;
    std::string message;
    std::optional<Data> data;

    static ClientAndResVersionResponse Parse(const std::string& text);
};

// Init's end when the server expects a newer client before the app-update SDK is asked.
class ForcedUpdateRequired : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ServerVersionManager : public Singleton<ServerVersionManager> {
public:
    // Both queries, each in a cycle that waits behind the connect-failure dialog until it succeeds;
    // progress 10 after the first and 20 after the second. Fails with ForcedUpdateRequired when the
    // download dialog is up, and as cancelled when the application quits meanwhile. Without a
    // version server configured both answers are the build's own.
    engine::Task<> Init();
    // True unless the client-and-resource answer forces an update (the restart dialog opens).
    bool CheckAppVersion();

    // One query each, at most two attempts; false when both failed or the server refused.
    engine::Task<bool> GetClientVersion();
    engine::Task<bool> GetClientAndResVersion();
    // The body of a 200 answer to a JSON POST; every other outcome is thrown with the request's
    // error text.
    static engine::Task<std::string> HttpPost(std::string url, std::string postData);
    // The network is unreachable or a query failed: the dialog before the next try (see UpdateDialogs).
    engine::Task<> ShowConnectFail();
    // The application's package identifier as the platform reports it; none when it cannot.
    static std::optional<std::string> GetPackageName();
    // A version host was configured (the built-in one is a placeholder of this build).
    static bool HasVersionServer();

    // The accepted answers, kept for the rest of the process.
    std::optional<ClientVersionResponse> BeforeTavikVersion;
    std::optional<ClientAndResVersionResponse> ClientAndResVersion;

private:
    engine::Task<> RunCycle(engine::Task<bool> (ServerVersionManager::*query)());
    engine::Task<> ConnectFailPause();
};

}  // namespace ROZazuvi
