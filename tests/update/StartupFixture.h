/*
 * Prepares a player, its text table and a running server, then turns bus events and analytics into
 * lines a test can compare. A test fills the package table with record, states the server's side
 * with serverList and patches, and pumps a task with finish. As frames tick, the handlers append
 * to events and rows in the order they are called. Process-wide objects hold references to both
 * lists, so the destructor drops those objects before the members go.
 */
#pragma once
// What the start-up package tests share: a player with a game-data and a content folder, a local
// package server, the loading-screen events and analytics rows as texts, and a start panel whose
// dialogs the test confirms.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <variant>

#include "client/core/app/ClientServices.h"
#include "client/core/app/EventManager.h"
#include "client/core/app/StartPanel.h"
#include "client/core/data/StringMap.h"
#include "client/core/helpers/Utility.h"
#include "client/update/DADav.h"
#include "client/update/ResPackageManager.h"
#include "client/update/ServerVersionManager.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/net/Certificates.h"
#include "engine/render/BuiltinResources.h"
#include "tests/support/Scratch.h"
#include "tests/support/TestServers.h"
#include "tests/update/LoadingRecorder.h"

namespace ROZazuvi::starttest {

namespace fs = std::filesystem;

using updatetest::analyticsText;

class StartupFixture : public ::testing::Test {
protected:
    StartupFixture() {
        // Members are constructed before this body runs, so the player already exists when the
        // game-data path is asked for. The string map is dropped after the write, so that texts
        // loaded earlier do not stay in use.
        fishtest::writeFile(
            fs::path(Utility::GameDataPath()) / "Config/GlobalText.txt",
            "NO_NETWORK=no network\nUPDATE_CHECKING_TIPS=checking\nUPDATE_EXPORTING_TIPS=exporting\n"
            "UPDATE_DOWNLOADING_TIPS=downloading {0} of {1:F2} MB\n");
        StringMapManager::DestroyInstance();
        auto& services = ClientServices::current();
        services.GetCPS = [] { return std::string("64280"); };
        updatetest::recordAnalytics(rows);
        updatetest::recordPausesAndPrompts(this, events);
        auto& bus = EventManager::Instance();
        bus.AddEvent(RIDizadAdiv::LOADING_PROGRASS_RESET,
                     EventHandler<>::Of(this, "reset", [this] { events.push_back("reset"); }));
        bus.AddEvent(RIDizadAdiv::LOADING_UPDATE_PROCESS,
                     EventHandler<float, bool, bool>::Of(this, "progress", [this](float p, bool e, bool d) {
                         char text[64];
                         // The flags become suffixes: 12.34 with e set and d clear gives "progress
                         // 12.3 e". Even the largest finite float fits the 64 bytes with both
                         // suffixes, and snprintf would cut a longer text, not overrun.
                         std::snprintf(text, sizeof text, "progress %.1f%s%s", p, e ? " e" : "",
                                       d ? " d" : "");
                         events.push_back(text);
                     }));
        server->start();
        DADav::MAIN_URL = server->url("/pkg");
    }
    ~StartupFixture() override {
        ResPackageManager::DestroyInstance();
        ServerVersionManager::DestroyInstance();
        // Its handlers write to events, and the analytics callback dropped by
        // ClientServices::reset() writes to rows. Both must be gone before the lists are
        // destroyed.
        EventManager::DestroyInstance();
        StringMapManager::DestroyInstance();
        ClientServices::reset();
        DADav::Configure(UpdateHosts{});
        engine::net::TrustSettings::reset();
        engine::BuiltinResources::reset();
        // Static hooks keep their value between tests, so one set by a test would otherwise still
        // run in the next.
        ResPackageManager::ExtractPauseObserver = nullptr;
        ResPackageManager::FreeSpaceProbe = nullptr;
    }

    ResPackageManager& manager() { return ResPackageManager::Instance(); }

    bool pumpUntil(const std::function<bool()>& done) {
        // The condition is tested before each tick, so one that already holds costs no frame. The
        // bound is 20000 ticks with a sleep of at least 1 ms each, thus no less than 20 seconds.
        for (int i = 0; i < 20000 && !done(); ++i) {
            player.tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    template <class T>
    bool finish(const engine::Task<T>& t) {
        // False means that the bound ran out with the task still pending.
        return pumpUntil([&] { return t.isCompleted(); });
    }

    // A record of the table.
    PackageInfo& record(const std::string& name, const std::string& local, bool isLocal = true) {
        PackageInfo info;
        info.Name = name;
        info.LocalVersion = std::make_shared<const Version>(local);
        info.IsLocal = isLocal;
        // The result refers to the table's own entry, so a test can go on changing the record
        // through it. ServerVersion is left unset here.
        return manager().mPackageDic.set(name, std::move(info));
    }
    // The server's package list, as the version check's answer carries it (a version host is set).
    void serverList(const std::string& versionList) {
        UpdateHosts hosts;
        hosts.versionHost = "127.0.0.1:9";
        DADav::Configure(hosts);
        // Set after Configure, so that the test server's address holds whatever the new hosts did
        // to it.
        DADav::MAIN_URL = server->url("/pkg");
        ClientAndResVersionResponse answer;
        // Each nested part has to be created before the next line reaches into it.
        answer.data.emplace();
        answer.data->versionInfo.emplace();
        answer.data->versionInfo->versionList = versionList;
        ServerVersionManager::Instance().ClientAndResVersion = answer;
    }
    // "/pkg/android/<package>/<version>/patches.json" with these entries.
    void patches(const std::string& package, const std::string& from, const std::string& jsonArray) {
        // The array is served exactly as given. For package "base" and from "1.0.0" the path is
        // /pkg/android/base/1.0.0/patches.json, so a client asking for another platform does not
        // get it.
        server->addFile("/pkg/android/" + package + "/" + from + "/patches.json", jsonArray);
    }
    std::vector<std::string> requestedPaths() const {
        // Repeated requests stay in the list, so a test can see a retry as well as the order.
        std::vector<std::string> out;
        for (const auto& r : server->requests()) out.push_back(r.path);
        return out;
    }
    // Plain joining adds no separator; without an argument the result is the game-data path
    // itself.
    std::string gameData(const std::string& rel = {}) const { return Utility::GameDataPath() + rel; }

    // Declared before the player, which is built from it and, as members are destroyed in reverse,
    // goes first.
    fishtest::ScratchDir dir;
    engine::Player player{fishtest::playerIn(dir)};
    engine::LogCapture log;
    std::unique_ptr<fishtest::TestServer> server = fishtest::TestServer::http();
    std::vector<std::string> events;
    std::vector<std::string> rows;
};

}  // namespace ROZazuvi::starttest
