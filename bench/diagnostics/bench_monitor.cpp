// The monitor client's two hot paths, each beside a fair peer, in one run:
//   EnqueueSample:          build an 89-value sample and hand it to a ready client
//   BuildSampleJson:        build the same JSON object alone
//   FramesThroughClient:    10,000 samples queued on a ready client until the local monitor has them all
//   FramesThroughBareSocket: the same frames, encoded beforehand, written through a bare TcpSocket
//   PacedEnqueueSample / PacedBuildSampleJson: the first pair, one sample a millisecond, as a client
//                          samples (its recorder samples once a second)
// The ratios are printed last: enqueue / build, in a burst and paced (medians of rounds run in turn),
// and client / bare socket (time per 10,000 frames).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/RatioReporter.h"
#include "diagnostics/monitor/RuntimeDeepMonitorClient.h"
#include "engine/net/TcpSocket.h"
#include "tools/monitor/LocalMonitor.h"

namespace {

using nlohmann::ordered_json;
using ROZazuvi::RuntimeDeepMonitorClient;
constexpr int kFrames = 10000;

// One value of every declared metric, of the metric's type.
ordered_json sample(int i) {
    static const auto schema = RuntimeDeepMonitorClient::CreateSchemaMessage();
    ordered_json values = ordered_json::object();
    for (const auto& m : schema.Metrics) {
        if (m.ValueType == "string")
            values[m.Key] = "fishing";
        else if (m.ValueType == "string-list")
            values[m.Key] = ordered_json::array({"timeline-a", "timeline-b"});
        else
            values[m.Key] = 12.5 + i;
    }
    return values;
}

// A monitor of the benchmark's own, counting what it receives.
std::unique_ptr<localmonitor::LocalMonitor> startMonitor() {
    localmonitor::LocalMonitor::Options o;
    o.keepMessages = false;
    auto m = std::make_unique<localmonitor::LocalMonitor>(o);
    m->start();
    return m;
}

std::shared_ptr<RuntimeDeepMonitorClient> readyClient(const localmonitor::LocalMonitor& monitor) {
    RuntimeDeepMonitorClient::Settings s;
    s.discoveryUrl = monitor.discoveryUrl();
    auto client = RuntimeDeepMonitorClient::Create(s);
    client->StartConnecting();
    while (!client->IsReady() && !client->IsTerminalFailure())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return client;
}

void BM_BuildSampleJson(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        ordered_json values = sample(i++);
        benchmark::DoNotOptimize(values);
    }
}

void BM_EnqueueSample(benchmark::State& state) {
    auto monitor = startMonitor();
    auto client = readyClient(*monitor);
    int i = 0;
    for (auto _ : state) {
        if (!client->TryEnqueueSample(sample(i++))) state.SkipWithError("the client is not ready");
    }
    client->Dispose();
    client->WaitUntilIdle(std::chrono::minutes(1));
}

// The same pair paced as a client samples: one sample a period (a thousand times the recorder's rate
// of one a second), each timed alone, so that the send loop and the monitor keep up as they do in a
// running client, and neither side is timed while it waits for the next period.
constexpr auto kSamplePeriod = std::chrono::milliseconds(1);
constexpr int kPacedSamples = 2000;

