// The load recorder against a local monitor: overhead-free time, thermal tracking, the keys of
// consecutive samples, milestones and the ways it switches itself off for good.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <stdexcept>

#include "MonitorTestSupport.h"
#include "diagnostics/recorder/RuntimeLoadRecorder.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "tests/diagnostics/SampleKeys.h"

namespace {

using namespace monitortest;
using ROZazuvi::RuntimeLoadRecorder;
using Json = nlohmann::ordered_json;

// Stands in for everything the recorder measures, so a test decides each reading. Optional sources
// start out empty, and a test fills in only those it is about.
struct FakeSources : ROZazuvi::RuntimeLoadSources {
    // A clock that moves only when a test moves it, at a million ticks per second: adding 12000
    // means 12 ms of recorder work. Otherwise the recorder's own work costs nothing.
    int64_t ticks = 0;
    std::deque<int32_t> thermal;  // one level per read, the last one held
    std::optional<ROZazuvi::BundleDiskCacheManager::DiagnosticsMetrics> disk;
    ROZazuvi::RuntimePoolMetricsReader::Snapshot pool;
    ROZazuvi::ABData::DiagnosticsMetrics decrypt;
    // The number of bundle reads that still throw; each failing read takes one off, after which
    // reads succeed again.
    int failBundleReads = 0;
    // Added to the engine's real time, so a test can jump minutes ahead in the session without
    // running the frames.
    double realtimeOffset = 0;
    int64_t allocated = 100 << 20;

    std::optional<ROZazuvi::ThermalSnapshot> ReadThermal() override {
        if (thermal.empty()) return std::nullopt;
        const int32_t level = thermal.front();
        // The last level is never removed: {2, 0} reads as 2, 0, 0 and so on.
        if (thermal.size() > 1) thermal.pop_front();
        return ROZazuvi::ThermalSnapshot(level, 0.5, -0.25);
    }
    ROZazuvi::MemoryTotals ReadMemoryTotals() override { return {0, 0, allocated + (8 << 20), allocated}; }
    ROZazuvi::ABData::MemoryMetrics BundleMemory() override {
        if (failBundleReads > 0) {
            --failBundleReads;
            throw std::runtime_error("bundle table torn");
        }
        return {};
    }
    ROZazuvi::ManagerMemoryMetrics ManagerMetrics() override { return {3, 5, 1, 2, 0, 4}; }
    ROZazuvi::ABData::DiagnosticsMetrics DecryptCounters() override { return decrypt; }
    bool DiskCacheCounters(ROZazuvi::BundleDiskCacheManager::DiagnosticsMetrics& out) override {
        // Without counters the output is left untouched and false says that there is no cache to
        // report.
        if (!disk) return false;
        out = *disk;
        return true;
    }
    std::optional<int64_t> FishCount() override { return std::nullopt; }
    // The empty parts are deliberate: a sample must list just "a" and "b".
    std::string ActiveTimelineIdsCsv() override { return "a||b|"; }
    std::string ActiveIdleTimelineIdsCsv() override { return ""; }
    ROZazuvi::RuntimePoolMetricsReader::Snapshot PoolSnapshot() override { return pool; }
    std::optional<int32_t> MemoryLevel() override { return std::nullopt; }
    std::optional<double> LuaMemoryMb() override { return std::nullopt; }
    int64_t Ticks() override { return ticks; }
    int64_t TicksPerSecond() override { return 1000000; }
    double RealtimeSinceStartup() override {
        return engine::Time::realtimeSinceStartupAsDouble() + realtimeOffset;
    }
};

// A player at a fixed step, a local monitor and a recorder aimed at it, collecting once ready.
struct Rig {
    // Declared first, so the monitor outlives the player and the recorder during destruction.
    LocalMonitor monitor{LocalMonitor::Options{}};
    std::shared_ptr<FakeSources> src = std::make_shared<FakeSources>();
    std::optional<engine::Player> player;
    engine::LogCapture log;
    engine::GameObject* host = nullptr;
    RuntimeLoadRecorder* rec = nullptr;

