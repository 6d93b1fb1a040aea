/*
 * Holds the update hosts and the addresses built from them. The static initialisers give the
 * built-in values, and Configure replaces the host set and derives each address again, dropping
 * run-time changes. SetMainUrl then changes MAIN_URL alone. validHost only judges a text, so
 * callers must use it before they hand hosts to Configure, which does not check them.
 */
#include "client/update/DADav.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "client/update/ServerUrlManager.h"
#include "engine/core/Log.h"

namespace ROZazuvi {

namespace {
UpdateHosts& hosts() {
    // Built on the first call, so it does not depend on the order in which static objects are
    // initialised.
    static UpdateHosts h;
    return h;
}

bool hasPlainScheme(const std::string& url) {
    std::string head = url.substr(0, 7);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
    return head == "http://";
}
}  // namespace

bool UpdateHosts::validHost(const std::string& host, std::string& why) {
    auto bad = [&](const std::string& what) {
        why = "\"" + host + "\" " + what;
        return false;
    };
    std::string name = host, port;
    bool hasPort = false;
    // Brackets are handled first because an IPv6 address has colons of its own: "[::1]:8081" gives
    // the name "::1" and the port "8081".
    if (!host.empty() && host.front() == '[') {
        auto close = host.find(']');
        if (close == std::string::npos) return bad("has no closing ]");
        name = host.substr(1, close - 1);
        std::string rest = host.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return bad("must be name[:port]");
            hasPort = true;
            port = rest.substr(1);
        }
        bool ok = !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
            return std::isxdigit(c) || c == ':' || c == '.';
        });
        if (!ok) return bad("is not an IPv6 address in brackets");
    } else {
        auto colon = host.find(':');
        if (colon != std::string::npos) {
            hasPort = true;
            name = host.substr(0, colon);
            port = host.substr(colon + 1);
        }
        bool ok = !name.empty() && name.size() <= 253 &&
                  std::all_of(name.begin(), name.end(),
                              [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; });
        if (!ok) return bad("must be name[:port], without scheme or path");
    }
    // hasPort is kept apart from the text so that "name:" is refused, not read as having no port.
    // The whole text must be a number, so "80x" fails too.
    if (hasPort) {
        int n = 0;
        auto r = std::from_chars(port.data(), port.data() + port.size(), n);
        if (port.empty() || r.ec != std::errc() || r.ptr != port.data() + port.size() || n < 1 || n > 65535)
            return bad("has a bad port");
    }
    return true;
}

// In brackets only "]:" marks a port, so "[::1]" still gets :8081, while "pkg:9000" stays as it
// is.
std::string UpdateHosts::packageBase() const {
    bool bracketed = !packageServer.empty() && packageServer.front() == '[';
    bool hasPort = bracketed ? packageServer.find("]:") != std::string::npos
                             : packageServer.find(':') != std::string::npos;
    return "http://" + packageServer + (hasPort ? "" : ":8081");
}

// These starting values are written out again in Configure; a change to one has to be made in
// both.
std::string DADav::MAIN_URL = UpdateHosts{}.packageBase();
std::vector<std::string> DADav::VERSION_CONFIG_URLS = {UpdateHosts{}.configBase() + "/version/config",
                                                       UpdateHosts{}.configBase() + "/version/config"};
std::string DADav::VERSION_MAIN_URL = UpdateHosts{}.packageBase() + "/release/";
std::string DADav::VERSION_APP_URL = UpdateHosts{}.versionBase() + "/appVersion/clientGet";
std::string DADav::VERSION_SOURCE_URL = UpdateHosts{}.versionBase() + "/appSource/clientGet";
bool DADav::LoadLocalAB = false;
std::string DADav::CHANNEL = "guanwang";
std::string DADav::APP_VERSION_URL = UpdateHosts{}.packageBase() + "/release/" + APP_ID;
std::string DADav::PLATFORM_CODE = "102";
bool DADav::isAllowRegister = true;
bool DADav::isCallQuickLogin = false;
std::vector<uint8_t> DADav::PAK_K;

// The order matters: MAIN_URL feeds VERSION_MAIN_URL, which feeds APP_VERSION_URL.
void DADav::Configure(const UpdateHosts& h) {
    hosts() = h;
    MAIN_URL = h.packageBase();
    VERSION_CONFIG_URLS = {h.configBase() + "/version/config", h.configBase() + "/version/config"};
    VERSION_MAIN_URL = MAIN_URL + "/release/";
    VERSION_APP_URL = h.versionBase() + "/appVersion/clientGet";
    VERSION_SOURCE_URL = h.versionBase() + "/appSource/clientGet";
    LoadLocalAB = false;
    CHANNEL = "guanwang";
    APP_VERSION_URL = VERSION_MAIN_URL + APP_ID;
    PLATFORM_CODE = "102";
    isAllowRegister = true;
    isCallQuickLogin = false;
    PAK_K.clear();
    // The gate address comes from these hosts too.
    ServerUrlManager::Reset();
}

const UpdateHosts& DADav::Hosts() {
    return hosts();
}

void DADav::SetMainUrl(std::string url) {
    // Straight to the engine's log: the client logger drops warnings unless asked for them.
    if (hasPlainScheme(url))
        engine::Debug::LogWarning("The package server is reached over plain HTTP, unprotected: " + url);
    MAIN_URL = std::move(url);
}

}  // namespace ROZazuvi
