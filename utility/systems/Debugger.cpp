#include "utility/systems/Debugger.h"

#include <charconv>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

namespace RAZoro::Orbit::Tools::Systems {

namespace {
std::mutex gQueryMutex;
std::function<bool()> gQuery;

bool ProcessHasTracer() {
    std::ifstream in("/proc/self/status");
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    return Debugger::TracerPid(text.str()) != 0;
}
}  // namespace

long Debugger::TracerPid(std::string_view statusText) {
    constexpr std::string_view key = "TracerPid:";
    std::size_t at = 0;
    while (at < statusText.size()) {
        std::size_t end = statusText.find('\n', at);
        if (end == std::string_view::npos) end = statusText.size();
        std::string_view line = statusText.substr(at, end - at);
        at = end + 1;
        if (!line.starts_with(key)) continue;
        line.remove_prefix(key.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        long pid = 0;
        auto [p, ec] = std::from_chars(line.data(), line.data() + line.size(), pid);
        return ec == std::errc() && pid > 0 ? pid : 0;
    }
    return 0;
}

bool Debugger::IsAttached() {
    std::function<bool()> query;
    {
        std::lock_guard lock(gQueryMutex);
        query = gQuery;
    }
    return query ? query() : ProcessHasTracer();
}

void Debugger::SetAttachedQuery(std::function<bool()> query) {
    std::lock_guard lock(gQueryMutex);
    gQuery = std::move(query);
}

}  // namespace RAZoro::Orbit::Tools::Systems
