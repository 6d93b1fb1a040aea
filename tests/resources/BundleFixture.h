/*
 * Tests write bundles with `bundle`, which also re-declares them to ResourceManager, then load
 * them through ABManager and advance the player frame by frame until the callbacks arrive. The
 * loader installed by SetUp shares the `enciphered` set by reference, so bundles written later are
 * answered for at once. The dependency manifest is rebuilt whole from `names` and `deps` on each
 * declaration. TearDown needs the player still alive, because work in flight finishes only while
 * frames run.
 */
#pragma once
// A player over a scratch folder with bundle files written where the registry looks for them
// (game data + "RsFls/"), plain or enciphered with test keys, and a dependency manifest.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "../support/Png.h"
#include "../support/Scratch.h"
#include "client/core/app/KeySettings.h"
#include "client/core/helpers/Utility.h"
#include "client/resources/ABData.h"
#include "client/resources/ABManager.h"
#include "client/resources/AssetBundleDependencyManifest.h"
#include "client/resources/EncryptTool.h"
#include "client/resources/IResLoader.h"
#include "client/resources/ResourceManager.h"
#include "engine/assets/AssetSource.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"

namespace bundletest {

namespace fs = std::filesystem;
using namespace ROZazuvi;

inline std::vector<uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

struct Asset {
    std::string name;
    std::vector<uint8_t> bytes;
    // Null for text; texture() puts the mip count here, and bundle() hands it to
    // AssetSource::Compile with the bytes.
    nlohmann::json settings = nullptr;
};

inline Asset text(const std::string& name, const std::string& body = "text") {
    return {name, bytesOf(body)};
}
inline Asset texture(const std::string& name, int mips) {
    return {name, fishtest::samplePng(4, 4), {{"mipCount", mips}}};
}

// Answers the registry's cipher question from the fixture's set; loads nothing itself.
class FixtureLoader final : public IResLoader {
public:
    // Keeps a reference, not a copy: bundles are enciphered after SetUp has created the loader,
    // and IsEncrypt must see them. The set therefore has to outlive the loader.
    explicit FixtureLoader(const std::set<std::string>& enciphered) : enciphered_(enciphered) {}
    bool IsEncrypt(const std::string& key) override { return enciphered_.count(key) > 0; }
    std::string GetResPath(const std::string&) override { return {}; }
    // Answers inside the call with null, so a caller that waits for the callback is not left
    // hanging.
    void LoadResource(const std::string&, ObjectCallback cb, bool, bool) override {
        if (cb) cb(nullptr);
    }
    void InstantiateRes(const std::string& name, InstanceCallback cb, bool, bool) override {
        if (cb) cb(name, 0, nullptr);
    }
    void ReleaseRes(const std::string&, bool) override {}
    void Dispose() override {}

private:
    const std::set<std::string>& enciphered_;
};

class BundleFixture : public ::testing::Test {
protected:
    fishtest::ScratchDir dir{"bundles"};
    std::unique_ptr<engine::Player> player;
    engine::LogCapture log;
    // Registry names with ".qka". Entry i belongs to deps[i], so both lists must grow together.
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> deps;
    // Also with ".qka", since the registry asks with that key. A test may insert a name without
    // writing its file, to provoke a failed decipher.
    std::set<std::string> enciphered;
    double step = 0.01;  // a fixture may pick another before SetUp

    // Keys and clean statics come before the player and the loader, so nothing of an earlier test
    // is carried into this one. `step` is read here for the player and later by seconds(), so it
    // must not change after this point.
    void SetUp() override {
        auto keys = std::make_shared<KeySettings>();
        keys->K1.fill(0x31);
        keys->K2.fill(0x32);
        keys->XOR = 0x6B;
        KeySettings::SetCurrent(keys);
        ABManager::Reset();
        ABData::ResetStatics();
        player = std::make_unique<engine::Player>(fishtest::playerIn(dir, step));
        ResourceManager::SetLoader(std::make_shared<FixtureLoader>(enciphered));
        ResourceManager::Instance().SetBundleDependencies(manifest());
    }
    // The order matters: settle() ticks the player, the registry and the resource manager go while
    // the player still exists, and the keys are taken away last.
    void TearDown() override {
        settle();
        ABManager::Reset();
        ResourceManager::DestroyInstance();
        ResourceManager::ResetStatics();
        player.reset();
        KeySettings::SetCurrent(nullptr);
    }

    std::string root() const { return Utility::GameDataPath() + "RsFls/"; }

