#pragma once
// A small SMTP server for the tests, on 127.0.0.1 and a free port: EHLO, STARTTLS with a test
// certificate, AUTH PLAIN, MAIL, RCPT, DATA, QUIT. It records what it was told and fails on request.
//
//   fishtest::TestCertificates ca;
//   fishtest::SmtpServer server(ca.issue("IP:127.0.0.1"));
//   server.start();
//   ... send to 127.0.0.1:server.port() ...
//   server.messages()[0].data
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestServers.h"

namespace fishtest {

struct SmtpMessage {
    std::string mailFrom;
    std::vector<std::string> rcptTo;
    std::string data;  // the message as sent, dot-unstuffed, without the final "."
    bool overTls = false;
    std::string authUser, authPassword;  // from AUTH PLAIN
};

struct SmtpFaults {
    bool noStartTls = false;  // do not offer STARTTLS
    int rejectData = 0;       // answer the end of DATA with this code ("<code> rejected by test")
    int rejectAuth = 0;       // answer AUTH with this code
};

class SmtpServer {
public:
    explicit SmtpServer(std::optional<Credentials> tls);
    ~SmtpServer();
    SmtpServer(const SmtpServer&) = delete;
    SmtpServer& operator=(const SmtpServer&) = delete;

    void setFaults(const SmtpFaults& faults);
    void start();
    void stop();
    int port() const { return port_; }
    // Completed messages, and the number of connections seen.
    std::vector<SmtpMessage> messages() const;
    int connections() const { return connections_; }
    // Every command line received, in order (AUTH lines included as sent).
    std::vector<std::string> commands() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    std::atomic<int> connections_{0};
};

}  // namespace fishtest
