#include <gtest/gtest.h>

#include <functional>

#include "client/core/helpers/Utility.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/device/Application.h"
#include "engine/device/SystemInfo.h"
#include "engine/lua/LuaState.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "platform/AndroidBridge.h"
#include "platform/AndroidJavaObject.h"
#include "platform/DeviceStandIn.h"
#include "platform/StandIns.h"

namespace ROZazuvi {
namespace {

using engine::Application;
using engine::LogSeverity;
using platform::DeviceStandIn;

class UtilityDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::installStandIns({});
        device = DeviceStandIn::installed();
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override { platform::removeStandIns(); }

    engine::Player player{engine::Player::Options::fixed(0.02)};
    engine::LogCapture log;
    std::shared_ptr<DeviceStandIn> device;
};

TEST_F(UtilityDeviceTest, RestartStartsTheLaunchIntentAndEndsTheProcess) {
    Utility::RestartApp();

    auto intents = device->startedIntents();
    ASSERT_EQ(intents.size(), 1u);
    EXPECT_EQ(intents[0]->Call<int32_t>("getFlags"), 0x14008000);
    EXPECT_EQ(intents[0]->Call<std::string>("getPackage"), "com.fishclient.game");
    EXPECT_EQ(device->calls().count("finishAffinity"), 1);
    EXPECT_EQ(device->calls().count("finish"), 0);
    ASSERT_EQ(device->calls().count("killProcess"), 1);
    EXPECT_EQ(device->calls().last("killProcess")->at(0).asInt(), device->pid());
    ASSERT_EQ(device->calls().count("exit"), 1);
    EXPECT_EQ(device->calls().last("exit")->at(0).asInt(), 0);
    EXPECT_TRUE(Application::quitRequested());
    EXPECT_EQ(Application::exitCode(), 0);
    EXPECT_EQ(log.count(LogSeverity::Error), 0u);
}

TEST_F(UtilityDeviceTest, RestartFallsBackToFinishWhenTheTaskCannotBeFinished) {
    device->setFinishAffinityFails(true);
    Utility::RestartApp();
    EXPECT_EQ(device->calls().count("finishAffinity"), 1);
    EXPECT_EQ(device->calls().count("finish"), 1);
    EXPECT_EQ(device->calls().count("killProcess"), 1);
    EXPECT_EQ(device->calls().count("exit"), 1);
    EXPECT_EQ(log.count(LogSeverity::Error), 0u);
}

TEST_F(UtilityDeviceTest, RestartByIntentRaisesForAMissingActivity) {
    EXPECT_THROW(Utility::RestartAndroidAppByIntent(nullptr), platform::BridgeException);
    EXPECT_TRUE(device->startedIntents().empty());
}

struct RestartFailure {
    const char* name;
    std::function<void(DeviceStandIn&)> arrange;
    const char* error;
    bool intentStarted;
};

class UtilityRestartFailureTest : public UtilityDeviceTest,
                                  public ::testing::WithParamInterface<RestartFailure> {};

TEST_P(UtilityRestartFailureTest, LogsTheFailureAndQuits) {
    const auto& c = GetParam();
    c.arrange(*device);
    Utility::RestartApp();

    auto errors = log.texts(LogSeverity::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(std::string("[QK]") + c.error), std::string::npos) << errors[0];
    EXPECT_TRUE(Application::quitRequested());
    EXPECT_EQ(device->startedIntents().size(), c.intentStarted ? 1u : 0u);
    EXPECT_EQ(device->calls().count("killProcess"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Restart, UtilityRestartFailureTest,
    ::testing::Values(
        RestartFailure{"NoActivity",
                       [](DeviceStandIn&) {
                           platform::AndroidBridge::requireClass(platform::kPlayerActivityClass)
                               ->setStaticField(platform::kCurrentActivityField, nullptr);
                       },
                       "RestartApp failed: currentActivity is null", false},
        RestartFailure{
            "NoPlayerClass",
            [](DeviceStandIn&) { platform::AndroidBridge::unregisterClass(platform::kPlayerActivityClass); },
            "RestartApp failed: java.lang.ClassNotFoundException: com.fishclient.engine.PlayerActivity",
            false},
        RestartFailure{"NoLaunchIntent", [](DeviceStandIn& d) { d.setLaunchIntent(false); },
                       "RestartApp failed: launchIntent is null, package=com.fishclient.game", false},
        RestartFailure{
            "NoProcessClass",
            [](DeviceStandIn&) { platform::AndroidBridge::unregisterClass(DeviceStandIn::kProcessClass); },
            "RestartApp failed: java.lang.ClassNotFoundException: android.os.Process", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UtilityDeviceTest, MemoryIsReportedInWholeMebibytesRoundedDown) {
    struct Case {
        int64_t total, available;
        int totalMiB, availableMiB;
    };
    const Case cases[] = {
        {3221225472, 1048575, 3072, 0},
        {1048576, 1048576, 1, 1},
        {int64_t{12} * 1024 * 1048576 + 1048575, 1572864, 12288, 1},
        {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        device->setMemory(c.total, c.available);
        EXPECT_EQ(Utility::GetTotalMemory(), c.totalMiB) << c.total;
        EXPECT_EQ(Utility::GetAvailMemory(), c.availableMiB) << c.available;
    }

    auto info = Utility::GetMemoryInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->className(), "android.app.ActivityManager$MemoryInfo");
    EXPECT_EQ(platform::getField(info, "totalMem").asLong(), 0);
    EXPECT_EQ(device->calls().last("getSystemService")->at(0).asString(), "activity");
}

TEST_F(UtilityDeviceTest, ScriptsReadTheMemoryInformationObject) {
    device->setMemory(3221225472, 1048575);
    engine::lua::LuaState lua;
    lua.OpenLibs();
    lua.Bind();
    lua.DoString(R"lua(
        assert(Utility.GetTotalMemory() == 3072 and Utility.GetAvailMemory() == 0)
        local info = Utility.GetMemoryInfo()
        assert(info.className == "android.app.ActivityManager$MemoryInfo")
        assert(info:Get("totalMem") == 3221225472 and math.type(info:Get("availMem")) == "integer")
        local ok, err = pcall(info.Get, info, "noSuchField")
        assert(not ok and tostring(err):find("noSuchField", 1, true), tostring(err))
    )lua");
}

TEST_F(UtilityDeviceTest, MemoryDefaultsToTheHostsFigures) {
    int64_t total = engine::SystemInfo::totalMemoryBytes();
    ASSERT_GT(total, 0);
    EXPECT_EQ(Utility::GetTotalMemory(), static_cast<int>(total / 1048576));
}

TEST_F(UtilityDeviceTest, MemoryQueriesRaiseWithoutAnActivity) {
    platform::AndroidBridge::requireClass(platform::kPlayerActivityClass)
        ->setStaticField(platform::kCurrentActivityField, nullptr);
    EXPECT_THROW(Utility::GetMemoryInfo(), platform::BridgeException);
    EXPECT_THROW(Utility::GetTotalMemory(), platform::BridgeException);
}

TEST_F(UtilityDeviceTest, IsNeverTheSpecialBuild) {
    EXPECT_FALSE(Utility::IsQKSS());
}

TEST_F(UtilityDeviceTest, RenderTextureForInterfaceModels) {
    auto rt = Utility::CreateRenderTextureForUI(512, 256);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->name(), "UIModelRT");
    EXPECT_EQ(rt->width, 512);
    EXPECT_EQ(rt->height, 256);
    EXPECT_EQ(rt->depth(), 24);
    EXPECT_EQ(rt->format(), engine::RenderTextureFormat::ARGB32);
    EXPECT_FALSE(rt->IsCreated());
    ASSERT_TRUE(rt->Create());
    EXPECT_EQ(rt->colorBuffer().size(), 512u * 256u * 4u);
    rt->Release();
    EXPECT_FALSE(rt->IsCreated());
    EXPECT_TRUE(rt->colorBuffer().empty());

    auto empty = Utility::CreateRenderTextureForUI(0, 64);
    EXPECT_FALSE(empty->Create());
    EXPECT_EQ(log.count(LogSeverity::Error, "width & height must be larger than 0"), 1u);
}

TEST_F(UtilityDeviceTest, ConnectCameraToRTNeedsBothEnds) {
    auto* camera = engine::GameObject::Create("ModelCamera")->AddComponent<engine::Camera>();
    auto first = Utility::CreateRenderTextureForUI(64, 64);
    auto second = Utility::CreateRenderTextureForUI(128, 128);

    Utility::ConnectCameraToRT(camera, first.get());
    EXPECT_EQ(camera->targetTexture(), first.get());

    Utility::ConnectCameraToRT(camera, nullptr);
    EXPECT_EQ(camera->targetTexture(), first.get()) << "a missing texture changes nothing";
    Utility::ConnectCameraToRT(nullptr, second.get());
    EXPECT_EQ(camera->targetTexture(), first.get());

    Utility::ConnectCameraToRT(camera, second.get());
    EXPECT_EQ(camera->targetTexture(), second.get());
    second.reset();
    EXPECT_EQ(camera->targetTexture(), nullptr) << "a destroyed texture reads as none";
}

}  // namespace
}  // namespace ROZazuvi
