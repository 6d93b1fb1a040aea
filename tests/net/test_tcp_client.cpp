// TcpClient and the message loop against the real game server on 127.0.0.1.
#include <algorithm>
#include <asio.hpp>
#include <filesystem>
#include <fstream>

#include "NetTestSupport.h"
#include "utility/security/XXTEA.h"

namespace nettest {
namespace {

using gameserver::Command;
using RAZoro::Orbit::Tools::Security::XXTEA;

// Body that asks the server for n messages: burst(25) is "25", and with enc set "25,enc".
std::string burst(int n, bool enc = false) {
    return std::to_string(n) + (enc ? ",enc" : "");
}

// A port on 127.0.0.1 where nothing listens.
int closedPort() {
    // Port 0 makes the system choose a free one. The acceptor closes when the function returns,
    // and a later connect to that port is refused.
    asio::io_context io;
    asio::ip::tcp::acceptor a(io, asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
    return a.local_endpoint().port();
}

// An enciphered block of the payload with `lengthWord` as its last word, as a server would build it.
std::string encipheredWithLength(const std::string& payload, uint32_t lengthWord) {
    // The payload is padded with zeros to whole 4-byte words, then the length word follows: "xyz"
    // with 3 becomes 4 + 4 = 8 bytes. Key and delta are those the fixture gave to SetCipher, so
    // the client can decipher the block.
    std::vector<uint8_t> block(payload.begin(), payload.end());
    block.resize((payload.size() + 3) / 4 * 4);
    // The length goes in low byte first, so 9 becomes 09 00 00 00.
    for (int i = 0; i < 4; ++i) block.push_back(uint8_t(lengthWord >> (8 * i)));
    XXTEA::Encrypt(block, XXTEA::KeyFromText(kKeyText), kDelta);
    return text(block);
}

using Pools = NetFixture;

// Covers the rounding of sizes, the smallest and largest bucket, and the reuse of a returned
// buffer.
TEST_F(Pools, BuffersArePowersOfTwoFrom1024) {
    struct Case {
        int32_t in, pot;
    };
    // Exact powers stay as they are and other sizes round up, 1025 to 2048. Zero gives 1 and a
    // negative size gives 0. 1 << 30 is the largest power of two that an int32_t holds.
    for (Case c : {Case{-3, 0}, Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{3, 4}, Case{1024, 1024},
                   Case{1025, 2048}, Case{5000, 8192}, Case{1 << 30, 1 << 30}})
        EXPECT_EQ(TcpClient::NextPOT(c.in), c.pot) << c.in;
    // Sizes below 1024 still get 1024 bytes, so small messages share one bucket.
    for (auto [size, length] : {std::pair{5, 1024}, {12, 1024}, {1025, 2048}, {5000, 8192}}) {
        auto b = TcpClient::GetBuffer(size);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->length, length) << size;
        TcpClient::PutBuffer(std::move(b));
    }
    EXPECT_FALSE(TcpClient::GetBuffer((1 << 30) + 1)) << "nothing above the largest bucket";

    // A buffer given back is the next one taken of its length.
    auto b = TcpClient::GetBuffer(3000);
    // The address is kept just for comparison; the buffer itself goes back to the pool on the next
    // line. 3000 rounds up to 4096, the same bucket the last request draws from.
    const uint8_t* bytes = b->bytes.get();
    TcpClient::PutBuffer(std::move(b));
    EXPECT_EQ(TcpClient::GetBuffer(4096)->bytes.get(), bytes);
}

// The buffer's length must not leak into the frame: a 1024-byte buffer carries five bytes, and
// five bytes go out.
TEST_F(Pools, AFiveByteRequestTakesAThousandByteBufferAndSendsFiveBytes) {
    Recorder rec;
    auto c = makeClient(rec);
    ASSERT_TRUE(connect(c, rec));
    const auto before = TcpClient::PoolStats();
    c->AddRequest(Command::Echo, "hello");
    ASSERT_TRUE(tickUntil([&] { return rec.messages.size() == 1; }));
    auto frames = server->received();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(text(frames[0].body), "hello");
    // 20 header bytes and 5 of body, on the server's connection number 1.
    EXPECT_EQ(server->bytesReceived(1), 25u);
    const auto after = TcpClient::PoolStats();
    EXPECT_GE(after.FreeBuffers(1024), 1u);
    // An unchanged 2048 bucket shows that the small message took nothing from the next size up.
    EXPECT_EQ(after.FreeBuffers(2048), before.FreeBuffers(2048));
}

// Once the pools hold enough for the peak load, sending and receiving must run entirely on
// recycled buffers and records.
TEST_F(Pools, AThousandMessagesAfterAWarmUpMakeNoBufferOrRecord) {
    Recorder rec;
    auto c = makeClient(rec, 1000);
    ASSERT_TRUE(connect(c, rec));
    const std::string body(64, 'x');
    // Sends in batches of 50 and waits for all answers before the next batch, which limits how
    // much is in flight. Whole batches are sent, so n should be a multiple of 50. False means that
    // the answers to a batch didn't come in time.
    auto roundTrips = [&](std::size_t n) {
        const std::size_t start = rec.messages.size();
        for (std::size_t sent = 0; sent < n;) {
            for (int i = 0; i < 50; ++i, ++sent) c->AddRequest(Command::Echo, body);
            const std::size_t want = start + sent;
            if (!tickUntil([&] { return rec.messages.size() >= want; })) return false;
        }
        return true;
    };
    ASSERT_TRUE(roundTrips(200));
    // At most 50 requests and their 50 answers are alive at once: the pools hold that many after
    // the warm-up, whatever the threads' timing was.
    {
        std::vector<std::unique_ptr<MessageData>> records;
        // All 128 are held at once before the first goes back; taking and returning them one by
        // one would keep recycling the same record. 128 covers the 50 requests and 50 answers, and
        // a 64-byte body fits the 1024-byte bucket.
        for (int i = 0; i < 128; ++i) {
            records.push_back(TcpClient::GetMessageData());
            records.back()->buffer = TcpClient::GetBuffer(1024);
        }
        for (auto& r : records) TcpClient::PutMessageData(std::move(r));
    }
    // Baseline for the made counters: 1000 further round trips must leave both where they are.
    const auto warm = TcpClient::PoolStats();
    ASSERT_TRUE(roundTrips(1000));
    const auto after = TcpClient::PoolStats();
    EXPECT_EQ(after.buffersMade, warm.buffersMade);
    EXPECT_EQ(after.recordsMade, warm.recordsMade);
    EXPECT_EQ(rec.messages.size(), 1200u);
}

using Cipher = NetFixture;

// Sends each payload twice, for an enciphered and a plain answer, and then checks from the
// server's side what the client put on the wire.
TEST_F(Cipher, EncipheredAndPlainEchoesGiveThePayloadBackForEverySize) {
    Recorder rec;
    auto c = makeClient(rec, 100);
    ASSERT_TRUE(connect(c, rec));
    std::vector<std::string> sent;
    // The sizes sit around the 4-byte word and around the 1024-byte buffer. Enciphered, 1020 bytes
    // and the length word make exactly 1024, while 1021 is padded to 1024 and makes 1028, which
    // needs the next bucket.
    for (int size : {1, 2, 3, 4, 5, 7, 8, 9, 31, 32, 33, 100, 1019, 1020, 1021, 5000, 70000}) {
        std::string payload(static_cast<std::size_t>(size), '\0');
        // 37 is odd, so the pattern runs through all 256 byte values, zero included; adding the
        // size makes payloads of different sizes start differently.
        for (int i = 0; i < size; ++i)
            payload[static_cast<std::size_t>(i)] = static_cast<char>((i * 37 + size) & 0xFF);
        sent.push_back(payload);
        c->AddRequest(Command::EchoEnciphered, payload);
        c->AddRequest(Command::Echo, payload);
    }
    ASSERT_TRUE(tickUntil([&] { return rec.messages.size() == 2 * sent.size(); }));
    // Payload i owns answers 2i and 2i + 1, with request numbers 2i + 1 and 2i + 2.
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(rec.messages[2 * i].code, Command::EchoEnciphered);
        EXPECT_EQ(rec.messages[2 * i].body, sent[i]) << "enciphered, size " << sent[i].size();
        EXPECT_EQ(rec.messages[2 * i + 1].body, sent[i]) << "plain, size " << sent[i].size();
        EXPECT_EQ(rec.messages[2 * i].requestId, 2 * i + 1);
    }
    // What the client sent: plain magic, version 1, its own numbers, the exact bodies.
    auto frames = server->received();
    ASSERT_EQ(frames.size(), 2 * sent.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].magic, 0xE7B4);
        EXPECT_EQ(frames[i].version, 1);
        EXPECT_EQ(frames[i].requestId, i + 1);
        EXPECT_EQ(text(frames[i].body), sent[i / 2]);
    }
}

