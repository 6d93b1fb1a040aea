// Every hook the engine runs is guarded: a failure is logged and the ones after it still run.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/async/Threading.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/device/Application.h"
#include "engine/device/Device.h"

using namespace engine;

namespace {

// Two listeners per hook: the first one fails, the second records that it still ran.
struct ProcessListener : Behaviour {
    bool fails = false;
    // Borrowed from the test; a listener that does not fail needs it set before its first hook.
    std::vector<std::string>* seen = nullptr;
    // Throws before it records, so a failing listener leaves only a log line, such as "pause
    // failed", and nothing in seen.
    void note(const std::string& what) {
        if (fails) throw std::runtime_error(what + " failed");
        seen->push_back(what);
    }
    void onApplicationPause(bool paused) override { note(paused ? "pause" : "resume"); }
    void onApplicationFocus(bool focus) override { note(focus ? "focus" : "blur"); }
    void onApplicationQuit() override { note("quit"); }
};

TEST(Hooks, AFailingHookIsLoggedAndTheOthersStillRun) {
    Player p(Player::Options::fixed(0.02));
    std::vector<std::string> seen;
    // The failing listener is made first, so that it stands ahead of the working one and its throw
    // could cut that one off.
    for (bool fails : {true, false}) {
        auto* l = GameObject::Create(fails ? "failing" : "working")->AddComponent<ProcessListener>();
        l->fails = fails;
        l->seen = &seen;
    }
    auto failing = [](const char* what) {
        return [what] { throw std::runtime_error(std::string(what) + " failed"); };
    };
    // The word is captured by value because the parameter is gone once the lambda is returned;
    // seen is shared by reference.
    auto noting = [&seen](const char* what) { return [&seen, what] { seen.push_back(what); }; };
    Application::addLowMemory(failing("low memory"));
    Application::addLowMemory(noting("low memory"));
    Application::addMemoryUsageChanged(
        [](MemoryUsageLevel) { throw std::runtime_error("memory level failed"); });
    Application::addMemoryUsageChanged([&](MemoryUsageLevel) { seen.push_back("memory level"); });
    Application::addQuitting(failing("quitting"));
    Application::addQuitting(noting("quitting"));
    auto* ap = AdaptivePerformance::Instance();
    ap->addThermalHandler([](const ThermalMetrics&) { throw std::runtime_error("thermal failed"); });
    ap->addThermalHandler([&](const ThermalMetrics&) { seen.push_back("thermal"); });
    int hook = p.addRenderHook(failing("render"));
    p.addRenderHook(noting("render"));

    LogCapture log;
    // Each expected word serves twice: it must be in seen, and with " failed" added it must be in
    // the log. The cases share one player and run in order, so it is still paused and unfocused
    // when the render case ticks, and quitting comes last.
    struct Case {
        const char* name;
        std::function<void()> raise;
        std::vector<std::string> seen;  // what the working listeners saw
    } cases[] = {
        {"pause", [&] { p.setPaused(true); }, {"pause"}},
        {"focus", [&] { p.setFocus(false); }, {"blur"}},
        {"low memory", [] { Application::raiseLowMemory(); }, {"low memory"}},
        {"memory level",
         [] { Application::raiseMemoryUsageChanged(MemoryUsageLevel::High); },
         {"memory level"}},
        {"thermal",
         [&] {
             ap->raiseThermalEvent({2, 0.5f, 0.1f});
         },
         {"thermal"}},
        {"render", [&] { p.tick(); }, {"render"}},
        {"quit", [&] { p.sendQuit(); }, {"quit", "quitting"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        log.clear();
        ASSERT_NO_THROW(c.raise());
        EXPECT_EQ(seen, c.seen);
        for (const auto& what : c.seen)
            EXPECT_EQ(log.count(LogSeverity::Error, what + " failed"), 1u) << what;
        // Bounds the total, so no failure is logged twice or left out: pause gives one line, quit
        // gives two, one from the behaviour and one from the quitting handler.
        EXPECT_EQ(log.count(LogSeverity::Error, "Exception in "), c.seen.size());
    }
    p.removeRenderHook(hook);
}

TEST(Hooks, QueuedWorkBehindAFailingItemStillRuns) {
    Player p(Player::Options::fixed(0.02));
    std::vector<int> ran;
    MainThreadQueue::post([&] { ran.push_back(1); });
    MainThreadQueue::post([] { throw std::runtime_error("queued work failed"); });
    // Not a std::exception, so only a catch-all handler can stop it; there is no message to log,
    // hence "unknown exception" below.
    MainThreadQueue::post([] { throw 42; });
    MainThreadQueue::post([&] { ran.push_back(4); });
    LogCapture log;
    ASSERT_NO_THROW(p.tick());
    EXPECT_EQ(ran, (std::vector<int>{1, 4}));
    EXPECT_EQ(log.count(LogSeverity::Error, "queued work failed"), 1u);
    EXPECT_EQ(log.count(LogSeverity::Error, "unknown exception"), 1u);
    // Failed items leave the queue too; they are not kept for another try.
    EXPECT_EQ(MainThreadQueue::pending(), 0u);
}

TEST(Hooks, AFailingSceneSetUpOrHandlerDoesNotStopTheLoad) {
    Player p(Player::Options::fixed(0.02));
    std::vector<std::string> seen;
    // Build index 0 fails partway, after making an object, and index 1 works, so the second load
    // shows that the manager can go on.
    SceneManager::setBuildScenes({{"Broken",
                                   [](Scene&) {
                                       GameObject::Create("made before the failure");
                                       throw std::runtime_error("set-up failed");
                                   }},
                                  {"Next", [](Scene&) { GameObject::Create("next"); }}});
    // The failing handler of each kind is registered ahead of the recording one, so a loop that
    // stopped at the throw would leave seen short.
    int loaded = SceneManager::addSceneLoaded(
        [](Scene*, LoadSceneMode) { throw std::runtime_error("arrival failed"); });
    int loaded2 =
        SceneManager::addSceneLoaded([&](Scene* s, LoadSceneMode) { seen.push_back("loaded " + s->name()); });
    int unloaded = SceneManager::addSceneUnloaded(
        [](const std::string&) { throw std::runtime_error("departure failed"); });
    int unloaded2 =
        SceneManager::addSceneUnloaded([&](const std::string& n) { seen.push_back("unloaded " + n); });
    LogCapture log;
    SceneManager::LoadScene(0);
    ASSERT_NO_THROW(p.tick());
    SceneManager::LoadScene(1);
    ASSERT_NO_THROW(p.tick());
    // A scene whose set-up threw still counts as loaded and later as unloaded, and its departure
    // is reported before the next scene's arrival.
    EXPECT_EQ(seen, (std::vector<std::string>{"loaded Broken", "unloaded Broken", "loaded Next"}));
    EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Next");
    EXPECT_EQ(log.count(LogSeverity::Error, "Exception in the set-up of scene 'Broken': set-up failed"), 1u);
    // Two loads reach the arrival handler, but only Broken departs, so the next count is one.
    EXPECT_EQ(log.count(LogSeverity::Error, "Exception in a scene-loaded handler: arrival failed"), 2u);
    EXPECT_EQ(log.count(LogSeverity::Error, "Exception in a scene-unloaded handler: departure failed"), 1u);
    // Two of these handlers refer to the local seen, so they must be removed before it is
    // destroyed.
    for (int id : {loaded, loaded2, unloaded, unloaded2}) SceneManager::removeHandler(id);
}

}  // namespace
