#pragma once
// Frame clocks, advanced by the player once per frame.

namespace engine {

namespace detail {
struct TimeState {
    double delta = 0, unscaledDelta = 0, fixedDelta = 0.02, timeScale = 1;
    double time = 0, unscaledTime = 0, realtime = 0;
    long long frame = 0;
    bool inFixed = false;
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

private:
    friend class Player;
    using State = detail::TimeState;
    static inline State s{};
};

}  // namespace engine
