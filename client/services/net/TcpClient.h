#pragma once
// One connection to a game server. The scripts make it with their table, point it at a server,
// connect and queue requests; a receive thread ("NetRecvThread") connects and reads frames, a send
// thread ("NetSendThread") writes the queued requests, and neither ever calls the scripts: they queue
// records and events that NetworkMessageLoop hands to the table's functions on the main thread, once
// per frame. Nothing reconnects by itself.
//
//   auto client = std::make_shared<TcpClient>(scriptTable);   // or (name, quota, callbacks)
//   client->SetupServer("127.0.0.1", port);
//   client->Connect(3000);
//   uint32_t id = client->AddRequest(code, body);
//
// Own it by std::shared_ptr (Connect registers it with the loop, which shares it). Its destructor
// closes the socket and joins both threads; it runs on the main thread (the loop and the scripts are
// its only owners), never on one of the connection's threads.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "client/services/net/RingQueue.h"
#include "engine/lua/LuaRef.h"
#include "engine/net/AutoResetEvent.h"

namespace engine::net {
class TcpSocket;
}

namespace ROZazuvi {

enum class EConnectionStatus : int32_t {
    None = 0,
    Connecting = 1,
    Connected = 2,
    ConnectFailed = 3,
    Disconnected = 4
};
enum class MainThreadEventKind : uint8_t { OnConnected = 0, OnConnectFailed = 1, OnServerDisconnect = 2 };

class TcpClient;
struct NetPools;

// A pooled body buffer: a power of two from 1024 bytes up. The pools keep a bounded number of free
// bytes; buffers given back past that are freed.
struct DataBuffer {
    std::unique_ptr<uint8_t[]> bytes;
    int32_t length = 0;
};

// One request or received message. A null buffer is the shared empty buffer.
struct MessageData {
    uint32_t code = 0;
    uint32_t requestId = 0;
    std::unique_ptr<DataBuffer> buffer;
    int32_t length = 0;
    int64_t timestamp = 0;

    std::span<const uint8_t> body() const {
        return buffer ? std::span<const uint8_t>(buffer->bytes.get(), static_cast<std::size_t>(length))
                      : std::span<const uint8_t>();
    }
};

// A pooled event for the main thread.
struct MainThreadTaskItem {
    TcpClient* Owner = nullptr;
    MainThreadEventKind Kind = MainThreadEventKind::OnConnected;
    void Reset() { Owner = nullptr; }
    // Runs the event's callback on the main thread; errors of the callback come back as exceptions.
    void Run();
};

// What the connection calls on the main thread; a missing one is simply not called.
struct TcpClientCallbacks {
    // code, request id, body bytes, delay in milliseconds since the header was read.
    std::function<void(uint32_t, uint32_t, std::string_view, int32_t)> HandleServerMessage;
    std::function<void()> OnConnected, OnConnectFailed, OnServerDisconnect, OnClientDisconnect;
};

class TcpClient : public std::enable_shared_from_this<TcpClient> {
public:
    static constexpr int DefaultMaxMessagePerFrame = 10;
    static constexpr int32_t MinBufferLength = 1024;
    static constexpr int32_t LargestBufferLength = 1 << 30;
    static constexpr int32_t DefaultMaxBodyLength = 16 << 20;
    // The receive thread stops reading (so that TCP pushes back on the server) while this many
    // messages, or buffers of this many bytes, wait for the main thread.
    static constexpr std::size_t MaxBacklogMessages = 4096;
    static constexpr std::size_t MaxBacklogBytes = 32u << 20;
    // Free bytes the pools keep for reuse, and free message records.
    static constexpr std::size_t MaxFreeBufferBytes = 8u << 20;
    static constexpr std::size_t MaxFreeRecords = 8192;

    // Reads "_maxMessagePerFrame" (an integer; 10 when absent), "_name" (a text; "" when absent) and
    // the five functions "HandleServerMessage", "OnConnected", "OnConnectFailed", "OnServerDisconnect"
    // and "OnClientDisconnect" once; each is called with the table as its first argument.
    explicit TcpClient(const engine::lua::LuaTable& script);
    TcpClient(std::string name, int maxMessagePerFrame, TcpClientCallbacks callbacks);
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // --- what the scripts call (main thread) ---
    void SetupServer(const std::string& host, int port);
    // Throws std::invalid_argument for a time-out below 1 ms, which no connect could meet.
    void Connect(int timeoutMs);
    void Disconnect(bool destroy);
    // The request's number; queued in any status, sent only while connected.
    uint32_t AddRequest(uint32_t code, std::string_view body);
    bool Connected() const { return ConnectionStatus() == EConnectionStatus::Connected; }
    EConnectionStatus ConnectionStatus() const { return mConnectionStatus.load(); }

    // --- the loop's side (main thread) ---
    // Pending events first, then up to the quota + 1 messages to the handler.
    void Update();

