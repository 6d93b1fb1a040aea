#pragma once
// Stand-in for the app-update Android SDK: the class "com.excelliance.lbsdk.LebianSdk". It answers
// "queryUpdate" through the caller's "com.excelliance.lbsdk.IQueryUpdateCallback" proxy, on its own
// thread or on the caller's, as configured.
#include <memory>

#include "platform/AndroidBridge.h"
#include "platform/CallLog.h"
#include "platform/PlatformSettings.h"
#include "platform/SdkThread.h"

namespace platform {

class AppUpdateStandIn : public std::enable_shared_from_this<AppUpdateStandIn> {
public:
    static constexpr const char* kClassName = "com.excelliance.lbsdk.LebianSdk";
    static constexpr const char* kQueryUpdateCallback = "com.excelliance.lbsdk.IQueryUpdateCallback";
    static constexpr const char* kDownloadProportionCallback =
        "com.excelliance.lbsdk.IDownloadProportionCallback";
    static constexpr const char* kThreadName = "AppUpdateSdkThread";

    static std::shared_ptr<AppUpdateStandIn> create(PlatformSettings::AppUpdate settings);
    explicit AppUpdateStandIn(PlatformSettings::AppUpdate settings);

    const std::shared_ptr<JavaClass>& javaClass() const { return class_; }
    const CallLog& calls() const { return calls_; }
    // Blocks until every answer sent on the SDK thread has been made.
    void waitIdle() { thread_.waitIdle(); }

private:
    void build();
    // On the SDK thread or at once, as configured.
    void answer(std::function<void()> fn);

    const PlatformSettings::AppUpdate settings_;
    std::shared_ptr<JavaClass> class_;
    CallLog calls_;
    SdkThread thread_{kThreadName};
};

}  // namespace platform
