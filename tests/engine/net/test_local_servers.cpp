// The local test servers that the network tests stand on: byte ranges and the fault switches.
#include <gtest/gtest.h>

#include <string>

#include "engine/net/HttpRequest.h"
#include "tests/support/TestServers.h"

namespace {

using engine::net::HttpRequest;
using engine::net::HttpResponse;
using fishtest::TestServer;

// An empty range sends no Range header at all. The limits of half a second keep the stalling cases
// short, and local replies come well within them.
HttpResponse fetch(const std::string& url, const std::string& range = "", const std::string& method = "GET") {
    HttpRequest r(url);
    r.method = method;
    if (!range.empty()) r.headers.emplace_back("Range", range);
    r.replyTimeoutMs = 500;
    r.stallTimeoutMs = 500;
    return r.send();
}

// The file's ten digits are their own offsets, so a body shows at a glance which bytes were sent.
class LocalServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server->addFile("/f", file);
        server->start();
    }
    const std::string file = "0123456789";
    std::unique_ptr<TestServer> server = TestServer::http();
};

TEST_F(LocalServerTest, FilesAnswerByteRanges) {
    struct Case {
        const char* range;
        long status;
        const char* body;
        const char* contentRange;
    };
    // Both ends of a range are included, so 2-4 is three bytes. -3 means the last three, and 8-100
    // is cut at the last offset, 9. A range starting at 10 lies past the end and gets 416 with the
    // size alone, as do two ranges at once.
    const Case cases[] = {
        {"", 200, "0123456789", ""},
        {"bytes=2-4", 206, "234", "bytes 2-4/10"},
        {"bytes=7-", 206, "789", "bytes 7-9/10"},
        {"bytes=-3", 206, "789", "bytes 7-9/10"},
        {"bytes=8-100", 206, "89", "bytes 8-9/10"},
        {"bytes=10-", 416, "", "bytes */10"},
        // A Range header the library cannot parse it answers itself, without Content-Range.
        {"bytes=4-2", 416, "", ""},
        {"bytes=0-1,3-4", 416, "", "bytes */10"},
        {"items=0-1", 416, "", ""},
    };
    for (const auto& c : cases) {
        auto r = fetch(server->url("/f"), c.range);
        // Status and body mean something only for a finished exchange, so the test stops here if
        // there is none.
        ASSERT_TRUE(r.completed()) << c.range << ": " << r.error;
        EXPECT_EQ(r.status, c.status) << c.range;
        EXPECT_EQ(r.body, c.body) << c.range;
        EXPECT_EQ(r.header("Content-Range").value_or(""), c.contentRange) << c.range;
    }
    auto head = fetch(server->url("/f"), "", "HEAD");
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.body, "");
    // HEAD announces the size of the body it leaves out.
    EXPECT_EQ(head.header("Content-Length"), "10");
    EXPECT_EQ(head.header("Accept-Ranges"), "bytes");
    EXPECT_EQ(server->requests().back().method, "HEAD");
}

TEST_F(LocalServerTest, FaultSwitches) {
    server->setFault("/f", {.ignoreRange = true});
    auto whole = fetch(server->url("/f"), "bytes=5-");
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, file);
    EXPECT_EQ(whole.header("Accept-Ranges"), "none");

    // A new fault replaces the earlier one on the same path: the range is honoured again here,
    // though ignoreRange was set above.
    server->setFault("/f", {.wrongBytes = true});
    auto wrong = fetch(server->url("/f"), "bytes=0-1");
    // The bytes of the range come back with their bits inverted, so the length is right and the
    // content is not.
    EXPECT_EQ(wrong.body, std::string({static_cast<char>(~'0'), static_cast<char>(~'1')}));

    server->setFault("/f", {.dropAfter = 4});
    auto dropped = fetch(server->url("/f"));
    // The connection ends after 4 of the 10 bytes, which must not pass for a complete reply.
    EXPECT_FALSE(dropped.completed());

    server->setFault("/f", {.stallAfter = 4});
    auto stalled = fetch(server->url("/f"));
    EXPECT_EQ(stalled.failure, HttpResponse::Failure::Timeout) << stalled.error;

    server->setFault("/f", {.status = 503});
    auto refused = fetch(server->url("/f"));
    EXPECT_EQ(refused.status, 503);
    EXPECT_EQ(refused.body, "fault 503");

    // A fault works on a path that has no file behind it.
    server->setFault("/nothing", {.stall = true});
    EXPECT_EQ(fetch(server->url("/nothing")).failure, HttpResponse::Failure::Timeout);

    server->clearFaults();
    EXPECT_EQ(fetch(server->url("/f")).body, file);
    EXPECT_EQ(fetch(server->url("/none")).status, 404);
}

}  // namespace
