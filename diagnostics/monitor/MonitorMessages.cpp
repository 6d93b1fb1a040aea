#include "diagnostics/monitor/MonitorMessages.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "utility/strings/Text.h"

namespace ROZazuvi {

namespace Strings = RAZoro::Orbit::Tools::Strings;
using nlohmann::ordered_json;

const char* DeepMonitorErrorKindName(DeepMonitorErrorKind kind) {
    static constexpr const char* names[] = {"InvalidData",  "Timeout",   "ClosedStream",
                                            "NotConnected", "Transport", "Cancelled"};
    const auto i = static_cast<std::size_t>(kind);
    return i < std::size(names) ? names[i] : "Error";
}

double DeepMonitorFloat(float value) {
    if (!std::isfinite(value)) return value;
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    if (ec != std::errc()) return value;
    *end = '\0';
    return std::strtod(text, nullptr);
}

namespace {

// The member of a discovery object whose name matches without regard to case; the first one wins.
const ordered_json* findMember(const ordered_json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    for (auto it = object.begin(); it != object.end(); ++it)
        if (Strings::EqualsIgnoreCase(it.key(), name)) return &it.value();
    return nullptr;
}

// Members of the wrong JSON type keep their empty value, so the checks that follow name them.
std::optional<std::string> textMember(const ordered_json& object, std::string_view name) {
    const ordered_json* v = findMember(object, name);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

int64_t integerMember(const ordered_json& object, std::string_view name) {
    const ordered_json* v = findMember(object, name);
    if (!v) return 0;
    if (v->is_number_integer()) return v->get<int64_t>();
    return 0;
}

std::string member(const DeepMonitorJsonSettings& s, std::string_view name) {
    return s.MemberName ? s.MemberName(name) : std::string(name);
}

template <class T>
void put(ordered_json& out, const DeepMonitorJsonSettings& s, std::string_view name, T&& value) {
    out[member(s, name)] = std::forward<T>(value);
}

void putOptional(ordered_json& out, const DeepMonitorJsonSettings& s, std::string_view name,
                 const std::optional<std::string>& value) {
    if (value)
        out[member(s, name)] = *value;
    else if (!s.IgnoreNullValues)
        out[member(s, name)] = nullptr;
}

ordered_json valuesJson(ordered_json&& values, const DeepMonitorJsonSettings& s) {
    if (!values.is_object() || !s.DictionaryKey) return std::move(values);
    bool renamed = false;
    for (auto it = values.begin(); it != values.end() && !renamed; ++it)
        renamed =
            s.KeepsDictionaryKey ? !s.KeepsDictionaryKey(it.key()) : s.DictionaryKey(it.key()) != it.key();
    if (!renamed) return std::move(values);
    ordered_json out = ordered_json::object();
    for (auto it = values.begin(); it != values.end(); ++it)
        out[s.DictionaryKey(it.key())] = std::move(it.value());
    return out;
}

ordered_json toJson(const ChartStats& stats, const DeepMonitorJsonSettings& s) {
    ordered_json out = ordered_json::object();
    put(out, s, "Enabled", stats.Enabled);
    put(out, s, "Computations", stats.Computations);
    put(out, s, "Scope", stats.Scope);
    put(out, s, "Surface", stats.Surface);
    return out;
}

}  // namespace

std::optional<DeepMonitorDiscoveryDocument> DeepMonitorDiscoveryDocument::Read(std::string_view body) {
    if (Strings::TrimWhiteSpace(body).empty()) return std::nullopt;
    ordered_json json;
    try {
        json = ordered_json::parse(body);
    } catch (const std::exception& e) {
        throw DeepMonitorException(DeepMonitorErrorKind::InvalidData,
                                   std::string("Invalid deep monitor discovery document: ") + e.what());
    }
    if (json.is_null()) return std::nullopt;
    if (!json.is_object())
        throw DeepMonitorException(DeepMonitorErrorKind::InvalidData,
                                   "Invalid deep monitor discovery document: not a JSON object.");
    DeepMonitorDiscoveryDocument doc;
    doc.Kind = textMember(json, "kind");
    doc.DiscoveryVersion = integerMember(json, "discoveryVersion");
    if (const ordered_json* stream = findMember(json, "stream"); stream && stream->is_object()) {
        DiscoveryStream s;
        s.Host = textMember(*stream, "host");
        s.Port = integerMember(*stream, "port");
        s.SessionToken = textMember(*stream, "sessionToken");
        doc.Stream = std::move(s);
    }
    return doc;
}

ordered_json ToJson(const MetricDefinition& m, const DeepMonitorJsonSettings& s) {
    ordered_json out = ordered_json::object();
    put(out, s, "Key", m.Key);
    put(out, s, "Label", m.Label);
    put(out, s, "Unit", m.Unit);
    put(out, s, "Color", m.Color);
    put(out, s, "ValueType", m.ValueType);
    put(out, s, "AggregationHint", m.AggregationHint);
    put(out, s, "Description", m.Description);
    return out;
}

ordered_json ToJson(const ChartDefinition& c, const DeepMonitorJsonSettings& s) {
    ordered_json out = ordered_json::object();
    put(out, s, "Id", c.Id);
    put(out, s, "Title", c.Title);
    put(out, s, "MetricKeys", c.MetricKeys);
    put(out, s, "Order", c.Order);
    putOptional(out, s, "YAxisLabel", c.YAxisLabel);
    putOptional(out, s, "YAxisUnit", c.YAxisUnit);
    put(out, s, "Stats", toJson(c.Stats, s));
    return out;
}

ordered_json ToJson(DeepMonitorMessage&& message, const DeepMonitorJsonSettings& s) {
    ordered_json out = ordered_json::object();
    if (auto* hello = std::get_if<HelloMessage>(&message)) {
        put(out, s, "Type", hello->Type);
        put(out, s, "ProtocolVersion", hello->ProtocolVersion);
        putOptional(out, s, "SessionToken", hello->SessionToken);
    } else if (auto* schema = std::get_if<SchemaDeclareMessage>(&message)) {
        put(out, s, "Type", schema->Type);
        put(out, s, "SchemaRevision", schema->SchemaRevision);
        ordered_json metrics = ordered_json::array(), charts = ordered_json::array();
        for (const auto& m : schema->Metrics) metrics.push_back(ToJson(m, s));
        for (const auto& c : schema->Charts) charts.push_back(ToJson(c, s));
        put(out, s, "Metrics", std::move(metrics));
        put(out, s, "Charts", std::move(charts));
    } else if (auto* batch = std::get_if<SampleBatchMessage>(&message)) {
        put(out, s, "Type", batch->Type);
        put(out, s, "SchemaRevision", batch->SchemaRevision);
        ordered_json samples = ordered_json::array();
        for (auto& item : batch->Samples) {
            ordered_json sample = ordered_json::object();
            put(sample, s, "Timestamp", item.Timestamp);
            put(sample, s, "Sequence", item.Sequence);
            if (!item.Values.is_null() || !s.IgnoreNullValues)
                put(sample, s, "Values", valuesJson(std::move(item.Values), s));
            samples.push_back(std::move(sample));
        }
        put(out, s, "Samples", std::move(samples));
    } else if (auto* beat = std::get_if<HeartbeatMessage>(&message)) {
        put(out, s, "Type", beat->Type);
        put(out, s, "ClientTimestamp", beat->ClientTimestamp);
    }
    return out;
}

std::optional<std::string> MessageText(const ordered_json& message, std::string_view name) {
    if (!message.is_object()) return std::nullopt;
    auto it = message.find(std::string(name));
    if (it == message.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

std::string MessageType(const ordered_json& message) {
    return MessageText(message, "type").value_or("");
}

}  // namespace ROZazuvi
