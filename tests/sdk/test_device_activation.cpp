// The device's one-time activation against the login gate's host, over HTTPS with the server
// certificate verified, and the SDK's initialisation time-out report. The gate is a real HTTPS
// server on 127.0.0.1 with a certificate for "gate.test" from a test authority; the web request
// connects there for that name.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "client/core/app/ClientServices.h"
#include "client/services/sdk/SDKManager.h"
#include "client/update/ServerUrlManager.h"
#include "client/update/UpdateTimeouts.h"
#include "engine/core/Log.h"
#include "engine/device/Prefs.h"
#include "engine/net/Certificates.h"
#include "engine/net/HostMap.h"
#include "support.h"
#include "tests/support/TestServers.h"

namespace sdktest {
namespace {

using ROZazuvi::SDKManager;
using ROZazuvi::ServerUrlManager;

class DeviceActivation : public SdkFixture {
protected:
    void SetUp() override { engine::net::TrustSettings::setExtraCaFile(ca.writeCaFile(tmp.path / "ca.pem")); }
    void TearDown() override {
        ROZazuvi::ClientServices::reset();
        engine::net::TrustSettings::reset();
        ServerUrlManager::Reset();
        ROZazuvi::UpdateTimeouts::replySeconds = 30;
        SdkFixture::TearDown();
    }

    // A gate server answering the activation with `status` and `body`.
    std::unique_ptr<fishtest::TestServer> gate(int status, std::string body,
                                               const fishtest::Credentials* credentials = nullptr) {
        auto server = fishtest::TestServer::https(credentials ? *credentials : ca.issue("DNS:gate.test"));
        server->handle("POST", "/device/active",
                       [status, body](const httplib::Request&, httplib::Response& res) {
                           res.status = status;
                           res.set_content(body, "application/json");
                       });
        server->start();
        return server;
    }

    // The "HaoLan" SDK, this test's device id, and gate.test served by the local server on `port`.
    platform::PlatformSettings haoLan(int port) const {
        platform::PlatformSettings s;
        s.publisher.sdkName = "HaoLan";
        s.analytics.deviceId = deviceId;
        s.servers.hostMap["gate.test"] = "127.0.0.1:" + std::to_string(port);
        return s;
    }

    // Installs the "HaoLan" SDK with gate.test served by `port`, and runs the activation.
    void activate(int port, const std::string& gateUrl) {
        install(haoLan(port));
        ServerUrlManager::SetGateServerUrl(gateUrl);
        auto task = SDKManager::Instance().DeviceActivate();
        finish(task);
        ASSERT_TRUE(task.isCompleted());
        EXPECT_FALSE(task.isFaulted());
    }

    // Frames in real time until the task is done (at most ten seconds).
    void finish(const engine::Task<void>& task) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!task.isCompleted() && std::chrono::steady_clock::now() < until) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    fishtest::TestCertificates ca;
    const std::string deviceId = "dev-\"1\"";
};

TEST_F(DeviceActivation, GateAddressesGiveTheActivationAddressOrNone) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"https://gate.example/haolanSdk/auth", "https://gate.example/device/active"},
        {"http://gate.example/x", "http://gate.example/device/active"},
        {"https://a-1.b2.example/", "https://a-1.b2.example/device/active"},
        {"https://Gate.example/haolanSdk/auth", std::nullopt},
        {"https://gate.example:8443/haolanSdk/auth", std::nullopt},
        {"https://gate.example", std::nullopt},
        {"ftp://gate.example/", std::nullopt},
        {"https:///x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [gate, url] : cases) EXPECT_EQ(SDKManager::ActivationUrl(gate), url) << gate;

    const std::pair<const char*, bool> answers[] = {
        {R"({"active": 1})", true},
        {R"({"active":1})", true},
        {R"({"active":0})", false},
        {R"({"code":0})", false},
        {R"({"active": "1"})", false},
        {R"({"x":"\"active\"", "active":1})", true},
        {"", false},
        {R"({"active":12})", true},
    };
    for (const auto& [answer, confirmed] : answers)
        EXPECT_EQ(SDKManager::ActivationConfirmed(answer), confirmed) << answer;
}

