#include "tools/gameserver/GameServer.h"

#include <sys/socket.h>

#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <charconv>
#include <cstring>
#include <optional>

#include "utility/security/XXTEA.h"

namespace gameserver {

using asio::ip::tcp;
using RAZoro::Orbit::Tools::Security::XXTEA;

namespace {
constexpr uint16_t kMagic = 0xE7B5, kMagicNoEnc = 0xE7B4;
constexpr uint32_t kMaxBurst = 100000;
constexpr long kMaxHoldMs = 10000;

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}
uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// A decimal number at the start of the body, or `fallback`.
uint64_t numberIn(const std::vector<uint8_t>& body, uint64_t fallback) {
    uint64_t v = 0;
    const char* b = reinterpret_cast<const char*>(body.data());
    auto [end, ec] = std::from_chars(b, b + body.size(), v);
    return ec == std::errc() && end != b ? v : fallback;
}

uint32_t nowMs() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}
}  // namespace

std::vector<uint8_t> encodeFrame(uint16_t magic, uint32_t requestId, uint32_t messageId,
                                 std::span<const uint8_t> body, uint32_t bodyLenField) {
    std::vector<uint8_t> out;
    out.reserve(20 + body.size());
    put16(out, magic);
    put16(out, 1);
    put32(out, requestId);
    put32(out, messageId);
    put32(out, nowMs());
    put32(out, bodyLenField);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<uint8_t> encipherBody(std::span<const uint8_t> payload, const std::string& keyText,
                                  uint32_t delta) {
    std::vector<uint8_t> block(payload.begin(), payload.end());
    block.resize((payload.size() + 3) / 4 * 4, 0);
    const auto p = static_cast<uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i) block.push_back(uint8_t(p >> (8 * i)));
    XXTEA::Encrypt(block, XXTEA::KeyFromText(keyText), delta);
    return block;
}

struct GameServer::Impl {
    struct Connection {
        explicit Connection(asio::io_context& io) : socket(io) {}
        tcp::socket socket;
        int index = 0;
        std::mutex writeLock;
        std::atomic<bool> open{true};
        std::atomic<std::size_t> bytesIn{0};
        std::thread thread;

        bool write(std::span<const uint8_t> bytes, bool oneByteAtATime = false) {
            std::lock_guard lock(writeLock);
            std::error_code ec;
            if (!oneByteAtATime) {
                asio::write(socket, asio::buffer(bytes.data(), bytes.size()), ec);
                return !ec;
            }
            for (uint8_t b : bytes) {
                asio::write(socket, asio::buffer(&b, 1), ec);
                if (ec) return false;
            }
            return true;
        }
        void shutdown() {
            std::lock_guard lock(writeLock);
            open = false;
            if (socket.is_open()) ::shutdown(socket.native_handle(), SHUT_RDWR);
        }
    };

    Options options;
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::thread acceptThread;
    std::atomic<bool> stopping{false};
    int boundPort = 0;

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::vector<Frame> frames;
    std::vector<std::shared_ptr<Connection>> connections;
    int accepted = 0;

    void log(const std::string& line) {
        if (options.log) options.log(line);
    }

    void acceptLoop() {
        while (!stopping) {
            auto conn = std::make_shared<Connection>(io);
            std::error_code ec;
            acceptor.accept(conn->socket, ec);
            if (ec || stopping) break;
            conn->socket.set_option(tcp::no_delay(true), ec);
            std::lock_guard l(lock);
            if (static_cast<int>(connections.size()) >= options.maxConnections) {
                conn->socket.close(ec);
                continue;
            }
            conn->index = ++accepted;
            connections.push_back(conn);
            conn->thread = std::thread([this, conn] { serve(*conn); });
            changed.notify_all();
        }
    }

