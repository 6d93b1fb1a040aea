// The crash agent: which engine log messages and unhandled exceptions become reports, and the type,
// reason and stack each report carries, as the player's activity stand-in hands them on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "client/core/log/DIDid.h"
#include "client/core/lua/LuaScriptManager.h"
#include "client/services/sdk/BuglyAgent.h"
#include "engine/async/Task.h"
#include "engine/async/Threading.h"
#include "engine/core/Log.h"
#include "engine/lua/LuaState.h"
#include "support.h"

namespace sdktest {
namespace {

using engine::LogType;
using ROZazuvi::BuglyAgent;
using Source = BuglyAgent::CSReportType;

class CrashAgent : public SdkFixture {
protected:
    void TearDown() override {
        BuglyAgent::Unregister();
        SdkFixture::TearDown();
    }
    // What the activity was asked, in order.
    std::vector<json> calls(const std::string& call = "") const {
        std::vector<json> out;
        std::ifstream in(tmp.path / "data" / "platform" / "crash_reports.jsonl");
        for (std::string line; std::getline(in, line);) {
            auto record = json::parse(line);
            if (call.empty() || record["call"] == call) out.push_back(record);
        }
        return out;
    }
    std::vector<json> reports() const { return calls("buglyReportError"); }
};

struct Report {
    std::string type, reason, stack;
};

TEST_F(CrashAgent, MessagesAreFilteredAndParsedIntoReports) {
    const std::string luaError =
        "Unhandled Exception: XLua.LuaScriptException: demo/boss.lua:12: attempt to index a nil value\n"
        "stack traceback: [C]: in function 'error' [string \"boss\"]:12: in function 'Hit'";
    const std::string clrError =
        "Unhandled Exception: System.NullReferenceException: Object reference not set at Fish.Hit () "
        "[0x00000] in <filename unknown>:0 at Game.Update ()";
    struct Case {
        const char* name;
        LogType level;
        Source source;
        std::string text, stack;
        bool uncaught;
        std::optional<Report> report;
    };
    const std::string marker = std::string(engine::Debug::kLogExceptionFrame) + "\n";
    const Case cases[] = {
        {"warning", LogType::Warning, Source::LogCallbackThreaded, "low ammo", "s", true, std::nullopt},
        {"assert", LogType::Assert, Source::LogCallbackThreaded, "x > 0", "s", true, std::nullopt},
        {"plain log", LogType::Log, Source::LogCallbackThreaded, "hello", "s", true, std::nullopt},
        {"unknown type", static_cast<LogType>(9), Source::LogCallbackThreaded, "?", "s", true, std::nullopt},
        {"error, main handler", LogType::Error, Source::LogCallback, "boom", "s", true, std::nullopt},
        {"error, threaded handler", LogType::Error, Source::LogCallbackThreaded, "boom", "s", true,
         Report{"EngineLogError", "boom", "s"}},
        {"exception, main handler", LogType::Exception, Source::LogCallback,
         "System.IO.IOException: disk full", "s", true, Report{"System.IO.IOException", "disk full", "s"}},
        {"exception, threaded handler", LogType::Exception, Source::LogCallbackThreaded,
         "System.IO.IOException: disk full", "s", true, std::nullopt},
        {"logged exception object, main handler", LogType::Exception, Source::LogCallback,
         "Fish.StateException: bad state", marker, true, std::nullopt},
        {"logged exception object, threaded handler", LogType::Exception, Source::LogCallbackThreaded,
         "Fish.StateException: bad state", marker, true, Report{"Fish.StateException", "bad state", marker}},
        // Only texts that name an exception are parsed; the rest go out whole, once.
        {"exception text without the word, main handler", LogType::Exception, Source::LogCallback,
         "std.runtime_error: bad state", "s", true, std::nullopt},
        {"exception text without the word, threaded handler", LogType::Exception, Source::LogCallbackThreaded,
         "std.runtime_error: bad state", "s", true,
         Report{"EngineLogException", "std.runtime_error: bad state", "s"}},
        {"exception text of no form", LogType::Exception, Source::LogCallbackThreaded, "Exception thrown",
         "s", true, Report{"EngineLogException", "Exception thrown", "s"}},
        {"lua error, main handler", LogType::Error, Source::LogCallback, luaError, "s", true,
         Report{"LuaScriptException", "demo/boss.lua:12: attempt to index a nil value\n",
                "s\n[C]: in function 'error' \n[string \"boss\"]:12: in function 'Hit'"}},
        {"lua error, threaded handler", LogType::Error, Source::LogCallbackThreaded, luaError, "s", true,
         std::nullopt},
        {"runtime frames", LogType::Error, Source::LogCallback, clrError, "s", true,
         Report{"NullReferenceException", "Object reference not set", "s\nFish.Hit ()  \nGame.Update ()"}},
        {"unhandled without a type", LogType::Error, Source::LogCallbackThreaded, "Unhandled Exception: oops",
         "s", true, Report{"EngineLogError", "Unhandled Exception: oops", "s"}},
        {"empty error text", LogType::Error, Source::LogCallback, "", "s", true,
         Report{"EngineLogError", "", "s"}},
        {"asked for, a warning", LogType::Warning, Source::InterfaceReport, "careful", "s", false,
         Report{"EngineLogWarning", "careful", "s"}},
        {"asked for, unknown type", static_cast<LogType>(9), Source::InterfaceReport, "odd", "", false,
         Report{"EngineLog", "odd", ""}},
    };
    install();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = reports().size();
        BuglyAgent::HandleException(c.level, {}, c.text, c.stack, c.uncaught, c.source);
        auto all = reports();
        if (!c.report) {
            EXPECT_EQ(all.size(), before);
            continue;
        }
        ASSERT_EQ(all.size(), before + 1);
        EXPECT_EQ(all.back()["type"], c.report->type);
        EXPECT_EQ(all.back()["reason"], c.report->reason);
        EXPECT_EQ(all.back()["stack"], c.report->stack);
    }
    // A name given by the caller is the type.
    BuglyAgent::HandleException(LogType::Exception, "Custom", "Some.Exception: text", "", true,
                                Source::LogCallback);
    EXPECT_EQ(reports().back()["type"], "Custom");
}

TEST_F(CrashAgent, EachLoggedMessageIsReportedOnceFromWhereverItIsLogged) {
    install();
    BuglyAgent::Init("app-1", false);
    BuglyAgent::Init("app-1", false);  // handlers are registered once
    engine::Debug::LogWarning("just a warning");
    engine::Debug::Log("just a line");
    engine::Debug::LogError("main thread error");
    std::thread([] { engine::Debug::LogError("worker error"); }).join();
    engine::Debug::LogException(std::make_exception_ptr(std::out_of_range("index 7")));
    engine::Debug::LogException(std::make_exception_ptr(std::invalid_argument("BadFishException: no hp")));
    ROZazuvi::DIDid::Exception("through the logger");

    auto r = reports();
    ASSERT_EQ(r.size(), 5u) << json(r).dump(1);
    EXPECT_EQ(r[0]["type"], "EngineLogError");
    EXPECT_EQ(r[0]["reason"], "main thread error");
    EXPECT_EQ(r[1]["reason"], "worker error");
    EXPECT_EQ(r[2]["type"], "EngineLogException");
    EXPECT_EQ(r[2]["reason"], "std.out_of_range: index 7");
    EXPECT_EQ(r[2]["stack"], std::string(engine::Debug::kLogExceptionFrame) + "\n");
    EXPECT_EQ(r[3]["type"], "std.invalid_argument");
    EXPECT_EQ(r[3]["reason"], "BadFishException: no hp");
    EXPECT_EQ(r[4]["type"], "EngineLogException");
    EXPECT_NE(r[4]["reason"].get<std::string>().find("through the logger"), std::string::npos);

    auto init = calls("initBugly");
    ASSERT_EQ(init.size(), 2u);
    EXPECT_EQ(init[0]["appId"], "app-1");
    EXPECT_EQ(init[0]["debugMode"], false);

    BuglyAgent::SetUserId("u-9");
    EXPECT_EQ(calls("setBuglyUserId").back()["userId"], "u-9");
}

TEST_F(CrashAgent, OnlyTheBaseExceptionTypeIsTakenWhenUnhandled) {
    install();
    engine::LogCapture log;
    BuglyAgent::Init("app-1", true);
    engine::raiseUnhandledException(std::make_exception_ptr(std::runtime_error("derived")));
    engine::raiseUnhandledException(std::make_exception_ptr(42));
    EXPECT_FALSE(log.contains("OnUnhandledException:"));
    // A failed task that nobody awaits, and an exception escaping a worker, reach the handler.
    engine::reportUnhandledTaskError(std::make_exception_ptr(std::exception()));
    EXPECT_EQ(
        log.count(engine::LogSeverity::Plain, "OnUnhandledException:Unhandled Exception: std::exception"),
        1u);
    std::atomic<bool> ran{false};
    engine::ThreadPool::shared().post([&] {
        ran = true;
        throw std::exception();
    });
    for (int i = 0; i < 500 && log.count(engine::LogSeverity::Plain, "OnUnhandledException:") < 2; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(ran);
    EXPECT_EQ(log.count(engine::LogSeverity::Plain, "OnUnhandledException:"), 2u);
    // Its text names no exception type with a colon: the main-thread source reports nothing. The
    // task failure's error line is reported as a logged error.
    auto r = reports();
    ASSERT_EQ(r.size(), 1u) << json(r).dump(1);
    EXPECT_EQ(r[0]["type"], "EngineLogError");
    EXPECT_NE(r[0]["reason"].get<std::string>().find("forgotten task: std::exception"), std::string::npos);
}

TEST_F(CrashAgent, AScriptErrorIsReportedWithItsTracebackAsFrames) {
    install();
    BuglyAgent::Init("app-1", false);
    engine::lua::LuaState lua;
    lua.Start();
    std::exception_ptr failure;
    try {
        lua.DoString("local function hit(fish) return fish.hp end\nhit(nil)", "boss.lua");
    } catch (...) {
        failure = std::current_exception();
    }
    ASSERT_TRUE(failure);
    ROZazuvi::LuaScriptManager::ReportFailure(failure);
    auto r = reports();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["type"], "LuaScriptException");
    const std::string reason = r[0]["reason"], stack = r[0]["stack"];
    EXPECT_NE(reason.find("attempt to index"), std::string::npos) << reason;
    EXPECT_EQ(reason.find("stack traceback:"), std::string::npos) << reason;
    EXPECT_NE(stack.find("in local 'hit'"), std::string::npos) << stack;
    EXPECT_NE(stack.find('\n'), std::string::npos) << stack;
}

TEST_F(CrashAgent, AMissingActivityGivesOneErrorLine) {
    // No stand-ins: the player class is not there.
    engine::LogCapture log;
    BuglyAgent::HandleException(LogType::Error, {}, "boom", "", true, Source::LogCallbackThreaded);
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "[BuglyAgent] the player class is missing"), 1u);
    EXPECT_EQ(log.lines().size(), 1u);

    // An activity without the method: the failure is one line with the call's text.
    install();
    platform::AndroidBridge::findClass(platform::kPlayerActivityClass)
        ->setStaticField(platform::kCurrentActivityField,
                         std::make_shared<platform::JavaObject>(platform::kPlayerActivityClass));
    log.clear();
    BuglyAgent::ReportException(false, "T", "R", "S");
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "Bugly Exception fail ："), 1u);

    platform::AndroidBridge::findClass(platform::kPlayerActivityClass)
        ->setStaticField(platform::kCurrentActivityField, nullptr);
    log.clear();
    BuglyAgent::ReportException(false, "T", "R", "S");
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "[BuglyAgent] the current activity is missing"), 1u);

    // Starting and the user id are not guarded: without an activity they fail to the caller.
    EXPECT_THROW(BuglyAgent::Init("a", false), platform::BridgeException);
    EXPECT_THROW(BuglyAgent::SetUserId("u"), platform::BridgeException);
}

