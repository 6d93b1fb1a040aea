/*
 * Runs web requests against local servers and checks their results, bodies, limits and certificate
 * checks. Two clients are tried: WebRequest, which moves on only while a Player ticks, and
 * HttpRequest, whose send() blocks until the exchange has ended. A WebRequest test starts its
 * request with SendWebRequest and ticks until isDone before it reads the result. Trust settings
 * are shared by the whole process, so the fixtures reset them after each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/async/Task.h"
#include "engine/core/Player.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/WebRequest.h"
#include "tests/support/Scratch.h"
#include "tests/support/TestServers.h"

namespace {

using namespace engine::net;
using fishtest::Fault;
using fishtest::TestServer;

// The values run 11, 48, 85 and so on. As 37 is odd, all 256 byte values turn up, zero included,
// before the pattern repeats, so a body treated as a C string or shifted by a few bytes would not
// compare equal.
std::string sampleBytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 37 + 11) & 0xff);
    return s;
}

class WebRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        server->addFile("/data.bin", data);
        // The reply carries the request's content type back in a header of its own, so a test can
        // see what the server was sent.
        server->handle("POST", "/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Seen-Type", req.get_header_value("Content-Type"));
            res.set_content(req.body, "text/plain");
        });
        // A redirect that leaves HTTP for a local file, which the client must refuse to follow.
        server->handle("GET", "/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname");
        });
        server->handle("GET", "/to-data", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/data.bin");
        });
        server->start();
    }
    void TearDown() override { TrustSettings::reset(); }

    // Frames until the request is done; transfers run on the frame loop.
    void pump(const WebRequest& r) {
        // Bounds the wait to 30000 frames, at least 30 seconds. The fatal check after the loop
        // leaves only this helper, and the calling test goes on to its own checks.
        for (int i = 0; i < 30000 && !r.isDone(); ++i) {
            player.tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(r.isDone()) << "no answer from " << r.url();
    }

    // The server outlives the player, whose end closes the connections it kept.
    std::unique_ptr<TestServer> server = TestServer::http();
    engine::Player player{engine::Player::Options::fixed(0.02)};
    std::string data = sampleBytes(200000);
};

TEST_F(WebRequestTest, GetKeepsTheBodyAndReportsHeadersAndProgress) {
    auto r = WebRequest::Get(server->url("/data.bin"));
    r->SendWebRequest();
    EXPECT_FALSE(r->isDone()) << "the frame loop drives the transfer";
    std::vector<float> progress;
    while (!r->isDone()) {
        player.tick();
        // The request was not done before the loop, so at least one sample is taken and back()
        // below has an element to return.
        progress.push_back(r->downloadProgress());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(r->result(), WebRequestResult::Success);
    EXPECT_EQ(r->error(), "");
    EXPECT_EQ(r->responseCode(), 200);
    EXPECT_EQ(r->text(), data);
    EXPECT_EQ(r->downloadedBytes(), data.size());
    EXPECT_EQ(r->GetResponseHeader("accept-ranges"), "bytes") << "names match in any case";
    EXPECT_EQ(r->GetResponseHeader("Content-Length"), std::to_string(data.size()));
    EXPECT_FALSE(r->GetResponseHeader("X-Missing"));
    // Progress may stand still between frames but must not go back.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 1.0f);
    // The object stays bound to its one exchange even after a success; another try needs a new
    // request.
    EXPECT_THROW(r->SendWebRequest(), std::logic_error) << "a request is sent once";
}

TEST_F(WebRequestTest, OutcomesOfStatusesAndAddresses) {
    server->setFault("/missing", {.status = 404});
    server->setFault("/broken", {.status = 500});
    server->setFault("/empty", {.status = 204});
    // The error is compared as a prefix, so an empty one accepts any text for a failure. For a
    // success the error has to be empty.
    struct Case {
        std::string url;
        WebRequestResult result;
        long code;
        std::string error;  // expected start of the error text
        bool reachesServer;
    };
    // A status of 400 or more is a protocol error that keeps its code. The redirect to a file is a
    // connection error but still reports the 302 that was received. Where no reply came, the code
    // is 0, and an unsupported scheme or an unreadable address fails without touching the server.
    const Case cases[] = {
        {server->url("/missing"), WebRequestResult::ProtocolError, 404, "404 Not Found", true},
        {server->url("/broken"), WebRequestResult::ProtocolError, 500, "500 Internal Server Error", true},
        {server->url("/empty"), WebRequestResult::Success, 204, "", true},
        {server->url("/to-data"), WebRequestResult::Success, 200, "", true},
        {server->url("/to-file"), WebRequestResult::ConnectionError, 302, "", true},
        {"http://127.0.0.1:1/nobody", WebRequestResult::ConnectionError, 0, "", false},
        {"ftp://127.0.0.1/x", WebRequestResult::ConnectionError, 0, "Unsupported scheme", false},
        {"file:///etc/hostname", WebRequestResult::ConnectionError, 0, "Unsupported scheme", false},
        {"not an address", WebRequestResult::ConnectionError, 0, "Invalid URL", false},
        {"", WebRequestResult::ConnectionError, 0, "Invalid URL", false},
    };
    for (const auto& c : cases) {
        // The cases share one server, so the hit count is compared with its value just before each
        // request.
        int before = server->hits();
        auto r = WebRequest::Get(c.url);
        r->SendWebRequest();
        pump(*r);
        EXPECT_EQ(r->result(), c.result) << c.url << ": " << r->error();
        EXPECT_EQ(r->responseCode(), c.code) << c.url;
        if (c.result == WebRequestResult::Success)
            EXPECT_EQ(r->error(), "") << c.url;
        else
            EXPECT_EQ(r->error().rfind(c.error, 0), 0u) << c.url << ": " << r->error();
        EXPECT_EQ(server->hits() > before, c.reachesServer) << c.url;
    }
}

TEST_F(WebRequestTest, PostSendsItsBodyWithHeadersAndHeadSendsNone) {
    // The character takes three bytes in UTF-8, so the body is 14 bytes for 12 characters.
    // Content-Length has to give the 14, or the server would read a body that is cut short.
    const std::string body = "{\"name\":\"鱼\"}";
    auto post = WebRequest::Post(server->url("/echo"), body, "application/json;charset=utf-8");
    post->SetRequestHeader("X-Trace", "7");
    post->SendWebRequest();
    pump(*post);
    EXPECT_EQ(post->result(), WebRequestResult::Success) << post->error();
    EXPECT_EQ(post->text(), body);
    EXPECT_EQ(post->GetResponseHeader("X-Seen-Type"), "application/json;charset=utf-8");
    // Read before the next request is sent, since back() is the latest request the server has
    // seen.
    auto seen = server->requests().back();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.header("Content-Length"), std::to_string(body.size()));
    EXPECT_EQ(seen.header("X-Trace"), "7");

    auto head = WebRequest::Head(server->url("/data.bin"));
    head->SendWebRequest();
    pump(*head);
    EXPECT_EQ(head->responseCode(), 200);
    EXPECT_EQ(head->text(), "");
    // The length describes the body that a GET would bring, although none is sent.
    EXPECT_EQ(head->GetResponseHeader("Content-Length"), std::to_string(data.size()));
    EXPECT_EQ(server->requests().back().method, "HEAD");

    auto ranged = WebRequest::Get(server->url("/data.bin"));
    // The range is left open at the end, so the reply is everything after the first 1000 bytes,
    // 199000 of them, with status 206.
    ranged->SetRequestHeader("Range", "bytes=1000-");
    ranged->SendWebRequest();
    pump(*ranged);
    EXPECT_EQ(ranged->responseCode(), 206);
    EXPECT_EQ(ranged->text(), data.substr(1000));
}

TEST_F(WebRequestTest, HeadersThatWouldSplitTheRequestAreRefused) {
    auto r = WebRequest::Get(server->url("/data.bin"));
    // A line break inside a value would end the header and let the rest stand as a header of its
    // own.
    EXPECT_THROW(r->SetRequestHeader("X-A", "1\r\nX-Injected: 2"), std::invalid_argument);
    EXPECT_THROW(r->SetRequestHeader("Bad Name", "1"), std::invalid_argument);
    EXPECT_THROW(r->SetRequestHeader("", "1"), std::invalid_argument);
    // The same request is used after three refusals: a refused header throws and leaves the
    // request usable.
    r->SetRequestHeader("X-A", "1");
    // Header names are compared without regard to case, so this sets the same header again and
    // does not add a second one.
    r->SetRequestHeader("x-a", "2");
    EXPECT_EQ(r->GetRequestHeader("X-A"), "2") << "a header set again replaces the earlier one";
}

// Records what the engine hands a streaming handler.
struct Recorder : DownloadHandlerScript {
    using DownloadHandlerScript::DownloadHandlerScript;
    std::vector<std::string> events;
    std::string received;
    size_t largestPiece = 0;
    // Counted in bytes received. A negative value never refuses, and 0 refuses the very first
    // piece.
    int refuseAfter = -1;
    bool disposed = false;
    bool ReceiveData(const uint8_t* d, int n) override {
        // Returning false tells the engine to stop the transfer, and the refused piece is not
        // stored.
        if (refuseAfter >= 0 && static_cast<int>(received.size()) >= refuseAfter) return false;
        // Pieces in a row are noted as one event, because their number depends on the network and
        // on the buffer. At 4096 bytes at most, 200000 bytes take at least 49 pieces, and a test
        // could not list them.
        if (events.empty() || events.back() != "data") events.push_back("data");
        received.append(reinterpret_cast<const char*>(d), static_cast<size_t>(n));
        largestPiece = std::max(largestPiece, static_cast<size_t>(n));
        return true;
    }
    void ReceiveResponseCode(long code) override { events.push_back("code " + std::to_string(code)); }
    void ReceiveContentLengthHeader(uint64_t n) override { events.push_back("length " + std::to_string(n)); }
    void CompleteContent() override { events.push_back("complete"); }
    void Dispose() override { disposed = true; }
};

TEST_F(WebRequestTest, StreamingHandlerGetsPiecesThroughItsLentBuffer) {
    // The handler gets a span, which does not own its memory, so the buffer has to outlive it.
    // Being declared first, it is destroyed last.
    std::vector<uint8_t> lent(4096);
    auto handler = std::make_shared<Recorder>(std::span<uint8_t>(lent));
    auto r = WebRequest::Get(server->url("/data.bin"));
    r->downloadHandler = handler;
    r->SendWebRequest();
    pump(*r);
    EXPECT_EQ(r->result(), WebRequestResult::Success) << r->error();
    EXPECT_EQ(handler->received, data);
    EXPECT_LE(handler->largestPiece, lent.size());
    // The order is part of the contract: status and length are known before the first byte
    // arrives, and completion comes after the last.
    EXPECT_EQ(handler->events, (std::vector<std::string>{"code 200", "length 200000", "data", "complete"}));
    EXPECT_EQ(r->text(), "") << "the body went to the handler";
    // Destroying the request is what disposes the handler. The test's own shared_ptr keeps the
    // object alive, so the flag can still be read.
    r.reset();
    EXPECT_TRUE(handler->disposed) << "the request owns its handler by default";

    auto refusing = std::make_shared<Recorder>();
    refusing->refuseAfter = 0;
    auto refused = WebRequest::Get(server->url("/data.bin"));
    refused->downloadHandler = refusing;
    refused->SendWebRequest();
    pump(*refused);
    // A refusal by the handler is reported as a data processing error, apart from connection and
    // protocol errors, as the server did nothing wrong.
    EXPECT_EQ(refused->result(), WebRequestResult::DataProcessingError);
    EXPECT_FALSE(refused->error().empty());
    EXPECT_EQ(refusing->received, "");
}

TEST_F(WebRequestTest, BufferedBodiesAreBounded) {
    auto r = WebRequest::Get(server->url("/data.bin"));
    // The limit is 1000 bytes for a body of 200000, so the transfer has to stop early.
    r->downloadHandler = std::make_shared<DownloadHandlerBuffer>(1000);
    r->SendWebRequest();
    pump(*r);
    EXPECT_EQ(r->result(), WebRequestResult::DataProcessingError);
    // A part of the body may stay readable after the failure, but no more than the limit.
    EXPECT_LE(r->text().size(), 1000u);
}

TEST_F(WebRequestTest, TransfersThatStallDropOrTimeOutFail) {
    server->addFile("/dropped", data);
    // The connection closes after 5000 of the 200000 bytes. A body shorter than announced must
    // fail and not pass for a small file.
    server->setFault("/dropped", {.dropAfter = 5000});
    server->setFault("/stalled", {.stall = true});

    auto dropped = WebRequest::Get(server->url("/dropped"));
    dropped->SendWebRequest();
    pump(*dropped);
    EXPECT_EQ(dropped->result(), WebRequestResult::ConnectionError);
    EXPECT_FALSE(dropped->error().empty());
    EXPECT_LT(dropped->downloadedBytes(), data.size());

    auto timed = WebRequest::Get(server->url("/stalled"));
    // The limit has to end the request well before pump gives up waiting.
    timed->timeout = 1;
    timed->SendWebRequest();
    pump(*timed);
    EXPECT_EQ(timed->result(), WebRequestResult::ConnectionError);
    EXPECT_NE(timed->error().find("timed out"), std::string::npos) << timed->error();
}

TEST_F(WebRequestTest, AbortEndsTheTransferAndDisposeDropsIt) {
    server->setFault("/stalled", {.stall = true});
    auto r = WebRequest::Get(server->url("/stalled"));
    auto handler = std::make_shared<Recorder>();
    r->downloadHandler = handler;
    r->SendWebRequest();
    // Taken while the request is still in flight, so the test can watch when the waiting side is
    // told.
    engine::Task<> done = r->completion();
    for (int i = 0; i < 5; ++i) player.tick();
    // The count covers the requests in flight across the process, so it also shows whether an
    // ended one was let go.
    EXPECT_EQ(WebRequests::running(), 1u);
    // Abort ends the transfer at once, with no tick needed, but the completion waits for the next
    // frame. Code awaiting it thus resumes inside the frame loop and not in the middle of the
    // Abort call.
    r->Abort();
    EXPECT_TRUE(r->isDone());
    EXPECT_EQ(r->error(), "Request aborted");
    EXPECT_EQ(WebRequests::running(), 0u);
    EXPECT_FALSE(done.isCompleted()) << "completions run on the frame loop";
    player.tick();
    EXPECT_TRUE(done.isCompleted());
    // Completion means only that the request has ended. An abort is told through error(), so
    // awaiting code has to look at the result as well.
    EXPECT_FALSE(done.isFaulted());

    auto second = WebRequest::Get(server->url("/stalled"));
    second->SendWebRequest();
    player.tick();
    EXPECT_EQ(WebRequests::running(), 1u);
    // Destroying a running request has to take it off the frame loop as well.
    second.reset();
    EXPECT_EQ(WebRequests::running(), 0u) << "destroying a request aborts it";
    // One more frame after the request is gone, which the loop has to get through without it.
    player.tick();
}

TEST(WebRequestTeardown, AwaitersOfRequestsInFlightEndAsCancelled) {
    auto server = TestServer::http();
    server->setFault("/stalled", {.stall = true});
    server->start();
    engine::Task<> waiting;
    // Declared outside the block so that the request and its task both outlive the player, which
    // ends with the transfer still open.
    std::unique_ptr<WebRequest> r;
    {
        engine::Player player{engine::Player::Options::fixed(0.02)};
        r = WebRequest::Get(server->url("/stalled"));
        r->SendWebRequest();
        waiting = r->completion();
        player.tick();
    }
    // No later frame could run the completion once the player is gone. The task is cancelled
    // instead, so nothing awaits it for ever.
    EXPECT_TRUE(waiting.isCanceled());
    EXPECT_EQ(WebRequests::running(), 0u);
}

// A handler that remembers what the standard validation said and answers as told.
struct Checker : CertificateHandler {
    bool answer = true;
    int calls = 0;
    unsigned errors = 0;
    size_t certificateSize = 0;
    bool ValidateCertificate(const std::vector<uint8_t>& der) override {
        ++calls;
        // The standard validation has already run when the handler is called, so its findings can
        // be read here and kept for the test.
        errors = standardErrors();
        certificateSize = der.size();
        return answer;
    }
};

class SecureRequestTest : public ::testing::Test {
protected:
    void TearDown() override { TrustSettings::reset(); }

    // Each call starts a server with the given credentials. The caller holds it for as long as it
    // should answer.
    std::unique_ptr<TestServer> serve(const fishtest::Credentials& c) {
        auto s = TestServer::https(c);
        s->addFile("/a.txt", "secret");
        s->start();
        return s;
    }
    // The checker is optional, and without one the standard validation decides alone. The wait is
    // bounded as in pump above, but nothing is asserted here, so a request that never ends has to
    // show in the caller's checks.
    std::unique_ptr<WebRequest> get(const std::string& url, std::shared_ptr<Checker> checker = {}) {
        auto r = WebRequest::Get(url);
        r->certificateHandler = std::move(checker);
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

TEST_F(SecureRequestTest, TrustComesFromTheCaSettingAndHandlersMayOnlyRefuse) {
    // The certificate names the very address being asked for, so the name matches and the unknown
    // issuer is the single error expected below.
    auto server = serve(ca.issue("IP:127.0.0.1"));
    // This checker answers true, and the request still fails: a handler's yes does not overrule
    // the standard validation.
    auto checker = std::make_shared<Checker>();
    auto untrusted = get(server->url("/a.txt"), checker);
    EXPECT_EQ(untrusted->result(), WebRequestResult::ConnectionError);
    EXPECT_NE(untrusted->error().find("certificate"), std::string::npos) << untrusted->error();
    EXPECT_EQ(checker->errors, CertificateChainErrors);
    EXPECT_GT(checker->certificateSize, 0u);

    TrustSettings::setExtraCaFile(ca.writeCaFile(dir.path / "ca.pem"));
    // Each step takes a server of its own, so a connection kept from an earlier step cannot stand
    // in for a new handshake, and the handler is asked again.
    auto trustedServer = serve(ca.issue("IP:127.0.0.1"));
    auto ok = std::make_shared<Checker>();
    auto trusted = get(trustedServer->url("/a.txt"), ok);
    EXPECT_EQ(trusted->result(), WebRequestResult::Success) << trusted->error();
    EXPECT_EQ(trusted->text(), "secret");
    EXPECT_EQ(ok->calls, 1);
    EXPECT_EQ(ok->errors, CertificateOk);

    auto refusing = std::make_shared<Checker>();
    // The certificate is valid this time and the CA is trusted, so the refusal can come from the
    // handler alone.
    refusing->answer = false;
    auto thirdServer = serve(ca.issue("IP:127.0.0.1"));
    auto refused = get(thirdServer->url("/a.txt"), refusing);
    EXPECT_EQ(refused->result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(refusing->calls, 1);
}

TEST_F(SecureRequestTest, CertificatesThatFailValidationAreRefusedWhateverTheHandlerSays) {
    // The test CA is trusted here, so the first case fails on its name and not on its issuer.
    TrustSettings::setExtraCaFile(ca.writeCaFile(dir.path / "ca.pem"));
    // The credentials are held in the table because each case starts its own server with them.
    struct Case {
        const char* name;
        fishtest::Credentials credentials;
        unsigned errors;
    };
    const Case cases[] = {
        {"another host's certificate", ca.issue("DNS:other.test"), CertificateNameMismatch},
        {"a self-signed certificate", fishtest::TestCertificates::selfSigned("IP:127.0.0.1"),
         CertificateChainErrors},
    };
    for (const auto& c : cases) {
        auto server = serve(c.credentials);
        auto yes = std::make_shared<Checker>();
        auto r = get(server->url("/a.txt"), yes);
        EXPECT_EQ(r->result(), WebRequestResult::ConnectionError) << c.name;
        EXPECT_FALSE(r->error().empty()) << c.name;
        // Compared through a mask, since the validation may report other errors next to the one
        // expected.
        EXPECT_EQ(yes->errors & c.errors, c.errors) << c.name;
        // The handshake failed, so nothing of the file may have reached the caller.
        EXPECT_EQ(r->text(), "") << c.name;
    }
}

TEST_F(SecureRequestTest, PlainRequestsPassTheProcessWideCheck) {
    auto server = serve(ca.issue("IP:127.0.0.1"));
    std::vector<CertificateCheck> seen;
    // The check may be called on a thread other than the test's, so the list is locked while it
    // grows. The test reads it after send() has returned.
    std::mutex m;
    // Set for the whole process. It captures locals of this test by reference, so it must not be
    // called once they are gone; the last step puts one without captures in its place.
    TrustSettings::setServerCertificateCheck([&](const CertificateCheck& c) {
        std::lock_guard lock(m);
        seen.push_back(c);
        return true;  // agreeing cannot accept what the validation refused
    });
    HttpRequest untrusted(server->url("/a.txt"));
    auto reply = untrusted.send();
    EXPECT_EQ(reply.failure, HttpResponse::Failure::Certificate) << reply.error;
    // Fatal, because the next lines index the list.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].errors, CertificateChainErrors);
    // The check is given the host of the request's address, without the port.
    EXPECT_EQ(seen[0].host, "127.0.0.1");

    TrustSettings::setExtraCaFile(ca.writeCaFile(dir.path / "ca.pem"));
    HttpRequest trusted(server->url("/a.txt"));
    reply = trusted.send();
    EXPECT_TRUE(reply.completed()) << reply.error;
    EXPECT_EQ(reply.body, "secret");
    // The second exchange made a handshake of its own and asked the check again; the verdict on
    // the first was not reused.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].errors, CertificateOk);

    // The CA is still trusted and the validation passes, so this answer alone makes the last
    // request fail.
    TrustSettings::setServerCertificateCheck([](const CertificateCheck&) { return false; });
    HttpRequest refused(server->url("/a.txt"));
    EXPECT_EQ(refused.send().failure, HttpResponse::Failure::Certificate);
}

// What came over https never continues in the clear: a redirect from https to plain http is
// refused, by the frame-driven and the plain requests alike, with an error naming both addresses.
// Plain-to-plain and secure-to-secure redirects are followed.
TEST_F(SecureRequestTest, ARedirectFromHttpsToPlainHttpIsRefused) {
    TrustSettings::setExtraCaFile(ca.writeCaFile(dir.path / "ca.pem"));
    auto plain = TestServer::http();
    plain->addFile("/a.txt", "in the clear");
    plain->start();
    auto secure = TestServer::https(ca.issue("IP:127.0.0.1"));
    secure->addFile("/a.txt", "secret");
    // Copied into the handler below by value, so the reply does not depend on this variable while
    // the server runs.
    const std::string down = plain->url("/a.txt");
    secure->handle("GET", "/down",
                   [down](const httplib::Request&, httplib::Response& res) { res.set_redirect(down); });
    secure->handle("GET", "/up",
                   [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/a.txt"); });
    secure->start();

    auto refused = get(secure->url("/down"));
    EXPECT_EQ(refused->result(), WebRequestResult::ConnectionError) << refused->error();
    EXPECT_NE(refused->error().find(secure->url("/down")), std::string::npos) << refused->error();
    EXPECT_NE(refused->error().find(down), std::string::npos) << refused->error();
    EXPECT_EQ(refused->text(), "");
    // The redirect is refused before any connection to its target is made, so the plain server
    // sees nothing at all. Refusing after the fact would already have sent a request in the clear.
    EXPECT_EQ(plain->hits(), 0);

    HttpRequest blocking(secure->url("/down"));
    auto reply = blocking.send();
    EXPECT_FALSE(reply.completed());
    EXPECT_NE(reply.error.find(down), std::string::npos) << reply.error;
    EXPECT_EQ(plain->hits(), 0);

    // The target is a bare path, so it stays on the same https server and is followed.
    auto followed = get(secure->url("/up"));
    EXPECT_EQ(followed->result(), WebRequestResult::Success) << followed->error();
    EXPECT_EQ(followed->text(), "secret");
}

TEST(PlainRequest, TimeOutsAbortAndBounds) {
    auto server = TestServer::http();
    server->setFault("/stalled", {.stall = true});
    server->addFile("/half", sampleBytes(10000));
    // The file has 10000 bytes, but the server goes silent after 100 of them with the connection
    // still open.
    server->setFault("/half", {.stallAfter = 100});
    server->addFile("/big", sampleBytes(10000));
    server->start();

    HttpRequest noReply(server->url("/stalled"));
    // Limits the wait for the reply to begin; the stall limit further down is about a body that
    // stops half way.
    noReply.replyTimeoutMs = 300;
    auto r = noReply.send();
    EXPECT_EQ(r.failure, HttpResponse::Failure::Timeout) << r.error;

    HttpRequest stalledBody(server->url("/half"));
    stalledBody.stallTimeoutMs = 300;
    r = stalledBody.send();
    EXPECT_EQ(r.failure, HttpResponse::Failure::Timeout) << r.error;
    // The status had arrived before the body stalled, and it is kept although the exchange failed.
    EXPECT_EQ(r.status, 200);

    HttpRequest aborted(server->url("/stalled"));
    // send() blocks this thread, so the abort has to come from another. The pause of 200 ms gives
    // send() time to get under way, and the join makes sure the thread no longer uses the request
    // it holds by reference.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        aborted.abort();
    });
    r = aborted.send();
    stopper.join();
    EXPECT_EQ(r.failure, HttpResponse::Failure::Aborted) << r.error;

    HttpRequest big(server->url("/big"));
    big.maxBodyBytes = 1000;
    r = big.send();
    EXPECT_EQ(r.failure, HttpResponse::Failure::Refused);
    // A body over the limit is dropped as a whole, unlike the buffering handler above, which may
    // keep a part.
    EXPECT_EQ(r.body, "");

    // The scheme is not supported, so send() reports the address itself as invalid.
    HttpRequest bad("gopher://127.0.0.1/x");
    r = bad.send();
    EXPECT_EQ(r.failure, HttpResponse::Failure::InvalidUrl);
}

TEST(PlainRequest, WholeExchangeTimeOutEndsAReplyOrBodyTheOtherLimitsLetThrough) {
    auto server = TestServer::http();
    server->setFault("/stalled", {.stall = true});
    server->addFile("/half", sampleBytes(10000));
    server->setFault("/half", {.stallAfter = 100});
    server->start();
    // The first path gives no reply at all, and the second gives a status and then stops after 100
    // of its 10000 bytes. The limit has to cover both phases.
    for (const char* path : {"/stalled", "/half"}) {
        HttpRequest request(server->url(path));
        // The reply and stall limits are set to 0 to take them out of play, which leaves the total
        // of 300 ms to end the exchange.
        request.replyTimeoutMs = 0;
        request.stallTimeoutMs = 0;
        request.totalTimeoutMs = 300;
        auto r = request.send();
        EXPECT_EQ(r.failure, HttpResponse::Failure::Timeout) << path << ": " << r.error;
    }
}

}  // namespace
