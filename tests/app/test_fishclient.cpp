#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "app/AppOptions.h"

namespace {

namespace fs = std::filesystem;

struct ClientRun {
    int exitCode = -1;
    std::string output;
};

ClientRun runClient(const std::string& args) {
    std::string cmd = std::string(FISHCLIENT_PATH) + " " + args + " 2>&1";
    ClientRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(FishClient, RunsTheFirstSceneForTheGivenFrames) {
    fs::path dir = fs::temp_directory_path() / ("fishclient-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    ClientRun r = runClient("--data " + (dir / "data").string() + " --content " + (dir / "content").string() +
                      " --frames 5 --fixed-step 0.02");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("stopped after 5 frames in scene Splash"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::is_directory(dir / "data"));
    fs::remove_all(dir);
}

TEST(FishClient, RefusesBadOptionsWithUsage) {
    for (const char* bad : {"--frames -1", "--fixed-step 0", "--fixed-step x", "--nope", "--data"}) {
        ClientRun r = runClient(bad);
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_NE(r.output.find("usage: fishclient"), std::string::npos) << bad;
    }
}

TEST(AppOptions, ParsesAndNormalisesPaths) {
    std::string err;
    auto o = fishclient::parseOptions({"--data", "/tmp/x/../d/", "--frames", "12", "--fixed-step", "0.5"}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(o->data, "/tmp/d");
    EXPECT_EQ(o->frames, 12);
    EXPECT_DOUBLE_EQ(o->fixedStep, 0.5);
}

}  // namespace
