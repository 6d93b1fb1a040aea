// fishgameserver: the local game server of the demo.
//   fishgameserver --keys keysettings.json [--port N] [--port-file FILE]
// Listens on 127.0.0.1 (port 0, the default, picks a free one), writes the port to the port file when
// asked, prints one line per connection and request, and runs until it gets SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "client/core/app/KeySettings.h"
#include "engine/device/FileIO.h"
#include "tools/gameserver/GameServer.h"

namespace {
volatile std::sig_atomic_t gStop = 0;
void onSignal(int) {
    gStop = 1;
}

int usage() {
    std::fprintf(stderr, "usage: fishgameserver --keys FILE [--port N] [--port-file FILE]\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv) {
    std::string keys, portFile;
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc) return usage();
        if (a == "--keys")
            keys = argv[++i];
        else if (a == "--port-file")
            portFile = argv[++i];
        else if (a == "--port") {
            try {
                port = std::stoi(argv[++i]);
            } catch (const std::exception&) {
                return usage();
            }
            if (port < 0 || port > 65535) return usage();
        } else
            return usage();
    }
    if (keys.empty()) return usage();
    std::ifstream in(keys, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto settings = ROZazuvi::KeySettings::Parse(text.str(), keys);
    if (!in || !settings) {
        std::fprintf(stderr, "fishgameserver: cannot read the key settings %s\n", keys.c_str());
        return 1;
    }

    gameserver::GameServer::Options o;
    o.port = port;
    o.keyText = settings->NetKey;
    o.delta = settings->NetDelta;
    o.log = [](const std::string& line) {
        std::printf("fishgameserver: %s\n", line.c_str());
        std::fflush(stdout);
    };
    gameserver::GameServer server(o);
    if (!server.start()) return 1;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    if (!portFile.empty()) {
        try {
            engine::writeFileAtomically(portFile, std::to_string(server.port()));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "fishgameserver: cannot write %s: %s\n", portFile.c_str(), e.what());
            return 1;
        }
    }
    std::printf("fishgameserver: listening on 127.0.0.1:%d\n", server.port());
    std::fflush(stdout);
    while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.stop();
    std::printf("fishgameserver: stopped\n");
    return 0;
}
