/*
 * Sends messages through Debug::LogMessage, which writes to the sink by severity and then calls
 * the message handlers. The sink and the handler list each have a mutex, held only for short reads
 * and changes, so sinks and handlers run outside it. LogCapture builds on this by installing a
 * sink of its own and putting the previous one back when it ends.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "engine/async/Task.h"
#include "engine/core/Object.h"

namespace engine {

namespace {
using Sink = Debug::Sink;
std::mutex gSinkMutex;
Debug::Sink gSink;

// Ids start at 1 and both kinds of handler share the counter, so an id alone names the entry to
// remove. fn is shared so that a handler removed during a run stays alive until that run is done
// with it.
struct Handlers {
    std::mutex mutex;
    int next = 1;
    struct Entry {
        int id;
        bool threaded;
        std::shared_ptr<Debug::MessageHandler> fn;
    };
    std::vector<Entry> list;
};
Handlers& handlers() {
    static Handlers h;
    return h;
}
// Messages that handlers log themselves reach the sink only: a handler that logs cannot recurse.
thread_local int tInHandlers = 0;

void defaultWrite(LogSeverity s, std::string_view line) {
    FILE* out = s == LogSeverity::Plain ? stdout : stderr;
    std::fwrite(line.data(), 1, line.size(), out);
    if (line.empty() || line.back() != '\n') std::fputc('\n', out);
    std::fflush(out);
}
}  // namespace

const char* logTypeWord(LogType type) {
    switch (type) {
        case LogType::Error:
            return "Error";
        case LogType::Assert:
            return "Assert";
        case LogType::Warning:
            return "Warning";
        case LogType::Exception:
            return "Exception";
        default:
            return "Log";
    }
}

LogSeverity severityOf(LogType type) {
    switch (type) {
        case LogType::Error:
        case LogType::Assert:
        case LogType::Exception:
            return LogSeverity::Error;
        case LogType::Warning:
            return LogSeverity::Warning;
        default:
            return LogSeverity::Plain;
    }
}

namespace {
void writeSink(LogSeverity severity, std::string_view line) {
    // The sink is called as a copy outside the lock: one that logs or calls setSink would
    // otherwise lock a mutex its thread already holds.
    Sink sink;
    {
        std::lock_guard lock(gSinkMutex);
        sink = gSink;
    }
    if (sink)
        sink(severity, line);
    else
        defaultWrite(severity, line);
}

void notify(LogType type, std::string_view text, std::string_view stack) {
    if (tInHandlers > 0) return;
    std::vector<Handlers::Entry> run;
    {
        auto& h = handlers();
        std::lock_guard lock(h.mutex);
        if (h.list.empty()) return;
        run = h.list;
    }
    const bool main = isMainThread();
    ++tInHandlers;
    for (int pass = 0; pass < 2; ++pass) {
        for (auto& e : run) {
            // Pass 0 runs the threaded handlers and pass 1 the others, which are skipped off the
            // main thread. In pass 0 an entry with threaded false differs from true and so waits
            // for pass 1.
            if (e.threaded != (pass == 0) || (!e.threaded && !main)) continue;
            try {
                (*e.fn)(text, stack, type);
            } catch (...) {
                // Written to the sink alone, after which the loop goes on: a failing handler
                // neither silences the others nor skips the decrement below.
                writeSink(LogSeverity::Error,
                          "a log message handler failed: " + describeException(std::current_exception()));
            }
        }
    }
    --tInHandlers;
}

int addHandler(Debug::MessageHandler fn, bool threaded) {
    auto& h = handlers();
    std::lock_guard lock(h.mutex);
    int id = h.next++;
    h.list.push_back({id, threaded, std::make_shared<Debug::MessageHandler>(std::move(fn))});
    return id;
}
}  // namespace

void Debug::LogMessage(LogType type, std::string_view text, std::string_view stack) {
    writeSink(severityOf(type), text);
    notify(type, text, stack);
}

void Debug::write(LogSeverity severity, std::string_view line) {
    LogMessage(severity == LogSeverity::Plain     ? LogType::Log
               : severity == LogSeverity::Warning ? LogType::Warning
                                                  : LogType::Error,
               line);
}

void Debug::Log(std::string_view line) {
    LogMessage(LogType::Log, line);
}
void Debug::LogWarning(std::string_view line) {
    LogMessage(LogType::Warning, line);
}
void Debug::LogError(std::string_view line) {
    LogMessage(LogType::Error, line);
}
void Debug::LogAssertion(std::string_view line) {
    LogMessage(LogType::Assert, line);
}

void Debug::LogException(const std::exception_ptr& error) {
    if (!error) return;
    std::string text;
    try {
        // Rethrowing gives access to the object behind the pointer; a thrown value not derived
        // from std::exception ends in the second catch with a fixed text.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = fullTypeName(typeid(e)) + ": " + e.what();
    } catch (...) {
        text = "unknown exception";
    }
    LogMessage(LogType::Exception, text, std::string(kLogExceptionFrame) + "\n");
}

int Debug::addMessageHandler(MessageHandler handler) {
    return addHandler(std::move(handler), false);
}
int Debug::addThreadedMessageHandler(MessageHandler handler) {
    return addHandler(std::move(handler), true);
}
void Debug::removeMessageHandler(int id) {
    auto& h = handlers();
    std::lock_guard lock(h.mutex);
    std::erase_if(h.list, [id](const auto& e) { return e.id == id; });
}
std::size_t Debug::messageHandlerCount() {
    auto& h = handlers();
    std::lock_guard lock(h.mutex);
    return h.list.size();
}

// Logs with type Error, unlike Debug::LogException. Nothing may escape from here, since runGuarded
// calls it inside its catch block and its caller is to go on with the next hook.
void logException(std::string_view where, std::exception_ptr error) {
    try {
        Debug::LogError("Exception in " + std::string(where) + ": " + describeException(error));
    } catch (...) {
        // Out of memory while telling of a failure: nothing more can be told.
    }
}

void Debug::setSink(Sink sink) {
    std::lock_guard lock(gSinkMutex);
    gSink = std::move(sink);
}

// Held jointly by the LogCapture and the sink it installs. previous and echo are set before that
// sink goes in and stay unchanged, so only lines needs the mutex.
struct LogCapture::Impl {
    mutable std::mutex mutex;
    std::vector<Line> lines;
    Debug::Sink previous;
    bool echo;
};

// Captures nest: one started inside another saves the outer one's sink and puts it back at its
// end, so they have to end in the reverse order of their start.
LogCapture::LogCapture(bool echo) : impl_(std::make_shared<Impl>()) {
    impl_->echo = echo;
    {
        std::lock_guard lock(gSinkMutex);
        impl_->previous = gSink;
    }
    Debug::setSink([impl = impl_](LogSeverity s, std::string_view line) {
        {
            std::lock_guard lock(impl->mutex);
            impl->lines.push_back({s, std::string(line)});
        }
        if (impl->echo) {
            if (impl->previous)
                impl->previous(s, line);
            else
                defaultWrite(s, line);
        }
    });
}

LogCapture::~LogCapture() {
    Debug::setSink(impl_->previous);
}

std::vector<LogCapture::Line> LogCapture::lines() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lines;
}

std::vector<std::string> LogCapture::texts(LogSeverity severity) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<std::string> out;
    for (auto& l : impl_->lines)
        if (l.severity == severity) out.push_back(l.text);
    return out;
}

// The default empty fragment is found at position 0 of any text, so it counts all lines of the
// severity.
std::size_t LogCapture::count(LogSeverity severity, std::string_view fragment) const {
    std::lock_guard lock(impl_->mutex);
    std::size_t n = 0;
    for (auto& l : impl_->lines)
        if (l.severity == severity && l.text.find(fragment) != std::string::npos) ++n;
    return n;
}

bool LogCapture::contains(std::string_view fragment) const {
    std::lock_guard lock(impl_->mutex);
    for (auto& l : impl_->lines)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

void LogCapture::clear() {
    std::lock_guard lock(impl_->mutex);
    impl_->lines.clear();
}

}  // namespace engine
