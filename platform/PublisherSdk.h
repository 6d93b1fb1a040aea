#pragma once
// Stand-in for the publisher's Android SDK: the class "com.qkgames.sdk.ZOZAD" with its static
// methods. It answers through the registered "com.qkgames.sdk.ISDKCallback" proxy, by method name,
// on a thread of its own and in the order it decided to call.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/AndroidBridge.h"
#include "platform/CallLog.h"
#include "platform/PlatformSettings.h"
#include "platform/SdkThread.h"

namespace platform {

class PublisherSdkStandIn : public std::enable_shared_from_this<PublisherSdkStandIn> {
public:
    static constexpr const char* kClassName = "com.qkgames.sdk.ZOZAD";
    static constexpr const char* kCallbackInterface = "com.qkgames.sdk.ISDKCallback";
    static constexpr const char* kThreadName = "PublisherSdkThread";

    static std::shared_ptr<PublisherSdkStandIn> create(PlatformSettings::Publisher settings);
    explicit PublisherSdkStandIn(PlatformSettings::Publisher settings);

    const std::shared_ptr<JavaClass>& javaClass() const { return class_; }
    const CallLog& calls() const { return calls_; }
    // Makes a callback on the SDK thread, as the SDK would (tests, scripted runs).
    void callBack(std::string method, JavaArgs args = {});
    // Blocks until every callback decided so far has been made.
    void waitIdle() { thread_.waitIdle(); }

private:
    void build();
    void callBackWith(JavaObjectPtr callback, std::string method, JavaArgs args);
    JavaObjectPtr callback() const;

    const PlatformSettings::Publisher settings_;
    std::shared_ptr<JavaClass> class_;
    CallLog calls_;
    mutable std::mutex mutex_;
    JavaObjectPtr callback_;
    int initCalls_ = 0;
    int orders_ = 0;
    std::optional<std::string> loggedInUser_;
    SdkThread thread_{kThreadName};  // last: joined before the rest goes
};

}  // namespace platform
