#include "engine/device/SystemInfo.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace engine {

namespace {
// A "Name:   123 kB" line of /proc/meminfo, in bytes; -1 when absent.
int64_t meminfoBytes(const std::string& key) {
    std::ifstream in("/proc/meminfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size() + 1, key + ":") != 0) continue;
        std::istringstream fields(line.substr(key.size() + 1));
        int64_t kib = -1;
        if (fields >> kib && kib >= 0) return kib * 1024;
        return -1;
    }
    return -1;
}

int64_t pagesBytes(int name) {
    long pages = sysconf(name);
    long size = sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<int64_t>(pages) * size : 0;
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

}  // namespace engine
