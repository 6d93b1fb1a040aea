#pragma once
// The client of the runtime monitor: it finds the monitoring tool through an HTTP discovery document
// on the loopback address, opens one TCP connection, greets the tool and declares the schema, then
// sends each queued sample and a heartbeat at an interval while it reads the tool's answers.
//
//   auto client = ROZazuvi::RuntimeDeepMonitorClient::Create();
//   client->StartConnecting();
//   if (client->IsReady()) client->TryEnqueueSample(std::move(values));
//   if (client->IsTerminalFailure()) log(client->LastError());
//   client->Dispose();
//
// At most three attempts (discovery, connect, handshake), one retry delay apart; a session that was
// ready is not re-established once it fails. The lifetime and a session's send, receive and
// heartbeat loops run on the client's own threads, which keep the client alive while they run; the
// calls above never wait for the network. Failures show only as state (LastError, terminal failure).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "diagnostics/monitor/MonitorMessages.h"
#include "diagnostics/monitor/PackedArena.h"
#include "engine/async/StopWaits.h"
#include "engine/net/HttpRequest.h"

namespace engine::net {
class TcpSocket;
}

namespace ROZazuvi {

// The HTTP client of discovery: one blocking GET with a limit on the whole request, ended early when
// the token stops. Failures are thrown as DeepMonitorException.
class DeepMonitorHttpClient {
public:
    explicit DeepMonitorHttpClient(long totalTimeoutMs) : totalTimeoutMs_(totalTimeoutMs) {}
    // The body of a 2xx reply.
    std::string GetString(const std::string& url, std::stop_token token) const;
    long totalTimeoutMs() const { return totalTimeoutMs_; }

private:
    long totalTimeoutMs_;
};

class RuntimeDeepMonitorClient : public std::enable_shared_from_this<RuntimeDeepMonitorClient> {
public:
    static constexpr const char* DiscoveryUrl = "http://127.0.0.1:27183/deep-monitor/discovery";
    static constexpr int32_t ProtocolVersion = 1;
    static constexpr int32_t SchemaRevision = 4;
    static constexpr int FrameHeaderSize = 4;
    static constexpr int ConnectTimeoutMilliseconds = 5000;
    static constexpr int HeartbeatIntervalMilliseconds = 15000;
    static constexpr int RetryDelayMilliseconds = 1000;
    static constexpr int MaxStartupAttempts = 3;
    static constexpr long DiscoveryTimeoutMilliseconds = 5000;
    // Each acknowledgement of the handshake is awaited at most this long.
    static constexpr int HandshakeTimeoutMilliseconds = 10000;
    // A frame from the tool longer than this is refused before anything is allocated for it.
    static constexpr std::size_t MaxFrameLength = 1u << 20;
    static constexpr const char* DiscoveryKind = "qk-perf.deep-monitor.discovery";

    struct Settings {
        // Loopback hosts only; any other fails each attempt before a request is made.
        std::string discoveryUrl = DiscoveryUrl;
        int heartbeatIntervalMs = HeartbeatIntervalMilliseconds;
        int retryDelayMs = RetryDelayMilliseconds;
        int handshakeTimeoutMs = HandshakeTimeoutMilliseconds;
        std::size_t maxFrameLength = MaxFrameLength;
        // Unix time in milliseconds (UTC) for sample and heartbeat timestamps; the system clock when empty.
        std::function<int64_t()> clock;
    };

    static std::shared_ptr<RuntimeDeepMonitorClient> Create();
    static std::shared_ptr<RuntimeDeepMonitorClient> Create(Settings settings);
    ~RuntimeDeepMonitorClient();
    RuntimeDeepMonitorClient(const RuntimeDeepMonitorClient&) = delete;
    RuntimeDeepMonitorClient& operator=(const RuntimeDeepMonitorClient&) = delete;

    // --- The main thread's operations (all return at once) ---
    void StartConnecting();
    // Queues a sample (a JSON object of metric key to value) when a session is ready.
    bool TryEnqueueSample(nlohmann::ordered_json values);
    void Stop();
    void Dispose();
    bool IsReady() const { return mReady.load(); }
    bool IsTerminalFailure() const { return mTerminalFailure.load(); }
    int32_t AttemptCount() const { return mAttemptCount.load(); }
    std::string LastError() const;

    // Tear-down: waits until every thread of the client has ended (false when the time ran out).
    bool WaitUntilIdle(std::chrono::milliseconds timeout) const;

    // --- Process-wide objects and static helpers ---
    static const DeepMonitorHttpClient& SharedHttpClient();
    static const DeepMonitorJsonSettings& JsonSettings();
    static SchemaDeclareMessage CreateSchemaMessage();
    static ChartDefinition CreateNumericChart(std::string id, std::string title,
                                              std::vector<std::string> metricKeys, int32_t order,
                                              std::string yAxisLabel, std::string yAxisUnit);
    static ChartDefinition CreateStateChart(std::string id, std::string title,
                                            std::vector<std::string> metricKeys, int32_t order);
    static DeepMonitorException CreateProtocolException(const nlohmann::ordered_json& message);
    // The failure's kind name, and ": " and its message when that is not blank.
    static std::string FormatError(std::exception_ptr error);
    // The wire form of a message: the big-endian length and the UTF-8 JSON text.
    static std::vector<uint8_t> EncodeFrame(DeepMonitorMessage message);
    // Whether a host names the loopback interface (127.0.0.0/8, ::1, "localhost").
    static bool IsLoopbackHost(std::string_view host);

private:
    struct NetworkStream;
    struct SessionOutcome;
    explicit RuntimeDeepMonitorClient(Settings settings);

