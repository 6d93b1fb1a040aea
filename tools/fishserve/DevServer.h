#pragma once
// The development update server: one HTTPS server on 127.0.0.1 that answers the client's two
// version queries from a small JSON file and serves a package tree (GET and HEAD, byte ranges)
// from a folder, with a certificate authority of its own made at start.
//
// The JSON file (unknown names are refused):
//   {"platform": "android",                      the package server's platform folder
//    "packages": {"MainRes": "1.0.0.3", ...},     server versions; size and checksum are those of
//                                                 <platform>/<package>/<version>/udt.lzp in the tree
//    "clientVersion": "1.2.0", "beforeTavik": 0, "forceUpdate": 0, "updateDes": "...",
//    "downloadUrl": "...", "isAllowRegister": true,
//    "hallServers": [{"host": "127.0.0.1", "port": 7001}], "gateServerUrl": "", "payServerUrl": "",
//    "faults": {"/packages/android/Fish/1.0.0.2/udt.lzp": {"dropAfter": 1000}}}
// The package tree is served below "/packages", the version answer's front address.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestServers.h"
#include "tests/support/VersionServer.h"

namespace fishserve {

namespace fs = std::filesystem;

struct Config {
    fishtest::VersionAnswers answers;
    std::string platform = "android";
    std::vector<std::pair<std::string, std::string>> packages;  // name, server version, in file order
    std::vector<std::pair<std::string, fishtest::Fault>> faults;
};

// The configuration of a JSON text; none with `error` for a text that is not one.
std::optional<Config> parseConfig(const std::string& text, std::string& error);

class DevServer {
public:
    static constexpr const char* kPackagePath = "/packages";
    // The most bytes of package files it holds; a larger tree is refused.
    static constexpr std::uintmax_t kMaxTreeBytes = 512u << 20;

    // Reads the tree (std::runtime_error for a missing folder, a link or a tree too large) and the
    // size and checksum of each listed package's full archive (std::runtime_error when one is missing).
    DevServer(Config config, const fs::path& packageTree);
    ~DevServer();

    void start();
    int port() const;
    // "127.0.0.1:<port>", the client's version host.
    std::string host() const;
    // The certificate authority that signed the server's certificate, as PEM.
    std::string caPem() const { return ca_.caPem(); }
    std::string writeCaFile(const fs::path& path) const { return ca_.writeCaFile(path); }
    // The package list text of the version answer.
    const std::string& versionList() const { return versionList_; }
    fishtest::VersionServer& versions() { return *versions_; }

private:
    Config config_;
    fishtest::TestCertificates ca_;
    std::unique_ptr<fishtest::VersionServer> versions_;
    std::string versionList_;
};

}  // namespace fishserve
