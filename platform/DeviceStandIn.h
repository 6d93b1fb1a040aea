#pragma once
// Stand-in for the Android system classes behind an application restart and the memory queries:
// the activity's application context, package manager and launch intent, the activity-manager
// service with its memory information, and "android.os.Process" / "java.lang.System". Ending the
// process asks the player to quit; nothing is killed.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/AndroidBridge.h"
#include "platform/CallLog.h"

namespace platform {

class DeviceStandIn : public std::enable_shared_from_this<DeviceStandIn> {
public:
    static constexpr const char* kProcessClass = "android.os.Process";
    static constexpr const char* kSystemClass = "java.lang.System";
    static constexpr const char* kActivityManagerClass = "android.app.ActivityManager";
    static constexpr const char* kMemoryInfoClass = "android.app.ActivityManager$MemoryInfo";
    static constexpr const char* kPackageManagerClass = "android.content.pm.PackageManager";
    static constexpr const char* kIntentClass = "android.content.Intent";
    static constexpr const char* kActivityService = "activity";

    struct Options {
        std::string packageName = "com.fishclient.game";
        bool hasLaunchIntent = true;
        bool finishAffinityFails = false;
        // Below 0: the host's figures.
        int64_t totalMemory = -1;
        int64_t availableMemory = -1;
    };

    static std::shared_ptr<DeviceStandIn> create(Options options);
    explicit DeviceStandIn(Options options);

    // The classes to register with the bridge: process, system and memory information.
    const std::vector<std::shared_ptr<JavaClass>>& javaClasses() const { return classes_; }
    // Adds the methods the restart and the memory queries call, while the objects are being built.
    void addActivityMethods(JavaObject& activity, const JavaObjectPtr& application);
    void addApplicationMethods(JavaObject& application);

    // Changes while running (thread-safe).
    void setMemory(int64_t total, int64_t available);
    void setLaunchIntent(bool present);
    void setFinishAffinityFails(bool fails);

    const CallLog& calls() const { return calls_; }
    int32_t pid() const { return pid_; }
    // Intents handed to "startActivity", in order.
    std::vector<JavaObjectPtr> startedIntents() const;

    // The stand-in installed with the others, or null.
    static std::shared_ptr<DeviceStandIn> installed();
    static void setInstalled(std::shared_ptr<DeviceStandIn> device);

private:
    void build();
    Options options() const;
    JavaObjectPtr newIntent(const std::string& package);

    mutable std::mutex mutex_;
    Options options_;
    std::vector<JavaObjectPtr> started_;
    const int32_t pid_;
    std::vector<std::shared_ptr<JavaClass>> classes_;
    JavaObjectPtr packageManager_;
    JavaObjectPtr activityManager_;
    CallLog calls_;
};

}  // namespace platform