    // Protocol operations; each throws DeepMonitorException (Cancelled once the token has stopped).
    DeepMonitorDiscoveryDocument FetchDiscoveryDocumentAsync(std::stop_token token);
    void ConnectAsync(engine::net::TcpSocket& tcpClient, const std::string& host, int64_t port,
                      std::stop_token token);
    void SendMessageAsync(const std::shared_ptr<NetworkStream>& stream, DeepMonitorMessage message,
                          std::stop_token token);
    // Frames in one gathered write (at most MaxFramesPerWrite).
    static constexpr std::size_t MaxFramesPerWrite = 32;
    void SendFramesAsync(const std::shared_ptr<NetworkStream>& stream, std::span<const std::string> payloads,
                         std::stop_token token);
    std::vector<uint8_t> ReadExactAsync(const std::shared_ptr<NetworkStream>& stream, std::size_t length,
                                        std::stop_token token);
    nlohmann::ordered_json ReadMessageAsync(const std::shared_ptr<NetworkStream>& stream,
                                            std::stop_token token);
    void ExpectMessageAsync(const std::shared_ptr<NetworkStream>& stream, const std::string& expectedType,
                            std::stop_token token);
    static void HandleServerMessage(const nlohmann::ordered_json& message);

    // Lifetime, attempt and loops, each on a thread of its own.
    void RunAsync(std::stop_token token);
    void ConnectAndRunAsync(std::stop_token token);
    void SendLoopAsync(std::shared_ptr<NetworkStream> stream, std::stop_token token);
    void ReceiveLoopAsync(std::shared_ptr<NetworkStream> stream, std::stop_token token);
    void HeartbeatLoopAsync(std::shared_ptr<NetworkStream> stream, std::stop_token token);
    // A queued sample, its values packed (PackedJson.h) into the client's arena (PackedArena.h): the
    // batch message around it is built by the send loop, off the caller's thread. Once sent, its
    // values go back to the arena and the record to the enqueueing thread, to reuse.
    struct QueuedSample {
        int64_t Timestamp = 0;
        int32_t Sequence = 0;
        PackedBlock Values;
        QueuedSample* Next = nullptr;
    };
    using SampleChain = std::vector<std::unique_ptr<QueuedSample>>;
    // Takes every queued sample at once, oldest first, into the empty `batch`; false when none is
    // queued (the send loop then counts as idle, and the next sample queued wakes it).
    bool TryDequeueMessage(SampleChain& batch);
    static void FreeSamples(QueuedSample* chain);
    void CleanupConnection();

    // Starts a lifetime; the caller holds mStateLock.
    void StartLifetimeLocked();
    void LifetimeEnded();
    bool Spawn(std::function<void()> body);
    int64_t NowMs() const;
    [[noreturn]] static void Fail(std::stop_token token, DeepMonitorErrorKind kind,
                                  const std::string& message);

    const Settings mSettings;

    // The queue is a lock-free stack that the send loop takes whole and puts back in order.
    // mQueueLock orders the enqueueing callers among themselves and with the clean-up, never with
    // the send loop: queueing never waits for it.
    std::mutex mQueueLock;
    std::atomic<QueuedSample*> mOutboundMessages{nullptr};
    // Sent samples handed back (at most MaxSpentDocuments wait; beyond that the send loop frees
    // them), and those taken from there by the callers, each call freeing or reusing two.
    static constexpr int MaxSpentDocuments = 64;
    std::atomic<QueuedSample*> mSpentSamples{nullptr};
    std::atomic<int> mSpentCount{0};
    QueuedSample* mReusableSamples = nullptr;  // under mQueueLock
    // Where queued samples keep their packed values; a block still held when the client goes keeps
    // its chunk until it is released.
    PackedArena mSampleArena;
    // Released when a sample is queued while the send loop is idle (it found the queue empty and
    // waits); after sending, the loop watches the queue for SendPollMicroseconds, then looks at it
    // every SendNapMicroseconds for SendLingerMilliseconds, before it goes idle, so that a caller
    // queueing samples often does not wake it for each.
    engine::CountingSemaphore mSendSignal;
    std::atomic<bool> mSendLoopIdle{false};
    static constexpr int SendPollMicroseconds = 50;
    static constexpr int SendNapMicroseconds = 500;
    static constexpr int SendLingerMilliseconds = 20;

    // Guards the lifetime's bookkeeping: its stop source, whether it still runs, a start held back.
    std::mutex mStateLock;
    std::optional<std::stop_source> mLifetimeCts;
    bool mLifetimeRunning = false;
    bool mStartPending = false;

    std::mutex mConnectionLock;
    std::shared_ptr<engine::net::TcpSocket> mTcpClient;
    std::shared_ptr<NetworkStream> mNetworkStream;

    std::atomic<bool> mStarted{false};
    std::atomic<bool> mReady{false};
    std::atomic<bool> mTerminalFailure{false};
    std::atomic<bool> mDisposed{false};
    std::atomic<int32_t> mAttemptCount{0};
    std::atomic<int32_t> mNextSequence{0};
    mutable std::mutex mErrorLock;
    std::string mLastError;

    mutable std::mutex mThreadsLock;
    mutable std::condition_variable mThreadsChanged;
    int mRunningThreads = 0;
};

}  // namespace ROZazuvi
