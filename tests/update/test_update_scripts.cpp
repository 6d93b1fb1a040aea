// The update layer as scripts use it, on a real Lua state with the program's bindings: the addresses
// they may change, the hall servers, and the singletons of the download facade and package manager.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "client/core/app/PackageDef.h"
#include "client/core/helpers/Utility.h"
#include "client/update/DADav.h"
#include "client/update/ResPackageManager.h"
#include "client/update/ServerUrlManager.h"
#include "client/update/XZManager.h"
#include "tests/lua/LuaTestSupport.h"
#include "tests/support/Scratch.h"

namespace ROZazuvi {
namespace {

// Scripts write straight into DADav's static values, which outlive a test, so the destructor puts
// back each one these tests change.
class UpdateScripts : public luatest::LuaFixture {
protected:
    // An XZManager left by an earlier test would already count as initialized, so the instance is
    // dropped both before and after each test.
    UpdateScripts() { XZManager::DestroyInstance(); }
    ~UpdateScripts() override {
        DADav::PAK_K.clear();
        DADav::PLATFORM_CODE = "102";
        DADav::VERSION_CONFIG_URLS = kConfigUrls;
        DADav::isAllowRegister = true;
        XZManager::DestroyInstance();
    }
    // Copied when the fixture is built, before a script can replace the list, so the destructor
    // has the starting addresses to restore.
    const std::vector<std::string> kConfigUrls = DADav::VERSION_CONFIG_URLS;
};

TEST_F(UpdateScripts, AddressesReadAndWrittenAsTheyAre) {
    // eval gives its values as one text joined by commas; the # operator turns the two lists into
    // their lengths.
    EXPECT_EQ(eval("DADav.APP_ID, DADav.PLATFORM_CODE, DADav.isAllowRegister, DADav.isCallQuickLogin, "
                   "DADav.LoadLocalAB, #DADav.VERSION_CONFIG_URLS, #DADav.PAK_K"),
              "888,102,true,false,false,2,0");
    EXPECT_EQ(eval("DADav.VERSION_MAIN_URL"), DADav::VERSION_MAIN_URL);
    EXPECT_EQ(eval("DADav.APP_VERSION_URL"), DADav::VERSION_MAIN_URL + "888");

    // Assigning a Lua table replaces the whole C++ vector: two addresses before, one after, with
    // nothing merged.
    lua.DoString(R"(
        DADav.PLATFORM_CODE = "205"
        DADav.isAllowRegister = false
        DADav.VERSION_CONFIG_URLS = { "http://a.example/version/config" }
    )");
    EXPECT_EQ(DADav::PLATFORM_CODE, "205");
    EXPECT_FALSE(DADav::isAllowRegister);
    EXPECT_EQ(DADav::VERSION_CONFIG_URLS, (std::vector<std::string>{"http://a.example/version/config"}));
}

TEST_F(UpdateScripts, TheApplicationIdIsReadOnlyAndTheServerBaseIsHidden) {
    EXPECT_NE(errorOf("DADav.APP_ID = '1'").find("read-only"), std::string::npos);
    EXPECT_EQ(eval("DADav.MAIN_URL, DADav.CHANNEL, DADav.UPDATE_ZIP_FILE_NAME"), "nil,nil,nil");
    // Copies taken before the scripts run, so the later comparison is with the values as they
    // stood.
    const std::string mainUrl = DADav::MAIN_URL, channel = DADav::CHANNEL;
    // pcall swallows an error if the assignment raises one. Whether it raises or is ignored does
    // not matter here; what counts is that the C++ value stays.
    lua.DoString("pcall(function() DADav.MAIN_URL = 'http://evil.example' end)");
    lua.DoString("pcall(function() DADav.CHANNEL = 'other' end)");
    EXPECT_EQ(DADav::MAIN_URL, mainUrl);
    EXPECT_EQ(DADav::CHANNEL, channel);
}

TEST_F(UpdateScripts, SingletonsFromLua) {
    // The global "held" keeps a script reference to the first instance, which the steps below use
    // after that instance has been destroyed.
    lua.DoString(R"(
        held = XZManager.Instance
        XZManager.GetInstance():Init()
    )");
    EXPECT_TRUE(XZManager::Instance().Initialized());
    // Both ways to the singleton must compare equal in Lua, so a script may keep one and compare
    // it with the other.
    EXPECT_EQ(eval("XZManager.Instance == XZManager.GetInstance(), held == XZManager.Instance"), "true,true");

    // Destroying disposes the instance and forgets it; what a script still holds stays usable.
    lua.DoString("XZManager.DestroyInstance()");
    EXPECT_FALSE(XZManager::HasInstance());
    // Init on the held object must touch just that old object. The instance created next is a
    // different one and still uninitialized.
    lua.DoString("held:Init(); XZManager.CreateInstance()");
    EXPECT_TRUE(XZManager::HasInstance());
    EXPECT_FALSE(XZManager::Instance().Initialized());
    EXPECT_EQ(eval("held == XZManager.Instance"), "false");

    // Dispose runs the release once: after the first, Init sticks.
    lua.DoString("local x = XZManager.Instance; x:Init(); x:Dispose(); x:Init(); x:Dispose()");
    // Traced: Init sets the flag, the first Dispose clears it, the second Init sets it, and the
    // second Dispose does nothing. A release on each Dispose would leave false here.
    EXPECT_TRUE(XZManager::Instance().Initialized());

    // Destroyed first, so that HasInstance below can be true only through the script's
    // CreateInstance.
    ResPackageManager::DestroyInstance();
    lua.DoString("ResPackageManager.CreateInstance()");
    EXPECT_TRUE(ResPackageManager::HasInstance());
    EXPECT_EQ(eval("ResPackageManager.Instance ~= nil"), "true");
}

namespace fs = std::filesystem;

class UpdateScriptsTest : public luatest::LuaFixture {
protected:
    ~UpdateScriptsTest() override {
        // Default hosts bring back the built-in addresses in one call, in place of restoring field
        // by field.
        DADav::Configure(UpdateHosts{});
        ResPackageManager::DestroyInstance();
    }
};

TEST_F(UpdateScriptsTest, AddressesAndConstantsReadAndWriteAsFields) {
    // Configured before reading, because the expected list of two addresses is the one built from
    // default hosts.
    DADav::Configure(UpdateHosts{});
    EXPECT_EQ(eval("DADav.APP_ID"), "888");
    // errorOf gives "no error" when the script runs through, so being different from that text
    // means the assignment raised.
    EXPECT_NE(errorOf("DADav.APP_ID = '1'"), "no error") << "read only";
    EXPECT_EQ(DADav::APP_ID, std::string("888"));
    // Lua counts from one, so index 1 is the first element of the C++ vector.
    EXPECT_EQ(eval("#DADav.VERSION_CONFIG_URLS, DADav.VERSION_CONFIG_URLS[1]"),
              "2,http://config.fishclient.example/version/config");
    lua.DoString("DADav.VERSION_CONFIG_URLS = {'http://a/version/config'}; DADav.isAllowRegister = false");
    EXPECT_EQ(DADav::VERSION_CONFIG_URLS, std::vector<std::string>{"http://a/version/config"});
    EXPECT_FALSE(DADav::isAllowRegister);
    EXPECT_EQ(eval("DADav.isCallQuickLogin, DADav.LoadLocalAB, DADav.PLATFORM_CODE"), "false,false,102");
    EXPECT_EQ(eval("DADav.MAIN_URL, DADav.CHANNEL"), "nil,nil") << "not visible to scripts";
}

TEST_F(UpdateScriptsTest, KeyBytesPassAsAString) {
    // The raw literal leaves the escapes to Lua, which makes four bytes of them: k, 0, 255, z. The
    // zero in the middle must not end the string, and 255 must survive unchanged.
    lua.DoString(R"(DADav.PAK_K = "k\0\255z")");
    EXPECT_EQ(DADav::PAK_K, (std::vector<uint8_t>{'k', 0, 255, 'z'}));
    EXPECT_EQ(eval("#DADav.PAK_K, DADav.PAK_K:byte(3)"), "4,255");
}

TEST_F(UpdateScriptsTest, HallServersOutsideTheListAreALuaErrorNotACrash) {
    // With the list emptied, even index 0 lies outside it, and the call has to raise a Lua error.
    ServerUrlManager::Reset();
    EXPECT_EQ(eval("ServerUrlManager.HallServerCount"), "0");
    EXPECT_NE(errorOf("ServerUrlManager.GetHallServerUrl(0)"), "no error");
    // Indexes here start at zero, unlike Lua's own tables: with two servers, 0 and 1 are valid and
    // 2 is the first one refused.
    ServerUrlManager::SetHallServers({"h0", "h1"}, {1, 2});
    EXPECT_EQ(eval("ServerUrlManager.GetHallServerUrl(1), ServerUrlManager.GetHallServerPort(0)"), "h1,1");
    EXPECT_NE(errorOf("ServerUrlManager.GetHallServerPort(2)"), "no error");
    lua.DoString(
        "ServerUrlManager.GateServerUrl = 'https://gate.test/x'; ServerUrlManager.PayServerUrl = 'p'");
    EXPECT_EQ(ServerUrlManager::GateServerUrl(), "https://gate.test/x");
    EXPECT_EQ(eval("ServerUrlManager.PayServerUrl"), "p");
}

TEST(UpdateScriptsPackages, ClearAllPackagesFromScriptsDeletesThePackageData) {
    // The scratch folder is declared first and so destroyed last, after the Lua state and the
    // player that work on it.
    fishtest::ScratchDir dir;
    engine::Player player{fishtest::playerIn(dir)};
    engine::lua::LuaState lua;
    lua.OpenLibs();
    lua.Bind();
    fs::path root = Utility::GameDataPath();
    // One file lies directly in the data folder and one inside Update. Clearing has to remove the
    // Update folder itself, not just what it holds.
    fishtest::writeFile(root / "version.json", "{}");
    fishtest::writeFile(root / "Update" / "a.lzp", "x");
    lua.DoString("assert(ResPackageManager.AppVersion == '" + PackageDef::AppVersion +
                 "'); ResPackageManager.Instance:ClearAllPackages()");
    EXPECT_FALSE(fs::exists(root / "version.json"));
    EXPECT_FALSE(fs::exists(root / "Update"));
    // The script's use of Instance created the singleton; it is dropped so that later tests do not
    // inherit it.
    ResPackageManager::DestroyInstance();
}

}  // namespace
}  // namespace ROZazuvi
