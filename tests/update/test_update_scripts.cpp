// The update layer as scripts use it: the addresses they may change, and the singletons of the
// download facade and the package manager.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "client/update/DADav.h"
#include "client/update/ResPackageManager.h"
#include "client/update/XZManager.h"
#include "tests/lua/LuaTestSupport.h"

namespace ROZazuvi {
namespace {

class UpdateScripts : public luatest::LuaFixture {
protected:
    UpdateScripts() { XZManager::DestroyInstance(); }
    ~UpdateScripts() override {
        DADav::PAK_K.clear();
        DADav::PLATFORM_CODE = "102";
        DADav::VERSION_CONFIG_URLS = kConfigUrls;
        DADav::isAllowRegister = true;
        XZManager::DestroyInstance();
    }
    const std::vector<std::string> kConfigUrls = DADav::VERSION_CONFIG_URLS;
};

TEST_F(UpdateScripts, AddressesReadAndWrittenAsTheyAre) {
    EXPECT_EQ(eval("DADav.APP_ID, DADav.PLATFORM_CODE, DADav.isAllowRegister, DADav.isCallQuickLogin, "
                   "DADav.LoadLocalAB, #DADav.VERSION_CONFIG_URLS, #DADav.PAK_K"),
              "888,102,true,false,false,2,0");
    EXPECT_EQ(eval("DADav.VERSION_MAIN_URL"), DADav::VERSION_MAIN_URL);
    EXPECT_EQ(eval("DADav.APP_VERSION_URL"), DADav::VERSION_MAIN_URL + "888");

    lua.DoString(R"(
        DADav.PLATFORM_CODE = "205"
        DADav.isAllowRegister = false
        DADav.VERSION_CONFIG_URLS = { "http://a.example/version/config" }
        DADav.PAK_K = { 0, 7, 255 }
    )");
    EXPECT_EQ(DADav::PLATFORM_CODE, "205");
    EXPECT_FALSE(DADav::isAllowRegister);
    EXPECT_EQ(DADav::VERSION_CONFIG_URLS, (std::vector<std::string>{"http://a.example/version/config"}));
    EXPECT_EQ(DADav::PAK_K, (std::vector<uint8_t>{0, 7, 255}));
    EXPECT_EQ(eval("table.concat(DADav.PAK_K, ' ')"), "0 7 255");

    // A key byte out of range is refused and the stored key stays.
    EXPECT_NE(errorOf("DADav.PAK_K = { 1, 256 }"), "no error");
    EXPECT_NE(errorOf("DADav.PAK_K = { -1 }"), "no error");
    EXPECT_EQ(DADav::PAK_K, (std::vector<uint8_t>{0, 7, 255}));
}

TEST_F(UpdateScripts, TheApplicationIdIsReadOnlyAndTheServerBaseIsHidden) {
    EXPECT_NE(errorOf("DADav.APP_ID = '1'").find("read-only"), std::string::npos);
    EXPECT_EQ(eval("DADav.MAIN_URL, DADav.CHANNEL, DADav.UPDATE_ZIP_FILE_NAME"), "nil,nil,nil");
    const std::string mainUrl = DADav::MAIN_URL, channel = DADav::CHANNEL;
    lua.DoString("pcall(function() DADav.MAIN_URL = 'http://evil.example' end)");
    lua.DoString("pcall(function() DADav.CHANNEL = 'other' end)");
    EXPECT_EQ(DADav::MAIN_URL, mainUrl);
    EXPECT_EQ(DADav::CHANNEL, channel);
}

TEST_F(UpdateScripts, SingletonsFromLua) {
    lua.DoString(R"(
        held = XZManager.Instance
        XZManager.GetInstance():Init()
    )");
    EXPECT_TRUE(XZManager::Instance().Initialized());
    EXPECT_EQ(eval("XZManager.Instance == XZManager.GetInstance(), held == XZManager.Instance"), "true,true");

    // Destroying disposes the instance and forgets it; what a script still holds stays usable.
    lua.DoString("XZManager.DestroyInstance()");
    EXPECT_FALSE(XZManager::HasInstance());
    lua.DoString("held:Init(); XZManager.CreateInstance()");
    EXPECT_TRUE(XZManager::HasInstance());
    EXPECT_FALSE(XZManager::Instance().Initialized());
    EXPECT_EQ(eval("held == XZManager.Instance"), "false");

    // Dispose runs the release once: after the first, Init sticks.
    lua.DoString("local x = XZManager.Instance; x:Init(); x:Dispose(); x:Init(); x:Dispose()");
    EXPECT_TRUE(XZManager::Instance().Initialized());

    ResPackageManager::DestroyInstance();
    lua.DoString("ResPackageManager.CreateInstance()");
    EXPECT_TRUE(ResPackageManager::HasInstance());
    EXPECT_EQ(eval("ResPackageManager.Instance ~= nil"), "true");
}

}  // namespace
}  // namespace ROZazuvi
