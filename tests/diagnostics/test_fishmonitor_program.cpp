// The fishmonitor program: a free port in the port file, a client's session printed line by line, a
// clean stop on SIGTERM, and bad options refused.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "MonitorTestSupport.h"
#include "tests/support/Scratch.h"

namespace monitortest {
namespace {

namespace fs = std::filesystem;

// Starts the program as a child process with both output streams going to one file, and returns at
// once with its process ID. The caller must collect it through exitCode. The codes 126 and 127
// mark a failed redirection or start, apart from the 0 and 2 the tests expect.
pid_t launch(const std::vector<std::string>& args, const fs::path& out) {
    const pid_t pid = fork();
    if (pid == 0) {
        // Leaving by _exit keeps the forked copy of the test process from running exit handlers or
        // flushing buffers it shares with the parent.
        if (!std::freopen(out.c_str(), "w", stdout)) _exit(126);
        dup2(fileno(stdout), 2);
        // The program path comes first by convention, and execv needs the closing null. The
        // pointers refer into the caller's strings, which stay unchanged until the process image
        // is replaced.
        std::vector<char*> argv{const_cast<char*>(FISHMONITOR_PATH)};
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(FISHMONITOR_PATH, argv.data());
        _exit(127);
    }
    return pid;
}

// Blocks until the child has ended. A child killed by a signal gives -1, so a program that dies
// from SIGTERM is told apart from one that handles it and returns 0.
int exitCode(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened yields an empty string, which lets callers poll it before it has
// been written.
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(FishMonitorProgram, ServesAClientOnTheFreePortItReportsAndStopsOnSigterm) {
    fishtest::ScratchDir dir("fishmonitor");
    const fs::path portFile = dir.path / "port";
    const pid_t pid =
        launch({"--port", "0", "--port-file", portFile.string(), "--token", "tok-1"}, dir.path / "out.txt");
    ASSERT_TRUE(eventually([&] { return fs::exists(portFile); }));
    const std::string port = slurp(portFile);
    auto client = RuntimeDeepMonitorClient::Create(
        quickSettings("http://127.0.0.1:" + port + "/deep-monitor/discovery"));
    client->StartConnecting();
    ASSERT_TRUE(eventually([&] { return settled(*client); }));
    ASSERT_TRUE(client->IsReady()) << client->LastError();
    ASSERT_TRUE(client->TryEnqueueSample(sampleValues()));
    // Printing happens in the other process some time after the enqueue, so the output is polled.
    // The four values are the four keys of the sample.
    ASSERT_TRUE(eventually([&] {
        return slurp(dir.path / "out.txt").find("sampleBatch sequence 1 (4 values)") != std::string::npos;
    }));
    client->Dispose();
    ASSERT_TRUE(client->WaitUntilIdle(kPatience));
    kill(pid, SIGTERM);
    // Waiting for the exit also ensures that the output is complete before it is read, including
    // the closing line.
    EXPECT_EQ(exitCode(pid), 0);
    const std::string out = slurp(dir.path / "out.txt");
    for (const char* line :
         {"fishmonitor: listening on http://127.0.0.1:", "fishmonitor: connection 1: hello",
          "fishmonitor: connection 1: schemaDeclare", "fishmonitor: stopped"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
}

// The named fault makes the monitor answer the greeting with the wrong message type, which the
// client treats as final rather than retrying into readiness.
TEST(FishMonitorProgram, AFaultByNameChangesTheAnswerAndBadOptionsAreRefused) {
    fishtest::ScratchDir dir("fishmonitor");
    const fs::path portFile = dir.path / "port";
    const pid_t pid =
        launch({"--port", "0", "--port-file", portFile.string(), "--fault", "heartbeat-ack-for-hello"},
               dir.path / "out.txt");
    ASSERT_TRUE(eventually([&] { return fs::exists(portFile); }));
    auto client = RuntimeDeepMonitorClient::Create(
        quickSettings("http://127.0.0.1:" + slurp(portFile) + "/deep-monitor/discovery"));
    client->StartConnecting();
    ASSERT_TRUE(eventually([&] { return client->IsTerminalFailure(); }));
    EXPECT_EQ(client->LastError(), "InvalidData: Expected helloAck, received heartbeatAck.");
    client->Dispose();
    ASSERT_TRUE(client->WaitUntilIdle(kPatience));
    kill(pid, SIGTERM);
    EXPECT_EQ(exitCode(pid), 0);

    // In turn: an unknown fault, a port above 65535, an option without its value, an unknown
    // option and an empty token. Each run is awaited before the next, so they can share one output
    // file.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--fault", "no-such-fault"},
                                                                  {"--port", "70000"},
                                                                  {"--port"},
                                                                  {"--bogus", "1"},
                                                                  {"--token", ""}}) {
        EXPECT_EQ(exitCode(launch(args, dir.path / "bad.txt")), 2) << args[0];
    }
    // The word "list" in place of a fault prints the known names and ends with success instead of
    // serving.
    const pid_t list = launch({"--fault", "list"}, dir.path / "list.txt");
    EXPECT_EQ(exitCode(list), 0);
    EXPECT_NE(slurp(dir.path / "list.txt").find("never-acknowledge\n"), std::string::npos);
}

}  // namespace
}  // namespace monitortest
