/*
 * Gathers live figures from the engine, the C allocator, the platform's performance service, the
 * bundle and cache managers, the scripts and a steady clock, and returns them as plain values. The
 * methods do not depend on each other and can be called in any order; the one thing kept between
 * calls here is the table of effect types already found. Where a service, scene or script host is
 * absent, the optional results are empty. Several readers catch exceptions close to the object
 * being read, so a failure costs one contribution instead of the whole figure.
 */
#include "diagnostics/recorder/RuntimeLoadSources.h"

#include <malloc.h>

#include <array>
#include <chrono>

#include "client/core/lua/LuaScriptManager.h"
#include "engine/assets/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/device/Application.h"
#include "engine/device/Screen.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "game/scene/FishingSceneManager.h"
#include "game/timeline/TimelineIdleManager.h"
#include "game/timeline/TimelineManager.h"
#include "platform/AdaptivePerformance.h"

namespace ROZazuvi {

namespace {
// Loaded components include templates that lie outside every scene, and these must not count as
// running cameras or effects. A null component or one without an object also gives false.
bool inValidScene(const engine::Component* c) {
    const engine::GameObject* go = c ? c->gameObject() : nullptr;
    return go && go->scene() != nullptr;
}

// The full-screen effect components, counted by registered name so that a type not built yet counts 0.
constexpr std::array<const char*, 10> kFullscreenEffects{"EnableCameraPostProcessing",
                                                         "ActiveStageBloom",
                                                         "CameraBloomEffect",
                                                         "CameraBlurEffect",
                                                         "CameraChromaticAberration",
                                                         "CameraColorEffect",
                                                         "CameraColorEffectWithAnimCurve",
                                                         "CameraRGSplitEffect",
                                                         "CameraQKFilmGrainEffect",
                                                         "CameraRadialBlur2Effect"};

// Tries the bare name first, then each prefix in order, and the first match wins:
// "CameraBlurEffect", then "ROZazuvi.CameraBlurEffect", and so on. Gives null if none is
// registered.
const engine::ComponentType* findEffectType(const std::string& name) {
    if (const auto* t = engine::ComponentType::find(name)) return t;
    for (const char* ns : {"ROZazuvi.", "Fishing.", "RAZoro."})
        if (const auto* t = engine::ComponentType::find(ns + name)) return t;
    return nullptr;
}

// Types stay registered for good: a found one is kept, a missing one is looked for again next time.
const engine::ComponentType* effectType(std::size_t i) {
    // Null in a slot means not found yet. The index is not checked, so it must stay below the size
    // of the name list. The table is filled without a lock, so calls belong on one thread.
    static std::array<const engine::ComponentType*, kFullscreenEffects.size()> found{};
    if (!found[i]) found[i] = findEffectType(kFullscreenEffects[i]);
    return found[i];
}
}  // namespace

std::optional<ThermalSnapshot> RuntimeLoadSources::ReadThermal() {
    const auto service = platform::AdaptivePerformance::current();
    if (!service) return std::nullopt;
    const auto t = service->thermalMetrics();
    return ThermalSnapshot(t.warningLevel, double(t.temperatureLevel), double(t.temperatureTrend));
}

std::optional<FrameTiming> RuntimeLoadSources::ReadFrameTiming() {
    const auto service = platform::AdaptivePerformance::current();
    if (!service) return std::nullopt;
    const auto t = service->frameTiming();
    // The braces fill FrameTiming by position: whole frame, CPU, GPU, each with current before
    // average. Reordering the struct's fields without changing this list would swap figures and
    // still compile.
    return FrameTiming{t.currentFrameTime,    t.averageFrameTime,    t.currentCpuFrameTime,
                       t.averageCpuFrameTime, t.currentGpuFrameTime, t.averageGpuFrameTime};
}

double RuntimeLoadSources::TargetFrameRate() {
    const int target = engine::Application::targetFrameRate();
    // Zero or a negative target means no fixed rate is set, so the screen decides: a target of 30
    // gives 30, while -1 on a 60 Hz screen gives 60.
    return target > 0 ? target : engine::Screen::refreshRate().value();
}

MemoryTotals RuntimeLoadSources::ReadMemoryTotals() {
    MemoryTotals m;
    const struct mallinfo2 info = mallinfo2();
    // Blocks mapped directly by the allocator (hblkhd) lie outside the arena, so they are added to
    // both totals. With an arena of 100 MB, 70 MB of it in use, and 20 MB mapped, allocated is 90
    // MB and reserved 120 MB.
    m.AllocatedBytes = static_cast<int64_t>(info.uordblks + info.hblkhd);
    m.ReservedBytes = static_cast<int64_t>(info.arena + info.hblkhd);
    return m;
}

ParticleTotals RuntimeLoadSources::ReadParticles() {
    ParticleTotals t;
    // Every loaded system: inactive ones and templates outside every scene too.
    engine::Component::forEachLoaded(
        engine::ComponentType::of<engine::ParticleSystem>(), [&](engine::Component* c) {
            ++t.SystemCount;
            // Each system lands in exactly one of the two groups, so they add up to SystemCount.
            // One without a game object counts as inactive.
            if (c->gameObject() && c->gameObject()->activeInHierarchy())
                ++t.ActiveSystemCount;
            else
                ++t.InactiveSystemCount;
            t.ParticleCount += static_cast<engine::ParticleSystem*>(c)->particleCount();
            try {
                const int64_t size = engine::runtimeMemorySize(c);
                // A negative size is left out so that it cannot lower the total. If the size
                // cannot be read at all, the system and its particles remain counted and only its
                // memory is missing.
                if (size >= 0) t.MemoryBytes += size;
            } catch (...) {
            }
        });
    return t;
}

int64_t RuntimeLoadSources::TextureBytes() {
    int64_t total = 0;
    for (engine::Texture* texture : engine::Texture::allLoaded()) {
        // The try sits inside the loop so that one unreadable texture adds nothing and the rest
        // are still summed.
        try {
            const int64_t size = engine::runtimeMemorySize(texture);
            if (size >= 0) total += size;
        } catch (...) {
        }
    }
    return total;
}

int64_t RuntimeLoadSources::MeshBytes() {
    // The engine keeps no meshes of its own (its renderers draw sprites and primitives): nothing to sum.
    return 0;
}

ABData::MemoryMetrics RuntimeLoadSources::BundleMemory() {
    return ABData::ReadMemoryMetrics();
}

ManagerMemoryMetrics RuntimeLoadSources::ManagerMetrics() {
    return ABManager::ReadManagerMemoryMetrics();
}

ABData::DiagnosticsMetrics RuntimeLoadSources::DecryptCounters() {
    return ABData::ReadDiagnosticsMetrics();
}

bool RuntimeLoadSources::DiskCacheCounters(BundleDiskCacheManager::DiagnosticsMetrics& out) {
    return BundleDiskCacheManager::TryReadMetrics(out);
}

RenderPipelineSnapshot RuntimeLoadSources::ReadRenderPipeline() {
    RenderPipelineSnapshot s;
    // Picture-in-picture camera managers are not built yet: both counts stay 0.
    try {
        for (engine::Camera* camera : engine::Camera::allCameras()) {
            if (!camera || !inValidScene(camera) || !camera->isActiveAndEnabled()) continue;
            const auto* data = engine::AdditionalCameraData::Of(camera);
            if (!data) continue;
            if (data->renderPostProcessing) ++s.PostProcessingCameraCount;
            // Sums the stack sizes over the cameras: stacks of 2 and 3 give 5. A camera without a
            // stack adds nothing.
            if (const auto* stack = data->cameraStack())
                s.CameraStackCount += static_cast<int32_t>(stack->size());
        }
    } catch (...) {
        // A loop broken off halfway would leave partial counts, so both return to 0. The effect
        // count below is still taken.
        s.PostProcessingCameraCount = s.CameraStackCount = 0;
    }
    for (std::size_t i = 0; i < kFullscreenEffects.size(); ++i) {
        try {
            const auto* type = effectType(i);
            if (!type) continue;
            engine::Component::forEachLoaded(*type, [&](engine::Component* c) {
                // The enabled state is read through Behaviour, so a component of another kind
                // gives null here and is not counted.
                auto* b = dynamic_cast<engine::Behaviour*>(c);
                if (b && inValidScene(b) && b->isActiveAndEnabled()) ++s.FullscreenEffectCount;
            });
        } catch (...) {
        }
    }
    return s;
}

std::optional<int64_t> RuntimeLoadSources::FishCount() {
    try {
        // Asked before Instance, which is then reached only when a manager exists.
        if (!Fishing::FishingSceneManager::HasInstance()) return std::nullopt;
        auto* manager = Fishing::FishingSceneManager::Instance();
        // A manager that is switched off gives no value, which keeps it apart from an active scene
        // with 0 fish.
        if (!manager || !manager->isActiveAndEnabled()) return std::nullopt;
        return manager->FishCount();
    } catch (...) {
        return std::nullopt;
    }
}

std::string RuntimeLoadSources::ActiveTimelineIdsCsv() {
    return RAZoro::Timeline::TimelineManager::ActiveTimelineIdsCsv();
}

std::string RuntimeLoadSources::ActiveIdleTimelineIdsCsv() {
    return RAZoro::Timeline::TimelineIdleManager::ActiveTimelineIdleIdsCsv();
}

RuntimePoolMetricsReader::Snapshot RuntimeLoadSources::PoolSnapshot() {
    return RuntimePoolMetricsReader::Read();
}

std::optional<int32_t> RuntimeLoadSources::MemoryLevel() {
    return RuntimePoolMetricsReader::ReadMemoryLevel();
}

std::optional<double> RuntimeLoadSources::LuaMemoryMb() {
    try {
        if (!LuaScriptManager::HasInstance()) return std::nullopt;
        auto& host = LuaScriptManager::Instance();
        if (!host.bInitedLua() || !host.LuaState()) return std::nullopt;
        // Lua answers this call with the memory it has in use, in kilobytes and with a fraction;
        // 2560 becomes 2.5 MB below.
        const double kb = host.Invoke<double>("collectgarbage", std::string("count"));
        // Written as a negation so that NaN is refused too: comparisons with NaN are false, so a
        // test for kb < 0 would let it through.
        if (!(kb >= 0)) return std::nullopt;
        return kb / 1024.0;
    } catch (...) {
        return std::nullopt;
    }
}

int64_t RuntimeLoadSources::Ticks() {
    // A steady clock does not jump when the wall clock is set. Its starting point is arbitrary, so
    // only differences between two readings mean anything.
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

int64_t RuntimeLoadSources::TicksPerSecond() {
    // Turns the clock's period into ticks per second: a period of 1/1000000000 s gives 1000000000,
    // and 5000000 ticks are then 5 ms. A subclass that replaces Ticks must keep this in step.
    return std::chrono::steady_clock::period::den / std::chrono::steady_clock::period::num;
}

double RuntimeLoadSources::RealtimeSinceStartup() {
    return engine::Time::realtimeSinceStartupAsDouble();
}

}  // namespace ROZazuvi
