#pragma once
// What a stand-in was asked: a count per method and the arguments of the latest call of each.
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/AndroidBridge.h"

namespace platform {

class CallLog {
public:
    void record(const std::string& method, const JavaArgs& args) {
        std::lock_guard lock(mutex_);
        auto& e = calls_[method];
        ++e.count;
        e.last = args;
    }
    int count(const std::string& method) const {
        std::lock_guard lock(mutex_);
        auto it = calls_.find(method);
        return it == calls_.end() ? 0 : it->second.count;
    }
    std::optional<JavaArgs> last(const std::string& method) const {
        std::lock_guard lock(mutex_);
        auto it = calls_.find(method);
        if (it == calls_.end()) return std::nullopt;
        return it->second.last;
    }

private:
    struct Entry {
        int count = 0;
        JavaArgs last;
    };
    mutable std::mutex mutex_;
    std::map<std::string, Entry> calls_;
};

}  // namespace platform
