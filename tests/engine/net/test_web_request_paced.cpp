// Web requests between paced frames: the frame loop's wait moves the transfers' data as it comes.
// Handlers still see the reply, then the body in order, then the end; the end and the completion
// still come with a frame; a handler that refuses data, or aborts or disposes its request, while the wait
// runs it, ends the request as it would inside a frame.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Player.h"
#include "engine/net/WebRequest.h"
#include "tests/support/TestServers.h"

namespace {

using namespace engine::net;
using fishtest::TestServer;

std::string sampleBytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) & 0xff);
    return s;
}

struct Handler : DownloadHandler {
    std::vector<std::string> events;
    std::string received;
    std::function<bool()> onData;
    bool ReceiveData(const uint8_t* d, int n) override {
        if (events.empty() || events.back() != "data") events.push_back("data");
        received.append(reinterpret_cast<const char*>(d), static_cast<size_t>(n));
        return onData ? onData() : true;
    }
    void ReceiveResponseCode(long code) override { events.push_back("code " + std::to_string(code)); }
    void ReceiveContentLengthHeader(uint64_t n) override { events.push_back("length " + std::to_string(n)); }
    void CompleteContent() override { events.push_back("complete"); }
};

class PacedRequests : public ::testing::Test {
protected:
    void SetUp() override {
        server->addFile("/big.bin", data);
        server->start();
    }
    // Paced frames, as the frame loop runs real time, until the request is done.
    int framesUntilDone(const WebRequest& r) {
        int frames = 0;
        for (; frames < 3000 && !r.isDone(); ++frames) {
            const double start = engine::Player::wallClock();
            player.tick();
            engine::Player::paceFrame(start);
        }
        EXPECT_TRUE(r.isDone()) << "no answer from " << r.url();
        return frames;
    }

    std::unique_ptr<TestServer> server = TestServer::http();
    engine::Player player{engine::Player::Options::fixed(1.0 / 60)};
    std::string data = sampleBytes(4 << 20);
};

TEST_F(PacedRequests, TheBodyComesInOrderAndTheCompletionWithAFrame) {
    auto handler = std::make_shared<Handler>();
    auto r = WebRequest::Get(server->url("/big.bin"));
    r->downloadHandler = handler;
    r->SendWebRequest();
    engine::Task<> done = r->completion();
    framesUntilDone(*r);
    EXPECT_EQ(r->result(), WebRequestResult::Success) << r->error();
    EXPECT_TRUE(handler->received == data) << handler->received.size() << " of " << data.size() << " bytes";
    EXPECT_EQ(handler->events, (std::vector<std::string>{"code 200", "length 4194304", "data", "complete"}));
    EXPECT_TRUE(done.isCompleted()) << "settled and completed by the frame that saw the end";
}

TEST_F(PacedRequests, RefusingAbortingOrDisposingInTheWaitEndsTheRequest) {
    {
        auto handler = std::make_shared<Handler>();
        handler->onData = [] { return false; };
        auto r = WebRequest::Get(server->url("/big.bin"));
        r->downloadHandler = handler;
        r->SendWebRequest();
        framesUntilDone(*r);
        EXPECT_EQ(r->result(), WebRequestResult::DataProcessingError);
        EXPECT_FALSE(r->error().empty());
    }
    {
        auto handler = std::make_shared<Handler>();
        auto r = WebRequest::Get(server->url("/big.bin"));
        WebRequest* raw = r.get();
        handler->onData = [&] {
            if (handler->received.size() > data.size() / 2) raw->Abort();
            return true;
        };
        r->downloadHandler = handler;
        r->SendWebRequest();
        framesUntilDone(*r);
        EXPECT_EQ(r->error(), "Request aborted");
        EXPECT_LT(handler->received.size(), data.size());
    }
    {
        auto handler = std::make_shared<Handler>();
        std::unique_ptr<WebRequest> r = WebRequest::Get(server->url("/big.bin"));
        r->disposeDownloadHandlerOnDispose = false;
        handler->onData = [&] {
            if (r && handler->received.size() > data.size() / 4) r.reset();  // disposed from its own handler
            return true;
        };
        r->downloadHandler = handler;
        r->SendWebRequest();
        for (int i = 0; i < 600 && r; ++i) {
            const double start = engine::Player::wallClock();
            player.tick();
            engine::Player::paceFrame(start);
        }
        EXPECT_FALSE(r) << "the handler dropped its request";
        EXPECT_EQ(WebRequests::running(), 0u);
    }
}

}  // namespace
