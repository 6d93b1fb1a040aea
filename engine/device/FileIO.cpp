/*
 * Writes a file by way of a temporary one and reads files up to a size limit. For a write, links
 * are resolved first, then the temporary is filled, flushed, closed and renamed over the target,
 * and at last the folder is flushed. The helpers report errors by throwing, which
 * tryWriteFileAtomically turns into a text; readFile returns its errors as texts.
 */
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

namespace engine {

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
        // A path that does not exist has no link status either, so it is returned as it is and a
        // new file can be created there.
        if (!fs::is_symlink(fs::symlink_status(at, ec))) return at;
        // Ends circular chains such as a -> b -> a: 40 links are followed, and a further one fails
        // with ELOOP.
        if (hops == kMaxLinks) fail("Could not replace file", path, ELOOP);
        fs::path next = fs::read_symlink(at, ec);
        if (ec) throw fs::filesystem_error("Could not replace file", path, ec);
        // A link "/s/cur" holding "v2/f" leads to "/s/v2/f", whatever the working directory is.
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
}

// Owns a descriptor and closes it on every way out, exceptions included. It cannot be copied, as
// two owners would close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : mFd(fd) {}
    ~Fd() {
        if (mFd >= 0) ::close(mFd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return mFd; }
    int release() { return std::exchange(mFd, -1); }

private:
    int mFd;
};

void writeAll(int fd, std::string_view bytes, const fs::path& p) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("Could not write", p, errno);
        }
        // write may take only part of the data: if 4 of 10 bytes went out, the next round sends
        // the other 6.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void syncFolder(const fs::path& folder) {
    // A bare file name has an empty parent path, which here means the working directory.
    Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) fail("Could not open folder", folder, errno);
    // Some file systems cannot flush a folder; the rename itself has happened.
    if (::fsync(dir.get()) != 0 && errno != EINVAL) fail("Could not flush folder", folder, errno);
}

}  // namespace

void writeFileAtomically(const std::string& path, std::string_view bytes) {
    // Unique per process and call, so concurrent writers of one file never share a temporary.
    static std::atomic<unsigned> counter{0};
    const fs::path target = linkTarget(path);
    // Named after the resolved target, so both lie in one folder and the rename does not have to
    // cross file systems, which it cannot do.
    fs::path tmp = target;
    tmp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));

    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // O_EXCL makes an existing file of that name an error instead of writing into it. The open
    // stays outside the try block, so a failure here never unlinks a file this call did not
    // create.
    Fd out(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (out.get() < 0) fail("Could not open for writing", tmp, errno);
    try {
        // Not through the umask: the replaced file's own bits.
        if (replacing && ::fchmod(out.get(), old.st_mode & 07777) != 0)
            fail("Could not set mode", tmp, errno);
        writeAll(out.get(), bytes, tmp);
        if (::fsync(out.get()) != 0) fail("Could not flush", tmp, errno);
        // The descriptor is released first so that the destructor does not close it again, and
        // closed by hand because close can still report a write error.
        if (::close(out.release()) != 0) fail("Could not close", tmp, errno);
        if (::rename(tmp.c_str(), target.c_str()) != 0) fail("Could not replace file", target, errno);
    } catch (...) {
        ::unlink(tmp.c_str());
        // The rename is the last step of the block, so the target still has its old content here.
        throw;
    }
    // The new file is already in place; an exception from here means only that the rename may not
    // have reached the disk.
    syncFolder(target.parent_path());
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
    // With a content folder set, a relative path is always taken as lying below it, not below the
    // working directory. Only what resolve rejects is used as a plain path.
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
    // Also catches a file that could not be opened.
    if (!in && !in.eof()) {
        error = "cannot be read";
        return false;
    }
    // The file may have grown since its size was taken, so the limit is checked again on what was
    // read.
    if (bytes.size() > maxBytes) {
        error = "is larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    out = std::move(bytes);
    return true;
}

}  // namespace engine
