#pragma once
// Test helpers shared by the test executables: a scratch folder per use, removed afterwards, small
// file helpers, and a player whose data, content and cache folders live in a scratch folder.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/core/Player.h"

namespace fishtest {

namespace fs = std::filesystem;

struct ScratchDir {
    fs::path path;
    explicit ScratchDir(const std::string& tag = "fish") {
        static std::atomic<int> counter{0};
        path = fs::temp_directory_path() /
               (tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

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

// Data in "data", packed files in "content", the cache in "cache"; a fixed step.
inline engine::Player::Options playerIn(const ScratchDir& dir, double step = 0.02) {
    auto o = engine::Player::Options::fixed(step);
    o.paths.persistentData = dir.str("data");
    o.paths.content = dir.str("content");
    o.paths.data = dir.str("content");
    o.paths.temporaryCache = dir.str("cache");
    return o;
}

}  // namespace fishtest
