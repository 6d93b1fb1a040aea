#pragma once
// Replacing a stored file in one step: the engine's names of the utility's atomic writer
// (utility/systems/AtomicFile.h, which also has a streaming form).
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
