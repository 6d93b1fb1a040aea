/*
 * Tests engine services that deal with the world outside the scene: stored preferences, packaged
 * content, injected input, process events and the frame clock. Each test builds its own Player,
 * and those that touch the disk point it at a temporary folder declared before it, so the folder
 * is removed after the player is gone. Injected input shows up at the next tick. Process events
 * reach listeners at once when raised on the main thread, and at the next tick when raised on
 * another.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/device/Application.h"
#include "engine/device/Input.h"
#include "engine/device/Prefs.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        // The process id and the test name keep runs side by side apart; anything left under the
        // same name is cleared first.
        path = fs::temp_directory_path() / ("fish-engine-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

Player::Options optionsIn(const fs::path& root) {
    Player::Options o = Player::Options::fixed(0.02);
    o.paths.persistentData = (root / "data").generic_string();
    o.paths.content = (root / "content").generic_string();
    // Serves as text in these tests: it becomes part of the package prefix, while the files
    // themselves are read from the content folder.
    o.paths.data = "/app/base";
    return o;
}

TEST(Prefs, ValuesSurviveARestartAndTheFileIsAlwaysWhole) {
    TempDir tmp;
    {
        Player p(optionsIn(tmp.path));
        Prefs::SetInt("PRIVACY_KEY", 1);
        Prefs::SetFloat("volume", 0.5f);
        Prefs::SetString("name", "fish");
        Prefs::SetInt("gone", 3);
        Prefs::DeleteKey("gone");
        EXPECT_FALSE(fs::exists(tmp.path / "data/platform/prefs.json.tmp"));
    }
    // The first player has been destroyed by now, so this one has to find the values in the file.
    Player p(optionsIn(tmp.path));
    EXPECT_EQ(Prefs::GetInt("PRIVACY_KEY"), 1);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("volume"), 0.5f);
    EXPECT_EQ(Prefs::GetString("name"), "fish");
    EXPECT_FALSE(Prefs::HasKey("gone"));
    EXPECT_EQ(Prefs::GetInt("missing", -1), -1);
    EXPECT_EQ(Prefs::GetInt("name", 9), 9);  // another kind under that key
}

TEST(Prefs, UnreadableFileIsKeptAsideAndReported) {
    TempDir tmp;
    // The broken file is in place before the player exists, so it is there however early the
    // preferences are read.
    fs::create_directories(tmp.path / "data/platform");
    std::ofstream(tmp.path / "data/platform/prefs.json") << "{not json";
    LogCapture cap;
    Player p(optionsIn(tmp.path));
    EXPECT_FALSE(Prefs::HasKey("x"));
    EXPECT_TRUE(fs::exists(tmp.path / "data/platform/prefs.json.corrupt"));
    EXPECT_EQ(cap.count(LogSeverity::Error, "moved aside"), 1u);
}

TEST(StreamingAssets, PackagePathsResolveInsideTheContentFolderOnly) {
    TempDir tmp;
    Player p(optionsIn(tmp.path));
    fs::create_directories(tmp.path / "content/Config");
    std::ofstream(tmp.path / "content/Config/a.txt") << "hello";
    EXPECT_EQ(Application::streamingAssetsPath(), "jar:file:///app/base!/assets");
    std::string text;
    EXPECT_TRUE(StreamingAssets::readAll("jar:file:///app/base!/assets/Config/a.txt", text));
    EXPECT_EQ(text, "hello");
    EXPECT_TRUE(StreamingAssets::readAll("Config/a.txt", text));
    // The bad paths climb out of the folder, start at the root or name another package. The third
    // would pass a plain comparison of text, since content2 begins with content.
    for (const char* bad : {"jar:file:///app/base!/assets/../data/x", "/etc/passwd", "../content2/a",
                            "jar:file:///other!/assets/Config/a.txt"})
        EXPECT_EQ(StreamingAssets::resolve(bad), "") << bad;
    EXPECT_FALSE(StreamingAssets::exists("Config/missing.txt"));
}

TEST(Input, InjectedEventsShowForExactlyOneFrame) {
    Player p(Player::Options::fixed(0.02));
    Input::injectKeyTap(KeyCode::Escape);
    Input::injectTouches({Touch{3, {10, 20}, {0, 0}, TouchPhase::Began, 1}});
    Input::injectMouseButton(0, true);
    p.tick();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    // A tap is a press and release within one frame: it shows as down but is not held. The mouse
    // button was pressed without a release, so it stays held after its down event has passed.
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    p.tick();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
}

// Both pointers start null and are written through without a check, so they must be set before a
// quit or pause event arrives.
struct QuitListener : Behaviour {
    int* quits = nullptr;
    std::vector<bool>* pauses = nullptr;
    void onApplicationQuit() override { ++*quits; }
    void onApplicationPause(bool paused) override { pauses->push_back(paused); }
};

TEST(Application, ProcessEventsReachListenersOnTheMainThread) {
    Player p(Player::Options::fixed(0.02));
    int quits = 0, low = 0;
    std::vector<bool> pauses;
    std::vector<MemoryUsageLevel> levels;
    auto* l = GameObject::Create("l")->AddComponent<QuitListener>();
    l->quits = &quits;
    l->pauses = &pauses;
    Application::addLowMemory([&] { ++low; });
    Application::addMemoryUsageChanged([&](MemoryUsageLevel m) { levels.push_back(m); });
    std::thread([] { Application::raiseLowMemory(); }).join();
    EXPECT_EQ(low, 0);  // raised on another thread: handed to the main thread
    p.tick();
    EXPECT_EQ(low, 1);
    Application::raiseMemoryUsageChanged(MemoryUsageLevel::Critical);
    EXPECT_EQ(levels, (std::vector<MemoryUsageLevel>{MemoryUsageLevel::Critical}));
    p.setPaused(true);
    p.setPaused(false);
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    Application::Quit(3);
    // The code passed to Quit comes back from run, and the single frame counted below is the
    // earlier tick.
    EXPECT_EQ(p.run(100), 3);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(Time::frameCount(), 1);  // run stopped before its first frame
}

TEST(FrameClock, StartsAtTheWallClockDateAndAdvancesByTheFixedStep) {
    using namespace std::chrono;
    const auto before = system_clock::now();
    Player p(Player::Options::fixed(0.25));
    const auto start = FrameClock::now();
    EXPECT_GE(start, before);
    EXPECT_LE(start, system_clock::now());
    for (int i = 0; i < 4; ++i) p.tick();
    // The comparison can be exact because 0.25 has no rounding error in binary.
    EXPECT_EQ(FrameClock::now() - start, seconds(1)) << "four steps of a quarter second";
}

}  // namespace
