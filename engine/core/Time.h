#pragma once
// Frame clocks, advanced by the player once per frame.
#include <chrono>

namespace engine {

namespace detail {
struct TimeState {
    double delta = 0, unscaledDelta = 0, fixedDelta = 0.02, timeScale = 1;
    double time = 0, unscaledTime = 0, realtime = 0;
    long long frame = 0;
    bool inFixed = false;
    // The wall-clock date at which the player started.
    std::chrono::system_clock::time_point startupDate{};
};
}  // namespace detail

class Time {
public:
    static float deltaTime() { return static_cast<float>(s.delta); }
    static float unscaledDeltaTime() { return static_cast<float>(s.unscaledDelta); }
    static float fixedDeltaTime() { return static_cast<float>(s.fixedDelta); }
    static void setFixedDeltaTime(float v) { s.fixedDelta = v; }
    static float timeScale() { return static_cast<float>(s.timeScale); }
    static void setTimeScale(float v) { s.timeScale = v < 0 ? 0 : v; }
    static float time() { return static_cast<float>(s.time); }
    static double timeAsDouble() { return s.time; }
    static float unscaledTime() { return static_cast<float>(s.unscaledTime); }
    static double unscaledTimeAsDouble() { return s.unscaledTime; }
    static float realtimeSinceStartup() { return static_cast<float>(s.realtime); }
    static double realtimeSinceStartupAsDouble() { return s.realtime; }
    static long long frameCount() { return s.frame; }
    // Inside fixedUpdate: the fixed step; elsewhere the frame's delta.
    static bool inFixedTimeStep() { return s.inFixed; }
    static std::chrono::system_clock::time_point startupDate() { return s.startupDate; }

private:
    friend class Player;
    using State = detail::TimeState;
    static inline State s{};
};

// A clock for what the engine measures in dates: the wall-clock date at start-up plus the real time
// since start-up. Under a fixed step it advances by exactly the step per frame, so a duration taken
// between two of its readings is the same on every run; the system clock is read once, at start-up.
// Main thread only.
struct FrameClock {
    using duration = std::chrono::system_clock::duration;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::system_clock::time_point;
    static constexpr bool is_steady = false;
    static time_point now() {
        return Time::startupDate() + std::chrono::duration_cast<duration>(
                                         std::chrono::duration<double>(Time::realtimeSinceStartupAsDouble()));
    }
};

}  // namespace engine
