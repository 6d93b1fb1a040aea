/*
 * Runs the download client's text requests against local HTTP and HTTPS servers. Blocking calls
 * are checked by their return value, while asynchronous ones deliver to callbacks that arrive as
 * the test ticks the player. The failure rules are uneven: a 204 is reported with its own status,
 * while HTTP errors, refused connections and bad addresses are logged and reported as status 200.
 * The overloads that take a text callback for failures pass the error text and log nothing. The
 * last tests cover what Dispose stops and how the facade owns its client.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "client/core/app/ClientServices.h"
#include "client/core/app/DOZuvora.h"
#include "client/update/XZManager.h"
#include "client/update/XZResClient.h"
#include "engine/async/Threading.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/net/Certificates.h"
#include "tests/support/Scratch.h"
#include "tests/support/TestServers.h"

namespace ROZazuvi {
namespace {

using engine::LogSeverity;
using fishtest::TestServer;

// Holds multi-byte characters, so a wrong decoding of the reply would show in the comparison.
const std::string kText = "hello 世界";

// What the callbacks of one request received.
struct Calls {
    std::vector<std::string> completed;
    std::vector<int> failedStatus;
    std::vector<std::string> failedText;
    // Set with |= and not cleared, so one callback on another thread is enough to leave a mark.
    bool offMainThread = false;
    // The returned function captures this: the Calls object must stay in place until its request
    // has answered.
    XZResClient::TextCallback onCompleted() {
        return [this](const std::string& s) {
            offMainThread |= !engine::isMainThread();
            completed.push_back(s);
        };
    }
    XZResClient::StatusCallback onFail() {
        return [this](int status) {
            offMainThread |= !engine::isMainThread();
            failedStatus.push_back(status);
        };
    }
    // Passing this one in place of onFail() selects the request overload that reports failures as
    // text.
    XZResClient::TextCallback onFailText() {
        return [this](const std::string& s) {
            offMainThread |= !engine::isMainThread();
            failedText.push_back(s);
        };
    }
    // Counts calls, not content, so an answer with an empty text is still an answer.
    bool answered() const { return completed.size() + failedStatus.size() + failedText.size() > 0; }
};

class DownloadClientTest : public ::testing::Test {
protected:
    DownloadClientTest() {
        // The root waits in the privacy step: no start-up chain of its own.
        ClientServices::current().ShowPrivace = [](auto, auto) {};
        // The root component must exist because DOZuvora::Instance() is used later to start a
        // coroutine.
        engine::GameObject::Create("root")->AddComponent<DOZuvora>();
        server->addFile("/text", kText);
        server->setFault("/missing", {.status = 404});
        server->setFault("/broken", {.status = 500});
        server->setFault("/empty", {.status = 204});
        server->setFault("/stalled", {.stall = true});
        // Sends the body back as received, so a test can compare what arrived byte for byte.
        server->handle("POST", "/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, "text/plain");
        });
        server->start();
    }
    // Trust settings and client services are global. Without the reset, a test authority trusted
    // in one test would still be trusted in the next.
    ~DownloadClientTest() override {
        engine::net::TrustSettings::reset();
        ClientServices::reset();
    }

    // Ticks until the condition holds, for at most 30000 rounds of at least 1 ms, so a missing
    // answer fails after half a minute or more. ASSERT_TRUE returns from this helper only, so the
    // calling test carries on after a timeout.
    void pumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 30000 && !done(); ++i) {
            player.tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(done()) << "no answer";
    }
    // The trailing newline ties the match to the end of the address, so a longer address that
    // starts the same way is not counted.
    size_t exceptionLines(const std::string& operation, const std::string& url) const {
        return log.count(LogSeverity::Error, operation + " url : " + url + "\n");
    }

    // Declared first and therefore destroyed last, after the client and the player that may still
    // hold connections to it.
    std::unique_ptr<TestServer> server = TestServer::http();
    fishtest::ScratchDir dir;
    engine::Player player{fishtest::playerIn(dir)};
    engine::LogCapture log;
    XZResClient client;
};

// The returned text is empty for every failure, so the status callback is what tells a failure
// from an empty reply. A 404 throws inside the client, is logged once and arrives as {200}; a 204
// is not logged and arrives as {204}.
TEST_F(DownloadClientTest, BlockingGetReportsFailuresAsTheScriptsExpect) {
    struct Case {
        std::string url;
        std::string result;
        std::vector<int> onFail;
        const char* logged;  // a fragment of the exception line's cause; nullptr: nothing logged
        bool reachesServer;
    };
    // The last three rows fail before any request reaches the test server: nothing is expected to
    // listen on port 1, the scheme is not supported, or the address does not parse.
    const Case cases[] = {
        {server->url("/text"), kText, {}, nullptr, true},
        {server->url("/empty"), "", {204}, nullptr, true},
        {server->url("/missing"), "", {200}, "404 Not Found", true},
        {server->url("/broken"), "", {200}, "500 Internal Server Error", true},
        {"http://127.0.0.1:1/nobody", "", {200}, "", false},
        {"ftp://127.0.0.1/file", "", {200}, "Unsupported scheme", false},
        {"not an address", "", {200}, "Invalid URL", false},
    };
    for (const auto& c : cases) {
        log.clear();
        // The hit counter runs on across the rows, so each row compares it with its own starting
        // value.
        int before = server->hits();
        std::vector<int> failed;
        std::string body = client.SendGetRequest(c.url, [&](int s) { failed.push_back(s); });
        EXPECT_EQ(body, c.result) << c.url;
        EXPECT_EQ(failed, c.onFail) << c.url;
        // A row with a cause expects one line naming the operation and address, and one error line
        // containing the cause. A row without one expects an empty log.
        if (c.logged) {
            EXPECT_EQ(exceptionLines("SendGetRequest", c.url), 1u) << c.url;
            EXPECT_EQ(log.count(LogSeverity::Error, c.logged), 1u) << c.url;
        } else {
            EXPECT_EQ(log.lines().size(), 0u) << c.url;
        }
        EXPECT_EQ(server->hits() > before, c.reachesServer) << c.url;
    }
    // The first recorded request is the plain GET of the first row, which carries a form content
    // type although it has no body.
    EXPECT_EQ(server->requests().front().header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(client.SendGetRequest(server->url("/missing")), "") << "onFail is optional";
}

TEST_F(DownloadClientTest, PostBodiesGoAsUtf8WithTheirByteCount) {
    // The one fish character takes three bytes in UTF-8: 17 ASCII characters plus 3 bytes give a
    // Content-Length of 20, where a count of characters would give 18.
    const std::string body = R"({"name":"鱼","n":1})";
    std::vector<int> failed;
    EXPECT_EQ(client.SendPostRequest(server->url("/echo"), body, [&](int s) { failed.push_back(s); }), body);
    EXPECT_TRUE(failed.empty());
    auto seen = server->requests().back();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.body, body);
    EXPECT_EQ(seen.header("Content-Type"), "application/json;charset=utf-8");
    EXPECT_EQ(seen.header("Content-Length"), std::to_string(body.size()));
    EXPECT_NE(body.size(), std::string("{\"name\":\"?\",\"n\":1}").size()) << "bytes, not characters";

    // An empty body is still sent with an explicit length of zero.
    EXPECT_EQ(client.SendPostRequest(server->url("/echo"), ""), "");
    EXPECT_EQ(server->requests().back().header("Content-Length"), "0");

    // The list is still empty from the successful posts, so {200} also proves a single call.
    client.SendPostRequest(server->url("/missing"), body, [&](int s) { failed.push_back(s); });
    EXPECT_EQ(failed, std::vector<int>{200});
    EXPECT_EQ(exceptionLines("SendPostRequest", server->url("/missing")), 1u);
}

// The call blocks until the client gives up, so this test takes about 16 seconds. A timeout is
// reported like other exceptions: empty text, status 200 and one logged line.
TEST_F(DownloadClientTest, AServerThatDoesNotAnswerInTimeFailsThePost) {
    std::vector<int> failed;
    EXPECT_EQ(client.SendPostRequest(server->url("/stalled"), "{}", [&](int s) { failed.push_back(s); }), "");
    EXPECT_EQ(failed, std::vector<int>{200});
    EXPECT_EQ(exceptionLines("SendPostRequest", server->url("/stalled")), 1u);
    EXPECT_EQ(log.count(LogSeverity::Error, "No reply within 16000 ms"), 1u);
}

TEST_F(DownloadClientTest, AsynchronousStatusFormsAnswerOnTheMainThread) {
    Calls text, missing, empty, posted, failedPost;
    client.AsyncGetRequest(server->url("/text"), text.onCompleted(), text.onFail());
    client.AsyncGetRequest(server->url("/missing"), missing.onCompleted(), missing.onFail());
    client.AsyncGetRequest(server->url("/empty"), empty.onCompleted(), empty.onFail());
    client.AsyncPostRequest(server->url("/echo"), "{\"a\":1}", posted.onCompleted(), posted.onFail());
    client.AsyncPostRequest(server->url("/broken"), "{}", failedPost.onCompleted(), failedPost.onFail());
    // The player has not ticked since the calls were made, so no callback may have run yet.
    EXPECT_FALSE(text.answered()) << "the caller goes on at once";
    // The five requests may finish in any order, so the wait covers them all before anything is
    // compared.
    pumpUntil([&] {
        return text.answered() && missing.answered() && empty.answered() && posted.answered() &&
               failedPost.answered();
    });
    EXPECT_EQ(text.completed, std::vector<std::string>{kText});
    EXPECT_EQ(missing.failedStatus, std::vector<int>{200});
    EXPECT_EQ(exceptionLines("AsyncGetRequest", server->url("/missing")), 1u);
    EXPECT_EQ(empty.failedStatus, std::vector<int>{204});
    EXPECT_TRUE(empty.completed.empty());
    EXPECT_EQ(posted.completed, std::vector<std::string>{"{\"a\":1}"});
    EXPECT_EQ(failedPost.failedStatus, std::vector<int>{200});
    EXPECT_EQ(exceptionLines("AsyncPostRequest", server->url("/broken")), 1u);
    for (auto* c : {&text, &missing, &empty, &posted, &failedPost}) EXPECT_FALSE(c->offMainThread);
}

// The same addresses as for the status forms, but the failure callbacks take text. A 500 arrives
// as its status line and not as the number 200.
TEST_F(DownloadClientTest, EngineRequestRoutinesPassTheErrorText) {
    Calls text, empty, broken, posted;
    client.AsyncGetRequest(server->url("/text"), text.onCompleted(), text.onFailText());
    client.AsyncGetRequest(server->url("/empty"), empty.onCompleted(), empty.onFailText());
    client.AsyncGetRequest(server->url("/broken"), broken.onCompleted(), broken.onFailText());
    client.AsyncPostRequest(server->url("/echo"), "{\"鱼\":1}", posted.onCompleted(), posted.onFailText());
    pumpUntil([&] { return text.answered() && empty.answered() && broken.answered() && posted.answered(); });
    EXPECT_EQ(text.completed, std::vector<std::string>{kText});
    EXPECT_EQ(empty.failedText, std::vector<std::string>{""}) << "a 204 fails with the empty error text";
    EXPECT_EQ(broken.failedText, std::vector<std::string>{"500 Internal Server Error"});
    EXPECT_EQ(posted.completed, std::vector<std::string>{"{\"鱼\":1}"});
    EXPECT_EQ(log.lines().size(), 0u) << "nothing is logged";
    // Covers every recorded request: the three GETs carry the form type and the POST the JSON
    // type.
    for (auto& seen : server->requests()) {
        const char* expected =
            seen.method == "POST" ? "application/json;charset=utf-8" : "application/x-www-form-urlencoded";
        EXPECT_EQ(seen.header("Content-Type"), expected) << seen.method;
    }
}

// These forms have no failure callback. The blocking one throws to its caller, unlike
// SendGetRequest, which returns an empty text.
TEST_F(DownloadClientTest, TextDownloads) {
    EXPECT_EQ(client.SyncGetText(server->url("/text")), kText);
    EXPECT_THROW(client.SyncGetText(server->url("/missing")), std::runtime_error);
    EXPECT_THROW(client.SyncGetText("http://127.0.0.1:1/x"), std::runtime_error);

    Calls ok, failed;
    client.AsyncGetText(server->url("/text"), ok.onCompleted());
    client.AsyncGetText(server->url("/missing"), failed.onCompleted());
    // The failed download calls nothing back, so the wait has to watch the log for it.
    pumpUntil([&] { return ok.answered() && log.count(LogSeverity::Error, "a forgotten task") > 0; });
    EXPECT_EQ(ok.completed, std::vector<std::string>{kText});
    EXPECT_FALSE(ok.offMainThread);
    EXPECT_FALSE(failed.answered()) << "a failure is left to the reporting of unhandled failures";
    // A count of one also shows that the exception caught by EXPECT_THROW above was not logged as
    // well.
    EXPECT_EQ(log.count(LogSeverity::Error, "404"), 1u);
}

// The exception thrown in the first callback must end up in the log and not stop the second
// callback. The typed empty StatusCallback names the overload and stands for no failure handler.
TEST_F(DownloadClientTest, FailingCallbacksAreLoggedAndTheFrameGoesOn) {
    bool later = false;
    client.AsyncGetRequest(
        server->url("/text"), [](const std::string&) { throw std::runtime_error("script failed"); },
        XZResClient::StatusCallback{});
    client.AsyncGetRequest(
        server->url("/text"), [&](const std::string&) { later = true; }, XZResClient::StatusCallback{});
    pumpUntil([&] { return later && log.count(LogSeverity::Error, "script failed") == 1; });
}

class CertificateClientTest : public DownloadClientTest {
protected:
    // The file is added before the start, and the caller owns the server, which lives until the
    // end of the caller's scope.
    std::unique_ptr<TestServer> secure(const fishtest::Credentials& c) {
        auto s = TestServer::https(c);
        s->addFile("/text", kText);
        s->start();
        return s;
    }
    fishtest::TestCertificates ca;
};

TEST_F(CertificateClientTest, UntrustedAndMismatchedCertificatesFailAndTheTestCaIsTrustedWhenNamed) {
    // The certificate names the address that is used, so the unknown authority is the only thing
    // wrong with it and the error is about the chain, not the name.
    auto https = secure(ca.issue("IP:127.0.0.1"));
    std::vector<int> failed;
    EXPECT_EQ(client.SendGetRequest(https->url("/text"), [&](int s) { failed.push_back(s); }), "");
    EXPECT_EQ(failed, std::vector<int>{200});
    EXPECT_EQ(log.count(LogSeverity::Error, "HTTP Server Certificate Error : CertificateChainErrors"), 1u);
    EXPECT_EQ(exceptionLines("SendGetRequest", https->url("/text")), 1u);
    Calls routine;
    client.AsyncGetRequest(https->url("/text"), routine.onCompleted(), routine.onFailText());
    pumpUntil([&] { return routine.answered(); });
    ASSERT_EQ(routine.failedText.size(), 1u);
    // Only the word is checked, not the whole message, which leaves the wording free.
    EXPECT_NE(routine.failedText[0].find("certificate"), std::string::npos) << routine.failedText[0];

    // The same server, once the test's authority is trusted.
    engine::net::TrustSettings::setExtraCaFile(ca.writeCaFile(dir.path / "ca.pem"));
    // Drops the failures logged so far, so the empty log expected below speaks for the trusted
    // requests alone.
    log.clear();
    EXPECT_EQ(client.SendGetRequest(https->url("/text")), kText);
    Calls ok;
    client.AsyncGetRequest(https->url("/text"), ok.onCompleted(), ok.onFailText());
    pumpUntil([&] { return ok.answered(); });
    EXPECT_EQ(ok.completed, std::vector<std::string>{kText});
    EXPECT_EQ(log.lines().size(), 0u);

    // The authority is trusted by now, so only the name can fail: the certificate is issued for
    // other.test, not for the address being called.
    auto elsewhere = secure(ca.issue("DNS:other.test"));
    EXPECT_EQ(client.SendGetRequest(elsewhere->url("/text")), "");
    EXPECT_EQ(log.count(LogSeverity::Error, "HTTP Server Certificate Error : CertificateNameMismatch"), 1u);
    Calls mismatch;
    client.AsyncGetRequest(elsewhere->url("/text"), mismatch.onCompleted(), mismatch.onFailText());
    pumpUntil([&] { return mismatch.answered(); });
    EXPECT_EQ(mismatch.failedText.size(), 1u);
}

// A client whose tracked download state the test sets, as the file downloads do.
struct TrackingClient : XZResClient {
    using XZResClient::mCancleTokenSource;
    using XZResClient::mEngineRequest;
    using XZResClient::mHandler;
    using XZResClient::mHttpWebRequest;
    using XZResClient::mRoutine;
};

// Stands in as the tracked handler and remembers whether Dispose() reached it.
struct DisposeRecorder : engine::net::DownloadHandler {
    bool disposed = false;
    bool ReceiveData(const uint8_t*, int) override { return true; }
    void Dispose() override { disposed = true; }
};

// Runs for far more frames than the test ticks, so ranOn stays false unless the loop ends early.
// The flag is held by reference and must outlive the routine.
engine::Routine waitLong(bool& ranOn) {
    for (int i = 0; i < 100000; ++i) co_await engine::nextFrame();
    ranOn = true;
}

// Fills each tracked member by hand, lets the work start, and then expects one Dispose() to end
// all of it.
TEST_F(DownloadClientTest, DisposeStopsEverythingTheClientTracks) {
    XZResClient idle;
    EXPECT_EQ(idle.BufferSize(), XZResClient::kBufferSize);
    // Releases the buffer, so its size drops to zero. The second call shows that disposing twice
    // is harmless and logs nothing.
    idle.Dispose();
    EXPECT_EQ(idle.BufferSize(), 0u);
    idle.Dispose();
    EXPECT_EQ(log.lines().size(), 0u);

    TrackingClient c;
    bool ranOn = false;
    c.mRoutine = DOZuvora::Instance()->StartCoroutine(waitLong(ranOn));
    c.mEngineRequest = engine::net::WebRequest::Get(server->url("/stalled"));
    c.mEngineRequest->SendWebRequest();
    auto handler = std::make_shared<DisposeRecorder>();
    c.mHandler = handler;
    c.mCancleTokenSource.emplace();
    // Taken before Dispose(), because a stop token still reports the request after its source is
    // gone.
    std::stop_token token = c.mCancleTokenSource->get_token();
    c.mHttpWebRequest = std::make_shared<engine::net::HttpRequest>(server->url("/stalled"));
    // A second owner keeps the request alive for the thread, whatever Dispose() does with the
    // client's own pointer.
    auto plain = c.mHttpWebRequest;
    std::atomic<bool> plainEnded{false};
    engine::net::HttpResponse::Failure plainFailure{};
    std::thread quiet([&] {
        // Written by the thread without a lock, and read only after join(), which orders the two
        // accesses.
        plainFailure = plain->send().failure;
        plainEnded = true;
    });
    for (int i = 0; i < 5; ++i) player.tick();
    // Both must be running now, or the checks after Dispose() would pass without having stopped
    // anything.
    ASSERT_TRUE(c.mRoutine.running());
    ASSERT_EQ(engine::net::WebRequests::running(), 1u);

    c.Dispose();
    EXPECT_FALSE(c.mRoutine.running());
    EXPECT_EQ(engine::net::WebRequests::running(), 0u) << "the transfer was aborted";
    EXPECT_FALSE(c.mEngineRequest);
    EXPECT_TRUE(handler->disposed);
    EXPECT_TRUE(token.stop_requested());
    // send() has to return before the join can, so the abort is what lets the test go on promptly.
    quiet.join();
    EXPECT_TRUE(plainEnded);
    EXPECT_EQ(plainFailure, engine::net::HttpResponse::Failure::Aborted);
    for (int i = 0; i < 5; ++i) player.tick();
    EXPECT_FALSE(ranOn);
}

TEST_F(DownloadClientTest, TheFacadeOwnsOneClient) {
    // Drops a facade left by an earlier test, so the null client below is the state before Init().
    XZManager::DestroyInstance();
    auto& facade = XZManager::Instance();
    EXPECT_EQ(facade.Client(), nullptr);
    facade.Init();
    ASSERT_NE(facade.Client(), nullptr);
    EXPECT_EQ(facade.Client()->BufferSize(), XZResClient::kBufferSize);
    facade.Dispose();
    EXPECT_EQ(facade.Client(), nullptr);
    XZManager::DestroyInstance();
}

}  // namespace
}  // namespace ROZazuvi
