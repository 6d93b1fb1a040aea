#pragma once
// The tolerant reading of the SDK's JSON texts: members are read as texts whatever their JSON type
// (numbers and booleans by their JSON spelling), a missing or null member reads as null. A text
// that is not a JSON object raises std::runtime_error.
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace zozad {

class JsonText {
public:
    explicit JsonText(const std::optional<std::string>& text) {
        if (text) doc_ = nlohmann::json::parse(*text, nullptr, false);
        if (!doc_.is_object())
            throw std::runtime_error("not a JSON object: " +
                                     (text ? text->substr(0, 200) : std::string("null")));
    }
    std::optional<std::string> member(const char* name) const {
        auto it = doc_.find(name);
        if (it == doc_.end() || it->is_null()) return std::nullopt;
        if (it->is_string()) return it->get<std::string>();
        return it->dump();
    }

private:
    nlohmann::json doc_;
};

}  // namespace zozad