// The server sends each body back marked as enciphered, without building a proper block itself. A
// body the client can't make sense of is handed over raw or dropped, and the connection stays up
// in either case.
TEST_F(Cipher, BodiesThatCannotBeDecipheredAreLoggedAndHandledAsTheRulesSay) {
    Recorder rec;
    auto c = makeClient(rec, 100);
    ASSERT_TRUE(connect(c, rec));
    struct Case {
        std::string wireBody;
        bool delivered;
        std::string body;
        std::string logged;  // "" when nothing is logged
    };
    // The last word is read as a signed length, so 0xFFFFFFF0 is logged as -16. "abcd" makes a
    // block of 8 bytes: a claim of 9 is refused, while 8 is accepted and lets the length word
    // itself show up at the end of the body.
    const std::vector<Case> cases = {
        {"", true, "", ""},                                     // BodyLen 0: nothing deciphered
        {"abcdef", true, "abcdef", "wrong message length: 6"},  // not a multiple of 4: raw
        {std::string("\x03\0\0\0", 4), true, std::string("\x03\0\0", 3), ""},  // one word: not deciphered
        {std::string("\x09\0\0\0", 4), false, "", "wrong message length: 9"},  // claims more than it holds
        {encipheredWithLength("abcd", 0xFFFFFFF0u), false, "", "wrong message length: -16"},
        {encipheredWithLength("abcd", 9), false, "", "wrong message length: 9"},
        {encipheredWithLength("abcd", 8), true, std::string("abcd\x08\0\0\0", 8),
         ""},  // up to BodyLen is kept
        {encipheredWithLength("xyz", 3), true, "xyz", ""},
    };
    for (const Case& k : cases) {
        engine::LogCapture log;
        const std::size_t before = rec.messages.size();
        c->AddRequest(Command::RawEnciphered, k.wireBody);
        // This echo also marks the end of the case: it arrives whether or not the body before it
        // was delivered, so the wait needs no guess about timing.
        c->AddRequest(Command::Echo, "after");  // the connection goes on
        // The size check matters because the last message may still be the "after" of the previous
        // case.
        ASSERT_TRUE(tickUntil([&] {
            return !rec.messages.empty() && rec.messages.back().body == "after" &&
                   rec.messages.size() > before;
        })) << k.logged;
        const std::size_t got = rec.messages.size() - before;
        EXPECT_EQ(got, k.delivered ? 2u : 1u) << k.logged;
        if (k.delivered && got == 2) {
            EXPECT_EQ(rec.messages[before].body, k.body);
        }
        if (k.logged.empty()) {
            EXPECT_FALSE(log.contains("Decrypt error")) << k.body;
        } else {
            EXPECT_EQ(log.count(engine::LogSeverity::Error, "Decrypt error, " + k.logged), 1u) << k.logged;
        }
        // The cipher key must not turn up in the log, whatever went wrong.
        EXPECT_FALSE(log.contains(kKeyText));
    }
    EXPECT_TRUE(c->Connected());
}

