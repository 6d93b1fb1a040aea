#include "engine/net/HostMap.h"

#include <cctype>
#include <map>
#include <mutex>

namespace engine::net {

namespace {
struct Map {
    std::mutex mutex;
    std::map<std::string, std::string> entries;  // lower-case host -> "address:port"
};
Map& hostMap() {
    static Map m;
    return m;
}

bool validPort(const std::string& s) {
    if (s.empty() || s.size() > 5) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    int p = std::stoi(s);
    return p > 0 && p <= 65535;
}

bool loopbackV4(const std::string& s) {
    int parts = 0;
    std::size_t at = 0;
    while (at <= s.size()) {
        std::size_t dot = s.find('.', at);
        std::string part = s.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
        if (part.empty() || part.size() > 3) return false;
        for (char c : part)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        if (std::stoi(part) > 255 || (parts == 0 && part != "127")) return false;
        ++parts;
        if (dot == std::string::npos) break;
        at = dot + 1;
    }
    return parts == 4;
}
}  // namespace

namespace {
// The lower-case host and the address, or false with `why`.
bool parse(const std::string& host, const std::string& address, std::string& name, std::string& target,
           std::string& why) {
    if (host.empty() || host.size() > 253) {
        why = "no host name";
        return false;
    }
    name.clear();
    for (char c : host) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) {
            why = "\"" + host + "\" is no host name";
            return false;
        }
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::size_t colon = address.rfind(':');
    std::string ip = colon == std::string::npos ? std::string() : address.substr(0, colon);
    std::string port = colon == std::string::npos ? std::string() : address.substr(colon + 1);
    if (!validPort(port) || !(ip == "[::1]" || loopbackV4(ip))) {
        why = "\"" + address + "\" is not a loopback address with a port";
        return false;
    }
    target = ip + ":" + port;
    return true;
}
}  // namespace

bool HostMap::check(const std::string& host, const std::string& address, std::string& why) {
    std::string name, target;
    return parse(host, address, name, target, why);
}

bool HostMap::map(const std::string& host, const std::string& address, std::string& why) {
    std::string name, target;
    if (!parse(host, address, name, target, why)) return false;
    auto& m = hostMap();
    std::lock_guard lock(m.mutex);
    m.entries[name] = target;
    return true;
}

void HostMap::clear() {
    auto& m = hostMap();
    std::lock_guard lock(m.mutex);
    m.entries.clear();
}

std::vector<std::string> HostMap::connectToEntries() {
    auto& m = hostMap();
    std::lock_guard lock(m.mutex);
    std::vector<std::string> out;
    for (auto& [host, address] : m.entries) out.push_back(host + "::" + address);
    return out;
}

}  // namespace engine::net
