// The monitor protocol against the local monitor: discovery, frames, the handshake and the session's
// messages, each failure with its exact text.
#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "MonitorTestSupport.h"

namespace monitortest {
namespace {

// One row of a fault table. The error text is compared whole. The connection count tells how far
// the attempts got: 0 when each failed before the monitor accepted a stream, 3 when each failed on
// an open one.
struct FailureCase {
    Fault fault;
    std::string lastError;
    int connections;  // connections the three attempts opened
};

// Runs the three attempts against a monitor with the fault; the client ends in terminal failure.
void expectTerminalAfterThreeAttempts(const FailureCase& c) {
    // All rows fail at the same lines below, so the trace names the fault the failure belongs to.
    SCOPED_TRACE(std::string(localmonitor::faultName(c.fault)));
    Session s(c.fault);
    // Settled does not mean connected: startAndSettle also succeeds when the client ends in
    // terminal failure, so the state is checked separately.
    ASSERT_TRUE(s.startAndSettle());
    EXPECT_TRUE(s.client->IsTerminalFailure());
    EXPECT_FALSE(s.client->IsReady());
    EXPECT_EQ(s.client->AttemptCount(), 3);
    EXPECT_EQ(s.client->LastError(), c.lastError);
    // Each attempt asks for the discovery document again, even when the one before it failed
    // later, in the handshake.
    EXPECT_EQ(s.monitor.discoveryRequests(), 3);
    EXPECT_EQ(s.monitor.connectionsAccepted(), c.connections);
    // A client in terminal failure does not start again.
    s.client->StartConnecting();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(s.monitor.discoveryRequests(), 3);
    // The streamed part runs only when the expectation fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(s.monitor.problems().empty()) << s.monitor.problems().front();
}

TEST(MonitorDiscovery, EachFaultOfTheDocumentFailsEveryAttemptWithItsText) {
    // Shared by the rows whose document is well formed but lacks a usable port, host or token; the
    // text does not say which of them was at fault.
    const std::string badTarget = "InvalidData: Discovery document does not contain a valid stream target.";
    // Every row expects 0 connections. A document that is refused must not lead to a stream
    // connection, and in the last row the connection is tried but nothing accepts it.
    const FailureCase cases[] = {
        {Fault::DiscoveryNotFound,
         "Transport: The discovery request was answered with HTTP status 404 Not Found.", 0},
        {Fault::DiscoveryServerError,
         "Transport: The discovery request was answered with HTTP status 500 Internal Server Error.", 0},
        {Fault::EmptyDocument, "InvalidData: Deep monitor discovery document is empty.", 0},
        {Fault::NullDocument, "InvalidData: Deep monitor discovery document is empty.", 0},
        // Member names match in any case, the kind only character for character.
        {Fault::KindInOtherCase, "InvalidData: Unexpected discovery kind: QK-PERF.DEEP-MONITOR.DISCOVERY", 0},
        {Fault::VersionTwo, "InvalidData: Unsupported discovery version: 2", 0},
        {Fault::PortZero, badTarget, 0},
        {Fault::NegativePort, badTarget, 0},
        {Fault::BlankHost, badTarget, 0},
        {Fault::NoToken, badTarget, 0},
        // The stream goes to the loopback interface only.
        {Fault::RemoteHost, "InvalidData: Discovery stream host is not a loopback address: 192.0.2.10", 0},
        {Fault::StreamNotListening, "Transport: Connection refused", 0},
    };
    for (const auto& c : cases) expectTerminalAfterThreeAttempts(c);
}

TEST(MonitorDiscovery, MemberNamesInAnyLetterCaseAreAccepted) {
    for (Fault fault : {Fault::UpperCaseNames, Fault::LeadingCapitalNames}) {
        SCOPED_TRACE(std::string(localmonitor::faultName(fault)));
        Session s(fault);
        ASSERT_TRUE(s.startAndSettle());
        EXPECT_TRUE(s.client->IsReady()) << s.client->LastError();
        // A single attempt shows that the unusual spelling was accepted outright and not after a
        // retry.
        EXPECT_EQ(s.client->AttemptCount(), 1);
        EXPECT_EQ(s.monitor.received("hello").size(), 1u);
    }
}

TEST(MonitorDiscovery, AnAddressOffTheLoopbackIsNeverAsked) {
    // This monitor only counts requests. Its port appears in the first address, so a client that
    // kept the port but went to the loopback would be noticed.
    LocalMonitor watcher(LocalMonitor::Options{});
    ASSERT_TRUE(watcher.start());
    for (const std::string& url : std::vector<std::string>{
             "http://192.0.2.1:" + std::to_string(watcher.discoveryPort()) + "/deep-monitor/discovery",
             "http://127.0.0.1@192.0.2.1/deep-monitor/discovery", "ftp://127.0.0.1/x"}) {
        auto client = RuntimeDeepMonitorClient::Create(quickSettings(url));
        client->StartConnecting();
        // The refusal goes through the usual connecting path: Create accepts the address, and the
        // error shows up only once the client has been started.
        ASSERT_TRUE(eventually([&] { return client->IsTerminalFailure(); }));
        EXPECT_EQ(client->LastError(),
                  "InvalidData: Deep monitor discovery URL is not a loopback address: " + url);
        client->Dispose();
        EXPECT_TRUE(client->WaitUntilIdle(kPatience));
    }
    EXPECT_EQ(watcher.discoveryRequests(), 0);
}

TEST(MonitorFrames, BadFramesInPlaceOfTheAcknowledgementFailEachAttempt) {
    // The length is read as a signed 32-bit number, so the table covers its lowest value, zero and
    // its highest value. A stream closed before the first byte and one closed inside a frame give
    // the same text. Each attempt did reach the monitor, hence 3 connections.
    const FailureCase cases[] = {
        {Fault::NegativeLength, "InvalidData: Invalid deep monitor frame length: -2147483648.", 3},
        {Fault::ZeroLength, "InvalidData: Invalid deep monitor frame length: 0.", 3},
        // Over the reader's cap: refused before anything is allocated for it.
        {Fault::OversizedLength, "InvalidData: Invalid deep monitor frame length: 2147483647.", 3},
        {Fault::ArrayPayload, "InvalidData: Invalid deep monitor JSON payload: [1,2]", 3},
        {Fault::CloseMidFrame, "ClosedStream: Deep monitor socket closed while reading a frame.", 3},
        {Fault::CloseOnAccept, "ClosedStream: Deep monitor socket closed while reading a frame.", 3},
    };
    for (const auto& c : cases) expectTerminalAfterThreeAttempts(c);
}

TEST(MonitorFrames, ALengthOverASmallerCapIsRefusedWithTheLengthItClaims) {
    // The cap comes from the settings, so an otherwise good answer is refused: 19 is more than 8.
    // The number in the text is the length the frame claims, not the cap.
    Session s(Fault::None, [](auto& settings) { settings.maxFrameLength = 8; });
    ASSERT_TRUE(s.startAndSettle());
    // "helloAck" is 19 bytes of JSON.
    EXPECT_EQ(s.client->LastError(), "InvalidData: Invalid deep monitor frame length: 19.");
    EXPECT_TRUE(s.client->IsTerminalFailure());
}

TEST(MonitorHandshake, AnswersOtherThanTheAcknowledgementFailEachAttempt) {
    // A reply without a type is reported with an empty name, which leaves "received ." in the
    // text. An error reply is reported as the monitor's own error, with UNKNOWN and a standard
    // sentence in place of a missing code and message.
    const FailureCase cases[] = {
        {Fault::HeartbeatAckForHello, "InvalidData: Expected helloAck, received heartbeatAck.", 3},
        {Fault::UntypedReply, "InvalidData: Expected helloAck, received .", 3},
        {Fault::ErrorReply, "InvalidData: Deep monitor error: E42 - Session rejected", 3},
        {Fault::BareErrorReply, "InvalidData: Deep monitor error: UNKNOWN - Unknown deep monitor error.", 3},
        // A monitor that never answers is given up on after the handshake time-out, three times.
        {Fault::NeverAcknowledge, "Timeout: Deep monitor handshake timeout: expected helloAck.", 3},
    };
    for (const auto& c : cases) expectTerminalAfterThreeAttempts(c);
}

TEST(MonitorHandshake, HelloAndSchemaGoOutByteForByteAsDeclared) {
    Session s;
    ASSERT_TRUE(s.startAndSettle());
    ASSERT_TRUE(s.client->IsReady()) << s.client->LastError();
    EXPECT_EQ(s.client->LastError(), "");
    // Without a type argument, received returns messages of every type. Exactly two are expected,
    // and their positions show that the hello goes before the schema.
    const auto all = s.monitor.received();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].payload, R"({"type":"hello","protocolVersion":1,"sessionToken":"local-session-token"})");
    // Opened as binary so that no line ending is translated before the comparison.
    std::ifstream golden(std::string(FISH_SOURCE_DIR) + "/tests/diagnostics/data/schema-declare.json",
                         std::ios::binary);
    std::stringstream text;
    text << golden.rdbuf();
    // Line ends at the end of the file are cut off below, because the payload has none. If the
    // file cannot be read, the text stays empty and the comparison fails.
    std::string expected = text.str();
    while (!expected.empty() && expected.back() == '\n') expected.pop_back();
    EXPECT_EQ(all[1].type, "schemaDeclare");
    EXPECT_EQ(all[1].payload, expected);
    EXPECT_TRUE(s.monitor.problems().empty());
}

