// The monitor client's states, attempts and queue against the local monitor, and its messages as JSON.
#include <set>

#include "MonitorTestSupport.h"
#include "engine/async/Task.h"
#include "tests/support/TestServers.h"

namespace monitortest {
namespace {

using nlohmann::ordered_json;
using ROZazuvi::DeepMonitorErrorKind;
using ROZazuvi::DeepMonitorException;

// A loopback port where nothing listens.
int closedPort() {
    // ASSERT macros return void, so a function that returns an int has to use EXPECT. The port
    // number is read while the monitor still runs, and the stop afterwards is what leaves it
    // without a listener.
    LocalMonitor probe(LocalMonitor::Options{});
    EXPECT_TRUE(probe.start());
    const int port = probe.discoveryPort();
    probe.stop();
    return port;
}

// The discovery request itself finds no listener here, so every attempt fails before there is a
// document to read.
TEST(MonitorClient, WithNoMonitorListeningThreeAttemptsEndInTerminalFailure) {
    auto client = RuntimeDeepMonitorClient::Create(
        quickSettings("http://127.0.0.1:" + std::to_string(closedPort()) + "/deep-monitor/discovery"));
    // Creating the client starts no attempt; the count moves only after StartConnecting.
    EXPECT_EQ(client->AttemptCount(), 0);
    client->StartConnecting();
    // StartConnecting does not report the outcome, so the test waits for the state before it reads
    // the counters.
    ASSERT_TRUE(eventually([&] { return client->IsTerminalFailure(); }));
    EXPECT_EQ(client->AttemptCount(), 3);
    EXPECT_FALSE(client->IsReady());
    // rfind with position 0 can match only at the start, so this is a prefix test. The text after
    // the kind is left open.
    EXPECT_EQ(client->LastError().rfind("Transport: ", 0), 0u) << client->LastError();
    // Terminal failure is final for this client: another start is ignored and the count stays at
    // 3.
    client->StartConnecting();
    EXPECT_EQ(client->AttemptCount(), 3);
    // This client was made without a Session, so the test disposes of it and waits for its work to
    // end.
    client->Dispose();
    EXPECT_TRUE(client->WaitUntilIdle(kPatience));
}

TEST(MonitorClient, SamplesOfferedBeforeTheHandshakeAreRefusedAndDrawNoSequence) {
    // A clock that stands still makes the timestamps, and with them the whole payload, comparable
    // character for character.
    Session s(Fault::None, [](auto& settings) { settings.clock = [] { return int64_t{1700000000123}; }; });
    EXPECT_FALSE(s.client->TryEnqueueSample(sampleValues()));
    ASSERT_TRUE(s.startAndSettle());
    ASSERT_TRUE(s.client->IsReady());
    // Not an object: refused, and no sequence number is used up.
    EXPECT_FALSE(s.client->TryEnqueueSample(ordered_json()));
    EXPECT_FALSE(s.client->TryEnqueueSample(ordered_json::array({1, 2})));
    // Three offers were refused before this loop: one before the handshake, then a null and an
    // array. The first accepted sample still gets sequence 1, so the loop's i of 0 to 2 goes out
    // as 1 to 3.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(s.client->TryEnqueueSample(sampleValues(i)));
    // A true result from TryEnqueueSample means queued, not delivered, so the monitor's count is
    // awaited before its messages are indexed.
    ASSERT_TRUE(s.monitor.waitForMessages("sampleBatch", 3, kPatience));
    const auto batches = s.monitor.received("sampleBatch");
    for (int i = 0; i < 3; ++i) {
        const auto& m = batches[i].message;
        EXPECT_EQ(m["schemaRevision"], 4);
        // Samples queued back to back are not merged: each travels in a batch of its own.
        ASSERT_EQ(m["samples"].size(), 1u);
        EXPECT_EQ(m["samples"][0]["sequence"], i + 1);
        EXPECT_EQ(m["samples"][0]["timestamp"], 1700000000123);
    }
    // Values go out with their keys and order unchanged.
    EXPECT_EQ(
        batches[0].payload,
        R"({"type":"sampleBatch","schemaRevision":4,"samples":[{"timestamp":1700000000123,"sequence":1,)"
        R"("values":{"fps":60.5,"frameCount":600,"scenePhase":"fishing","activeTimelineIds":["t1","t2"]}}]})");
    EXPECT_TRUE(s.monitor.problems().empty());
}

TEST(MonitorClient, HeartbeatsFollowTheIntervalWithTheClocksTime) {
    // Declared before the session so that it outlives the client, whose clock holds a reference to
    // it. It is atomic so that the clock may be called from any thread.
    std::atomic<int64_t> now{5000};
    Session s(Fault::None, [&](auto& settings) {
        settings.heartbeatIntervalMs = 10;
        // Each call returns a value one higher than the last, so two heartbeats cannot carry the
        // same time however close together they are sent.
        settings.clock = [&now] { return now.fetch_add(1); };
    });
    ASSERT_TRUE(s.startAndSettle());
    ASSERT_TRUE(s.monitor.waitForMessages("heartbeat", 3, kPatience));
    const auto beats = s.monitor.received("heartbeat");
    // Compares beats 0 with 1 and 1 with 2. Only a strict rise is asked for, not a step of exactly
    // 1, so other uses of the clock do not matter.
    for (std::size_t i = 1; i < 3; ++i)
        EXPECT_LT(beats[i - 1].message["clientTimestamp"].get<int64_t>(),
                  beats[i].message["clientTimestamp"].get<int64_t>());
    EXPECT_EQ(beats[0].payload.rfind(R"({"type":"heartbeat","clientTimestamp":)", 0), 0u);
    EXPECT_TRUE(s.client->IsReady());
}

TEST(MonitorClient, StartWhileRunningDoesNothingAndStopThenStartReachesReadyAgain) {
    Session s;
    ASSERT_TRUE(s.startAndSettle());
    ASSERT_TRUE(s.client->IsReady());
    // If this start were not ignored, it would open a second connection. The count is checked only
    // after two samples have gone through, and it must still be 1.
    s.client->StartConnecting();
    ASSERT_TRUE(s.client->TryEnqueueSample(sampleValues()));
    ASSERT_TRUE(s.client->TryEnqueueSample(sampleValues()));
    ASSERT_TRUE(s.monitor.waitForMessages("sampleBatch", 2, kPatience));
    EXPECT_EQ(s.monitor.connectionsAccepted(), 1);

    // A start right after the stop comes while the stopped lifetime is still ending: it is held back
    // and runs once that lifetime is over.
    for (int round = 2; round <= 4; ++round) {
        // The round number doubles as the expected connection count: the first start made
        // connection 1, so rounds 2 to 4 make connections 2 to 4.
        s.client->Stop();
        // The stop shows to callers at once: the client is no longer ready and refuses samples,
        // even if the old lifetime has not finished ending.
        EXPECT_FALSE(s.client->IsReady());
        EXPECT_FALSE(s.client->TryEnqueueSample(sampleValues()));
        s.client->StartConnecting();
        ASSERT_TRUE(eventually([&] { return s.client->IsReady(); })) << s.client->LastError();
        EXPECT_EQ(s.monitor.connectionsAccepted(), round);
        // Neither the stop nor the restart may leave an error text behind.
        EXPECT_EQ(s.client->LastError(), "");
        // Each session numbers its samples from 1.
        ASSERT_TRUE(s.client->TryEnqueueSample(sampleValues()));
        // The monitor counts batches over all connections: two from the first session and one for
        // each round so far. Round 3 therefore waits for 2 + 2 = 4.
        ASSERT_TRUE(s.monitor.waitForMessages("sampleBatch", 2 + (round - 1), kPatience));
        EXPECT_EQ(s.monitor.received("sampleBatch").back().message["samples"][0]["sequence"], 1);
        EXPECT_EQ(s.monitor.received("sampleBatch").back().connection, round);
    }
    EXPECT_FALSE(s.client->IsTerminalFailure());
}

// Both ways of ending the client run through the same checks, and differ only in whether a later
// start has an effect.
TEST(MonitorClient, StopOrDisposeWhileAReadBlocksReturnsAtOnceAndRecordsNothing) {
    for (bool dispose : {false, true}) {
        SCOPED_TRACE(dispose ? "Dispose" : "Stop");
        // The time-out of 600000 ms is ten minutes, so during the test only the stop or dispose
        // can end the wait for the acknowledgement.
        Session s(Fault::NeverAcknowledge, [](auto& settings) { settings.handshakeTimeoutMs = 600000; });
        s.client->StartConnecting();
        // Once the hello has arrived, the client has nothing left to do but wait for an answer
        // that never comes.
        ASSERT_TRUE(s.monitor.waitForMessages("hello", 1, kPatience));
        if (dispose) {
            // The second call checks that disposing twice does no harm.
            s.client->Dispose();
            s.client->Dispose();
        } else {
            s.client->Stop();
        }
        ASSERT_TRUE(s.client->WaitUntilIdle(kPatience));
        EXPECT_FALSE(s.client->IsTerminalFailure());
        EXPECT_FALSE(s.client->IsReady());
        // Breaking off the read counts neither as a failure nor as a reason to retry: no error is
        // kept and the attempt count stays at 1.
        EXPECT_EQ(s.client->LastError(), "");
        EXPECT_EQ(s.client->AttemptCount(), 1);
        ASSERT_TRUE(s.monitor.waitForClosedConnections(1, kPatience));
        // A stopped client starts again; a disposed one does not.
        s.client->StartConnecting();
        if (dispose) {
            // A request that should not happen cannot be waited for, so the test gives it a short
            // time and then finds only the request of the first start.
            std::this_thread::sleep_for(20ms);
            EXPECT_EQ(s.monitor.discoveryRequests(), 1);
        } else {
            ASSERT_TRUE(s.monitor.waitForMessages("hello", 2, kPatience));
        }
    }
}

TEST(MonitorClient, StopWhileTheDiscoveryRequestBlocksEndsTheLifetimeQuietly) {
    auto server = fishtest::TestServer::http();
    // The stalled path keeps the request unanswered, so the client is stopped inside the HTTP
    // exchange, before any stream connection exists.
    server->setFault("/deep-monitor/discovery", {.stall = true});
    server->start();
    auto client = RuntimeDeepMonitorClient::Create(quickSettings(server->url("/deep-monitor/discovery")));
    client->StartConnecting();
    // Without this wait the stop could come before the request was sent, and the test would miss
    // the case it is about.
    ASSERT_TRUE(eventually([&] { return server->hits() == 1; }));
    client->Stop();
    ASSERT_TRUE(client->WaitUntilIdle(kPatience));
    EXPECT_EQ(client->LastError(), "");
    EXPECT_EQ(client->AttemptCount(), 1);
    EXPECT_FALSE(client->IsTerminalFailure());
    client->Dispose();
    // The stall is released only after the client has gone idle, so no answer from the server can
    // have helped the stop along.
    server->releaseStalls();
}

TEST(MonitorClient, AStartHeldBackByAStopIsCancelledByAnotherStop) {
    Session s(Fault::NeverAcknowledge, [](auto& settings) { settings.handshakeTimeoutMs = 600000; });
    s.client->StartConnecting();
    ASSERT_TRUE(s.monitor.waitForMessages("hello", 1, kPatience));
    s.client->Stop();
    // No wait separates this start from the stop before it, so the old lifetime may still be
    // ending and the start is held back. The next stop has to drop it as well.
    s.client->StartConnecting();
    s.client->Stop();
    ASSERT_TRUE(s.client->WaitUntilIdle(kPatience));
    std::this_thread::sleep_for(20ms);
    // The one request belongs to the first start. A held start that outlived the second stop would
    // have made another.
    EXPECT_EQ(s.monitor.discoveryRequests(), 1);
}

TEST(MonitorErrors, FormatErrorNamesTheKindAndAddsAMessageThatIsNotBlank) {
    // The errors are kept as exception_ptr so that unrelated types fit one table, even a thrown
    // int. A blank message leaves the kind alone, without a colon; a standard exception is given
    // the kind Error, and a value that is no exception yields just that word.
    const struct {
        std::exception_ptr error;
        std::string text;
    } cases[] = {
        {std::make_exception_ptr(DeepMonitorException(DeepMonitorErrorKind::InvalidData, "bad")),
         "InvalidData: bad"},
        {std::make_exception_ptr(DeepMonitorException(DeepMonitorErrorKind::Timeout, "slow")),
         "Timeout: slow"},
        {std::make_exception_ptr(DeepMonitorException(DeepMonitorErrorKind::ClosedStream, "gone")),
         "ClosedStream: gone"},
        {std::make_exception_ptr(DeepMonitorException(DeepMonitorErrorKind::NotConnected, "no")),
         "NotConnected: no"},
        {std::make_exception_ptr(DeepMonitorException(DeepMonitorErrorKind::Transport, "reset")),
         "Transport: reset"},
        {std::make_exception_ptr(DeepMonitorException(DeepMonitorErrorKind::Cancelled, "   ")), "Cancelled"},
        {std::make_exception_ptr(engine::OperationCanceledException()),
         "Cancelled: The operation was canceled."},
        {std::make_exception_ptr(std::runtime_error("plain")), "Error: plain"},
        {std::make_exception_ptr(42), "Error"},
    };
    for (const auto& c : cases) EXPECT_EQ(RuntimeDeepMonitorClient::FormatError(c.error), c.text);
}

TEST(MonitorErrors, LoopbackHostsAreTheLoopbackRangesAndLocalhost) {
    // The whole 127 range counts, not only 127.0.0.1. IPv6 is accepted with or without brackets,
    // and localhost in any letter case.
    for (const char* host : {"127.0.0.1", "127.10.20.30", "::1", "[::1]", "localhost", "LocalHost"})
        EXPECT_TRUE(RuntimeDeepMonitorClient::IsLoopbackHost(host)) << host;
    for (const char* host : {"128.0.0.1", "10.0.0.1", "0.0.0.0", "::", "::ffff:8.8.8.8",
                             "localhost.example.com", "example.com", "", "127.0.0.1 ", "evil.localhost"})
        EXPECT_FALSE(RuntimeDeepMonitorClient::IsLoopbackHost(host)) << host;
}

// --- Messages as JSON ---------------------------------------------------------------------------------

TEST(MonitorSchema, DeclaresEightyNineMetricsAndTwentyChartsInOrder) {
    const auto schema = RuntimeDeepMonitorClient::CreateSchemaMessage();
    ordered_json json =
        ROZazuvi::ToJson(ROZazuvi::DeepMonitorMessage(schema), RuntimeDeepMonitorClient::JsonSettings());
    EXPECT_EQ(json["type"], "schemaDeclare");
    EXPECT_EQ(json["schemaRevision"], 4);
    ASSERT_EQ(json["metrics"].size(), 89u);
    ASSERT_EQ(json["charts"].size(), 20u);
    // Serves two checks: that no metric key occurs twice, and later that the charts name only
    // declared metrics.
    std::set<std::string> keys;
    // ordered_json keeps members in the order they were written, so the order on the wire can be
    // compared. The default json type would sort them by name.
    const std::vector<std::string> memberOrder = {"key",       "label",           "unit",       "color",
                                                  "valueType", "aggregationHint", "description"};
    for (const auto& m : json["metrics"]) {
        std::vector<std::string> members;
        for (auto it = m.begin(); it != m.end(); ++it) members.push_back(it.key());
        EXPECT_EQ(members, memberOrder);
        EXPECT_EQ(m["aggregationHint"], "last");
        EXPECT_EQ(m["color"].get<std::string>().size(), 7u);
        // insert returns false in second when the key is already in the set, which is how a
        // duplicate is found.
        EXPECT_TRUE(keys.insert(m["key"]).second) << m["key"];
    }
    EXPECT_EQ(json["metrics"][0]["key"], "fps");
    EXPECT_EQ(json["metrics"][88]["key"], "error");
    // A metric without unit carries "", not a missing member.
    EXPECT_EQ(json["metrics"][6]["key"], "memoryLevel");
    EXPECT_EQ(json["metrics"][6]["unit"], "");
    for (std::size_t i = 0; i < 20; ++i) {
        const auto& c = json["charts"][i];
        EXPECT_EQ(c["order"], i);
        for (const auto& k : c["metricKeys"]) EXPECT_TRUE(keys.contains(k)) << k;
        // Charts 0 to 15 have axis members and enabled statistics. Charts 16 to 19 are state
        // charts: they leave both axis members out, have statistics disabled and do not list min.
        const bool state = i >= 16;
        EXPECT_EQ(c.contains("yAxisLabel"), !state) << c["id"];
        EXPECT_EQ(c.contains("yAxisUnit"), !state) << c["id"];
        EXPECT_EQ(c["stats"]["enabled"], !state);
        EXPECT_EQ(c["stats"]["computations"], state ? ordered_json::array({"max", "average"})
                                                    : ordered_json::array({"max", "min", "average"}));
        EXPECT_EQ(c["stats"]["scope"], "visible-range");
        EXPECT_EQ(c["stats"]["surface"], "monitor-and-reports");
    }
    // An axis unit that is empty still goes out as "", unlike on a state chart, where the member
    // is missing.
    EXPECT_EQ(json["charts"][1]["yAxisUnit"], "");
    EXPECT_EQ(json["charts"][15]["title"], "Camera / Effects");
}

TEST(MonitorSchema, EveryCallBuildsAFreshMessage) {
    auto a = RuntimeDeepMonitorClient::CreateSchemaMessage();
    const auto b = RuntimeDeepMonitorClient::CreateSchemaMessage();
    EXPECT_EQ(a, b);
    // Changes one copy in a plain member and in a nested list. If the messages shared any of this
    // data, the later c would differ from the untouched b.
    a.Metrics[0].Label = "changed";
    a.Charts[0].MetricKeys.clear();
    const auto c = RuntimeDeepMonitorClient::CreateSchemaMessage();
    EXPECT_EQ(b, c);
    EXPECT_EQ(c.Metrics[0].Label, "FPS");
}

TEST(MonitorJson, NamesAreCamelCasedNullsLeftOutAndFloatsShortest) {
    const auto& settings = RuntimeDeepMonitorClient::JsonSettings();
    // A hello without token leaves the member out.
    EXPECT_EQ(ROZazuvi::ToJson(ROZazuvi::HelloMessage{}, settings).dump(),
              R"({"type":"hello","protocolVersion":1})");
    ROZazuvi::SampleBatchMessage batch;
    ordered_json values = ordered_json::object();
    // The wrapper makes a float print as the shortest decimal that reads back as the same float.
    // Widened to a double, 0.1f would print as 0.10000000149011612.
    values["fps"] = ROZazuvi::DeepMonitorFloat(0.1f);
    values["durationSec"] = ROZazuvi::DeepMonitorFloat(16.666666f);
    values["frameCount"] = 600;
    // A plain double with a whole value keeps its ".0", while the integer above it goes out
    // without one.
    values["sessionElapsedSec"] = 10.0;
    // The naming rule also reaches the keys inside values: Upper goes out as upper.
    values["Upper"] = "kept under the rule";
    batch.Samples.push_back({1, 2, std::move(values)});
    EXPECT_EQ(
        ROZazuvi::ToJson(std::move(batch), settings).dump(),
        R"({"type":"sampleBatch","schemaRevision":4,"samples":[{"timestamp":1,"sequence":2,"values":)"
        R"({"fps":0.1,"durationSec":16.666666,"frameCount":600,"sessionElapsedSec":10.0,"upper":"kept under the rule"}}]})");
    const auto chart = RuntimeDeepMonitorClient::CreateStateChart("s", "S", {"error"}, 3);
    EXPECT_EQ(
        ROZazuvi::ToJson(chart, settings).dump(),
        R"({"id":"s","title":"S","metricKeys":["error"],"order":3,"stats":{"enabled":false,)"
        R"("computations":["max","average"],"scope":"visible-range","surface":"monitor-and-reports"}})");
    // A frame is a four-byte length, highest byte first, followed by the JSON. The length does not
    // count itself: this text has 40 bytes, so the header is 0, 0, 0, 40 and the frame has 44
    // bytes.
    const auto frame = RuntimeDeepMonitorClient::EncodeFrame(ROZazuvi::HeartbeatMessage{"heartbeat", 7});
    const std::string text = R"({"type":"heartbeat","clientTimestamp":7})";
    ASSERT_EQ(frame.size(), 4 + text.size());
    EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + 4),
              (std::vector<uint8_t>{0, 0, 0, static_cast<uint8_t>(text.size())}));
    EXPECT_EQ(std::string(frame.begin() + 4, frame.end()), text);
}

