#include "utility/systems/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

namespace RAZoro::Orbit::Tools::Systems {

namespace fs = std::filesystem;

namespace {

// As the kernel limits link chains.
constexpr int kMaxLinks = 40;

[[noreturn]] void fail(const std::string& what, const fs::path& p, int error) {
    throw fs::filesystem_error(what, p, std::error_code(error, std::generic_category()));
}

// The file a path stands for: a symbolic link is followed (relative targets from the link's
// folder) to the file it names, which need not exist yet.
fs::path linkTarget(const fs::path& path) {
    fs::path at = path;
    for (int hops = 0;; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec))) return at;
        if (hops == kMaxLinks) fail("Could not replace file", path, ELOOP);
        fs::path next = fs::read_symlink(at, ec);
        if (ec) throw fs::filesystem_error("Could not replace file", path, ec);
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
}

void syncFolder(const fs::path& folder) {
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) fail("Could not open folder", folder, errno);
    // Some file systems cannot flush a folder; the rename itself has happened.
    const bool ok = ::fsync(dir) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(dir);
    if (!ok) fail("Could not flush folder", folder, error);
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(const std::string& path) {
    // Unique per process and call, so concurrent writers of one file never share a temporary.
    static std::atomic<unsigned> counter{0};
    const fs::path target = linkTarget(path);
    fs::path tmp = target;
    tmp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    target_ = target.string();
    tmp_ = tmp.string();

    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    fd_ = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) fail("Could not open for writing", tmp, errno);
    // Not through the umask: the replaced file's own bits.
    if (replacing && ::fchmod(fd_, old.st_mode & 07777) != 0) {
        const int error = errno;
        ::close(std::exchange(fd_, -1));
        ::unlink(tmp_.c_str());
        fail("Could not set mode", tmp, error);
    }
}

AtomicFileWriter::~AtomicFileWriter() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(tmp_.c_str());
    }
}

void AtomicFileWriter::Write(std::string_view bytes) {
    if (fd_ < 0) fail("Could not write", tmp_, EBADF);
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("Could not write", tmp_, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void AtomicFileWriter::Commit() {
    if (fd_ < 0) fail("Could not replace file", target_, EBADF);
    if (::fsync(fd_) != 0) fail("Could not flush", tmp_, errno);
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(tmp_.c_str());
        fail("Could not close", tmp_, error);
    }
    if (::rename(tmp_.c_str(), target_.c_str()) != 0) {
        const int error = errno;
        ::unlink(tmp_.c_str());
        fail("Could not replace file", target_, error);
    }
    syncFolder(fs::path(target_).parent_path());
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    AtomicFileWriter writer(path);
    writer.Write(bytes);
    writer.Commit();
}

}  // namespace RAZoro::Orbit::Tools::Systems