// Unlike a failure during the handshake, which is tried three times, a failure in a running
// session ends the client after its first attempt.
TEST(MonitorSession, AnErrorOrACloseAfterTheHandshakeIsTerminalAtOnce) {
    const struct {
        Fault fault;
        std::string lastError;
    } cases[] = {
        {Fault::ErrorMidSession, "InvalidData: Deep monitor error: E7 - Monitor shutting down"},
        {Fault::CloseAfterHandshake, "ClosedStream: Deep monitor socket closed while reading a frame."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(localmonitor::faultName(c.fault)));
        Session s(c.fault);
        // The client may be ready for a moment before the fault strikes, so the test waits for
        // terminal failure itself and does not settle for the first state reached.
        s.client->StartConnecting();
        ASSERT_TRUE(eventually([&] { return s.client->IsTerminalFailure(); }));
        EXPECT_EQ(s.client->LastError(), c.lastError);
        EXPECT_EQ(s.client->AttemptCount(), 1);
        EXPECT_EQ(s.monitor.connectionsAccepted(), 1);
        EXPECT_EQ(s.monitor.discoveryRequests(), 1);
        // A client in terminal failure refuses samples, just as one that has not connected yet.
        EXPECT_FALSE(s.client->TryEnqueueSample(sampleValues()));
    }
}

