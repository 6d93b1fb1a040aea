#include "diagnostics/monitor/RuntimeDeepMonitorClient.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <asio/error.hpp>
#include <cstring>
#include <span>
#include <thread>

#include "diagnostics/monitor/PackedJson.h"
#include "engine/async/Task.h"
#include "engine/net/TcpSocket.h"
#include "utility/strings/CamelCase.h"
#include "utility/strings/Text.h"

namespace ROZazuvi {

namespace Strings = RAZoro::Orbit::Tools::Strings;
using nlohmann::ordered_json;
using Kind = DeepMonitorErrorKind;

// The connection's stream: reads go through one buffered reader (one reading thread at a time), and
// every frame is written whole under the write lock.
struct RuntimeDeepMonitorClient::NetworkStream {
    explicit NetworkStream(std::shared_ptr<engine::net::TcpSocket> s)
        : socket(std::move(s)), reader(*socket) {}
    std::shared_ptr<engine::net::TcpSocket> socket;
    engine::net::BufferedReader reader;
    std::mutex writeLock;
    std::atomic<bool> disposed{false};
};

// The outcome of the first of a session's loops to finish.
struct RuntimeDeepMonitorClient::SessionOutcome {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::exception_ptr error;

    void finish(std::exception_ptr e) {
        {
            std::lock_guard lock(mutex);
            if (done) return;
            done = true;
            error = std::move(e);
        }
        changed.notify_all();
    }
    std::exception_ptr wait() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return done; });
        return error;
    }
};

namespace {

bool isBlank(const std::optional<std::string>& text) {
    return !text || Strings::TrimWhiteSpace(*text).empty();
}

// The host of an http(s) address, brackets of an IPv6 literal removed; none when the address has
// user information or a port that is not a number.
std::optional<std::string> urlHost(const std::string& url) {
    std::string_view rest(url);
    const auto scheme = rest.find("://");
    if (scheme == std::string_view::npos) return std::nullopt;
    const std::string s = Strings::ToLowerInvariant(rest.substr(0, scheme));
    if (s != "http" && s != "https") return std::nullopt;
    rest.remove_prefix(scheme + 3);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos || authority.empty()) return std::nullopt;
    std::string_view host, port;
    if (authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(1, close - 1);
        port = authority.substr(close + 1);
    } else {
        const auto colon = authority.find(':');
        host = authority.substr(0, colon);
        port = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
    }
    if (!port.empty()) {
        if (port.front() != ':' || port.size() == 1) return std::nullopt;
        for (char c : port.substr(1))
            if (c < '0' || c > '9') return std::nullopt;
    }
    return std::string(host);
}

uint32_t bigEndian32(const uint8_t* b) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