using Delivery = NetFixture;

// A quota of q hands over up to q + 1 messages in a frame: 25 waiting with quota 10 go out as 11,
// 11 and 3. Quota 0 still gives one a frame, and a negative quota gives none.
TEST_F(Delivery, EachFrameTakesTheQuotaPlusOneInArrivalOrder) {
    struct Case {
        int quota;
        int queued;
        std::vector<std::size_t> perFrame;
    };
    for (const Case& k : {Case{10, 25, {11, 11, 3, 0}}, Case{0, 3, {1, 1, 1, 0}}, Case{-1, 3, {0, 0, 0, 0}},
                          Case{2, 7, {3, 3, 1, 0}}}) {
        Recorder rec;
        auto c = makeClient(rec, k.quota, "quota" + std::to_string(k.quota));
        ASSERT_TRUE(connect(c, rec));
        c->AddRequest(Command::Burst, burst(k.queued));
        // Waiting without frames lets the whole burst pile up first; otherwise the counts per
        // frame would depend on network timing.
        ASSERT_TRUE(waitFor([&] { return c->PendingMessageCount() == static_cast<std::size_t>(k.queued); }));
        // tick() raises the counter before it runs the player, so the next frame is frameNo + 1.
        const long first = frameNo + 1;
        for (std::size_t i = 0; i < k.perFrame.size(); ++i) tick();
        EXPECT_EQ(rec.messagesPerFrame(first, frameNo), k.perFrame) << "quota " << k.quota;
        for (std::size_t i = 0; i < rec.messages.size(); ++i) {
            EXPECT_EQ(rec.messages[i].requestId, i + 1);
            EXPECT_EQ(rec.messages[i].body, std::to_string(i + 1));
        }
        if (k.quota < 0) {
            EXPECT_EQ(c->PendingMessageCount(), 3u);
        }
        // Drops the callbacks that point into rec before rec goes out of scope, then gives the
        // loop a frame to let go of the client.
        c->Disconnect(true);
        tick();
    }
}

TEST_F(Delivery, ConnectedComesFirstInTheFrameOfTheFirstMessages) {
    Recorder rec;
    auto c = makeClient(rec);
    c->Connect(3000);
    // On loopback the connect can finish on the network thread before this line.
    const EConnectionStatus status = c->ConnectionStatus();
    EXPECT_TRUE(status == EConnectionStatus::Connecting || status == EConnectionStatus::Connected);
    c->AddRequest(Command::Echo, "early");  // queued while connecting: sent once connected
    // No frame has run yet, so the connected event and the answer are both waiting for the same
    // tick.
    ASSERT_TRUE(waitFor([&] { return c->PendingMessageCount() == 1; }));
    tick();
    EXPECT_EQ(rec.events, (std::vector<std::string>{"connected", "message"}));
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].body, "early");
    EXPECT_EQ(rec.messages[0].frame, frameNo);
}

// The fixture's player runs with a fixed step of 0.02. In that mode a single frame is enough to
// see the result of a Connect, which keeps runs repeatable although the network is not.
TEST_F(Delivery, UnderAFixedStepAFrameWaitsForTheOutcomeOfAConnect) {
    Recorder rec;
    auto c = makeClient(rec);
    c->Connect(3000);
    tick();
    EXPECT_EQ(rec.events, (std::vector<std::string>{"connected"})) << "the connect finished before the frame";
    c->AddRequest(Command::Echo, "one");
    c->AddRequest(Command::Echo, "two");
    ASSERT_TRUE(tickUntil([&] { return rec.messages.size() == 2; }));
    EXPECT_EQ(rec.messages[1].body, "two");
    c->AddRequest(Command::Hold, "10");  // never answered
    tick();
    tick();
    EXPECT_TRUE(c->Connected());
}

TEST_F(Delivery, TheDelayCountsFromTheHeaderRead) {
    Recorder rec;
    auto c = makeClient(rec);
    ASSERT_TRUE(connect(c, rec));
    c->AddRequest(Command::Echo, "wait");
    ASSERT_TRUE(waitFor([&] { return c->PendingMessageCount() == 1; }));
    // The answer is already queued here, so this pause is spent between reading its header and
    // handing it over. There is no upper bound in the check, since a slow machine may add any
    // amount.
    std::this_thread::sleep_for(40ms);
    tick();
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_GE(rec.messages[0].delay, 40);
}

// An exception from one handler must cost neither the client's later messages nor the clients
// served after it.
TEST_F(Delivery, AFailingHandlerIsLoggedAndDeliveryGoesOn) {
    Recorder a, b;
    auto ca = makeClient(a, 10, "first");
    auto cb = makeClient(b, 10, "second");
    // Burst bodies count from "1", so the second of four messages throws. The recorder stores a
    // message before it calls onMessage, which is why the failing one is among the four counted
    // below.
    a.onMessage = [](const Message& m) {
        if (m.body == "2") throw std::runtime_error("handler failed");
    };
    ASSERT_TRUE(connect(ca, a));
    ASSERT_TRUE(connect(cb, b));
    ca->AddRequest(Command::Burst, burst(4));
    cb->AddRequest(Command::Burst, burst(2));
    ASSERT_TRUE(waitFor([&] { return ca->PendingMessageCount() == 4 && cb->PendingMessageCount() == 2; }));
    engine::LogCapture log;
    tick();
    EXPECT_EQ(a.messages.size(), 4u) << "the records after the failing one are still handed over";
    EXPECT_EQ(b.messages.size(), 2u) << "the next connection is still served";
    // The log line carries the client's name and the message code in decimal, so a failure can be
    // traced to its connection.
    EXPECT_EQ(
        log.count(engine::LogSeverity::Error, "first HandleServerMessage " + std::to_string(Command::Burst)),
        1u);
    EXPECT_TRUE(log.contains("handler failed"));
}

