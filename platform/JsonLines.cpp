#include "platform/JsonLines.h"

#include <filesystem>

#include "engine/core/Log.h"

namespace platform {

void JsonLinesFile::setPath(std::string path) {
    std::lock_guard lock(mutex_);
    if (out_.is_open()) out_.close();
    path_ = std::move(path);
    failed_ = false;
}

std::string JsonLinesFile::path() const {
    std::lock_guard lock(mutex_);
    return path_;
}

std::string JsonLinesFile::lineOf(const nlohmann::json& record) {
    return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void JsonLinesFile::append(const nlohmann::json& record) {
    std::string text = lineOf(record);
    bool tell = false;
    std::string path;
    {
        std::lock_guard lock(mutex_);
        if (path_.empty() || failed_) return;
        if (!out_.is_open()) {
            std::error_code ec;
            std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
            out_.open(path_, std::ios::binary | std::ios::app);
            if (!out_) {
                failed_ = tell = true;
                path = path_;
            }
        }
        if (!tell) {
            out_ << text << '\n';
            out_.flush();
        }
    }
    // Outside the lock: the error line may come back here through a log handler.
    if (tell) engine::Debug::LogError(what_ + ": cannot open " + path);
}

}  // namespace platform
