#include "platform/PlatformSettings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string_view>

#include "engine/net/HostMap.h"

namespace platform {

namespace {
using nlohmann::json;

struct SettingsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads the members of one section, remembering which were known so that typos are reported.
class Section {
public:
    Section(const json& doc, std::string name) : name_(std::move(name)) {
        auto it = doc.find(name_);
        if (it == doc.end()) return;
        if (!it->is_object()) throw SettingsError("\"" + name_ + "\" must be an object");
        obj_ = &*it;
    }

    void text(const char* key, std::string& out) {
        if (const json* v = take(key)) {
            if (!v->is_string()) fail(key, "a text");
            out = v->get<std::string>();
        }
    }
    void integer(const char* key, int& out, int min) {
        if (const json* v = take(key)) {
            if (!v->is_number_integer()) fail(key, "an integer");
            auto n = v->get<long long>();
            if (n < min || n > INT32_MAX) fail(key, "an integer from " + std::to_string(min));
            out = static_cast<int>(n);
        }
    }
    // A text, or null where the setting allows none.
    void text(const char* key, std::optional<std::string>& out, bool nullable) {
        if (const json* v = take(key)) {
            if (nullable && v->is_null()) {
                out.reset();
                return;
            }
            if (!v->is_string()) fail(key, nullable ? "a text or null" : "a text");
            out = v->get<std::string>();
        }
    }
    void integer(const char* key, int64_t& out) {
        if (const json* v = take(key)) {
            if (!v->is_number_integer()) fail(key, "an integer");
            if (v->is_number_unsigned() && v->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
                fail(key, "a 64-bit integer");
            out = v->get<int64_t>();
        }
    }
    void integer(const char* key, int& out) {
        if (const json* v = take(key)) {
            if (!v->is_number_integer()) fail(key, "an integer");
            auto n = v->get<long long>();
            if (n < INT32_MIN || n > INT32_MAX) fail(key, "a 32-bit integer");
            out = static_cast<int>(n);
        }
    }
    void number(const char* key, double& out) {
        if (const json* v = take(key)) {
            if (!v->is_number() || !std::isfinite(v->get<double>())) fail(key, "a number");
            out = v->get<double>();
        }
    }
    // A number, or null for none.
    void number(const char* key, std::optional<double>& out) {
        if (const json* v = take(key)) {
            if (v->is_null()) {
                out.reset();
                return;
            }
            if (!v->is_number() || !std::isfinite(v->get<double>()) || v->get<double>() < 0)
                fail(key, "a number from 0 or null");
            out = v->get<double>();
        }
    }
    template <std::size_t N>
    void integers(const char* key, std::array<int, N>& out, int min, int max) {
        if (const json* v = take(key)) {
            if (!v->is_array() || v->size() != N) fail(key, "an array of " + std::to_string(N) + " integers");
            for (std::size_t i = 0; i < N; ++i) {
                const json& e = (*v)[i];
                if (!e.is_number_integer() || e.get<long long>() < min || e.get<long long>() > max)
                    fail(key, "an array of integers from " + std::to_string(min) + " to " + std::to_string(max));
                out[i] = static_cast<int>(e.get<long long>());
            }
        }
    }
    void integers(const char* key, std::vector<int>& out) {
        if (const json* v = take(key)) {
            if (!v->is_array()) fail(key, "an array of integers");
            out.clear();
            for (const json& e : *v) {
                if (!e.is_number_integer() || e.get<long long>() < INT32_MIN || e.get<long long>() > INT32_MAX)
                    fail(key, "an array of 32-bit integers");
                out.push_back(static_cast<int>(e.get<long long>()));
            }
        }
    }
    void boolean(const char* key, bool& out) {
        if (const json* v = take(key)) {
            if (!v->is_boolean()) fail(key, "true or false");
            out = v->get<bool>();
        }
    }
    void object(const char* key, json& out) {
        if (const json* v = take(key)) {
            if (!v->is_object()) fail(key, "an object");
            out = *v;
        }
    }
    void textMap(const char* key, std::map<std::string, std::string>& out) {
        if (const json* v = take(key)) {
            if (!v->is_object()) fail(key, "an object of texts");
            out.clear();
            for (auto& [k, val] : v->items()) {
                if (!val.is_string()) fail(key, "an object of texts");
                out[k] = val.get<std::string>();
            }
        }
    }
    template <class E>
    void choice(const char* key, E& out, std::initializer_list<std::pair<const char*, E>> names) {
        const json* v = take(key);
        if (!v) return;
        std::string allowed;
        for (auto& [n, e] : names) {
            if (v->is_string() && v->get<std::string>() == n) {
                out = e;
                return;
            }
            allowed += (allowed.empty() ? "" : ", ") + std::string("\"") + n + "\"";
        }
        fail(key, "one of " + allowed);
    }
    // Every member must have been read.
    void finish() const {
        if (!obj_) return;
        for (auto& [k, v] : obj_->items())
            if (!seen_.count(k)) throw SettingsError("unknown setting \"" + name_ + "." + k + "\"");
    }

private:
    const json* take(const char* key) {
        if (!obj_) return nullptr;
        seen_.insert(key);
        auto it = obj_->find(key);
        return it == obj_->end() ? nullptr : &*it;
    }
    [[noreturn]] void fail(const char* key, const std::string& wanted) const {
        throw SettingsError("\"" + name_ + "." + key + "\" must be " + wanted);
    }

    std::string name_;
    const json* obj_ = nullptr;
    std::set<std::string> seen_;
};
// "https://" and a host: the analytics events leave the device only over verified TLS.
bool isHttpsAddress(const std::string& url) {
    static constexpr std::string_view scheme = "https://";
    if (url.size() <= scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    char first = url[scheme.size()];
    return first != '/' && first != ':' && first != '?' && first != '#';
}

bool validHostMapEntry(const std::string& host, const std::string& address, std::string& why) {
    return engine::net::HostMap::check(host, address, why);
}
}  // namespace

std::optional<PlatformSettings> PlatformSettings::fromJson(const nlohmann::json& doc, std::string& error,
                                                           const std::vector<std::string>& otherSections) {
    if (!doc.is_object()) {
        error = "the platform settings must be a JSON object";
        return std::nullopt;
    }
    static const std::set<std::string> ownSections = {"publisher", "appUpdate", "device",
                                                      "servers",   "analytics", "crashReports",
                                                      "rooms",     "webView"};
    for (auto& [key, value] : doc.items()) {
        if (ownSections.count(key) ||
            std::find(otherSections.begin(), otherSections.end(), key) != otherSections.end())
            continue;
        error = "unknown setting \"" + key + "\"";
        return std::nullopt;
    }
    PlatformSettings s;
    try {
        Section p(doc, "publisher");
        auto& pub = s.publisher;
        p.choice("privacy", pub.privacy,
                 {{"agree", PrivacyAnswer::Agree},
                  {"refuse", PrivacyAnswer::Refuse},
                  {"never", PrivacyAnswer::Never}});
        p.choice("init", pub.init, {{"success", SdkResult::Success}, {"fail", SdkResult::Fail}});
        p.integer("initFailuresBeforeSuccess", pub.initFailuresBeforeSuccess, 0);
        p.text("initFailMessage", pub.initFailMessage);
        p.text("cpsCode", pub.cpsCode);
        p.text("sdkName", pub.sdkName);
        p.text("channel", pub.channel);
        p.textMap("configValues", pub.configValues);
        p.choice("login", pub.login, {{"success", SdkResult::Success}, {"fail", SdkResult::Fail}});
        p.text("userId", pub.userId);
        p.text("userName", pub.userName);
        p.text("userToken", pub.userToken);
        p.text("loginFailMessage", pub.loginFailMessage);
        p.choice("pay", pub.pay,
                 {{"success", PayAnswer::Success},
                  {"fail", PayAnswer::Fail},
                  {"cancel", PayAnswer::Cancel},
                  {"never", PayAnswer::Never}});
        p.text("deviceId", pub.deviceId);
        p.text("oaid", pub.oaid);
        p.object("sdkInfo", pub.sdkInfo);
        p.finish();

        Section u(doc, "appUpdate");
        u.integer("queryUpdateResult", s.appUpdate.queryUpdateResult);
        u.boolean("answerOnSdkThread", s.appUpdate.answerOnSdkThread);
        u.boolean("afterUpdate", s.appUpdate.afterUpdate);
        u.boolean("downloadFinished", s.appUpdate.downloadFinished);
        u.boolean("twloadFinished", s.appUpdate.twloadFinished);
        u.boolean("smallPkg", s.appUpdate.smallPkg);
        u.integer("singleFileDownload", s.appUpdate.singleFileDownload);
        u.integer("currentDlSize", s.appUpdate.currentDlSize);
        u.integer("totalSize", s.appUpdate.totalSize);
        u.integer("compressedTotalSize", s.appUpdate.compressedTotalSize);
        u.text("resCachePath", s.appUpdate.resCachePath, true);
        u.integer("downloadProportion", s.appUpdate.downloadProportion);
        u.integer("downloadResult", s.appUpdate.downloadResult);
        u.finish();

        Section d(doc, "device");
        d.text("uniqueId", s.device.uniqueId, false);
        d.text("graphicsDeviceName", s.device.graphicsDeviceName, false);
        d.text("operatingSystem", s.device.operatingSystem, false);
        d.text("clipboard", s.device.clipboard, false);
        d.finish();

        Section sv(doc, "servers");
        sv.text("versionHost", s.servers.versionHost);
        sv.text("gateHost", s.servers.gateHost);
        sv.text("configHost", s.servers.configHost);
        sv.text("packageServer", s.servers.packageServer);
        sv.text("hallServer", s.servers.hallServer);
        sv.text("caFile", s.servers.caFile);
        sv.textMap("hostMap", s.servers.hostMap);
        for (const auto& [host, address] : s.servers.hostMap) {
            std::string why;
            if (!validHostMapEntry(host, address, why)) throw SettingsError("\"servers.hostMap\": " + why);
        }
        sv.finish();

        Section a(doc, "analytics");
        a.text("deviceId", s.analytics.deviceId);
        a.text("serverUrl", s.analytics.serverUrl);
        if (!isHttpsAddress(s.analytics.serverUrl))
            throw SettingsError("\"analytics.serverUrl\" must be an https address");
        a.finish();

        Section c(doc, "crashReports");
        c.text("appId", s.crashReports.appId);
        if (s.crashReports.appId.empty()) throw SettingsError("\"crashReports.appId\" must not be empty");
        c.finish();

        Section r(doc, "rooms");
        auto& rs = s.rooms.script;
        r.text("appId", s.rooms.appId);
        if (s.rooms.appId.size() != 24 ||
            !std::all_of(s.rooms.appId.begin(), s.rooms.appId.end(),
                         [](char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'); }))
            throw SettingsError("\"rooms.appId\" must be 24 lower-case hexadecimal characters");
        r.integers("joinResults", rs.joinResults);
        r.boolean("createRoomFails", rs.createRoomFails);
        r.number("hostJoinAfter", rs.hostJoinAfter);
        std::string publish = !rs.publish ? "none" : rtc::mediaTypeName(*rs.publish);
        r.choice("publish", rs.publish,
                 {{"none", std::optional<rtc::MediaType>()},
                  {"audio", std::optional(rtc::MediaType::Audio)},
                  {"video", std::optional(rtc::MediaType::Video)},
                  {"both", std::optional(rtc::MediaType::Both)}});
        r.boolean("screenAudio", rs.screenAudio);
        r.integer("subscribeFailures", rs.subscribeFailures, 0);
        r.number("bannedAfter", rs.bannedAfter);
        r.number("hostLeaveAfter", rs.hostLeaveAfter);
        r.number("tokenWillExpireAfter", rs.tokenWillExpireAfter);
        r.integer("videoWidth", rs.videoWidth, 1);
        r.integer("videoHeight", rs.videoHeight, 1);
        r.integers("videoStrides", rs.videoStrides, 1, 16384);
        r.integer("videoRotation", rs.videoRotation);
        r.number("videoFrameRate", rs.videoFrameRate);
        if (rs.videoWidth > 8192 || rs.videoHeight > 8192)
            throw SettingsError("\"rooms.videoWidth\" and \"rooms.videoHeight\" must be at most 8192");
        if (rs.videoRotation % 90 != 0 || rs.videoRotation < 0 || rs.videoRotation > 270)
            throw SettingsError("\"rooms.videoRotation\" must be 0, 90, 180 or 270");
        if (rs.videoFrameRate < 0 || rs.videoFrameRate > 240)
            throw SettingsError("\"rooms.videoFrameRate\" must be from 0 to 240");
        (void)publish;
        r.finish();

        Section w(doc, "webView");
        w.integer("failLoads", s.webView.failLoads, 0);
        w.integer("errorCode", s.webView.errorCode);
        w.finish();
    } catch (const SettingsError& e) {
        error = e.what();
        return std::nullopt;
    }
    s.raw = doc;
    return s;
}

std::optional<PlatformSettings> PlatformSettings::load(const std::string& path, std::string& error,
                                                       const std::vector<std::string>& otherSections) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    json doc = json::parse(in, nullptr, false);
    if (doc.is_discarded()) {
        error = path + " is not valid JSON";
        return std::nullopt;
    }
    auto s = fromJson(doc, error, otherSections);
    if (!s) error = path + ": " + error;
    return s;
}

}  // namespace platform
