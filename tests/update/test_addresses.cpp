/*
 * Turns host settings into the update, gate and hall server addresses and compares the results
 * with literal texts. DADav::Configure fills static address fields that SetMainUrl can later
 * change in part, while ServerUrlManager holds the gate address and the hall servers in static
 * state of its own. The gate address also depends on the SDK name that ClientServices supplies, so
 * a test sets that hook before it first asks for the address. Because all this state outlives a
 * test, the fixture puts the defaults back at the end of each one.
 */
#include <gtest/gtest.h>

#include "client/core/app/ClientServices.h"
#include "client/update/DADav.h"
#include "client/update/ServerUrlManager.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"

namespace ROZazuvi {
namespace {

using engine::LogSeverity;

class AddressesTest : public ::testing::Test {
protected:
    // The body runs before the members are destroyed, so the player and the log capture still
    // exist while the defaults are put back.
    ~AddressesTest() override {
        DADav::Configure(UpdateHosts{});
        ClientServices::reset();
    }
    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::LogCapture log;
};

TEST_F(AddressesTest, HostsOfTheSettingsMakeEveryAddressWithTheFixedSchemesAndPaths) {
    UpdateHosts hosts;
    hosts.versionHost = "127.0.0.1:8443";
    hosts.gateHost = "gate.test";
    hosts.configHost = "127.0.0.1:8080";
    hosts.packageServer = "10.0.0.7";
    DADav::Configure(hosts);
    EXPECT_EQ(DADav::VERSION_APP_URL, "https://127.0.0.1:8443/appVersion/clientGet");
    EXPECT_EQ(DADav::VERSION_SOURCE_URL, "https://127.0.0.1:8443/appSource/clientGet");
    // One configHost fills both places of the list, so the same address is expected twice, and
    // with http where the version addresses have https.
    EXPECT_EQ(DADav::VERSION_CONFIG_URLS, (std::vector<std::string>{"http://127.0.0.1:8080/version/config",
                                                                    "http://127.0.0.1:8080/version/config"}));
    EXPECT_EQ(DADav::MAIN_URL, "http://10.0.0.7:8081") << "the development server's port unless one is given";
    EXPECT_EQ(DADav::VERSION_MAIN_URL, "http://10.0.0.7:8081/release/");
    EXPECT_EQ(DADav::APP_VERSION_URL, "http://10.0.0.7:8081/release/888");
    EXPECT_EQ(ServerUrlManager::GateServerUrl(), "https://gate.test/orvanSdk/auth");

    hosts.packageServer = "127.0.0.1:9000";
    DADav::Configure(hosts);
    EXPECT_EQ(DADav::MAIN_URL, "http://127.0.0.1:9000");
    EXPECT_EQ(log.count(LogSeverity::Warning), 0u) << "the built-in package server is no run-time change";
}

TEST_F(AddressesTest, ReleaseAddressesKeepTheBuiltInBaseAndPlainBasesAreWarnedOf) {
    DADav::Configure(UpdateHosts{});
    // Copies, because the static fields themselves are compared after SetMainUrl has run.
    const std::string release = DADav::VERSION_MAIN_URL, app = DADav::APP_VERSION_URL;
    DADav::SetMainUrl("https://cdn.test/res");
    EXPECT_EQ(DADav::MAIN_URL, "https://cdn.test/res");
    EXPECT_EQ(DADav::VERSION_MAIN_URL, release);
    EXPECT_EQ(DADav::APP_VERSION_URL, app);
    EXPECT_EQ(log.count(LogSeverity::Warning), 0u);

    // The upper-case scheme shows that the check for a plain address ignores case; https above
    // gave no warning.
    DADav::SetMainUrl("HTTP://cdn.test/res");
    EXPECT_EQ(log.count(LogSeverity::Warning, "HTTP://cdn.test/res"), 1u);
}

TEST_F(AddressesTest, HostSettingsAreNamesWithAnOptionalPortAndNothingElse) {
    struct Case {
        const char* host;
        bool ok;
    };
    // Ports run from 1 to 65535, so 0 and 65536 are the nearest values outside. A colon needs
    // digits behind it, and an IPv6 address needs its brackets closed, with nothing but a port
    // following.
    const Case cases[] = {
        {"version.test", true},
        {"127.0.0.1", true},
        {"127.0.0.1:1", true},
        {"a-b.c:65535", true},
        {"[::1]", true},
        {"[::1]:8443", true},
        {"", false},
        {"https://version.test", false},
        {"version.test/path", false},
        {"version.test:", false},
        {"version.test:0", false},
        {"version.test:65536", false},
        {"version.test:8x", false},
        {"ver sion.test", false},
        {"[::1", false},
        {"[::1]x", false},
        {"user@version.test", false},
    };
    for (const auto& c : cases) {
        // Fresh for each case, since the reason must stay empty for a good host and be filled for
        // a refused one.
        std::string why;
        EXPECT_EQ(UpdateHosts::validHost(c.host, why), c.ok) << c.host;
        EXPECT_EQ(why.empty(), c.ok) << c.host << ": " << why;
    }
}

TEST_F(AddressesTest, GateAddressFollowsTheSdkWhenFirstUsed) {
    ClientServices::current().GetSDKName = [] { return std::string("HaoLan"); };
    DADav::Configure(UpdateHosts{});
    EXPECT_EQ(ServerUrlManager::GateServerUrl(), "https://version.fishclient.example/haolanSdk/auth");
    // Chosen once: a later SDK name changes nothing.
    ClientServices::current().GetSDKName = [] { return std::string("Other"); };
    EXPECT_EQ(ServerUrlManager::GateServerUrl(), "https://version.fishclient.example/haolanSdk/auth");
    EXPECT_EQ(ServerUrlManager::PayServerUrl(), "");

    // Reset drops the chosen address, so the next call asks for the SDK name again and now finds
    // Other, which leads to the gate host.
    ServerUrlManager::Reset();
    EXPECT_EQ(ServerUrlManager::GateServerUrl(), "https://gate.fishclient.example/orvanSdk/auth");
}

TEST_F(AddressesTest, HallServersComeInTheAnswersOrder) {
    ServerUrlManager::Reset();
    EXPECT_EQ(ServerUrlManager::HallServerCount(), 0u);
    EXPECT_THROW(ServerUrlManager::GetHallServerUrl(0), std::out_of_range);
    // 4294967295 is the largest 32-bit unsigned value: it comes back unchanged only if the port is
    // never narrowed or made signed.
    ServerUrlManager::SetHallServers({"h0", "h1", "h2"}, {7000, 7001, 4294967295u});
    ASSERT_EQ(ServerUrlManager::HallServerCount(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ServerUrlManager::GetHallServerUrl(i), "h" + std::to_string(i));
    EXPECT_EQ(ServerUrlManager::GetHallServerPort(1), 7001u);
    EXPECT_EQ(ServerUrlManager::GetHallServerPort(2), 4294967295u);
    EXPECT_THROW(ServerUrlManager::GetHallServerPort(3), std::out_of_range);
    // A negative index has to be refused as well as one past the end; with three servers, 0 to 2
    // are valid.
    EXPECT_THROW(ServerUrlManager::GetHallServerUrl(-1), std::out_of_range);
}

}  // namespace
}  // namespace ROZazuvi
