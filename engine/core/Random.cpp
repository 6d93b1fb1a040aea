/*
 * Draws numbers from one shared Mersenne Twister and saves or restores it as text. Both Range
 * overloads and value() advance the same sequence, so an extra draw anywhere shifts the later
 * ones.
 */
#include "engine/core/Random.h"

#include <random>
#include <sstream>

namespace engine {

namespace {
std::mt19937& generator() {
    static std::mt19937 g(Random::kFixedSeed);
    return g;
}
}  // namespace

void Random::InitState(uint32_t seed) {
    generator().seed(seed);
}

int Random::Range(int minInclusive, int maxExclusive) {
    // Returns without drawing, so an empty range leaves the sequence where it was.
    if (minInclusive == maxExclusive) return minInclusive;
    if (minInclusive < maxExclusive) {
        std::uniform_int_distribution<long long> d(minInclusive, static_cast<long long>(maxExclusive) - 1);
        return static_cast<int>(d(generator()));
    }
    // Reversed bounds still include the first and exclude the second: Range(5, 2) gives 3, 4 or 5.
    std::uniform_int_distribution<long long> d(static_cast<long long>(maxExclusive) + 1, minInclusive);
    return static_cast<int>(d(generator()));
}

float Random::Range(float min, float max) {
    return min + (max - min) * value();
}

float Random::value() {
    // 24 bits: every value exactly representable, 1 included.
    return static_cast<float>(generator()() >> 8) / static_cast<float>((1u << 24) - 1);
}

Random::State Random::state() {
    std::ostringstream out;
    out << generator();
    return {out.str()};
}

bool Random::setState(const State& state) {
    std::istringstream in(state.words);
    // Parsed into a scratch generator, so malformed text cannot leave the shared one half
    // overwritten.
    std::mt19937 g;
    if (!(in >> g)) return false;
    generator() = g;
    return true;
}

}  // namespace engine
