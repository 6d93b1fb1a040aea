/*
 * Turns messages and exceptions into log lines for the engine's log. The public calls add the tag
 * and go through Write, which drops masked levels, adds head and time, and picks the main-thread
 * or the other form. Log and Info discard their text. The mask is atomic and the traceback hook is
 * guarded by a mutex, so both can be changed while other threads log.
 */
#include "client/core/log/DIDid.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>

#include "engine/async/Threading.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "utility/strings/Format.h"

namespace ROZazuvi {

namespace {
std::atomic<int> gType{DIDid::msDefaultType};

// The logger's static initialisation runs on the thread that loads the program, the main thread:
// it names that thread "Main" when it has no name yet. The main-thread form of a line is the form
// of the thread of that name.
[[maybe_unused]] const bool gMainNamed = [] {
    if (engine::threadName().empty()) engine::setThreadName("Main");
    return true;
}();
bool onMainThread() {
    return engine::threadName() == "Main";
}
std::mutex gHookMutex;
DIDid::TracebackHook gTraceback;

std::string headByType(int type) {
    std::string head = DIDid::LogTitle();
    switch (type) {
        case DIDid::MSG:
            return head + DIDid::kMsgHead;
        case DIDid::INFO:
            return head + DIDid::kInfoHead;
        case DIDid::DEBUG:
            return head + DIDid::kDebugHead;
        case DIDid::WARNING:
            return head + DIDid::kWarningHead;
        case DIDid::ERROR:
            return head + DIDid::kErrorHead;
        case DIDid::EXCEPTION:
            return head + DIDid::kExceptionHead;
        default:
            return head;
    }
}

std::string logTime() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    // The _r form fills the local tm instead of a buffer shared between threads, which matters
    // because lines are written from several threads.
    localtime_r(&t, &tm);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    // tm_mon counts from 0, hence the + 1: 7 ms past the second on 5 March gives [007ms][03/05].
    return RAZoro::Orbit::Tools::Strings::Format("[{0:D3}ms][{1:D2}/{2:D2}]", static_cast<int>(ms),
                                                 tm.tm_mon + 1, tm.tm_mday);
}

// Type and message of the innermost nested exception.
std::string exceptionInfo(std::exception_ptr ex) {
    if (!ex) return {};
    std::string text;
    std::exception_ptr cur = ex;
    while (cur) {
        std::exception_ptr next;
        try {
            std::rethrow_exception(cur);
        } catch (const std::exception& e) {
            text = engine::fullTypeName(typeid(e)) + ": " + e.what();
            try {
                // Throws only when e carries a nested exception, which then becomes the next
                // round's input and overwrites text. A thrown value not derived from
                // std::exception ends the walk.
                std::rethrow_if_nested(e);
            } catch (...) {
                next = std::current_exception();
            }
        } catch (...) {
            text = "unknown exception";
        }
        cur = next;
    }
    return text;
}
}  // namespace

int DIDid::Type() {
    return gType.load(std::memory_order_relaxed);
}

void DIDid::ToggleLog(bool on) {
    // Switching on restores the default mask, not one set earlier through SetType.
    gType = on ? msDefaultType : 0;
}

void DIDid::SetType(int mask) {
    gType = mask;
}

void DIDid::setTracebackHook(TracebackHook hook) {
    std::lock_guard lock(gHookMutex);
    gTraceback = std::move(hook);
}

void DIDid::Log(const std::string&, bool, bool) {}
void DIDid::Info(const std::string&, bool, bool) {}

void DIDid::Debug(const std::string& debug, bool important, bool threadcall, bool luaCall) {
    // Important debug text is written as WARNING, so the WARNING bit decides whether it appears,
    // not the DEBUG bit.
    if (important) Write(WARNING, logTag + debug, nullptr, threadcall, luaCall);
}
void DIDid::Warning(const std::string& warning, bool threadcall, bool luaCall) {
    Write(WARNING, logTag + warning, nullptr, threadcall, luaCall);
}
void DIDid::Error(const std::string& error, bool threadcall, bool luaCall) {
    Write(ERROR, logTag + error, nullptr, threadcall, luaCall);
}
void DIDid::Exception(const std::string& exception, bool threadcall, bool luaCall) {
    Write(EXCEPTION, logTag + exception, nullptr, threadcall, luaCall);
}
void DIDid::Exception(const std::exception_ptr& exception, bool threadcall) {
    Write(EXCEPTION, logTag, exception, threadcall, false);
}

void DIDid::Write(int type, std::string msg, std::exception_ptr ex, bool threadcall, bool luaCall) {
    // Passes only if no bit of type is missing from the mask. With the default 50, ERROR (16)
    // leaves 0 and goes on, while WARNING (8) leaves 8 and returns before any formatting.
    if ((type & ~Type()) != 0) return;
    if (type == EXCEPTION) {
        // Plain text is wrapped in an exception so that both Exception overloads share
        // exceptionInfo, whose result replaces msg.
        if (!ex && !msg.empty()) ex = std::make_exception_ptr(std::runtime_error(msg));
        msg = exceptionInfo(ex);
    }
    std::string trace = headByType(type) + msg;
    std::string line;
    // luaCall wins over threadcall and over the thread's name.
    if (luaCall || (!threadcall && onMainThread())) {
        // Lines with an exception get no Lua stack.
        if (!ex && LuaStacktrack) {
            TracebackHook hook;
            {
                std::lock_guard lock(gHookMutex);
                // The hook is copied under the lock and called after it is released; a hook that
                // itself logs would otherwise lock the same mutex twice.
                hook = gTraceback;
            }
            if (hook) trace = hook(trace);
        }
        line = RAZoro::Orbit::Tools::Strings::Format("{0} <{1}> {2}{3}", logTime(),
                                                     engine::Time::frameCount(), trace, "\r\n");
    } else {
        line = RAZoro::Orbit::Tools::Strings::Format("{0} {1}{2}[not main thread]", logTime(), trace, "\r\n");
    }
    switch (type) {
        case MSG:
        case INFO:
        case DEBUG:
            engine::Debug::LogMessage(engine::LogType::Log, line);
            break;
        case WARNING:
            engine::Debug::LogMessage(engine::LogType::Warning, line);
            break;
        case ERROR:
            engine::Debug::LogMessage(engine::LogType::Error, line);
            break;
        case EXCEPTION:
            engine::Debug::LogMessage(engine::LogType::Exception, line);
            break;
        default:
            break;
    }
}

}  // namespace ROZazuvi
