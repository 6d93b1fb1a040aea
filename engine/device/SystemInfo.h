#pragma once
// What the machine reports about itself. Reads the host's figures; the Android stand-ins report
// these as the device's unless a test sets its own.
#include <cstdint>

namespace engine {

class SystemInfo {
public:
    // Physical memory in bytes; 0 when the host does not say.
    static int64_t totalMemoryBytes();
    // Memory available to new work without swapping, in bytes; 0 when the host does not say.
    static int64_t availableMemoryBytes();
};

}  // namespace engine
