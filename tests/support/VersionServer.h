#pragma once
// A version server of the tests on a local TestServer: the client version query and the
// client-and-resource query, both JSON POSTs, answered from answers the test sets, with refusals,
// malformed answers and failures on request. Every answer also carries a member the client does
// not know.
//
//   fishtest::TestCertificates ca;
//   auto versions = fishtest::VersionServer::https(ca.issue("IP:127.0.0.1"));
//   versions->answers.forceUpdate = 1;
//   versions->failNext(fishtest::VersionServer::kSourcePath, fishtest::VersionFault::Status500, 2);
//   versions->start();
//   // point the client's version host at versions->host()
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestServers.h"

namespace fishtest {

struct VersionAnswers {
    // Client version query.
    int clientCode = 0;
    std::string clientMessage = "ok";
    std::string clientVersion = "1.2.27";
    std::string downloadUrl = "https://store.test/fishclient";
    int beforeTavik = 0;
    std::string updateDes = "a newer client is out";
    bool isAllowRegister = true;

    // Client-and-resource query.
    int sourceCode = 0;
    std::string sourceMessage = "ok";
    int forceUpdate = 0;
    std::string latestClientVersion = "1.2.27";
    std::string latestDownloadUrl = "https://store.test/fishclient";
    std::string latestUpdateDes = "restart to update";
    // JSON text: package name -> {"version", "size", "crc"}. By default the demo's packages as the
    // build installs them: nothing to update.
    std::string versionList =
        R"({"MainRes":{"version":"1.0.0.0","size":0,"crc":0},"Fish":{"version":"1.0.0.0","size":0,"crc":0}})";
    std::string frontResUrl = "http://127.0.0.1:9/packages";
    std::vector<std::pair<std::string, uint32_t>> hallServers = {{"127.0.0.1", 7001}, {"127.0.0.2", 7002}};
    std::string gateServerUrl = "https://127.0.0.1:9/gate";
    std::string payServerUrl = "https://127.0.0.1:9/pay";
};

enum class VersionFault {
    Status500,           // 500 with a JSON body that would be accepted
    NotJson,             // 200 with a text that is not JSON
    NoData,              // 200, code 0, no "data"
    WrongKind,           // 200, "code" as a text
    MissingHallServers,  // 200, code 0, "data" without "hallServerAddrs" (client-and-resource only)
    Stall,               // no answer until the server stops
};

class VersionServer {
public:
    static constexpr const char* kClientPath = "/appVersion/clientGet";
    static constexpr const char* kSourcePath = "/appSource/clientGet";

    static std::unique_ptr<VersionServer> http();
    static std::unique_ptr<VersionServer> https(const Credentials& credentials);
    ~VersionServer();
    VersionServer(const VersionServer&) = delete;
    VersionServer& operator=(const VersionServer&) = delete;

    // Set before start, or under the answers' lock of setAnswers while it runs.
    VersionAnswers answers;
    void setAnswers(VersionAnswers a);

    void start();
    // "127.0.0.1:<port>", the client's version host.
    std::string host() const;
    TestServer& server() { return *server_; }

    // The next `times` queries of `path` fail this way; then the answers come again.
    void failNext(const std::string& path, VersionFault fault, int times = 1);
    // The bodies posted to `path`, in order.
    std::vector<std::string> bodies(const std::string& path) const;
    // The Content-Type headers of the queries of `path`, in order.
    std::vector<std::string> contentTypes(const std::string& path) const;

    // The answer texts as the server sends them.
    static std::string clientAnswer(const VersionAnswers& a);
    static std::string sourceAnswer(const VersionAnswers& a);

private:
    explicit VersionServer(std::unique_ptr<TestServer> server);
    void serve(const std::string& path, const httplib::Request& req, httplib::Response& res);

    std::unique_ptr<TestServer> server_;
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<VersionFault>> faults_;
};

}  // namespace fishtest