    void serve(Connection& c) {
        log("connection " + std::to_string(c.index) + " opened");
        std::array<uint8_t, 20> header{};
        std::error_code ec;
        while (c.open && !stopping) {
            asio::read(c.socket, asio::buffer(header), ec);
            if (ec) break;
            c.bytesIn += header.size();
            const uint16_t magic = uint16_t(header[0] << 8 | header[1]);
            const uint32_t bodyLen = get32(&header[16]);
            if ((magic != kMagic && magic != kMagicNoEnc) || bodyLen > options.maxBodyLength) {
                log("connection " + std::to_string(c.index) + ": bad frame, closing");
                break;
            }
            Frame f;
            f.magic = magic;
            f.version = uint16_t(header[2] << 8 | header[3]);
            f.requestId = get32(&header[4]);
            f.messageId = get32(&header[8]);
            f.timestamp = get32(&header[12]);
            f.connection = c.index;
            f.body.resize(bodyLen);
            if (bodyLen > 0) {
                asio::read(c.socket, asio::buffer(f.body), ec);
                if (ec) break;
                c.bytesIn += bodyLen;
            }
            log("connection " + std::to_string(c.index) + ": request " + std::to_string(f.requestId) +
                " code 0x" + hex(f.messageId) + ", " + std::to_string(bodyLen) + " bytes");
            {
                std::lock_guard l(lock);
                frames.push_back(f);
                changed.notify_all();
            }
            if (!answer(c, f)) break;
        }
        c.shutdown();
        log("connection " + std::to_string(c.index) + " closed");
    }

    static std::string hex(uint32_t v) {
        char buf[9];
        std::snprintf(buf, sizeof buf, "%08X", v);
        return buf;
    }

    // False ends the connection.
    bool answer(Connection& c, const Frame& f) {
        switch (f.messageId) {
            case EchoEnciphered: {
                auto body = encipherBody(f.body, options.keyText, options.delta);
                return c.write(encodeFrame(kMagic, f.requestId, f.messageId, body, uint32_t(body.size())));
            }
            case Burst:
            case BurstThenClose: {
                const auto n = static_cast<uint32_t>(std::min<uint64_t>(numberIn(f.body, 1), kMaxBurst));
                const std::string text(f.body.begin(), f.body.end());
                const bool enc = text.find(",enc") != std::string::npos;
                std::vector<uint8_t> all;
                for (uint32_t i = 1; i <= n; ++i) {
                    const std::string s = std::to_string(i);
                    std::span<const uint8_t> payload(reinterpret_cast<const uint8_t*>(s.data()), s.size());
                    std::vector<uint8_t> frame;
                    if (enc) {
                        auto body = encipherBody(payload, options.keyText, options.delta);
                        frame = encodeFrame(kMagic, i, f.messageId, body, uint32_t(body.size()));
                    } else {
                        frame = encodeFrame(kMagicNoEnc, i, f.messageId, payload, uint32_t(payload.size()));
                    }
                    all.insert(all.end(), frame.begin(), frame.end());
                }
                if (!c.write(all)) return false;
                return f.messageId == Burst;
            }
            case BadMagic: {
                auto frame = encodeFrame(kMagicNoEnc, f.requestId, f.messageId, {}, 0);
                frame[1] = 0xB6;
                c.write(frame);
                return true;
            }
            case EchoSplit:
                return c.write(
                    encodeFrame(kMagicNoEnc, f.requestId, f.messageId, f.body, uint32_t(f.body.size())),
                    true);
            case RawLength: {
                const auto len = static_cast<uint32_t>(numberIn(f.body, 0));
                // ",cut": three body bytes of the claimed ones, then the end of the connection.
                const bool cut = std::string(f.body.begin(), f.body.end()).find(",cut") != std::string::npos;
                const std::vector<uint8_t> part =
                    cut ? std::vector<uint8_t>{'a', 'b', 'c'} : std::vector<uint8_t>{};
                return c.write(encodeFrame(kMagicNoEnc, f.requestId, f.messageId, part, len)) && !cut;
            }
            case RawEnciphered:
                return c.write(
                    encodeFrame(kMagic, f.requestId, f.messageId, f.body, uint32_t(f.body.size())));
            case Close:
                return false;
            case Hold: {
                const long ms = static_cast<long>(std::min<uint64_t>(numberIn(f.body, 0), kMaxHoldMs));
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                return true;
            }
            default:
                return c.write(
                    encodeFrame(kMagicNoEnc, f.requestId, f.messageId, f.body, uint32_t(f.body.size())));
        }
    }
};

GameServer::GameServer(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
}

GameServer::~GameServer() {
    stop();
}

