// The demo's headless battle as fishclient runs it: fish on each kind of leg reach their path ends,
// bullets bounce, lock and hit, and the fish count falls to zero.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string runDemo(const fs::path& data, int& exitCode) {
    std::string cmd = std::string(FISHCLIENT_PATH) + " --data " + data.string() + " --content " +
                      std::string(FISH_DEMO_DIR) + "/content --frames 200 --fixed-step 0.016666667 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

TEST(DemoBattle, FishSwimTheirLegsAndBulletsHit) {
    fs::path dir = fs::temp_directory_path() / ("fishclient-battle-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(std::string(FISH_DEMO_DIR) + "/data", dir / "data", fs::copy_options::recursive);
    int exitCode = -1;
    std::string out = runDemo(dir / "data", exitCode);
    fs::remove_all(dir);
    EXPECT_EQ(exitCode, 0) << out;
    for (const char* line : {
             "[demo] battle: stage 1920x1080",
             "[demo] battle: 4 fish, 3 bullets",
             "[demo] battle: bullet 1 bounced at",
             "[demo] battle: bullet 2 hit fish 3 (locked)",
             "[demo] battle: bullet 1 hit fish",
             "[demo] battle: fish 1 (line) reached its path end",
             "[demo] battle: fish 2 (curve) reached its path end",
             "[demo] battle: fish 3 (standing) reached its path end",
             "[demo] battle: fish 4 (delay) reached its path end",
             "[demo] battle: frame 30, fish count 4",
             "[demo] battle over: 2 hits, 4 path ends, fish count 0",
         })
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(out.find("failed. id="), std::string::npos) << "no script error inside the walks\n" << out;
}

}  // namespace
