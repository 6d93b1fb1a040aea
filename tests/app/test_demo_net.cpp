// fishclient with the local game server: the demo's scripts find it through ServerUrlManager (seeded
// from the --platform file), connect, send requests and print what HandleServerMessage receives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/core/app/KeySettings.h"
#include "tests/support/DemoRun.h"
#include "tools/gameserver/GameServer.h"

namespace {

namespace fs = std::filesystem;

// Frames under a fixed step do not wait for the server: enough of them that a loaded machine still
// delivers the answers before the run ends.
TEST(DemoNet, ScriptsTalkToTheGameServerTheyFindThroughServerUrlManager) {
    // The server takes its key and delta from the demo's own key settings instead of constants
    // here, so a change to that file needs no change in this test.
    std::ifstream keys(std::string(FISH_DEMO_SOURCE) + "/keys/keysettings.json");
    std::stringstream text;
    text << keys.rdbuf();
    auto settings = ROZazuvi::KeySettings::Parse(text.str(), "demo keys");
    ASSERT_TRUE(settings);
    gameserver::GameServer::Options o;
    o.keyText = settings->NetKey;
    o.delta = settings->NetDelta;
    gameserver::GameServer server(o);
    ASSERT_TRUE(server.start());
    // The options name no port, so it is read back from the server, and only once start() has
    // succeeded.
    const std::string address = "127.0.0.1:" + std::to_string(server.port());

    const fishtest::DemoCopy demo("fishclient-net");
    std::ofstream(demo.path / "platform.json") << "{\"servers\": {\"hallServer\": \"" << address << "\"}}";
    const std::string out =
        demo.run("--platform " + demo.str("platform.json") + " --frames 3000 --fixed-step 0.016666667")
            .output;
    // Each line is sought from the start of the output, so this checks presence, not order. The
    // \\0 is a backslash and a zero as printed, while the 23 bytes count one NUL: 17 + 1 + 5.
    for (const std::string& line : std::vector<std::string>{
             "[demo] net: connecting to the hall server " + address + ", status 1",
             "[demo] net: connected to " + address,
             "[demo] net: request 1: plain echo",
             "[demo] net: message 7F000001 request 1, 12 bytes: \"hello, plain\"",
             "[demo] net: message 7F000002 request 2, 23 bytes: \"hello, enciphered\\0bytes\"",
             "[demo] net: request 3: a burst of 12",
             "[demo] net: the burst came within the quota of 5 a frame",
             "[demo] net: disconnected, status 0",
         })
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    const auto frames = server.received();
    // Three requests leave three frames: the burst of 12 adds one here, not twelve. The assertion
    // also guards the frames[1] access below.
    ASSERT_EQ(frames.size(), 3u);
    for (const auto& f : frames) EXPECT_EQ(f.magic, 0xE7B4);
    // The explicit length keeps the text after the NUL; without it the string would end after 17
    // bytes.
    EXPECT_EQ(std::string(frames[1].body.begin(), frames[1].body.end()),
              std::string("hello, enciphered\0bytes", 23));
}

TEST(DemoNet, WithoutAHallServerTheScriptsSaySo) {
    const std::string out =
        fishtest::DemoCopy("fishclient-nonet").run("--frames 120 --fixed-step 0.016666667").output;
    EXPECT_NE(out.find("[demo] net: no hall server is known"), std::string::npos) << out;
}

TEST(DemoNet, AMalformedHallServerIsRefused) {
    // In turn: no port, port 0, a port above 65535, and a scheme before the address.
    for (const char* bad : {"127.0.0.1", "127.0.0.1:0", "127.0.0.1:70000", "http://127.0.0.1:1"}) {
        // The process id keeps test processes running side by side off each other's file. The
        // temporary stream closes at the end of its statement, so the text is on disk before the
        // client starts.
        const fs::path file =
            fs::temp_directory_path() / ("fishclient-badnet-" + std::to_string(::getpid()) + ".json");
        std::ofstream(file) << "{\"servers\": {\"hallServer\": \"" << bad << "\"}}";
        const std::string out = fishtest::runFishclient("--platform " + file.string() + " --frames 1").output;
        // The output must name the offending setting; the exit code is not checked.
        EXPECT_NE(out.find("servers.hallServer"), std::string::npos) << bad << "\n" << out;
        fs::remove(file);
    }
}

}  // namespace