// A server-side end comes on the next frame, whatever waits: the messages before it are handed over
// first within that frame's quota (none with a negative quota), and no message after it.
TEST_F(Delivery, AServerSideEndComesOnTheNextFrameAfterThatFramesQuota) {
    // delivered is what the single frame after the end hands over from 25 waiting messages: 11
    // with quota 10, none with -1, and all with 100.
    struct Case {
        int quota;
        std::size_t delivered;
    };
    for (const Case c : {Case{10, 11}, Case{-1, 0}, Case{100, 25}}) {
        Recorder rec;
        auto client = makeClient(rec, c.quota);
        ASSERT_TRUE(connect(client, rec)) << c.quota;
        client->AddRequest(Command::BurstThenClose, burst(25));
        // Both waits run without frames, so the messages and the end of the connection are all in
        // place before the one tick that is measured.
        ASSERT_TRUE(waitFor([&] { return client->PendingMessageCount() == 25; })) << c.quota;
        ASSERT_TRUE(waitFor([&] { return client->ConnectionStatus() == EConnectionStatus::Disconnected; }));
        // The end's event is queued right behind the status.
        std::this_thread::sleep_for(50ms);
        const long first = frameNo + 1;
        tick();
        EXPECT_EQ(rec.messagesPerFrame(first, first), std::vector<std::size_t>{c.delivered}) << c.quota;
        EXPECT_EQ(rec.count("server disconnect"), 1u) << c.quota;
        EXPECT_EQ(rec.events.back(), "server disconnect") << c.quota;
        // Further frames must not bring the remaining messages: with quota 10, 14 of the 25 are
        // dropped.
        for (int i = 0; i < 3; ++i) tick();
        EXPECT_EQ(rec.messages.size(), c.delivered) << c.quota;
        EXPECT_EQ(client->PendingMessageCount(), 0u) << c.quota;
        EXPECT_FALSE(NetworkMessageLoop::Instance()->IsRegistered(client.get())) << c.quota;
    }
}

TEST_F(Delivery, ConnectAndAClientSideEndDropWhatWasNotHandedOver) {
    Recorder rec;
    auto c = makeClient(rec);
    ASSERT_TRUE(connect(c, rec));
    c->AddRequest(Command::Burst, burst(5));
    ASSERT_TRUE(waitFor([&] { return c->PendingMessageCount() == 5; }));
    // Nothing has been handed over yet, and the queue is empty as soon as Disconnect returns,
    // before a frame runs.
    c->Disconnect(false);
    EXPECT_EQ(c->PendingMessageCount(), 0u);
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_TRUE(rec.messages.empty());

    ASSERT_TRUE(connect(c, rec));
    c->AddRequest(Command::BurstThenClose, burst(5));
    ASSERT_TRUE(waitFor([&] { return c->PendingMessageCount() == 5; }));
    ASSERT_TRUE(waitFor([&] { return c->ConnectionStatus() == EConnectionStatus::Disconnected; }));
    c->SetupServer("127.0.0.1", server->port());
    c->Connect(3000);  // before the frame that would hand them over
    // No frame ran since the server's end, so it is Connect itself that emptied the queue.
    EXPECT_EQ(c->PendingMessageCount(), 0u);
    ASSERT_TRUE(tickUntil([&] { return rec.count("connected") == 2; }));
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_EQ(rec.count("server disconnect"), 0u) << "events of the earlier connection are dropped";
}

using Requests = NetFixture;

// A number is used up by the AddRequest call, not by the sending. The dropped request keeps number
// 1, and a reconnect goes on from the last number, so answers from different connections can't
// share one.
TEST_F(Requests, NumbersStartAtOneAndKeepRisingAcrossReconnects) {
    Recorder rec;
    auto c = makeClient(rec);
    EXPECT_EQ(c->AddRequest(Command::Echo, "dropped"), 1u);  // before Connect: never sent
    ASSERT_TRUE(connect(c, rec));
    EXPECT_EQ(c->AddRequest(Command::Echo, "a"), 2u);
    EXPECT_EQ(c->AddRequest(Command::Echo, ""), 3u);
    // Two answers, for requests 2 and 3; the request made before Connect gets none.
    ASSERT_TRUE(tickUntil([&] { return rec.messages.size() == 2; }));
    c->Disconnect(false);
    ASSERT_TRUE(connect(c, rec));
    EXPECT_EQ(c->AddRequest(Command::Echo, "b"), 4u);
    ASSERT_TRUE(tickUntil([&] { return rec.messages.size() == 3; }));

    auto frames = server->received();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(text(frames[0].body), "a");
    EXPECT_EQ(frames[0].requestId, 2u);
    EXPECT_EQ(frames[1].requestId, 3u);
    EXPECT_TRUE(frames[1].body.empty());
    EXPECT_EQ(frames[2].requestId, 4u);
    EXPECT_EQ(frames[2].connection, 2);
    // Connection 1 carried "a" and the empty request, 41 bytes in all. Request 4 went over
    // connection 2 and is counted there.
    EXPECT_EQ(server->bytesReceived(1), 20u + 1u + 20u) << "an empty request is exactly 20 bytes";
    EXPECT_EQ(rec.messages[1].body, "");
}

using Lifecycle = NetFixture;

