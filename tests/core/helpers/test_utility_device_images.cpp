#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "client/core/helpers/Utility.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/lua/LuaState.h"
#include "engine/net/Certificates.h"
#include "engine/render/Texture2D.h"
#include "test_files_support.h"
#include "tests/support/PngBytes.h"
#include "tests/support/TestServers.h"

namespace ROZazuvi {
namespace {

using engine::LogSeverity;
using fishtest::encodePng;
using fishtest::ScratchDir;
namespace fs = std::filesystem;

// A small RGBA image with a distinct value in every byte.
engine::DecodedImage sampleImage() {
    engine::DecodedImage img;
    img.width = 3;
    img.height = 2;
    for (int i = 0; i < img.width * img.height * 4; ++i) img.rgba.push_back(static_cast<uint8_t>(i * 10 + 1));
    return img;
}

struct Outcome {
    std::shared_ptr<engine::Texture2D> texture;
    std::optional<std::string> error;
    std::vector<float> progress;
    bool answered() const { return texture || error; }
};

void load(const std::string& address, Outcome& out) {
    Utility::LoadRemoteImage(
        address, [&out](const std::shared_ptr<engine::Texture2D>& t) { out.texture = t; },
        [&out](float f) { out.progress.push_back(f); }, [&out](const std::string& e) { out.error = e; });
}

// Frames until `done`; the downloads run in the frame loop and on real worker threads.
template <class Done>
bool tickUntil(engine::Player& player, Done done) {
    for (int i = 0; i < 20000 && !done(); ++i) {
        player.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

class UtilityImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        png = encodePng(sampleImage());
        http->addFile("/fish.png", png);
        http->addFile("/text", "<html>not an image</html>");
        // A valid file whose header claims 40000 x 40000 pixels.
        http->addFile("/bomb.png", fishtest::withClaimedSize(png, 40000, 40000));
        http->addFile("/cut.png", png);
        http->setFault("/cut.png", {.dropAfter = 10});
        http->setFault("/broken.png", {.status = 500});
        // Over the limit, announced by the length, or sent without end (until the client stops).
        http->handle("GET", "/announced", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(kLimit + 1, "image/png",
                                     [](size_t, size_t length, httplib::DataSink& sink) {
                                         const std::string zeros(std::min<size_t>(length, 64 << 10), '\0');
                                         return sink.write(zeros.data(), zeros.size());
                                     });
        });
        http->handle("GET", "/endless", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("image/png", [this](size_t, httplib::DataSink& sink) {
                const std::string zeros(64 << 10, '\0');
                if (endlessSent >= kEndless || !sink.write(zeros.data(), zeros.size())) return false;
                endlessSent += zeros.size();
                return true;
            });
        });
        // A real image on disk, so that following the redirect would succeed.
        fishtest::writeFile(dir.path / "local.png", png);
        http->handle("GET", "/to-file", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect(localImage());
        });
        http->start();
    }
    void TearDown() override {
        Utility::ClearImageCache();
        engine::net::TrustSettings::reset();
    }

    std::string url(const std::string& path) const { return http->url(path); }
    std::string localImage() const { return "file://" + (dir.path / "local.png").string(); }
    fs::path cacheFileOf(const std::string& address) const {
        return dir.path / "cache" / "RemoteImages" / (Utility::CalcMD5(address) + ".png");
    }

    void pump(std::initializer_list<const Outcome*> outcomes) {
        auto all = [&] {
            for (auto* o : outcomes)
                if (!o->answered()) return false;
            return true;
        };
        ASSERT_TRUE(tickUntil(player, all)) << "no answer";
    }

    // The loader's limit on one answer, and what the endless route sends at most.
    static constexpr size_t kLimit = 32 << 20;
    static constexpr size_t kEndless = 2 * kLimit;
    std::atomic<size_t> endlessSent{0};
    ScratchDir dir;
    engine::Player player{fishtest::playerIn(dir)};
    engine::LogCapture log;
    std::string png;
    std::unique_ptr<fishtest::TestServer> http = fishtest::TestServer::http();
};

TEST_F(UtilityImageTest, LoadsAnImageAndKeepsItInBothCaches) {
    Outcome first;
    load(url("/fish.png"), first);
    EXPECT_FALSE(first.answered()) << "answers come from the frame loop";
    pump({&first});

    ASSERT_TRUE(first.texture) << first.error.value_or("");
    auto expected = sampleImage();
    EXPECT_EQ(first.texture->width, expected.width);
    EXPECT_EQ(first.texture->height, expected.height);
    EXPECT_EQ(first.texture->pixels(), expected.rgba);
    EXPECT_EQ(first.texture->name(), url("/fish.png"));
    ASSERT_FALSE(first.progress.empty());
    EXPECT_TRUE(std::is_sorted(first.progress.begin(), first.progress.end()));
    EXPECT_GE(first.progress.front(), 0.0f);
    EXPECT_EQ(first.progress.back(), 1.0f);
    EXPECT_EQ(fishtest::readFile(cacheFileOf(url("/fish.png"))), png);

    Outcome again;
    load(url("/fish.png"), again);
    EXPECT_EQ(again.texture, first.texture) << "a memory-cache hit answers at once";
    EXPECT_EQ(http->hits(), 1);
    EXPECT_EQ(log.count(LogSeverity::Error), 0u);
}

