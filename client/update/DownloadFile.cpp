/*
 * Writes a download through one descriptor that holds an exclusive lock from construction until
 * close, which keeps out other writers that take the same lock. Failures to open, lock, measure,
 * write or truncate are thrown as std::system_error with the failed call's errno.
 */
#include "client/update/DownloadFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace ROZazuvi {

namespace {
[[noreturn]] void fail(const std::string& what, const std::string& path, int error) {
    throw std::system_error(error, std::generic_category(), what + " " + path);
}
}  // namespace

DownloadFile::DownloadFile(const std::string& path, bool append) : path_(path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code ec;
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    if (ec) fail("cannot create the folder of", path, ec.value());
    // Not truncated on open: the file may be held by another writer, whose bytes must stay.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : 0), 0644);
    if (fd_ < 0) fail("cannot open", path, errno);
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        // Saved because close may change errno. The explicit close is needed since the destructor
        // does not run when the constructor throws.
        int error = errno;
        close();
        fail(error == EWOULDBLOCK ? "another download writes" : "cannot lock", path, error);
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        int error = errno;
        close();
        fail("cannot measure", path, error);
    }
    // When appending, this is the size already on disk, so counting goes on from there.
    length_ = static_cast<int64_t>(st.st_size);
    if (!append) truncate();
}

DownloadFile::~DownloadFile() {
    close();
}

void DownloadFile::write(const void* data, size_t size) {
    if (fd_ < 0) fail("cannot write the closed", path_, EBADF);
    const char* p = static_cast<const char*>(data);
    // One call may take fewer bytes than asked: with 60 of 100 taken, the next round sends the
    // other 40.
    while (size > 0) {
        ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write", path_, errno);
        }
        p += n;
        size -= static_cast<size_t>(n);
        length_ += n;
    }
}

void DownloadFile::truncate() {
    if (fd_ < 0) fail("cannot truncate the closed", path_, EBADF);
    if (::ftruncate(fd_, 0) != 0) fail("cannot truncate", path_, errno);
    // Appending writes go to the new end anyway; the others start over at 0.
    if (::lseek(fd_, 0, SEEK_SET) < 0) fail("cannot rewind", path_, errno);
    length_ = 0;
}

void DownloadFile::close() {
    if (fd_ < 0) return;
    ::close(fd_);  // releases the writer's lock too
    // Makes a second close, such as the destructor's, do nothing.
    fd_ = -1;
}

}  // namespace ROZazuvi
