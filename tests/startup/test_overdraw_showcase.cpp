// The demo's overdraw showcase over real frames: the setting switches it on or leaves it idle, each
// sample logs both report lines of the quad stack, M takes the full-screen veil off (and starts the
// figures again), R clears the figures; between samples the monitor is off and its camera draws
// nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/startup/OverdrawShowcase.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/device/Input.h"
#include "engine/render/RenderPipeline.h"

namespace {

using ROZazuvi::startup::OverdrawShowcase;

struct Showcase : ::testing::Test {
    engine::Player player{engine::Player::Options::fixed(1.0 / 60)};
    engine::LogCapture log;
    OverdrawShowcase* showcase = nullptr;

    void SetUp() override {
        ROZazuvi::startup::buildOverdrawShowcase();
        showcase = engine::GameObject::Find("OverDrawCanvas")->GetComponent<OverdrawShowcase>();
        ASSERT_NE(showcase, nullptr);
        showcase->interval = 4;
    }
    void TearDown() override { engine::RenderPipeline::reset(); }
    // The report lines logged so far.
    std::vector<std::string> reports() const {
        std::vector<std::string> out;
        for (const auto& line : log.texts(engine::LogSeverity::Plain))
            if (line.starts_with("fishclient: overdraw ") && line.find("monitor on") == std::string::npos)
                out.push_back(line.substr(21));
        return out;
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) player.tick();
    }
    static engine::KeyCode key(char letter) { return static_cast<engine::KeyCode>(letter); }
};

TEST_F(Showcase, SamplesTheStackAndFollowsTheKeys) {
    showcase->setting = [] { return std::optional<bool>(true); };
    ticks(6);  // the decision, then a sample at the fourth frame, logged at the fifth
    ASSERT_TRUE(showcase->decided() && showcase->on());
    EXPECT_TRUE(log.contains("fishclient: overdraw monitor on, a sample every 4 frames"));
    auto lines = reports();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(
        lines[0],
        "透明过绘（高档） 最新游戏相机采样：热点 4/30 层，填充 1.48/4；原始覆盖 100.0%；未豁免（按 M 切换）");
    EXPECT_EQ(lines[1],
              "评分平均（1 帧）：热点 4.00/30 层，填充 1.48/4；峰值：热点 4/50 层，填充 1.48/5；通过，评分："
              "100.0/100（按 R 清空）");
    EXPECT_FALSE(showcase->monitor->enabled()) << "off between samples";
    EXPECT_EQ(showcase->camera->cullingMask, 0);

    // M: the veil over every pixel no longer counts; the figures start again.
    engine::Input::injectKeyTap(key('m'));
    ticks(4);
    EXPECT_TRUE(showcase->monitor->AllowFullscreenMask);
    lines = reports();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(
        lines[2],
        "透明过绘（高档） 最新游戏相机采样：热点 3/30 层，填充 0.48/4；原始覆盖 100.0%；已豁免 1 层全屏遮罩");
    EXPECT_NE(lines[3].find("评分平均（1 帧）：热点 3.00/30 层，填充 0.48/4；峰值：热点 3/50 层"),
              std::string::npos)
        << lines[3];
    ticks(4);
    ASSERT_EQ(reports().size(), 6u);
    EXPECT_NE(reports()[5].find("评分平均（2 帧）"), std::string::npos) << reports()[5];

    // R: the averages begin again from the next sample.
    engine::Input::injectKeyTap(key('r'));
    ticks(4);
    lines = reports();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_NE(lines[7].find("评分平均（1 帧）"), std::string::npos) << lines[7];
    EXPECT_TRUE(log.texts(engine::LogSeverity::Warning).empty());
}

TEST_F(Showcase, StaysIdleUntilTheSettingIsKnownAndWhenItIsOff) {
    std::optional<bool> wanted;
    showcase->setting = [&wanted] { return wanted; };
    ticks(10);
    EXPECT_FALSE(showcase->decided());
    wanted = false;
    ticks(10);
    EXPECT_TRUE(showcase->decided());
    EXPECT_FALSE(showcase->on());
    EXPECT_TRUE(reports().empty());
    EXPECT_FALSE(showcase->monitor->enabled());
    EXPECT_EQ(showcase->camera->cullingMask, 0);
}

}  // namespace
