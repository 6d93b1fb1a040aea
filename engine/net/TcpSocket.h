#pragma once
// A blocking TCP stream for a connection's own threads: a connect that waits at most a time-out, the
// no-delay option, reads and writes that block, and an interrupt that any thread may call to end a
// pending connect and every blocked read or write at once.
//
//   auto s = std::make_shared<engine::net::TcpSocket>();
//   std::string error;
//   if (s->connect("127.0.0.1", 9000, 3000, error) == engine::net::ConnectResult::Connected) {
//       s->readExactly(buffer, ec);   // on its own thread
//   }
//   s->interrupt();                   // from any thread
//
// The descriptor is closed by close() or the destructor; the owner calls them only once no other
// thread reads or writes (interrupt() may still come, it is guarded).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace engine::net {

enum class ConnectResult { Connected, TimedOut, Failed };

class TcpSocket {
public:
    TcpSocket();
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Resolves and connects, waiting at most timeoutMs in all (a non-positive time-out does not
    // wait). Failed carries the error's text; an interrupt gives TimedOut, or Failed when it came
    // before the attempt started.
    ConnectResult connect(const std::string& host, int port, int timeoutMs, std::string& error);

    // Some bytes (at least one) into data; 0 with ec set when the peer closed (eof), failed or the
    // socket was interrupted.
    std::size_t readSome(std::span<uint8_t> data, std::error_code& ec);
    // Exactly data.size() bytes, looping over partial reads; false with ec set otherwise.
    bool readExactly(std::span<uint8_t> data, std::error_code& ec);
    // All bytes of the pieces (at most MaxPieces), in order, in one gathered write where the system
    // takes them at once.
    static constexpr std::size_t MaxPieces = 64;
    bool writeAll(std::span<const std::span<const uint8_t>> pieces, std::error_code& ec);

    // Shuts the connection down in both directions and stops a pending connect; reads and writes in
    // progress end with an error. Any thread, any number of times.
    void interrupt();
    bool interrupted() const;
    // Releases the descriptor; later calls fail.
    void close();
    bool isOpen() const;
    bool noDelay() const;

    // Local port of a connected socket (0 otherwise).
    int localPort() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Reads a socket through a buffer of its own, so that many small frames cost one system call.
class BufferedReader {
public:
    explicit BufferedReader(TcpSocket& socket, std::size_t capacity = 64 * 1024)
        : socket_(socket), buffer_(capacity) {}
    // Exactly data.size() bytes; false with ec set when the stream ends or fails first.
    bool readExactly(std::span<uint8_t> data, std::error_code& ec);

private:
    TcpSocket& socket_;
    std::vector<uint8_t> buffer_;
    std::size_t begin_ = 0, end_ = 0;
};

}  // namespace engine::net