// The listener's port leaves a connect pending, so the 200 ms time-out is what ends the attempt.
TEST_F(Lifecycle, AServerThatDoesNotAnswerFailsTheConnectOnce) {
    gameserver::BacklogFullListener silent;
    ASSERT_TRUE(silent.start());
    Recorder rec;
    auto c = makeClient(rec);
    c->SetupServer("127.0.0.1", silent.port());
    engine::LogCapture log;
    c->Connect(200);
    ASSERT_TRUE(tickUntil([&] { return rec.count("connect failed") > 0; }));
    // More frames after the failure would reveal a second callback.
    for (int i = 0; i < 10; ++i) tick();
    EXPECT_EQ(rec.events, (std::vector<std::string>{"connect failed"}));
    EXPECT_EQ(c->ConnectionStatus(), EConnectionStatus::ConnectFailed);
    EXPECT_FALSE(log.contains("TcpClient")) << "a time-out logs nothing";
    EXPECT_TRUE(NetworkMessageLoop::Instance()->IsRegistered(c.get()))
        << "a failed connection stays registered";
}

// Descriptors open in this process.
std::size_t openDescriptors() {
    // Counts the entries of /proc/self/fd, so this works on Linux. The iteration opens a
    // descriptor of its own, which is in every result alike and cancels out when two counts are
    // compared.
    std::size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

TEST_F(Lifecycle, ATimedOutAttemptClosesItsOwnSocket) {
    gameserver::BacklogFullListener silent;
    ASSERT_TRUE(silent.start());
    Recorder rec;
    auto c = makeClient(rec);
    c->SetupServer("127.0.0.1", silent.port());
    // Taken after the listener has started, so its sockets are part of the baseline and just the
    // attempt's own socket can raise the count.
    const std::size_t before = openDescriptors();
    c->Connect(150);
    ASSERT_TRUE(tickUntil([&] { return rec.count("connect failed") > 0; }));
    // Without waiting for a next Connect: the receive thread let go of the pending attempt.
    EXPECT_TRUE(waitFor([&] { return openDescriptors() <= before; }, 2000ms))
        << openDescriptors() << " > " << before;
}

TEST_F(Lifecycle, TheConnectionRunsOnTwoNamedThreads) {
    Recorder rec;
    auto c = makeClient(rec);
    ASSERT_TRUE(connect(c, rec));
    auto threadNames = [] {
        std::vector<std::string> names;
        // Linux lists each thread of the process as a directory here, with its name in comm. A
        // thread may end between the listing and the open; it then yields an empty name, which
        // matches nothing.
        for (auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string name;
            std::getline(comm, name);
            names.push_back(name);
        }
        return names;
    };
    auto count = [&](const char* name) {
        auto names = threadNames();
        return std::count(names.begin(), names.end(), name);
    };
    // The send thread names itself when it starts, which may come just after OnConnected.
    EXPECT_TRUE(waitFor([&] { return count("NetSendThread") == 1; }, 2000ms));
    // (A thread that the receive thread starts, such as the resolver's, inherits its name.)
    EXPECT_GE(count("NetRecvThread"), 1);
    c->Disconnect(false);
}

// Unlike a time-out, which logs nothing, a refusal is logged once under the client's name.
TEST_F(Lifecycle, ARefusedConnectIsLoggedAndFailsOnce) {
    Recorder rec;
    auto c = makeClient(rec, 10, "refused");
    c->SetupServer("127.0.0.1", closedPort());
    engine::LogCapture log;
    c->Connect(2000);
    ASSERT_TRUE(tickUntil([&] { return rec.count("connect failed") > 0; }));
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(rec.events, (std::vector<std::string>{"connect failed"}));
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "TcpClient refused "), 1u);
}

// A closed socket, a bad magic, a refused length and a body that can't be read all take the same
// way out: one log line, one callback, status Disconnected, and the client leaves the loop.
TEST_F(Lifecycle, ServerSideEndsGiveOneServerDisconnect) {
    struct Case {
        uint32_t code;
        std::string body;
        std::string logged;
    };
    // 16777217 is 2^24 + 1. The next two lengths would be negative as signed 32-bit numbers,
    // 4294967295 being -1, yet they must be refused as too long and logged unsigned. A length of
    // 10 is within the limit, so that case fails while the body is read.
    for (const Case& k :
         {Case{Command::Close, "", "end ReadHeaderError"}, Case{Command::BadMagic, "", "endHeaderError"},
          Case{Command::RawLength, "16777217", "ReadMessageError, body length 16777217"},
          Case{Command::RawLength, "2147483648", "ReadMessageError, body length 2147483648"},
          Case{Command::RawLength, "4294967295", "ReadMessageError, body length 4294967295"},
          Case{Command::RawLength, "10,cut", "ReadMessageError"}}) {
        Recorder rec;
        auto c = makeClient(rec, 10, "end");
        ASSERT_TRUE(connect(c, rec));
        const auto before = TcpClient::PoolStats();
        engine::LogCapture log;
        c->AddRequest(k.code, k.body);
        ASSERT_TRUE(tickUntil([&] { return rec.count("server disconnect") > 0; })) << k.logged;
        for (int i = 0; i < 3; ++i) tick();
        // A request made after the end must bring no further event.
        c->AddRequest(Command::Echo, "too late");
        for (int i = 0; i < 3; ++i) tick();
        EXPECT_EQ(rec.events, (std::vector<std::string>{"connected", "server disconnect"})) << k.logged;
        EXPECT_EQ(c->ConnectionStatus(), EConnectionStatus::Disconnected);
        EXPECT_EQ(log.count(engine::LogSeverity::Error, k.logged), 1u) << k.logged;
        EXPECT_FALSE(NetworkMessageLoop::Instance()->IsRegistered(c.get()));
        const auto after = TcpClient::PoolStats();
        // The request itself may take one new buffer, so one more is allowed.
        EXPECT_LE(after.buffersMade, before.buffersMade + 1) << "no buffer for a length that is refused";
        for (int p = 14; p <= 30; ++p) EXPECT_EQ(after.freeBuffers[p], before.freeBuffers[p]) << k.logged;
    }
}