std::array<uint8_t, 4> lengthPrefix(std::size_t n) {
    const auto v = static_cast<uint32_t>(n);
    return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

std::string payloadText(ordered_json& document) {
    // Strings that are not UTF-8 (a script's text) are repaired rather than failing the session.
    return document.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

std::string payloadText(DeepMonitorMessage&& message) {
    ordered_json document = ToJson(std::move(message), RuntimeDeepMonitorClient::JsonSettings());
    return payloadText(document);
}

}  // namespace

// --- Process-wide objects ---------------------------------------------------------------------------

const DeepMonitorHttpClient& RuntimeDeepMonitorClient::SharedHttpClient() {
    static const DeepMonitorHttpClient client(DiscoveryTimeoutMilliseconds);
    return client;
}

const DeepMonitorJsonSettings& RuntimeDeepMonitorClient::JsonSettings() {
    static const DeepMonitorJsonSettings settings{&Strings::ToCamelCase, &Strings::ToCamelCase, true,
                                                  &Strings::IsCamelCase};
    return settings;
}

std::string DeepMonitorHttpClient::GetString(const std::string& url, std::stop_token token) const {
    engine::net::HttpRequest request(url);
    request.totalTimeoutMs = totalTimeoutMs_;
    // A discovery document is a few hundred bytes.
    request.maxBodyBytes = 64 * 1024;
    engine::net::HttpResponse reply;
    {
        std::stop_callback abort(token, [&request] { request.abort(); });
        reply = request.send();
    }
    if (token.stop_requested()) throw DeepMonitorException(Kind::Cancelled, "The operation was canceled.");
    using Failure = engine::net::HttpResponse::Failure;
    if (reply.failure == Failure::Timeout) throw DeepMonitorException(Kind::Timeout, reply.error);
    if (!reply.completed()) throw DeepMonitorException(Kind::Transport, reply.error);
    if (reply.status < 200 || reply.status > 299)
        throw DeepMonitorException(Kind::Transport, "The discovery request was answered with HTTP status " +
                                                        reply.statusText() + ".");
    return std::move(reply.body);
}

// --- Construction and the main thread's operations ----------------------------------------------

std::shared_ptr<RuntimeDeepMonitorClient> RuntimeDeepMonitorClient::Create() {
    return Create(Settings());
}

std::shared_ptr<RuntimeDeepMonitorClient> RuntimeDeepMonitorClient::Create(Settings settings) {
    return std::shared_ptr<RuntimeDeepMonitorClient>(new RuntimeDeepMonitorClient(std::move(settings)));
}

RuntimeDeepMonitorClient::RuntimeDeepMonitorClient(Settings settings) : mSettings(std::move(settings)) {}

RuntimeDeepMonitorClient::~RuntimeDeepMonitorClient() {
    // The threads hold the client, so none runs here any more.
    Dispose();
    // A send loop may have handed samples back after the last clean-up.
    FreeSamples(mOutboundMessages.exchange(nullptr));
    FreeSamples(mSpentSamples.exchange(nullptr));
    FreeSamples(std::exchange(mReusableSamples, nullptr));
}

void RuntimeDeepMonitorClient::FreeSamples(QueuedSample* chain) {
    while (chain) std::unique_ptr<QueuedSample>(std::exchange(chain, chain->Next));
}

void RuntimeDeepMonitorClient::StartConnecting() {
    std::lock_guard lock(mStateLock);
    if (mDisposed || mStarted || mTerminalFailure) return;
    if (mLifetimeRunning) {
        // The stopped lifetime has not ended yet: start once it has (a Stop or Dispose cancels this).
        mStartPending = true;
        return;
    }
    StartLifetimeLocked();
}

void RuntimeDeepMonitorClient::StartLifetimeLocked() {
    mStarted = true;
    mLifetimeCts.emplace();
    std::stop_token token = mLifetimeCts->get_token();
    mLifetimeRunning = true;
    if (!Spawn([this, token] { RunAsync(token); })) {
        mLifetimeRunning = false;
        mStarted = false;
        mLifetimeCts.reset();
        std::lock_guard lock(mErrorLock);
        mLastError = "Transport: the monitor client could not start its thread.";
    }
}

bool RuntimeDeepMonitorClient::TryEnqueueSample(ordered_json values) {
    if (!mReady) return false;
    if (!values.is_object() || mTerminalFailure || mDisposed) return false;
    // Records of samples already sent come back, two a call (a caller that enqueues keeps pace with
    // the send loop): one is freed, the other refilled.
    std::unique_ptr<QueuedSample> spent, sample;
    {
        std::lock_guard lock(mQueueLock);
        if (!mReusableSamples) {
            mReusableSamples = mSpentSamples.exchange(nullptr, std::memory_order_acquire);
            int taken = 0;
            for (QueuedSample* s = mReusableSamples; s; s = s->Next) ++taken;
            mSpentCount.fetch_sub(taken, std::memory_order_relaxed);
        }
        auto take = [this] {
            return std::unique_ptr<QueuedSample>(
                mReusableSamples ? std::exchange(mReusableSamples, mReusableSamples->Next) : nullptr);
        };
        spent = take();
        sample = take();
    }
    if (!sample) sample = std::make_unique<QueuedSample>();
    // Packed here, the values are freed by this thread while they are still in its cache (see
    // PackedJson.h). Packed into room this thread keeps, which stays in its cache, then copied to
    // the arena.
    thread_local std::vector<uint8_t> packed;
    const bool ok = PackJson(values, packed);
    if (ok) sample->Values = mSampleArena.Store(packed);
    if (packed.capacity() > PackedArena::MaxSharedBytes) std::vector<uint8_t>().swap(packed);
    if (!ok) return false;
    sample->Timestamp = NowMs();
    sample->Sequence = ++mNextSequence;
    {
        std::lock_guard lock(mQueueLock);
        // The sequence number drawn above is not reused. Pushed under the lock, so that a clean-up
        // either comes first (and the sample is refused) or drops it.
        if (!mReady || mTerminalFailure) return false;
        sample->Next = mOutboundMessages.load(std::memory_order_relaxed);
        QueuedSample* const pushed = sample.release();
        while (!mOutboundMessages.compare_exchange_weak(pushed->Next, pushed)) {
        }
    }
    // Only an idle send loop is woken; a busy one comes back for the queue by itself.
    if (mSendLoopIdle.load() && mSendLoopIdle.exchange(false)) mSendSignal.release();
    return true;
}

void RuntimeDeepMonitorClient::Stop() {
    std::optional<std::stop_source> cts;
    {
        std::lock_guard lock(mStateLock);
        cts.swap(mLifetimeCts);
        mStartPending = false;
    }
    // Stopping runs the stop callbacks here: they only abort the request and interrupt the socket.
    if (cts) cts->request_stop();
    CleanupConnection();
    mReady = false;
    mStarted = false;
}

void RuntimeDeepMonitorClient::Dispose() {
    if (mDisposed.exchange(true)) return;
    Stop();
}

std::string RuntimeDeepMonitorClient::LastError() const {
    std::lock_guard lock(mErrorLock);
    return mLastError;
}

bool RuntimeDeepMonitorClient::WaitUntilIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mThreadsLock);
    return mThreadsChanged.wait_for(lock, timeout, [this] { return mRunningThreads == 0; });
}

