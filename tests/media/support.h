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

// Header rows of the audio tables: archives ("id\tdesc\tcpkName\tcueSheets\tpackage") and cue
// sheets ("id\tnote\tcueSheet\tacb\tawb\tpackage").
inline const std::string kCpkHeader =
    "<Main>\n"
    "id\tdesc\tcpkName\tcueSheets\tpackage\n"
    "int\tstring\tstring\tint[]\tstring\n"
    "\tdescription\tarchive\tcue sheet ids\tpackage\n";
inline const std::string kCueHeader =
    "<CueSheets>\n"
    "id\tnote\tcueSheet\tacb\tawb\tpackage\n"
    "int\tstring\tstring\tstring\tstring\tstring\n"
    "\tnote\tname\tdata\twaves\tpackage\n";

// Ticks for the given seconds of unscaled time at the fixed step of 0.02 s.
inline void advance(engine::Player& player, double seconds) {
    const int frames = static_cast<int>(std::ceil(seconds / 0.02 - 1e-9));
    for (int i = 0; i < frames; ++i) player.tick();
}

}  // namespace mediatest
