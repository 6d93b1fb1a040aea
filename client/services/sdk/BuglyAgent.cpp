/*
 * Turns engine log messages and unhandled exceptions into crash reports and sends them to Java
 * through the player's activity. Init registers the handlers and then starts the SDK; from there
 * each message goes through HandleException, which filters by severity, parses the text and passes
 * type, reason and stack to ReportException. The main and the threaded log handler feed the same
 * parser with different source marks, and the parser uses the mark to let one of the two report a
 * given non-empty text. The registration record and the debug switch are the state shared between
 * threads; Unregister undoes the registration.
 */
#include "client/services/sdk/BuglyAgent.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <typeinfo>

#include "engine/async/Task.h"
#include "engine/core/Object.h"
#include "platform/AndroidBridge.h"

namespace ROZazuvi {

namespace {
using engine::LogType;

// Atomic because Init writes it while handlers on other threads may read it through DebugLog.
std::atomic<bool> gDebugMode{false};
// The least severe type still reported; nothing changes it.
constexpr LogType kAutoReportLogLevel = LogType::Error;

// The ids returned by the engine, which Unregister needs to remove the handlers. They mean
// something only while registered is true, and the mutex guards all four values.
struct Registration {
    std::mutex mutex;
    bool registered = false;
    int main = 0, threaded = 0, unhandled = 0;
};
Registration& registration() {
    static Registration r;
    return r;
}

// One regular expression, compiled once; matching is safe from any thread (each match has its own
// match data).
class Pattern {
public:
    explicit Pattern(const char* expression) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // DOTALL lets the final .* run over line breaks, so a message of several lines is captured
        // whole. MATCH_INVALID_UTF keeps a log line with broken UTF-8 from turning into a matching
        // error.
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression), PCRE2_ZERO_TERMINATED,
                              PCRE2_DOTALL | PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
        // A throw here leaves the function-local static unset, so the next call to its accessor
        // compiles again.
        if (!code_) throw std::logic_error(std::string("bad pattern ") + expression);
    }
    ~Pattern() { pcre2_code_free(code_); }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // Borrows the subject text and the compiled code: the text given to match() must outlive the
    // Match, and so must the Pattern, which holds here because both patterns are statics.
    struct Match {
        std::string_view subject;
        std::shared_ptr<pcre2_match_data> data;
        const pcre2_code* code;
        std::string_view group(const char* name) const {
            // Groups lie in the vector as start and end pairs: group 1 is v[2] to v[3]. An unknown
            // name and a group that took no part both read as empty text.
            int n = pcre2_substring_number_from_name(code, reinterpret_cast<PCRE2_SPTR>(name));
            if (n < 0) return {};
            PCRE2_SIZE* v = pcre2_get_ovector_pointer(data.get());
            if (v[2 * n] == PCRE2_UNSET) return {};
            return subject.substr(v[2 * n], v[2 * n + 1] - v[2 * n]);
        }
    };
    // No match: empty. A matching failure (a limit reached) throws.
    std::optional<Match> match(std::string_view subject) const {
        std::shared_ptr<pcre2_match_data> data(pcre2_match_data_create_from_pattern(code_, nullptr),
                                               pcre2_match_data_free);
        if (!data) throw std::bad_alloc();
        // Anchored at the start of the subject, so text further inside a message cannot pass for
        // its exception type.
        int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                             PCRE2_ANCHORED, data.get(), nullptr);
        if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
        if (rc < 0) throw std::runtime_error("pattern matching failed (" + std::to_string(rc) + ")");
        return Match{subject, std::move(data), code_};
    }

private:
    pcre2_code* code_ = nullptr;
};

const Pattern& unhandledPattern() {
    static const Pattern p(R"(^Unhandled\s+Exception:\s*(?<exceptionName>\S+):\s*(?<exceptionDetail>.*))");
    return p;
}
const Pattern& exceptionPattern() {
    static const Pattern p(R"(^(?<errorType>\S+):\s*(?<errorMessage>.*))");
    return p;
}

// A fixed ASCII set, independent of the locale and defined for negative char values, which
// std::isspace is not.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
std::string trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return std::string(s);
}
// One pass from left to right; inserted text is not searched again. The searched text must not be
// empty, because the position would then never advance and the loop would not end.
std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(s.size());
    std::size_t at = 0;
    for (std::size_t pos; (pos = s.find(from, at)) != std::string::npos; at = pos + from.size()) {
        out.append(s, at, pos - at);
        out.append(to);
    }
    out.append(s, at, std::string::npos);
    return out;
}
// Found at a position after the first character.
bool foundAfterFirst(std::size_t pos) {
    // A marker at position 0 has nothing in front of it and would leave the reason empty, so it
    // counts as not found.
    return pos != std::string::npos && pos > 0;
}

