#include "engine/core/Log.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "engine/async/Task.h"
#include "engine/core/LogMessages.h"

namespace engine {

namespace {
std::mutex gSinkMutex;
Debug::Sink gSink;

void defaultWrite(LogSeverity s, std::string_view line) {
    FILE* out = s == LogSeverity::Plain ? stdout : stderr;
    std::fwrite(line.data(), 1, line.size(), out);
    if (line.empty() || line.back() != '\n') std::fputc('\n', out);
    std::fflush(out);
}
}  // namespace

void Debug::write(LogSeverity severity, std::string_view line) {
    Sink sink;
    {
        std::lock_guard lock(gSinkMutex);
        sink = gSink;
    }
    if (sink)
        sink(severity, line);
    else
        defaultWrite(severity, line);
    LogMessages::raise(severity, line);
}

void Debug::Log(std::string_view line) {
    write(LogSeverity::Plain, line);
}
void Debug::LogWarning(std::string_view line) {
    write(LogSeverity::Warning, line);
}
void Debug::LogError(std::string_view line) {
    write(LogSeverity::Error, line);
}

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

struct LogCapture::Impl {
    mutable std::mutex mutex;
    std::vector<Line> lines;
    Debug::Sink previous;
    bool echo;
};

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