TEST(MonitorJson, TheDiscoveryDocumentIsReadLeniently) {
    using Doc = ROZazuvi::DeepMonitorDiscoveryDocument;
    // Empty, blank and null input give no document instead of an exception, so the caller has to
    // check the result before using it.
    EXPECT_FALSE(Doc::Read(""));
    EXPECT_FALSE(Doc::Read("  \n"));
    EXPECT_FALSE(Doc::Read("null"));
    const auto doc =
        Doc::Read(R"({"KIND":"k","extra":[1],"DiscoveryVersion":1,"sTrEaM":{"Host":"h","PORT":9}})");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->Kind, "k");
    EXPECT_EQ(doc->DiscoveryVersion, 1);
    ASSERT_TRUE(doc->Stream);
    EXPECT_EQ(doc->Stream->Host, "h");
    EXPECT_EQ(doc->Stream->Port, 9);
    // Reading does not judge completeness: a missing token is simply left unset here, and it is
    // the connection attempt that refuses such a document.
    EXPECT_FALSE(doc->Stream->SessionToken);
    // Three of these are valid JSON but not objects, and one is cut off. All have to surface as
    // the same kind of error.
    for (const char* bad : {"[1]", "{", "\"text\"", "12"}) {
        try {
            Doc::Read(bad);
            // Reached only when Read did not throw. An exception of another type would pass the
            // handler and fail the test as well.
            ADD_FAILURE() << bad;
        } catch (const DeepMonitorException& e) {
            EXPECT_EQ(e.kind(), DeepMonitorErrorKind::InvalidData) << bad;
        }
    }
}

}  // namespace
}  // namespace monitortest
