#pragma once
// Shared by the security tests: the key settings stored data is made with, and a scratch folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "utility/security/SecuritySettings.h"

namespace security_test {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline Bytes Hex(const std::string& hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

inline Bytes Ascii(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

inline RAZoro::Orbit::Tools::Security::SecuritySettings StoredSettings() {
    RAZoro::Orbit::Tools::Security::SecuritySettings s;
    s.AesIV = Ascii("MossyHarborLamp!");
    s.DesFileIV = Hex("5ac31e7708b4e92d");
    s.RC2Key = Hex("c47e0b92f1583ad6e2097bc4518f6d3a");
    s.RC2IV = Hex("3f91d20c6ab47e58");
    return s;
}

class SecurityTest : public ::testing::Test {
protected:
    void SetUp() override {
        RAZoro::Orbit::Tools::Security::SecuritySettings::Install(StoredSettings());
        dir_ = fs::temp_directory_path() / ("fish-security-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        RAZoro::Orbit::Tools::Security::SecuritySettings::Install(StoredSettings());
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    fs::path dir_;
};

inline std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    return s;
}

}  // namespace security_test
