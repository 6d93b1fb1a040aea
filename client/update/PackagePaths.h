#pragma once
// Names and paths that come from outside (the package server, the built-in file list) and become
// file names, relative paths and address segments of the updater.
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ROZazuvi {

// One name that can stand as a file name and an address segment: not empty, not "." or "..", and
// without "/", "\", ":" or control characters.
bool IsSafePathSegment(std::string_view name);
// A relative path that stays inside the folder it is joined to: segments separated by "/", each a
// safe segment (no absolute path, drive letter, "..", backslash or NUL).
bool IsContainedRelativePath(std::string_view path);
// DADav::MAIN_URL + "/" + the segments, each percent-encoded; empty when a segment is not safe.
std::string PackageServerUrl(std::initializer_list<std::string> segments);
// The built-in file list "fls": package name -> relative paths. Throws JsonFormatError for a text
// that is not such an object.
std::map<std::string, std::vector<std::string>> ParseFileList(std::string_view text);

}  // namespace ROZazuvi