    const std::string Name;
    int MaxMessagePerFrame() const { return mMaxMessagePerFrame; }
    uint32_t NextRequestId() const { return RequestId.load(); }
    // Ended for good: no status, no callbacks left and no thread left to join (the loop joins
    // threads that ended); the loop then drops it.
    bool Finished() const;
    // Messages received and not yet handed over; requests not yet written.
    std::size_t PendingMessageCount() const;
    std::size_t PendingRequestCount() const;
    // Under a fixed time step (tests, demo runs) the loop calls this before each frame so that a run
    // does not depend on how fast the network threads are: it waits (at most `limit`) while the
    // outcome of a connect is pending. Requests are not waited for: not every one has an answer.
    // Never called on real time.
    void SettleForFixedStep(std::chrono::milliseconds limit);

    // --- process-wide settings ---
    // The body cipher, shared with the server. Without a call the key settings loaded at start-up
    // ("NetKey", "NetDelta") are taken when the first connection is made. Never logged.
    static void SetCipher(std::string_view keyText, uint32_t delta);
    // Frames whose body is longer end the connection as a read error before any buffer is taken;
    // clamped to 0 .. LargestBufferLength.
    static void SetMaxBodyLength(int32_t length);
    static int32_t MaxBodyLength();

    // --- the pools (process-wide, any thread) ---
    static int32_t NextPOT(int32_t x);
    static std::unique_ptr<DataBuffer> GetBuffer(int32_t size);
    static void PutBuffer(std::unique_ptr<DataBuffer> buffer);
    static std::unique_ptr<MessageData> GetMessageData();
    static void PutMessageData(std::unique_ptr<MessageData> record);
    static int64_t UnixMillisecondsUtcNow();
    struct PoolCounts {
        std::size_t buffersMade = 0, recordsMade = 0;  // made since the process started
        std::size_t freeRecords = 0;
        std::size_t freeBufferBytes = 0;
        std::size_t FreeBuffers(int32_t length) const;
        std::array<std::size_t, 31> freeBuffers{};  // by power of two
    };
    static PoolCounts PoolStats();

private:
    friend struct MainThreadTaskItem;

    void Init();
    // The thread gets its own copies of the address and time-out: the scripts may set new ones for
    // the next attempt while it runs.
    void RecvThread(std::shared_ptr<engine::net::TcpSocket> socket, std::string host, int port,
                    int timeoutMs);
    // Hands up to the quota + 1 received messages to the handler.
    void DeliverMessages();
    // Waits while the backlog is full and the connection lasts; false when it ended.
    bool WaitForBacklogSpace(const engine::net::TcpSocket& socket);
    std::unique_ptr<MessageData> PopResponseLocked();
    void SendThread(std::shared_ptr<engine::net::TcpSocket> socket);
    // Deciphers a Magic body in place; the payload length, or -1 when the frame is to be dropped.
    int32_t Decipher(DataBuffer& buffer, int32_t bodyLength) const;
    void QueueEvent(MainThreadEventKind kind);
    void DisconnectInternal(bool clientDisconnect, bool destroy);
    void DisposeLuaFunctions();
    // Ends both threads of the current attempt and waits for them; main thread.
    void StopThreads();
    // Joins the threads of the current attempt that have ended by themselves; never waits.
    void JoinEndedThreads();
    void DropRequests();
    void DropResponses();
    std::unique_ptr<MainThreadTaskItem> RentMainThreadTaskLocked();
    void ReturnMainThreadTaskLocked(std::unique_ptr<MainThreadTaskItem> item);
    bool HasPendingResponses() const;

    std::shared_ptr<NetPools> mPools;  // keeps the process-wide pools alive for this client

    std::string mServerAddr;
    int mServerPort = 0;
    int mTimeout = 0;
    std::array<uint32_t, 4> mKey{};
    uint32_t mDelta = 0;

    std::mutex mClientLock;  // the socket handle, for closing it from any thread
    std::weak_ptr<engine::net::TcpSocket> mClient;
    std::thread mRecvThread, mSendThread;
    std::atomic<bool> mRecvRunning{false}, mSendRunning{false};
    engine::net::AutoResetEvent mSignal;
    std::atomic<EConnectionStatus> mConnectionStatus{EConnectionStatus::None};

    mutable std::mutex mRequestLock;
    RingQueue<std::unique_ptr<MessageData>> mRequestQueue;
    std::size_t mRequestsInWrite = 0;  // taken by the send thread, not yet written
    mutable std::mutex mResponseLock;
    RingQueue<std::unique_ptr<MessageData>> mResponseQueue;
    std::size_t mBacklogBytes = 0;  // buffer bytes of mResponseQueue
    std::condition_variable mBacklogSpace;
    std::mutex mEventsLock;  // also guards the item pool
    std::vector<std::unique_ptr<MainThreadTaskItem>> mMainThreadEvents;
    std::vector<std::unique_ptr<MainThreadTaskItem>> mMainThreadTaskPool;
    std::vector<std::unique_ptr<MessageData>> mResponseDrainBuffer;
    std::vector<std::unique_ptr<MainThreadTaskItem>> mMainThreadDispatchBuffer;

    engine::lua::LuaTable mScript;
    TcpClientCallbacks mCallbacks;
    int mMaxMessagePerFrame = DefaultMaxMessagePerFrame;
    std::atomic<uint32_t> RequestId{1};
    std::atomic<uint64_t> mFramesWritten{0}, mFramesRead{0};
    std::atomic<uint64_t> mAttempts{0}, mOutcomes{0};  // Connect calls that started; their queued outcomes
};

}  // namespace ROZazuvi
