#pragma once
// A client against a local monitor with short intervals, and waits that poll state with a generous
// limit (the tests assert what happened, never how long it took).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "diagnostics/monitor/RuntimeDeepMonitorClient.h"
#include "tools/monitor/LocalMonitor.h"

namespace monitortest {

using namespace std::chrono_literals;
using localmonitor::Fault;
using localmonitor::LocalMonitor;
using ROZazuvi::RuntimeDeepMonitorClient;

constexpr auto kPatience = 20s;

inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = kPatience) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

inline RuntimeDeepMonitorClient::Settings quickSettings(const std::string& url) {
    RuntimeDeepMonitorClient::Settings s;
    s.discoveryUrl = url;
    s.retryDelayMs = 10;
    s.heartbeatIntervalMs = 60000;
    s.handshakeTimeoutMs = 300;
    return s;
}

// A client that has given up or is ready, whichever comes.
inline bool settled(const RuntimeDeepMonitorClient& c) {
    return c.IsReady() || c.IsTerminalFailure();
}

inline nlohmann::ordered_json sampleValues(int i = 0) {
    return {{"fps", 60.5},
            {"frameCount", 600 + i},
            {"scenePhase", "fishing"},
            {"activeTimelineIds", nlohmann::ordered_json::array({"t1", "t2"})}};
}

inline LocalMonitor::Options optionsWith(Fault fault) {
    LocalMonitor::Options o;
    o.fault = fault;
    return o;
}

// A monitor and a client aimed at it; the client is disposed and its threads awaited at the end.
struct Session {
    LocalMonitor monitor;
    std::shared_ptr<RuntimeDeepMonitorClient> client;

    explicit Session(Fault fault = Fault::None,
                     const std::function<void(RuntimeDeepMonitorClient::Settings&)>& adjust = {})
        : monitor(optionsWith(fault)) {
        EXPECT_TRUE(monitor.start());
        auto settings = quickSettings(monitor.discoveryUrl());
        if (adjust) adjust(settings);
        client = RuntimeDeepMonitorClient::Create(settings);
    }
    ~Session() {
        client->Dispose();
        EXPECT_TRUE(client->WaitUntilIdle(kPatience));
        monitor.stop();
    }
    bool startAndSettle() {
        client->StartConnecting();
        return eventually([&] { return settled(*client); });
    }
};

}  // namespace monitortest
