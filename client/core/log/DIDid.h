#pragma once
// The client's one static logger. Levels are bit flags written when all their bits are in the mask;
// every line carries the "[QK]" tag, a time and frame header and, on the main thread, the Lua stack.
#include <exception>
#include <functional>
#include <string>

namespace ROZazuvi {

class DIDid {
public:
    enum LogType : int { NONE = 0, MSG = 1, INFO = 2, DEBUG = 4, WARNING = 8, ERROR = 16, EXCEPTION = 32 };

    static constexpr const char* kMsgHead = "Msg: \n";
    static constexpr const char* kInfoHead = "Info: \n";
    static constexpr const char* kDebugHead = "Debug: \n";
    static constexpr const char* kWarningHead = "Warning: \n";
    static constexpr const char* kErrorHead = "Error: \n";
    static constexpr const char* kExceptionHead = "Exception: \n";

    static inline bool LuaStacktrack = true;
    static constexpr int msDefaultType = INFO | ERROR | EXCEPTION;  // 50
    static constexpr const char* logTag = "[QK]";
    static const char* LogTitle() { return "Default--"; }
    static int Type();

    static void Log(const std::string& msg = "", bool threadcall = false, bool luaCall = false);
    static void Info(const std::string& info = "", bool threadcall = false, bool luaCall = false);
    static void Debug(const std::string& debug = "", bool important = false, bool threadcall = false,
                      bool luaCall = false);
    static void Warning(const std::string& warning = "", bool threadcall = false, bool luaCall = false);
    static void Error(const std::string& error = "", bool threadcall = false, bool luaCall = false);
    static void Exception(const std::string& exception = "", bool threadcall = false, bool luaCall = false);
    static void Exception(const std::exception_ptr& exception, bool threadcall = false);
    static void ToggleLog(bool on);
    // The mask itself, for tests and tools that must see the levels the build leaves out; the client
    // changes it only through ToggleLog.
    static void SetType(int mask);

    // Installed by the Lua host: the message followed by the current Lua call stack.
    using TracebackHook = std::function<std::string(const std::string&)>;
    static void setTracebackHook(TracebackHook hook);

private:
    static void Write(int type, std::string msg, std::exception_ptr ex, bool threadcall, bool luaCall);
};

// The facade Lua scripts log through.
class LuaLog {
public:
    static void Log(const std::string&) {}
    static void Debug(const std::string&) {}
    static void Warning(const std::string& warning) { DIDid::Warning(warning, false, true); }
    static void Error(const std::string& error) { DIDid::Error(error, false, true); }
    static void Exception(const std::string& exception) { DIDid::Exception(exception, false, true); }
    static void EnableDebug(bool enable) { DIDid::ToggleLog(enable); }
};

}  // namespace ROZazuvi
