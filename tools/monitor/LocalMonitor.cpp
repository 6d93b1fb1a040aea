#include "tools/monitor/LocalMonitor.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace localmonitor {

using asio::ip::tcp;
using nlohmann::ordered_json;

namespace {

struct FaultEntry {
    Fault fault;
    std::string_view name;
};

constexpr FaultEntry kFaults[] = {
    {Fault::None, "none"},
    {Fault::DiscoveryNotFound, "http-404"},
    {Fault::DiscoveryServerError, "http-500"},
    {Fault::EmptyDocument, "empty-document"},
    {Fault::NullDocument, "null-document"},
    {Fault::KindInOtherCase, "kind-in-other-case"},
    {Fault::VersionTwo, "version-2"},
    {Fault::PortZero, "port-zero"},
    {Fault::NegativePort, "negative-port"},
    {Fault::BlankHost, "blank-host"},
    {Fault::NoToken, "no-token"},
    {Fault::UpperCaseNames, "upper-case-names"},
    {Fault::LeadingCapitalNames, "leading-capital-names"},
    {Fault::RemoteHost, "remote-host"},
    {Fault::StreamNotListening, "stream-not-listening"},
    {Fault::CloseOnAccept, "close-on-accept"},
    {Fault::HeartbeatAckForHello, "heartbeat-ack-for-hello"},
    {Fault::UntypedReply, "untyped-reply"},
    {Fault::ErrorReply, "error-reply"},
    {Fault::BareErrorReply, "bare-error-reply"},
    {Fault::NegativeLength, "negative-length"},
    {Fault::ZeroLength, "zero-length"},
    {Fault::OversizedLength, "oversized-length"},
    {Fault::ArrayPayload, "array-payload"},
    {Fault::CloseMidFrame, "close-mid-frame"},
    {Fault::NeverAcknowledge, "never-acknowledge"},
    {Fault::CloseAfterHandshake, "close-after-handshake"},
    {Fault::UnknownTypeMidSession, "unknown-type-mid-session"},
    {Fault::ErrorMidSession, "error-mid-session"},
};

constexpr std::size_t kMaxFrame = 16u << 20;
constexpr std::size_t kMetricCount = 89;
constexpr std::size_t kChartCount = 20;
constexpr const char* kDiscoveryPath = "/deep-monitor/discovery";

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string capitalised(std::string s) {
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

bool isText(const ordered_json& object, const char* member) {
    auto it = object.find(member);
    return it != object.end() && it->is_string();
}

// What is wrong with a schema declaration; empty when nothing is.
std::string schemaProblem(const ordered_json& m, std::set<std::string>& keys) {
    if (m.value("schemaRevision", 0) != 4) return "schemaRevision is not 4";
    if (!m.contains("metrics") || !m["metrics"].is_array() || m["metrics"].size() != kMetricCount)
        return "metrics is not an array of " + std::to_string(kMetricCount);
    if (!m.contains("charts") || !m["charts"].is_array() || m["charts"].size() != kChartCount)
        return "charts is not an array of " + std::to_string(kChartCount);
    for (const auto& metric : m["metrics"]) {
        for (const char* member :
             {"key", "label", "unit", "color", "valueType", "aggregationHint", "description"})
            if (!isText(metric, member)) return std::string("a metric lacks the text ") + member;
        if (!keys.insert(metric["key"].get<std::string>()).second) return "metric key declared twice";
    }
    int order = 0;
    for (const auto& chart : m["charts"]) {
        for (const char* member : {"id", "title"})
            if (!isText(chart, member)) return std::string("a chart lacks the text ") + member;
        if (chart.value("order", -1) != order++) return "chart order does not follow the array";
        if (!chart.contains("metricKeys") || !chart["metricKeys"].is_array())
            return "a chart lacks metricKeys";
        for (const auto& key : chart["metricKeys"])
            if (!key.is_string() || !keys.contains(key.get<std::string>()))
                return "a chart names an undeclared metric";
        if (!chart.contains("stats") || !chart["stats"].is_object()) return "a chart lacks stats";
        const bool numeric = chart["stats"].value("enabled", false);
        if (numeric && (!isText(chart, "yAxisLabel") || !isText(chart, "yAxisUnit")))
            return "a numeric chart lacks its axis";
        if (!numeric && (chart.contains("yAxisLabel") || chart.contains("yAxisUnit")))
            return "a state chart has an axis";
    }
    return {};
}

}  // namespace

std::string_view faultName(Fault fault) {
    for (const auto& e : kFaults)
        if (e.fault == fault) return e.name;
    return "none";
}

std::optional<Fault> faultFromName(std::string_view name) {
    for (const auto& e : kFaults)
        if (e.name == name) return e.fault;
    return std::nullopt;
}

std::vector<Fault> allFaults() {
    std::vector<Fault> out;
    for (const auto& e : kFaults) out.push_back(e.fault);
    return out;
}

std::vector<uint8_t> encodeFrame(const ordered_json& message) {
    const std::string text = message.dump();
    const auto n = static_cast<uint32_t>(text.size());
    std::vector<uint8_t> out(4 + text.size());
    const uint8_t prefix[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    std::memcpy(out.data(), prefix, 4);
    std::memcpy(out.data() + 4, text.data(), text.size());
    return out;
}

struct LocalMonitor::Impl {
    struct Connection {
        explicit Connection(asio::io_context& io) : socket(io) {}
        tcp::socket socket;
        int index = 0;
        std::mutex writeLock;
        std::atomic<bool> open{true};
        std::thread thread;

        bool write(std::span<const uint8_t> bytes) {
            std::lock_guard lock(writeLock);
            std::error_code ec;
            asio::write(socket, asio::buffer(bytes.data(), bytes.size()), ec);
            return !ec;
        }
        bool send(const ordered_json& message) { return write(encodeFrame(message)); }
        void shutdown() {
            std::lock_guard lock(writeLock);
            open = false;
            if (socket.is_open()) ::shutdown(socket.native_handle(), SHUT_RDWR);
        }
    };

    Options options;
    std::atomic<Fault> fault{Fault::None};

    httplib::Server http;
    std::thread httpThread;
    int httpPort = 0;

    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::thread acceptThread;
    std::atomic<bool> stopping{false};
    int boundPort = 0;
    int closedPort = 0;  // a port bound once and released: nothing listens there

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    std::vector<Received> messages;
    std::map<std::string, std::size_t, std::less<>> counts;
    // The waits for messages, each its type and count: a message wakes only a wait that it ends, not
    // every waiter at every message (a wake-up costs the session thread a system call).
    mutable std::vector<std::pair<std::string, std::size_t>> messageWaits;
    std::vector<std::string> found;
    std::vector<std::shared_ptr<Connection>> connections;
    int accepted = 0, closed = 0, discoveryHits = 0;

    void log(const std::string& line) {
        if (options.log) options.log(line);
    }
    void problem(const std::string& what) {
        log("problem: " + what);
        std::lock_guard l(lock);
        found.push_back(what);
        changed.notify_all();
    }

    void serveDiscovery(const httplib::Request&, httplib::Response& res) {
        {
            std::lock_guard l(lock);
            ++discoveryHits;
            changed.notify_all();
        }
        const Fault f = fault.load();
        log("discovery request");
        switch (f) {
            case Fault::DiscoveryNotFound:
                res.status = 404;
                res.set_content("not found", "text/plain");
                return;
            case Fault::DiscoveryServerError:
                res.status = 500;
                res.set_content("server error", "text/plain");
                return;
            case Fault::EmptyDocument:
                res.set_content("", "application/json");
                return;
            case Fault::NullDocument:
                res.set_content("null", "application/json");
                return;
            default:
                break;
        }
        ordered_json stream = {
            {"host", "127.0.0.1"}, {"port", boundPort}, {"sessionToken", options.sessionToken}};
        ordered_json doc = {{"kind", "qk-perf.deep-monitor.discovery"}, {"discoveryVersion", 1}};
        if (f == Fault::KindInOtherCase) doc["kind"] = upper(doc["kind"].get<std::string>());
        if (f == Fault::VersionTwo) doc["discoveryVersion"] = 2;
        if (f == Fault::PortZero) stream["port"] = 0;
        if (f == Fault::NegativePort) stream["port"] = -1;
        if (f == Fault::BlankHost) stream["host"] = "   ";
        if (f == Fault::NoToken) stream.erase("sessionToken");
        if (f == Fault::RemoteHost) stream["host"] = "192.0.2.10";
        if (f == Fault::StreamNotListening) stream["port"] = closedPort;
        doc["stream"] = stream;
        if (f == Fault::UpperCaseNames || f == Fault::LeadingCapitalNames) {
            auto rename = [f](const std::string& name) {
                return f == Fault::UpperCaseNames ? upper(name) : capitalised(name);
            };
            ordered_json renamedStream = ordered_json::object(), renamed = ordered_json::object();
            for (auto it = stream.begin(); it != stream.end(); ++it)
                renamedStream[rename(it.key())] = it.value();
            renamed[rename("kind")] = doc["kind"];
            renamed[rename("discoveryVersion")] = doc["discoveryVersion"];
            renamed[rename("stream")] = renamedStream;
            doc = renamed;
        }
        res.set_content(doc.dump(), "application/json");
    }

    void acceptLoop() {
        while (!stopping) {
            auto conn = std::make_shared<Connection>(io);
            std::error_code ec;
            acceptor.accept(conn->socket, ec);
            if (ec || stopping) break;
            conn->socket.set_option(tcp::no_delay(true), ec);
            std::lock_guard l(lock);
            conn->index = ++accepted;
            connections.push_back(conn);
            conn->thread = std::thread([this, conn] { serve(*conn); });
            changed.notify_all();
        }
    }

    // One frame; none when the connection ended or the frame was invalid (recorded as a problem).
    std::optional<Received> readMessage(Connection& c) {
        std::array<uint8_t, 4> header{};
        std::error_code ec;
        asio::read(c.socket, asio::buffer(header), ec);
        if (ec) return std::nullopt;
        const uint32_t n =
            uint32_t(header[0]) << 24 | uint32_t(header[1]) << 16 | uint32_t(header[2]) << 8 | header[3];
        if (n == 0 || n > kMaxFrame) {
            problem("connection " + std::to_string(c.index) + ": invalid frame length " + std::to_string(n));
            return std::nullopt;
        }
        std::string payload(n, '\0');
        asio::read(c.socket, asio::buffer(payload.data(), payload.size()), ec);
        if (ec) {
            problem("connection " + std::to_string(c.index) + ": closed inside a frame");
            return std::nullopt;
        }
        Received r;
        r.connection = c.index;
        r.payload = payload;
        r.message = ordered_json::parse(payload, nullptr, false);
        if (r.message.is_discarded() || !r.message.is_object()) {
            problem("connection " + std::to_string(c.index) + ": payload is not one JSON object");
            return std::nullopt;
        }
        if (auto it = r.message.find("type"); it != r.message.end() && it->is_string())
            r.type = it->get<std::string>();
        return r;
    }

    void record(const Received& r) {
        if (options.log) log("connection " + std::to_string(r.connection) + ": " + r.type + describe(r));
        std::lock_guard l(lock);
        const std::size_t count = ++counts[r.type];
        if (options.keepMessages) messages.push_back(r);
        if (std::any_of(messageWaits.begin(), messageWaits.end(),
                        [&](const auto& wait) { return wait.first == r.type && count >= wait.second; }))
            changed.notify_all();
    }

    static std::string describe(const Received& r) {
        if (r.type != "sampleBatch" || !r.message.contains("samples") || !r.message["samples"].is_array() ||
            r.message["samples"].empty())
            return "";
        const auto& sample = r.message["samples"][0];
        const auto values =
            sample.contains("values") && sample["values"].is_object() ? sample["values"].size() : 0;
        return " sequence " + sample.value("sequence", ordered_json()).dump() + " (" +
               std::to_string(values) + " values)";
    }

    // In place of "helloAck": the fault's answer; false when the connection is to end.
    bool answerHello(Connection& c, Fault f) {
        auto raw = [&](std::vector<uint8_t> bytes) { return c.write(bytes); };
        switch (f) {
            case Fault::HeartbeatAckForHello:
                return c.send({{"type", "heartbeatAck"}});
            case Fault::UntypedReply:
                return c.send({{"note", "no type here"}});
            case Fault::ErrorReply:
                return c.send({{"type", "error"}, {"code", "E42"}, {"message", "Session rejected"}});
            case Fault::BareErrorReply:
                return c.send({{"type", "error"}});
            case Fault::NegativeLength:
                return raw({0x80, 0, 0, 0});
            case Fault::ZeroLength:
                return raw({0, 0, 0, 0});
            case Fault::OversizedLength:
                return raw({0x7F, 0xFF, 0xFF, 0xFF});
            case Fault::ArrayPayload:
                return raw({0, 0, 0, 5, '[', '1', ',', '2', ']'});
            case Fault::CloseMidFrame:
                raw({0, 0, 0, 16, '{', '"', 't', 'y'});
                return false;
            case Fault::NeverAcknowledge:
                return true;
            default:
                return c.send({{"type", "helloAck"}});
        }
    }

    void serve(Connection& c) {
        log("connection " + std::to_string(c.index) + " opened");
        const Fault f = fault.load();
        std::set<std::string> declared;
        bool greeted = false, declaredSchema = false;
        if (f == Fault::CloseOnAccept) c.open = false;
        while (c.open && !stopping) {
            auto r = readMessage(c);
            if (!r) break;
            record(*r);
            const ordered_json& m = r->message;
            if (!greeted) {
                if (r->type != "hello" || m.value("protocolVersion", 0) != 1 || !isText(m, "sessionToken") ||
                    m["sessionToken"] != options.sessionToken) {
                    problem("connection " + std::to_string(c.index) + ": bad hello");
                    c.send({{"type", "error"}, {"code", "BAD_HELLO"}, {"message", "hello refused"}});
                    break;
                }
                greeted = true;
                if (!answerHello(c, f)) break;
                continue;
            }
            if (!declaredSchema) {
                std::string wrong =
                    r->type == "schemaDeclare" ? schemaProblem(m, declared) : "expected schemaDeclare";
                if (!wrong.empty()) {
                    problem("connection " + std::to_string(c.index) + ": " + wrong);
                    c.send({{"type", "error"}, {"code", "BAD_SCHEMA"}, {"message", wrong}});
                    break;
                }
                declaredSchema = true;
                c.send({{"type", "schemaAck"}});
                if (f == Fault::CloseAfterHandshake) break;
                if (f == Fault::UnknownTypeMidSession)
                    c.send({{"type", "surprise"}, {"detail", "ignore me"}});
                if (f == Fault::ErrorMidSession)
                    c.send({{"type", "error"}, {"code", "E7"}, {"message", "Monitor shutting down"}});
                continue;
            }
            if (r->type == "sampleBatch") {
                checkSample(c, m, declared);
                c.send({{"type", "sampleAck"}});
            } else if (r->type == "heartbeat") {
                if (!m.contains("clientTimestamp") || !m["clientTimestamp"].is_number_integer())
                    problem("connection " + std::to_string(c.index) + ": heartbeat without clientTimestamp");
                c.send({{"type", "heartbeatAck"}});
            } else {
                problem("connection " + std::to_string(c.index) + ": unexpected message " + r->type);
            }
        }
        std::error_code ec;
        if (c.socket.is_open()) ::shutdown(c.socket.native_handle(), SHUT_RDWR);
        log("connection " + std::to_string(c.index) + " closed");
        std::lock_guard l(lock);
        ++closed;
        changed.notify_all();
    }

    void checkSample(Connection& c, const ordered_json& m, const std::set<std::string>& declared) {
        const std::string where = "connection " + std::to_string(c.index) + ": ";
        if (m.value("schemaRevision", 0) != 4) problem(where + "sample batch of another schema revision");
        if (!m.contains("samples") || !m["samples"].is_array() || m["samples"].size() != 1) {
            problem(where + "a sample batch does not carry exactly one sample");
            return;
        }
        const auto& sample = m["samples"][0];
        if (!sample.contains("timestamp") || !sample["timestamp"].is_number_integer() ||
            !sample.contains("sequence") || !sample["sequence"].is_number_integer() ||
            !sample.contains("values") || !sample["values"].is_object()) {
            problem(where + "a sample lacks timestamp, sequence or values");
            return;
        }
        for (auto it = sample["values"].begin(); it != sample["values"].end(); ++it)
            if (!declared.contains(it.key())) problem(where + "undeclared metric " + it.key());
    }
};

LocalMonitor::LocalMonitor(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    impl_->fault = impl_->options.fault;
}

LocalMonitor::~LocalMonitor() {
    stop();
}

bool LocalMonitor::start() {
    Impl& d = *impl_;
    if (d.acceptThread.joinable()) return true;
    std::error_code ec;
    {
        // A port that was free a moment ago and that nothing listens on.
        tcp::acceptor probe(d.io);
        tcp::endpoint ep(asio::ip::make_address_v4("127.0.0.1"), 0);
        probe.open(ep.protocol(), ec);
        if (!ec) probe.bind(ep, ec);
        if (!ec) d.closedPort = probe.local_endpoint(ec).port();
    }
    tcp::endpoint ep(asio::ip::make_address_v4("127.0.0.1"),
                     static_cast<unsigned short>(d.options.streamPort));
    d.acceptor.open(ep.protocol(), ec);
    if (!ec) d.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) d.acceptor.bind(ep, ec);
    if (!ec) d.acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        d.log("cannot listen on 127.0.0.1:" + std::to_string(d.options.streamPort) + ": " + ec.message());
        d.acceptor.close(ec);
        return false;
    }
    d.boundPort = d.acceptor.local_endpoint(ec).port();

