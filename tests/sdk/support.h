#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include <vector>
#include "tests/support/Scratch.h"

#include "client/services/sdk/SDKManager.h"
#include "client/services/sdk/ZOZAD.h"
#include "client/update/DADav.h"
#include "engine/async/Threading.h"
#include "engine/core/Player.h"
#include "platform/StandIns.h"

namespace sdktest {

namespace fs = std::filesystem;
using nlohmann::json;

// A fresh folder per test, removed afterwards.
struct TempDir : fishtest::ScratchDir {
    TempDir() : fishtest::ScratchDir("fish-sdk") {}
};

// A player on a fresh data folder with the platform stand-ins; everything the SDK layer keeps
// process-wide is reset afterwards.
class SdkFixture : public ::testing::Test {
protected:
    static engine::Player::Options options(const fs::path& root) {
        auto o = engine::Player::Options::fixed(0.02);
        o.paths.persistentData = (root / "data").string();
        return o;
    }

    void install(const platform::PlatformSettings& s = {}) { platform::installStandIns(s); }

    void TearDown() override { reset(); }

    // Back to no SDK at all, so that a table case starts as a test would; callbacks still on their
    // way to the main thread are dropped.
    void reset() {
        ROZazuvi::SDKManager::SetLuaHooks({});
        ROZazuvi::SDKManager::DestroyInstance();
        zozad::ZOZAD::ReleaseInstance();
        platform::removeStandIns();
        engine::MainThreadQueue::clear();
        ROZazuvi::DADav::CHANNEL = "guanwang";
    }

    // One frame, after the SDKs have made every callback they decided on so far.
    void frame() {
        if (auto p = platform::publisherSdk()) p->waitIdle();
        if (auto u = platform::appUpdateSdk()) u->waitIdle();
        player.tick();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

    int sdkCalls(const std::string& method) const { return platform::publisherSdk()->calls().count(method); }

    // The analytics events written so far, in order.
    std::vector<json> events() const {
        std::vector<json> out;
        std::ifstream in(tmp.path / "data" / "platform" / "analytics.jsonl");
        std::string line;
        while (std::getline(in, line)) out.push_back(json::parse(line));
        return out;
    }
    std::vector<json> events(const std::string& name) const {
        std::vector<json> out;
        for (auto& e : events())
            if (e.at("event") == name) out.push_back(e);
        return out;
    }

    TempDir tmp;
    engine::Player player{options(tmp.path)};
};

}  // namespace sdktest
