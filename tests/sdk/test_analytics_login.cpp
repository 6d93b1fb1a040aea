// Account login on the analytics tracker with the calibration of its clock against the game
// server's time, the user id passed to the crash reporter, and timed events; through the manager's
// hooks and from a real script state.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "client/core/app/ClientServices.h"
#include "client/services/sdk/BuglyAgent.h"
#include "client/services/sdk/SDKManager.h"
#include "engine/core/GameObject.h"
#include "engine/lua/LuaState.h"
#include "platform/AnalyticsTracker.h"
#include "support.h"
#include "tests/lua/LuaTestSupport.h"

namespace sdktest {
namespace {

using ROZazuvi::DADav;
using ROZazuvi::SDKManager;

std::shared_ptr<platform::AnalyticsTracker> tracker() {
    return platform::AnalyticsTracker::Instance(DADav::APP_ID);
}

// Adds a replaceable server-time function to the SDK fixture. The hook is process-wide and
// captures this fixture, so it has to be cleared before the fixture goes away.
class AnalyticsLogin : public SdkFixture {
protected:
    void TearDown() override {
        SDKManager::SetLuaNumberCall({});
        ROZazuvi::BuglyAgent::Unregister();
        SdkFixture::TearDown();
    }
    // The scripts' server-time function as the hook sees it: absent, a value, or a failure.
    void serverTime(std::function<bool(double&)> fn) {
        // The requested name is recorded before fn runs, so it is seen even when fn throws. False
        // stands for a missing function, true for a value placed in out.
        SDKManager::SetLuaNumberCall([this, fn](const std::string& name, double& out) {
            asked.push_back(name);
            return fn(out);
        });
    }
    std::vector<std::string> asked;
};

TEST_F(AnalyticsLogin, TheClockIsCalibratedWithTheServersWholeSeconds) {
    struct Case {
        const char* name;
        std::function<bool(double&)> fn;
        std::optional<int64_t> calibratedMs;  // empty: not calibrated
        bool throws;
    };
    // Seconds are cut toward zero before they become milliseconds: 12.9 gives 12 and then 12000,
    // -1.5 gives -1 and then -1000. NaN and 1e300 fit no 64-bit whole number and end in an
    // exception instead of a calibration; a missing function is no error.
    const Case cases[] = {
        {"fraction truncated",
         [](double& t) {
             t = 12.9;
             return true;
         },
         12000, false},
        {"negative fraction toward zero",
         [](double& t) {
             t = -1.5;
             return true;
         },
         -1000, false},
        {"a large time",
         [](double& t) {
             t = 1767000000.75;
             return true;
         },
         int64_t{1767000000} * 1000, false},
        {"no function", [](double&) { return false; }, std::nullopt, false},
        {"the function raises", [](double&) -> bool { throw std::runtime_error("GetServerTime broke"); },
         std::nullopt, true},
        {"not a number",
         [](double& t) {
             t = std::nan("");
             return true;
         },
         std::nullopt, true},
        {"beyond any clock",
         [](double& t) {
             t = 1e300;
             return true;
         },
         std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Installed anew for each case and matched by reset() at the end, so no calibration
        // carries over to the next one.
        install();
        asked.clear();
        serverTime(c.fn);
        auto& m = SDKManager::Instance();
        if (c.throws)
            EXPECT_ANY_THROW(m.ThinkLogin("acc-1"));
        else
            EXPECT_NO_THROW(m.ThinkLogin("acc-1"));
        EXPECT_EQ(asked, std::vector<std::string>{"TimeModel:GetServerTime"});
        EXPECT_EQ(tracker()->accountId(), "acc-1");  // logged in whatever the time function did
        EXPECT_FALSE(m.ThinkLoginID.empty());
        EXPECT_EQ(m.ThinkLoginID.find_first_not_of("0123456789"), std::string::npos);
        EXPECT_EQ(tracker()->calibratedMilliseconds(), c.calibratedMs);
        EXPECT_EQ(m.IsCalibrateTime, c.calibratedMs.has_value());
        reset();
    }
}

TEST_F(AnalyticsLogin, EventsCarryTheLocalStampOnlyUntilCalibrated) {
    install();
    auto& m = SDKManager::Instance();
    m.ThinkTrack("before", nullptr);
    serverTime([](double&) -> bool { throw std::runtime_error("not yet"); });
    // The exception leaves SetUserId, and the next event still has its local stamp. Passing the
    // same id again further down asks for the time again, so a failed calibration can be made good
    // by a later login.
    EXPECT_THROW(m.SetUserId("u-1"), std::runtime_error);
    m.ThinkTrack("after a failed login", nullptr);
    serverTime([](double& t) {
        t = 12.9;
        return true;
    });
    m.SetUserId("u-1");
    m.ThinkTrack("calibrated", nullptr);

    auto all = events();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(all[0].contains("zone"));
    EXPECT_TRUE(all[1].contains("zone"));
    EXPECT_FALSE(all[2].contains("zone"));
    // Twelve calibrated seconds lie just after the start of 1970 in UTC, while the machine's own
    // clock would give the current year.
    EXPECT_EQ(all[2]["time"].get<std::string>().substr(0, 4), "1970");  // the server's clock
    EXPECT_EQ(all[2]["account_id"], "u-1");
}

TEST_F(AnalyticsLogin, TheUserIdReachesTheCrashReporterAfterTheLogin) {
    install();
    serverTime([](double&) { return false; });
    SDKManager::Instance().SetUserId("u-7");
    std::ifstream in(tmp.path / "data" / "platform" / "crash_reports.jsonl");
    std::string line;
    // InitSDK was not called, so no start record comes first and the user id is on the first line.
    // The whole object is compared, so an extra field would fail too.
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(json::parse(line), json({{"call", "setBuglyUserId"}, {"userId", "u-7"}}));
    EXPECT_EQ(tracker()->accountId(), "u-7");
}

TEST_F(AnalyticsLogin, ATimedEventCarriesItsSecondsWhenNextTracked) {
    install();
    auto& m = SDKManager::Instance();
    m.ThinkTimeEvent("battle");
    // An event of another name neither takes nor ends the timer of battle. ThinkTimeEvent writes
    // no row itself, which is why three rows are expected.
    m.ThinkTrack("other", nullptr);
    m.ThinkTrack("battle", nullptr);
    m.ThinkTrack("battle", nullptr);
    auto all = events();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_FALSE(all[0]["properties"].contains("event_duration"));
    ASSERT_TRUE(all[1]["properties"].contains("event_duration"));
    EXPECT_GE(all[1]["properties"]["event_duration"].get<double>(), 0.0);
    EXPECT_FALSE(all[2]["properties"].contains("event_duration"));  // the timer ended
}

// Which texts become numbers is decided as for 32-bit floats; the number itself is the double the
// text spells, so large ids and order numbers reach the analytics file exactly.
TEST_F(AnalyticsLogin, NumbersKeepTheValueTheirTextSpells) {
    install();
    auto& m = SDKManager::Instance();
    // 16777217 is 2^24 + 1, which a 32-bit float would round to 16777216; 9007199254740993 is 2^53
    // + 1, which a double rounds to the even neighbour below. 1e39 is above the largest float,
    // about 3.4e38. Blanks around a number and a leading plus are accepted.
    m.ThinkTrack("order", "id", "16777217", "big", "9007199254740993", "tenth", " 0.1 ", "exp", "+1e3", "one",
                 "1", "flag", "False", "huge", "1e39", "word", "12a");
    m.ThinkTrack("order",
                 std::vector<std::pair<std::string, std::string>>{{"id", "16777217"}, {"name", "abc"}});
    auto rows = events("order");
    ASSERT_EQ(rows.size(), 2u);
    const json& p = rows[0]["properties"];
    // Compared as written text, because a numeric comparison would not show that the value is
    // stored as a floating-point number with its ".0".
    EXPECT_EQ(p["id"].dump(), "16777217.0");
    EXPECT_EQ(p["big"].get<double>(), 9007199254740992.0);  // the nearest double
    EXPECT_EQ(p["tenth"].get<double>(), 0.1);
    EXPECT_EQ(p["exp"].get<double>(), 1000.0);
    EXPECT_EQ(p["one"].get<double>(), 1.0);
    EXPECT_EQ(p["flag"], false);
    EXPECT_EQ(p["huge"], "1e39");  // no 32-bit float: stays a text
    EXPECT_EQ(p["word"], "12a");
    EXPECT_EQ(rows[1]["properties"]["id"].get<double>(), 16777217.0);
    // With the list of pairs, id also keeps its text under this second key, next to the number;
    // the key must be spelled exactly so.
    EXPECT_EQ(rows[1]["properties"]["id_orignal"], "16777217");
    EXPECT_EQ(rows[1]["properties"]["name"], "abc");
}

// The SDK's init success starts the tracker on its own persistent object with the platform's
// analytics address, and the crash reporter with the platform's id.
TEST_F(AnalyticsLogin, TheInitSuccessStartsTheTrackerAndTheCrashReporterFromTheSettings) {
    // Replaces a hook on the process-wide services with one that does nothing. The fixture's
    // reset() does not restore it, so ClientServices::reset() is called at the end.
    ROZazuvi::ClientServices::current().ShowPrivace = [](auto, auto) {};
    platform::PlatformSettings s;
    s.analytics.serverUrl = "https://events.test/collect";
    s.crashReports.appId = "feedc0ffee";
    // The settings must be installed before InitSDK, since the address and the crash reporter's id
    // come from them. Success arrives through a callback, so frames are run to let it reach the
    // main thread.
    install(s);
    SDKManager::Instance().InitSDK({});
    frames(3);
    auto t = tracker();
    ASSERT_TRUE(t->started());
    EXPECT_EQ(t->serverUrl(), "https://events.test/collect");
    EXPECT_EQ(t->autoTrackFlags(), 51);
    auto* holder = engine::GameObject::Find("AnalyticsTracker");
    ASSERT_NE(holder, nullptr);
    auto* component = static_cast<platform::AnalyticsTrackerComponent*>(
        holder->GetComponent(engine::ComponentType::of<platform::AnalyticsTrackerComponent>()));
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->appId, DADav::APP_ID);

    std::ifstream in(tmp.path / "data" / "platform" / "crash_reports.jsonl");
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(json::parse(line),
              json({{"call", "initBugly"}, {"appId", "feedc0ffee"}, {"debugMode", false}}));
    ROZazuvi::ClientServices::reset();
}

// Runs the manager against a real Lua state: scripts reach it through SDKManager.Instance, and it
// calls back into the same state through the number hook.
class AnalyticsScripts : public SdkFixture {
protected:
    AnalyticsScripts() {
        ROZazuvi::ClientServices::current().ShowPrivace = [](auto, auto) {};
        luatest::prepareState(lua);
        SDKManager::SetLuaNumberCall(
            [this](const std::string& fn, double& out) { return SDKManager::CallLuaNumber(&lua, fn, out); });
    }
    // The hook uses the address of lua, so it is cleared here, before that member is destroyed.
    // gtest runs TearDown before this destructor, so the manager has been dropped by then.
    ~AnalyticsScripts() override {
        SDKManager::SetLuaNumberCall({});
        ROZazuvi::BuglyAgent::Unregister();
        ROZazuvi::ClientServices::reset();
    }
    // The next free registry slot: a reference left behind takes one.
    int nextReference() {
        // luaL_ref stores the value and returns its slot, and luaL_unref frees that slot for the
        // next use. Two calls therefore return the same number if nothing kept a reference in
        // between.
        lua_State* L = lua.L();
        lua_pushboolean(L, 1);
        int ref = luaL_ref(L, LUA_REGISTRYINDEX);
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
        return ref;
    }
    engine::lua::LuaState lua;
};

TEST_F(AnalyticsScripts, TheNewMembersWorkFromAScript) {
    install();
    // The order in the script matters: the timer for shot starts before the login and ends with
    // the event after it. By then the clock is calibrated, so the row has a duration but no zone.
    // The half second of now is cut off.
    lua.DoString(R"(
        TimeModel = { now = 1700000000.5 }
        function TimeModel:GetServerTime() return self.now end
        local m = SDKManager.Instance
        m:SetThinkOtherSDKID("other-9")
        m:ThinkTimeEvent("shot")
        m:ThinkUserSetOnce({ level = "10", vip = "true", name = "abc" })
        m:SetUserId("acc-5")
        m:ThinkTrack("shot", { hits = "3" })
    )");
    auto& m = SDKManager::Instance();
    EXPECT_EQ(m.ThinkOtherSDKID, "other-9");
    EXPECT_TRUE(m.IsCalibrateTime);
    EXPECT_EQ(tracker()->calibratedMilliseconds(), int64_t{1700000000} * 1000);
    EXPECT_EQ(tracker()->userProperties(), json({{"level", 10.0}, {"vip", true}, {"name", "abc"}}));
    auto shot = events("shot");
    ASSERT_EQ(shot.size(), 1u);
    EXPECT_TRUE(shot[0]["properties"].contains("event_duration"));
    EXPECT_EQ(shot[0]["properties"]["hits"], 3.0);
    EXPECT_FALSE(shot[0].contains("zone"));

    // ThinkLogin on its own; a table that is not texts is refused.
    lua.DoString("SDKManager.Instance:ThinkLogin('acc-6')");
    EXPECT_EQ(tracker()->accountId(), "acc-6");
    EXPECT_ANY_THROW(lua.DoString("SDKManager.Instance:ThinkUserSetOnce({ a = {} })"));
}

TEST_F(AnalyticsScripts, ARaisingServerTimeFunctionReachesTheCallerAndLeavesNoReference) {
    install();
    lua.DoString("TimeModel = {}; function TimeModel:GetServerTime() error('clock broke') end");
    // Taken before the first login: a raising call must give back whatever it put in the registry,
    // or the number read afterwards would differ.
    const int free = nextReference();
    auto& m = SDKManager::Instance();
    try {
        m.ThinkLogin("acc-1");
        ADD_FAILURE() << "the failure did not reach the caller";
    } catch (const engine::lua::LuaException& e) {
        EXPECT_NE(std::string(e.what()).find("clock broke"), std::string::npos);
    }
    EXPECT_FALSE(m.IsCalibrateTime);
    EXPECT_EQ(nextReference(), free);

    // A method that gives no number is a failure too; a plain function works without self.
    lua.DoString("function TimeModel:GetServerTime() return 'soon' end");
    // Here the function exists but returns a text, which counts as a failure. Setting TimeModel to
    // nil below is plain absence: the login passes without an exception and the clock stays
    // uncalibrated.
    EXPECT_THROW(m.ThinkLogin("acc-1"), std::runtime_error);
    EXPECT_FALSE(m.IsCalibrateTime);
    lua.DoString("TimeModel = nil");
    m.ThinkLogin("acc-1");
    EXPECT_FALSE(m.IsCalibrateTime);
    EXPECT_EQ(nextReference(), free);
}

}  // namespace
}  // namespace sdktest