template <class Body>
void paced(benchmark::State& state, Body&& body) {
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();
    int i = 0;
    for (auto _ : state) {
        next += kSamplePeriod;
        std::this_thread::sleep_until(next);
        const auto start = Clock::now();
        body(i++);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

void BM_PacedBuildSampleJson(benchmark::State& state) {
    paced(state, [](int i) {
        ordered_json values = sample(i);
        benchmark::DoNotOptimize(values);
    });
}

void BM_PacedEnqueueSample(benchmark::State& state) {
    auto monitor = startMonitor();
    auto client = readyClient(*monitor);
    paced(state, [&](int i) {
        if (!client->TryEnqueueSample(sample(i))) state.SkipWithError("the client is not ready");
    });
    client->Dispose();
    client->WaitUntilIdle(std::chrono::minutes(1));
}

void BM_FramesThroughClient(benchmark::State& state) {
    auto monitor = startMonitor();
    auto client = readyClient(*monitor);
    std::size_t total = 0;
    for (auto _ : state) {
        for (int i = 0; i < kFrames; ++i)
            if (!client->TryEnqueueSample(sample(i))) state.SkipWithError("the client is not ready");
        total += kFrames;
        monitor->waitForMessages("sampleBatch", total, std::chrono::minutes(5));
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    client->Dispose();
    client->WaitUntilIdle(std::chrono::minutes(1));
}

void BM_FramesThroughBareSocket(benchmark::State& state) {
    // The same session: hello and schema, then the sample frames the client would send.
    auto frame = [](ROZazuvi::DeepMonitorMessage m) {
        return RuntimeDeepMonitorClient::EncodeFrame(std::move(m));
    };
    ROZazuvi::HelloMessage hello;
    hello.SessionToken = "local-session-token";
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < kFrames; ++i) {
        ROZazuvi::SampleBatchMessage batch;
        batch.Samples.push_back({1700000000000, i + 1, sample(i)});
        frames.push_back(frame(std::move(batch)));
    }
    auto monitor = startMonitor();
    engine::net::TcpSocket socket;
    std::string error;
    socket.connect("127.0.0.1", monitor->streamPort(), 5000, error);
    std::error_code ec;
    engine::net::BufferedReader reader(socket);
    auto sendOne = [&](const std::vector<uint8_t>& bytes) {
        const std::span<const uint8_t> pieces[] = {{bytes.data(), 4}, {bytes.data() + 4, bytes.size() - 4}};
        socket.writeAll(pieces, ec);
    };
    sendOne(frame(std::move(hello)));
    sendOne(frame(RuntimeDeepMonitorClient::CreateSchemaMessage()));
    // The acknowledgements are read on a thread of their own, as the client's receive loop does.
    std::jthread drain([&] {
        std::array<uint8_t, 4> header;
        std::vector<uint8_t> body;
        std::error_code rec;
        while (reader.readExactly(header, rec)) {
            body.resize(std::size_t(header[0]) << 24 | std::size_t(header[1]) << 16 |
                        std::size_t(header[2]) << 8 | header[3]);
            if (!reader.readExactly(body, rec)) break;
        }
    });
    std::size_t total = 0;
    for (auto _ : state) {
        for (const auto& f : frames) sendOne(f);
        total += kFrames;
        monitor->waitForMessages("sampleBatch", total, std::chrono::minutes(5));
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    socket.interrupt();
}

// Fixed counts: the client's queue has no bound, and the enqueue benchmark fills it faster than it
// drains. The pair runs in rounds, in turn, so that a machine whose speed drifts slows both alike; the
// ratio is of the medians of the rounds.
constexpr int kRounds = 7;
constexpr int kFrameRounds = 5;
const bool registered = [] {
    for (int round = 0; round < kRounds; ++round) {
        benchmark::RegisterBenchmark("BM_EnqueueSample", BM_EnqueueSample)->Iterations(10000);
        benchmark::RegisterBenchmark("BM_BuildSampleJson", BM_BuildSampleJson)->Iterations(10000);
    }
    for (int round = 0; round < kRounds; ++round) {
        benchmark::RegisterBenchmark("BM_PacedEnqueueSample", BM_PacedEnqueueSample)
            ->UseManualTime()
            ->Iterations(kPacedSamples);
        benchmark::RegisterBenchmark("BM_PacedBuildSampleJson", BM_PacedBuildSampleJson)
            ->UseManualTime()
            ->Iterations(kPacedSamples);
    }
    // Both sides of this pair wait for the same monitor, whose pace drifts with the machine's.
    for (int round = 0; round < kFrameRounds; ++round) {
        benchmark::RegisterBenchmark("BM_FramesThroughClient", BM_FramesThroughClient)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
        benchmark::RegisterBenchmark("BM_FramesThroughBareSocket", BM_FramesThroughBareSocket)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
    }
    return true;
}();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    fishbench::RatioReporter reporter({{"BM_EnqueueSample", "BM_BuildSampleJson"},
                                       {"BM_PacedEnqueueSample", "BM_PacedBuildSampleJson"},
                                       {"BM_FramesThroughClient", "BM_FramesThroughBareSocket"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
