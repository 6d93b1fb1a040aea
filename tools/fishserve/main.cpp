// fishserve: the development update server of the demo and the tests.
//   fishserve --config FILE --packages DIR [--port-file FILE] [--ca-file FILE]
// Listens with HTTPS on 127.0.0.1 and a free port, which it prints and writes to the port file;
// writes the certificate authority that the client must trust to the CA file; answers the version
// queries from the configuration (see DevServer.h) and serves the package tree of DIR below
// "/packages". Runs until SIGINT or SIGTERM. Exit codes: 0 stopped, 1 cannot start, 2 wrong usage.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "engine/device/FileIO.h"
#include "tools/fishserve/DevServer.h"

namespace {
volatile std::sig_atomic_t gStop = 0;
void onSignal(int) {
    gStop = 1;
}

int usage(const std::string& problem) {
    std::fprintf(
        stderr,
        "fishserve: %s\nusage: fishserve --config FILE --packages DIR [--port-file FILE] [--ca-file FILE]\n",
        problem.c_str());
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a != "--config" && a != "--packages" && a != "--port-file" && a != "--ca-file")
            return usage("unknown argument " + a);
        if (i + 1 >= argc) return usage("no value for " + a);
        args[a.substr(2)] = argv[++i];
    }
    if (!args.count("config") || !args.count("packages")) return usage("--config and --packages are needed");
    std::ifstream in(args["config"], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "fishserve: cannot read %s\n", args["config"].c_str());
        return 1;
    }
    std::string error;
    auto config = fishserve::parseConfig(text.str(), error);
    if (!config) {
        std::fprintf(stderr, "fishserve: bad configuration %s: %s\n", args["config"].c_str(), error.c_str());
        return 1;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    try {
        fishserve::DevServer server(std::move(*config), args["packages"]);
        server.start();
        if (args.count("ca-file")) server.writeCaFile(std::filesystem::absolute(args["ca-file"]));
        std::printf("fishserve: listening on https://%s, packages %s\n", server.host().c_str(),
                    server.versionList().c_str());
        std::fflush(stdout);
        // Written last, in one step: a reader that sees the port finds the authority file too.
        if (args.count("port-file"))
            engine::writeFileAtomically(std::filesystem::absolute(args["port-file"]).string(),
                                        std::to_string(server.port()));
        // One line per request, so that a run shows what the client fetched (and from where).
        std::size_t printed = 0;
        auto printRequests = [&] {
            const auto requests = server.versions().server().requests();
            for (; printed < requests.size(); ++printed) {
                const auto& r = requests[printed];
                const std::string range = r.header("Range");
                std::printf("fishserve: %s %s%s\n", r.method.c_str(), r.path.c_str(),
                            range.empty() ? "" : (" " + range).c_str());
            }
            std::fflush(stdout);
        };
        while (!gStop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            printRequests();
        }
        printRequests();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fishserve: %s\n", e.what());
        return 1;
    }
    std::printf("fishserve: stopped\n");
    return 0;
}