    // Order matters here. The monitor must have started before its address can be asked for, even
    // when it is stopped again to leave an address nobody answers. Settings and sources are
    // process-wide and are set before the recorder is started on its host.
    explicit Rig(double step, bool listening = true) {
        EXPECT_TRUE(monitor.start());
        auto settings = quickSettings(monitor.discoveryUrl());
        if (!listening) monitor.stop();
        RuntimeLoadRecorder::SetClientSettings(settings);
        RuntimeLoadRecorder::SetSources(src);
        player.emplace(engine::Player::Options::fixed(step));
        host = engine::GameObject::Create("recorder");
        RuntimeLoadRecorder::EnsureStarted(host);
        rec = host->GetComponent<RuntimeLoadRecorder>();
    }
    // The client is fetched while the recorder still exists, since resetting the player takes the
    // recorder with it. Its threads are then awaited before the shared settings are cleared and
    // the monitor stops.
    ~Rig() {
        auto client = rec ? rec->client() : nullptr;
        player.reset();
        if (client) {
            EXPECT_TRUE(client->WaitUntilIdle(kPatience));
        }
        RuntimeLoadRecorder::SetSources(nullptr);
        RuntimeLoadRecorder::SetClientSettings(std::nullopt);
        monitor.stop();
    }
    // Connecting runs in real time and is polled; the recorder then needs one tick to notice the
    // outcome. That tick only starts the collection, so frame counts in the tests begin at 0 after
    // this call.
    bool collecting() {
        const bool ready =
            eventually([&] { return rec->client()->IsReady() || rec->client()->IsTerminalFailure(); });
        player->tick();
        return ready && rec->collectionActive();
    }
    void tick(int n) {
        for (int i = 0; i < n; ++i) player->tick();
    }
    // The values of every sample the monitor has, after waiting for `count` of them.
    std::vector<Json> samples(std::size_t count) {
        // A batch may carry several samples, so all are flattened in arrival order. If the wait
        // runs out, the list is merely shorter; callers check its size before indexing.
        EXPECT_TRUE(monitor.waitForMessages("sampleBatch", count, kPatience));
        std::vector<Json> out;
        for (const auto& m : monitor.received("sampleBatch"))
            for (const auto& s : m.message["samples"]) out.push_back(s["values"]);
        return out;
    }
};

// The ordered JSON type keeps insertion order, so the keys come out as they were sent.
std::vector<std::string> keysOf(const Json& values) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : values.items()) keys.push_back(k);
    return keys;
}

bool has(const Json& values, const std::string& key) {
    return values.contains(key);
}

// Recorder work is taken off the frames that follow it, until it is used up. With 12 ms owed and
// frames of 5 ms, the first frame counts 0 and leaves 7 ms, the second leaves 2 ms, and the third
// pays those and counts the remaining 3 ms.
TEST(LoadRecorder, FrameTimeLeavesOutTheRecorderOwnRunningTime) {
    Rig rig(0.005);
    ASSERT_TRUE(rig.collecting());
    rig.rec->MeasureRecorderWork([&] { rig.src->ticks += 12000; });  // 12 ms
    EXPECT_NEAR(rig.rec->pendingOverheadSeconds(), 0.012, 1e-9);
    rig.tick(1);
    EXPECT_EQ(rig.rec->frameCount(), 1);
    EXPECT_FLOAT_EQ(rig.rec->intervalElapsed(), 0.0f);
    EXPECT_NEAR(rig.rec->pendingOverheadSeconds(), 0.007, 1e-6);
    rig.tick(2);
    EXPECT_NEAR(rig.rec->intervalElapsed(), 0.003, 1e-6);
    EXPECT_NEAR(rig.rec->intervalOverheadSeconds(), 0.012, 1e-6);

    // A failing action is still accounted, and its failure passed on.
    EXPECT_THROW(rig.rec->MeasureRecorderWork([&] {
        rig.src->ticks += 1000;
        throw std::runtime_error("x");
    }),
                 std::runtime_error);
    EXPECT_NEAR(rig.rec->pendingOverheadSeconds(), 0.001, 1e-9);
}

// Half a second of work swallows four frames of 0.125 s. After 83 frames the counted time is
// 10.375 - 0.5 = 9.875 s, and the 84th brings it to exactly 10 and sends the report. The step is
// exact in binary, which allows the strict comparisons.
TEST(LoadRecorder, TheFirstReportFollowsTenSecondsOfOverheadFreeTime) {
    Rig rig(0.125);
    ASSERT_TRUE(rig.collecting());
    rig.rec->MeasureRecorderWork([&] { rig.src->ticks += 500000; });  // half a second of recorder work
    rig.tick(83);
    EXPECT_EQ(rig.rec->frameCount(), 83);
    EXPECT_LT(rig.rec->intervalElapsed(), 10.0f);
    rig.tick(1);
    EXPECT_EQ(rig.rec->frameCount(), 0);
    auto s = rig.samples(1);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0]["frameCount"], 84);
    EXPECT_DOUBLE_EQ(s[0]["durationSec"].get<double>(), 10.0);
    EXPECT_DOUBLE_EQ(s[0]["recorderOverheadMs"].get<double>(), 500.0);
    // All 84 frames count, including those the overhead swallowed, but over the 10 overhead-free
    // seconds.
    EXPECT_DOUBLE_EQ(s[0]["fps"].get<double>(), 8.4);
}

