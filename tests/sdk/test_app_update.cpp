// The app-update SDK wrappers of the SDK manager: one row per wrapper with the SDK method it calls,
// the arguments it boxes, the stand-in's answer and the value it gives when the SDK cannot be reached.
#include <gtest/gtest.h>

#include <atomic>

#include "client/services/sdk/SDKManager.h"
#include "engine/async/Threading.h"
#include "engine/core/Log.h"
#include "support.h"

namespace sdktest {
namespace {

using platform::JavaArgs;
using platform::JavaValue;
using ROZazuvi::SDKManager;

std::string describe(const JavaValue& v) {
    const auto& s = v.storage();
    if (v.isNull()) return "null";
    if (auto* b = std::get_if<bool>(&s)) return *b ? "true" : "false";
    if (auto* i = std::get_if<int32_t>(&s)) return "int " + std::to_string(*i);
    if (auto* l = std::get_if<int64_t>(&s)) return "long " + std::to_string(*l);
    if (auto* t = std::get_if<std::string>(&s)) return "'" + *t + "'";
    if (auto* o = std::get_if<platform::JavaObjectPtr>(&s))
        return (*o)->className() == platform::kPlayerActivityClass ? "activity"
                                                                   : "proxy " + (*o)->className();
    return v.typeName();
}

std::string describe(const JavaArgs& args) {
    std::string out;
    for (const auto& a : args) out += (out.empty() ? "" : ", ") + describe(a);
    return out;
}

std::string show(bool v) {
    return v ? "true" : "false";
}
std::string show(int64_t v) {
    return std::to_string(v);
}
std::string show(const zozad::Text& v) {
    return v ? "'" + *v + "'" : "null";
}

constexpr const char* kFullRes = "com.fishclient.test.IDownloadFullResCallback";

struct Row {
    const char* wrapper;
    std::function<std::string(SDKManager&)> call;  // the result as text; "" for none
    const char* method;
    std::string args;
    std::string answer;   // with the stand-in
    std::string failure;  // with the SDK's class missing
};

std::vector<Row> rows() {
    auto queryCb = [] { return std::make_shared<SDKManager::IQueryUpdateCallback>(); };
    auto fullResCb = [] { return std::make_shared<SDKManager::IDownloadFullResCallback>(kFullRes); };
    auto none = [](auto fn) {
        return [fn](SDKManager& m) {
            fn(m);
            return std::string();
        };
    };
    using M = SDKManager;
    return {
        {"LBQueryUpdate", [=](M& m) { return show(m.LBQueryUpdate("GameStart", queryCb())); }, "queryUpdate",
         "activity, proxy com.excelliance.lbsdk.IQueryUpdateCallback, 'GameStart'", "true", "false"},
        {"LBAfterUpdate", [](M& m) { return show(m.LBAfterUpdate()); }, "afterUpdate", "", "true", "false"},
        {"LBDownloadFullRes()", none([](M& m) { m.LBDownloadFullRes(); }), "downloadFullRes", "activity", "",
         ""},
        {"LBDownloadFullRes(noPrompt)", none([](M& m) { m.LBDownloadFullRes(true); }), "queryUpdate",
         "activity, true", "", ""},
        {"LBDownloadFullRes(noPrompt, callback)", none([=](M& m) { m.LBDownloadFullRes(true, fullResCb()); }),
         "queryUpdate", std::string("activity, true, proxy ") + kFullRes, "", ""},
        {"LBDownloadFullRes(callback)", none([=](M& m) { m.LBDownloadFullRes(fullResCb()); }), "queryUpdate",
         std::string("activity, false, proxy ") + kFullRes, "", ""},
        {"LBRestartGame", none([](M& m) { m.LBRestartGame(); }), "queryUpdate", "activity", "", ""},
        {"LBOpenDownload", none([](M& m) { m.LBOpenDownload(); }), "openDownload", "activity", "", ""},
        {"LBCloseDownload", none([](M& m) { m.LBCloseDownload(); }), "closeDownload", "activity", "", ""},
        {"LBIsDownloadFinished", [](M& m) { return show(m.LBIsDownloadFinished()); }, "isDownloadFinished",
         "activity", "true", "false"},
        {"LBIsTwloadFinished", [](M& m) { return show(m.LBIsTwloadFinished()); }, "isTwloadFinished",
         "activity", "true", "false"},
        {"LBGetDownloadProportion", none([](M& m) {
             m.LBGetDownloadProportion(std::make_shared<SDKManager::IDownloadProportionCallback>());
         }),
         "getDownloadProportion", "activity, proxy com.excelliance.lbsdk.IDownloadProportionCallback", "",
         ""},
        {"LBShowDownloadRemainingRes", none([](M& m) { m.LBShowDownloadRemainingRes(); }),
         "showDownloadRemainingRes", "activity", "", ""},
        {"LBSingleFileDownload", [](M& m) { return show(int64_t{m.LBSingleFileDownload("a.bin")}); },
         "singleFileDownload", "activity, 'a.bin'", "3", "-6"},
        {"LBOpenShowLoadAnimImmediately", none([](M& m) { m.LBOpenShowLoadAnimImmediately(); }),
         "openShowLoadAnimImmediately", "activity", "", ""},
        {"LBCloseShowLoadAnimImmediately", none([](M& m) { m.LBCloseShowLoadAnimImmediately(); }),
         "closeShowLoadAnimImmediately", "activity", "", ""},
        {"LBGetCurrentDlSize", [](M& m) { return show(m.LBGetCurrentDlSize()); }, "getCurrentDlSize",
         "activity", "5000000000", "0"},
        {"LBGetTotalSize()", [](M& m) { return show(m.LBGetTotalSize()); }, "getTotalSize", "activity", "7",
         "0"},
        {"LBGetTotalSize(true)", [](M& m) { return show(m.LBGetTotalSize(true)); }, "getTotalSize",
         "activity, true", "4", "0"},
        {"LBGetTotalSize(false)", [](M& m) { return show(m.LBGetTotalSize(false)); }, "getTotalSize",
         "activity, false", "7", "0"},
        {"LBIsSmallPkg", [](M& m) { return show(m.LBIsSmallPkg()); }, "isSmallPkg", "activity", "true",
         "false"},
        {"LBTwiceLoad", none([](M& m) { m.LBTwiceLoad(); }), "twiceLoad", "activity", "", ""},
        {"LBGetResCachePath", [](M& m) { return show(m.LBGetResCachePath()); }, "getResCachePath", "activity",
         "'/cache/res'", "null"},
        {"LBSetResExtracting", none([](M& m) { m.LBSetResExtracting(true); }), "setResExtracting",
         "activity, true", "", ""},
        {"LBAllowPermission", none([](M& m) { m.LBAllowPermission(); }), "allowPermission", "activity", "",
         ""},
        {"LBSetGlobalSettingsInt", none([](M& m) { m.LBSetGlobalSettingsInt("level", 5); }),
         "setGlobalSettingsInt", "activity, 'level', int 5", "", ""},
        {"LBSetGlobalSettingsBoolean", none([](M& m) { m.LBSetGlobalSettingsBoolean("wifi", false); }),
         "setGlobalSettingsBoolean", "activity, 'wifi', false", "", ""},
        {"LBQuitGame", none([](M& m) { m.LBQuitGame(); }), "quitGame", "activity", "", ""},
        {"LBCancelHotUpdateDownload", none([](M& m) { m.LBCancelHotUpdateDownload(); }),
         "cancelHotUpdateDownload", "activity", "", ""},
    };
}

class AppUpdate : public SdkFixture {
protected:
    SDKManager& manager() { return SDKManager::Instance(); }
    static platform::PlatformSettings configured() {
        platform::PlatformSettings s;
        s.appUpdate.afterUpdate = true;
        s.appUpdate.smallPkg = true;
        s.appUpdate.singleFileDownload = 3;
        s.appUpdate.currentDlSize = 5'000'000'000;
        s.appUpdate.totalSize = 7;
        s.appUpdate.compressedTotalSize = 4;
        s.appUpdate.resCachePath = "/cache/res";
        s.appUpdate.downloadResult = 7;
        s.appUpdate.downloadProportion = 40;
        return s;
    }
};

TEST_F(AppUpdate, EveryWrapperCallsItsMethodOnceWithItsArguments) {
    install(configured());
    auto& m = manager();
    for (const Row& row : rows()) {
        const auto& calls = platform::appUpdateSdk()->calls();
        const int before = calls.count(row.method);
        engine::LogCapture log;
        EXPECT_EQ(row.call(m), row.answer) << row.wrapper;
        EXPECT_EQ(calls.count(row.method), before + 1) << row.wrapper;
        auto args = calls.last(row.method);
        ASSERT_TRUE(args) << row.wrapper;
        EXPECT_EQ(describe(*args), row.args) << row.wrapper;
        EXPECT_EQ(log.count(engine::LogSeverity::Plain, "Exception"), 0u) << row.wrapper;
    }
}

// Without the SDK's class every wrapper gives its failure value and logs why; without the activity
// every wrapper but LBAfterUpdate, which does not pass it, does the same.
TEST_F(AppUpdate, EveryWrapperGivesItsFailureValueWhenTheSdkCannotBeReached) {
    for (const char* missing : {platform::AppUpdateStandIn::kClassName, platform::kPlayerActivityClass}) {
        SCOPED_TRACE(missing);
        install(configured());
        auto& m = manager();
        platform::AndroidBridge::unregisterClass(missing);
        const bool noActivity = std::string(missing) == platform::kPlayerActivityClass;
        for (const Row& row : rows()) {
            engine::LogCapture log;
            std::string result;
            EXPECT_NO_THROW(result = row.call(m)) << row.wrapper;
            const bool reaches = noActivity && std::string(row.method) == "afterUpdate";
            EXPECT_EQ(result, reaches ? row.answer : row.failure) << row.wrapper;
            EXPECT_EQ(log.count(engine::LogSeverity::Plain,
                                std::string("java.lang.ClassNotFoundException: ") + missing),
                      reaches ? 0u : 1u)
                << row.wrapper;
        }
        if (noActivity) {
            EXPECT_EQ(platform::appUpdateSdk()->calls().count("queryUpdate"), 0);
        }
        reset();
    }
}

TEST_F(AppUpdate, WrappersLogWhatTheyAskAndGet) {
    for (bool after : {true, false}) {
        auto s = configured();
        s.appUpdate.afterUpdate = after;
        install(s);
        engine::LogCapture log;
        manager().LBAfterUpdate();
        manager().LBDownloadFullRes();
        manager().LBQueryUpdate("GameStart", std::make_shared<SDKManager::IQueryUpdateCallback>());
        platform::appUpdateSdk()->waitIdle();
        EXPECT_EQ(log.texts(engine::LogSeverity::Plain),
                  (std::vector<std::string>{after ? "afterUpdate res:True" : "afterUpdate res:False",
                                            "downloadFullRes", "queryUpdate:GameStart", "onUpdateResult:0"}));
        reset();
    }
}

// What the SDK answers comes through the proxies on the SDK's own thread.
TEST_F(AppUpdate, DownloadAnswersReachTheProxiesOnTheSdksThread) {
    struct FullRes : SDKManager::IDownloadFullResCallback {
        FullRes() : IDownloadFullResCallback(kFullRes) {}
        std::atomic<int> result{-1};
        std::atomic<bool> onMain{true};
        void onDownloadResult(int32_t r) override {
            onMain = engine::isMainThread();
            result = r;
        }
    };
    struct Proportion : SDKManager::IDownloadProportionCallback {
        std::atomic<int> proportion{-1};
        std::atomic<bool> onMain{true};
        void onDownloadProportion(int32_t p) override {
            onMain = engine::isMainThread();
            proportion = p;
        }
    };
    install(configured());
    auto& m = manager();
    auto withPrompt = std::make_shared<FullRes>();
    auto withoutPrompt = std::make_shared<FullRes>();
    auto proportion = std::make_shared<Proportion>();
    m.LBDownloadFullRes(withPrompt);
    m.LBDownloadFullRes(true, withoutPrompt);
    m.LBGetDownloadProportion(proportion);
    platform::appUpdateSdk()->waitIdle();
    EXPECT_EQ(withPrompt->result, 7);
    EXPECT_EQ(withoutPrompt->result, 7);
    EXPECT_EQ(proportion->proportion, 40);
    EXPECT_FALSE(withPrompt->onMain || withoutPrompt->onMain || proportion->onMain);
    EXPECT_EQ(platform::appUpdateSdk()->calls().count("queryUpdate:downloadWithCallback"), 2);

    // The proxies' own receivers write what came.
    engine::LogCapture log;
    m.LBDownloadFullRes(std::make_shared<SDKManager::IDownloadFullResCallback>(kFullRes));
    m.LBGetDownloadProportion(std::make_shared<SDKManager::IDownloadProportionCallback>());
    platform::appUpdateSdk()->waitIdle();
    EXPECT_EQ(log.count(engine::LogSeverity::Plain, "onDownloadResult:7"), 1u);
    EXPECT_EQ(log.count(engine::LogSeverity::Plain, "onDownloadProportion:40"), 1u);
}

}  // namespace
}  // namespace sdktest
