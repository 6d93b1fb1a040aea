#pragma once
// The engine's random source: one process-wide generator on the main thread. The player seeds it
// with a fixed value when time is fixed, so a deterministic run draws the same numbers every time;
// tests seed it themselves.
#include <cstdint>

namespace engine {

class Random {
public:
    static void InitState(uint32_t seed);
    // An integer in [minInclusive, maxExclusive); minInclusive when the range is empty, and a
    // number in (maxExclusive, minInclusive] when the bounds come the wrong way round.
    static int Range(int minInclusive, int maxExclusive);
    // A float in [min, max] (either order).
    static float Range(float min, float max);
    // A float in [0, 1].
    static float value();

    // The seed a fixed-time run starts from.
    static constexpr uint32_t kFixedSeed = 20240607u;
};

}  // namespace engine
