#pragma once
// A scratch folder per test with a player whose data and content folders live in it.
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Player.h"
#include "tests/support/Scratch.h"

namespace mediatest {

namespace fs = std::filesystem;

using fishtest::playerIn;
using fishtest::ScratchDir;
using fishtest::writeFile;

// Ticks for the given seconds of unscaled time at the fixed step of 0.02 s.
inline void advance(engine::Player& player, double seconds) {
    const int frames = static_cast<int>(std::ceil(seconds / 0.02 - 1e-9));
    for (int i = 0; i < frames; ++i) player.tick();
}

}  // namespace mediatest
