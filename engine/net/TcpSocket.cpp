#include "engine/net/TcpSocket.h"

#include <algorithm>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <cstring>
#include <optional>

namespace engine::net {

struct TcpSocket::Impl {
    asio::io_context io;
    asio::ip::tcp::socket socket{io};
    // Guards the descriptor's life (open, close) against interrupt() from other threads.
    mutable std::mutex mutex;
    std::atomic<bool> interrupted{false};
    bool noDelay = false;

    // Opens the socket for the endpoint's protocol with no-delay on; false once interrupted.
    bool open(const asio::ip::tcp::endpoint& ep, std::error_code& ec) {
        std::lock_guard lock(mutex);
        if (interrupted) return false;
        if (socket.is_open()) socket.close(ec);
        socket.open(ep.protocol(), ec);
        if (ec) return false;
        socket.set_option(asio::ip::tcp::no_delay(true), ec);
        noDelay = !ec;
        return !ec;
    }
};

TcpSocket::TcpSocket() : impl_(std::make_unique<Impl>()) {}

TcpSocket::~TcpSocket() {
    close();
}

ConnectResult TcpSocket::connect(const std::string& host, int port, int timeoutMs, std::string& error) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    auto remaining = [&] {
        auto left = deadline - clock::now();
        return left > clock::duration::zero() ? left : clock::duration::zero();
    };
    if (port < 0 || port > 65535) {
        error = "port " + std::to_string(port) + " is out of range";
        return ConnectResult::Failed;
    }
    Impl& d = *impl_;
    if (d.interrupted) {
        error = "the socket was closed";
        return ConnectResult::Failed;
    }

    asio::ip::tcp::resolver resolver(d.io);
    std::optional<std::error_code> resolved;
    asio::ip::tcp::resolver::results_type endpoints;
    resolver.async_resolve(host, std::to_string(port), asio::ip::resolver_base::numeric_service,
                           [&](const std::error_code& ec, asio::ip::tcp::resolver::results_type r) {
                               resolved = ec;
                               endpoints = std::move(r);
                           });
    d.io.run_for(remaining());
    if (!resolved) {
        resolver.cancel();
        return ConnectResult::TimedOut;
    }
    if (*resolved) {
        error = resolved->message();
        return ConnectResult::Failed;
    }

    std::error_code last = asio::error::host_not_found;
    for (const auto& entry : endpoints) {
        std::error_code ec;
        if (!d.open(entry.endpoint(), ec)) {
            if (d.interrupted) return ConnectResult::TimedOut;
            last = ec;
            continue;
        }
        std::optional<std::error_code> done;
        d.io.restart();
        d.socket.async_connect(entry.endpoint(), [&](const std::error_code& e) { done = e; });
        d.io.run_for(remaining());
        if (!done) return ConnectResult::TimedOut;  // left pending; close() or the destructor ends it
        if (!*done) {
            // The connection's threads read and write in blocking calls from here on.
            d.socket.native_non_blocking(false, ec);
            d.socket.non_blocking(false, ec);
            return ConnectResult::Connected;
        }
        last = *done;
        if (d.interrupted) return ConnectResult::TimedOut;
    }
    error = last.message();
    return ConnectResult::Failed;
}

std::size_t TcpSocket::readSome(std::span<uint8_t> data, std::error_code& ec) {
    ec.clear();
    if (data.empty()) return 0;
    std::size_t n = impl_->socket.read_some(asio::buffer(data.data(), data.size()), ec);
    if (!ec && n == 0) ec = asio::error::eof;
    return ec ? 0 : n;
}

bool TcpSocket::readExactly(std::span<uint8_t> data, std::error_code& ec) {
    std::size_t got = 0;
    while (got < data.size()) {
        std::size_t n = readSome(data.subspan(got), ec);
        if (n == 0) return false;
        got += n;
    }
    ec.clear();
    return true;
}

bool TcpSocket::writeAll(std::span<const std::span<const uint8_t>> pieces, std::error_code& ec) {
    ec.clear();
    std::array<asio::const_buffer, MaxPieces> buffers;
    const std::size_t n = std::min(pieces.size(), MaxPieces);
    for (std::size_t i = 0; i < n; ++i) buffers[i] = asio::buffer(pieces[i].data(), pieces[i].size());
    asio::write(impl_->socket, std::span<const asio::const_buffer>(buffers.data(), n), ec);
    if (!ec && impl_->interrupted) ec = asio::error::operation_aborted;
    return !ec;
}

bool BufferedReader::readExactly(std::span<uint8_t> data, std::error_code& ec) {
    std::size_t got = 0;
    while (got < data.size()) {
        if (begin_ == end_) {
            // A large remainder goes straight to its destination.
            if (data.size() - got >= buffer_.size()) {
                if (!socket_.readExactly(data.subspan(got), ec)) return false;
                return true;
            }
            begin_ = 0;
            end_ = socket_.readSome(buffer_, ec);
            if (end_ == 0) return false;
        }
        const std::size_t n = std::min(end_ - begin_, data.size() - got);
        std::memcpy(data.data() + got, buffer_.data() + begin_, n);
        begin_ += n;
        got += n;
    }
    ec.clear();
    return true;
}

void TcpSocket::interrupt() {
    Impl& d = *impl_;
    std::lock_guard lock(d.mutex);
    d.interrupted = true;
    d.io.stop();
    if (d.socket.is_open()) {
        std::error_code ec;
        // A shutdown, not a close: the descriptor stays valid for the threads still inside a call.
        ::shutdown(d.socket.native_handle(), SHUT_RDWR);
        (void)ec;
    }
}

bool TcpSocket::interrupted() const {
    return impl_->interrupted;
}

void TcpSocket::close() {
    Impl& d = *impl_;
    std::lock_guard lock(d.mutex);
    d.interrupted = true;
    std::error_code ec;
    if (d.socket.is_open()) d.socket.close(ec);
}

bool TcpSocket::isOpen() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->socket.is_open();
}

bool TcpSocket::noDelay() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->noDelay;
}

int TcpSocket::localPort() const {
    std::lock_guard lock(impl_->mutex);
    std::error_code ec;
    auto ep = impl_->socket.local_endpoint(ec);
    return ec ? 0 : ep.port();
}

}  // namespace engine::net
