#pragma once
// Device services the client configures at start-up: the adaptive-performance service (thermal
// events, frame-rate limiter, adaptive resolution), the physics stepping mode and the engine's own
// splash screen.
#include <functional>
#include <map>

namespace engine {

struct ThermalMetrics {
    int WarningLevel = 0;  // 0 no warning, 1 throttling imminent, 2 throttling
    float TemperatureLevel = 0;
    float TemperatureTrend = 0;
};

class AdaptivePerformance {
public:
    // Null when the device has no such service.
    static AdaptivePerformance* Instance();
    static void setAvailable(bool available);

    bool Active() const { return active_; }
    void StartAdaptivePerformance() { active_ = true; }
    void StopAdaptivePerformance() { active_ = false; }

    int addThermalHandler(std::function<void(const ThermalMetrics&)> fn);
    void removeThermalHandler(int id);
    void raiseThermalEvent(const ThermalMetrics& m);

    // Frame-rate limiter: the applied rate is the smaller of the game limit and the adaptive target.
    int gameLimit() const { return gameLimit_; }
    void setGameLimit(int fps);
    int adaptiveTarget() const { return adaptiveTarget_; }
    void setAdaptiveTarget(int fps);
    int appliedFrameRate() const;

    bool adaptiveResolution = true;
    float minResolutionScale = 0.5f;

private:
    void apply();
    bool active_ = true;
    int gameLimit_ = 60;
    int adaptiveTarget_ = 60;
    int nextHandler_ = 1;
    std::map<int, std::function<void(const ThermalMetrics&)>> handlers_;
};

enum class SimulationMode { FixedUpdate, Update, Script };

class Physics {
public:
    static SimulationMode simulationMode() { return mode(); }
    static void setSimulationMode(SimulationMode m) { mode() = m; }

private:
    static SimulationMode& mode() {
        static SimulationMode m = SimulationMode::FixedUpdate;
        return m;
    }
};

// The engine's own splash screen, shown before the first scene.
class SplashScreen {
public:
    static bool isFinished() { return finished(); }
    static void setFinished(bool f) { finished() = f; }

private:
    static bool& finished() {
        static bool f = true;
        return f;
    }
};

// Back to start-up values (player tear-down).
void resetDeviceServices();

}  // namespace engine
