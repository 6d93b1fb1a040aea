// The demo's overdraw monitor as fishclient runs it: with the game's setting on, both report lines
// of the stacked quads on the log every 60 frames (a veil over the whole 320 x 180 view and panes of
// 180 x 90, 90 x 90 and 60 x 60 pixels: four layers at the centre, every pixel covered, 85500 layer
// pixels over 57600); with it off, none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/DemoRun.h"

namespace {

namespace fs = std::filesystem;

struct Case {
    const char* value;  // the setting's value; null: the demo data's own
    bool on;
};

class DemoOverdraw : public ::testing::TestWithParam<Case> {};

// The lines of the log that start with `prefix`, in order.
std::vector<std::string> linesStarting(const std::string& out, const std::string& prefix) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; (at = out.find(prefix, at)) != std::string::npos;) {
        if (at == 0 || out[at - 1] == '\n') lines.push_back(out.substr(at, out.find('\n', at) - at));
        at += prefix.size();
    }
    return lines;
}

TEST_P(DemoOverdraw, TheSettingDecidesWhetherTheMonitorReportsTheStackedQuads) {
    const Case& c = GetParam();
    const fishtest::DemoCopy demo("fishclient-overdraw");
    const fs::path settings = demo.data() / "zevizorerazad/Data/Infos/GmStIf.xml";
    if (c.value) {
        std::ifstream in(settings);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        const std::string on = "<overdrawMonitor>True</overdrawMonitor>";
        const auto at = text.find(on);
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, on.size(), std::string("<overdrawMonitor>") + c.value + "</overdrawMonitor>");
        std::ofstream(settings, std::ios::trunc) << text;
    }
    fishtest::ProgramRun run = demo.run("--frames 300 --fixed-step 0.05");
    const std::string& out = run.output;
    EXPECT_EQ(run.exitCode, 0) << out;
    const auto lines = linesStarting(out, "fishclient: overdraw ");
    if (!c.on) {
        EXPECT_TRUE(lines.empty()) << out;
        return;
    }
    ASSERT_GE(lines.size(), 5u) << out;
    EXPECT_EQ(lines[0], "fishclient: overdraw monitor on, a sample every 60 frames");
    // Samples of 60 frames each: the first line of each pair the latest frame, the second the
    // averages and peaks over the samples so far.
    for (std::size_t i = 1; i + 1 < lines.size(); i += 2) {
        EXPECT_EQ(
            lines[i],
            "fishclient: overdraw 透明过绘（高档） 最新游戏相机采样：热点 4/30 层，填充 1.48/4；原始覆盖 "
            "100.0%；未豁免（按 M 切换）");
        EXPECT_EQ(lines[i + 1], "fishclient: overdraw 评分平均（" + std::to_string((i + 1) / 2) +
                                    " 帧）：热点 4.00/30 层，填充 1.48/4；峰值：热点 4/50 层，填充 "
                                    "1.48/5；通过，评分：100.0/100（按 R 清空）");
    }
    EXPECT_EQ(out.find("[OverDrawMonitor]"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Settings, DemoOverdraw,
                         ::testing::Values(Case{nullptr, true}, Case{"true", true}, Case{"False", false}));

}  // namespace
