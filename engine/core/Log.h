#pragma once
// The engine's log. Every message has a type and a stack text; it goes to the sink by its severity
// (by default plain lines to stdout, warnings and errors to stderr; tests install a capture) and to
// the message handlers. Thread-safe.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogSeverity { Plain, Warning, Error };

// The message types, numbered as the engine numbers them.
enum class LogType : int { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };
// "Error", "Assert", "Warning", "Log", "Exception"; "Log" for any other value.
const char* logTypeWord(LogType type);
LogSeverity severityOf(LogType type);

class Debug {
public:
    static void Log(std::string_view line);
    static void LogWarning(std::string_view line);
    static void LogError(std::string_view line);
    static void LogAssertion(std::string_view line);
    // An exception object logged explicitly: "<type name>: <message>" of type Exception, with the
    // frame kLogExceptionFrame in its stack text.
    static void LogException(const std::exception_ptr& error);
    static constexpr const char* kLogExceptionFrame = "engine.Debug:LogException(std.exception_ptr)";
    // Plain, warning and error lines as the types Log, Warning and Error.
    static void write(LogSeverity severity, std::string_view line);
    static void LogMessage(LogType type, std::string_view text, std::string_view stack = {});

    // Receives a message: its text, its stack text and its type.
    using MessageHandler = std::function<void(std::string_view text, std::string_view stack, LogType type)>;
    // Messages logged on the main thread, there.
    static int addMessageHandler(MessageHandler handler);
    // Every message, on the thread that logged it (before the main-thread handlers of that message).
    static int addThreadedMessageHandler(MessageHandler handler);
    static void removeMessageHandler(int id);
    static std::size_t messageHandlerCount();

    using Sink = std::function<void(LogSeverity, std::string_view)>;
    // Replaces the output; an empty sink restores the default. Thread-safe.
    static void setSink(Sink sink);
};

// Logs what a hook let out as an error line "Exception in <where>: <cause>" (a script error's cause
// carries its traceback).
void logException(std::string_view where, std::exception_ptr error);

// Runs one hook the engine calls out to (a lifecycle hook, an event handler, queued work): a failure
// is logged and the caller goes on with the next. False when it failed.
template <class F>
bool runGuarded(std::string_view where, F&& fn) {
    try {
        fn();
        return true;
    } catch (...) {
        logException(where, std::current_exception());
        return false;
    }
}

// Collects every line written while it lives (and still passes them on when asked to echo).
class LogCapture {
public:
    explicit LogCapture(bool echo = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        LogSeverity severity;
        std::string text;
    };
    std::vector<Line> lines() const;
    std::vector<std::string> texts(LogSeverity severity) const;
    // Number of lines of this severity that contain the fragment.
    std::size_t count(LogSeverity severity, std::string_view fragment = {}) const;
    bool contains(std::string_view fragment) const;
    void clear();

private:
    struct Impl;
    // Shared with the sink: a line written on another thread while the capture ends finds it alive.
    std::shared_ptr<Impl> impl_;
};

}  // namespace engine
