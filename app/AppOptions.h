#pragma once
// Command line of fishclient.
#include <optional>
#include <string>
#include <vector>

namespace fishclient {

struct AppOptions {
    std::string data;               // persistent data folder
    std::string content;            // the application's packed files
    std::string platform;           // JSON settings of the platform stand-ins; empty: defaults
    long long frames = 0;           // 0: until the scripts quit
    double fixedStep = 0;           // 0: real time
    long long capture = 0;          // every that many frames the main camera's picture as PNG; 0: never
    bool captureRequested = false;  // also the frames the scene asks for
};

// Parses argv; on failure returns nothing and sets `error`.
std::optional<AppOptions> parseOptions(const std::vector<std::string>& args, std::string& error);
const char* usage();

}  // namespace fishclient
