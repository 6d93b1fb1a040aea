#pragma once
// The rules that let names from the package server become file names and URL segments: shared by
// the client and the package tool, so that neither makes a name the other refuses.
#include <algorithm>
#include <string>
#include <string_view>

namespace ROZazuvi::PackageNames {

// [A-Za-z0-9_.-]+, and not "." or "..".
inline bool IsSafeName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '.' || c == '-';
    });
}

// The file-name part of a chain entry's name (after its last "/"); empty when it holds a backslash
// or "..", or is empty.
inline std::string FileNamePart(std::string_view name) {
    const auto slash = name.rfind('/');
    std::string file(slash == std::string_view::npos ? name : name.substr(slash + 1));
    if (file.empty() || file.find('\\') != std::string::npos || file.find("..") != std::string::npos)
        return {};
    return file;
}

// Unreserved characters stay, every other byte becomes %XX.
inline std::string PercentEncode(std::string_view segment) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : segment) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

}  // namespace ROZazuvi::PackageNames
