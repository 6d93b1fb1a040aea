#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "client/core/app/ClientServices.h"
#include "client/core/app/DOZuvora.h"
#include "client/core/app/EventManager.h"
#include "client/core/app/GameManager.h"
#include "client/core/app/KeySettings.h"
#include "client/core/lua/LuaScriptManager.h"
#include "client/services/sdk/SDKManager.h"
#include "client/startup/Startup.h"
#include "client/update/ServerUrlManager.h"
#include "client/update/ServerVersionManager.h"
#include "client/update/XZManager.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/device/Application.h"
#include "engine/render/RenderPipeline.h"
#include "platform/StandIns.h"
#include "tests/support/Scratch.h"

namespace ROZazuvi {
namespace {

namespace fs = std::filesystem;

class StartupChainTest : public ::testing::Test {
protected:
    // The order of these members matters: root is initialised from scratch, and the player,
    // declared last, is destroyed before the folder it works in.
    fishtest::ScratchDir scratch{"fish-chain"};
    fs::path root = scratch.path;
    std::unique_ptr<engine::Player> player;

    void boot(const nlohmann::json& platformJson = nlohmann::json::object()) {
        // The analytics file lies under this folder too, so events() reports the steps of the
        // latest boot only.
        fs::remove_all(root / "data");  // each boot is a fresh install
        auto o = engine::Player::Options::fixed(0.02);
        o.paths.persistentData = (root / "data").generic_string();
        o.paths.content = o.paths.data = (root / "content").generic_string();
        // An install without packages of its own: the package check has nothing to extract.
        fishtest::writeFile(root / "content/Resources/vs.json", R"({"platform":"android","resVersions":{}})");
        player = std::make_unique<engine::Player>(o);
        std::string error;
        auto settings = platform::PlatformSettings::fromJson(platformJson, error);
        ASSERT_TRUE(settings) << error;
        platform::installStandIns(*settings);
        startup::installClientServices();
        startup::registerBuildScenes();
        engine::SceneManager::LoadScene(0);
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) player->tick();
    }
    // Turns each analytics line into one string: the event name, then the string properties listed
    // below, in that fixed order. An event "hot_fix" with sub_event_name "start" becomes "hot_fix
    // sub_event_name=start". Without a file the result is empty; a line that is not JSON throws
    // out of the parser.
    std::vector<std::string> events() {
        std::vector<std::string> out;
        std::ifstream in(root / "data/platform/analytics.jsonl");
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line);
            std::string e = j["event"];
            // The start-up steps only: super properties ride along on some builds.
            for (const char* k : {"result", "step_name", "sub_event_name"})
                if (j["properties"].contains(k) && j["properties"][k].is_string())
                    e += std::string(" ") + k + "=" + j["properties"][k].get<std::string>();
            out.push_back(e);
        }
        return out;
    }
    // Managers live for the process; each run of the chain starts from fresh ones.
    void shutDown() {
        platform::removeStandIns();
        ClientServices::reset();
        // The braced list compiles only while all these functions share one signature.
        for (auto destroy : {&EventManager::DestroyInstance, &SDKManager::DestroyInstance,
                             &GameManager::DestroyInstance, &LuaScriptManager::DestroyInstance,
                             &ServerVersionManager::DestroyInstance, &XZManager::DestroyInstance})
            destroy();
        // The player goes last, so the managers are destroyed while it still exists.
        player.reset();
    }
    // Tests that loop over several boots have already called shutDown() by now, so its steps must
    // bear being run a second time.
    ~StartupChainTest() override { shutDown(); }
};

using nlohmann::json;

// Keeps the order and the repeats of the wanted events and drops the rest. Listing an event here
// but not in the expected result therefore checks that it did not happen.
std::vector<std::string> only(const std::vector<std::string>& all,
                              std::initializer_list<const char*> wanted) {
    std::vector<std::string> out;
    for (auto& e : all)
        for (const char* w : wanted)
            if (e == w) out.push_back(e);
    return out;
}

