#pragma once
// The device's adaptive-performance service: its thermal state and its frame timing. Most devices,
// and the desktop, have none: `current()` is null unless the platform settings (section
// "adaptivePerformance") or a test install one.
//
//   if (auto service = platform::AdaptivePerformance::current())
//       level = service->thermalMetrics().warningLevel;
#include <memory>
#include <mutex>

namespace platform {

struct ThermalMetrics {
    // 0 no warning, 1 throttling imminent, 2 throttling.
    int warningLevel = 0;
    // The temperature as a level from 0 to 1, and its trend from -1 (cooling) to 1 (heating).
    float temperatureLevel = 0, temperatureTrend = 0;
};

// Frame times in seconds, current and averaged.
struct PerformanceFrameTiming {
    float currentFrameTime = 0, averageFrameTime = 0;
    float currentCpuFrameTime = 0, averageCpuFrameTime = 0;
    float currentGpuFrameTime = 0, averageGpuFrameTime = 0;
};

// Thread-safe: the values are set on the main thread and may be read from any.
class AdaptivePerformance {
public:
    static std::shared_ptr<AdaptivePerformance> current();
    // Null removes the service.
    static void install(std::shared_ptr<AdaptivePerformance> service);

    ThermalMetrics thermalMetrics() const;
    void setThermalMetrics(const ThermalMetrics& metrics);
    PerformanceFrameTiming frameTiming() const;
    void setFrameTiming(const PerformanceFrameTiming& timing);

private:
    mutable std::mutex mutex_;
    ThermalMetrics thermal_;
    PerformanceFrameTiming timing_;
};

}  // namespace platform