constexpr std::string_view kTracebackMarker = "stack traceback:";
}  // namespace

// A lower rank is more severe. Assert ranks below Error here, so the reporting threshold of Error
// leaves asserts out.
int BuglyAgent::valueOf(LogType type) {
    switch (type) {
        case LogType::Exception:
            return 1;
        case LogType::Error:
            return 2;
        case LogType::Assert:
            return 3;
        case LogType::Warning:
            return 4;
        case LogType::Log:
            return 5;
    }
    return 6;
}

// With the threshold at Error (2), Exception (1) and Error (2) pass, while Assert (3), Warning
// (4), Log (5) and unknown types (6) do not.
bool BuglyAgent::IsEnableAutoReport(LogType logLevel) {
    return valueOf(logLevel) <= valueOf(kAutoReportLogLevel);
}

bool BuglyAgent::debugMode() {
    // Relaxed order is enough: the switch publishes no other data.
    return gDebugMode.load(std::memory_order_relaxed);
}

void BuglyAgent::writeDebugLine(const std::string& tag, const std::string& text) {
    engine::Debug::Log(tag + ":" + text);
}

namespace {
// The running activity; raises when there is none (a null handle is a failure, not a crash).
platform::JavaObjectPtr activity() {
    auto a = platform::currentActivity();
    if (!a) throw platform::BridgeException("java.lang.NullPointerException: no current activity");
    return a;
}
}  // namespace

void BuglyAgent::Init(const std::string& appId, bool debugMode) {
    // Set before the handlers exist, so a message arriving during registration already sees the
    // right switch.
    gDebugMode = debugMode;
    RegisterExceptionHandler();
    // Raises when there is no activity; the handlers registered above then stay in place until
    // Unregister.
    activity()->Call("initBugly", appId, debugMode);
}

void BuglyAgent::SetUserId(const std::string& userId) {
    activity()->Call("setBuglyUserId", userId);
}

void BuglyAgent::RegisterExceptionHandler() {
    try {
        auto& r = registration();
        // Held over the whole registration, so two callers cannot both find the flag unset and
        // subscribe twice.
        std::lock_guard lock(r.mutex);
        if (r.registered) return;
        // The patterns are compiled here, not on the first report.
        unhandledPattern();
        exceptionPattern();
        r.main =
            engine::Debug::addMessageHandler([](std::string_view text, std::string_view stack, LogType type) {
                // Passing true for uncaught is what switches on the severity filter in
                // HandleException.
                HandleException(type, {}, text, stack, true, CSReportType::LogCallback);
            });
        r.threaded = engine::Debug::addThreadedMessageHandler(
            [](std::string_view text, std::string_view stack, LogType type) {
                HandleException(type, {}, text, stack, true, CSReportType::LogCallbackThreaded);
            });
        r.unhandled = engine::subscribeUnhandledException(&BuglyAgent::OnUnhandledException);
        r.registered = true;
    } catch (...) {
        // The lock is already released here, because its scope ended with the try block. The
        // failure stops at this log line, so Init still goes on to start the SDK.
        engine::Debug::LogError("[BuglyAgent] RegisterExceptionHandler failed: " +
                                engine::describeException(std::current_exception()));
    }
}

void BuglyAgent::Unregister() {
    auto& r = registration();
    std::lock_guard lock(r.mutex);
    if (!r.registered) return;
    engine::Debug::removeMessageHandler(r.main);
    engine::Debug::removeMessageHandler(r.threaded);
    engine::unsubscribeUnhandledException(r.unhandled);
    // Clearing the flag allows a later Init to register again.
    r.registered = false;
}

void BuglyAgent::OnUnhandledException(const std::exception_ptr& error) {
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // Only the base exception type itself; derived types are skipped.
        if (typeid(e) != typeid(std::exception)) return;
        std::string what = e.what();
        DebugLog("OnUnhandledException", "Unhandled Exception: {0}", what);
        HandleException(LogType::Exception, engine::fullTypeName(typeid(e)), what, {}, true,
                        CSReportType::LogCallback);
    } catch (...) {
#ifndef NDEBUG
        engine::Debug::Log("[BuglyAgent] an uncaught exception of unknown type was not reported");
#endif
    }
}

