#include "platform/DeviceStandIn.h"

#include <unistd.h>

#include "engine/device/Application.h"
#include "engine/device/SystemInfo.h"
#include "platform/AndroidJavaObject.h"

namespace platform {

namespace {
std::mutex gInstalledMutex;
std::shared_ptr<DeviceStandIn> gInstalled;

std::shared_ptr<DeviceStandIn> lockSelf(const std::weak_ptr<DeviceStandIn>& weak) {
    auto self = weak.lock();
    if (!self) throw BridgeException("java.lang.IllegalStateException: the device stand-in is gone");
    return self;
}
}  // namespace

std::shared_ptr<DeviceStandIn> DeviceStandIn::create(Options options) {
    auto device = std::make_shared<DeviceStandIn>(std::move(options));
    device->build();
    return device;
}

DeviceStandIn::DeviceStandIn(Options options)
    : options_(std::move(options)), pid_(static_cast<int32_t>(::getpid())) {}

DeviceStandIn::Options DeviceStandIn::options() const {
    std::lock_guard lock(mutex_);
    return options_;
}

void DeviceStandIn::setMemory(int64_t total, int64_t available) {
    std::lock_guard lock(mutex_);
    options_.totalMemory = total;
    options_.availableMemory = available;
}

void DeviceStandIn::setLaunchIntent(bool present) {
    std::lock_guard lock(mutex_);
    options_.hasLaunchIntent = present;
}

void DeviceStandIn::setFinishAffinityFails(bool fails) {
    std::lock_guard lock(mutex_);
    options_.finishAffinityFails = fails;
}

std::vector<JavaObjectPtr> DeviceStandIn::startedIntents() const {
    std::lock_guard lock(mutex_);
    return started_;
}

JavaObjectPtr DeviceStandIn::newIntent(const std::string& package) {
    auto intent = std::make_shared<JavaFieldObject>(kIntentClass);
    intent->setField("flags", 0);
    intent->setField("package", package);
    std::weak_ptr<JavaFieldObject> weak = intent;
    intent->addMethod("addFlags", [weak](const JavaArgs& args) {
        auto self = weak.lock();
        if (!self) throw BridgeException("java.lang.IllegalStateException: the intent is gone");
        int32_t flags = self->getField("flags").asInt() | argAt(args, 0, "addFlags").asInt();
        self->setField("flags", flags);
        return JavaValue(JavaObjectPtr(self));
    });
    intent->addMethod("getFlags", [weak](const JavaArgs&) {
        auto self = weak.lock();
        return self ? self->getField("flags") : JavaValue(0);
    });
    intent->addMethod("getPackage", [weak](const JavaArgs&) {
        auto self = weak.lock();
        return self ? self->getField("package") : JavaValue();
    });
    return intent;
}

void DeviceStandIn::build() {
    std::weak_ptr<DeviceStandIn> weak = weak_from_this();

    auto pm = std::make_shared<JavaObject>(kPackageManagerClass);
    pm->addMethod("getLaunchIntentForPackage", [weak](const JavaArgs& args) {
        auto self = lockSelf(weak);
        self->calls_.record("getLaunchIntentForPackage", args);
        auto package = argAt(args, 0, "getLaunchIntentForPackage").asText();
        if (!package)
            throw BridgeException(
                "java.lang.NullPointerException: getLaunchIntentForPackage needs a package");
        Options o = self->options();
        if (!o.hasLaunchIntent || *package != o.packageName) return JavaValue();
        return JavaValue(self->newIntent(*package));
    });
    packageManager_ = pm;

    auto am = std::make_shared<JavaObject>(kActivityManagerClass);
    am->addMethod("getMemoryInfo", [weak](const JavaArgs& args) {
        auto self = lockSelf(weak);
        self->calls_.record("getMemoryInfo", args);
        auto info = argAt(args, 0, "getMemoryInfo").asObject();
        if (!info || info->className() != kMemoryInfoClass)
            throw BridgeException("java.lang.NullPointerException: getMemoryInfo needs a " +
                                  std::string(kMemoryInfoClass));
        Options o = self->options();
        setField(info, "totalMem",
                 o.totalMemory >= 0 ? o.totalMemory : engine::SystemInfo::totalMemoryBytes());
        setField(info, "availMem",
                 o.availableMemory >= 0 ? o.availableMemory : engine::SystemInfo::availableMemoryBytes());
        return JavaValue();
    });
    activityManager_ = am;

    auto memoryInfo = std::make_shared<JavaClass>(kMemoryInfoClass);
    memoryInfo->addStaticMethod(kConstructorMethod, [](const JavaArgs&) {
        auto info = std::make_shared<JavaFieldObject>(kMemoryInfoClass);
        info->setField("availMem", int64_t{0});
        info->setField("totalMem", int64_t{0});
        return JavaValue(info);
    });

    auto process = std::make_shared<JavaClass>(kProcessClass);
    process->addStaticMethod("myPid", [weak](const JavaArgs& args) {
        auto self = lockSelf(weak);
        self->calls_.record("myPid", args);
        return JavaValue(self->pid_);
    });
    process->addStaticMethod("killProcess", [weak](const JavaArgs& args) {
        auto self = lockSelf(weak);
        self->calls_.record("killProcess", args);
        // Only our own process "dies": the player stops after this frame.
        if (argAt(args, 0, "killProcess").asInt() == self->pid_) engine::Application::Quit(0);
        return JavaValue();
    });

    auto system = std::make_shared<JavaClass>(kSystemClass);
    system->addStaticMethod("exit", [weak](const JavaArgs& args) {
        auto self = lockSelf(weak);
        self->calls_.record("exit", args);
        engine::Application::Quit(argAt(args, 0, "exit").asInt());
        return JavaValue();
    });

    classes_ = {memoryInfo, process, system};
}

void DeviceStandIn::addActivityMethods(JavaObject& activity, const JavaObjectPtr& application) {
    std::weak_ptr<DeviceStandIn> weak = weak_from_this();
    std::weak_ptr<JavaObject> app = application;
    activity.addMethod("getApplicationContext", [app](const JavaArgs&) { return JavaValue(app.lock()); });
    activity.addMethod("getSystemService", [weak](const JavaArgs& args) {
        auto self = lockSelf(weak);
        self->calls_.record("getSystemService", args);
        // Android answers null for a service it does not know.
        if (argAt(args, 0, "getSystemService").asString() != kActivityService) return JavaValue();
        return JavaValue(self->activityManager_);
    });
    activity.addMethod("finishAffinity", [weak](const JavaArgs& args) {
        auto self = lockSelf(weak);
        self->calls_.record("finishAffinity", args);
        if (self->options().finishAffinityFails)
            throw BridgeException("java.lang.IllegalStateException: finishAffinity is not allowed here");
        return JavaValue();
    });
    activity.addMethod("finish", [weak](const JavaArgs& args) {
        lockSelf(weak)->calls_.record("finish", args);
        return JavaValue();
    });
}

void DeviceStandIn::addApplicationMethods(JavaObject& application) {
    std::weak_ptr<DeviceStandIn> weak = weak_from_this();
    application.addMethod("getPackageManager",
                          [weak](const JavaArgs&) { return JavaValue(lockSelf(weak)->packageManager_); });
    application.addMethod("getPackageName", [weak](const JavaArgs&) {
        return JavaValue(lockSelf(weak)->options().packageName);
    });
    application.addMethod("startActivity", [weak](const JavaArgs& args) {
        auto self = lockSelf(weak);
        self->calls_.record("startActivity", args);
        auto intent = argAt(args, 0, "startActivity").asObject();
        if (!intent || intent->className() != kIntentClass)
            throw BridgeException("java.lang.NullPointerException: startActivity needs an intent");
        std::lock_guard lock(self->mutex_);
        self->started_.push_back(std::move(intent));
        return JavaValue();
    });
}

std::shared_ptr<DeviceStandIn> DeviceStandIn::installed() {
    std::lock_guard lock(gInstalledMutex);
    return gInstalled;
}

void DeviceStandIn::setInstalled(std::shared_ptr<DeviceStandIn> device) {
    std::lock_guard lock(gInstalledMutex);
    gInstalled = std::move(device);
}

}  // namespace platform