TEST_F(DeviceActivation, AConfirmedActivationIsStoredAndTrackedOnce) {
    auto server = gate(200, R"({"code":0,"active": 1})");
    engine::LogCapture log;
    activate(server->port(), "https://gate.test/haolanSdk/auth");

    auto requests = server->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].body, R"({"deviceId":"dev-\"1\""})");  // the id escaped, not pasted
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json;charset=utf-8");
    EXPECT_TRUE(log.contains("active URL: https://gate.test/device/active"));
    EXPECT_TRUE(log.contains("active result: {\"code\":0,\"active\": 1}"));
    EXPECT_EQ(engine::Prefs::GetInt(deviceId), 1);
    ASSERT_EQ(events("device_activiate").size(), 1u);
    EXPECT_FALSE(events("device_activiate")[0].contains("zone"));

    // Activated: the next start asks nothing.
    auto again = SDKManager::Instance().DeviceActivate();
    finish(again);
    EXPECT_EQ(server->requests().size(), 1u);
}

// The analytics start activates the device without waiting for it.
TEST_F(DeviceActivation, TheAnalyticsStartActivatesTheDevice) {
    ROZazuvi::ClientServices::current().ShowPrivace = [](auto, auto) {};
    auto server = gate(200, R"({"active":1})");
    install(haoLan(server->port()));
    ServerUrlManager::SetGateServerUrl("https://gate.test/haolanSdk/auth");
    bool completed = false;
    SDKManager::Instance().InitSDK([&] { completed = true; });
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!engine::Prefs::HasKey(deviceId) && std::chrono::steady_clock::now() < until) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(completed);
    EXPECT_EQ(engine::Prefs::GetInt(deviceId), 1);
    EXPECT_EQ(server->requests().size(), 1u);
    EXPECT_EQ(events("device_activiate").size(), 1u);
}