    // Writes bundle `path` (registry name, without ".qka") as shipped: without its header, enciphered
    // when asked.
    void bundle(const std::string& path, const std::vector<Asset>& assets, bool encipher = false,
                const std::vector<std::string>& dependencies = {}) {
        std::vector<engine::BundleEntrySource> entries;
        for (const auto& a : assets)
            entries.push_back(engine::AssetSource::Compile(a.name, a.bytes, a.settings));
        auto bytes = engine::AssetSource::WriteBundle(path, entries, false);
        const std::string file = root() + path + ".qka";
        fishtest::writeFile(file, std::string(bytes.begin(), bytes.end()));
        // Both steps belong together: the file is enciphered in place, and its name joins the set
        // so that the loader reports it as enciphered.
        if (encipher) {
            EncryptTool::EncryptFileByAES(file, EncryptTool::K1());
            enciphered.insert(path + ".qka");
        }
        declare(path, dependencies);
    }
    // Adds a bundle or replaces the dependencies of a known one. For a new name the search ends at
    // names.end(), so i is the old size, which is the index the two pushes then fill: with two
    // names known, i is 2.
    void declare(const std::string& path, const std::vector<std::string>& dependencies) {
        auto it = std::find(names.begin(), names.end(), path + ".qka");
        std::size_t i = static_cast<std::size_t>(it - names.begin());
        if (it == names.end()) {
            names.push_back(path + ".qka");
            deps.emplace_back();
        }
        deps[i].clear();
        for (const auto& d : dependencies) deps[i].push_back(d + ".qka");
        ResourceManager::Instance().SetBundleDependencies(manifest());
    }
    // Dependencies that were never declared are appended after the declared names, so that every
    // index has a target. With names {a.qka} and deps {{b.qka}}, `all` becomes {a.qka, b.qka} and
    // the indices {{1}, {}}.
    std::shared_ptr<const AssetBundleDependencyManifest> manifest() const {
        std::vector<std::string> all = names;
        for (const auto& list : deps)
            for (const auto& d : list)
                if (std::find(all.begin(), all.end(), d) == all.end()) all.push_back(d);
        std::vector<std::vector<int32_t>> indices(all.size());
        for (std::size_t i = 0; i < deps.size(); ++i)
            for (const auto& d : deps[i])
                indices[i].push_back(
                    static_cast<int32_t>(std::find(all.begin(), all.end(), d) - all.begin()));
        return AssetBundleDependencyManifest::LoadPlainBytes(
            AssetBundleDependencyManifest::Write(all, indices));
    }

    std::shared_ptr<ABData> record(const std::string& path) { return ABManager::Find(path + ".qka"); }
    // Gives -1 when the registry has no record, as distinct from 0 for a record that nobody uses.
    int32_t count(const std::string& path) {
        auto r = record(path);
        return r ? r->RefCount() : -1;
    }

    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) player->tick();
    }
    // Frames until `done` holds (worker threads may need wall time too); false after 10 s.
    bool tickUntil(const std::function<bool()>& done) {
        // The limit is wall time, not engine time, because worker threads do not advance with the
        // frames.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The condition is tested before the deadline, so one that already holds costs no frame
        // and one met by the last tick still counts.
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            player->tick();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    // Lets loads, unloads and waits in flight finish, so no coroutine is left suspended.
    void settle() {
        // Without a player there are no frames to run, for example when SetUp stopped early.
        if (!player) return;
        tickUntil(
            [] { return engine::AsyncLoop::pendingWaits() == 0 && engine::MainThreadQueue::pending() == 0; });
        // Extra frames after both counters reach zero, or after the wait timed out, since its
        // result is not looked at.
        for (int i = 0; i < 5; ++i) player->tick();
    }
    // Rounds to the nearest whole frame: 0.2 s at a step of 0.01 gives 20.5, cut to 20. Without
    // the half, a quotient just under 20 would lose a frame.
    void seconds(double s) { tick(static_cast<int>(s / step + 0.5)); }

    // A synchronous load must call back before GetAssetFromBundle returns, as no frame is run for
    // it; an asynchronous one gets frames until it does. A missing callback fails the test by
    // itself, so a null result means the load answered with null.
    engine::Object* getAsset(const std::string& path, const std::string& asset, bool sync = true) {
        engine::Object* out = nullptr;
        bool called = false;
        ABManager::GetAssetFromBundle(path, asset, sync, [&](engine::Object* o) {
            out = o;
            called = true;
        });
        if (!sync) {
            EXPECT_TRUE(tickUntil([&] { return called; }));
        }
        EXPECT_TRUE(called);
        return out;
    }
};

}  // namespace bundletest
