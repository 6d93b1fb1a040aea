/*
 * Runs a game connection over TCP with a receive thread and a send thread per client, and hands
 * the results to the main thread. Connect starts the receive thread, which connects the socket,
 * starts the send thread and then queues incoming frames; AddRequest feeds the send thread through
 * a queue of its own. Update, called by the message loop, runs the queued events and delivers
 * messages to the callbacks. The atomic mConnectionStatus decides which side ends a connection,
 * and buffers and records circulate through process-wide pools. StopThreads must finish before a
 * new attempt changes the state its threads read.
 */
#include "client/services/net/TcpClient.h"

#include <pthread.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <optional>

#include "client/core/app/KeySettings.h"
#include "client/core/log/DIDid.h"
#include "client/services/net/MessageHeader.h"
#include "client/services/net/NetworkMessageLoop.h"
#include "engine/async/Threading.h"
#include "engine/net/TcpSocket.h"
#include "utility/security/XXTEA.h"

namespace ROZazuvi {

using RAZoro::Orbit::Tools::Security::XXTEA;

// The process-wide pools. Each client keeps a share, so that one torn down late still has them.
struct NetPools {
    std::mutex bufferLock;
    // Slot n holds buffers of 2^n bytes; 31 slots reach 2^30, the largest power of two an int32_t
    // can hold.
    std::array<std::vector<std::unique_ptr<DataBuffer>>, 31> buffers;  // by power of two
    std::size_t freeBytes = 0;                                         // under bufferLock
    std::mutex recordLock;
    std::vector<std::unique_ptr<MessageData>> records;
    std::atomic<std::size_t> buffersMade{0}, recordsMade{0};