// A warning is counted when the level rises from 0, not for each frame spent above it. The levels
// 2, 2, 2, 0, 1, 0 give two entries, four warm frames of 0.125 s, which is 0.5 s, and a peak of 2.
TEST(LoadRecorder, ThermalWarningsAreCountedByEntryWithTheirDurationAndPeak) {
    Rig rig(0.125);
    rig.src->thermal = {0};
    ASSERT_TRUE(rig.collecting());
    // Replaced only once collecting, so the tick that starts the collection does not use up a
    // level.
    rig.src->thermal = {2, 2, 2, 0, 1, 0};
    rig.tick(6);
    EXPECT_EQ(rig.rec->thermalWarningCount(), 2);
    EXPECT_FLOAT_EQ(rig.rec->thermalWarningDurationSec(), 0.5f);
    EXPECT_EQ(rig.rec->thermalMaxWarningLevel(), 2);
}

// Which keys a sample holds depends on the one before it: differences need an earlier reading.
// Three samples in a row, with sources appearing and vanishing between them, cover those
// transitions.
TEST(LoadRecorder, ConsecutiveSamplesCarryTheirKeysInWireOrder) {
    Rig rig(0.25);
    rig.src->thermal = {0};
    ASSERT_TRUE(rig.collecting());
    const int perSample = 40;  // 10 s at 0.25 s
    struct Step {
        const char* what;
        std::function<void(FakeSources&)> before;
        std::vector<std::string> present, absent;
    };
    ROZazuvi::RuntimePoolMetricsReader::Snapshot pool(true, 7, 2, 9, 1, 0, 0.5, 3, 4);
    ROZazuvi::BundleDiskCacheManager::DiagnosticsMetrics disk{};
    // Each step changes the sources before its ten seconds and names keys that must or must not be
    // in the resulting sample. Pool sizes show a difference at their first appearance, whereas the
    // cache counters first need a baseline and so stay out for one sample.
    const std::vector<Step> steps = {
        {"first, without pools, cache or decoding",
         [](FakeSources&) {},
         {"thermalTemperatureLevel", "drawCalls", "drawCallsMax"},
         {"deltaAllocatedMb", "poolLoader3dCurSize", "decryptAvgMs", "diskCacheCacheReadCount", "error",
          "milestoneTag", "fishCount", "memoryLevel"}},
        {"second: pools answer, a cache appears",
         [&](FakeSources& s) {
             s.pool = pool;
             s.disk = disk;
         },
         {"deltaAllocatedMb", "deltaMeshMb", "poolLoader3dCurSize", "poolObjCurSize",
          "deltaPoolLoader3dCurSize"},
         {"diskCacheCacheReadCount", "decryptAvgMs"}},
        {"third: the cache has a baseline, decoding ran",
         [&](FakeSources& s) {
             // Chosen for easy averages: 9 ms over 2 write jobs is 4.5 ms, and 8000 ticks are 8
             // ms, which over 4 decodings is 2 ms. The pools go silent at the same time, so their
             // keys must disappear again.
             s.disk->CacheReadCount = 5;
             s.disk->WriteJobCount = 2;
             s.disk->WriteMsTotal = 9;
             s.decrypt.DecryptCount = 4;
             s.decrypt.DecryptTotalTicks = 8000;
             s.pool = {};
         },
         {"diskCacheCacheReadCount", "diskCacheAvgWriteMs", "decryptAvgMs", "deltaAllocatedMb"},
         {"diskCacheLockWaitMs", "poolLoader3dCurSize", "deltaPoolLoader3dCurSize"}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].before(*rig.src);
        rig.tick(perSample);
        auto s = rig.samples(i + 1);
        ASSERT_EQ(s.size(), i + 1) << steps[i].what;
        const Json& v = s[i];
        auto keys = keysOf(v);
        // The first 48 declared keys belong to every sample and come first, in order; the size is
        // asserted because the next line slices that many.
        ASSERT_GE(keys.size(), 48u) << steps[i].what;
        EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 48),
                  std::vector<std::string>(kAllKeys.begin(), kAllKeys.begin() + 48))
            << steps[i].what;
        // Only declared keys, each at most once, in the declared order.
        std::size_t at = 0;
        for (const auto& k : keys) {
            auto it = std::find(kAllKeys.begin() + static_cast<long>(at), kAllKeys.end(), k);
            ASSERT_NE(it, kAllKeys.end()) << steps[i].what << ": " << k << " undeclared or out of order";
            at = static_cast<std::size_t>(it - kAllKeys.begin()) + 1;
        }
        for (const auto& k : steps[i].present) EXPECT_TRUE(has(v, k)) << steps[i].what << ": " << k;
        for (const auto& k : steps[i].absent) EXPECT_FALSE(has(v, k)) << steps[i].what << ": " << k;
        EXPECT_EQ(v["activeTimelineIds"], Json::array({"a", "b"}));
        EXPECT_EQ(v["activeIdleTimelineIds"], Json::array());
        EXPECT_EQ(v["buildType"], "release");
        EXPECT_EQ(v["scenePhase"], "fishing");
    }
    auto s = rig.samples(3);
    EXPECT_DOUBLE_EQ(s[2]["decryptAvgMs"].get<double>(), 2.0);
    EXPECT_EQ(s[2]["decryptCount"], 4);
    EXPECT_DOUBLE_EQ(s[2]["diskCacheAvgWriteMs"].get<double>(), 4.5);
    // The previous sample had no pools, so the whole size of 7 counts as growth.
    EXPECT_EQ(s[1]["deltaPoolLoader3dCurSize"], 7);
}

