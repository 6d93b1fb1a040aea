#pragma once
// The records of the runtime monitor protocol and their JSON forms. Outgoing messages are written
// through one set of writer settings: member names and dictionary keys through the camel-case rule,
// members in declaration order, null members left out. The discovery document is read leniently:
// member names in any letter case, unknown members ignored, missing members empty.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ROZazuvi {

// The kinds of failure of the monitor client; their names are what LastError starts with.
enum class DeepMonitorErrorKind { InvalidData, Timeout, ClosedStream, NotConnected, Transport, Cancelled };
const char* DeepMonitorErrorKindName(DeepMonitorErrorKind kind);

class DeepMonitorException : public std::runtime_error {
public:
    DeepMonitorException(DeepMonitorErrorKind kind, const std::string& message)
        : std::runtime_error(message), kind_(kind) {}
    DeepMonitorErrorKind kind() const { return kind_; }

private:
    DeepMonitorErrorKind kind_;
};

// Writer settings of every outgoing message.
struct DeepMonitorJsonSettings {
    std::string (*MemberName)(std::string_view name) = nullptr;
    std::string (*DictionaryKey)(std::string_view key) = nullptr;
    bool IgnoreNullValues = true;
    // When set: whether DictionaryKey leaves a key as it is, asked before building any new key.
    bool (*KeepsDictionaryKey)(std::string_view key) = nullptr;
};

// A float as the double whose shortest text is the float's own shortest text (0.1f is sent as 0.1,
// not 0.10000000149011612). Non-finite values stay as they are.
double DeepMonitorFloat(float value);

struct DiscoveryStream {
    std::optional<std::string> Host;
    int64_t Port = 0;
    std::optional<std::string> SessionToken;
};

struct DeepMonitorDiscoveryDocument {
    std::optional<std::string> Kind;
    int64_t DiscoveryVersion = 0;
    std::optional<DiscoveryStream> Stream;

    // None for an empty body (white space only) or the JSON literal null; throws an invalid-data
    // DeepMonitorException for a body that is not one JSON object.
    static std::optional<DeepMonitorDiscoveryDocument> Read(std::string_view body);
};

struct HelloMessage {
    std::string Type = "hello";
    int32_t ProtocolVersion = 1;
    std::optional<std::string> SessionToken;
};

struct MetricDefinition {
    std::string Key;
    std::string Label;
    std::string Unit;
    std::string Color;
    std::string ValueType;
    std::string AggregationHint;
    std::string Description;
    bool operator==(const MetricDefinition&) const = default;
};

struct ChartStats {
    bool Enabled = false;
    std::vector<std::string> Computations;
    std::string Scope;
    std::string Surface;
    bool operator==(const ChartStats&) const = default;
};

struct ChartDefinition {
    std::string Id;
    std::string Title;
    std::vector<std::string> MetricKeys;
    int32_t Order = 0;
    std::optional<std::string> YAxisLabel;
    std::optional<std::string> YAxisUnit;
    ChartStats Stats;
    bool operator==(const ChartDefinition&) const = default;
};

struct SchemaDeclareMessage {
    std::string Type = "schemaDeclare";
    int32_t SchemaRevision = 4;
    std::vector<MetricDefinition> Metrics;
    std::vector<ChartDefinition> Charts;
    bool operator==(const SchemaDeclareMessage&) const = default;
};

struct SampleBatchItem {
    int64_t Timestamp = 0;
    int32_t Sequence = 0;
    // Metric key to value: a number, a string or an array of strings.
    nlohmann::ordered_json Values;
};

struct SampleBatchMessage {
    std::string Type = "sampleBatch";
    int32_t SchemaRevision = 4;
    std::vector<SampleBatchItem> Samples;
};

struct HeartbeatMessage {
    std::string Type = "heartbeat";
    int64_t ClientTimestamp = 0;
};

using DeepMonitorMessage =
    std::variant<HelloMessage, SchemaDeclareMessage, SampleBatchMessage, HeartbeatMessage>;

// The JSON form of a message under the settings; a sample's values are moved, not copied.
nlohmann::ordered_json ToJson(DeepMonitorMessage&& message, const DeepMonitorJsonSettings& settings);
nlohmann::ordered_json ToJson(const MetricDefinition& metric, const DeepMonitorJsonSettings& settings);
nlohmann::ordered_json ToJson(const ChartDefinition& chart, const DeepMonitorJsonSettings& settings);

// A text member of a message from the tool: a string as it stands, a number as its digits, none when
// the member is absent or null.
std::optional<std::string> MessageText(const nlohmann::ordered_json& message, std::string_view member);
// The `type` of a message from the tool; "" when absent or null.
std::string MessageType(const nlohmann::ordered_json& message);

}  // namespace ROZazuvi