    // Gives a buffer of at least size bytes, or null above LargestBufferLength. A size of 100 is
    // rounded up to 128, or to MinBufferLength if that is more, and 128 = 2^7 belongs in slot 7.
    // The bytes are not cleared, so callers must write them before reading.
    std::unique_ptr<DataBuffer> getBuffer(int32_t size) {
        const int32_t key = std::max(TcpClient::NextPOT(size), TcpClient::MinBufferLength);
        if (size > TcpClient::LargestBufferLength || key <= 0) return nullptr;
        const int slot = std::countr_zero(static_cast<uint32_t>(key));
        {
            std::lock_guard lock(bufferLock);
            auto& stack = buffers[slot];
            if (!stack.empty()) {
                auto b = std::move(stack.back());
                stack.pop_back();
                freeBytes -= static_cast<std::size_t>(b->length);
                return b;
            }
        }
        auto b = std::make_unique<DataBuffer>();
        b->bytes = std::make_unique_for_overwrite<uint8_t[]>(static_cast<std::size_t>(key));
        b->length = key;
        ++buffersMade;
        return b;
    }
    void putBuffer(std::unique_ptr<DataBuffer> b) {
        if (!b || b->length <= 0 || !std::has_single_bit(static_cast<uint32_t>(b->length))) return;
        std::lock_guard lock(bufferLock);
        // Past the budget the buffer is freed: a burst must not leave its memory held for good.
        if (freeBytes + static_cast<std::size_t>(b->length) > TcpClient::MaxFreeBufferBytes) return;
        freeBytes += static_cast<std::size_t>(b->length);
        buffers[std::countr_zero(static_cast<uint32_t>(b->length))].push_back(std::move(b));
    }
    std::unique_ptr<MessageData> getRecord() {
        std::unique_ptr<MessageData> r;
        {
            std::lock_guard lock(recordLock);
            if (!records.empty()) {
                r = std::move(records.back());
                records.pop_back();
            }
        }
        if (!r) {
            r = std::make_unique<MessageData>();
            ++recordsMade;
        }
        // The stamp is taken at every hand-out. For a request it becomes the header's Timestamp;
        // for a received message it is the start of the delay that DeliverMessages reports. code
        // and requestId may still hold old values, so the caller sets both.
        r->timestamp = TcpClient::UnixMillisecondsUtcNow();
        return r;
    }
    void putRecord(std::unique_ptr<MessageData> r) {
        if (!r) return;
        putBuffer(std::move(r->buffer));
        r->length = 0;
        std::lock_guard lock(recordLock);
        if (records.size() < TcpClient::MaxFreeRecords) records.push_back(std::move(r));
    }
};

namespace {

std::shared_ptr<NetPools>& poolsHolder() {
    static std::shared_ptr<NetPools> pools = std::make_shared<NetPools>();
    return pools;
}

// One key for the process, filled by the first client that finds KeySettings or by SetCipher.
// Connect copies it under the lock, so a change takes effect with a client's next Connect.
struct CipherSettings {
    std::mutex lock;
    bool set = false;
    XXTEA::Key key{};
    uint32_t delta = 0;
};
CipherSettings& cipher() {
    static CipherSettings c;
    return c;
}

std::atomic<int32_t> gMaxBodyLength{TcpClient::DefaultMaxBodyLength};

void nameThread(const char* name) {
    engine::setThreadName(name);
    pthread_setname_np(pthread_self(), name);
}

std::string nameOf(const engine::lua::LuaTable& script) {
    return script.get<std::optional<std::string>>("_name").value_or("");
}

const char* kindName(MainThreadEventKind kind) {
    switch (kind) {
        case MainThreadEventKind::OnConnected:
            return "OnConnected";
        case MainThreadEventKind::OnConnectFailed:
            return "OnConnectFailed";
        case MainThreadEventKind::OnServerDisconnect:
            return "OnServerDisconnect";
    }
    return "event";
}

}  // namespace

// --- construction ---

TcpClient::TcpClient(const engine::lua::LuaTable& script) : Name(nameOf(script)), mScript(script) {
    if (auto quota = script.get<std::optional<lua_Integer>>("_maxMessagePerFrame"))
        mMaxMessagePerFrame = static_cast<int>(std::clamp<lua_Integer>(*quota, INT32_MIN, INT32_MAX));
    auto method = [&](const char* name) -> std::function<void()> {
        engine::lua::LuaFunction fn = script.GetFunction(name);
        if (!fn) return {};
        // The table goes in as the first argument, so a function declared with a colon in Lua gets
        // it as self.
        return [fn, script] { fn.Call(script); };
    };
    if (engine::lua::LuaFunction fn = script.GetFunction("HandleServerMessage"))
        mCallbacks.HandleServerMessage = [fn, script](uint32_t code, uint32_t requestId,
                                                      std::string_view body, int32_t delay) {
            fn.Call(script, code, requestId, body, delay);
        };
    mCallbacks.OnConnected = method("OnConnected");
    mCallbacks.OnConnectFailed = method("OnConnectFailed");
    mCallbacks.OnServerDisconnect = method("OnServerDisconnect");
    mCallbacks.OnClientDisconnect = method("OnClientDisconnect");
    Init();
}

TcpClient::TcpClient(std::string name, int maxMessagePerFrame, TcpClientCallbacks callbacks)
    : Name(std::move(name)), mCallbacks(std::move(callbacks)), mMaxMessagePerFrame(maxMessagePerFrame) {
    Init();
}

void TcpClient::Init() {
    mPools = poolsHolder();
    mMainThreadEvents.reserve(8);
    mMainThreadTaskPool.reserve(8);
    for (int i = 0; i < 8; ++i) mMainThreadTaskPool.push_back(std::make_unique<MainThreadTaskItem>());
    mResponseDrainBuffer.reserve(32);
    mMainThreadDispatchBuffer.reserve(16);
    auto& c = cipher();
    std::lock_guard lock(c.lock);
    // While no settings are available, set stays false and the next client constructed tries
    // again. A key given through SetCipher is not replaced.
    if (!c.set) {
        if (auto keys = KeySettings::Current()) {
            c.key = XXTEA::KeyFromText(keys->NetKey);
            c.delta = keys->NetDelta;
            c.set = true;
        }
    }
}

TcpClient::~TcpClient() {
    // Set before the join, because both thread loops run only while the status is Connected. The
    // queues are emptied after it, when neither thread can add to them.
    mConnectionStatus = EConnectionStatus::None;
    StopThreads();
    DropRequests();
    std::lock_guard lock(mResponseLock);
    while (!mResponseQueue.empty()) mPools->putRecord(PopResponseLocked());
}

// --- settings and pools ---

void TcpClient::SetCipher(std::string_view keyText, uint32_t delta) {
    auto& c = cipher();
    std::lock_guard lock(c.lock);
    c.key = XXTEA::KeyFromText(keyText);
    c.delta = delta;
    c.set = true;
}

void TcpClient::SetMaxBodyLength(int32_t length) {
    // The upper bound matters to RecvThread, which uses the buffer it gets without a null test:
    // getBuffer gives null above LargestBufferLength. With 0, only frames without a body pass.
    gMaxBodyLength = std::clamp(length, 0, LargestBufferLength);
}

int32_t TcpClient::MaxBodyLength() {
    return gMaxBodyLength;
}

// Rounds up to a power of two by copying the highest set bit of x - 1 into all lower bits and
// adding 1: 100 gives 99, then 127, then 128. Subtracting first keeps a power as it is, 64 giving
// 63 and then 64. Zero gives 1 and a negative gives 0.
int32_t TcpClient::NextPOT(int32_t x) {
    if (x < 0) return 0;
    if (x <= 1) return 1;
    uint32_t v = static_cast<uint32_t>(x) - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    return static_cast<int32_t>(v + 1);
}

std::unique_ptr<DataBuffer> TcpClient::GetBuffer(int32_t size) {
    return poolsHolder()->getBuffer(size);
}
void TcpClient::PutBuffer(std::unique_ptr<DataBuffer> buffer) {
    poolsHolder()->putBuffer(std::move(buffer));
}
std::unique_ptr<MessageData> TcpClient::GetMessageData() {
    return poolsHolder()->getRecord();
}
void TcpClient::PutMessageData(std::unique_ptr<MessageData> record) {
    poolsHolder()->putRecord(std::move(record));
}

int64_t TcpClient::UnixMillisecondsUtcNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::size_t TcpClient::PoolCounts::FreeBuffers(int32_t length) const {
    if (length <= 0 || !std::has_single_bit(static_cast<uint32_t>(length))) return 0;
    return freeBuffers[std::countr_zero(static_cast<uint32_t>(length))];
}

TcpClient::PoolCounts TcpClient::PoolStats() {
    NetPools& p = *poolsHolder();
    PoolCounts out;
    out.buffersMade = p.buffersMade;
    out.recordsMade = p.recordsMade;
    {
        std::lock_guard lock(p.bufferLock);
        for (std::size_t i = 0; i < p.buffers.size(); ++i) out.freeBuffers[i] = p.buffers[i].size();
        out.freeBufferBytes = p.freeBytes;
    }
    std::lock_guard lock(p.recordLock);
    out.freeRecords = p.records.size();
    return out;
}

std::size_t TcpClient::PendingMessageCount() const {
    std::lock_guard lock(mResponseLock);
    return mResponseQueue.size();
}

std::size_t TcpClient::PendingRequestCount() const {
    // A batch already popped but not yet written still counts, because SendThread sets
    // mRequestsInWrite under the same lock as the pop.
    std::lock_guard lock(mRequestLock);
    return mRequestQueue.size() + mRequestsInWrite;
}

// Waits until the current attempt has reported, with limit as one deadline for both steps, and
// gives up silently after it.
void TcpClient::SettleForFixedStep(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    auto waitWhile = [&](const auto& busy) {
        while (busy() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    };
    waitWhile([&] { return mOutcomes < mAttempts && mConnectionStatus == EConnectionStatus::Connecting; });
    // The status turns Connected before the event is queued and mOutcomes raised; this second wait
    // covers that gap, so that the Update after it finds OnConnected.
    waitWhile([&] { return mOutcomes < mAttempts && mConnectionStatus == EConnectionStatus::Connected; });
}

bool TcpClient::Finished() const {
    // The receive handle is tested before the send handle: while it is joinable, the receive
    // thread may still be assigning mSendThread.
    if (mConnectionStatus != EConnectionStatus::None || mRecvThread.joinable() || mSendThread.joinable())
        return false;
    const auto& cb = mCallbacks;
    return !cb.HandleServerMessage && !cb.OnConnected && !cb.OnConnectFailed && !cb.OnServerDisconnect &&
           !cb.OnClientDisconnect;
}

bool TcpClient::HasPendingResponses() const {
    return PendingMessageCount() != 0;
}

// --- what the scripts call ---

void TcpClient::SetupServer(const std::string& host, int port) {
    mServerAddr = host;
    mServerPort = port;
}

// Starts an attempt and returns before it is settled; the outcome arrives through Update. Does
// nothing while connecting or connected. The call may have to wait for an earlier attempt's
// threads to end.
void TcpClient::Connect(int timeoutMs) {
    const EConnectionStatus status = mConnectionStatus;
    if (status == EConnectionStatus::Connecting || status == EConnectionStatus::Connected) return;
    auto self = weak_from_this().lock();
    if (!self) {
        DIDid::Error("TcpClient " + Name + " is not shared: it cannot join the message loop");
        return;
    }
    if (timeoutMs < 1)
        throw std::invalid_argument("TcpClient.Connect: the time-out must be at least 1 ms, not " +
                                    std::to_string(timeoutMs));
    {
        std::lock_guard lock(mEventsLock);
        for (auto& item : mMainThreadEvents) ReturnMainThreadTaskLocked(std::move(item));
        mMainThreadEvents.clear();
    }
    DIDid::Log("Connect " + Name);
    StopThreads();
    DropRequests();
    DropResponses();
    // Only now that the earlier attempt's threads are gone.
    mTimeout = timeoutMs;
    mSignal.Reset();
    const std::string host = mServerAddr;
    const int port = mServerPort;
    {
        auto& c = cipher();
        std::lock_guard lock(c.lock);
        mKey = c.key;
        mDelta = c.delta;
    }
    // The thread lambdas own the socket and mClient only watches it, so it goes away once both
    // threads have ended.
    auto socket = std::make_shared<engine::net::TcpSocket>();
    {
        std::lock_guard lock(mClientLock);
        mClient = socket;
    }
    mConnectionStatus = EConnectionStatus::Connecting;
    ++mAttempts;
    mOutcomes = mAttempts - 1;  // an attempt stopped by this Connect reports nothing
    DIDid::Log("Connect Start RecvThread");
    // Raised before the thread exists; if the thread raised it itself, JoinEndedThreads could find
    // the flag still down and block on a thread that is still connecting.
    mRecvRunning = true;
    mRecvThread = std::thread([this, socket, host, port, timeout = mTimeout] {
        RecvThread(socket, host, port, timeout);
        mRecvRunning = false;  // the thread's last step: the main thread may join it now
    });
    if (NetworkMessageLoop* loop = NetworkMessageLoop::Instance()) loop->AddClient(self);
}

void TcpClient::Disconnect(bool destroy) {
    // The exchange lets one side win: once None is stored, the threads' step from Connected to
    // Disconnected fails and they queue no OnServerDisconnect. During Connecting the stored None
    // is what stops the attempt, as a connect that then succeeds closes its socket again.
    const EConnectionStatus was = mConnectionStatus.exchange(EConnectionStatus::None);
    // Messages not yet handed over go with a client-side end, also after the server ended first.
    DropResponses();
    if (was == EConnectionStatus::Connected)
        DisconnectInternal(true, destroy);
    else if (destroy)
        DisposeLuaFunctions();
}

// Copies the body into a pooled buffer and returns the request's id at once, or 0 when the body is
// too long. The status is not checked: a request added while connecting waits in the queue and
// goes out after the connection is made.
uint32_t TcpClient::AddRequest(uint32_t code, std::string_view body) {
    if (body.size() > static_cast<std::size_t>(LargestBufferLength - 4)) {
        DIDid::Error(Name + " AddRequest: a body of " + std::to_string(body.size()) + " bytes is too long");
        return 0;
    }
    auto record = mPools->getRecord();
    record->code = code;
    record->requestId = RequestId.fetch_add(1);
    if (!body.empty()) {
        const auto length = static_cast<int32_t>(body.size());
        // Whole words plus 4 bytes: a body of 5 takes 8 + 4 = 12, which getBuffer rounds up
        // further. Only the 5 are sent, as length keeps the real size.
        record->buffer = mPools->getBuffer(((length + 3) & ~3) + 4);
        std::memcpy(record->buffer->bytes.get(), body.data(), body.size());
        record->length = length;
    }
    const uint32_t id = record->requestId;
    std::lock_guard lock(mRequestLock);
    mRequestQueue.push(std::move(record));
    mSignal.Set();
    return id;
}

// --- threads ---

void TcpClient::StopThreads() {
    // The receive thread may be connecting, reading or waiting for backlog space, so it is woken
    // from each of these before the join.
    if (mRecvThread.joinable()) {
        DIDid::Log("Connect Waiting RecvThread");
        {
            std::lock_guard lock(mClientLock);
            if (auto socket = mClient.lock()) socket->interrupt();
        }
        mSignal.Set();
        mBacklogSpace.notify_all();
        mRecvThread.join();
    }
    // Joined after the receive thread, which is the one that starts it.
    if (mSendThread.joinable()) {
        DIDid::Log("Connect Waiting SendThread");
        mSignal.Set();
        mSendThread.join();
    }
}

// Does not wait on the network: a thread is joined only after its running flag went down as its
// last step. Finished relies on the handles being settled this way.
void TcpClient::JoinEndedThreads() {
    // The receive thread starts the send thread: once it is joined, the send thread's handle is
    // settled and may be read here.
    if (mRecvThread.joinable()) {
        if (mRecvRunning) return;
        mRecvThread.join();
    }
    if (mSendThread.joinable() && !mSendRunning) mSendThread.join();
}

void TcpClient::DropRequests() {
    std::lock_guard lock(mRequestLock);
    while (!mRequestQueue.empty()) mPools->putRecord(mRequestQueue.pop());
}

void TcpClient::DropResponses() {
    {
        std::lock_guard lock(mResponseLock);
        while (!mResponseQueue.empty()) mPools->putRecord(PopResponseLocked());
    }
    mBacklogSpace.notify_all();
}

// Call with mResponseLock held. The full buffer length is taken off, just as RecvThread added it:
// a 100-byte body in a 128-byte buffer counts as 128. Using the payload length instead would let
// mBacklogBytes drift upward.
std::unique_ptr<MessageData> TcpClient::PopResponseLocked() {
    auto record = mResponseQueue.pop();
    if (record && record->buffer) mBacklogBytes -= static_cast<std::size_t>(record->buffer->length);
    return record;
}

// Blocks the receive thread while either limit is reached; false means the connection is ending.
// The test comes before a frame is read, so one frame can take the total past MaxBacklogBytes.
bool TcpClient::WaitForBacklogSpace(const engine::net::TcpSocket& socket) {
    std::unique_lock lock(mResponseLock);
    auto full = [&] {
        return mResponseQueue.size() >= MaxBacklogMessages || mBacklogBytes >= MaxBacklogBytes;
    };
    while (full()) {
        if (mConnectionStatus != EConnectionStatus::Connected || socket.interrupted()) return false;
        // The time limit makes the loop look at the status and the socket again even without a
        // notification, which DisconnectInternal does not send.
        mBacklogSpace.wait_for(lock, std::chrono::milliseconds(20));
    }
    return true;
}

void TcpClient::QueueEvent(MainThreadEventKind kind) {
    std::lock_guard lock(mEventsLock);
    auto item = RentMainThreadTaskLocked();
    item->Owner = this;
    item->Kind = kind;
    mMainThreadEvents.push_back(std::move(item));
}

std::unique_ptr<MainThreadTaskItem> TcpClient::RentMainThreadTaskLocked() {
    if (mMainThreadTaskPool.empty()) return std::make_unique<MainThreadTaskItem>();
    auto item = std::move(mMainThreadTaskPool.back());
    mMainThreadTaskPool.pop_back();
    return item;
}

void TcpClient::ReturnMainThreadTaskLocked(std::unique_ptr<MainThreadTaskItem> item) {
    if (!item) return;
    item->Reset();
    mMainThreadTaskPool.push_back(std::move(item));
}

void TcpClient::RecvThread(std::shared_ptr<engine::net::TcpSocket> socket, std::string host, int port,
                           int timeoutMs) {
    nameThread("NetRecvThread");
    std::string error;
    const engine::net::ConnectResult result = socket->connect(host, port, timeoutMs, error);
    if (result != engine::net::ConnectResult::Connected || socket->interrupted()) {
        // Stopped by the next Connect or by the destructor: that attempt is over and reports nothing.
        const bool stopped = socket->interrupted();
        socket->close();
        if (stopped) return;
        if (result == engine::net::ConnectResult::Failed) DIDid::Exception("TcpClient " + Name + " " + error);
        mConnectionStatus = EConnectionStatus::ConnectFailed;
        QueueEvent(MainThreadEventKind::OnConnectFailed);
        ++mOutcomes;
        return;
    }
    EConnectionStatus expected = EConnectionStatus::Connecting;
    // Fails when Disconnect has stored None in the meantime; a plain store would bring the ended
    // connection back to life.
    if (!mConnectionStatus.compare_exchange_strong(expected, EConnectionStatus::Connected)) {
        socket->close();  // Disconnect came while connecting
        return;
    }
    mSendRunning = true;
    mSendThread = std::thread([this, socket] {
        SendThread(socket);
        mSendRunning = false;
    });
    QueueEvent(MainThreadEventKind::OnConnected);
    // Raised after the event is queued, so that SettleForFixedStep does not stop waiting too
    // early.
    ++mOutcomes;

    std::array<uint8_t, MessageHeader::Size> headerBytes{};
    std::error_code ec;
    engine::net::BufferedReader stream(*socket);
    while (mConnectionStatus == EConnectionStatus::Connected) {
        // A flooding server waits while the main thread catches up.
        if (!WaitForBacklogSpace(*socket)) break;
        if (!stream.readExactly(headerBytes, ec)) {
            error = Name + " ReadHeaderError";
            break;
        }
        MessageHeader header;
        ByteReader reader(headerBytes);
        if (!header.Read(reader)) {
            error = Name + "HeaderError";
            break;
        }
        auto record = mPools->getRecord();
        // A BodyLen of 0x80000000 or more turns negative here, for example 0xFFFFFFFF to -1, and
        // is refused along with the oversized ones.
        const int32_t bodyLength = static_cast<int32_t>(header.BodyLen);
        if (bodyLength < 0 || bodyLength > MaxBodyLength()) {
            // Refused before a buffer is taken: never-shrinking pools must not hold what a peer asks.
            error = "ReadMessageError, body length " + std::to_string(header.BodyLen) +
                    " over the limit of " + std::to_string(MaxBodyLength());
            mPools->putRecord(std::move(record));
            break;
        }
        int32_t payload = 0;
        if (bodyLength > 0) {
            record->buffer = mPools->getBuffer(bodyLength);
            if (!stream.readExactly({record->buffer->bytes.get(), static_cast<std::size_t>(bodyLength)},
                                    ec)) {
                error = "ReadMessageError";
                mPools->putRecord(std::move(record));
                break;
            }
            payload = header.HeaderMagic == MessageHeader::Magic ? Decipher(*record->buffer, bodyLength)
                                                                 : bodyLength;
        }
        // The body has been read in full, so the stream stands at the next header and just this
        // frame is dropped.
        if (payload < 0) {
            mPools->putRecord(std::move(record));
            continue;
        }
        record->code = header.MessageId;
        record->requestId = header.RequestId;
        record->length = payload;
        std::lock_guard lock(mResponseLock);
        if (record->buffer) mBacklogBytes += static_cast<std::size_t>(record->buffer->length);
        mResponseQueue.push(std::move(record));
        ++mFramesRead;
    }
    if (!error.empty()) {
        // Both threads may fail on the same break; the one whose exchange succeeds logs it and
        // queues the event. After a client-side Disconnect neither does.
        expected = EConnectionStatus::Connected;
        if (mConnectionStatus.compare_exchange_strong(expected, EConnectionStatus::Disconnected)) {
            DIDid::Exception(error);
            DisconnectInternal(false, false);
        }
    }
    // After a server-side end the messages already received stay for the main thread; any other end
    // (a client-side Disconnect, the destructor) drops them.
    if (mConnectionStatus != EConnectionStatus::Disconnected) DropResponses();
    DIDid::Log("RecvThread exit");
}

// Deciphers in place and returns the payload length, read from the last 4 bytes as a little-endian
// number. A 5-byte payload padded to 8 comes as a 12-byte body whose last word is 5, and 5 is
// returned. A length that is negative or beyond the body gives -1, on which RecvThread drops the
// frame.
int32_t TcpClient::Decipher(DataBuffer& buffer, int32_t bodyLength) const {
    if (bodyLength % 4 != 0) {
        DIDid::Error("Decrypt error, wrong message length: " + std::to_string(bodyLength));
        return bodyLength;
    }
    std::span<uint8_t> block(buffer.bytes.get(), static_cast<std::size_t>(bodyLength));
    XXTEA::Decrypt(block, mKey, mDelta);
    const uint8_t* last = block.data() + bodyLength - 4;
    const auto payload = static_cast<int32_t>(uint32_t(last[0]) | uint32_t(last[1]) << 8 |
                                              uint32_t(last[2]) << 16 | uint32_t(last[3]) << 24);
    if (payload < 0 || payload > bodyLength) {
        DIDid::Error("Decrypt error, wrong message length: " + std::to_string(payload));
        return -1;
    }
    return payload;
}

void TcpClient::SendThread(std::shared_ptr<engine::net::TcpSocket> socket) {
    nameThread("NetSendThread");
    MessageHeader header;
    header.HeaderMagic = MessageHeader::MagicNoEnc;
    header.Version = 1;
    // Requests waiting together go out in one gathered write: each one's header and body, in order.
    constexpr std::size_t kBatch = engine::net::TcpSocket::MaxPieces / 2;
    // These arrays must outlive the write: pieces only points into headers and into the records'
    // buffers.
    std::array<std::unique_ptr<MessageData>, kBatch> batch;
    std::array<std::array<uint8_t, MessageHeader::Size>, kBatch> headers{};
    std::array<std::span<const uint8_t>, 2 * kBatch> pieces;
    std::string error;
    std::error_code ec;
    while (mConnectionStatus == EConnectionStatus::Connected) {
        std::size_t n = 0;
        {
            std::lock_guard lock(mRequestLock);
            while (n < kBatch && !mRequestQueue.empty()) batch[n++] = mRequestQueue.pop();
            mRequestsInWrite = n;
        }
        if (n == 0) {
            if (mConnectionStatus != EConnectionStatus::Connected) break;
            mSignal.Wait(std::chrono::microseconds(50));  // the next request often follows at once
            continue;
        }
        std::size_t count = 0;
        // A request without a body adds just its header: three requests, one of them empty, make 5
        // pieces.
        for (std::size_t i = 0; i < n; ++i) {
            const MessageData& record = *batch[i];
            header.RequestId = record.requestId;
            header.MessageId = record.code;
            header.Timestamp = static_cast<uint32_t>(record.timestamp);
            header.BodyLen = static_cast<uint32_t>(record.length);
            ByteWriter writer(headers[i]);
            header.Write(writer);
            pieces[count++] = headers[i];
            if (record.length > 0) pieces[count++] = record.body();
        }
        const bool written = socket->writeAll(std::span(pieces.data(), count), ec);
        // Returned only now, as the pieces pointed into these buffers. This happens after a failed
        // write too, and those requests are not sent again.
        for (std::size_t i = 0; i < n; ++i) mPools->putRecord(std::move(batch[i]));
        if (written) mFramesWritten += n;
        {
            std::lock_guard lock(mRequestLock);
            mRequestsInWrite = 0;
        }
        if (!written) {
            error = Name + " " + ec.message();
            break;
        }
    }
    if (!error.empty()) {
        EConnectionStatus expected = EConnectionStatus::Connected;
        if (mConnectionStatus.compare_exchange_strong(expected, EConnectionStatus::Disconnected)) {
            DIDid::Exception(error);
            DisconnectInternal(false, false);
        }
    }
    DropRequests();
    DIDid::Log("SendThread exit");
}

// Called by the main thread with clientDisconnect true and by the network threads with false; the
// latter only interrupt the socket and queue an event, since callbacks belong to the main thread.
void TcpClient::DisconnectInternal(bool clientDisconnect, bool destroy) {
    {
        std::lock_guard lock(mClientLock);
        if (auto socket = mClient.lock()) socket->interrupt();
        mSignal.Set();
    }
    // The callbacks are released first, so OnClientDisconnect is not called. The client stays in
    // the loop until Finished lets it go.
    if (destroy) {
        DisposeLuaFunctions();
        return;
    }
    if (!clientDisconnect) {
        QueueEvent(MainThreadEventKind::OnServerDisconnect);
        return;
    }
    // Done before the callback, because a Connect made inside it registers the client again and
    // cancels this removal; in the other order the new connection would lose its pump.
    if (NetworkMessageLoop::HasInstance()) NetworkMessageLoop::Instance()->RemoveClient(this);
    if (mCallbacks.OnClientDisconnect) {
        try {
            mCallbacks.OnClientDisconnect();
        } catch (const std::exception& e) {
            DIDid::Exception(Name + " OnClientDisconnect: " + e.what());
        }
    }
}

void TcpClient::DisposeLuaFunctions() {
    mCallbacks = TcpClientCallbacks{};
}

// --- the main thread's side ---

void MainThreadTaskItem::Run() {
    if (!Owner) return;
    const TcpClientCallbacks& cb = Owner->mCallbacks;
    switch (Kind) {
        case MainThreadEventKind::OnServerDisconnect:
            // Same order as in DisconnectInternal, so that OnServerDisconnect may call Connect.
            if (NetworkMessageLoop::HasInstance()) NetworkMessageLoop::Instance()->RemoveClient(Owner);
            if (cb.OnServerDisconnect) cb.OnServerDisconnect();
            break;
        case MainThreadEventKind::OnConnectFailed:
            if (cb.OnConnectFailed) cb.OnConnectFailed();
            break;
        case MainThreadEventKind::OnConnected:
            if (cb.OnConnected) cb.OnConnected();
            break;
    }
}

void TcpClient::Update() {
    {
        // The events are moved out so that callbacks run without mEventsLock: Connect takes it
        // itself, and a std::mutex is not recursive.
        std::lock_guard lock(mEventsLock);
        mMainThreadDispatchBuffer.clear();
        mMainThreadDispatchBuffer.reserve(mMainThreadEvents.size());
        for (auto& item : mMainThreadEvents) mMainThreadDispatchBuffer.push_back(std::move(item));
        mMainThreadEvents.clear();
    }
    // A server-side end comes on the next frame: the messages that came before it are handed over
    // first within this frame's quota, and the rest are dropped with the connection.
    bool delivered = false;
    for (auto& item : mMainThreadDispatchBuffer) {
        if (item->Kind == MainThreadEventKind::OnServerDisconnect && !delivered) {
            delivered = true;
            DeliverMessages();
            DropResponses();
        }
        try {
            item->Run();
        } catch (const std::exception& e) {
            DIDid::Exception(Name + " " + kindName(item->Kind) + ": " + e.what());
        }
        item->Reset();
    }
    {
        std::lock_guard lock(mEventsLock);
        std::size_t kept = 0;
        for (auto& item : mMainThreadDispatchBuffer) {
            if (item->Owner)
                mMainThreadEvents.insert(mMainThreadEvents.begin() + static_cast<std::ptrdiff_t>(kept++),
                                         std::move(item));
            else
                ReturnMainThreadTaskLocked(std::move(item));
        }
        mMainThreadDispatchBuffer.clear();
    }
    JoinEndedThreads();
    // When the status has turned Disconnected but its event is not queued yet, nothing is
    // delivered here: the messages wait for the branch above.
    if (!delivered && mConnectionStatus == EConnectionStatus::Connected) DeliverMessages();
}

// Takes a batch out under the lock and runs the handlers without it, so RecvThread can go on
// queueing meanwhile.
void TcpClient::DeliverMessages() {
    mResponseDrainBuffer.clear();
    {
        std::lock_guard lock(mResponseLock);
        // The size is tested before each pop, so a quota of 0 still passes one message a frame and
        // a negative one passes none.
        while (static_cast<int64_t>(mResponseDrainBuffer.size()) <= mMaxMessagePerFrame &&
               !mResponseQueue.empty())
            mResponseDrainBuffer.push_back(PopResponseLocked());
    }
    mBacklogSpace.notify_all();
    const auto now = static_cast<uint32_t>(UnixMillisecondsUtcNow());
    for (auto& record : mResponseDrainBuffer) {
        if (mCallbacks.HandleServerMessage) {
            const auto body = record->body();
            // Both values are the low 32 bits of the milliseconds, which start over about every
            // 49.7 days. Unsigned subtraction survives that: now = 5 and a stamp of 0xFFFFFFFB
            // give 10 ms.
            const auto delay = static_cast<int32_t>(now - static_cast<uint32_t>(record->timestamp));
            try {
                mCallbacks.HandleServerMessage(
                    record->code, record->requestId,
                    std::string_view(reinterpret_cast<const char*>(body.data()), body.size()), delay);
            } catch (const std::exception& e) {
                DIDid::Exception(Name + " HandleServerMessage " + std::to_string(record->code) + ": " +
                                 e.what());
            }
        }
        // The view given to the handler points into this record's buffer, so it is valid just
        // during the call.
        mPools->putRecord(std::move(record));
    }
    mResponseDrainBuffer.clear();
}

}  // namespace ROZazuvi
