// fishclient with a local runtime monitor: the demo's scripts start the load recorder, which finds the
// monitor through the platform settings' discovery address and streams its samples to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/diagnostics/SampleKeys.h"
#include "tests/support/DemoRun.h"
#include "tools/monitor/LocalMonitor.h"

namespace {

using nlohmann::ordered_json;

// The keys of a JSON object, in their order.
std::vector<std::string> keysOf(const ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

// Frames under a fixed step run much faster than real time while the connection takes real time:
// enough of them (50 s of game time, a sample every 10 s) that a loaded machine is ready and has sent
// a sample before the run ends, and few enough for the sanitizer build's time limit.
TEST(DemoDiagnostics, TheRecorderStreamsSamplesInTheDeclaredOrderToTheMonitorTheSettingsName) {
    localmonitor::LocalMonitor monitor({});
    ASSERT_TRUE(monitor.start());
    const fishtest::DemoCopy demo("fishclient-monitor");
    std::ofstream(demo.path / "platform.json")
        << ordered_json{{"servers", {{"monitorDiscovery", monitor.discoveryUrl()}}}}.dump();
    const std::string out =
        demo.run("--platform " + demo.str("platform.json") + " --frames 3000 --fixed-step 0.016666667")
            .output;
    EXPECT_NE(out.find("[demo] diagnostics: the load recorder runs on 'runtime load recorder'"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("RuntimeLoadRecorder disabled"), std::string::npos) << out;
    monitor.stop();

    EXPECT_TRUE(monitor.problems().empty()) << monitor.problems().front();
    ASSERT_EQ(monitor.received("schemaDeclare").size(), 1u) << out;
    const auto batches = monitor.received("sampleBatch");
    ASSERT_FALSE(batches.empty()) << out;
    const auto first = ordered_json::parse(batches[0].payload).at("samples").at(0);
    EXPECT_EQ(first.at("sequence"), 1);
    EXPECT_EQ(first.at("values").at("scenePhase"), "fishing");
    // The keys every sample has, in wire order; after them only known keys, in order, and no deltas in
    // the first sample.
    const auto keys = keysOf(first.at("values"));
    using monitortest::kAllKeys, monitortest::kAlwaysKeys;
    ASSERT_GE(keys.size(), kAlwaysKeys);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + kAlwaysKeys),
              std::vector<std::string>(kAllKeys.begin(), kAllKeys.begin() + kAlwaysKeys));
    auto next = kAllKeys.begin();
    for (const auto& key : keys) {
        EXPECT_FALSE(key.starts_with("delta")) << key;
        next = std::find(next, kAllKeys.end(), key);
        ASSERT_NE(next, kAllKeys.end()) << key << " is not a sample key or out of order";
        ++next;
    }
}

}  // namespace