// --- Threads -------------------------------------------------------------------------------------

bool RuntimeDeepMonitorClient::Spawn(std::function<void()> body) {
    {
        std::lock_guard lock(mThreadsLock);
        ++mRunningThreads;
    }
    try {
        std::thread([self = shared_from_this(), body = std::move(body)]() mutable {
            try {
                body();
            } catch (...) {
                // Every body records its own failures; nothing may escape a thread.
            }
            body = nullptr;  // what the body holds (a connection) goes before the thread counts as ended
            {
                std::lock_guard lock(self->mThreadsLock);
                --self->mRunningThreads;
            }
            self->mThreadsChanged.notify_all();
        }).detach();
        return true;
    } catch (const std::system_error&) {
        std::lock_guard lock(mThreadsLock);
        --mRunningThreads;
        mThreadsChanged.notify_all();
        return false;
    }
}

int64_t RuntimeDeepMonitorClient::NowMs() const {
    if (mSettings.clock) return mSettings.clock();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void RuntimeDeepMonitorClient::Fail(std::stop_token token, DeepMonitorErrorKind kind,
                                    const std::string& message) {
    // Whatever broke once the token stopped is the stop's doing.
    if (token.stop_requested()) throw DeepMonitorException(Kind::Cancelled, "The operation was canceled.");
    throw DeepMonitorException(kind, message);
}

// --- Lifetime, attempt and loops -------------------------------------------------------------------

void RuntimeDeepMonitorClient::RunAsync(std::stop_token token) {
    int attempt = 1;
    while (attempt <= MaxStartupAttempts && !token.stop_requested()) {
        mAttemptCount = attempt;
        try {
            ConnectAndRunAsync(token);
            break;
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            // A stop ends the lifetime quietly, whatever the interrupted call reported.
            if (token.stop_requested()) break;
            const bool becameReady = mReady.load();
            {
                std::lock_guard lock(mErrorLock);
                mLastError = FormatError(error);
            }
            CleanupConnection();
            if (becameReady || attempt >= MaxStartupAttempts) {
                mTerminalFailure = true;
                mStarted = false;
                break;
            }
        }
        if (!engine::waitFor(token, std::chrono::milliseconds(mSettings.retryDelayMs))) break;
        ++attempt;
    }
    if (!mReady) mStarted = false;
    // A stopped lifetime leaves no connection behind; no other lifetime runs until this one ended.
    if (token.stop_requested()) CleanupConnection();
    LifetimeEnded();
}

void RuntimeDeepMonitorClient::LifetimeEnded() {
    std::lock_guard lock(mStateLock);
    mLifetimeRunning = false;
    if (!mStartPending) return;
    mStartPending = false;
    if (!mDisposed && !mStarted && !mTerminalFailure) StartLifetimeLocked();
}

void RuntimeDeepMonitorClient::ConnectAndRunAsync(std::stop_token token) {
    const DeepMonitorDiscoveryDocument document = FetchDiscoveryDocumentAsync(token);
    const std::string host = *document.Stream->Host;
    if (!IsLoopbackHost(host))
        Fail(token, Kind::InvalidData, "Discovery stream host is not a loopback address: " + host);

    auto socket = std::make_shared<engine::net::TcpSocket>();
    {
        std::lock_guard lock(mConnectionLock);
        mTcpClient = socket;
    }
    std::stop_callback interruptOnStop(token, [socket] { socket->interrupt(); });
    ConnectAsync(*socket, host, document.Stream->Port, token);
    auto stream = std::make_shared<NetworkStream>(socket);
    {
        std::lock_guard lock(mConnectionLock);
        mNetworkStream = stream;
    }

    HelloMessage hello;
    hello.ProtocolVersion = ProtocolVersion;
    hello.SessionToken = document.Stream->SessionToken;
    SendMessageAsync(stream, std::move(hello), token);
    ExpectMessageAsync(stream, "helloAck", token);
    SendMessageAsync(stream, CreateSchemaMessage(), token);
    ExpectMessageAsync(stream, "schemaAck", token);

    // A new session's send loop starts by looking at the queue, whatever the last one left behind.
    mSendLoopIdle = false;
    mNextSequence.exchange(0);
    mReady = true;
    {
        std::lock_guard lock(mErrorLock);
        mLastError.clear();
    }
    // A Stop that came during the handshake has cleared the flag already: it must not stay set.
    if (token.stop_requested()) {
        mReady = false;
        Fail(token, Kind::Cancelled, "");
    }

    // The session's loops stop with the lifetime, and all together once the first has finished.
    std::stop_source session;
    std::stop_callback linkToLifetime(token, [&session] { session.request_stop(); });
    std::stop_callback interruptAtEnd(session.get_token(), [socket] { socket->interrupt(); });
    auto outcome = std::make_shared<SessionOutcome>();
    auto startLoop =
        [&](void (RuntimeDeepMonitorClient::*loop)(std::shared_ptr<NetworkStream>, std::stop_token)) {
            const std::stop_token loopToken = session.get_token();
            const bool started = Spawn([this, loop, stream, loopToken, outcome] {
                try {
                    (this->*loop)(stream, loopToken);
                    outcome->finish(nullptr);
                } catch (...) {
                    outcome->finish(std::current_exception());
                }
            });
            if (!started)
                outcome->finish(std::make_exception_ptr(DeepMonitorException(
                    Kind::Transport, "The monitor client could not start a session thread.")));
        };
    startLoop(&RuntimeDeepMonitorClient::SendLoopAsync);
    startLoop(&RuntimeDeepMonitorClient::ReceiveLoopAsync);
    startLoop(&RuntimeDeepMonitorClient::HeartbeatLoopAsync);
    const std::exception_ptr error = outcome->wait();
    session.request_stop();
    if (error) std::rethrow_exception(error);
}

void RuntimeDeepMonitorClient::SendLoopAsync(std::shared_ptr<NetworkStream> stream, std::stop_token token) {
    // Kept across wake-ups, so that their room is reused: the samples taken from the queue, the
    // frames of one write, and the samples of those frames.
    SampleChain batch, sent;
    std::vector<std::string> payloads;
    // The last sample's values: the next, of the same keys, is unpacked into them.
    ordered_json values = ordered_json::object();
    auto flush = [&] {
        SendFramesAsync(stream, payloads, token);
        payloads.clear();
        // Back to the enqueueing thread; beyond a few (a caller that queued a burst and went quiet)
        // freed here, so that nothing piles up.
        for (auto& sample : sent) {
            if (mSpentCount.load(std::memory_order_relaxed) >= MaxSpentDocuments) break;
            mSpentCount.fetch_add(1, std::memory_order_relaxed);
            QueuedSample* const back = sample.release();
            back->Next = mSpentSamples.load(std::memory_order_relaxed);
            while (!mSpentSamples.compare_exchange_weak(back->Next, back, std::memory_order_release,
                                                        std::memory_order_relaxed)) {
            }
        }
        sent.clear();
    };
    while (!token.stop_requested()) {
        // Everything queued so far goes out, several frames to a write; then what came meanwhile,
        // until the queue is found empty and the loop waits.
        if (!TryDequeueMessage(batch)) {
            if (!mSendSignal.acquire(token)) return;
            continue;
        }
        for (auto& sample : batch) {
            SampleBatchMessage message;
            message.SchemaRevision = SchemaRevision;
            // Packed by this client from an object; a buffer that does not unpack would be a fault
            // here, and its sample is dropped rather than sent wrong.
            const bool unpacked = UnpackJsonInPlace(sample->Values.bytes(), values);
            sample->Values.reset();  // its chunk may be reused as soon as it is empty
            if (unpacked) {
                message.Samples.push_back({sample->Timestamp, sample->Sequence, std::move(values)});
                ordered_json document = ToJson(std::move(message), JsonSettings());
                payloads.push_back(payloadText(document));
                // Back for the next sample (the document only moved them).
                values = ordered_json::object();
                if (auto items = document.find("samples"); items != document.end() && items->is_array())
                    for (auto& item : *items)
                        if (auto v = item.find("values"); v != item.end() && v->is_object())
                            values = std::move(*v);
            } else {
                values = ordered_json::object();
            }
            sent.push_back(std::move(sample));
            if (payloads.size() == MaxFramesPerWrite) flush();
        }
        batch.clear();
        if (!payloads.empty()) flush();
        // A caller queueing many samples keeps the loop busy: it looks again for a moment before it
        // goes idle, rather than be woken for each sample (a sleep would also lose its turn for the
        // processor on a busy machine).
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(SendPollMicroseconds);
        while (!mOutboundMessages.load(std::memory_order_relaxed) && !token.stop_requested() &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        // Then it naps for a while before it parks: waking a parked thread costs the caller a system
        // call (several microseconds on a virtual machine, a third of building a sample), which a
        // caller sampling often then never pays. A caller sampling rarely pays it once a sample.
        const auto lingerUntil =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(SendLingerMilliseconds);
        while (!mOutboundMessages.load(std::memory_order_relaxed) &&
               std::chrono::steady_clock::now() < lingerUntil)
            if (!engine::waitFor(token, std::chrono::microseconds(SendNapMicroseconds))) return;
    }
}

void RuntimeDeepMonitorClient::ReceiveLoopAsync(std::shared_ptr<NetworkStream> stream,
                                                std::stop_token token) {
    while (!token.stop_requested()) HandleServerMessage(ReadMessageAsync(stream, token));
}

void RuntimeDeepMonitorClient::HeartbeatLoopAsync(std::shared_ptr<NetworkStream> stream,
                                                  std::stop_token token) {
    while (!token.stop_requested()) {
        if (!engine::waitFor(token, std::chrono::milliseconds(mSettings.heartbeatIntervalMs))) return;
        HeartbeatMessage beat;
        beat.ClientTimestamp = NowMs();
        SendMessageAsync(stream, std::move(beat), token);
    }
}

bool RuntimeDeepMonitorClient::TryDequeueMessage(SampleChain& batch) {
    QueuedSample* chain = mOutboundMessages.exchange(nullptr, std::memory_order_acquire);
    if (!chain) {
        // Idle from here on, unless a sample came in between: then either this loop takes the flag
        // back and goes on, or the caller that took it releases the signal the loop waits for.
        mSendLoopIdle = true;
        if (!mOutboundMessages.load() || !mSendLoopIdle.exchange(false)) return false;
        chain = mOutboundMessages.exchange(nullptr, std::memory_order_acquire);
    }
    // Pushed newest first.
    for (; chain; chain = chain->Next) batch.emplace_back(chain);
    std::reverse(batch.begin(), batch.end());
    for (auto& sample : batch) sample->Next = nullptr;
    return true;
}

void RuntimeDeepMonitorClient::CleanupConnection() {
    mReady = false;
    QueuedSample *dropped, *spent, *reusable;
    {
        std::lock_guard lock(mQueueLock);
        dropped = mOutboundMessages.exchange(nullptr, std::memory_order_acquire);
        spent = mSpentSamples.exchange(nullptr, std::memory_order_acquire);
        reusable = std::exchange(mReusableSamples, nullptr);
    }
    for (QueuedSample* s = spent; s; s = s->Next) mSpentCount.fetch_sub(1, std::memory_order_relaxed);
    FreeSamples(dropped);
    FreeSamples(spent);
    FreeSamples(reusable);
    std::shared_ptr<NetworkStream> stream;
    std::shared_ptr<engine::net::TcpSocket> socket;
    {
        std::lock_guard lock(mConnectionLock);
        stream.swap(mNetworkStream);
        socket.swap(mTcpClient);
    }
    // Interrupted, not closed: a loop may still be inside a read or write; the last holder closes it.
    if (stream) stream->disposed = true;
    if (socket) socket->interrupt();
}

// --- Protocol operations ---------------------------------------------------------------------------

bool RuntimeDeepMonitorClient::IsLoopbackHost(std::string_view hostView) {
    std::string host(hostView);
    if (Strings::EqualsIgnoreCase(host, "localhost")) return true;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

DeepMonitorDiscoveryDocument RuntimeDeepMonitorClient::FetchDiscoveryDocumentAsync(std::stop_token token) {
    const auto urlHostName = urlHost(mSettings.discoveryUrl);
    if (!urlHostName || !IsLoopbackHost(*urlHostName))
        Fail(token, Kind::InvalidData,
             "Deep monitor discovery URL is not a loopback address: " + mSettings.discoveryUrl);
    const std::string body = SharedHttpClient().GetString(mSettings.discoveryUrl, token);
    const auto document = DeepMonitorDiscoveryDocument::Read(body);
    if (!document) Fail(token, Kind::InvalidData, "Deep monitor discovery document is empty.");
    if (document->Kind.value_or("") != DiscoveryKind)
        Fail(token, Kind::InvalidData, "Unexpected discovery kind: " + document->Kind.value_or(""));
    if (document->DiscoveryVersion != 1)
        Fail(token, Kind::InvalidData,
             "Unsupported discovery version: " + std::to_string(document->DiscoveryVersion));
    const auto& stream = document->Stream;
    if (!stream || isBlank(stream->Host) || stream->Port <= 0 || isBlank(stream->SessionToken))
        Fail(token, Kind::InvalidData, "Discovery document does not contain a valid stream target.");
    return *document;
}

void RuntimeDeepMonitorClient::ConnectAsync(engine::net::TcpSocket& tcpClient, const std::string& host,
                                            int64_t port, std::stop_token token) {
    std::string error;
    const int p = port > 65535 ? -1 : static_cast<int>(port);
    const auto result = tcpClient.connect(host, p, ConnectTimeoutMilliseconds, error);
    if (result == engine::net::ConnectResult::Connected) return;
    if (result == engine::net::ConnectResult::TimedOut) {
        if (!token.stop_requested()) tcpClient.interrupt();
        Fail(token, Kind::Timeout, "Deep monitor connect timeout: " + host + ":" + std::to_string(port));
    }
    Fail(token, Kind::Transport, error);
}

std::vector<uint8_t> RuntimeDeepMonitorClient::EncodeFrame(DeepMonitorMessage message) {
    const std::string payload = payloadText(std::move(message));
    const auto prefix = lengthPrefix(payload.size());
    std::vector<uint8_t> frame(prefix.size() + payload.size());
    std::memcpy(frame.data(), prefix.data(), prefix.size());
    std::memcpy(frame.data() + prefix.size(), payload.data(), payload.size());
    return frame;
}

void RuntimeDeepMonitorClient::SendMessageAsync(const std::shared_ptr<NetworkStream>& stream,
                                                DeepMonitorMessage message, std::stop_token token) {
    const std::string payload[] = {payloadText(std::move(message))};
    SendFramesAsync(stream, payload, token);
}

void RuntimeDeepMonitorClient::SendFramesAsync(const std::shared_ptr<NetworkStream>& stream,
                                               std::span<const std::string> payloads, std::stop_token token) {
    if (!stream || stream->disposed)
        Fail(token, Kind::NotConnected, "Deep monitor network stream is not ready.");
    std::array<std::array<uint8_t, 4>, MaxFramesPerWrite> prefixes;
    std::array<std::span<const uint8_t>, 2 * MaxFramesPerWrite> pieces;
    const std::size_t frames = std::min(payloads.size(), MaxFramesPerWrite);
    for (std::size_t i = 0; i < frames; ++i) {
        prefixes[i] = lengthPrefix(payloads[i].size());
        pieces[2 * i] = {prefixes[i].data(), prefixes[i].size()};
        pieces[2 * i + 1] = {reinterpret_cast<const uint8_t*>(payloads[i].data()), payloads[i].size()};
    }
    const std::size_t n = 2 * frames;
    std::error_code ec;
    bool written;
    {
        // Whole frames in one write, and one write at a time: the two sending loops never interleave.
        std::lock_guard lock(stream->writeLock);
        written = stream->socket->writeAll(std::span(pieces.data(), n), ec);
    }
    if (!written) Fail(token, Kind::Transport, ec.message());
}

std::vector<uint8_t> RuntimeDeepMonitorClient::ReadExactAsync(const std::shared_ptr<NetworkStream>& stream,
                                                              std::size_t length, std::stop_token token) {
    if (!stream || stream->disposed)
        Fail(token, Kind::NotConnected, "Deep monitor network stream is not ready.");
    std::vector<uint8_t> buffer(length);
    std::error_code ec;
    if (!stream->reader.readExactly(buffer, ec)) {
        if (ec == asio::error::eof)
            Fail(token, Kind::ClosedStream, "Deep monitor socket closed while reading a frame.");
        Fail(token, Kind::Transport, ec.message());
    }
    return buffer;
}

ordered_json RuntimeDeepMonitorClient::ReadMessageAsync(const std::shared_ptr<NetworkStream>& stream,
                                                        std::stop_token token) {
    const auto header = ReadExactAsync(stream, FrameHeaderSize, token);
    const auto length = static_cast<int32_t>(bigEndian32(header.data()));
    // The cap is checked before anything is allocated for the payload.
    if (length <= 0 || static_cast<std::size_t>(length) > mSettings.maxFrameLength)
        Fail(token, Kind::InvalidData, "Invalid deep monitor frame length: " + std::to_string(length) + ".");
    const auto payload = ReadExactAsync(stream, static_cast<std::size_t>(length), token);
    const std::string text(payload.begin(), payload.end());
    ordered_json message;
    try {
        message = ordered_json::parse(text);
    } catch (const ordered_json::exception&) {
        std::throw_with_nested(
            DeepMonitorException(Kind::InvalidData, "Invalid deep monitor JSON payload: " + text));
    }
    if (!message.is_object()) Fail(token, Kind::InvalidData, "Invalid deep monitor JSON payload: " + text);
    return message;
}

void RuntimeDeepMonitorClient::ExpectMessageAsync(const std::shared_ptr<NetworkStream>& stream,
                                                  const std::string& expectedType, std::stop_token token) {
    // A tool that never answers ends the attempt after the handshake time-out.
    std::atomic<bool> timedOut{false};
    std::jthread watchdog(
        [&timedOut, socket = stream->socket, ms = mSettings.handshakeTimeoutMs](std::stop_token t) {
            if (engine::waitFor(t, std::chrono::milliseconds(ms))) {
                timedOut = true;
                socket->interrupt();
            }
        });
    const std::string timeoutText = "Deep monitor handshake timeout: expected " + expectedType + ".";
    ordered_json message;
    try {
        message = ReadMessageAsync(stream, token);
    } catch (...) {
        watchdog.request_stop();
        watchdog.join();
        if (timedOut) Fail(token, Kind::Timeout, timeoutText);
        throw;
    }
    watchdog.request_stop();
    watchdog.join();
    if (timedOut) Fail(token, Kind::Timeout, timeoutText);
    const std::string type = MessageType(message);
    if (type == "error") throw CreateProtocolException(message);
    if (type != expectedType)
        Fail(token, Kind::InvalidData, "Expected " + expectedType + ", received " + type + ".");
}

void RuntimeDeepMonitorClient::HandleServerMessage(const ordered_json& message) {
    // Acknowledgements are not matched to what they acknowledge; unknown types are dropped.
    if (MessageType(message) == "error") throw CreateProtocolException(message);
}

DeepMonitorException RuntimeDeepMonitorClient::CreateProtocolException(const ordered_json& message) {
    return DeepMonitorException(
        Kind::InvalidData, "Deep monitor error: " + MessageText(message, "code").value_or("UNKNOWN") + " - " +
                               MessageText(message, "message").value_or("Unknown deep monitor error."));
}

std::string RuntimeDeepMonitorClient::FormatError(std::exception_ptr error) {
    std::string name = "Error", message;
    try {
        if (error) std::rethrow_exception(error);
    } catch (const DeepMonitorException& e) {
        name = DeepMonitorErrorKindName(e.kind());
        message = e.what();
    } catch (const engine::OperationCanceledException& e) {
        name = DeepMonitorErrorKindName(Kind::Cancelled);
        message = e.what();
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
    }
    if (Strings::TrimWhiteSpace(message).empty()) return name;
    return name + ": " + message;
}

}  // namespace ROZazuvi