// Reports a message in three steps: filter by severity, parse by form, then fill the gaps with
// defaults. Texts that parse as unhandled errors go out from the main handler, unparsed ones from
// the threaded handler, and logged exceptions from one or the other depending on their stack.
// InterfaceReport is not held back by any of these source checks.
void BuglyAgent::HandleException(LogType logLevel, std::string_view name, std::string_view message,
                                 std::string_view stackTrace, bool uncaught, CSReportType rType) {
    // Checked before anything else: this runs on every log line.
    if (uncaught && !IsEnableAutoReport(logLevel)) return;

    std::string reason;
    std::string errorType;
    std::string stack(stackTrace);
    try {
        if (!message.empty()) {
            bool parsed = false;
            if (logLevel == LogType::Error && message.starts_with("Unhandled Exception:")) {
                if (auto m = unhandledPattern().match(message)) {
                    if (rType == CSReportType::LogCallbackThreaded) return;
                    errorType = trim(m->group("exceptionName"));
                    std::size_t dot = errorType.rfind('.');
                    // "System.IO.IOException" becomes "IOException". A name ending in a dot
                    // becomes empty and falls back to the generated type below.
                    if (dot != std::string::npos && dot > 0) errorType = errorType.substr(dot + 1);
                    std::string detail = trim(m->group("exceptionDetail"));
                    std::size_t at = detail.find(" at ");
                    if (foundAfterFirst(at)) {
                        reason = detail.substr(0, at);
                        // Example: "Bad state at A.Run () at B.Go ()" gives the reason "Bad state"
                        // and, after the replacements, the stack lines "A.Run ()" and "B.Go ()".
                        // Skipping 3 of the marker's 4 characters leaves a leading space, which
                        // trim removes.
                        std::string rest = detail.substr(at + 3);
                        rest = replaceAll(std::move(rest), " at ", "\n");
                        rest = replaceAll(std::move(rest), "in <filename unknown>:0", "");
                        rest = replaceAll(std::move(rest), "[0x00000]", "");
                        stack += "\n" + trim(rest);
                    } else {
                        reason = detail;
                    }
                    std::size_t marker = detail.find(kTracebackMarker);
                    // Runs after the split at " at " and overrides its reason: for a Lua error the
                    // text before the traceback marker is the message. Frames are broken into
                    // lines before each " [".
                    if (errorType == "LuaScriptException" && detail.find(".lua") != std::string::npos &&
                        foundAfterFirst(marker)) {
                        reason = detail.substr(0, marker);
                        std::string frames = detail.substr(marker + kTracebackMarker.size());
                        stack += "\n" + trim(replaceAll(std::move(frames), " [", " \n["));
                    }
                    parsed = true;
                }
            } else if (logLevel == LogType::Exception &&
                       message.find("Exception") != std::string_view::npos) {
                if (auto m = exceptionPattern().match(message)) {
                    const bool explicitLog =
                        stack.find(engine::Debug::kLogExceptionFrame) != std::string::npos;
                    // The frame marks an exception that was logged on purpose: that one is left to
                    // the threaded handler. Without the frame the main handler reports it.
                    if (explicitLog ? rType == CSReportType::LogCallback
                                    : rType == CSReportType::LogCallbackThreaded)
                        return;
                    errorType = trim(m->group("errorType"));
                    reason = trim(m->group("errorMessage"));
                    parsed = true;
                }
            }
            if (!parsed) {
                if (rType == CSReportType::LogCallback) return;
                reason = std::string(message);
            }
        }
    } catch (...) {
        // A failure while parsing ends the parsing: the report goes out with what was found.
    }

    if (reason.empty()) reason = std::string(message);
    std::string type;
    if (!name.empty())
        type = std::string(name);
    else if (!errorType.empty())
        type = errorType;
    else {
        // Without a name or a parsed type, Error gives "EngineLogError" and Log gives "EngineLog",
        // not "EngineLogLog".
        const std::string word = engine::logTypeWord(logLevel);  // "Log" for Log and unknown types
        type = kEnginePrefix + (word == "Log" ? word : "Log" + word);
    }
    ReportException(false, type, reason, stack);
}

void BuglyAgent::ReportException(bool /*uncaught*/, const std::string& type, const std::string& reason,
                                 const std::string& stackTrace) {
    try {
        // Looks the activity up itself instead of calling activity(), so a missing class or
        // activity ends in a log line and a dropped report, not in an exception.
        auto player = platform::AndroidBridge::findClass(platform::kPlayerActivityClass);
        if (!player) {
            engine::Debug::LogError("[BuglyAgent] the player class is missing: the report is dropped");
            return;
        }
        auto activity = player->getStaticField(platform::kCurrentActivityField).asObject();
        if (!activity) {
            engine::Debug::LogError("[BuglyAgent] the current activity is missing: the report is dropped");
            return;
        }
        activity->Call("buglyReportError", type, reason, stackTrace);
    } catch (...) {
        // Describing or logging the failure can itself throw; the inner catch keeps that from
        // leaving this method.
        try {
            std::string message = engine::describeException(std::current_exception());
            engine::Debug::LogError("Bugly Exception fail ：" + message + "\nExceptionStackTrace：");
        } catch (...) {
        }
    }
}

}  // namespace ROZazuvi
