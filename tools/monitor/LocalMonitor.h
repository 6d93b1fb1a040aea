#pragma once
// A local runtime monitor for the tests, the benchmark and the fishmonitor program: it serves the
// discovery document over HTTP and the monitor session over TCP, both on 127.0.0.1 only (port 0
// picks a free port). It checks the client's hello and schema declaration, acknowledges what it
// receives and records every message; a fault switch makes it misbehave on purpose.
//
//   localmonitor::LocalMonitor monitor({.fault = localmonitor::Fault::None});
//   monitor.start();                       // false when it cannot listen
//   client settings: discoveryUrl = monitor.discoveryUrl();
//   monitor.waitForMessages("sampleBatch", 3, 5s);
//
// All of its threads end in stop() (or the destructor).
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace localmonitor {

enum class Fault {
    None,
    // The discovery answer.
    DiscoveryNotFound,     // 404
    DiscoveryServerError,  // 500
    EmptyDocument,         // an empty body
    NullDocument,          // the body "null"
    KindInOtherCase,       // the kind in upper case
    VersionTwo,            // discoveryVersion 2
    PortZero,              // stream.port 0
    NegativePort,          // stream.port -1
    BlankHost,             // stream.host of blanks
    NoToken,               // no stream.sessionToken
    UpperCaseNames,        // every member name in upper case (valid)
    LeadingCapitalNames,   // every member name with a leading capital (valid)
    RemoteHost,            // stream.host "192.0.2.10"
    StreamNotListening,    // stream.port names a port where nothing listens
    // The session.
    CloseOnAccept,          // the connection is closed as soon as it is accepted
    HeartbeatAckForHello,   // "heartbeatAck" in place of "helloAck"
    UntypedReply,           // a message without type in place of "helloAck"
    ErrorReply,             // "error" with code "E42" and message "Session rejected" in place of "helloAck"
    BareErrorReply,         // "error" without code and message in place of "helloAck"
    NegativeLength,         // the length bytes 80 00 00 00 in place of "helloAck"
    ZeroLength,             // the length bytes 00 00 00 00 in place of "helloAck"
    OversizedLength,        // the length bytes 7F FF FF FF in place of "helloAck"
    ArrayPayload,           // a JSON array as the payload in place of "helloAck"
    CloseMidFrame,          // half a frame, then the connection closes, in place of "helloAck"
    NeverAcknowledge,       // no answer to hello at all
    CloseAfterHandshake,    // the connection closes right after "schemaAck"
    UnknownTypeMidSession,  // a message of an unknown type right after "schemaAck"
    ErrorMidSession,        // "error" with code "E7" and message "Monitor shutting down" after "schemaAck"
};

// The fault's name as the program takes it ("none", "http-404", ...).
std::string_view faultName(Fault fault);
std::optional<Fault> faultFromName(std::string_view name);
std::vector<Fault> allFaults();

struct Received {
    int connection = 0;  // 1 for the first connection accepted
    std::string type;
    std::string payload;  // the frame's payload as it came
    nlohmann::ordered_json message;
};

class LocalMonitor {
public:
    struct Options {
        int discoveryPort = 0;
        int streamPort = 0;
        std::string sessionToken = "local-session-token";
        Fault fault = Fault::None;
        // Off: messages are counted (waitForMessages) but not kept (received), for long runs.
        bool keepMessages = true;
        // A line per event (connection, message, problem); on the monitor's threads.
        std::function<void(const std::string&)> log;
    };

    explicit LocalMonitor(Options options);
    ~LocalMonitor();
    LocalMonitor(const LocalMonitor&) = delete;
    LocalMonitor& operator=(const LocalMonitor&) = delete;

    bool start();
    void stop();
    int discoveryPort() const;
    int streamPort() const;
    // "http://127.0.0.1:<port>/deep-monitor/discovery"
    std::string discoveryUrl() const;
    void setFault(Fault fault);

    // Every message received, in order.
    std::vector<Received> received() const;
    std::vector<Received> received(std::string_view type) const;
    // Waits until `count` messages of the type have come (false when the time ran out).
    bool waitForMessages(std::string_view type, std::size_t count, std::chrono::milliseconds timeout) const;
    int discoveryRequests() const;
    int connectionsAccepted() const;
    bool waitForConnections(int count, std::chrono::milliseconds timeout) const;
    // Connections that ended, from either side.
    int connectionsClosed() const;
    bool waitForClosedConnections(int count, std::chrono::milliseconds timeout) const;
    // What the checks found wrong (a hello, a schema, a sample, a frame), in order.
    std::vector<std::string> problems() const;

    // Bytes or one message to the newest open connection; false when there is none or the write failed.
    bool sendToLatest(std::span<const uint8_t> bytes);
    bool sendMessageToLatest(const nlohmann::ordered_json& message);
    void closeConnections();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The frame of one message: the big-endian length and the JSON text.
std::vector<uint8_t> encodeFrame(const nlohmann::ordered_json& message);

}  // namespace localmonitor
