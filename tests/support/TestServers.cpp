#include "tests/support/TestServers.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <charconv>
#include <chrono>
#include <fstream>
#include <stdexcept>

namespace fishtest {

namespace {

std::shared_ptr<EVP_PKEY> newKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    if (!key) throw std::runtime_error("cannot make a test key");
    return {key, EVP_PKEY_free};
}

void addExtension(X509* cert, X509V3_CTX& ctx, int nid, const std::string& value) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) throw std::runtime_error("bad certificate extension " + value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for `key`; signed by the issuer when given, else by the key itself.
std::shared_ptr<X509> makeCertificate(EVP_PKEY* key, const std::string& commonName, bool authority,
                                      const std::string& subjectAltNames, X509* issuer, EVP_PKEY* issuerKey) {
    static std::atomic<long> serial{1};
    std::shared_ptr<X509> cert(X509_new(), X509_free);
    X509* c = cert.get();
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial.fetch_add(1));
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 24 * 3600);
    X509_set_pubkey(c, key);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer ? issuer : c, c, nullptr, nullptr, 0);
    if (authority) {
        addExtension(c, ctx, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(c, ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(c, ctx, NID_subject_key_identifier, "hash");
    } else {
        addExtension(c, ctx, NID_basic_constraints, "CA:FALSE");
        addExtension(c, ctx, NID_ext_key_usage, "serverAuth");
        if (!subjectAltNames.empty()) addExtension(c, ctx, NID_subject_alt_name, subjectAltNames);
    }
    if (!X509_sign(c, issuerKey ? issuerKey : key, EVP_sha256())) throw std::runtime_error("cannot sign");
    return cert;
}

bool parseNumber(std::string_view s, uint64_t& out) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// One range of "bytes=a-b", "bytes=a-" or "bytes=-n" within a file of `total` bytes.
bool parseRange(const std::string& header, uint64_t total, uint64_t& first, uint64_t& last) {
    const std::string prefix = "bytes=";
    if (header.rfind(prefix, 0) != 0 || header.find(',') != std::string::npos) return false;
    std::string_view range = std::string_view(header).substr(prefix.size());
    auto dash = range.find('-');
    if (dash == std::string_view::npos) return false;
    std::string_view a = range.substr(0, dash), b = range.substr(dash + 1);
    if (a.empty()) {
        uint64_t n = 0;
        if (!parseNumber(b, n) || n == 0 || total == 0) return false;
        first = n >= total ? 0 : total - n;
        last = total - 1;
        return true;
    }
    if (!parseNumber(a, first) || first >= total) return false;
    last = total - 1;
    if (!b.empty()) {
        uint64_t end = 0;
        if (!parseNumber(b, end) || end < first) return false;
        last = std::min(end, total - 1);
    }
    return true;
}

}  // namespace

TestCertificates::TestCertificates() {
    ca_.key = newKey();
    ca_.cert = makeCertificate(ca_.key.get(), "fishtest authority", true, "", nullptr, nullptr);
}

Credentials TestCertificates::issue(const std::string& subjectAltNames) const {
    Credentials c;
    c.key = newKey();
    c.cert = makeCertificate(c.key.get(), "fishtest server", false, subjectAltNames, ca_.cert.get(),
                             ca_.key.get());
    return c;
}

Credentials TestCertificates::selfSigned(const std::string& subjectAltNames) {
    Credentials c;
    c.key = newKey();
    c.cert = makeCertificate(c.key.get(), "fishtest self-signed", false, subjectAltNames, nullptr, nullptr);
    return c;
}

std::string TestCertificates::caPem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, ca_.cert.get());
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(n));
    BIO_free(bio);
    return pem;
}

std::string TestCertificates::writeCaFile(const std::filesystem::path& path) const {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << caPem();
    return path.string();
}

std::string RecordedRequest::header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

bool RecordedRequest::hasHeader(const std::string& name) const {
    return headers.find(name) != headers.end();
}

std::unique_ptr<TestServer> TestServer::http() {
    return std::unique_ptr<TestServer>(new TestServer(std::make_unique<httplib::Server>(), false));
}

std::unique_ptr<TestServer> TestServer::https(const Credentials& credentials) {
    auto server = std::make_unique<httplib::SSLServer>(credentials.cert.get(), credentials.key.get());
    if (!server->is_valid()) throw std::runtime_error("the test HTTPS server cannot use its credentials");
    return std::unique_ptr<TestServer>(new TestServer(std::move(server), true));
}

TestServer::TestServer(std::unique_ptr<httplib::Server> server, bool secure)
    : server_(std::move(server)), secure_(secure) {
    // One request per connection: a connection a client keeps open would hold up the server's stop.
    server_->set_keep_alive_max_count(1);
    server_->set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res) { return preRoute(req, res); });
}

