#pragma once
// Replacing a stored file in one step: the bytes go to a temporary file beside it, which is then
// renamed over it, so a crash leaves either the old or the new file, never half of one.
//
// The replaced file keeps its permission bits (a new file gets the usual ones the process's umask
// allows); a symbolic link stays a link and its target is replaced; the new bytes are flushed to
// disk before the rename and the folder after it, so a power cut cannot leave an empty file.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// Throws std::filesystem::filesystem_error; the folder must exist.
void writeFileAtomically(const std::string& path, std::string_view bytes);
// The same without exceptions: false with `error` set.
bool tryWriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error);

// Reads a whole file: a packed-file path of the content folder (either form StreamingAssets
// accepts) or a plain file path. A file larger than `maxBytes` is refused before anything is read.
// False with `error` set ("no such file", "cannot be read", "is larger than N bytes").
bool readFile(const std::string& path, std::string& out, std::size_t maxBytes, std::string& error);

}  // namespace engine
