/*
 * Checks names that come from outside before they become paths or addresses, and reads the
 * built-in file list. The single-segment check is the base: the relative-path check applies it
 * between slashes, and the address builder applies it before encoding each segment.
 */
#include "client/update/PackagePaths.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "client/update/DADav.h"
#include "client/update/PackageInfo.h"

namespace ROZazuvi {

bool IsSafePathSegment(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The unsigned type matters: as signed chars, the bytes of UTF-8 text beyond ASCII would be
    // negative and fail as control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':') return false;
    return true;
}

bool IsContainedRelativePath(std::string_view path) {
    if (path.empty()) return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        const std::string_view piece =
            path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
        // Empty pieces fail too, which refuses "/a", "a//b" and "a/".
        if (!IsSafePathSegment(piece)) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

std::string PackageServerUrl(std::initializer_list<std::string> segments) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = DADav::MAIN_URL;
    for (const std::string& s : segments) {
        // One bad segment drops the whole address, so callers must test for an empty result.
        if (!IsSafePathSegment(s)) return {};
        url += '/';
        for (unsigned char c : s) {
            if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
                url += static_cast<char>(c);
            } else {
                // A space becomes %20, and a percent sign becomes %25, so text that is already
                // encoded gets encoded again.
                url += '%';
                url += hex[c >> 4];
                url += hex[c & 15];
            }
        }
    }
    return url;
}

std::map<std::string, std::vector<std::string>> ParseFileList(std::string_view text) {
    const auto doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) throw JsonFormatError("fls is not a JSON object");
    std::map<std::string, std::vector<std::string>> out;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (!it->is_array()) throw JsonFormatError("fls: the files of " + it.key() + " are not an array");
        auto& paths = out[it.key()];
        for (const auto& p : *it) {
            // One path that is not a text, null included, fails the whole list; no partial map is
            // returned.
            if (!p.is_string()) throw JsonFormatError("fls: a path of " + it.key() + " is not a text");
            paths.push_back(p.get<std::string>());
        }
    }
    return out;
}

}  // namespace ROZazuvi