TEST_F(CrashAgent, HugeLinesAreParsedWithoutHarm) {
    install();
    const std::string big(4u << 20, 'x');
    BuglyAgent::HandleException(LogType::Error, {}, "Unhandled Exception: " + big, "", true,
                                Source::LogCallback);
    BuglyAgent::HandleException(LogType::Exception, {}, big + "Exception", "", true, Source::LogCallback);
    EXPECT_TRUE(reports().empty());  // neither has a type with a colon: left to the other handler
    BuglyAgent::HandleException(LogType::Exception, {}, "Big.Exception: " + big, "", true,
                                Source::LogCallback);
    auto r = reports();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["reason"].get<std::string>().size(), big.size());
}

TEST_F(CrashAgent, DebugLinesOnlyInDebugMode) {
    install();
    engine::LogCapture log;
    BuglyAgent::Init("a", false);
    BuglyAgent::DebugLog("Tag", "value {0}", 5);
    EXPECT_FALSE(log.contains("Tag:value 5"));
    BuglyAgent::Init("a", true);
    BuglyAgent::DebugLog("Tag", "value {0}", 5);
    BuglyAgent::DebugLog("Tag", "");
    EXPECT_EQ(log.count(engine::LogSeverity::Plain, "Tag:"), 1u);
    EXPECT_TRUE(log.contains("Tag:value 5"));
}

}  // namespace
}  // namespace sdktest
