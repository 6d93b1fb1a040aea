#pragma once
// Stand-in for the app-update Android SDK: the class "com.excelliance.lbsdk.LebianSdk". Every static
// method checks its argument list (a wrong one raises, as the device's bridge would) and answers:
// the result-bearing ones and the callbacks as configured, on its own thread or on the caller's.
// "queryUpdate" has four forms, told apart by their arguments:
//   (activity, IQueryUpdateCallback, tag)   asks for an update: onUpdateResult(queryUpdateResult)
//   (activity, noPrompt)                    downloads the full resources; nothing to report
//   (activity, noPrompt, callback)          the same, then onDownloadResult(downloadResult)
//   (activity)                              restarts the game; the stand-in only records it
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
    // Every call by method name; the forms of "queryUpdate" also under "queryUpdate:update",
    // "queryUpdate:download", "queryUpdate:downloadWithCallback" and "queryUpdate:restart".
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
