#include "tests/support/SmtpServer.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <asio.hpp>
#include <asio/ssl.hpp>

namespace fishtest {

namespace {

std::string Base64Decode(const std::string& in) {
    std::string out(in.size(), '\0');
    int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                            reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
    if (n < 0) return {};
    std::size_t pad = 0;
    if (!in.empty() && in.back() == '=') ++pad;
    if (in.size() > 1 && in[in.size() - 2] == '=') ++pad;
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}

std::string Upper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

struct SmtpServer::Impl {
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor{io};
    std::optional<asio::ssl::context> tls;
    std::thread thread;
    std::atomic<bool> stopping{false};
    mutable std::mutex mutex;
    std::vector<SmtpMessage> messages;
    std::vector<std::string> commands;
    SmtpFaults faults;
    std::atomic<int>* connections = nullptr;

    // One connection, plain until STARTTLS.
    struct Conn {
        explicit Conn(asio::io_context& io) : socket(io) {}
        asio::ip::tcp::socket socket;
        std::unique_ptr<asio::ssl::stream<asio::ip::tcp::socket&>> ssl;
        asio::streambuf buffer;

        std::string readLine() {
            std::size_t n =
                ssl ? asio::read_until(*ssl, buffer, "\r\n") : asio::read_until(socket, buffer, "\r\n");
            std::string line(asio::buffers_begin(buffer.data()), asio::buffers_begin(buffer.data()) + n - 2);
            buffer.consume(n);
            return line;
        }
        void write(const std::string& s) {
            if (ssl)
                asio::write(*ssl, asio::buffer(s));
            else
                asio::write(socket, asio::buffer(s));
        }
    };

    void serve(Conn& c) {
        SmtpFaults f;
        {
            std::lock_guard lock(mutex);
            f = faults;
        }
        SmtpMessage m;
        c.write("220 127.0.0.1 test ESMTP\r\n");
        for (;;) {
            std::string line = c.readLine();
            {
                std::lock_guard lock(mutex);
                commands.push_back(line);
            }
            std::string verb = Upper(line.substr(0, line.find(' ')));
            if (verb == "EHLO" || verb == "HELO") {
                std::string r = "250-127.0.0.1\r\n";
                if (tls && !c.ssl && !f.noStartTls) r += "250-STARTTLS\r\n";
                r += "250-AUTH PLAIN\r\n250-8BITMIME\r\n250 SIZE 10485760\r\n";
                c.write(r);
            } else if (verb == "STARTTLS" && tls && !c.ssl && !f.noStartTls) {
                c.write("220 go ahead\r\n");
                c.ssl = std::make_unique<asio::ssl::stream<asio::ip::tcp::socket&>>(c.socket, *tls);
                c.ssl->handshake(asio::ssl::stream_base::server);
                m.overTls = true;
            } else if (verb == "AUTH") {
                std::string rest = line.size() > 11 ? line.substr(11) : std::string();
                if (rest.empty()) {
                    c.write("334 \r\n");
                    rest = c.readLine();
                }
                std::string plain = Base64Decode(rest);
                auto a = plain.find('\0'), b = plain.find('\0', a == std::string::npos ? 0 : a + 1);
                if (a != std::string::npos && b != std::string::npos) {
                    m.authUser = plain.substr(a + 1, b - a - 1);
                    m.authPassword = plain.substr(b + 1);
                }
                if (f.rejectAuth)
                    c.write(std::to_string(f.rejectAuth) + " authentication refused by test\r\n");
                else
                    c.write("235 accepted\r\n");
            } else if (verb == "MAIL") {
                auto l = line.find('<'), r = line.find('>');
                m.mailFrom =
                    l != std::string::npos && r != std::string::npos ? line.substr(l + 1, r - l - 1) : "";
                m.rcptTo.clear();
                c.write("250 ok\r\n");
            } else if (verb == "RCPT") {
                auto l = line.find('<'), r = line.find('>');
                m.rcptTo.push_back(
                    l != std::string::npos && r != std::string::npos ? line.substr(l + 1, r - l - 1) : "");
                c.write("250 ok\r\n");
            } else if (verb == "DATA") {
                c.write("354 end with .\r\n");
                std::string data;
                for (;;) {
                    std::string d = c.readLine();
                    if (d == ".") break;
                    if (!d.empty() && d[0] == '.') d.erase(0, 1);
                    data += d + "\r\n";
                }
                m.data = data;
                if (f.rejectData) {
                    c.write(std::to_string(f.rejectData) + " rejected by test\r\n");
                } else {
                    {
                        std::lock_guard lock(mutex);
                        messages.push_back(m);
                    }
                    c.write("250 queued\r\n");
                }
            } else if (verb == "RSET" || verb == "NOOP") {
                c.write("250 ok\r\n");
            } else if (verb == "QUIT") {
                c.write("221 bye\r\n");
                return;
            } else {
                c.write("502 not implemented\r\n");
            }
        }
    }

    void run() {
        while (!stopping) {
            Conn c(io);
            asio::error_code ec;
            acceptor.accept(c.socket, ec);
            if (ec || stopping) return;
            ++*connections;
            try {
                serve(c);
            } catch (const std::exception&) {
                // The client went away or the handshake failed; the next connection is served.
            }
        }
    }
};

SmtpServer::SmtpServer(std::optional<Credentials> creds) : impl_(std::make_unique<Impl>()) {
    impl_->connections = &connections_;
    if (creds) {
        impl_->tls.emplace(asio::ssl::context::tls_server);
        SSL_CTX_use_certificate(impl_->tls->native_handle(), creds->cert.get());
        SSL_CTX_use_PrivateKey(impl_->tls->native_handle(), creds->key.get());
    }
}

SmtpServer::~SmtpServer() {
    stop();
}

void SmtpServer::setFaults(const SmtpFaults& faults) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults = faults;
}

void SmtpServer::start() {
    asio::ip::tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
    impl_->acceptor.open(ep.protocol());
    impl_->acceptor.bind(ep);
    impl_->acceptor.listen();
    port_ = impl_->acceptor.local_endpoint().port();
    impl_->thread = std::thread([this] { impl_->run(); });
}

void SmtpServer::stop() {
    if (!impl_->thread.joinable()) return;
    impl_->stopping = true;
    // Wake the blocking accept with a connection of our own.
    try {
        asio::io_context io;
        asio::ip::tcp::socket s(io);
        s.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)});
    } catch (const std::exception&) {
    }
    impl_->thread.join();
    asio::error_code ec;
    impl_->acceptor.close(ec);
}

std::vector<SmtpMessage> SmtpServer::messages() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->messages;
}

std::vector<std::string> SmtpServer::commands() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->commands;
}

}  // namespace fishtest