// These must match the text events() builds letter for letter, including the order result,
// step_name, sub_event_name. An event that also carries a result would not equal any of them.
const char* kAgree = "client_prepare step_name=agree sub_event_name=privacy";
const char* kRefuse = "client_prepare step_name=refuse sub_event_name=privacy";
const char* kHotFixStart = "hot_fix sub_event_name=start";
const char* kHotFixEnd = "hot_fix sub_event_name=end";

TEST_F(StartupChainTest, DefaultsGoAllTheWayInOrder) {
    boot();
    ticks(80);
    auto all = events();
    EXPECT_EQ(only(all, {kAgree, kRefuse, kHotFixStart, kHotFixEnd}),
              (std::vector<std::string>{kAgree, kHotFixStart, kHotFixEnd}));
    // This local root is the start-up object and hides the fixture's path of the same name.
    auto* root = DOZuvora::Instance();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->Started());
    EXPECT_FALSE(root->IsOnPrivate());
}

// The game scene draws through its camera stack every frame; the effect camera joins the base
// camera's stack, before the interface camera, two seconds of game time after the scene started.
TEST_F(StartupChainTest, TheGameSceneDrawsThroughItsCameraStack) {
    boot();
    // One entry per camera in drawing order: a "+" for an overlay, the name, and the depth cut to
    // a whole number, as in "+UICamera 100".
    auto walk = [] {
        std::vector<std::string> out;
        for (const auto& c : engine::RenderPipeline::lastFrame())
            out.push_back((c.overlay ? "+" : "") + c.name + " " + std::to_string(static_cast<int>(c.depth)));
        return out;
    };
    // The limit of 200 ticks turns a scene that never arrives into a failed assertion instead of
    // an endless loop.
    for (int i = 0; i < 200 && engine::SceneManager::GetActiveScene()->name() != "Game"; ++i) player->tick();
    ASSERT_EQ(engine::SceneManager::GetActiveScene()->name(), "Game");
    const double start = engine::Time::time();
    // One more tick, so that the frame read below was drawn by a tick that began with the game
    // scene active.
    player->tick();
    const std::vector<std::string> before{"StageCamera -10", "BaseCamera 0", "+MainOverlayCamera 10",
                                          "+UICamera 100", "OverdrawCamera 1000"};
    EXPECT_EQ(walk(), before);
    ASSERT_FALSE(engine::RenderPipeline::lastFrame().front().target.get() == nullptr)
        << "the stage camera draws into its texture";
    while (engine::Time::time() - start < 1.9) player->tick();
    // The checks at 1.9 and 2.1 seconds bracket the two-second mark. The loop may pass 1.9 by a
    // tick, and the margin of 0.1 absorbs that.
    EXPECT_EQ(walk(), before);
    while (engine::Time::time() - start < 2.1) player->tick();
    EXPECT_EQ(walk(), (std::vector<std::string>{"StageCamera -10", "BaseCamera 0", "+MainOverlayCamera 10",
                                                "+EffectCamera 50", "+UICamera 100", "OverdrawCamera 1000"}));
}

TEST_F(StartupChainTest, RefusedPrivacyTracksTheRefusalAndQuits) {
    // The doubled braces make JSON objects: {{"privacy", "refuse"}} is an object with one key,
    // while a single pair of braces would give an array of two strings.
    boot({{"publisher", {{"privacy", "refuse"}}}});
    ticks(80);
    // A lone refusal also shows that neither the agreement nor the hot fix was reported.
    EXPECT_EQ(only(events(), {kAgree, kRefuse, kHotFixStart}), (std::vector<std::string>{kRefuse}));
    EXPECT_TRUE(engine::Application::quitRequested());
}

// Only a forced update (1) stops start-up; the update SDK carries it out itself.
TEST_F(StartupChainTest, OnlyAForcedUpdateAnswerStopsBeforeTheEnd) {
    for (int answer : {0, 1, 2}) {
        boot({{"appUpdate", {{"queryUpdateResult", answer}}}});
        ticks(80);
        std::vector<std::string> expected{kAgree, kHotFixStart};
        // For answer 1 the list stays at agree and hot-fix start; 0 and 2 also expect the hot-fix
        // end.
        if (answer != 1) expected.push_back(kHotFixEnd);
        EXPECT_EQ(only(events(), {kAgree, kHotFixStart, kHotFixEnd}), expected) << answer;
        shutDown();
    }
}

