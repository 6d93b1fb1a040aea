#pragma once
// The local game server of the demo and the tests: listens on 127.0.0.1 only (port 0 picks a free
// port), speaks the game connection's framing and answers each request by its message code. Codes of
// module 0x7F are commands that make the server misbehave on purpose; every other code is echoed.
//
//   gameserver::GameServer server({.keyText = "...", .delta = 0x6c8e9cf5});
//   server.start();            // false when it cannot listen
//   int port = server.port();
//
// All of its threads end in stop() (or the destructor).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace gameserver {

// Request codes the server acts on. Bodies are decimal texts where a number is asked for.
enum Command : uint32_t {
    Echo = 0x7F000001,            // the body back, plain, with the request's code and number
    EchoEnciphered = 0x7F000002,  // the body back, enciphered
    Burst =
        0x7F000003,  // body "N" or "N,enc": N frames of this code in one write, numbers 1..N, bodies "1".."N"
    BurstThenClose = 0x7F000004,  // as Burst, then the server closes the connection
    BadMagic = 0x7F000005,        // a header with the magic E7B6 and nothing else
    EchoSplit = 0x7F000006,       // the body back, plain, written one byte at a time
    RawLength = 0x7F000007,  // body "L": a plain header claiming L body bytes (L up to 2^32-1) and no body
    RawEnciphered = 0x7F000008,  // the request's body sent as it stands under the enciphered magic
    Close = 0x7F000009,          // closes the connection at once
    Hold = 0x7F00000A,           // body "ms": answers nothing for that long (at most 10 s)
};

struct Frame {
    uint16_t magic = 0;
    uint16_t version = 0;
    uint32_t requestId = 0;
    uint32_t messageId = 0;
    uint32_t timestamp = 0;
    std::vector<uint8_t> body;
    int connection = 0;  // 1 for the first connection accepted
};

// The wire form of one frame: the 20-byte big-endian header and the body.
std::vector<uint8_t> encodeFrame(uint16_t magic, uint32_t requestId, uint32_t messageId,
                                 std::span<const uint8_t> body, uint32_t bodyLenField);
// The enciphered body of a payload: payload, zero padding to 4, the payload length as a little-endian
// word, enciphered as one block (left plain when it is one word).
std::vector<uint8_t> encipherBody(std::span<const uint8_t> payload, const std::string& keyText,
                                  uint32_t delta);

class GameServer {
public:
    struct Options {
        int port = 0;
        std::string keyText;
        uint32_t delta = 0;
        // Requests with longer bodies end their connection.
        uint32_t maxBodyLength = 1u << 20;
        int maxConnections = 64;
        // Called with a line per event (connection, frame, close); on the server's threads.
        std::function<void(const std::string&)> log;
    };

    explicit GameServer(Options options);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    bool start();
    void stop();
    int port() const;

    // Every request frame received so far, in order.
    std::vector<Frame> received() const;
    // Waits until `count` frames have come (false when the time ran out).
    bool waitForFrames(std::size_t count, std::chrono::milliseconds timeout) const;
    int connectionsAccepted() const;
    bool waitForConnections(int count, std::chrono::milliseconds timeout) const;
    // Total bytes received on a connection (1-based), header bytes included.
    std::size_t bytesReceived(int connection) const;
    // Sends bytes to the newest open connection; false when there is none or the write failed.
    bool sendToLatest(std::span<const uint8_t> bytes);
    // Closes every open connection from the server's side.
    void closeConnections();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A listener whose backlog is full: a connect to it stays pending until the client gives up, which is
// how a server that does not answer looks. Loopback only.
class BacklogFullListener {
public:
    BacklogFullListener();
    ~BacklogFullListener();
    // False when the backlog could not be filled.
    bool start();
    int port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gameserver