TEST_F(Lifecycle, TheBodyLimitIsASetting) {
    TcpClient::SetMaxBodyLength(64);
    Recorder rec;
    auto c = makeClient(rec, 10, "limit");
    ASSERT_TRUE(connect(c, rec));
    engine::LogCapture log;
    // The limit is inclusive: 64 bytes pass and 65 end the connection. It acts on received bodies,
    // so the longer request still reaches the server and it is the echo that is refused.
    c->AddRequest(Command::Echo, std::string(64, 'a'));
    c->AddRequest(Command::Echo, std::string(65, 'b'));
    ASSERT_TRUE(tickUntil([&] { return rec.count("server disconnect") > 0; }));
    // The limit is static and shared by all clients, so it goes back to the default before the
    // next ASSERT can leave the test early.
    TcpClient::SetMaxBodyLength(TcpClient::DefaultMaxBodyLength);
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].body.size(), 64u);
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "ReadMessageError, body length 65 over the limit of 64"),
              1u);
    // A setting above the largest buffer is cut down to it, since a longer body would have no
    // buffer to go into.
    TcpClient::SetMaxBodyLength(INT32_MAX);
    EXPECT_EQ(TcpClient::MaxBodyLength(), TcpClient::LargestBufferLength);
    TcpClient::SetMaxBodyLength(TcpClient::DefaultMaxBodyLength);
}

// The callback runs inside Disconnect, without waiting for a frame. The frames that follow show
// that closing the socket isn't reported a second time as an end by the server.
TEST_F(Lifecycle, AClientSideDisconnectCallsBackAtOnceAndNeverAsAServerEnd) {
    Recorder rec;
    auto c = makeClient(rec);
    ASSERT_TRUE(connect(c, rec));
    c->Disconnect(false);
    EXPECT_EQ(rec.events.back(), "client disconnect") << "before Disconnect returns";
    EXPECT_EQ(c->ConnectionStatus(), EConnectionStatus::None);
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(rec.events, (std::vector<std::string>{"connected", "client disconnect"}));
    EXPECT_FALSE(NetworkMessageLoop::Instance()->IsRegistered(c.get()));
}

// With true, the waiting messages, the client's own disconnect event and a later end by the server
// all stay silent. The callbacks are dropped for good, so a reconnect of the same object is silent
// as well.
TEST_F(Lifecycle, DisconnectWithDestroyCallsNothingMore) {
    Recorder rec;
    auto c = makeClient(rec);
    ASSERT_TRUE(connect(c, rec));
    c->AddRequest(Command::Burst, burst(3));
    // Three messages must be waiting, or the check that none is handed over would prove nothing.
    ASSERT_TRUE(waitFor([&] { return c->PendingMessageCount() == 3; }));
    c->Disconnect(true);
    server->closeConnections();
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(rec.events, (std::vector<std::string>{"connected"}));
    EXPECT_EQ(c->ConnectionStatus(), EConnectionStatus::None);
    // Reconnecting works, but the callbacks are gone.
    c->Connect(3000);
    // The status is polled, as there is no callback left to wait for.
    ASSERT_TRUE(waitFor([&] { return c->Connected(); }));
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(rec.events, (std::vector<std::string>{"connected"}));
}

TEST_F(Lifecycle, ConnectWhileConnectingOrConnectedChangesNothing) {
    Recorder rec;
    auto c = makeClient(rec);
    c->Connect(3000);
    // This call meets an attempt in progress or just finished, and the one after the wait meets an
    // established connection; neither may open a second socket.
    c->Connect(3000);
    ASSERT_TRUE(tickUntil([&] { return rec.count("connected") > 0; }));
    c->Connect(3000);
    c->AddRequest(Command::Echo, "still the first");
    ASSERT_TRUE(tickUntil([&] { return rec.messages.size() == 1; }));
    EXPECT_TRUE(server->waitForConnections(1, 2000ms));
    // Waits 200 ms for a second connection that must not come; false is the wanted result.
    EXPECT_FALSE(server->waitForConnections(2, 200ms));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"connected", "message"}));
    EXPECT_TRUE(c->Connected());
}

TEST_F(Lifecycle, DisconnectWhileConnectingEndsQuietlyUnlessTheConnectFails) {
    // Loopback connects are quick: an attempt whose connect won the race is not this case and is
    // tried again.
    bool quiet = false;
    for (int attempt = 0; attempt < 20 && !quiet; ++attempt) {
        Recorder rec;
        auto c = makeClient(rec);
        // The count is taken before Connect, so the wait below is for the connection made by this
        // attempt.
        const int accepted = server->connectionsAccepted();
        c->Connect(3000);
        c->Disconnect(false);
        EXPECT_EQ(c->ConnectionStatus(), EConnectionStatus::None);
        // No event means that Disconnect came while the attempt was still pending. Had the connect
        // already succeeded, "client disconnect" would have been recorded during the call.
        if (rec.events.empty()) {
            quiet = true;
            // The server does accept the abandoned attempt, so its connect succeeded in the
            // background, and still no event may follow.
            ASSERT_TRUE(server->waitForConnections(accepted + 1, 3000ms));
            for (int i = 0; i < 10; ++i) {
                tick();
                std::this_thread::sleep_for(2ms);
            }
            EXPECT_TRUE(rec.events.empty());
            EXPECT_EQ(c->ConnectionStatus(), EConnectionStatus::None);
        }
        c->Disconnect(true);  // the loop keeps it; its callbacks must not outlive `rec`
    }
    EXPECT_TRUE(quiet);

    gameserver::BacklogFullListener silent;
    ASSERT_TRUE(silent.start());
    Recorder rec;
    auto c = makeClient(rec);
    c->SetupServer("127.0.0.1", silent.port());
    c->Connect(150);
    // Disconnect doesn't cancel the outcome of a failing attempt: after 150 ms the failure is
    // still reported and replaces the status.
    c->Disconnect(false);
    ASSERT_TRUE(tickUntil([&] { return rec.count("connect failed") > 0; }));
    EXPECT_EQ(c->ConnectionStatus(), EConnectionStatus::ConnectFailed);
}