TEST_F(UtilityImageTest, CallersOfOneAddressShareOneDownload) {
    Outcome a, c;
    bool thrown = false;
    Utility::LoadRemoteImage(url("/fish.png"), [&](const std::shared_ptr<engine::Texture2D>&) {
        thrown = true;
        throw std::runtime_error("script error");
    });
    load(url("/fish.png"), a);
    load(url("/fish.png"), c);
    pump({&a, &c});
    EXPECT_TRUE(thrown);
    ASSERT_TRUE(a.texture);
    EXPECT_EQ(a.texture, c.texture) << "a failing callback keeps no one else from the answer";
    EXPECT_EQ(http->hits(), 1);
    EXPECT_EQ(log.count(LogSeverity::Error, "script error"), 1u);
}

// As scripts load images: Lua callbacks, and a texture that stays theirs once the caches let go.
TEST_F(UtilityImageTest, ScriptsGetTheirImageThroughLuaCallbacks) {
    engine::lua::LuaState lua;
    lua.OpenLibs();
    lua.Bind();
    lua.DoString("image, page = '" + url("/fish.png") + "', '" + url("/text") + "'");
    lua.DoString(R"lua(
        progress = {}
        Utility.LoadRemoteImage(image, function(t) texture = t end, function(f) progress[#progress + 1] = f end)
        Utility.LoadRemoteImage(page, function() loadedPage = true end, nil, function(e) pageError = e end)
        Utility.LoadRemoteImage("ftp://127.0.0.1/fish.png", function() end, nil, function(e) refused = e end)
        assert(refused == "not an http or https address", "refused at once")
        function answered() return texture ~= nil and pageError ~= nil end
    )lua");
    ASSERT_TRUE(tickUntil(player, [&] { return lua.Invoke<bool>("answered"); })) << "no answer";
    lua.DoString(R"lua(
        assert(texture.width == 3 and texture.height == 2 and texture.name == image)
        assert(progress[#progress] == 1)
        assert(not loadedPage and pageError:find("not an image", 1, true), pageError)
        Utility.ClearImageCache()
        collectgarbage()
        assert(not texture:IsNull() and texture.width == 3, "the script's texture outlives the caches")
    )lua");
}

TEST_F(UtilityImageTest, DiskCacheIsReadFirstAndDamagedFilesAreFetchedAgain) {
    // Nothing listens on this address: only the disk cache can answer.
    const std::string offline = "http://127.0.0.1:1/offline.png";
    fishtest::writeFile(cacheFileOf(offline), png);
    Outcome fromDisk;
    load(offline, fromDisk);
    pump({&fromDisk});
    ASSERT_TRUE(fromDisk.texture) << fromDisk.error.value_or("");
    EXPECT_EQ(fromDisk.texture->pixels(), sampleImage().rgba);
    EXPECT_TRUE(fromDisk.progress.empty());

    fishtest::writeFile(cacheFileOf(url("/fish.png")), "damaged");
    Outcome repaired;
    load(url("/fish.png"), repaired);
    pump({&repaired});
    ASSERT_TRUE(repaired.texture) << repaired.error.value_or("");
    EXPECT_EQ(http->hits(), 1);
    EXPECT_EQ(fishtest::readFile(cacheFileOf(url("/fish.png"))), png);
}

TEST_F(UtilityImageTest, RemovedAndClearedImagesAreFetchedAgain) {
    Outcome first;
    load(url("/fish.png"), first);
    pump({&first});
    Utility::RemoveImageFromCache(url("/fish.png"));
    EXPECT_FALSE(fs::exists(cacheFileOf(url("/fish.png"))));

    Outcome second;
    load(url("/fish.png"), second);
    EXPECT_FALSE(second.answered());
    pump({&second});
    ASSERT_TRUE(second.texture);
    EXPECT_NE(second.texture, first.texture);
    EXPECT_EQ(http->hits(), 2);

    // Cleared while on its way: the caller still gets its image, the caches stay empty.
    Outcome third;
    load(url("/other.png"), third);  // 404, answered as a failure
    Utility::ClearImageCache();
    EXPECT_FALSE(fs::exists(dir.path / "cache" / "RemoteImages"));
    Outcome fourth;
    load(url("/fish.png"), fourth);
    Utility::ClearImageCache();
    pump({&third, &fourth});
    ASSERT_TRUE(fourth.texture);
    Outcome fifth;
    load(url("/fish.png"), fifth);
    EXPECT_FALSE(fifth.answered()) << "the cleared download filled no cache";
    pump({&fifth});
    EXPECT_EQ(http->hits(), 5);
}

TEST_F(UtilityImageTest, FailuresAreReportedAndNothingIsCached) {
    struct Case {
        const char* name;
        std::string address;
        const char* error;
        bool reachesServer;
    };
    const Case cases[] = {
        {"missing image", url("/missing.png"), "HTTP status 404", true},
        {"server failure", url("/broken.png"), "HTTP status 500", true},
        {"answer cut short", url("/cut.png"), "", true},
        {"not an image", url("/text"), "not an image", true},
        {"header claiming 40000 x 40000 pixels", url("/bomb.png"),
         "not an image (image of 40000 x 40000 pixels is too large", true},
        {"answer announced over the limit", url("/announced"), "the answer is larger than 33554432 bytes",
         true},
        {"answer without end", url("/endless"), "the answer is larger than 33554432 bytes", true},
        {"redirect to a local file", url("/to-file"), "", true},
        {"nobody listening", "http://127.0.0.1:1/fish.png", "", false},
        {"web address without a host", "http:///fish.png", "", false},
        {"local file", localImage(), "not an http or https address", false},
        {"other scheme", "ftp://127.0.0.1/fish.png", "not an http or https address", false},
        {"empty address", "", "not an http or https address", false},
    };
    for (const auto& c : cases) {
        int before = http->hits();
        log.clear();
        Outcome out;
        load(c.address, out);
        pump({&out});
        EXPECT_FALSE(out.texture) << c.name;
        ASSERT_TRUE(out.error) << c.name;
        EXPECT_NE(out.error->find(c.error), std::string::npos) << c.name << ": " << *out.error;
        EXPECT_EQ(http->hits() > before, c.reachesServer) << c.name;
        EXPECT_EQ(log.count(LogSeverity::Error, "LoadRemoteImage failed: " + c.address), 1u) << c.name;
        EXPECT_FALSE(fs::exists(cacheFileOf(c.address))) << c.name;
    }
    EXPECT_LT(endlessSent.load(), kEndless) << "the download stopped at the limit";
}

TEST_F(UtilityImageTest, HttpsImagesNeedACertificateThatPassesVerification) {
    fishtest::TestCertificates ca;
    engine::net::TrustSettings::setExtraCaFile(ca.writeCaFile(dir.path / "ca.pem"));
    struct Case {
        const char* name;
        fishtest::Credentials credentials;
        bool loads;
    };
    const Case cases[] = {
        {"certificate of a trusted authority", ca.issue("IP:127.0.0.1"), true},
        {"self-signed certificate", fishtest::TestCertificates::selfSigned("IP:127.0.0.1"), false},
        {"another host's certificate", ca.issue("DNS:other.test"), false},
    };
    for (const auto& c : cases) {
        auto https = fishtest::TestServer::https(c.credentials);
        https->addFile("/fish.png", png);
        https->start();
        if (!c.loads) {
            // The server itself works: a client that skips verification gets the image.
            httplib::SSLClient unchecked("127.0.0.1", https->port());
            unchecked.enable_server_certificate_verification(false);
            auto res = unchecked.Get("/fish.png");
            ASSERT_TRUE(res) << c.name;
            EXPECT_EQ(res->body, png) << c.name;
        }
        const int served = https->hits();
        const std::string address = https->url("/fish.png");
        Outcome out;
        load(address, out);
        pump({&out});
        if (c.loads) {
            ASSERT_TRUE(out.texture) << c.name << ": " << out.error.value_or("");
            EXPECT_EQ(out.texture->pixels(), sampleImage().rgba) << c.name;
            EXPECT_EQ(fishtest::readFile(cacheFileOf(address)), png) << c.name;
            continue;
        }
        EXPECT_FALSE(out.texture) << c.name;
        ASSERT_TRUE(out.error) << c.name;
        EXPECT_NE(out.error->find("certificate"), std::string::npos) << c.name << ": " << *out.error;
        EXPECT_EQ(https->hits(), served) << c.name << ": no request got through";
        EXPECT_FALSE(fs::exists(cacheFileOf(address))) << c.name;
    }
}

// A player that goes away ends its downloads: their callers hear nothing, and the address is free
// for the next player instead of waiting on a download that will never answer.
TEST(UtilityImageShutdownTest, DownloadsEndWithThePlayerAndTheAddressLoadsAgainAfter) {
    fishtest::ScratchDir dir;
    const std::string png = encodePng(sampleImage());
    auto server = fishtest::TestServer::http();
    server->addFile("/slow.png", png);
    server->setFault("/slow.png", {.stall = true});
    server->start();
    const std::string address = server->url("/slow.png");

    Outcome first;
    {
        engine::Player player{fishtest::playerIn(dir)};
        load(address, first);
        ASSERT_TRUE(tickUntil(player, [&] { return server->hits() > 0; }))
            << "the download reached the server";
    }
    EXPECT_FALSE(first.answered());
    server->clearFaults();
    server->releaseStalls();

    engine::Player player{fishtest::playerIn(dir)};
    Outcome second;
    load(address, second);
    ASSERT_TRUE(tickUntil(player, [&] { return second.answered(); }));
    ASSERT_TRUE(second.texture) << second.error.value_or("no answer");
    EXPECT_EQ(second.texture->pixels(), sampleImage().rgba);
    EXPECT_FALSE(first.answered()) << "the ended download stays silent";
    EXPECT_EQ(server->hits(), 2);
    Utility::ClearImageCache();
}

}  // namespace
}  // namespace ROZazuvi