TestServer::~TestServer() {
    releaseStalls();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

void TestServer::start() {
    // Address reuse only: with the library's default port sharing, the free port picked may be one that
    // another process of this user listens on, and requests would be split between the two servers.
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the test server cannot bind 127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() only ends a server that is running: wait for it, so that the destructor cannot miss it.
    for (int i = 0; i < 5000 && !server_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string TestServer::url(const std::string& path) const {
    return std::string(secure_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

void TestServer::addFile(const std::string& path, std::string bytes) {
    std::lock_guard lock(mutex_);
    files_[path] = std::move(bytes);
}

void TestServer::setFault(const std::string& path, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[path] = fault;
}

void TestServer::clearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

void TestServer::handle(const std::string& method, const std::string& path,
                        std::function<void(const httplib::Request&, httplib::Response&)> fn) {
    auto wrapped = [this, fn = std::move(fn)](const httplib::Request& req, httplib::Response& res) {
        record(req);
        fn(req, res);
    };
    if (method == "GET")
        server_->Get(path, wrapped);
    else if (method == "POST")
        server_->Post(path, wrapped);
    else if (method == "PUT")
        server_->Put(path, wrapped);
    else if (method == "DELETE")
        server_->Delete(path, wrapped);
    else
        throw std::invalid_argument("no route for method " + method);
}

std::vector<RecordedRequest> TestServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void TestServer::releaseStalls() {
    {
        std::lock_guard lock(mutex_);
        releasing_ = true;
    }
    released_.notify_all();
}

void TestServer::record(const httplib::Request& req) {
    std::lock_guard lock(mutex_);
    requests_.push_back({req.method, req.path, req.body, req.headers});
}

void TestServer::waitForRelease() {
    std::unique_lock lock(mutex_);
    released_.wait_for(lock, std::chrono::minutes(2), [this] { return releasing_; });
}

httplib::Server::HandlerResponse TestServer::preRoute(const httplib::Request& req, httplib::Response& res) {
    ++hits_;
    Fault fault;
    std::string file;
    bool faulty = false, isFile = false;
    {
        std::lock_guard lock(mutex_);
        if (auto it = faults_.find(req.path); it != faults_.end()) fault = it->second, faulty = true;
        if (auto it = files_.find(req.path); it != files_.end()) file = it->second, isFile = true;
    }
    bool fileRequest = isFile && (req.method == "GET" || req.method == "HEAD");
    if (!fileRequest && !(faulty && (fault.status || fault.stall)))
        return httplib::Server::HandlerResponse::Unhandled;
    record(req);
    // The library would cut bodies by the Range header itself; this server answers ranges (and
    // ignores them when told) on its own.
    const_cast<httplib::Request&>(req).ranges.clear();
    if (fault.status) {
        res.status = fault.status;
        // 204 and 304 carry no body: one would spill into the next reply on the connection.
        if (fault.status != 204 && fault.status != 304)
            res.set_content("fault " + std::to_string(fault.status), "text/plain");
    } else if (fault.stall) {
        waitForRelease();
        res.status = 503;
        res.set_content("released", "text/plain");
    } else {
        serveFile(req, res, file, fault);
    }
    return httplib::Server::HandlerResponse::Handled;
}

void TestServer::serveFile(const httplib::Request& req, httplib::Response& res, const std::string& bytes,
                           const Fault& fault) {
    std::string body = bytes;
    res.status = 200;
    std::string range = req.get_header_value("Range");
    if (!range.empty() && !fault.ignoreRange) {
        uint64_t first = 0, last = 0;
        if (!parseRange(range, bytes.size(), first, last)) {
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(bytes.size()));
            res.set_content("", "text/plain");
            return;
        }
        body = bytes.substr(first, last - first + 1);
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                            std::to_string(bytes.size()));
    }
    res.set_header("Accept-Ranges", fault.ignoreRange ? "none" : "bytes");
    if (fault.wrongBytes)
        for (auto& c : body) c = static_cast<char>(~static_cast<unsigned char>(c));
    if (fault.dropAfter < 0 && fault.stallAfter < 0) {
        res.set_content(body, "application/octet-stream");
        return;
    }
    auto shared = std::make_shared<std::string>(std::move(body));
    bool drop = fault.dropAfter >= 0;
    size_t limit = static_cast<size_t>(drop ? fault.dropAfter : fault.stallAfter);
    res.set_content_provider(
        shared->size(), "application/octet-stream",
        [this, shared, drop, limit](size_t offset, size_t length, httplib::DataSink& sink) {
            if (offset < limit) {
                sink.write(shared->data() + offset, std::min(length, limit - offset));
                return true;
            }
            if (!drop) waitForRelease();
            return false;  // the connection ends before the body does
        });
}

}  // namespace fishtest
