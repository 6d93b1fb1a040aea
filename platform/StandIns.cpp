/*
 * Sets up and tears down the simulated device around the player from one settings object.
 * Installing first removes the previous set, then applies identity, output files, host mappings
 * and scripts, registers the Java classes with the bridge, and finally publishes the SDK objects
 * in a mutex-guarded holder. The getters hand out copies from that holder, and the player's device
 * sync uses them to wait for the SDK threads. Removal undoes this in an order that lets queued SDK
 * callbacks finish before the analytics trackers and the report path are reset.
 */
#include "platform/StandIns.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>

#include "engine/core/Log.h"
#include "platform/WebView.h"
#include "engine/core/Player.h"
#include "engine/device/Application.h"
#include "engine/device/FileIO.h"
#include "engine/device/SystemInfo.h"
#include "engine/net/HostMap.h"
#include "platform/AnalyticsTracker.h"
#include "platform/AudioMiddleware.h"
#include "platform/DeviceStandIn.h"
#include "platform/JsonLines.h"

namespace platform {

namespace {
namespace fs = std::filesystem;

// The mutex guards the three members below it. It is not recursive, so code that holds it must not
// call the getters or removeStandIns(), which lock it themselves.
struct Installed {
    std::mutex mutex;
    std::shared_ptr<PublisherSdkStandIn> publisher;
    std::shared_ptr<AppUpdateStandIn> appUpdate;
    std::optional<PlatformSettings> settings;
};
Installed& installed() {
    static Installed i;
    return i;
}

// What the activity hands to the crash-reporting SDK, one JSON line per call.
JsonLinesFile& crashReports() {
    // One file object for the whole process; installing and removing only change its path, so the
    // lambdas registered on the activity can use it at any time.
    static JsonLinesFile f("crash reports");
    return f;
}

void addCrashReportMethods(JavaObject& activity) {
    activity.addMethod("initBugly", [](const JavaArgs& a) {
        crashReports().append({{"call", "initBugly"},
                               {"appId", argAt(a, 0, "initBugly").asString()},
                               {"debugMode", argAt(a, 1, "initBugly").asBool()}});
        return JavaValue();
    });
    activity.addMethod("buglyReportError", [](const JavaArgs& a) {
        crashReports().append({{"call", "buglyReportError"},
                               {"type", argAt(a, 0, "buglyReportError").asString()},
                               {"reason", argAt(a, 1, "buglyReportError").asString()},
                               {"stack", argAt(a, 2, "buglyReportError").asString()}});
        return JavaValue();
    });
    activity.addMethod("setBuglyUserId", [](const JavaArgs& a) {
        crashReports().append(
            {{"call", "setBuglyUserId"}, {"userId", argAt(a, 0, "setBuglyUserId").asString()}});
        return JavaValue();
    });
}

// The application object is captured by the getApplication lambda, so every call returns the same
// object. The activity lives in the class's static field, where callers look up the current
// activity.
std::shared_ptr<JavaClass> makePlayerActivityClass(DeviceStandIn& device) {
    auto application = std::make_shared<JavaObject>(kApplicationClass);
    auto activity = std::make_shared<JavaObject>(kPlayerActivityClass);
    activity->addMethod("getApplication", [application](const JavaArgs&) { return JavaValue(application); });
    addCrashReportMethods(*activity);
    device.addApplicationMethods(*application);
    device.addActivityMethods(*activity, application);
    auto cls = std::make_shared<JavaClass>(kPlayerActivityClass);
    cls->setStaticField(kCurrentActivityField, activity);
    return cls;
}

// Makes 32 lowercase hex digits, each from one random draw: a draw of 43 gives 43 % 16 = 11, the
// digit 'b'.
std::string newDeviceId() {
    std::random_device rd;
    std::string id;
    const char* hex = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) id += hex[rd() % 16];
    return id;
}
}  // namespace

// Without a data folder nothing can be stored, so each call makes a different id.
std::string persistentDeviceId(const std::string& dataFolder) {
    if (dataFolder.empty()) return newDeviceId();
    fs::path file = fs::path(dataFolder) / "platform" / "analytics_device_id";
    {
        std::ifstream in(file);
        std::string id;
        // Extraction stops at white space, which drops the newline written after the id. A missing
        // or blank file fails here and falls through to making a new id.
        if (in >> id && !id.empty()) return id;
    }
    std::string id = newDeviceId();
    // The error code keeps a failed directory creation from throwing; the write below then fails
    // and is logged. The new id is still returned, but the next run will not find it.
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::string error;
    if (!engine::tryWriteFileAtomically(file.string(), id + '\n', error))
        engine::Debug::LogError("platform: cannot store the device id in " + file.string() + ": " + error);
    return id;
}

void applyDeviceSettings(const PlatformSettings::Device& d) {
    // Must come before the setters, or it would wipe the values they have just set. The clipboard
    // is not part of this reset and keeps its text when the settings give none.
    engine::SystemInfo::resetIdentity();
    if (d.uniqueId) engine::SystemInfo::setDeviceUniqueIdentifier(*d.uniqueId);
    if (d.graphicsDeviceName) engine::SystemInfo::setGraphicsDeviceName(*d.graphicsDeviceName);
    if (d.operatingSystem) engine::SystemInfo::setOperatingSystem(*d.operatingSystem);
    if (d.clipboard) engine::Clipboard::setText(*d.clipboard);
}