TEST_F(Lifecycle, DestroyingAConnectedClientJoinsItsThreads) {
    // Declared outside the block so that it outlives the client: its callbacks point here, and the
    // events are checked after the destructor has run.
    Recorder rec;
    {
        auto c = makeClient(rec);
        ASSERT_TRUE(connect(c, rec));
        c->AddRequest(Command::Hold, "50");
        c->AddRequest(Command::Echo, "answer");
        // The loop and this test share it; a server end lets the loop drop it.
        ASSERT_TRUE(server->waitForConnections(1, 2000ms));
        server->closeConnections();
        ASSERT_TRUE(tickUntil([&] { return rec.count("server disconnect") > 0; }));
        tick();
        // The loop has given up its share, so the closing brace below destroys the client on this
        // thread. With another owner left, the destructor would not run here.
        EXPECT_EQ(c.use_count(), 1);
    }  // destructor here, on the main thread
    EXPECT_EQ(rec.count("server disconnect"), 1u);
}

using Loop = NetFixture;

// AddClient and RemoveClient are requests that the loop applies at the start of a frame, so the
// last call before the tick decides.
TEST_F(Loop, RegistrationTakesEffectAtTheNextFrame) {
    Recorder a, b;
    auto ca = makeClient(a, 10, "a");
    auto cb = makeClient(b, 10, "b");
    auto* loop = NetworkMessageLoop::Instance();
    ASSERT_NE(loop, nullptr);
    loop->AddClient(ca);
    // Adding the same client twice registers it once; ClientCount below is 1.
    loop->AddClient(ca);
    EXPECT_FALSE(loop->IsRegistered(ca.get()));
    loop->AddClient(cb);
    loop->RemoveClient(cb.get());  // registered and unregistered before the frame: never served
    tick();
    EXPECT_TRUE(loop->IsRegistered(ca.get()));
    EXPECT_FALSE(loop->IsRegistered(cb.get()));
    EXPECT_EQ(loop->ClientCount(), 1u);
    loop->RemoveClient(ca.get());
    loop->AddClient(ca);  // cancels the removal
    tick();
    EXPECT_TRUE(loop->IsRegistered(ca.get()));
    loop->RemoveClient(ca.get());
    EXPECT_TRUE(loop->IsRegistered(ca.get())) << "until the next frame";
    tick();
    EXPECT_FALSE(loop->IsRegistered(ca.get()));
}

TEST_F(Loop, AClientRemovedDuringAFrameIsStillServedInIt) {
    Recorder a, b;
    auto ca = makeClient(a, 10, "a");
    auto cb = makeClient(b, 10, "b");
    ASSERT_TRUE(connect(ca, a));
    ASSERT_TRUE(connect(cb, b));
    // The removal happens in the middle of a frame, from within a's handler. Changes to the list
    // wait for the next frame, so b keeps its turn in this one.
    a.onMessage = [&](const Message&) { NetworkMessageLoop::Instance()->RemoveClient(cb.get()); };
    ca->AddRequest(Command::Echo, "x");
    cb->AddRequest(Command::Echo, "y");
    ASSERT_TRUE(waitFor([&] { return ca->PendingMessageCount() == 1 && cb->PendingMessageCount() == 1; }));
    tick();
    EXPECT_EQ(b.messages.size(), 1u);
    EXPECT_TRUE(NetworkMessageLoop::Instance()->IsRegistered(cb.get())) << "it leaves at the next frame";
    tick();
    EXPECT_FALSE(NetworkMessageLoop::Instance()->IsRegistered(cb.get()));
    // Leaving the loop doesn't close the connection: the answer still arrives and is queued, but
    // no frame hands it over.
    cb->AddRequest(Command::Echo, "z");
    ASSERT_TRUE(waitFor([&] { return cb->PendingMessageCount() == 1; }));
    tick();
    EXPECT_EQ(b.messages.size(), 1u) << "no longer served";
}

TEST_F(Loop, DestroyingTheLoopDisconnectsEveryClientWithoutCallbacks) {
    Recorder rec;
    auto c = makeClient(rec);
    ASSERT_TRUE(connect(c, rec));
    // Destroying the loop's game object ends its clients the quiet way: after the next frame their
    // status is None, and no disconnect event is recorded.
    engine::Object::Destroy(NetworkMessageLoop::Instance()->gameObject());
    tick();
    EXPECT_EQ(c->ConnectionStatus(), EConnectionStatus::None);
    server->closeConnections();
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(rec.events, (std::vector<std::string>{"connected"}));
    // The next Connect makes a new loop.
    c->Connect(3000);
    ASSERT_TRUE(waitFor([&] { return c->Connected(); }));
    // One frame is needed before the client counts as registered in the new loop.
    tick();
    EXPECT_TRUE(NetworkMessageLoop::Instance()->IsRegistered(c.get()));
}

using Bounds = NetFixture;

