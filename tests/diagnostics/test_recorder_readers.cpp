// The recorder's readers: the engine's render counters and camera records, and the scripts' pool
// summary and memory tier, and the engine and platform readings of the load sources.
#include <gtest/gtest.h>

#include "LuaRunning.h"
#include "diagnostics/recorder/RuntimeDrawCallStats.h"
#include "diagnostics/recorder/RuntimeLoadSources.h"
#include "diagnostics/recorder/RuntimePoolMetricsReader.h"
#include "engine/assets/AssetBundle.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderPipeline.h"
#include "render/cameras/CameraVolumeEffects.h"
#include "engine/render/Texture2D.h"
#include "platform/AdaptivePerformance.h"

namespace {

using ROZazuvi::RuntimeDrawCallStats;
using ROZazuvi::RuntimePoolMetricsReader;

// The pointer is borrowed from the game object that carries the camera, and the tests never delete
// it. Callers have a Player alive by the time they ask for one.
engine::Camera* camera(const std::string& name, float depth = 0) {
    auto* c = engine::GameObject::Create(name)->AddComponent<engine::Camera>();
    c->depth = depth;
    return c;
}

// These lines ask whether a counter is present, not what it holds. A counter read as 0 would fail
// here, since missing and zero are different answers.
void expectAllMissing(const RuntimeDrawCallStats::GlobalCounters& g) {
    EXPECT_FALSE(g.DrawCalls);
    EXPECT_FALSE(g.Batches);
    EXPECT_FALSE(g.SetPassCalls);
    EXPECT_FALSE(g.Triangles);
    EXPECT_FALSE(g.Vertices);
}

// gtest builds the fixture anew for each test, so each one starts with its own player, stepped by
// hand through tick().
struct DrawCallStats : ::testing::Test {
    engine::Player player{engine::Player::Options::fixed(1.0 / 60)};
};

TEST_F(DrawCallStats, CountersAreMissingBeforeStartAndAfterDisposeAndFollowTheWalkBetween) {
    RuntimeDrawCallStats stats;
    camera("Main");
    // Three renderers should give 3 draw calls and, at 2 triangles and 4 vertices apiece, the 6
    // and 12 expected below.
    for (int i = 0; i < 3; ++i) engine::GameObject::Create("r")->AddComponent<engine::MeshRenderer>();
    player.tick();
    // A frame with something to draw has already run, so the missing values come from Start not
    // having been called and not from an empty scene.
    expectAllMissing(stats.ReadGlobalCounters());

    stats.Start();
    stats.Start();  // a second start is the first one
    player.tick();
    auto g = stats.ReadGlobalCounters();
    // A fatal check, because the lines below dereference the counters.
    ASSERT_TRUE(g.DrawCalls && g.Batches && g.SetPassCalls && g.Triangles && g.Vertices);
    EXPECT_EQ(*g.DrawCalls, 3);
    EXPECT_EQ(*g.Triangles, 6);
    EXPECT_EQ(*g.Vertices, 12);
    // The three renderers keep the material they start with and share a single pass change.
    EXPECT_EQ(*g.SetPassCalls, 1);

    // A renderer on a layer the camera leaves out is not drawn.
    auto* hidden = engine::GameObject::Create("hidden");
    hidden->setLayer(5);
    hidden->AddComponent<engine::MeshRenderer>();
    // Bit n of the mask stands for layer n. Clearing bit 5 alone leaves out the hidden renderer
    // and keeps the three earlier ones, whose layer was not touched.
    engine::Camera::allCameras().front()->cullingMask = ~(1 << 5);
    player.tick();
    // Two mistakes would show here: drawing the hidden renderer would give 4, and adding up frames
    // instead of reading the last one would give 6 or more.
    EXPECT_EQ(*stats.ReadGlobalCounters().DrawCalls, 3);

    stats.Dispose();
    // Disposing twice must be harmless, as starting twice is above.
    stats.Dispose();
    expectAllMissing(stats.ReadGlobalCounters());
    // This asks the engine and not the stats object: Dispose has to switch off the engine's
    // counting too, or frames would go on being counted for no reader.
    EXPECT_FALSE(engine::RenderStats::counting());
    stats.Start();  // a disposed object starts again
    player.tick();
    EXPECT_EQ(*stats.ReadGlobalCounters().DrawCalls, 3);
}

TEST_F(DrawCallStats, AnUnknownCounterIsMissingAlone) {
    auto bad = RuntimeDrawCallStats::CreateRecorder("Shadow Casters Count");
    EXPECT_FALSE(bad.IsValid);
    // An invalid recorder reads as no value. It neither throws nor answers 0, so one bad name
    // costs one counter and leaves the others readable.
    EXPECT_FALSE(RuntimeDrawCallStats::ReadValue(bad));
    auto good = RuntimeDrawCallStats::CreateRecorder("Batches Count");
    EXPECT_TRUE(good.IsValid);
    // No frame has run since the recorder was made, yet a valid one already holds a value.
    EXPECT_TRUE(RuntimeDrawCallStats::ReadValue(good));
    // Disposing works on the caller's recorder in place, which is why IsValid can be checked on
    // the same variable afterwards.
    RuntimeDrawCallStats::DisposeRecorder(good);
    EXPECT_FALSE(good.IsValid);
}

TEST_F(DrawCallStats, CamerasAreCountedPerRenderAndPreviewAndSceneViewAreSkipped) {
    RuntimeDrawCallStats stats;
    auto* main = camera("Main", 1);
    auto* overlay = camera("UI", 2);
    overlay->gameObject()->AddComponent<engine::AdditionalCameraData>()->renderType =
        engine::CameraRenderType::Overlay;
    // Nothing sets a render type on the main camera's data, so the "Base" expected below is its
    // default.
    main->gameObject()->AddComponent<engine::AdditionalCameraData>()->cameraStack()->Add(overlay);
    // This camera is set apart by its name alone and the next one by its type alone, so the two
    // grounds for skipping a camera are tried separately.
    camera("Preview Camera");
    camera("Scene")->cameraType = engine::CameraType::SceneView;
    stats.Start();
    for (int i = 0; i < 3; ++i) player.tick();

    auto records = stats.ConsumeCameraStats();
    // Four cameras exist, and two of them are skipped.
    ASSERT_EQ(records.size(), 2u);
    for (const auto& r : records) {
        EXPECT_EQ(r.RenderCount, 3) << r.CameraName;
        EXPECT_EQ(r.RenderType, r.CameraName == "UI" ? "Overlay" : "Base");
    }
    // Consuming hands the records over and starts a new interval; with no frame in between, the
    // second call has nothing to give.
    EXPECT_TRUE(stats.ConsumeCameraStats().empty());
    // A camera without AdditionalCameraData has no render type to report. That is told apart from
    // "Base", the answer for data left at its default.
    EXPECT_EQ(RuntimeDrawCallStats::CameraIntervalStats::GetRenderType(camera("bare")), "Unknown");
}

TEST(PoolMetrics, WithoutLuaNothingIsAvailable) {
    engine::Player player{engine::Player::Options::fixed(1.0 / 60)};
    EXPECT_FALSE(RuntimePoolMetricsReader::Read().Available);
    // Without Lua the level has no value at all, unlike the 0 given when Lua runs but the function
    // is not defined.
    EXPECT_FALSE(RuntimePoolMetricsReader::ReadMemoryLevel());
}

TEST(PoolMetrics, SummaryFieldsConvertOrMakeTheSnapshotUnavailable) {
    recordertest::LuaRunning lua;
    // Fractions go to the nearest integer and halves to the even one: 2.5 gives 2, 3.5 gives 4 and
    // -2.5 gives -2. A string converts if it spells an integer, so '17' passes and '1.5' does not,
    // and true counts as 1. A table, 1e300 (beyond int64_t) and 0/0 (not a number) cannot convert.
    // A field that is left out reads as 0.
    struct Case {
        const char* fields;
        bool available;
        int64_t curSize;
        double hitRate;
    } cases[] = {
        {"poolLoader3dCurSize = 2.5, poolLoader3dHitRate = 0.75", true, 2, 0.75},
        {"poolLoader3dCurSize = 3.5", true, 4, 0},
        {"poolLoader3dCurSize = -2.5", true, -2, 0},
        {"poolLoader3dCurSize = '17', poolLoader3dHitRate = '0.5'", true, 17, 0.5},
        {"poolLoader3dCurSize = true", true, 1, 0},
        {"poolLoader3dCurSize = {}", false, 0, 0},
        {"poolLoader3dCurSize = '1.5'", false, 0, 0},
        {"poolLoader3dCurSize = 1e300", false, 0, 0},
        {"poolLoader3dCurSize = 0/0", false, 0, 0},
    };
    for (const auto& c : cases) {
        // Each run assigns the global module again, so no case sees the fields of the one before.
        // The valid poolObjCurSize is added to each case to show what happens to good fields
        // beside a bad one.
        lua.run(std::string("LFishObjectPoolModule = { GetPoolMetricsSummary = function() return { ") +
                c.fields + ", poolObjCurSize = 9 } end }");
        auto s = RuntimePoolMetricsReader::Read();
        EXPECT_EQ(s.Available, c.available) << c.fields;
        EXPECT_EQ(s.PoolLoader3dCurSize, c.curSize) << c.fields;
        EXPECT_DOUBLE_EQ(s.PoolLoader3dHitRate, c.hitRate) << c.fields;
        // No case sets this field, so it shows that a missing field is 0 and does not spoil the
        // snapshot.
        EXPECT_EQ(s.PoolResCurSize, 0) << c.fields;
        // One bad field voids the whole snapshot: the 9 is valid in each case, but it is reported
        // as 0 when another field fails to convert.
        EXPECT_EQ(s.PoolObjCurSize, c.available ? 9 : 0) << c.fields;
    }
    // A Lua error must stay inside the reader, and an answer that is not a table has no fields to
    // read.
    for (const char* answer : {"error('pool broke')", "return 5", "return nil"}) {
        lua.run(std::string("LFishObjectPoolModule = { GetPoolMetricsSummary = function() ") + answer +
                " end }");
        EXPECT_FALSE(RuntimePoolMetricsReader::Read().Available) << answer;
    }
}

TEST(PoolMetrics, MemoryLevelIsZeroWithoutTheFunctionAndNoneOnBadAnswers) {
    recordertest::LuaRunning lua;
    // Lua is running but nothing has defined GameEquipmentConfig yet, so this check has to come
    // before the loop below defines it.
    EXPECT_EQ(RuntimePoolMetricsReader::ReadMemoryLevel(), 0);
    struct Case {
        const char* body;
        // No value stands for an answer that cannot be used: text that is no number, a raised
        // error, or 1e20, which does not fit int32_t.
        std::optional<int32_t> level;
    } cases[] = {{"return 3", 3},
                 {"return 'high'", std::nullopt},
                 {"error('x')", std::nullopt},
                 {"return 1e20", std::nullopt}};
    for (const auto& c : cases) {
        lua.run(std::string("GameEquipmentConfig = { GetMemoryLevel = function() ") + c.body + " end }");
        EXPECT_EQ(RuntimePoolMetricsReader::ReadMemoryLevel(), c.level) << c.body;
    }
}

}  // namespace

