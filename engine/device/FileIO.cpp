#include "engine/device/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "engine/device/Application.h"
#include "utility/systems/AtomicFile.h"

namespace engine {

namespace fs = std::filesystem;

void writeFileAtomically(const std::string& path, std::string_view bytes) {
    RAZoro::Orbit::Tools::Systems::WriteFileAtomically(path, bytes);
}

bool tryWriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
    try {
        writeFileAtomically(path, bytes);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

bool readFile(const std::string& path, std::string& out, std::size_t maxBytes, std::string& error) {
    const std::string packed = StreamingAssets::resolve(path);
    const fs::path file = packed.empty() ? fs::path(path) : fs::path(packed);
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(file, ec)) {
        error = "no such file";
        return false;
    }
    const auto size = fs::file_size(file, ec);
    if (ec) {
        error = "cannot be read";
        return false;
    }
    if (size > maxBytes) {
        error = "is larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        error = "cannot be read";
        return false;
    }
    if (bytes.size() > maxBytes) {
        error = "is larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    out = std::move(bytes);
    return true;
}

}  // namespace engine
