#pragma once
// Whether a debugger is attached to the process: on Linux, a non-zero "TracerPid" in
// /proc/self/status. Where the status cannot be read the answer is no.
#include <functional>
#include <string_view>

namespace RAZoro::Orbit::Tools::Systems {

class Debugger {
public:
    static bool IsAttached();
    // The tracer's process id named by a status text; 0 when it names none or cannot be read.
    static long TracerPid(std::string_view statusText);
    // Replaces the query (tests); an empty function restores the process query.
    static void SetAttachedQuery(std::function<bool()> query);
};

}  // namespace RAZoro::Orbit::Tools::Systems