    d.http.Get(kDiscoveryPath,
               [&d](const httplib::Request& req, httplib::Response& res) { d.serveDiscovery(req, res); });
    // Address reuse only: with the library's default port sharing, a free port picked by the system
    // may be one another process of this user listens on, and connections would be split between them.
    d.http.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    if (d.options.discoveryPort == 0) {
        d.httpPort = d.http.bind_to_any_port("127.0.0.1");
    } else {
        d.httpPort = d.http.bind_to_port("127.0.0.1", d.options.discoveryPort) ? d.options.discoveryPort : -1;
    }
    if (d.httpPort <= 0) {
        d.log("cannot listen on 127.0.0.1:" + std::to_string(d.options.discoveryPort));
        d.acceptor.close(ec);
        return false;
    }
    d.httpThread = std::thread([&d] { d.http.listen_after_bind(); });
    // A stop that came before the server ran would not reach it.
    while (!d.http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    d.stopping = false;
    d.acceptThread = std::thread([&d] { d.acceptLoop(); });
    return true;
}

void LocalMonitor::stop() {
    Impl& d = *impl_;
    if (!d.acceptThread.joinable()) return;
    d.stopping = true;
    d.http.stop();
    if (d.httpThread.joinable()) d.httpThread.join();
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

int LocalMonitor::discoveryPort() const {
    return impl_->httpPort;
}

int LocalMonitor::streamPort() const {
    return impl_->boundPort;
}

std::string LocalMonitor::discoveryUrl() const {
    return "http://127.0.0.1:" + std::to_string(impl_->httpPort) + kDiscoveryPath;
}

void LocalMonitor::setFault(Fault fault) {
    impl_->fault = fault;
}

std::vector<Received> LocalMonitor::received() const {
    std::lock_guard l(impl_->lock);
    return impl_->messages;
}

std::vector<Received> LocalMonitor::received(std::string_view type) const {
    std::vector<Received> out;
    std::lock_guard l(impl_->lock);
    for (const auto& r : impl_->messages)
        if (r.type == type) out.push_back(r);
    return out;
}

bool LocalMonitor::waitForMessages(std::string_view type, std::size_t count,
                                   std::chrono::milliseconds timeout) const {
    std::unique_lock l(impl_->lock);
    auto& waits = impl_->messageWaits;
    const std::pair<std::string, std::size_t> wait{std::string(type), count};
    waits.push_back(wait);
    const bool reached = impl_->changed.wait_for(l, timeout, [&] {
        auto it = impl_->counts.find(type);
        return it != impl_->counts.end() && it->second >= count;
    });
    waits.erase(std::find(waits.begin(), waits.end(), wait));
    return reached;
}

int LocalMonitor::discoveryRequests() const {
    std::lock_guard l(impl_->lock);
    return impl_->discoveryHits;
}

int LocalMonitor::connectionsAccepted() const {
    std::lock_guard l(impl_->lock);
    return impl_->accepted;
}

bool LocalMonitor::waitForConnections(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock l(impl_->lock);
    return impl_->changed.wait_for(l, timeout, [&] { return impl_->accepted >= count; });
}

int LocalMonitor::connectionsClosed() const {
    std::lock_guard l(impl_->lock);
    return impl_->closed;
}

bool LocalMonitor::waitForClosedConnections(int count, std::chrono::milliseconds timeout) const {
    std::unique_lock l(impl_->lock);
    return impl_->changed.wait_for(l, timeout, [&] { return impl_->closed >= count; });
}

std::vector<std::string> LocalMonitor::problems() const {
    std::lock_guard l(impl_->lock);
    return impl_->found;
}

bool LocalMonitor::sendToLatest(std::span<const uint8_t> bytes) {
    std::shared_ptr<Impl::Connection> c;
    {
        std::lock_guard l(impl_->lock);
        for (auto it = impl_->connections.rbegin(); it != impl_->connections.rend() && !c; ++it)
            if ((*it)->open) c = *it;
    }
    return c && c->write(bytes);
}

bool LocalMonitor::sendMessageToLatest(const ordered_json& message) {
    return sendToLatest(encodeFrame(message));
}

void LocalMonitor::closeConnections() {
    std::vector<std::shared_ptr<Impl::Connection>> conns;
    {
        std::lock_guard l(impl_->lock);
        conns = impl_->connections;
    }
    for (auto& c : conns) c->shutdown();
}

}  // namespace localmonitor
