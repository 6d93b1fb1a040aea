#pragma once
// A scratch folder per test with a player whose data and content folders live in it.
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Player.h"

namespace mediatest {

namespace fs = std::filesystem;

struct ScratchDir {
    fs::path path;
    ScratchDir() {
        static std::atomic<int> counter{0};
        path = fs::temp_directory_path() /
               ("fish-media-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};

inline void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

inline engine::Player::Options playerIn(const ScratchDir& dir) {
    auto o = engine::Player::Options::fixed(0.02);
    o.paths.persistentData = (dir.path / "data").generic_string();
    o.paths.content = (dir.path / "content").generic_string();
    o.paths.data = (dir.path / "content").generic_string();
    o.paths.temporaryCache = (dir.path / "cache").generic_string();
    return o;
}

// Ticks for the given seconds of unscaled time at the fixed step of 0.02 s.
inline void advance(engine::Player& player, double seconds) {
    const int frames = static_cast<int>(std::ceil(seconds / 0.02 - 1e-9));
    for (int i = 0; i < frames; ++i) player.tick();
}

}  // namespace mediatest
