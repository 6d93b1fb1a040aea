#pragma once
// The engine's random source: one process-wide generator on the main thread. The player seeds it
// with a fixed value when time is fixed, so a deterministic run draws the same numbers every time;
// tests seed it themselves.
#include <cstdint>
#include <string>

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

    // The generator's whole state, to draw a repeatable sequence and then go on as if it had not:
    //   auto saved = Random::state(); Random::InitState(seed); ...; Random::setState(saved);
    struct State {
        std::string words;
    };
    static State state();
    // False (the generator unchanged) for a state that state() did not give.
    static bool setState(const State& state);

    // The seed a fixed-time run starts from.
    static constexpr uint32_t kFixedSeed = 20240607u;
};

}  // namespace engine
