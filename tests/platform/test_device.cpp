#include <gtest/gtest.h>

#include <functional>

#include "engine/core/Player.h"
#include "engine/device/Application.h"
#include "engine/device/SystemInfo.h"
#include "platform/AndroidJavaObject.h"
#include "platform/DeviceStandIn.h"
#include "platform/StandIns.h"

namespace platform {
namespace {

class DeviceStandInTest : public ::testing::Test {
protected:
    void SetUp() override { install({}); }
    void TearDown() override { removeStandIns(); }

    // Fetches device, activity and context anew each time, so that no test goes on using objects
    // from an earlier installation. A failed assertion here leaves only this function: during
    // SetUp that keeps the test body from running, but after a call from inside a test the body
    // carries on.
    void install(const PlatformSettings& settings) {
        installStandIns(settings);
        device = DeviceStandIn::installed();
        ASSERT_NE(device, nullptr);
        activity = currentActivity();
        ASSERT_NE(activity, nullptr);
        context = activity->Call<JavaObjectPtr>("getApplicationContext");
        ASSERT_NE(context, nullptr);
    }

    engine::Player player{engine::Player::Options::fixed(0.02)};
    std::shared_ptr<DeviceStandIn> device;
    JavaObjectPtr activity, context;
};

TEST_F(DeviceStandInTest, ActivityManagerFillsMemoryInformation) {
    AndroidJavaObject info(DeviceStandIn::kMemoryInfoClass);
    EXPECT_EQ(info.Get<int64_t>("totalMem"), 0);
    EXPECT_EQ(info.Get<int64_t>("availMem"), 0);

    auto manager = activity->Call<JavaObjectPtr>("getSystemService", "activity");
    ASSERT_NE(manager, nullptr);
    // The caller passes in its own info object and the call fills its fields, which were 0 until
    // now. The same object is filled again further down.
    manager->Call("getMemoryInfo", info.object());
    EXPECT_EQ(info.Get<int64_t>("totalMem"), engine::SystemInfo::totalMemoryBytes());
    EXPECT_GT(info.Get<int64_t>("availMem"), 0);
    EXPECT_LE(info.Get<int64_t>("availMem"), info.Get<int64_t>("totalMem"));

    // 6 << 30 is 6,442,450,944 bytes (6 GiB), which does not fit in 32 bits. The new figures
    // appear only after the next getMemoryInfo.
    device->setMemory(int64_t{6} << 30, int64_t{1} << 30);
    manager->Call("getMemoryInfo", info.object());
    EXPECT_EQ(info.Get<int64_t>("totalMem"), int64_t{6} << 30);
    EXPECT_EQ(info.Get<int64_t>("availMem"), int64_t{1} << 30);

    // An unknown service name gives null and does not raise.
    EXPECT_EQ(activity->Call<JavaObjectPtr>("getSystemService", "window"), nullptr);
}

TEST_F(DeviceStandInTest, MisuseRaisesAsTheDeviceWould) {
    auto manager = activity->Call<JavaObjectPtr>("getSystemService", "activity");
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* fragment;
    };
    // Construction looks for a static method named <init>, so a class without one fails with that
    // name in the message. The lambdas that capture by reference use the local manager and must
    // run before this test ends.
    const Case cases[] = {
        {"unknown class", [] { AndroidJavaObject("android.os.Missing"); }, "ClassNotFoundException"},
        {"class without constructor", [] { AndroidJavaObject(DeviceStandIn::kProcessClass); },
         "no static method <init>"},
        {"null object wrapped", [] { AndroidJavaObject(JavaObjectPtr{}); }, "NullPointerException"},
        {"field of a plain object", [this] { getField(activity, "availMem"); }, "NoSuchFieldError"},
        {"missing field",
         [] { AndroidJavaObject(DeviceStandIn::kMemoryInfoClass).Get<int64_t>("lowMemory"); },
         "no field lowMemory"},
        {"memory info of another class", [&] { manager->Call("getMemoryInfo", activity); },
         "NullPointerException"},
        {"memory info of nothing", [&] { manager->Call("getMemoryInfo", nullptr); }, "NullPointerException"},
        {"start without an intent", [this] { context->Call("startActivity", activity); }, "needs an intent"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const BridgeException& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
    // A refused startActivity must leave no trace in the list of started intents.
    EXPECT_TRUE(device->startedIntents().empty());
}

TEST_F(DeviceStandInTest, LaunchIntentIsOnlyForTheOwnPackage) {
    auto pm = context->Call<JavaObjectPtr>("getPackageManager");
    ASSERT_NE(pm, nullptr);
    std::string package = context->Call<std::string>("getPackageName");
    EXPECT_EQ(package, "com.fishclient.game");

    EXPECT_EQ(pm->Call<JavaObjectPtr>("getLaunchIntentForPackage", "com.other.app"), nullptr);
    auto intent = pm->Call<JavaObjectPtr>("getLaunchIntentForPackage", package);
    ASSERT_NE(intent, nullptr);
    // addFlags returns the same intent, so calls can be chained, and it adds to the flags already
    // set: 0x10000000 and 0x00008000 together give 0x10008000.
    EXPECT_EQ(intent->Call<JavaObjectPtr>("addFlags", 0x10000000), intent);
    intent->Call<JavaObjectPtr>("addFlags", 0x00008000);
    EXPECT_EQ(intent->Call<int32_t>("getFlags"), 0x10008000);

    // With the launch intent switched off, even the app's own package gets null, so callers have
    // to handle that answer.
    device->setLaunchIntent(false);
    EXPECT_EQ(pm->Call<JavaObjectPtr>("getLaunchIntentForPackage", package), nullptr);
}

TEST_F(DeviceStandInTest, PackageNameFollowsThePublisherSettings) {
    PlatformSettings settings;
    settings.publisher.sdkInfo["packageName"] = "com.example.fish";
    // Replaces the installation made in SetUp; context now belongs to the new one and reports the
    // configured name.
    install(settings);
    EXPECT_EQ(context->Call<std::string>("getPackageName"), "com.example.fish");
    auto pm = context->Call<JavaObjectPtr>("getPackageManager");
    EXPECT_NE(pm->Call<JavaObjectPtr>("getLaunchIntentForPackage", "com.example.fish"), nullptr);
}

TEST_F(DeviceStandInTest, EndingTheOwnProcessStopsThePlayer) {
    AndroidJavaClass process(DeviceStandIn::kProcessClass);
    int32_t pid = process.CallStatic<int32_t>("myPid");
    EXPECT_EQ(pid, device->pid());

    // A foreign pid must be tried first, since the quit request made by the own pid would hide a
    // wrong one.
    process.CallStatic("killProcess", pid + 1);
    EXPECT_FALSE(engine::Application::quitRequested()) << "another process is not ours to end";
    process.CallStatic("killProcess", pid);
    EXPECT_TRUE(engine::Application::quitRequested());

    // Unlike on a device, both killProcess and exit return to the caller, which is why the test
    // can go on to read the exit code.
    AndroidJavaClass(DeviceStandIn::kSystemClass).CallStatic("exit", 3);
    EXPECT_EQ(engine::Application::exitCode(), 3);
    // Both calls are recorded, including the one for the foreign pid that had no effect.
    EXPECT_EQ(device->calls().count("killProcess"), 2);
}

TEST_F(DeviceStandInTest, RemovingTheStandInsUnregistersTheDeviceClasses) {
    // TearDown calls this a second time, so removal must also work when nothing is installed. The
    // fixture still holds its own pointer to the device, yet installed() has to report null.
    removeStandIns();
    EXPECT_EQ(DeviceStandIn::installed(), nullptr);
    for (const char* name :
         {DeviceStandIn::kProcessClass, DeviceStandIn::kSystemClass, DeviceStandIn::kMemoryInfoClass})
        EXPECT_EQ(AndroidBridge::findClass(name), nullptr) << name;
}

}  // namespace
}  // namespace platform
