// The demo's idle timeline as fishclient plays it: event clips reach the scripts' Notifier, effect
// clips switch the fish model's effects, and the idle registry follows Play and LuaDispose.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(DemoTimeline, TheFishModelPlaysItsIdleTimeline) {
    fs::path dir = fs::temp_directory_path() / ("fishclient-timeline-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(std::string(FISH_DEMO_DIR) + "/data", dir / "data", fs::copy_options::recursive);
    std::string cmd = std::string(FISHCLIENT_PATH) + " --data " + (dir / "data").string() + " --content " +
                      FISH_DEMO_DIR + "/content --frames 200 --fixed-step 0.016666667 2>&1";
    std::string output;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
    int status = pclose(p);
    fs::remove_all(dir);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    const char* expected[] = {
        "[demo] timeline: fish_idle (1.5 s) on QK_1001 model, starting next frame",
        "[demo] timeline: event FISH_IDLE_PLAY_SOUND: sound 3 from QK_1001_idle, remaining inf s; playing "
        "ids: "
        "QK_1001_idle",
        "[demo] timeline: effects at 0.6 s of QK_1001_idle: glow on, splash off",
        "[demo] timeline: effects at 1.2 s of QK_1001_idle: glow off, splash on",
        "[demo] timeline: disposed QK_1001_idle, playing ids: none",
        // The loop comes round again; the disposed timeline plays on, no longer listed.
        "[demo] timeline: event FISH_IDLE_PLAY_SOUND: sound 3 from QK_1001_idle, remaining inf s; playing "
        "ids: none",
    };
    std::size_t at = 0;
    for (const char* line : expected) {
        std::size_t found = output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n" << output;
        at = found;
    }
}

}  // namespace
