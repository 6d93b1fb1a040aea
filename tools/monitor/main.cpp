// fishmonitor: a local runtime monitor for the client's monitor connection.
//   fishmonitor [--port N] [--stream-port N] [--token TEXT] [--fault NAME] [--port-file FILE]
// Serves the discovery document on 127.0.0.1 (port 27183 by default, where the client looks; 0 picks
// a free one) and the session on a free port, writes the discovery port to the port file when asked,
// prints one line per connection and message, and runs until it gets SIGINT or SIGTERM. --fault makes
// it misbehave on purpose (see tools/monitor/LocalMonitor.h; --fault list prints the names).
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "engine/device/FileIO.h"
#include "tools/monitor/LocalMonitor.h"

namespace {
volatile std::sig_atomic_t gStop = 0;
void onSignal(int) {
    gStop = 1;
}

int usage() {
    std::fprintf(
        stderr,
        "usage: fishmonitor [--port N] [--stream-port N] [--token TEXT] [--fault NAME] [--port-file FILE]\n");
    return 2;
}

bool parsePort(const char* text, int& port) {
    try {
        std::size_t used = 0;
        port = std::stoi(text, &used);
        return used == std::char_traits<char>::length(text) && port >= 0 && port <= 65535;
    } catch (const std::exception&) {
        return false;
    }
}
}  // namespace

int main(int argc, char** argv) {
    localmonitor::LocalMonitor::Options o;
    o.discoveryPort = 27183;
    std::string portFile;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        if (a == "--port") {
            if (!parsePort(value, o.discoveryPort)) return usage();
        } else if (a == "--stream-port") {
            if (!parsePort(value, o.streamPort)) return usage();
        } else if (a == "--token") {
            o.sessionToken = value;
            if (o.sessionToken.empty()) return usage();
        } else if (a == "--fault") {
            if (std::string(value) == "list") {
                for (auto f : localmonitor::allFaults())
                    std::printf("%s\n", std::string(localmonitor::faultName(f)).c_str());
                return 0;
            }
            auto f = localmonitor::faultFromName(value);
            if (!f) {
                std::fprintf(stderr, "fishmonitor: unknown fault %s (--fault list names them)\n", value);
                return 2;
            }
            o.fault = *f;
        } else if (a == "--port-file") {
            portFile = value;
        } else {
            return usage();
        }
    }
    o.log = [](const std::string& line) {
        std::printf("fishmonitor: %s\n", line.c_str());
        std::fflush(stdout);
    };
    localmonitor::LocalMonitor monitor(o);
    if (!monitor.start()) return 1;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    if (!portFile.empty()) {
        try {
            engine::writeFileAtomically(portFile, std::to_string(monitor.discoveryPort()));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "fishmonitor: cannot write %s: %s\n", portFile.c_str(), e.what());
            return 1;
        }
    }
    std::printf("fishmonitor: listening on %s, session on 127.0.0.1:%d, fault %s\n",
                monitor.discoveryUrl().c_str(), monitor.streamPort(),
                std::string(localmonitor::faultName(o.fault)).c_str());
    std::fflush(stdout);
    while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    monitor.stop();
    std::printf("fishmonitor: stopped\n");
    return 0;
}
