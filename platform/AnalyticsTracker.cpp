/*
 * Keeps a registry of trackers by application id and turns tracked events into JSON lines in one
 * shared file. Both forms of track() settle the time stamp and pass it to write(), which merges
 * the properties under the tracker's lock and appends the line after releasing it. The registry
 * has a lock of its own, and no method holds it together with a tracker's lock, so the two can't
 * deadlock.
 */
#include "platform/AnalyticsTracker.h"

#include <fmt/format.h>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "engine/core/Log.h"
#include "platform/JsonLines.h"

namespace platform {

namespace {
using nlohmann::json;

// State common to the trackers, including the device id, guarded by its own mutex.
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<AnalyticsTracker>> trackers;
    std::shared_ptr<AnalyticsTracker> defaultInstance;
    std::string deviceId;
};
Registry& registry() {
    static Registry r;
    return r;
}

// One file for all trackers; it keeps each line whole and the lines in order.
JsonLinesFile& output() {
    static JsonLinesFile o("analytics");
    return o;
}

// Each draw gives 16 digits and the surplus is cut off: 32 digits take two draws, 20 also take two
// and drop 12. The lock is needed because the threads share one generator.
std::string randomHex(std::size_t digits) {
    static std::mutex m;
    static std::mt19937_64 rng{std::random_device{}()};
    std::lock_guard lock(m);
    std::string s;
    while (s.size() < digits) s += fmt::format("{:016x}", rng());
    s.resize(digits);
    return s;
}

std::tm localTm(std::chrono::system_clock::time_point t) {
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    // Fills the caller's own struct, where plain localtime would share one buffer between threads.
    localtime_r(&tt, &tm);
    return tm;
}
}  // namespace

std::string formatLocalTime(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    std::tm tm = localTm(t);
    auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000;
    // Before 1970 the count is negative and so is its remainder: -250 becomes 750, which keeps the
    // field at three digits.
    if (ms < 0) ms += 1000;
    // tm_year counts from 1900 and tm_mon from 0, so January is 0 and prints as 01.
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}", tm.tm_year + 1900, tm.tm_mon + 1,
                       tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
}

double localZoneOffsetHours(std::chrono::system_clock::time_point t) {
    // tm_gmtoff is in seconds east of UTC and includes daylight saving time at `t`: 19800 gives
    // 5.5, -12600 gives -3.5.
    return static_cast<double>(localTm(t).tm_gmtoff) / 3600.0;
}

std::shared_ptr<AnalyticsTracker> AnalyticsTracker::Instance(const std::string& appId) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    auto& slot = r.trackers[appId];
    // Made while the lock is held, so two threads asking for the same new id get the same tracker.
    // It must be owned by a shared pointer, because start() calls shared_from_this.
    if (!slot) slot = std::make_shared<AnalyticsTracker>(appId);
    return slot;
}

std::shared_ptr<AnalyticsTracker> AnalyticsTracker::DefaultInstance() {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    return r.defaultInstance;
}

void AnalyticsTracker::setOutputFile(std::string path) {
    output().setPath(std::move(path));
}

std::string AnalyticsTracker::outputFile() {
    return output().path();
}

void AnalyticsTracker::setDeviceId(std::string id) {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    r.deviceId = std::move(id);
}

void AnalyticsTracker::resetAll() {
    // Declared outside the locked block: the swapped-out trackers are released after the registry
    // is unlocked. A tracker someone still holds goes on working, but Instance() will make a new
    // one for its id.
    std::map<std::string, std::shared_ptr<AnalyticsTracker>> dropped;
    {
        auto& r = registry();
        std::lock_guard lock(r.mutex);
        dropped.swap(r.trackers);
        r.defaultInstance.reset();
        r.deviceId.clear();
    }
    setOutputFile({});
}

// A random id stands in until identify() replaces it.
AnalyticsTracker::AnalyticsTracker(std::string appId) : appId_(std::move(appId)), distinct_(randomHex(32)) {}

void AnalyticsTracker::enableLog(bool on) {
    std::lock_guard lock(mutex_);
    log_ = on;
}

void AnalyticsTracker::enableAutoTrack(int flags) {
    std::lock_guard lock(mutex_);
    autoTrack_ = flags;
}

int AnalyticsTracker::autoTrackFlags() const {
    std::lock_guard lock(mutex_);
    return autoTrack_;
}

void AnalyticsTracker::start(const std::string& serverUrl) {
    {
        std::lock_guard lock(mutex_);
        started_ = true;
        serverUrl_ = serverUrl;
    }
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // Later starts leave the default alone; until resetAll() it stays the first one started.
    if (!r.defaultInstance) r.defaultInstance = shared_from_this();
}

bool AnalyticsTracker::started() const {
    std::lock_guard lock(mutex_);
    return started_;
}

