#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "client/core/ClientServices.h"
#include "client/core/DOZuvora.h"
#include "client/core/EventManager.h"
#include "client/core/KeySettings.h"
#include "client/startup/Startup.h"
#include "engine/Player.h"
#include "engine/Scene.h"
#include "platform/StandIns.h"

namespace ROZazuvi {
namespace {

namespace fs = std::filesystem;

class StartupChainTest : public ::testing::Test {
protected:
    fs::path root = fs::temp_directory_path() / ("fish-chain-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::unique_ptr<engine::Player> player;

    void boot(const nlohmann::json& platformJson = nlohmann::json::object()) {
        fs::remove_all(root);
        auto o = engine::Player::Options::fixed(0.02);
        o.paths.persistentData = (root / "data").generic_string();
        o.paths.content = o.paths.data = (root / "content").generic_string();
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
    std::vector<std::string> events() {
        std::vector<std::string> out;
        std::ifstream in(root / "data/platform/analytics.jsonl");
        for (std::string line; std::getline(in, line);) {
            auto j = nlohmann::json::parse(line);
            std::string e = j["event"];
            for (auto& [k, v] : j["properties"].items())
                if (v.is_string()) e += " " + k + "=" + v.get<std::string>();
            out.push_back(e);
        }
        return out;
    }
    ~StartupChainTest() override {
        platform::removeStandIns();
        ClientServices::reset();
        EventManager::DestroyInstance();
        player.reset();
        fs::remove_all(root);
    }
};

TEST_F(StartupChainTest, DefaultsGoAllTheWay) {
    boot();
    ticks(120);
    for (auto& e : events()) std::printf("%s\n", e.c_str());
}

}  // namespace
}  // namespace ROZazuvi
