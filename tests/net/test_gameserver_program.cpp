// The fishgameserver program as demo.sh runs it: a free port written to the port file, requests
// answered, a clean stop on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Scratch.h"
#include "tools/gameserver/GameServer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Handle on one child run of the program: pid for signalling and reaping it, out for the file that
// takes its output.
struct Program {
    pid_t pid = -1;
    fs::path out;
};

// Forks and replaces the child with the program. The child leaves with 126 if the output file
// can't be opened and 127 if execv fails, codes that differ from the 0, 1 and 2 the tests expect.
Program start(const std::vector<std::string>& args, const fs::path& out) {
    Program p;
    p.out = out;
    p.pid = fork();
    if (p.pid == 0) {
        if (!std::freopen(out.c_str(), "w", stdout)) _exit(126);
        // stderr joins stdout in the same file, so a failing assertion can print both.
        dup2(fileno(stdout), 2);
        std::vector<char*> argv{const_cast<char*>(FISHGAMESERVER_PATH)};
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(FISHGAMESERVER_PATH, argv.data());
        _exit(127);
    }
    return p;
}

// Blocks until the child ends and reaps it. A child killed by a signal gives -1, so a SIGTERM that
// the program doesn't handle can't pass as exit code 0.
int finish(Program& p) {
    int status = 0;
    waitpid(p.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(GameServerProgram, ServesOnTheFreePortItReportsAndStopsOnSigterm) {
    fishtest::ScratchDir dir("gameserver");
    const fs::path portFile = dir.path / "port";
    Program p = start({"--keys", std::string(FISH_SOURCE_DIR) + "/demo/keys/keysettings.json", "--port-file",
                       portFile.string()},
                      dir.path / "out.txt");
    // The port file signals that the server is up; 500 turns of 10 ms allow about five seconds.
    for (int i = 0; i < 500 && !fs::exists(portFile); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(fs::exists(portFile));
    int port = 0;
    std::ifstream(portFile) >> port;
    ASSERT_GT(port, 0);

    asio::io_context io;
    asio::ip::tcp::socket s(io);
    s.connect({asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)});
    const std::string body = "ping";
    auto frame = gameserver::encodeFrame(0xE7B4, 7, 0x01000002u,
                                         {reinterpret_cast<const uint8_t*>(body.data()), body.size()}, 4);
    asio::write(s, asio::buffer(frame));
    // 20 header bytes plus the 4 bytes of "ping".
    std::array<uint8_t, 24> answer{};
    asio::read(s, asio::buffer(answer));
    // Bytes 4 to 11 hold the request number and the code; magic and version before them are not
    // compared.
    EXPECT_EQ(std::vector<uint8_t>(answer.begin() + 4, answer.begin() + 12),
              std::vector<uint8_t>(frame.begin() + 4, frame.begin() + 12))
        << "same request number and code";
    EXPECT_EQ(std::string(answer.begin() + 20, answer.end()), "ping");
    s.close();

    kill(p.pid, SIGTERM);
    EXPECT_EQ(finish(p), 0);
    // Read after finish, when the child has ended and its buffered output is in the file.
    const std::string out = fishtest::readFile(p.out);
    EXPECT_NE(out.find("listening on 127.0.0.1:" + std::to_string(port)), std::string::npos) << out;
    EXPECT_NE(out.find("request 7 code 0x01000002, 4 bytes"), std::string::npos) << out;
    EXPECT_NE(out.find("fishgameserver: stopped"), std::string::npos) << out;
}

TEST(GameServerProgram, RefusesBadArgumentsAndMissingKeys) {
    fishtest::ScratchDir dir("gameserver");
    struct Case {
        std::vector<std::string> args;
        int code;
    };
    // Bad usage ends with 2, such as port 70000, which is above 65535; a key file that doesn't
    // exist ends with 1.
    for (const Case& c : {Case{{}, 2}, Case{{"--port", "70000", "--keys", "x"}, 2}, Case{{"--nope", "1"}, 2},
                          Case{{"--keys", (dir.path / "missing.json").string()}, 1}}) {
        Program p = start(c.args, dir.path / "out.txt");
        EXPECT_EQ(finish(p), c.code) << fishtest::readFile(p.out);
    }
}

}  // namespace