namespace {

TEST(RenderPipelineSnapshot, CountsStacksPostProcessingAndEffectComponents) {
    engine::Player player{engine::Player::Options::fixed(1.0 / 60)};
    ROZazuvi::RuntimeLoadSources sources;
    // Nothing has been created yet, so the count of 1 further down comes from what this test adds.
    EXPECT_EQ(sources.ReadRenderPipeline().FullscreenEffectCount, 0);

    auto* main = camera("Main");
    auto* data = main->gameObject()->AddComponent<engine::AdditionalCameraData>();
    data->renderPostProcessing = true;
    auto* overlay = camera("Overlay");
    overlay->gameObject()->AddComponent<engine::AdditionalCameraData>()->renderType =
        engine::CameraRenderType::Overlay;
    data->cameraStack()->Add(overlay);
    // A stack may hold a null entry, and the read has to get past it. CameraStackCount is expected
    // to be 2 with it there.
    data->cameraStack()->Add(nullptr);
    auto* fx = engine::GameObject::Create("fx")->AddComponent<CameraRGSplitEffect>();
    engine::GameObject::Create("off")->AddComponent<CameraRGSplitEffect>()->setEnabled(false);
    auto* hidden = engine::GameObject::Create("hidden");
    hidden->AddComponent<CameraRGSplitEffect>();
    // The component itself stays enabled here and its object is inactive, while the one above is
    // disabled on an active object. Either is enough to leave an effect out, so one of the three
    // counts.
    hidden->SetActive(false);

    const auto s = sources.ReadRenderPipeline();
    EXPECT_EQ(s.PostProcessingCameraCount, 1);
    EXPECT_EQ(s.CameraStackCount, 2);
    EXPECT_EQ(s.FullscreenEffectCount, 1);
    EXPECT_EQ(s.ActivePipCount, 0);
    fx->setEnabled(false);
    // The components are looked at again on each read, so switching off the last running effect
    // shows at once.
    EXPECT_EQ(sources.ReadRenderPipeline().FullscreenEffectCount, 0);
}

TEST(LoadSources, ParticleSystemsAreCountedActiveAndInactive) {
    engine::Player player{engine::Player::Options::fixed(1.0 / 60)};
    ROZazuvi::RuntimeLoadSources sources;
    for (int i = 0; i < 3; ++i) engine::GameObject::Create("p")->AddComponent<engine::ParticleSystem>();
    auto* off = engine::GameObject::Create("off");
    off->AddComponent<engine::ParticleSystem>();
    off->SetActive(false);
    const auto t = sources.ReadParticles();
    // The total is the sum of the two counts below it, 3 active and 1 inactive.
    EXPECT_EQ(t.SystemCount, 4);
    EXPECT_EQ(t.ActiveSystemCount, 3);
    EXPECT_EQ(t.InactiveSystemCount, 1);
    EXPECT_GE(t.MemoryBytes, 0);
    // The engine draws no particles.
    EXPECT_EQ(t.ParticleCount, 0);

    // A template outside every scene (a loaded prefab's) is loaded too, and inactive.
    engine::GameObject::CreateIn(nullptr, "prefab")->AddComponent<engine::ParticleSystem>();
    const auto withTemplate = sources.ReadParticles();
    // The template raises the total and the inactive count by one and leaves the active count
    // alone.
    EXPECT_EQ(withTemplate.SystemCount, 5);
    EXPECT_EQ(withTemplate.ActiveSystemCount, 3);
    EXPECT_EQ(withTemplate.InactiveSystemCount, 2);
}

TEST(LoadSources, TexturesOutsideScenesAreSummedAndMeshesAreNone) {
    engine::Player player{engine::Player::Options::fixed(1.0 / 60)};
    ROZazuvi::RuntimeLoadSources sources;
    // Textures made elsewhere in the process may be alive, so the test compares differences from
    // this baseline and not absolute sums.
    const int64_t before = sources.TextureBytes();
    auto a = std::make_unique<engine::Texture2D>("a", 4, 4);
    auto b = std::make_unique<engine::Texture2D>("b", 8, 2);
    const int64_t both = engine::runtimeMemorySize(a.get()) + engine::runtimeMemorySize(b.get());
    EXPECT_EQ(sources.TextureBytes() - before, both);
    auto copy = std::make_unique<engine::Texture2D>(*a);
    // A copied texture is counted as one of its own, at its own size.
    EXPECT_EQ(sources.TextureBytes() - before, both + engine::runtimeMemorySize(copy.get()));
    // The size has to be taken while b still exists, since the next line destroys it.
    const int64_t bSize = engine::runtimeMemorySize(b.get());
    b.reset();
    copy.reset();
    EXPECT_EQ(sources.TextureBytes() - before, both - bSize);
    EXPECT_EQ(sources.MeshBytes(), 0);
}

TEST(LoadSources, ThermalStateAndFrameTimingComeFromTheAdaptivePerformanceService) {
    ROZazuvi::RuntimeLoadSources sources;
    // The installed service is shared by the whole process, so the test clears it first to see the
    // readings without one, and again at the end for the tests that follow.
    platform::AdaptivePerformance::install(nullptr);
    EXPECT_FALSE(sources.ReadThermal());
    EXPECT_FALSE(sources.ReadFrameTiming());

    auto service = std::make_shared<platform::AdaptivePerformance>();
    // 0.75 and -0.5 are exact in binary, so the float values given here compare equal to the
    // double literals below.
    service->setThermalMetrics({2, 0.75f, -0.5f});
    // The six values all differ, so a reading taken from the wrong field would show. The third
    // comes back as the current CPU time and the sixth as the average GPU time.
    service->setFrameTiming({0.02f, 0.018f, 0.012f, 0.011f, 0.008f, 0.0075f});
    platform::AdaptivePerformance::install(service);
    const auto thermal = sources.ReadThermal();
    ASSERT_TRUE(thermal);
    EXPECT_EQ(thermal->WarningLevel, 2);
    EXPECT_EQ(thermal->TemperatureLevel, 0.75);
    EXPECT_EQ(thermal->TemperatureTrend, -0.5);
    const auto timing = sources.ReadFrameTiming();
    ASSERT_TRUE(timing);
    EXPECT_FLOAT_EQ(timing->CurrentCpuFrameTime, 0.012f);
    EXPECT_FLOAT_EQ(timing->AverageGpuFrameTime, 0.0075f);
    platform::AdaptivePerformance::install(nullptr);
}

}  // namespace
