#include "tests/support/VersionServer.h"

#include <nlohmann/json.hpp>

namespace fishtest {

namespace {
using ordered = nlohmann::ordered_json;
}

std::unique_ptr<VersionServer> VersionServer::http() {
    return std::unique_ptr<VersionServer>(new VersionServer(TestServer::http()));
}

std::unique_ptr<VersionServer> VersionServer::https(const Credentials& credentials) {
    return std::unique_ptr<VersionServer>(new VersionServer(TestServer::https(credentials)));
}

VersionServer::VersionServer(std::unique_ptr<TestServer> server) : server_(std::move(server)) {
    for (const char* path : {kClientPath, kSourcePath}) {
        std::string p = path;
        server_->handle("POST", p, [this, p](const httplib::Request& req, httplib::Response& res) {
            serve(p, req, res);
        });
    }
}

VersionServer::~VersionServer() {
    server_->releaseStalls();
}

void VersionServer::setAnswers(VersionAnswers a) {
    std::lock_guard lock(mutex_);
    answers = std::move(a);
}

void VersionServer::start() {
    server_->start();
}

std::string VersionServer::host() const {
    return "127.0.0.1:" + std::to_string(server_->port());
}

void VersionServer::failNext(const std::string& path, VersionFault fault, int times) {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < times; ++i) faults_[path].push_back(fault);
}

std::vector<std::string> VersionServer::bodies(const std::string& path) const {
    std::vector<std::string> out;
    for (const auto& r : server_->requests())
        if (r.path == path) out.push_back(r.body);
    return out;
}

std::vector<std::string> VersionServer::contentTypes(const std::string& path) const {
    std::vector<std::string> out;
    for (const auto& r : server_->requests())
        if (r.path == path) out.push_back(r.header("Content-Type"));
    return out;
}

std::string VersionServer::clientAnswer(const VersionAnswers& a) {
    ordered j;
    j["message"] = a.clientMessage;
    j["code"] = a.clientCode;
    j["data"] = {{"clientVersion", a.clientVersion},
                 {"downloadUrl", a.downloadUrl},
                 {"beforeTavik", a.beforeTavik},
                 {"updateDes", a.updateDes},
                 {"isAllowRegister", a.isAllowRegister}};
    j["serverTime"] = 1767225600;
    return j.dump();
}

std::string VersionServer::sourceAnswer(const VersionAnswers& a) {
    ordered halls = ordered::array();
    for (const auto& [host, port] : a.hallServers) halls.push_back({{"host", host}, {"port", port}});
    ordered j;
    j["code"] = a.sourceCode;
    j["message"] = a.sourceMessage;
    j["data"] = {{"latestVersion",
                  {{"clientVersion", a.latestClientVersion},
                   {"downloadUrl", a.latestDownloadUrl},
                   {"updateDes", a.latestUpdateDes}}},
                 {"versionInfo",
                  {{"appId", "888"},
                   {"platform", "android"},
                   {"clientVersion", a.latestClientVersion},
                   {"channel", "guanwang"},
                   {"packageName", "com.fishclient.game"},
                   {"cpsCode", ""},
                   {"forceUpdate", a.forceUpdate},
                   {"versionList", a.versionList},
                   {"openCheck", 0}}},
                 {"frontResUrl", a.frontResUrl},
                 {"hallServerAddrs", halls},
                 {"gateServerUrl", a.gateServerUrl},
                 {"payServerUrl", a.payServerUrl}};
    j["serverTime"] = 1767225600;
    return j.dump();
}

void VersionServer::serve(const std::string& path, const httplib::Request&, httplib::Response& res) {
    std::optional<VersionFault> fault;
    VersionAnswers a;
    {
        std::lock_guard lock(mutex_);
        auto& queue = faults_[path];
        if (!queue.empty()) {
            fault = queue.front();
            queue.erase(queue.begin());
        }
        a = answers;
    }
    const bool client = path == kClientPath;
    std::string body = client ? clientAnswer(a) : sourceAnswer(a);
    res.status = 200;
    if (fault) {
        switch (*fault) {
            case VersionFault::Status500:
                res.status = 500;
                break;
            case VersionFault::NotJson:
                body = "<html>the version service is resting</html>";
                break;
            case VersionFault::NoData:
                body = R"({"code":0,"message":"ok"})";
                break;
            case VersionFault::WrongKind:
                body = R"({"code":"zero","message":"ok","data":{}})";
                break;
            case VersionFault::MissingHallServers: {
                auto j = nlohmann::json::parse(body);
                j["data"].erase("hallServerAddrs");
                body = j.dump();
                break;
            }
            case VersionFault::Stall:
                server_->waitUntilReleased();
                res.status = 503;
                body = "released";
                break;
        }
    }
    res.set_content(body, "application/json");
}

}  // namespace fishtest
