#include "engine/proto/ProtobufLog.h"

#include <google/protobuf/stubs/logging.h>

#include <mutex>

#include "engine/core/Log.h"

namespace engine {

namespace {
namespace gp = google::protobuf;

// The lines of the innermost capture living on this thread.
thread_local std::vector<std::string>* tCaptured = nullptr;

// Called by libprotobuf on the thread that logs. Its messages often end in a space.
void onProtobufLine(gp::LogLevel level, const char*, int, const std::string& message) {
    const auto end = message.find_last_not_of(" \n");
    const std::string line = end == std::string::npos ? std::string() : message.substr(0, end + 1);
    if (tCaptured && level != gp::LOGLEVEL_FATAL) {
        tCaptured->push_back(line);
        return;
    }
    switch (level) {
        case gp::LOGLEVEL_INFO:
            Debug::Log("protobuf: " + line);
            break;
        case gp::LOGLEVEL_WARNING:
            Debug::LogWarning("protobuf: " + line);
            break;
        default:
            Debug::LogError("protobuf: " + line);
            break;
    }
}
}  // namespace

void routeProtobufLog() {
    static std::once_flag once;
    std::call_once(once, [] { gp::SetLogHandler(&onProtobufLine); });
}

ProtobufLogCapture::ProtobufLogCapture() : outer_(tCaptured) {
    routeProtobufLog();
    tCaptured = &lines_;
}

ProtobufLogCapture::~ProtobufLogCapture() {
    tCaptured = outer_;
}

std::string ProtobufLogCapture::text() const {
    std::string out;
    for (const auto& line : lines_) out += (out.empty() ? "" : "; ") + line;
    return out;
}

}  // namespace engine
