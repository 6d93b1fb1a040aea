// The update members as the scripts use them, on a real Lua state with the program's bindings.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/core/app/PackageDef.h"
#include "client/core/helpers/Utility.h"
#include "client/update/DADav.h"
#include "client/update/ResPackageManager.h"
#include "client/update/ServerUrlManager.h"
#include "tests/lua/LuaTestSupport.h"
#include "tests/support/Scratch.h"

namespace ROZazuvi {
namespace {

namespace fs = std::filesystem;

class UpdateScriptsTest : public luatest::LuaFixture {
protected:
    ~UpdateScriptsTest() override {
        DADav::Configure(UpdateHosts{});
        ResPackageManager::DestroyInstance();
    }
};

TEST_F(UpdateScriptsTest, AddressesAndConstantsReadAndWriteAsFields) {
    DADav::Configure(UpdateHosts{});
    EXPECT_EQ(eval("DADav.APP_ID"), "888");
    EXPECT_NE(errorOf("DADav.APP_ID = '1'"), "no error") << "read only";
    EXPECT_EQ(DADav::APP_ID, std::string("888"));
    EXPECT_EQ(eval("#DADav.VERSION_CONFIG_URLS, DADav.VERSION_CONFIG_URLS[1]"),
              "2,http://config.fishclient.example/version/config");
    lua.DoString("DADav.VERSION_CONFIG_URLS = {'http://a/version/config'}; DADav.isAllowRegister = false");
    EXPECT_EQ(DADav::VERSION_CONFIG_URLS, std::vector<std::string>{"http://a/version/config"});
    EXPECT_FALSE(DADav::isAllowRegister);
    EXPECT_EQ(eval("DADav.isCallQuickLogin, DADav.LoadLocalAB, DADav.PLATFORM_CODE"), "false,false,102");
    EXPECT_EQ(eval("DADav.MAIN_URL, DADav.CHANNEL"), "nil,nil") << "not visible to scripts";
}

TEST_F(UpdateScriptsTest, KeyBytesPassAsAString) {
    lua.DoString(R"(DADav.PAK_K = "k\0\255z")");
    EXPECT_EQ(DADav::PAK_K, (std::vector<uint8_t>{'k', 0, 255, 'z'}));
    EXPECT_EQ(eval("#DADav.PAK_K, DADav.PAK_K:byte(3)"), "4,255");
}

TEST_F(UpdateScriptsTest, HallServersOutsideTheListAreALuaErrorNotACrash) {
    ServerUrlManager::Reset();
    EXPECT_EQ(eval("ServerUrlManager.HallServerCount"), "0");
    EXPECT_NE(errorOf("ServerUrlManager.GetHallServerUrl(0)"), "no error");
    ServerUrlManager::SetHallServers({"h0", "h1"}, {1, 2});
    EXPECT_EQ(eval("ServerUrlManager.GetHallServerUrl(1), ServerUrlManager.GetHallServerPort(0)"), "h1,1");
    EXPECT_NE(errorOf("ServerUrlManager.GetHallServerPort(2)"), "no error");
    lua.DoString(
        "ServerUrlManager.GateServerUrl = 'https://gate.test/x'; ServerUrlManager.PayServerUrl = 'p'");
    EXPECT_EQ(ServerUrlManager::GateServerUrl(), "https://gate.test/x");
    EXPECT_EQ(eval("ServerUrlManager.PayServerUrl"), "p");
}

TEST(UpdateScriptsPackages, ClearAllPackagesFromScriptsDeletesThePackageData) {
    fishtest::ScratchDir dir;
    engine::Player player{fishtest::playerIn(dir)};
    engine::lua::LuaState lua;
    lua.OpenLibs();
    lua.Bind();
    fs::path root = Utility::GameDataPath();
    fishtest::writeFile(root / "version.json", "{}");
    fishtest::writeFile(root / "Update" / "a.lzp", "x");
    lua.DoString("assert(ResPackageManager.AppVersion == '" + PackageDef::AppVersion +
                 "'); ResPackageManager.Instance:ClearAllPackages()");
    EXPECT_FALSE(fs::exists(root / "version.json"));
    EXPECT_FALSE(fs::exists(root / "Update"));
    ResPackageManager::DestroyInstance();
}

}  // namespace
}  // namespace ROZazuvi
