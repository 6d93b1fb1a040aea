#include "client/update/ServerVersionManager.h"

#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "client/core/app/ClientServices.h"
#include "client/core/app/EventManager.h"
#include "client/core/app/PackageDef.h"
#include "client/core/app/StartPanel.h"
#include "client/core/data/StringMap.h"
#include "client/core/helpers/Utility.h"
#include "client/core/log/DIDid.h"
#include "client/update/DADav.h"
#include "client/update/ServerUrlManager.h"
#include "client/update/UpdateDialogs.h"
#include "client/update/UpdateTimeouts.h"
#include "client/update/XZResClient.h"
#include "engine/device/Application.h"
#include "engine/net/WebRequest.h"
#include "platform/AndroidBridge.h"

namespace ROZazuvi {

namespace {

using json = nlohmann::json;
using ordered = nlohmann::ordered_json;

constexpr const char* kPlatform = "android";

// --- reading answers by member name ---

const json* member(const json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] void wrongKind(const char* key, const char* kind) {
    throw std::runtime_error(std::string("the answer's \"") + key + "\" is not " + kind);
}

void read(const json& o, const char* key, std::string& out) {
    if (const json* v = member(o, key)) {
        if (!v->is_string()) wrongKind(key, "a text");
        out = v->get<std::string>();
    }
}

void read(const json& o, const char* key, bool& out) {
    if (const json* v = member(o, key)) {
        if (!v->is_boolean()) wrongKind(key, "true or false");
        out = v->get<bool>();
    }
}

// An integer within [low, high].
int64_t integer(const json& v, const char* key, int64_t low, int64_t high) {
    if (v.is_number_unsigned()) {
        auto u = v.get<uint64_t>();
        if (u > static_cast<uint64_t>(high)) wrongKind(key, "a number in range");
        return static_cast<int64_t>(u);
    }
    if (!v.is_number_integer()) wrongKind(key, "a whole number");
    auto n = v.get<int64_t>();
    if (n < low || n > high) wrongKind(key, "a number in range");
    return n;
}

void read(const json& o, const char* key, int32_t& out) {
    if (const json* v = member(o, key))
        out = static_cast<int32_t>(
            integer(*v, key, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void read(const json& o, const char* key, uint32_t& out) {
    if (const json* v = member(o, key))
        out = static_cast<uint32_t>(integer(*v, key, 0, std::numeric_limits<uint32_t>::max()));
}

// The member as an object; none when absent or null.
const json* object(const json& o, const char* key) {
    const json* v = member(o, key);
    if (v && !v->is_object()) wrongKind(key, "an object");
    return v;
}

json parseObject(const std::string& text) {
    json j = json::parse(text);  // throws on text that is not JSON
    if (!j.is_object()) throw std::runtime_error("the answer is not a JSON object");
    return j;
}

std::string dump(const ordered& j) {
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

ordered textOrNull(const std::optional<std::string>& v) {
    return v ? ordered(*v) : ordered(nullptr);
}

// --- the rest of start-up's world ---

std::string cps() {
    auto& services = ClientServices::current();
    return services.GetCPS ? services.GetCPS() : std::string();
}

void track(const AnalyticsProperties& pairs) {
    if (auto& fn = ClientServices::current().ThinkTrack) fn("hot_fix", pairs);
}

// A dialog of the version check: confirm only, staying open after the press.
void openStayingDialog(const std::string& name, const std::string& content, std::function<void()> onConfirm) {
    DIDid::Error("update dialog " + name + ": " + content);
    StartPanel* panel = StartPanel::Instance();
    if (!panel) {
        DIDid::Error("VersionManager: no start panel for the update dialog: " + content);
        return;
    }
    StartPanel::DialogData dialog;
    dialog.content = content;
    dialog.name = name;
    dialog.showMode = StartPanel::DialogData::UpdateMode::Confirm;
    dialog.autoClose = false;
    dialog.onConfirm = std::move(onConfirm);
    panel->OpenDialog(std::move(dialog));
}

}  // namespace

PostClientnData PostClientnData::Current() {
    return {DADav::APP_ID, kPlatform, DADav::CHANNEL, ServerVersionManager::GetPackageName(), cps()};
}

std::string PostClientnData::ToJson() const {
    ordered j;
    j["appId"] = textOrNull(appId);
    j["platform"] = textOrNull(platform);
    j["channel"] = textOrNull(channel);
    j["packageName"] = textOrNull(packageName);
    j["cpsCode"] = textOrNull(cpsCode);
    return dump(j);
}

PostVersionData PostVersionData::Current() {
    return {DADav::APP_ID,
            kPlatform,
            PackageDef::AppVersion,
            DADav::CHANNEL,
            ServerVersionManager::GetPackageName(),
            cps()};
}

std::string PostVersionData::ToJson() const {
    ordered j;
    j["appId"] = textOrNull(appId);
    j["platform"] = textOrNull(platform);
    j["clientVersion"] = textOrNull(clientVersion);
    j["channel"] = textOrNull(channel);
    j["packageName"] = textOrNull(packageName);
    j["cpsCode"] = textOrNull(cpsCode);
    return dump(j);
}

ClientVersionResponse ClientVersionResponse::Parse(const std::string& text) {
    json j = parseObject(text);
    ClientVersionResponse r;
    read(j, "message", r.message);
    read(j, "code", r.code);
    if (const json* d = object(j, "data")) {
        auto& data = r.data.emplace();
        read(*d, "clientVersion", data.clientVersion);
        read(*d, "downloadUrl", data.downloadUrl);
        read(*d, "beforeTavik", data.beforeTavik);
        read(*d, "updateDes", data.updateDes);
        read(*d, "isAllowRegister", data.isAllowRegister);
    }
    return r;
}

ClientAndResVersionResponse ClientAndResVersionResponse::Parse(const std::string& text) {
    json j = parseObject(text);
    ClientAndResVersionResponse r;
    read(j, "code", r.code);
    read(j, "message", r.message);
    const json* d = object(j, "data");
    if (!d) return r;
    auto& data = r.data.emplace();
    if (const json* l = object(*d, "latestVersion")) {
        auto& latest = data.latestVersion.emplace();
        read(*l, "clientVersion", latest.clientVersion);
        read(*l, "downloadUrl", latest.downloadUrl);
        read(*l, "updateDes", latest.updateDes);
    }
    if (const json* v = object(*d, "versionInfo")) {
        auto& info = data.versionInfo.emplace();
        read(*v, "appId", info.appId);
        read(*v, "platform", info.platform);
        read(*v, "clientVersion", info.clientVersion);
        read(*v, "channel", info.channel);
        read(*v, "packageName", info.packageName);
        read(*v, "cpsCode", info.cpsCode);
        read(*v, "forceUpdate", info.forceUpdate);
        read(*v, "versionList", info.versionList);
        read(*v, "openCheck", info.openCheck);
    }
    read(*d, "frontResUrl", data.frontResUrl);
    if (const json* halls = member(*d, "hallServerAddrs")) {
        if (!halls->is_array()) wrongKind("hallServerAddrs", "a list");
        auto& list = data.hallServerAddrs.emplace();
        for (const json& h : *halls) {
            if (!h.is_object()) wrongKind("hallServerAddrs", "a list of objects");
            auto& server = list.emplace_back();
            read(h, "host", server.host);
            read(h, "port", server.port);
        }
    }
    read(*d, "gateServerUrl", data.gateServerUrl);
    read(*d, "payServerUrl", data.payServerUrl);
    return r;
}

std::optional<std::string> ServerVersionManager::GetPackageName() {
    try {
        platform::JavaObjectPtr activity = platform::currentActivity();
        if (!activity) return std::nullopt;
        auto context = activity->Call<platform::JavaObjectPtr>("getApplicationContext");
        if (!context) return std::nullopt;
        return context->Call<std::string>("getPackageName");
    } catch (const std::exception& e) {
        DIDid::Error(std::string("GetPackageName failed: ") + e.what());
        return std::nullopt;
    }
}

bool ServerVersionManager::HasVersionServer() {
    return DADav::Hosts().versionHost != UpdateHosts{}.versionHost;
}

engine::Task<std::string> ServerVersionManager::HttpPost(std::string url, std::string postData) {
    auto request = engine::net::WebRequest::Post(url, std::move(postData), "application/json;charset=utf-8");
    request->certificateHandler = std::make_shared<WebRequestSkipCertificate>();
    UpdateTimeouts::apply(*request);
    request->SendWebRequest();
    co_await request->completion();
    if (!request->error().empty() || request->responseCode() != 200)
        throw std::runtime_error(request->error());
    co_return request->text();
}

// Tasks are named before they are awaited below: GCC 12 mishandles temporaries in co_await operands.

engine::Task<bool> ServerVersionManager::GetClientVersion() {
    const std::string url = DADav::VERSION_APP_URL;
    const std::string body = PostClientnData::Current().ToJson();
    bool forced = false;
    int failed = 0;
    while (failed < 2) {
        std::exception_ptr failure;
        try {
            DIDid::Debug("GetClientVersion " + body);
            engine::Task<std::string> post = HttpPost(url, body);
            std::string answer = co_await post;
            DIDid::Debug("GetClientVersion " + answer);
            ClientVersionResponse response = ClientVersionResponse::Parse(answer);
            if (!response.data) throw std::runtime_error("the answer has no data");
            // Before the code: a refusal that carries data sets it too.
            DADav::isAllowRegister = response.data->isAllowRegister;
            if (response.code != 0) {
                DIDid::Error("GetClientVersion fail , url: " + url + " body: " + body);
                DIDid::Error("GetClientVersion fail, code: " + std::to_string(response.code) +
                             ", message: " + response.message);
                co_return false;
            }
            BeforeTavikVersion = response;
            const auto& data = *response.data;
            if (data.clientVersion != PackageDef::AppVersion && data.beforeTavik == 1) {
                track({{"sub_event_name", "check_app_ver"},
                       {"step_name", "check_update"},
                       {"current_ver", PackageDef::AppVersion},
                       {"update_ver", data.clientVersion},
                       {"if_update", "1"}});
                openStayingDialog("app-update", data.updateDes, [downloadUrl = data.downloadUrl] {
                    engine::Application::OpenURL(downloadUrl);
                    track({{"sub_event_name", "dl_page_popup"}, {"step_name", "click"}});
                });
                forced = true;
            } else {
                track({{"sub_event_name", "check_app_ver"},
                       {"step_name", "check_update"},
                       {"current_ver", PackageDef::AppVersion},
                       {"if_update", "0"}});
            }
            break;
        } catch (...) {
            failure = std::current_exception();
        }
        DIDid::Error("GetClientVersion fail, url: " + url + " body: " + body);
        DIDid::Exception(failure);
        ++failed;
    }
    if (failed >= 2) co_return false;
    if (forced)
        throw ForcedUpdateRequired("GetClientVersion: client " + BeforeTavikVersion->data->clientVersion +
                                   " must be installed before the app-update SDK is asked");
    co_return true;
}

engine::Task<bool> ServerVersionManager::GetClientAndResVersion() {
    const std::string url = DADav::VERSION_SOURCE_URL;
    const std::string body = PostVersionData::Current().ToJson();
    const std::string failLine = "GetClientAndResVersion fail  " + url + " body: " + body;
    int failed = 0;
    while (failed < 2) {
        std::exception_ptr failure;
        try {
            DIDid::Debug("GetClientAndResVersion " + body);
            engine::Task<std::string> post = HttpPost(url, body);
            std::string answer = co_await post;
            DIDid::Debug("ClientAndResVersion " + answer);
            ClientAndResVersionResponse response = ClientAndResVersionResponse::Parse(answer);
            if (response.code != 0) {
                DIDid::Error(failLine);
                co_return false;
            }
            // The answer is applied whole or not at all.
            const auto& data = response.data;
            if (!data) throw std::runtime_error("the answer has no data");
            if (!data->hallServerAddrs) throw std::runtime_error("the answer has no hallServerAddrs");
            if (!data->versionInfo) throw std::runtime_error("the answer has no versionInfo");
            if (!data->latestVersion) throw std::runtime_error("the answer has no latestVersion");
            ClientAndResVersion = std::move(response);
            break;
        } catch (...) {
            failure = std::current_exception();
        }
        DIDid::Error(failLine);
        DIDid::Exception(failure);
        ++failed;
    }
    if (failed >= 2) co_return false;

    const auto& data = *ClientAndResVersion->data;
    DADav::SetMainUrl(data.frontResUrl);
    std::vector<std::string> hosts;
    std::vector<uint32_t> ports;
    for (const auto& hall : *data.hallServerAddrs) {
        hosts.push_back(hall.host);
        ports.push_back(hall.port);
    }
    ServerUrlManager::SetHallServers(std::move(hosts), std::move(ports));
    if (!data.gateServerUrl.empty()) ServerUrlManager::SetGateServerUrl(data.gateServerUrl);
    if (!data.payServerUrl.empty()) ServerUrlManager::SetPayServerUrl(data.payServerUrl);
    co_return true;
}

engine::Task<> ServerVersionManager::ConnectFailPause() {
    try {
        engine::Task<> dialog = ShowConnectFail();
        co_await dialog;
    } catch (const engine::OperationCanceledException&) {
        // The dialog went without a confirm (another took its place): the cycle goes on.
    }
    if (engine::Application::quitRequested())
        throw engine::OperationCanceledException("the version check stops: the application is quitting");
    // A wait that ends at once (no panel) must not turn the cycle into a busy loop.
    co_await engine::nextFrameAsync();
}

engine::Task<> ServerVersionManager::RunCycle(engine::Task<bool> (ServerVersionManager::*query)()) {
    for (;;) {
        while (!Utility::CheckNetStatus()) {
            engine::Task<> pause = ConnectFailPause();
            co_await pause;
        }
        engine::Task<bool> attempt = (this->*query)();
        bool accepted = co_await attempt;
        if (accepted) co_return;
        engine::Task<> pause = ConnectFailPause();
        co_await pause;
    }
}

engine::Task<> ServerVersionManager::Init() {
    auto& bus = EventManager::Instance();
    if (!HasVersionServer()) {
        bus.SendEvent(RIDizadAdiv::LOADING_UPDATE_PROCESS, 10.0f, false, false);
        bus.SendEvent(RIDizadAdiv::LOADING_UPDATE_PROCESS, 20.0f, false, false);
        co_return;
    }
    bus.SendEvent(RIDizadAdiv::LOADING_UPDATE_PROMPT, StringMapManager::GetString("UPDATE_GETVERSION_TIPS"));
    bus.SendEvent(RIDizadAdiv::LOADING_PAUSE, true);
    engine::Task<> client = RunCycle(&ServerVersionManager::GetClientVersion);
    co_await client;
    bus.SendEvent(RIDizadAdiv::LOADING_UPDATE_PROCESS, 10.0f, false, false);
    engine::Task<> resources = RunCycle(&ServerVersionManager::GetClientAndResVersion);
    co_await resources;
    bus.SendEvent(RIDizadAdiv::LOADING_UPDATE_PROCESS, 20.0f, false, false);
}

engine::Task<> ServerVersionManager::ShowConnectFail() {
    return UpdateDialogs::ShowConnectFail();
}

bool ServerVersionManager::CheckAppVersion() {
    const ClientAndResVersionResponse::Data* data =
        ClientAndResVersion && ClientAndResVersion->data ? &*ClientAndResVersion->data : nullptr;
    const int32_t forceUpdate = data && data->versionInfo ? data->versionInfo->forceUpdate : 0;
    track({{"sub_event_name", "check_app_ver"},
           {"step_name", "check_force_update"},
           {"current_ver", PackageDef::AppVersion},
           {"if_update", std::to_string(forceUpdate)}});
    if (forceUpdate != 1) return true;
    openStayingDialog("forced-update", data->latestVersion ? data->latestVersion->updateDes : std::string(),
                      &Utility::RestartApp);
    return false;
}

}  // namespace ROZazuvi