// Must not be called with the holder's mutex held, since removeStandIns() locks it too.
void installStandIns(const PlatformSettings& settings) {
    removeStandIns();
    applyDeviceSettings(settings.device);

    const std::string& data = engine::Application::persistentDataPath();
    AnalyticsTracker::setOutputFile(
        data.empty() ? std::string() : (fs::path(data) / "platform" / "analytics.jsonl").string());
    crashReports().setPath(data.empty() ? std::string()
                                        : (fs::path(data) / "platform" / "crash_reports.jsonl").string());
    // A mapping that is refused is logged and skipped; the remaining ones are still tried.
    for (const auto& [host, address] : settings.servers.hostMap) {
        std::string why;
        if (!engine::net::HostMap::map(host, address, why)) engine::Debug::LogError("platform: " + why);
    }
    // A device id in the settings wins, and the stored id file is then neither read nor created.
    AnalyticsTracker::setDeviceId(settings.analytics.deviceId.empty() ? persistentDeviceId(data)
                                                                      : settings.analytics.deviceId);

    rtc::RtcEngine::setScript(settings.rooms.script);
    WebView::setScript({settings.webView.failLoads, settings.webView.errorCode});
    auto publisher = PublisherSdkStandIn::create(settings.publisher);
    auto appUpdate = AppUpdateStandIn::create(settings.appUpdate);
    // The device's package is the one the publisher SDK reports.
    DeviceStandIn::Options deviceOptions;
    const auto& info = settings.publisher.sdkInfo;
    // The checks let settings without a usable package name through: the device then keeps its
    // default one, and the conversion below is only reached for a string.
    if (info.is_object() && info.contains("packageName") && info["packageName"].is_string())
        deviceOptions.packageName = info["packageName"].get<std::string>();
    auto device = DeviceStandIn::create(deviceOptions);
    AndroidBridge::registerClass(makePlayerActivityClass(*device));
    for (const auto& cls : device->javaClasses()) AndroidBridge::registerClass(cls);
    DeviceStandIn::setInstalled(device);
    AndroidBridge::registerClass(publisher->javaClass());
    AndroidBridge::registerClass(appUpdate->javaClass());

    auto& i = installed();
    std::lock_guard lock(i.mutex);
    i.publisher = std::move(publisher);
    i.appUpdate = std::move(appUpdate);
    i.settings = settings;
    // Looks the SDKs up on each call instead of capturing them, so the hook does not keep them
    // alive. The local pointer holds the SDK for the length of the wait, even if it is removed
    // meanwhile.
    engine::Player::setDeviceSync([] {
        if (auto p = publisherSdk()) p->waitIdle();
        if (auto u = appUpdateSdk()) u->waitIdle();
    });
}

// Also works when nothing is installed, as on the first install: the pointers are then null and
// the device block is skipped.
void removeStandIns() {
    engine::Player::setDeviceSync({});
    rtc::RtcEngine::setScript({});
    WebView::setScript({});
    std::shared_ptr<PublisherSdkStandIn> publisher;
    std::shared_ptr<AppUpdateStandIn> appUpdate;
    {
        // The SDKs are only moved out under the lock and destroyed further down without it.
        // Destroying them here would run their remaining callbacks with the mutex held, and one
        // that called publisherSdk() would wait forever.
        auto& i = installed();
        std::lock_guard lock(i.mutex);
        publisher = std::move(i.publisher);
        appUpdate = std::move(i.appUpdate);
        i.settings.reset();
    }
    AndroidBridge::unregisterClass(kPlayerActivityClass);
    // Has to precede clearing the installed device, because the list of classes to unregister
    // comes from that device.
    if (auto device = DeviceStandIn::installed())
        for (const auto& cls : device->javaClasses()) AndroidBridge::unregisterClass(cls->name());
    DeviceStandIn::setInstalled(nullptr);
    AndroidBridge::unregisterClass(PublisherSdkStandIn::kClassName);
    AndroidBridge::unregisterClass(AppUpdateStandIn::kClassName);
    // Dropping the last references joins the SDK threads after their queued callbacks ran.
    publisher.reset();
    appUpdate.reset();
    // Follows the release of the SDKs, so that whatever their last callbacks record still meets
    // the trackers and the report path of this installation.
    AnalyticsTracker::resetAll();
    crashReports().setPath({});
    engine::net::HostMap::clear();
    AudioMiddleware::reset();
}

// The returned pointer shares ownership: a caller that keeps it also delays the SDK's destruction
// past removeStandIns().
std::shared_ptr<PublisherSdkStandIn> publisherSdk() {
    auto& i = installed();
    std::lock_guard lock(i.mutex);
    return i.publisher;
}

std::shared_ptr<AppUpdateStandIn> appUpdateSdk() {
    auto& i = installed();
    std::lock_guard lock(i.mutex);
    return i.appUpdate;
}

std::optional<PlatformSettings> installedSettings() {
    auto& i = installed();
    std::lock_guard lock(i.mutex);
    return i.settings;
}

}  // namespace platform