// The failure falls on the report at ten seconds, which is lost: three intervals give two samples.
// The log gets the message, while the next sample carries only the exception's type name, and the
// one after that is free of it.
TEST(LoadRecorder, AFailedBuildIsNamedInTheNextSampleAndDoesNotStopTheRecorder) {
    Rig rig(0.25);
    ASSERT_TRUE(rig.collecting());
    rig.src->failBundleReads = 1;
    rig.tick(40);
    EXPECT_EQ(rig.rec->lastError(), "std::runtime_error");
    EXPECT_EQ(rig.log.count(engine::LogSeverity::Error, "bundle table torn"), 1u);
    EXPECT_TRUE(rig.rec->collectionActive());
    rig.tick(80);
    auto s = rig.samples(2);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0]["error"], "std::runtime_error");
    EXPECT_FALSE(has(s[1], "error"));
}

// A sample carries at most one milestone. A tag set by hand goes before a session time that is
// already due, and the time mark then waits for the next sample.
TEST(LoadRecorder, MilestonesPendingTagsGoFirstThenTheSessionTimes) {
    Rig rig(0.25);
    RuntimeLoadRecorder::MarkOptimizationMilestone("early");
    ASSERT_TRUE(rig.collecting());
    EXPECT_EQ(rig.rec->pendingMilestoneTag(), "");  // cleared by the start of collection
    // Blank tags are ignored, and do not overwrite or create a pending one.
    for (const char* blank : {"", "   ", "\t\n"}) RuntimeLoadRecorder::MarkOptimizationMilestone(blank);
    EXPECT_EQ(rig.rec->pendingMilestoneTag(), "");
    RuntimeLoadRecorder::MarkOptimizationMilestone("first");
    // A later tag replaces the pending one. Outer whitespace is trimmed, the space inside stays.
    RuntimeLoadRecorder::MarkOptimizationMilestone("  lod pass \t");
    EXPECT_EQ(rig.rec->pendingMilestoneTag(), "milestone_optimization_lod pass");

    // The session is past ten minutes from the first sample on, yet that sample takes the pending
    // tag and the second reports the ten minutes. The jump to 1800 does the same for thirty, and
    // the fourth sample has nothing left: each time mark is given once. Intervals still follow the
    // frames, not this clock.
    rig.src->realtimeOffset = 600;
    rig.tick(40);
    rig.tick(40);
    rig.src->realtimeOffset = 1800;
    rig.tick(40);
    rig.tick(40);
    auto s = rig.samples(4);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0]["milestoneTag"], "milestone_optimization_lod pass");
    EXPECT_EQ(s[1]["milestoneTag"], "milestone_stable_10min");
    EXPECT_EQ(s[2]["milestoneTag"], "milestone_30min");
    EXPECT_FALSE(has(s[3], "milestoneTag"));
    EXPECT_GE(s[0]["sessionElapsedSec"].get<double>(), 600.0);
}

