#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/Scratch.h"
#include <vector>

namespace platform::test {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
struct TempDir : fishtest::ScratchDir {
    TempDir() : fishtest::ScratchDir("fish-platform") {}
};

// Every line of a JSON-lines file, parsed; a line that is not JSON fails the test.
inline std::vector<nlohmann::json> readJsonLines(const fs::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << "not JSON: " << line;
        out.push_back(std::move(j));
    }
    return out;
}

}  // namespace platform::test
