#pragma once
// Where the resource layer finds its files: the game data first (what the hot update wrote), then a
// folder of the packed files. Packed paths (the package form of the content folder) are turned
// into local files here, so every reader below opens plain paths.
#include <string>

namespace ROZazuvi::ResourcePaths {

// The local file for a path; a packed path becomes the file it names.
std::string LocalFile(const std::string& path);
bool Exists(const std::string& path);
// Game data + relative when that file exists, else fallbackRoot + relative (as a local file).
std::string GameDataOr(const std::string& relative, const std::string& fallbackRoot);

}  // namespace ROZazuvi::ResourcePaths
