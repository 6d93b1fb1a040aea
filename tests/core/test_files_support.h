#pragma once
// A scratch folder per test and a player whose data and content folders live in it.
#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Player.h"

namespace fishtest {

namespace fs = std::filesystem;

struct ScratchDir {
    fs::path path;
    ScratchDir() {
        static std::atomic<int> counter{0};
        path = fs::temp_directory_path() /
               ("fish-files-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string str(const std::string& rel = {}) const {
        return rel.empty() ? path.generic_string() : (path / rel).generic_string();
    }
};

inline void writeFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline engine::Player::Options playerIn(const ScratchDir& dir) {
    auto o = engine::Player::Options::fixed(0.02);
    o.paths.persistentData = dir.str("data");
    o.paths.content = dir.str("content");
    o.paths.data = dir.str("content");
    o.paths.temporaryCache = dir.str("cache");
    return o;
}

}  // namespace fishtest
