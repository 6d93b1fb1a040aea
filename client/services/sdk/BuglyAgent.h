#pragma once
// The crash-reporting agent: listens to the engine's log messages and to unhandled exceptions, picks
// the ones worth reporting, parses the exception type, reason and stack out of the text (Lua error
// tracebacks included) and hands each report to the player's activity, which passes it to the
// crash-reporting SDK. The handlers may run on any thread; a report keeps its state in locals.
#include <exception>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "utility/strings/Format.h"

namespace ROZazuvi {

class BuglyAgent {
public:
    // Where a report comes from.
    enum class CSReportType : int { InterfaceReport = 0, LogCallback = 1, LogCallbackThreaded = 2 };

    // The prefix of generated type names ("EngineLogError").
    static constexpr const char* kEnginePrefix = "Engine";

    // Keeps the debug switch, registers the handlers (once) and starts the SDK through the activity.
    // Failures reach the caller.
    static void Init(const std::string& appId, bool debugMode);
    static void SetUserId(const std::string& userId);
    // "{tag}:{text}" to the plain log when the debug switch is on and the format is not empty.
    template <class... A>
    static void DebugLog(const std::string& tag, const std::string& format, const A&... args) {
        if (!debugMode() || format.empty()) return;
        writeDebugLine(tag, RAZoro::Orbit::Tools::Strings::Format(format, args...));
    }

    // Severity rank of a log type: Exception 1, Error 2, Assert 3, Warning 4, Log 5, anything else 6.
    static int valueOf(engine::LogType type);
    static bool IsEnableAutoReport(engine::LogType logLevel);

    // One message through the filter and the parser; public for the engine's handlers and the tests.
    static void HandleException(engine::LogType logLevel, std::string_view name, std::string_view message,
                                std::string_view stackTrace, bool uncaught, CSReportType rType);
    // The handler of the unhandled-exception event.
    static void OnUnhandledException(const std::exception_ptr& error);
    static void ReportException(bool uncaught, const std::string& type, const std::string& reason,
                                const std::string& stackTrace);

    static bool debugMode();
    // Unsubscribes the handlers: the client that started the agent is gone.
    static void Unregister();

private:
    static void RegisterExceptionHandler();
    static void writeDebugLine(const std::string& tag, const std::string& text);
};

}  // namespace ROZazuvi
