#include "engine/device/FileIO.h"

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <fstream>

namespace engine {

namespace fs = std::filesystem;

void writeFileAtomically(const std::string& path, std::string_view bytes) {
    // Unique per process and call, so concurrent writers of one file never share a temporary.
    static std::atomic<unsigned> counter{0};
    fs::path target(path);
    fs::path tmp = target;
    tmp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::ios_base::failure("Could not open " + tmp.string() + " for writing");
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            fs::remove(tmp, ec);
            throw std::ios_base::failure("Could not write " + path);
        }
    }
    std::error_code ec;
    fs::rename(tmp, target, ec);
    if (ec) {
        fs::remove(tmp, ec);
        throw fs::filesystem_error("Could not replace file", target, ec);
    }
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

}  // namespace engine
