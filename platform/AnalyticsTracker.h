#pragma once
// The analytics service: one tracker per application id. Every tracked event is appended as one
// JSON line {"event": name, "properties": {...}, ...} to the output file (by default
// <data>/platform/analytics.jsonl), flushed line by line, so a run can be checked from outside.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace platform {

class AnalyticsTracker : public std::enable_shared_from_this<AnalyticsTracker> {
public:
    // Automatic events the tracker can send by itself.
    enum AutoTrack : int { AppStart = 1, AppEnd = 2, AppCrash = 16, AppInstall = 32 };

    // The tracker of an application id, made on first use. Thread-safe.
    static std::shared_ptr<AnalyticsTracker> Instance(const std::string& appId);
    // The first tracker that was started; null before any start.
    static std::shared_ptr<AnalyticsTracker> DefaultInstance();

    // Where events go; empty: nowhere. Set by installStandIns.
    static void setOutputFile(std::string path);
    static std::string outputFile();
    // The device id every tracker reports.
    static void setDeviceId(std::string id);
    // Forgets every tracker and the default instance (stand-in removal).
    static void resetAll();

    explicit AnalyticsTracker(std::string appId);

    const std::string& appId() const { return appId_; }
    void enableLog(bool on);
    // The stand-in records the switch; it sends no automatic events itself.
    void enableAutoTrack(int flags);
    int autoTrackFlags() const;
    void start(const std::string& serverUrl);
    bool started() const;
    std::string serverUrl() const;

    // Stamped with the tracker's clock (calibrated when calibrateTime was called, else the device's).
    void track(const std::string& event, const nlohmann::json& properties);
    // Stamped with the given local time and time zone (offset from UTC in hours).
    void track(const std::string& event, const nlohmann::json& properties,
               std::chrono::system_clock::time_point localTime, double zoneOffsetHours);

    void login(const std::string& accountId);
    void logout();
    std::optional<std::string> accountId() const;
    void identify(const std::string& distinctId);
    std::string distinctId() const;
    std::string deviceId() const;
    // Server time in milliseconds since 1970; later stamps run on from it.
    void calibrateTime(int64_t serverMilliseconds);
    // The server time of the last calibration; empty before any.
    std::optional<int64_t> calibratedMilliseconds() const;
    void setSuperProperties(const nlohmann::json& properties);
    nlohmann::json superProperties() const;
    // Starts the timer of an event: when that event is next tracked, it carries the seconds since in
    // the property "event_duration" (and the timer ends). A second start restarts it.
    void timeEvent(const std::string& event);
    // User properties that keep their first value.
    void userSetOnce(const nlohmann::json& properties);
    nlohmann::json userProperties() const;

private:
    void write(const std::string& event, const nlohmann::json& properties, const std::string& time,
               std::optional<double> zone);

    const std::string appId_;
    mutable std::mutex mutex_;
    bool log_ = false;
    int autoTrack_ = 0;
    bool started_ = false;
    std::string serverUrl_;
    std::optional<std::string> account_;
    std::string distinct_;
    std::optional<int64_t> calibratedMs_;
    std::chrono::steady_clock::time_point calibratedAt_;
    nlohmann::json super_ = nlohmann::json::object();
    nlohmann::json user_ = nlohmann::json::object();
    std::map<std::string, std::chrono::steady_clock::time_point> timers_;
};

// The tracker on the scene: a persistent object carries it for the tracker of its application id.
class AnalyticsTrackerComponent : public engine::Component {
public:
    std::string appId;
};

// "yyyy-MM-dd HH:mm:ss.fff" in the device's local time.
std::string formatLocalTime(std::chrono::system_clock::time_point t);
// The device's offset from UTC at `t`, in hours.
double localZoneOffsetHours(std::chrono::system_clock::time_point t);

}  // namespace platform