std::string AnalyticsTracker::serverUrl() const {
    std::lock_guard lock(mutex_);
    return serverUrl_;
}

void AnalyticsTracker::track(const std::string& event, const json& properties) {
    auto now = std::chrono::system_clock::now();
    {
        std::lock_guard lock(mutex_);
        if (calibratedMs_) {
            // Time since calibration comes from the steady clock, so changing the device's clock
            // doesn't shift the stamps. Calibrated at 1000000 ms and tracked 2.5 seconds later, an
            // event is stamped 1002500 ms.
            auto elapsed = std::chrono::steady_clock::now() - calibratedAt_;
            now = std::chrono::system_clock::time_point(std::chrono::milliseconds(*calibratedMs_)) +
                  std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed);
        }
    }
    // Without a zone the line gets no "zone" field.
    write(event, properties, formatLocalTime(now), std::nullopt);
}

void AnalyticsTracker::track(const std::string& event, const json& properties,
                             std::chrono::system_clock::time_point localTime, double zoneOffsetHours) {
    // The caller's time is used as given; calibration plays no part.
    write(event, properties, formatLocalTime(localTime), zoneOffsetHours);
}

void AnalyticsTracker::write(const std::string& event, const json& properties, const std::string& time,
                             std::optional<double> zone) {
    json line = json::object();
    bool log;
    {
        std::lock_guard lock(mutex_);
        // Starts from a copy of the super properties, so the event's own values win for this line
        // only: with level 1 there and level 2 in the event, the line says 2. Properties that are
        // no object, such as null, are ignored.
        json props = super_;
        if (properties.is_object()) props.update(properties);
        // Runs after the merge, so the measured time replaces a property of the same name passed
        // by the caller. Erasing the timer leaves the next event of that name without a duration.
        if (auto timer = timers_.find(event); timer != timers_.end()) {
            props["event_duration"] =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - timer->second).count();
            timers_.erase(timer);
        }
        line["event"] = event;
        line["properties"] = std::move(props);
        line["app_id"] = appId_;
        line["distinct_id"] = distinct_;
        if (account_) line["account_id"] = *account_;
        line["time"] = time;
        if (zone) line["zone"] = *zone;
        // The switch is copied so that the slow work, logging and writing the file, can run
        // without the lock.
        log = log_;
    }
    if (log) engine::Debug::Log("[analytics] " + JsonLinesFile::lineOf(line));
    output().append(line);
}

void AnalyticsTracker::login(const std::string& accountId) {
    std::lock_guard lock(mutex_);
    account_ = accountId;
}

void AnalyticsTracker::logout() {
    std::lock_guard lock(mutex_);
    account_.reset();
}

std::optional<std::string> AnalyticsTracker::accountId() const {
    std::lock_guard lock(mutex_);
    return account_;
}

void AnalyticsTracker::identify(const std::string& distinctId) {
    std::lock_guard lock(mutex_);
    distinct_ = distinctId;
}

std::string AnalyticsTracker::distinctId() const {
    std::lock_guard lock(mutex_);
    return distinct_;
}

std::string AnalyticsTracker::deviceId() const {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    // The first request without a set id makes one and keeps it, so later requests and other
    // trackers get the same.
    if (r.deviceId.empty()) r.deviceId = randomHex(32);
    return r.deviceId;
}

void AnalyticsTracker::calibrateTime(int64_t serverMilliseconds) {
    std::lock_guard lock(mutex_);
    // Both values change under one lock, because track() adds the time elapsed since the second to
    // the first.
    calibratedMs_ = serverMilliseconds;
    calibratedAt_ = std::chrono::steady_clock::now();
}

std::optional<int64_t> AnalyticsTracker::calibratedMilliseconds() const {
    std::lock_guard lock(mutex_);
    return calibratedMs_;
}

void AnalyticsTracker::timeEvent(const std::string& event) {
    std::lock_guard lock(mutex_);
    timers_[event] = std::chrono::steady_clock::now();
}

void AnalyticsTracker::setSuperProperties(const json& properties) {
    // update() throws on anything but an object, so other values are dropped here. Keys already
    // set are overwritten, and keys not named stay.
    if (!properties.is_object()) return;
    std::lock_guard lock(mutex_);
    super_.update(properties);
}

json AnalyticsTracker::superProperties() const {
    std::lock_guard lock(mutex_);
    return super_;
}

void AnalyticsTracker::userSetOnce(const json& properties) {
    if (!properties.is_object()) return;
    std::lock_guard lock(mutex_);
    for (auto& [k, v] : properties.items())
        if (!user_.contains(k)) user_[k] = v;
}

json AnalyticsTracker::userProperties() const {
    std::lock_guard lock(mutex_);
    return user_;
}

}  // namespace platform
