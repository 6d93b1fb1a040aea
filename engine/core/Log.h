#pragma once
// The engine's three log sinks. By default plain lines go to stdout and warnings/errors to stderr;
// tests install a capture.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogSeverity { Plain, Warning, Error };

class Debug {
public:
    static void Log(std::string_view line);
    static void LogWarning(std::string_view line);
    static void LogError(std::string_view line);
    static void write(LogSeverity severity, std::string_view line);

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
