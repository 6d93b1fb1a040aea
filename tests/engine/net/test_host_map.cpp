// The host map: a request for a mapped name connects to the local server behind it, and the
// server's certificate is still checked against the name of the request.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/Player.h"
#include "engine/net/Certificates.h"
#include "engine/net/HostMap.h"
#include "engine/net/WebRequest.h"
#include "tests/support/Scratch.h"
#include "tests/support/TestServers.h"

using namespace engine::net;

namespace {

// The host map and the trust settings belong to the process and not to a request, so TearDown
// undoes both. Otherwise a mapped name or an extra CA would carry over into later tests.
class HostMapTest : public ::testing::Test {
protected:
    void TearDown() override {
        HostMap::clear();
        TrustSettings::reset();
    }
    // The caller has to hold on to the returned server for as long as requests should reach it.
    std::unique_ptr<fishtest::TestServer> serve(const fishtest::Credentials& c) {
        auto s = fishtest::TestServer::https(c);
        s->addFile("/a.txt", "mapped");
        s->start();
        return s;
    }
    // The transfer moves on only while the player ticks. After 30000 rounds, at least 30 seconds,
    // the request is returned even if it is not done, and the caller's check of the result has to
    // notice.
    std::unique_ptr<WebRequest> get(const std::string& url) {
        auto r = WebRequest::Get(url);
        r->SendWebRequest();
        for (int i = 0; i < 30000 && !r->isDone(); ++i) {
            player.tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return r;
    }

    fishtest::ScratchDir dir;
    engine::Player player{engine::Player::Options::fixed(0.02)};
    fishtest::TestCertificates ca;
};

TEST_F(HostMapTest, AMappedNameReachesTheLocalServerWithItsCertificateChecked) {
    TrustSettings::setExtraCaFile(ca.writeCaFile(dir.path / "ca.pem"));
    auto good = serve(ca.issue("DNS:gate.test"));
    auto wrongName = serve(ca.issue("DNS:other.test"));
    std::string why;
    // The name is mapped in upper case and requested in lower case below, so matching must ignore
    // case.
    ASSERT_TRUE(HostMap::map("GATE.test", "127.0.0.1:" + std::to_string(good->port()), why)) << why;
    ASSERT_TRUE(HostMap::map("wrong.test", "127.0.0.1:" + std::to_string(wrongName->port()), why)) << why;

    auto ok = get("https://gate.test/a.txt");  // no port: the map gives it
    EXPECT_EQ(ok->result(), WebRequestResult::Success) << ok->error();
    EXPECT_EQ(ok->text(), "mapped");

    auto refused = get("https://wrong.test/a.txt");
    EXPECT_EQ(refused->result(), WebRequestResult::ConnectionError);
    // The handshake fails on the name, so no HTTP request is ever read by that server.
    EXPECT_EQ(wrongName->requests().size(), 0u);

    HostMap::clear();
    auto unmapped = get("https://gate.test/a.txt");
    EXPECT_NE(unmapped->result(), WebRequestResult::Success);
    // Still the one request from before clear(), so the last one did not reach the mapped server.
    EXPECT_EQ(good->requests().size(), 1u);
}

TEST(HostMap, OnlyLoopbackAddressesWithAPortAreTaken) {
    const std::pair<const char*, const char*> taken[] = {
        {"gate.test", "127.0.0.1:1"}, {"a-b.example", "127.1.2.3:65535"}, {"x", "[::1]:8443"}};
    const std::pair<const char*, const char*> refused[] = {
        {"gate.test", "192.168.1.2:443"}, {"gate.test", "127.0.0.1"},
        {"gate.test", "127.0.0.1:0"},     {"gate.test", "127.0.0.1:99999"},
        {"gate.test", "127.0.0.1:44a"},   {"gate.test", "128.0.0.1:443"},
        {"gate.test", "127.0.0:443"},     {"gate.test", "127.0.0.256:443"},
        {"gate.test", "localhost:443"},   {"", "127.0.0.1:443"},
        {"a:b", "127.0.0.1:443"},         {"a/b", "127.0.0.1:443"},
    };
    std::string why;
    for (auto [host, address] : taken)
        EXPECT_TRUE(HostMap::check(host, address, why)) << address << " " << why;
    for (auto [host, address] : refused) {
        // Without this, the reason left by the case before would satisfy the check for a reason
        // below.
        why.clear();
        EXPECT_FALSE(HostMap::check(host, address, why)) << host << " " << address;
        EXPECT_FALSE(why.empty());
    }
    EXPECT_TRUE(HostMap::connectToEntries().empty());  // checking maps nothing
}

}  // namespace
