#pragma once
// Local HTTP and HTTPS servers for the tests, on 127.0.0.1 and a free port, and a test certificate
// authority made at run time. The servers serve files from memory (GET and HEAD, with byte ranges),
// take routes of the test's own, record what they were asked, and fail on request.
//
//   fishtest::TestCertificates ca;
//   auto server = fishtest::TestServer::https(ca.issue("IP:127.0.0.1"));
//   server->addFile("/a.bin", bytes);
//   server->setFault("/a.bin", {.dropAfter = 100});
//   server->start();
//   get(server->url("/a.bin"));
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fishtest {

// A key and its certificate.
struct Credentials {
    std::shared_ptr<EVP_PKEY> key;
    std::shared_ptr<X509> cert;
};

// A certificate authority of the test: it signs server certificates; its own certificate is what a
// client is told to trust.
class TestCertificates {
public:
    TestCertificates();
    // A server certificate signed by this authority, for names such as "IP:127.0.0.1" or
    // "DNS:a.test,IP:127.0.0.1".
    Credentials issue(const std::string& subjectAltNames) const;
    // A certificate that signs itself, trusted by nobody.
    static Credentials selfSigned(const std::string& subjectAltNames);
    // The authority's certificate as PEM, written to `path` (folders made); returns the path.
    std::string writeCaFile(const std::filesystem::path& path) const;
    std::string caPem() const;

private:
    Credentials ca_;
};

// What a server was asked.
struct RecordedRequest {
    std::string method, path, body;
    httplib::Headers headers;
    std::string header(const std::string& name) const;
    bool hasHeader(const std::string& name) const;
};

// Misbehaviour of a path, checked in this order.
struct Fault {
    int status = 0;        // answer with this status and the body "fault <status>" (none for 204, 304)
    bool stall = false;    // give no answer until the server stops
    long dropAfter = -1;   // send the headers and this many body bytes, then close the connection
    long stallAfter = -1;  // send the headers and this many body bytes, then nothing until the server stops
    bool ignoreRange = false;  // answer a Range request with the whole file and 200; "Accept-Ranges: none"
    bool wrongBytes = false;   // every body byte inverted
};

class TestServer {
public:
    static std::unique_ptr<TestServer> http();
    static std::unique_ptr<TestServer> https(const Credentials& credentials);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Binds 127.0.0.1 on a free port and starts serving.
    void start();
    int port() const { return port_; }
    // "http://127.0.0.1:<port>" + path (https for the secure server).
    std::string url(const std::string& path) const;

    // A file served at `path` with GET and HEAD, byte ranges ("bytes=a-b", "bytes=a-", "bytes=-n") and 416.
    void addFile(const std::string& path, std::string bytes);
    void setFault(const std::string& path, Fault fault);
    void clearFaults();
    // A route of the test (method "GET", "POST", ...); the request is recorded before it runs.
    void handle(const std::string& method, const std::string& path,
                std::function<void(const httplib::Request&, httplib::Response&)> fn);

    std::vector<RecordedRequest> requests() const;
    // Requests that reached the server, handled or not.
    int hits() const { return hits_.load(); }
    // Lets every stalled answer go (the destructor does it too).
    void releaseStalls();
    // Blocks a route of the test like a stalled answer, until releaseStalls.
    void waitUntilReleased() { waitForRelease(); }

private:
    explicit TestServer(std::unique_ptr<httplib::Server> server, bool secure);
    httplib::Server::HandlerResponse preRoute(const httplib::Request& req, httplib::Response& res);
    void record(const httplib::Request& req);
    void waitForRelease();
    void serveFile(const httplib::Request& req, httplib::Response& res, const std::string& bytes,
                   const Fault& fault);

    std::unique_ptr<httplib::Server> server_;
    bool secure_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<int> hits_{0};
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool releasing_ = false;
    std::map<std::string, std::string> files_;
    std::map<std::string, Fault> faults_;
    std::vector<RecordedRequest> requests_;
};

}  // namespace fishtest