TEST_F(DeviceActivation, AnythingButAConfirmationStoresNothing) {
    fishtest::Credentials untrusted = fishtest::TestCertificates::selfSigned("DNS:gate.test");
    struct Case {
        const char* name;
        int status;
        std::string body;
        const fishtest::Credentials* credentials;
        bool reached;       // the server saw the request
        const char* error;  // the "active error: " line's fragment; null: none
    };
    const Case cases[] = {
        {"active 0", 200, R"({"active":0})", nullptr, true, nullptr},
        {"no member", 200, R"({"code":0})", nullptr, true, nullptr},
        {"status 500 with a body", 500, R"({"active":1})", nullptr, true, "active error: 500"},
        {"not JSON", 200, "<html>\"active\":1</html>", nullptr, true, "active error: the answer is not JSON"},
        {"cut short", 200, R"({"active":1)", nullptr, true, "active error: the answer is not JSON"},
        {"beyond the reply bound", 200,
         std::string(SDKManager::ACTIVATE_REPLY_LIMIT + 1, ' ') + R"("active":1)", nullptr, true,
         "active error: "},
        {"untrusted certificate", 200, R"({"active":1})", &untrusted, false, "active error: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto server = gate(c.status, c.body, c.credentials);
        engine::LogCapture log;
        activate(server->port(), "https://gate.test/haolanSdk/auth");
        EXPECT_EQ(server->requests().size(), c.reached ? 1u : 0u);
        EXPECT_FALSE(engine::Prefs::HasKey(deviceId));
        EXPECT_TRUE(events("device_activiate").empty());
        EXPECT_EQ(log.count(engine::LogSeverity::Error, c.error ? c.error : "active error"),
                  c.error ? 1u : 0u);
        // A post that failed has no answer to tell of.
        if (c.error && std::string_view(c.error).find("not JSON") == std::string_view::npos) {
            EXPECT_FALSE(log.contains("active result:")) << "a failed reply's body was read";
        }
        reset();
    }
}

TEST_F(DeviceActivation, NoAttemptWithoutAUsableGateOrWhenAlreadyActive) {
    auto server = gate(200, R"({"active":1})");
    struct Case {
        const char* name;
        std::string gateUrl;
        bool stored;  // the preference is there already
        const char* error;
    };
    const Case cases[] = {
        {"upper-case host", "https://GATE.test/haolanSdk/auth", false, nullptr},
        {"port", "https://gate.test:443/haolanSdk/auth", false, nullptr},
        {"empty", "", false, nullptr},
        {"stored already", "https://gate.test/haolanSdk/auth", true, nullptr},
        // Matches the pattern, but the device id would travel in the clear.
        {"plain http", "http://gate.test/haolanSdk/auth", false,
         "active error: the activation address is not https"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::LogCapture log;
        if (c.stored) engine::Prefs::SetInt(deviceId, 1);
        activate(server->port(), c.gateUrl);
        EXPECT_EQ(server->requests().size(), 0u);
        EXPECT_EQ(engine::Prefs::HasKey(deviceId), c.stored);
        if (c.error) {
            EXPECT_EQ(log.count(engine::LogSeverity::Error, c.error), 1u);
        }
        reset();
        engine::Prefs::DeleteAll();
    }

    // Another SDK never activates.
    install();
    ServerUrlManager::SetGateServerUrl("https://gate.test/haolanSdk/auth");
    auto task = SDKManager::Instance().DeviceActivate();
    frame();
    EXPECT_TRUE(task.isCompleted());
    EXPECT_EQ(server->requests().size(), 0u);
}

TEST_F(DeviceActivation, ALateAnswerIsAFailure) {
    auto server = fishtest::TestServer::https(ca.issue("DNS:gate.test"));
    server->handle("POST", "/device/active", [&](const httplib::Request&, httplib::Response& res) {
        server->waitUntilReleased();
        res.set_content(R"({"active":1})", "application/json");
    });
    server->start();
    ROZazuvi::UpdateTimeouts::replySeconds = 1;
    engine::LogCapture log;
    install(haoLan(server->port()));
    ServerUrlManager::SetGateServerUrl("https://gate.test/a");
    auto task = SDKManager::Instance().DeviceActivate();
    finish(task);  // the server holds the answer longer than the reply time-out
    server->releaseStalls();
    ASSERT_TRUE(task.isCompleted());
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "active error: "), 1u);
    EXPECT_FALSE(engine::Prefs::HasKey(deviceId));
}

TEST_F(DeviceActivation, AStalledInitialisationIsReportedAfterSixSecondsOfGameTime) {
    // The application root waits in its privacy step: no start-up chain of its own.
    ROZazuvi::ClientServices::current().ShowPrivace = [](auto, auto) {};
    platform::PlatformSettings s;
    s.publisher.privacy = platform::PrivacyAnswer::Agree;
    s.publisher.init = platform::SdkResult::Fail;
    install(s);
    SDKManager::Instance().InitSDK({});
    auto errors = [&] { return events("client_error_log"); };
    frames(static_cast<int>(5.9 / 0.02));
    EXPECT_TRUE(errors().empty());
    frames(static_cast<int>(0.2 / 0.02));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0]["properties"]["sub_event_name"], "quick init time out !");
    EXPECT_EQ(errors()[0]["properties"]["step_name"], "sdk int end");

    // An initialisation that succeeded in time reports nothing.
    reset();
    install();
    SDKManager::Instance().InitSDK({});
    frames(static_cast<int>(6.5 / 0.02));
    EXPECT_EQ(events("client_error_log").size(), 1u);
}

}  // namespace
}  // namespace sdktest
