#pragma once
// The rules that let names from the package server become file names and URL segments: shared by
// the client and the package tool, so that neither makes a name the other refuses.
#include <algorithm>
#include <cctype>
#include <filesystem>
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

// Where the relative path `name` (an archive entry, a file of the built-in file list) lands below
// `root`, a canonical folder: empty, with the reason in `why`, for an empty name, a backslash, NUL,
// an absolute name, a drive letter or a ".." segment, and for a path that links already on disk
// would lead outside the folder.
inline std::filesystem::path ContainedPath(const std::filesystem::path& root, std::string_view name,
                                           std::string& why) {
    namespace fs = std::filesystem;
    why.clear();
    if (name.empty())
        why = "empty name";
    else if (name.find('\\') != std::string_view::npos)
        why = "backslash";
    else if (name.find('\0') != std::string_view::npos)
        why = "NUL";
    else if (name.front() == '/')
        why = "absolute name";
    else if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        why = "drive letter";
    std::size_t start = 0;
    while (why.empty() && start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") why = "parent segment";
        start = end + 1;
    }
    if (!why.empty()) return {};
    const fs::path target = fs::weakly_canonical(root / fs::path(std::string(name)));
    auto [r, t] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    if (r != root.end() || t == target.end()) {
        why = "outside the target folder";
        return {};
    }
    return target;
}

}  // namespace ROZazuvi::PackageNames