// With nobody listening the client gives up after three attempts. The recorder reports this once,
// over several frames, and treats it as final.
TEST(LoadRecorder, WithoutAMonitorItWarnsOnceAndStaysOffWhenEnabledAgain) {
    Rig rig(0.25, false);
    ASSERT_TRUE(eventually([&] { return rig.rec->client()->IsTerminalFailure(); }));
    rig.tick(3);
    EXPECT_TRUE(rig.rec->terminallyDisabled());
    EXPECT_FALSE(rig.rec->collectionActive());
    const auto warnings = rig.log.texts(engine::LogSeverity::Warning);
    ASSERT_EQ(rig.log.count(engine::LogSeverity::Warning, "RuntimeLoadRecorder disabled: "), 1u);
    EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                        "RuntimeLoadRecorder disabled: " + rig.rec->client()->LastError()),
              warnings.end());
    const int attempts = rig.rec->client()->AttemptCount();
    EXPECT_EQ(attempts, 3);
    // Switching the component off and on would be the natural way to start over; the attempt count
    // and the number of warnings must both stay as they were.
    rig.rec->setEnabled(false);
    rig.rec->setEnabled(true);
    rig.tick(3);
    EXPECT_EQ(rig.rec->client()->AttemptCount(), attempts);
    EXPECT_EQ(rig.log.count(engine::LogSeverity::Warning, "RuntimeLoadRecorder disabled: "), 1u);
}

// The client notices the closed connection on its own time, so this is polled. The recorder then
// needs a single frame to switch itself off, and a second frame must not repeat the warning.
TEST(LoadRecorder, AMonitorThatClosesDuringCollectionDisablesItTheNextFrame) {
    Rig rig(0.25);
    ASSERT_TRUE(rig.collecting());
    rig.monitor.closeConnections();
    ASSERT_TRUE(eventually([&] { return !rig.rec->client()->IsReady(); }));
    rig.tick(1);
    EXPECT_TRUE(rig.rec->terminallyDisabled());
    EXPECT_EQ(rig.log.count(engine::LogSeverity::Warning, "RuntimeLoadRecorder disabled: "), 1u);
    rig.tick(1);
    EXPECT_EQ(rig.log.count(engine::LogSeverity::Warning, "RuntimeLoadRecorder disabled: "), 1u);
}

TEST(LoadRecorder, HelpersSplitIdsAndRateTheGpuBudget) {
    // Empty parts are dropped wherever they stand, but spaces belong to the ID: "|x | y|" gives "x
    // " and " y".
    struct Case {
        std::string csv;
        std::vector<std::string> ids;
    } cases[] = {{"", {}}, {"a", {"a"}}, {"a||b|", {"a", "b"}}, {"|x | y|", {"x ", " y"}}, {"||", {}}};
    for (const auto& c : cases) EXPECT_EQ(RuntimeLoadRecorder::SplitStateIds(c.csv), c.ids) << c.csv;
    engine::Player player(engine::Player::Options::fixed(0.1));
    // A GPU time of zero or below means no measurement, so the result is empty rather than 0
    // percent.
    EXPECT_FALSE(RuntimeLoadRecorder::CalculateGpuFrameBudgetUtilPercent(0));
    EXPECT_FALSE(RuntimeLoadRecorder::CalculateGpuFrameBudgetUtilPercent(-1));
    ASSERT_TRUE(RuntimeLoadRecorder::CalculateGpuFrameBudgetUtilPercent(0.008));
    EXPECT_GT(*RuntimeLoadRecorder::CalculateGpuFrameBudgetUtilPercent(0.008), 0);
    RuntimeLoadRecorder::LongMetricAccumulator acc;
    // Before the first value there is neither an average nor a maximum. The values are all
    // negative so that a maximum starting from 0 would show: the right answer is -1, and the
    // average is -11 / 3.
    EXPECT_FALSE(acc.GetAverage());
    EXPECT_FALSE(acc.GetMax());
    for (int64_t v : {-3, -7, -1}) acc.Add(v);
    EXPECT_EQ(acc.GetMax(), -1);
    EXPECT_DOUBLE_EQ(*acc.GetAverage(), -11.0 / 3);
}

}  // namespace