// A device without the app-update SDK: the privacy step and the update query fail, both are
// logged, and start-up goes on as without an update.
TEST_F(StartupChainTest, WithoutTheAppUpdateSdkStartUpGoesOnAndSaysWhy) {
    // Capturing starts before boot() so that messages from loading the first scene are counted as
    // well.
    engine::LogCapture log;
    boot();
    platform::AndroidBridge::unregisterClass(platform::AppUpdateStandIn::kClassName);
    ticks(80);
    EXPECT_EQ(only(events(), {kAgree, kHotFixStart, kHotFixEnd}),
              (std::vector<std::string>{kAgree, kHotFixStart, kHotFixEnd}));
    EXPECT_TRUE(DOZuvora::Instance()->Started());
    EXPECT_EQ(log.count(engine::LogSeverity::Error,
                        "LBQueryUpdate did not reach the app-update SDK, starting without it."),
              1u);
    // The privacy step's failure, and the query's own line in the plain log.
    EXPECT_EQ(
        log.count(engine::LogSeverity::Error, "ClassNotFoundException: com.excelliance.lbsdk.LebianSdk"), 1u);
    EXPECT_EQ(
        log.count(engine::LogSeverity::Plain, "ClassNotFoundException: com.excelliance.lbsdk.LebianSdk"), 1u);
}

// With privacy set to "never" the agreement is still reported once and the chain still reaches the
// hot-fix end, both for a build marked by cpsCode and for one marked by sdkName.
TEST_F(StartupChainTest, ChannelBuildsInitialiseTheSdkWithoutThePrompt) {
    for (json pub : {json{{"cpsCode", "64280"}, {"privacy", "never"}},
                     json{{"sdkName", "HaoLan"}, {"privacy", "never"}}}) {
        boot({{"publisher", pub}});
        ticks(80);
        EXPECT_EQ(only(events(), {kAgree, kHotFixStart, kHotFixEnd}),
                  (std::vector<std::string>{kAgree, kHotFixStart, kHotFixEnd}))
            << pub.dump();
        shutDown();
    }
}

// The login gate's address is chosen by the publisher SDK's name, as the SDK manager reports it.
TEST_F(StartupChainTest, TheGateAddressFollowsThePublisherSdk) {
    const std::pair<const char*, const char*> cases[] = {{"Standard", "/orvanSdk/auth"},
                                                         {"HaoLan", "/haolanSdk/auth"}};
    for (auto [sdkName, path] : cases) {
        boot({{"publisher", {{"sdkName", sdkName}}}});
        // Resetting before and after the check keeps an address from one case out of the next.
        ServerUrlManager::Reset();
        const std::string gate = ServerUrlManager::GateServerUrl();
        // rfind with position 0 can match only at the very start, so this is a prefix test. The
        // next check compares the ending, which leaves the host in between open.
        EXPECT_EQ(gate.rfind("https://", 0), 0u) << gate;
        EXPECT_EQ(gate.substr(gate.size() - std::string(path).size()), path) << gate;
        ServerUrlManager::Reset();
        shutDown();
    }
}

TEST_F(StartupChainTest, FailedSdkInitIsRetriedUntilItSucceeds) {
    boot({{"publisher", {{"initFailuresBeforeSuccess", 2}}}});
    ticks(80);
    auto all = events();
    // Two configured failures must give exactly two failure events, and the chain must then finish
    // once, not once per attempt.
    EXPECT_EQ(std::count(all.begin(), all.end(),
                         "client_prepare result=fail step_name=end sub_event_name=quick_sdk_init"),
              2);
    EXPECT_EQ(only(all, {kHotFixEnd}).size(), 1u);
}

}  // namespace
}  // namespace ROZazuvi
