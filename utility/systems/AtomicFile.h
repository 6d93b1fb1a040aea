#pragma once
// Replacing a stored file in one step: the bytes go to a temporary file beside it, which is then
// renamed over it, so a crash or a failure on the way leaves either the old or the new file, never
// half of one.
//
// The replaced file keeps its permission bits (a new file gets the usual ones the process's umask
// allows); a symbolic link stays a link and its target is replaced; the new bytes are flushed to
// disk before the rename and the folder after it, so a power cut cannot leave an empty file.
#include <string>
#include <string_view>

namespace RAZoro::Orbit::Tools::Systems {

// The streaming form: Write any number of times, then Commit. Destroyed without Commit (a failure
// on the way), the temporary file is removed and the old file stays. Errors are
// std::filesystem::filesystem_error; the folder must exist.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::string& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Write(std::string_view bytes);
    void Commit();

private:
    std::string target_;
    std::string tmp_;
    int fd_ = -1;
};

// The whole content at once.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace RAZoro::Orbit::Tools::Systems