TEST(MonitorSession, ErrorsInjectedMidSessionCarryTheirCodeAndMessageAsText) {
    // A code that is a number is turned into text, so 503 appears as it is. A null code is treated
    // like a missing one and becomes UNKNOWN.
    const struct {
        nlohmann::ordered_json message;
        std::string lastError;
    } cases[] = {
        {{{"type", "error"}, {"code", "E1"}, {"message", "boom"}},
         "InvalidData: Deep monitor error: E1 - boom"},
        {{{"type", "error"}, {"code", 503}},
         "InvalidData: Deep monitor error: 503 - Unknown deep monitor error."},
        {{{"type", "error"}, {"code", nullptr}, {"message", "gone"}},
         "InvalidData: Deep monitor error: UNKNOWN - gone"},
        // Empty texts are used as they stand.
        {{{"type", "error"}, {"code", ""}, {"message", ""}}, "InvalidData: Deep monitor error:  - "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.dump());
        Session s;
        ASSERT_TRUE(s.startAndSettle());
        // The message has to meet a session that is already running; sent any earlier, it would
        // test the handshake instead.
        ASSERT_TRUE(s.client->IsReady());
        ASSERT_TRUE(s.monitor.sendMessageToLatest(c.message));
        ASSERT_TRUE(eventually([&] { return s.client->IsTerminalFailure(); }));
        EXPECT_EQ(s.client->LastError(), c.lastError);
        EXPECT_EQ(s.client->AttemptCount(), 1);
    }
}

TEST(MonitorSession, UnknownTypesAndAcknowledgementsAreIgnoredMidSession) {
    Session s(Fault::UnknownTypeMidSession);
    ASSERT_TRUE(s.startAndSettle());
    ASSERT_TRUE(s.client->IsReady());
    // An acknowledgement nobody waits for, an unknown type and an object without a type. The last
    // would fail the attempt during the handshake, but in a running session it is skipped.
    for (const auto& extra :
         {nlohmann::ordered_json{{"type", "sampleAck"}}, nlohmann::ordered_json{{"type", "later"}},
          nlohmann::ordered_json{{"note", "untyped"}}})
        ASSERT_TRUE(s.monitor.sendMessageToLatest(extra));
    // The client has to go on working as well as stay ready, so a sample is sent through after the
    // odd messages.
    ASSERT_TRUE(s.client->TryEnqueueSample(sampleValues()));
    ASSERT_TRUE(s.monitor.waitForMessages("sampleBatch", 1, kPatience));
    EXPECT_TRUE(s.client->IsReady());
    EXPECT_EQ(s.client->LastError(), "");
}

