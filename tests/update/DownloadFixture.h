#pragma once
// What the file-download tests share: a running application root, a local file server, a download
// client and a record of what the callbacks of one download received.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "client/core/app/ClientServices.h"
#include "client/core/app/DOZuvora.h"
#include "client/update/UpdateTimeouts.h"
#include "client/update/XZResClient.h"
#include "engine/async/Threading.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/net/Certificates.h"
#include "tests/support/Scratch.h"
#include "tests/support/TestServers.h"

namespace ROZazuvi::dltest {

// Bytes that differ from their neighbours, so that a shifted or doubled piece shows.
inline std::string patternBytes(size_t n, unsigned seed = 7) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 251 + seed) & 0xff);
    return s;
}

// What one download's callbacks received, and on which thread.
struct Outcome {
    std::vector<bool> completed;
    std::vector<float> progress;
    bool offMainThread = false;
    XZResClient::BoolCallback onCompleted() {
        return [this](bool ok) {
            offMainThread |= !engine::isMainThread();
            completed.push_back(ok);
        };
    }
    XZResClient::ProgressCallback onProgress() {
        return [this](float p) {
            offMainThread |= !engine::isMainThread();
            progress.push_back(p);
        };
    }
    bool done() const { return !completed.empty(); }
};

class DownloadFixture : public ::testing::Test {
protected:
    DownloadFixture() {
        // The root is past the privacy step (its frame calls run) and waits for the SDK for ever:
        // no start-up chain of its own.
        auto& services = ClientServices::current();
        services.ShowPrivace = [](std::function<void()> agree, std::function<void()>) { agree(); };
        services.InitSDK = [](std::function<void()>) {};
        engine::GameObject::Create("root")->AddComponent<DOZuvora>();
        UpdateTimeouts::replySeconds = UpdateTimeouts::stallSeconds = 1;
    }
    ~DownloadFixture() override {
        UpdateTimeouts::replySeconds = UpdateTimeouts::stallSeconds = 30;
        engine::net::TrustSettings::reset();
        ClientServices::reset();
    }

    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            player.tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Ticks until `done` holds, within a generous bound.
    bool pumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 30000 && !done(); ++i) tick();
        return done();
    }
    std::string path(const std::string& name) const { return folder + "/" + name; }
    std::vector<fishtest::RecordedRequest> requestsOf(const std::string& urlPath) const {
        std::vector<fishtest::RecordedRequest> out;
        for (auto& r : server->requests())
            if (r.path == urlPath) out.push_back(r);
        return out;
    }
    // The lines of a download that stopped the one of the same kind before it and restarted.
    size_t restartLines(const std::string& urlPath) const {
        return log.count(
            engine::LogSeverity::Error,
            "AsyncDownloadFile, already download same file, force stop it, restart download url: " +
                server->url(urlPath));
    }
    std::string stored(const std::string& name) const { return fishtest::readFile(path(name)); }
    void store(const std::string& name, const std::string& bytes) { fishtest::writeFile(path(name), bytes); }

    fishtest::ScratchDir dir;
    engine::Player player{fishtest::playerIn(dir)};
    engine::LogCapture log;
    std::unique_ptr<fishtest::TestServer> server = fishtest::TestServer::http();
    std::string folder = dir.str("downloads");
};

}  // namespace ROZazuvi::dltest
