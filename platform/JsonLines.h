#pragma once
// A file that the stand-ins append JSON lines to, one whole line per record, flushed at once, so a
// run can be checked from outside while it goes on. The folder is made on the first record; a file
// that cannot be opened is told of once, not once per record. Thread-safe.
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace platform {

class JsonLinesFile {
public:
    explicit JsonLinesFile(std::string what) : what_(std::move(what)) {}
    // Empty: the records go nowhere.
    void setPath(std::string path);
    std::string path() const;
    void append(const nlohmann::json& record);
    // The text of a record as it is written (invalid UTF-8 replaced).
    static std::string lineOf(const nlohmann::json& record);

private:
    const std::string what_;
    mutable std::mutex mutex_;
    std::string path_;
    std::ofstream out_;
    bool failed_ = false;
};

}  // namespace platform