bool GameServer::start() {
    Impl& d = *impl_;
    if (d.acceptThread.joinable()) return true;
    std::error_code ec;
    tcp::endpoint ep(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(d.options.port));
    d.acceptor.open(ep.protocol(), ec);
    if (!ec) d.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) d.acceptor.bind(ep, ec);
    if (!ec) d.acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        d.log("cannot listen on 127.0.0.1:" + std::to_string(d.options.port) + ": " + ec.message());
        d.acceptor.close(ec);
        return false;
    }
    d.boundPort = d.acceptor.local_endpoint(ec).port();
    d.stopping = false;
    d.acceptThread = std::thread([&d] { d.acceptLoop(); });
    return true;
}

void GameServer::stop() {
    Impl& d = *impl_;
    if (!d.acceptThread.joinable()) return;
    d.stopping = true;
    ::shutdown(d.acceptor.native_handle(), SHUT_RDWR);
    d.acceptThread.join();
    std::error_code ec;
    d.acceptor.close(ec);
    std::vector<std::shared_ptr<Impl::Connection>> conns;
    {
        std::lock_guard l(d.lock);
        conns = d.connections;
    }
    for (auto& c : conns) c->shutdown();
    for (auto& c : conns)
        if (c->thread.joinable()) c->thread.join();
    for (auto& c : conns) c->socket.close(ec);
}

int GameServer::port() const {
    return impl_->boundPort;
}

std::vector<Frame> GameServer::received() const {
    std::lock_guard l(impl_->lock);
    return impl_->frames;
}

bool GameServer::waitForFrames(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock l(impl_->lock);
    return impl_->changed.wait_for(l, timeout, [&] { return impl_->frames.size() >= count; });
}

int GameServer::connectionsAccepted() const {
    std::lock_guard l(impl_->lock);
    return impl_->accepted;
}

bool GameServer::waitForConnections(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock l(impl_->lock);
    return impl_->changed.wait_for(l, timeout, [&] { return impl_->accepted >= count; });
}

std::size_t GameServer::bytesReceived(int connection) const {
    std::lock_guard l(impl_->lock);
    for (auto& c : impl_->connections)
        if (c->index == connection) return c->bytesIn;
    return 0;
}

bool GameServer::sendToLatest(std::span<const uint8_t> bytes) {
    std::shared_ptr<Impl::Connection> latest;
    {
        std::lock_guard l(impl_->lock);
        for (auto& c : impl_->connections)
            if (c->open) latest = c;
    }
    return latest && latest->write(bytes);
}

void GameServer::closeConnections() {
    std::lock_guard l(impl_->lock);
    for (auto& c : impl_->connections) c->shutdown();
}

// --- a listener that never accepts ---

struct BacklogFullListener::Impl {
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::vector<std::unique_ptr<tcp::socket>> fillers;
    int boundPort = 0;
};

BacklogFullListener::BacklogFullListener() : impl_(std::make_unique<Impl>()) {}

BacklogFullListener::~BacklogFullListener() {
    std::error_code ec;
    for (auto& s : impl_->fillers) s->close(ec);
    impl_->acceptor.close(ec);
}

bool BacklogFullListener::start() {
    Impl& d = *impl_;
    std::error_code ec;
    tcp::endpoint ep(asio::ip::make_address_v4("127.0.0.1"), 0);
    d.acceptor.open(ep.protocol(), ec);
    if (!ec) d.acceptor.bind(ep, ec);
    if (!ec) d.acceptor.listen(0, ec);
    if (ec) return false;
    d.boundPort = d.acceptor.local_endpoint(ec).port();
    const tcp::endpoint target(asio::ip::make_address_v4("127.0.0.1"),
                               static_cast<unsigned short>(d.boundPort));
    // Connect until one stays pending: from then on the backlog is full.
    for (int i = 0; i < 16; ++i) {
        auto s = std::make_unique<tcp::socket>(d.io);
        std::optional<std::error_code> done;
        s->async_connect(target, [&](const std::error_code& e) { done = e; });
        d.io.restart();
        d.io.run_for(std::chrono::milliseconds(200));
        d.fillers.push_back(std::move(s));
        if (!done) return true;
    }
    return false;
}

int BacklogFullListener::port() const {
    return impl_->boundPort;
}

}  // namespace gameserver
