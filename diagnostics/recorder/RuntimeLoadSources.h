#pragma once
// What the load recorder reads from outside itself, behind one small interface: the default asks the
// owners (the engine, the bundle manager, the fishing scene, the timelines, the scripts); tests
// install their own.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "client/resources/ABData.h"
#include "client/resources/ABManager.h"
#include "client/resources/BundleDiskCache.h"
#include "diagnostics/recorder/RuntimePoolMetricsReader.h"

namespace ROZazuvi {

// The platform's thermal state: level 0 no warning, 1 throttling imminent, 2 throttling.
struct ThermalSnapshot {
    ThermalSnapshot() = default;
    ThermalSnapshot(int32_t warningLevel, std::optional<double> temperatureLevel,
                    std::optional<double> temperatureTrend)
        : WarningLevel(warningLevel),
          TemperatureLevel(temperatureLevel),
          TemperatureTrend(temperatureTrend) {}
    int32_t WarningLevel = 0;
    std::optional<double> TemperatureLevel, TemperatureTrend;
};

// Frame timing of the adaptive-performance service, in seconds.
struct FrameTiming {
    double CurrentFrameTime = 0, AverageFrameTime = 0;
    double CurrentCpuFrameTime = 0, AverageCpuFrameTime = 0;
    double CurrentGpuFrameTime = 0, AverageGpuFrameTime = 0;
};

struct RenderPipelineSnapshot {
    int32_t ActivePipCount = 0, PipOverlayCameraCount = 0, CameraStackCount = 0,
            PostProcessingCameraCount = 0, FullscreenEffectCount = 0;
};

// Engine memory totals in bytes. A native build has no managed heap: both managed figures are 0;
// reserved and allocated come from the C allocator's statistics.
struct MemoryTotals {
    int64_t MonoUsedBytes = 0, MonoHeapBytes = 0, ReservedBytes = 0, AllocatedBytes = 0;
};

struct ParticleTotals {
    int64_t MemoryBytes = 0, SystemCount = 0, ActiveSystemCount = 0, InactiveSystemCount = 0,
            ParticleCount = 0;
};

class RuntimeLoadSources {
public:
    virtual ~RuntimeLoadSources() = default;
    // Whether the adaptive-performance service is present; without it thermal values are 0 or missing
    // and no CPU or GPU frame times are sampled.
    virtual std::optional<ThermalSnapshot> ReadThermal();
    virtual std::optional<FrameTiming> ReadFrameTiming();
    virtual double TargetFrameRate();
    virtual MemoryTotals ReadMemoryTotals();
    virtual ParticleTotals ReadParticles();
    virtual int64_t TextureBytes();
    virtual int64_t MeshBytes();
    virtual ABData::MemoryMetrics BundleMemory();
    virtual ManagerMemoryMetrics ManagerMetrics();
    virtual ABData::DiagnosticsMetrics DecryptCounters();
    virtual bool DiskCacheCounters(BundleDiskCacheManager::DiagnosticsMetrics& out);
    virtual RenderPipelineSnapshot ReadRenderPipeline();
    virtual std::optional<int64_t> FishCount();
    virtual std::string ActiveTimelineIdsCsv();
    virtual std::string ActiveIdleTimelineIdsCsv();
    virtual RuntimePoolMetricsReader::Snapshot PoolSnapshot();
    virtual std::optional<int32_t> MemoryLevel();
    virtual std::optional<double> LuaMemoryMb();
    // The high-resolution timer.
    virtual int64_t Ticks();
    virtual int64_t TicksPerSecond();
    virtual double RealtimeSinceStartup();
};

}  // namespace ROZazuvi
