#pragma once
// libprotobuf writes its own lines (a parse that met invalid UTF-8, a descriptor it refused) to
// stderr. Here they go to the engine log instead, or to the caller that asked for them, so that
// a failure can say why.
#include <string>
#include <vector>

namespace engine {

// Installs the handler that sends libprotobuf's lines to the engine log (info as plain lines,
// warnings as warnings, errors as errors). Once per process; later calls do nothing.
void routeProtobufLog();

// While one lives, libprotobuf's lines written on this thread are kept here instead of logged, so
// that the caller can put them into its own error. Routes the log first.
class ProtobufLogCapture {
public:
    ProtobufLogCapture();
    ~ProtobufLogCapture();
    ProtobufLogCapture(const ProtobufLogCapture&) = delete;
    ProtobufLogCapture& operator=(const ProtobufLogCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    // The lines joined by "; ", or empty.
    std::string text() const;

private:
    std::vector<std::string> lines_;
    std::vector<std::string>* outer_;
};

}  // namespace engine