// A flooding server is held back once the backlog is full: the receive thread stops reading, so
// TCP pushes back, and everything still arrives, in order, as the frames take it. Afterwards the
// pools keep no more than their budget.
TEST_F(Bounds, AFloodIsHeldAtTheBacklogLimitAndThePoolsShrinkAfterIt) {
    Recorder rec;
    // Quota 2000 lets up to 2001 messages through in a frame, so 20000 take at least ten frames.
    auto c = makeClient(rec, 2000);
    ASSERT_TRUE(connect(c, rec));
    const int n = 20000;
    c->AddRequest(Command::Burst, burst(n));
    ASSERT_TRUE(waitFor([&] { return c->PendingMessageCount() >= TcpClient::MaxBacklogMessages; }));
    // Leaves time for more messages to come in; the count must stay exactly at the limit and not
    // creep past it.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(c->PendingMessageCount(), TcpClient::MaxBacklogMessages) << "the thread waits for the frames";
    ASSERT_TRUE(tickUntil([&] { return rec.messages.size() == static_cast<std::size_t>(n); }, 20000ms));
    // The server numbers the burst from 1, so a lost, doubled or reordered message breaks the
    // sequence.
    for (int i = 0; i < n; ++i)
        ASSERT_EQ(rec.messages[static_cast<std::size_t>(i)].requestId, uint32_t(i + 1));
    c->Disconnect(false);
    // Read after the connection's end, when the flood's buffers and records have gone back; the
    // pools must have freed what exceeds their budget.
    const auto pools = TcpClient::PoolStats();
    EXPECT_LE(pools.freeBufferBytes, TcpClient::MaxFreeBufferBytes);
    EXPECT_LE(pools.freeRecords, TcpClient::MaxFreeRecords);
}

// The connection threads of this process (by their names): the test server's own threads and
// lazily made workers elsewhere come and go on their own schedule.
std::size_t threadCount() {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(e.path() / "comm");
        std::string name;
        std::getline(comm, name);
        n += name == "NetRecvThread" || name == "NetSendThread";
    }
    return n;
}

// Clients ended with Disconnect(true) get their threads joined once they end, and the loop lets
// them go: nothing of them is left, however many there were.
TEST_F(Bounds, ClientsEndedForGoodFreeTheirThreadsAndLeaveTheLoop) {
    // This client stays connected throughout. Its threads are part of the baseline, and at the end
    // it shows that dropping the others left it alone.
    Recorder warm;
    auto kept = makeClient(warm);
    ASSERT_TRUE(connect(kept, warm));
    tick();
    const std::size_t before = threadCount();
    // Weak references watch the clients without keeping them alive, so expired() means that the
    // loop has let go too.
    std::vector<std::weak_ptr<TcpClient>> ended;
    for (int i = 0; i < 20; ++i) {
        Recorder rec;
        auto c = makeClient(rec);
        ASSERT_TRUE(connect(c, rec));
        c->AddRequest(Command::Echo, "x");
        // rec dies at the end of this turn while the loop may still hold the client; true drops
        // the callbacks first.
        c->Disconnect(true);
        ended.push_back(c);
    }
    ASSERT_TRUE(tickUntil([&] {
        return std::all_of(ended.begin(), ended.end(), [](const auto& w) { return w.expired(); });
    })) << "the loop dropped them";
    EXPECT_LE(threadCount(), before);
    EXPECT_TRUE(NetworkMessageLoop::Instance()->IsRegistered(kept.get()));
    EXPECT_TRUE(kept->Connected());
}

// Under a fixed step only a connect's pending outcome is waited for: a request that the server never
// answers costs the frame nothing.
TEST_F(Bounds, AFixedStepFrameDoesNotWaitForAnAnswerThatNeverComes) {
    Recorder rec;
    auto c = makeClient(rec);
    ASSERT_TRUE(connect(c, rec));
    c->AddRequest(Command::Hold, "3000");
    // Waits until the request has left the client, so that just its missing answer is outstanding.
    ASSERT_TRUE(waitFor([&] { return c->PendingRequestCount() == 0; }));
    const auto start = std::chrono::steady_clock::now();
    // Five calls that used up their 500 ms would take 2.5 seconds. The bound of 400 ms rules out
    // even a single full wait.
    for (int i = 0; i < 5; ++i) c->SettleForFixedStep(500ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 400ms);
    // A connect in progress is still waited for.
    c->Disconnect(false);
    c->Connect(3000);
    // No frame runs here: the call itself waits until the connect has its outcome, up to two
    // seconds.
    c->SettleForFixedStep(2000ms);
    EXPECT_EQ(c->ConnectionStatus(), EConnectionStatus::Connected);
}

// A time-out no connect could meet is refused at the call.
TEST_F(Bounds, AConnectTimeOutBelowOneMillisecondIsRefused) {
    Recorder rec;
    auto c = makeClient(rec);
    // The call throws before it starts an attempt, so the status stays None.
    for (int bad : {0, -5}) EXPECT_THROW(c->Connect(bad), std::invalid_argument) << bad;
    EXPECT_EQ(c->ConnectionStatus(), EConnectionStatus::None);
}

// The scripts may point a client elsewhere while an earlier attempt's threads still run: each
// attempt works on its own copy of the address and time-out (the ThreadSanitizer build checks it).
TEST_F(Bounds, ConnectDisconnectStormsWithNewAddressesKeepToTheirAttempt) {
    Recorder rec;
    auto c = makeClient(rec);
    for (int i = 0; i < 50; ++i) {
        c->SetupServer("127.0.0.1", server->port());
        c->Connect(1000 + i);
        // Changes the address right behind Connect, while the network thread may be about to use
        // it.
        c->SetupServer("127.0.0.2", 1 + i);
        if (i % 3 == 0) tick();
        // Turns that are multiples of 2, 3, both or neither mix the cases: turn 0 ticks and
        // disconnects, while turn 1 does neither and leaves its attempt for the next Connect to
        // meet.
        if (i % 2 == 0) c->Disconnect(false);
    }
    c->SetupServer("127.0.0.1", server->port());
    // Turn 49 is odd and left its attempt running; without this, the Connect in the helper could
    // find the client busy and change nothing.
    c->Disconnect(false);
    ASSERT_TRUE(connect(c, rec));
    c->AddRequest(Command::Echo, "last");
    ASSERT_TRUE(tickUntil([&] { return !rec.messages.empty() && rec.messages.back().body == "last"; }));
}

}  // namespace
}  // namespace nettest