TEST(MonitorSession, HeartbeatsHammeredBetweenSamplesNeverInterleaveAFrame) {
    // With an interval of 1 ms, heartbeats fall due while the samples are being written. If one
    // got into the middle of a sample's frame, the length in front would no longer fit and the
    // monitor would note a problem.
    Session s(Fault::None, [](auto& settings) { settings.heartbeatIntervalMs = 1; });
    ASSERT_TRUE(s.startAndSettle());
    ASSERT_TRUE(s.client->IsReady());
    constexpr int kSamples = 2000;
    nlohmann::ordered_json big = sampleValues();
    big["error"] = std::string(3000, 'x');  // frames long enough to need several writes' worth of buffer
    for (int i = 0; i < kSamples; ++i) {
        // TryEnqueueSample is handed the values by move, so each round works on a copy and big
        // stays whole for the next.
        auto values = big;
        values["frameCount"] = i;
        // The loop does not wait for the monitor, so samples may pile up in the queue. None of the
        // 2000 may be refused for that.
        ASSERT_TRUE(s.client->TryEnqueueSample(std::move(values)));
    }
    ASSERT_TRUE(s.monitor.waitForMessages("sampleBatch", kSamples, kPatience));
    ASSERT_TRUE(s.monitor.waitForMessages("heartbeat", 3, kPatience));
    // Every frame parsed as one JSON object, and the samples came in the order queued.
    EXPECT_TRUE(s.monitor.problems().empty()) << s.monitor.problems().front();
    const auto samples = s.monitor.received("sampleBatch");
    for (int i = 0; i < kSamples; ++i) {
        const auto& item = samples[i].message["samples"][0];
        // ASSERT ends the test at the first sample out of place, where EXPECT could report up to
        // 2000 follow-on failures.
        ASSERT_EQ(item["sequence"], i + 1);
        ASSERT_EQ(item["values"]["frameCount"], i);
    }
    EXPECT_TRUE(s.client->IsReady());
}

// Several threads queue bursts with pauses between them, some longer than the send loop gathers,
// so that the loop goes idle and is woken again many times while others queue: every sample
// arrives once, each thread's in the order it queued them, with its own values, and the sequence
// numbers are 1 to the count, each drawn once.
TEST(MonitorSession, SamplesQueuedFromSeveralThreadsInBurstsAndPausesAllArriveInOrder) {
    Session s;
    ASSERT_TRUE(s.startAndSettle());
    ASSERT_TRUE(s.client->IsReady());
    constexpr int kThreads = 4, kRounds = 30;
    // The threads only count refusals; the check is made on the test's own thread once they have
    // ended.
    std::atomic<int> refused{0};
    {
        // A jthread joins when it is destroyed, so the end of this block waits for all four
        // threads and the count read after it is final.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                int n = 0;
                for (int round = 0; round < kRounds; ++round) {
                    // A burst has (round + t) % 5 + 1 samples, so 1 to 5. Thread 2 in round 4 has
                    // 6 % 5 = 1 and queues two.
                    for (int k = 0; k <= (round + t) % 5; ++k) {
                        auto values = sampleValues();
                        // The number carries both the thread and its own count: the seventh sample
                        // of thread 2 is 200006. A thread queues 90 samples in its 30 rounds, far
                        // below the 100000 that would run into the next thread's numbers.
                        values["frameCount"] = t * 100000 + n++;
                        if (!s.client->TryEnqueueSample(std::move(values))) ++refused;
                    }
                    // Pauses last 0 to 3 ms and differ between threads: thread 2 in round 1 gets
                    // (7 + 2) % 4 = 1, so 1 ms. Some threads therefore queue while others rest.
                    std::this_thread::sleep_for(std::chrono::microseconds(((round * 7 + t) % 4) * 1000));
                }
            });
    }
    ASSERT_EQ(refused, 0);
    // Adds up the burst sizes by the same formula as the threads, so both must change together.
    // Four threads with 90 samples each make 360.
    int total = 0;
    for (int t = 0; t < kThreads; ++t)
        for (int round = 0; round < kRounds; ++round) total += (round + t) % 5 + 1;
    ASSERT_TRUE(s.monitor.waitForMessages("sampleBatch", static_cast<std::size_t>(total), kPatience));
    const auto samples = s.monitor.received("sampleBatch");
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(total));
    // For each thread, the count its next sample must carry.
    std::vector<int> next(kThreads, 0);
    // Sequence numbers start at 1, so the list has one extra place and index 0 stays unused.
    std::vector<bool> drawn(static_cast<std::size_t>(total) + 1, false);
    for (const auto& m : samples) {
        const auto& item = m.message["samples"][0];
        const int sequence = item["sequence"];
        // The range is tested first because the number is then used as an index. As many samples
        // as numbers, none repeated and none outside 1 to total, means that each number was drawn
        // exactly once.
        ASSERT_TRUE(sequence >= 1 && sequence <= total && !drawn[static_cast<std::size_t>(sequence)])
            << sequence;
        drawn[static_cast<std::size_t>(sequence)] = true;
        const int frame = item["values"]["frameCount"];
        const int t = frame / 100000;
        ASSERT_TRUE(t >= 0 && t < kThreads) << frame;
        // The remainder must be exactly the thread's next count, so a lost, doubled or overtaken
        // sample fails here. Samples of different threads may mix freely.
        ASSERT_EQ(frame % 100000, next[static_cast<std::size_t>(t)]++) << "thread " << t;
        ASSERT_EQ(item["values"]["scenePhase"], sampleValues()["scenePhase"]);
    }
    EXPECT_TRUE(s.monitor.problems().empty());
    EXPECT_TRUE(s.client->IsReady());
}

}  // namespace
}  // namespace monitortest
