/*
 * Answers memory queries from the host and keeps the identity texts, the clipboard and the
 * unsupported formats in one DeviceState. Memory is read afresh on each call, from /proc/meminfo
 * first and from sysconf if that fails. Everything in DeviceState is reached through locked(), so
 * getters and setters may be called from several threads.
 */
#include "engine/device/SystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>

namespace engine {

namespace {
// A "Name:   123 kB" line of /proc/meminfo, in bytes; -1 when absent.
int64_t meminfoBytes(const std::string& key) {
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        // The colon is part of the comparison, so a longer name that merely starts with key does
        // not match.
        if (line.compare(0, key.size() + 1, key + ":") != 0) continue;
        std::istringstream fields(line.substr(key.size() + 1));
        int64_t kib = -1;
        // The figure is in units of 1024 bytes: 16384 kB comes back as 16777216. A line without a
        // readable number counts as absent.
        if (fields >> kib && kib >= 0) return kib * 1024;
        return -1;
    }
    return -1;
}

// sysconf gives -1 for what it cannot tell, which becomes 0 here. The cast comes before the
// multiplication so that the product is computed in 64 bits.
int64_t pagesBytes(int name) {
    long pages = sysconf(name);
    long size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<int64_t>(pages) * size : 0;
}

// The host's system name, release and machine, e.g. "Linux 6.1.0 x86_64".
std::string hostSystem() {
    utsname u{};
    if (uname(&u) != 0) return "unknown";
    return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

struct Identity {
    std::string uniqueId = "fishclient-stand-in-device";
    std::string graphicsDevice = "fishclient software renderer";
    std::string system = hostSystem();
};

struct DeviceState {
    std::mutex mutex;
    Identity identity;
    std::string clipboard;
    std::set<int> unsupportedFormats;
};
DeviceState& state() {
    static DeviceState s;
    return s;
}

// Runs fn under the mutex and returns its result by value, so a getter's string is copied before
// the lock is released. The mutex is not recursive: fn must not call locked() again.
template <class F>
auto locked(F&& fn) {
    std::lock_guard lock(state().mutex);
    return fn(state());
}
}  // namespace

int64_t SystemInfo::totalMemoryBytes() {
    int64_t v = meminfoBytes("MemTotal");
    return v >= 0 ? v : pagesBytes(_SC_PHYS_PAGES);
}

int64_t SystemInfo::availableMemoryBytes() {
    int64_t v = meminfoBytes("MemAvailable");
    return v >= 0 ? v : pagesBytes(_SC_AVPHYS_PAGES);
}

std::string SystemInfo::deviceUniqueIdentifier() {
    return locked([](DeviceState& s) { return s.identity.uniqueId; });
}
void SystemInfo::setDeviceUniqueIdentifier(std::string id) {
    locked([&](DeviceState& s) { s.identity.uniqueId = std::move(id); });
}
std::string SystemInfo::graphicsDeviceName() {
    return locked([](DeviceState& s) { return s.identity.graphicsDevice; });
}
void SystemInfo::setGraphicsDeviceName(std::string name) {
    locked([&](DeviceState& s) { s.identity.graphicsDevice = std::move(name); });
}
std::string SystemInfo::operatingSystem() {
    return locked([](DeviceState& s) { return s.identity.system; });
}
void SystemInfo::setOperatingSystem(std::string description) {
    locked([&](DeviceState& s) { s.identity.system = std::move(description); });
}
// Building a new Identity asks the host for its system text again; the clipboard and the format
// set are left as they are.
void SystemInfo::resetIdentity() {
    locked([](DeviceState& s) { s.identity = Identity{}; });
}

// The set lists only the exceptions, so an empty set means that all formats are supported.
bool SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat format) {
    return locked(
        [format](DeviceState& s) { return s.unsupportedFormats.count(static_cast<int>(format)) == 0; });
}

void SystemInfo::setRenderTextureFormatSupported(RenderTextureFormat format, bool supported) {
    locked([&](DeviceState& s) {
        if (supported)
            s.unsupportedFormats.erase(static_cast<int>(format));
        else
            s.unsupportedFormats.insert(static_cast<int>(format));
    });
}

std::string Clipboard::text() {
    return locked([](DeviceState& s) { return s.clipboard; });
}
void Clipboard::setText(std::string text) {
    locked([&](DeviceState& s) { s.clipboard = std::move(text); });
}

}  // namespace engine
