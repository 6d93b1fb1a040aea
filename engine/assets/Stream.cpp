/*
 * Implements byte streams over a file descriptor and over a vector, plus a std::streambuf adapter
 * on top of either. The shared Stream helpers are built on the virtual Read and Write, and both
 * Seek methods compute their target through seekTarget. Operations on a disposed stream throw
 * through check(), apart from PeekBuffer, which answers with an empty span. StreamBuffer reads
 * ahead, so its logical position is the stream's position minus the unread bytes in its buffer;
 * writing and seeking must correct for that difference. It also turns exceptions from reads into
 * end of file.
 */
#include "engine/assets/Stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

namespace engine {

int64_t Stream::Read(std::span<uint8_t> buffer, int64_t offset, int64_t count) {
    if (offset < 0) throw ArgumentOutOfRangeException("Non-negative number required.", "offset");
    if (count < 0) throw ArgumentOutOfRangeException("Non-negative number required.", "count");
    // Subtracting instead of adding offset and count keeps the test free of overflow. With 10
    // bytes, offset 8 and count 3, 3 > 2 throws; offset 10 with count 0 passes.
    if (static_cast<uint64_t>(offset) > buffer.size() ||
        static_cast<uint64_t>(count) > buffer.size() - static_cast<uint64_t>(offset))
        throw ArgumentOutOfRangeException(
            "Offset and length were out of bounds for the array or count is greater than the number of "
            "elements from index to the end of the source collection.",
            "count");
    return Read(buffer.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(count)));
}

int Stream::ReadByte() {
    uint8_t b = 0;
    // The byte is unsigned, so 0xFF comes back as 255 and cannot be confused with the -1 for the
    // end.
    return Read(std::span<uint8_t>(&b, 1)) == 1 ? b : -1;
}

// Read may return fewer bytes than asked, so this loops until the span is full. When the end comes
// early, the bytes already read stay in the buffer and the position has moved past them. An empty
// buffer reads nothing and does not throw.
void Stream::ReadExactly(std::span<uint8_t> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        int64_t n = Read(buffer.subspan(done));
        if (n <= 0) throw EndOfStreamException();
        done += static_cast<std::size_t>(n);
    }
}

void Stream::CopyTo(Stream& destination, std::size_t bufferSize) {
    // A bufferSize of 0 is raised to 1; with an empty buffer, Read would return 0 at once and
    // nothing would be copied.
    std::vector<uint8_t> buffer(std::max<std::size_t>(bufferSize, 1));
    for (;;) {
        int64_t n = Read(buffer);
        if (n <= 0) break;
        destination.Write(std::span<const uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
    }
}

// The result may be negative, and rejecting that is left to the callers. With length 100, offset
// -10 from End gives 90, while -110 gives -10, which both Seek methods refuse.
int64_t seekTarget(int64_t offset, SeekOrigin origin, int64_t position, int64_t length) {
    switch (origin) {
        case SeekOrigin::Begin:
            return offset;
        case SeekOrigin::Current:
            return offset + position;
        case SeekOrigin::End:
            return offset + length;
    }
    throw ArgumentException("Invalid seek origin.", "origin");
}

// --- FileStream ------------------------------------------------------------------------------------

void throwFileError(const std::string& path, int err) {
    // Copied at once because strerror may reuse its buffer on a later call.
    std::string reason = std::strerror(err);
    if (err == ENOENT || err == ENOTDIR) {
        std::error_code ec;
        auto parent = std::filesystem::path(path).parent_path();
        // Tells a missing file from a missing directory, since ENOENT covers both. The error_code
        // overload keeps is_directory from throwing its own exception in place of ours. A bare
        // file name has no parent and counts as a missing file.
        if (!parent.empty() && !std::filesystem::is_directory(parent, ec))
            throw DirectoryNotFoundException("Could not find a part of the path '" + path + "'.");
        throw FileNotFoundException("Could not find file '" + path + "'.");
    }
    if (err == EACCES || err == EPERM)
        throw UnauthorizedAccessException("Access to the path '" + path + "' is denied.");
    throw IOException(path + ": " + reason);
}

FileStream::FileStream(const std::string& path, Mode mode) : path_(path), mode_(mode) {
    // CreateReadWrite empties a file that already exists.
    int flags = mode == Mode::OpenRead ? O_RDONLY : (O_RDWR | O_CREAT | O_TRUNC);
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd_ < 0) throwFileError(path, errno);
    struct stat st {};
    // Opening a directory read-only succeeds on POSIX systems, so it has to be detected after the
    // open. The descriptor is closed by hand because the destructor does not run when a
    // constructor throws.
    if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw UnauthorizedAccessException("Access to the path '" + path + "' is denied.");
    }
}

FileStream::~FileStream() {
    Dispose();
}

void FileStream::check() const {
    if (fd_ < 0) throw ObjectDisposedException();
}

int64_t FileStream::Length() const {
    check();
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw IOException(path_ + ": " + std::strerror(errno));
    return st.st_size;
}

int64_t FileStream::Position() const {
    check();
    off_t p = ::lseek(fd_, 0, SEEK_CUR);
    if (p < 0) throw IOException(path_ + ": " + std::strerror(errno));
    return p;
}

void FileStream::SetPosition(int64_t value) {
    check();
    if (value < 0) throw ArgumentOutOfRangeException("Non-negative number required.", "value");
    if (::lseek(fd_, value, SEEK_SET) < 0) throw IOException(path_ + ": " + std::strerror(errno));
}

// Keeps reading until the buffer is full or the file ends, so a short count means the end was
// reached. A call interrupted by a signal (EINTR) is repeated.
int64_t FileStream::Read(std::span<uint8_t> buffer) {
    check();
    std::size_t done = 0;
    while (done < buffer.size()) {
        ssize_t n = ::read(fd_, buffer.data() + done, buffer.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IOException(path_ + ": " + std::strerror(errno));
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<int64_t>(done);
}

int64_t FileStream::Seek(int64_t offset, SeekOrigin origin) {
    check();
    // Position() and Length() are evaluated for each origin, even Begin, so a failure in either
    // makes the seek fail.
    int64_t target = seekTarget(offset, origin, Position(), Length());
    if (target < 0)
        throw IOException("An attempt was made to move the position before the beginning of the stream.");
    SetPosition(target);
    return target;
}

void FileStream::SetLength(int64_t value) {
    check();
    if (!CanWrite()) throw NotSupportedException("Stream does not support writing.");
    // ftruncate leaves the file position where it is, even when it now lies past the new end.
    if (::ftruncate(fd_, value) != 0) throw IOException(path_ + ": " + std::strerror(errno));
}

void FileStream::Write(std::span<const uint8_t> bytes) {
    check();
    if (!CanWrite()) throw NotSupportedException("Stream does not support writing.");
    std::size_t done = 0;
    // One write call may take just part of the bytes, so the loop continues from where it stopped.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IOException(path_ + ": " + std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
}

// Writes go directly to the descriptor, so there is nothing buffered here to push out; a disposed
// stream still throws.
void FileStream::Flush() {
    check();
}

void FileStream::Dispose() {
    if (fd_ >= 0) {
        ::close(fd_);
        // -1 marks the stream as disposed: check() and the Can... methods test for it, and a
        // second Dispose does nothing.
        fd_ = -1;
    }
}

// --- MemoryStream ----------------------------------------------------------------------------------

int64_t MemoryStream::Length() const {
    check();
    return static_cast<int64_t>(data_.size());
}

int64_t MemoryStream::Position() const {
    check();
    return position_;
}

void MemoryStream::SetPosition(int64_t value) {
    check();
    if (value < 0) throw ArgumentOutOfRangeException("Non-negative number required.", "value");
    // A position past the end is allowed: Read then returns 0, and Write fills the gap.
    position_ = value;
}

int64_t MemoryStream::Read(std::span<uint8_t> buffer) {
    check();
    int64_t size = static_cast<int64_t>(data_.size());
    if (position_ >= size) return 0;
    auto n =
        static_cast<std::size_t>(std::min<int64_t>(size - position_, static_cast<int64_t>(buffer.size())));
    std::memcpy(buffer.data(), data_.data() + position_, n);
    position_ += static_cast<int64_t>(n);
    return static_cast<int64_t>(n);
}

std::span<const uint8_t> MemoryStream::PeekBuffer(int64_t count) const {
    // Moving count to the other side avoids overflow in position_ + count. With 10 bytes, position
    // 8 and count 3, 8 > 7 gives an empty span.
    if (disposed_ || count < 0 || position_ > static_cast<int64_t>(data_.size()) - count) return {};
    return std::span<const uint8_t>(data_.data() + position_, static_cast<std::size_t>(count));
}

int64_t MemoryStream::Seek(int64_t offset, SeekOrigin origin) {
    check();
    int64_t target = seekTarget(offset, origin, position_, Length());
    if (target < 0)
        throw IOException("An attempt was made to move the position before the beginning of the stream.");
    position_ = target;
    return target;
}

void MemoryStream::SetLength(int64_t value) {
    check();
    if (!writable_) throw NotSupportedException("Stream does not support writing.");
    if (value < 0) throw ArgumentOutOfRangeException("Non-negative number required.", "value");
    data_.resize(static_cast<std::size_t>(value));
    // Shrinking pulls the position back to the new end, unlike FileStream; growing adds zero bytes
    // and leaves it alone.
    position_ = std::min(position_, value);
}

void MemoryStream::Write(std::span<const uint8_t> bytes) {
    check();
    if (!writable_) throw NotSupportedException("Stream does not support writing.");
    // Overwrites in place and grows just for what sticks out. With 4 bytes and position 6, writing
    // 3 bytes gives end 9, and bytes 4 and 5 become zero.
    auto end = static_cast<std::size_t>(position_) + bytes.size();
    if (end > data_.size()) data_.resize(end);
    if (!bytes.empty()) std::memcpy(data_.data() + position_, bytes.data(), bytes.size());
    position_ = static_cast<int64_t>(end);
}

void MemoryStream::Dispose() {
    disposed_ = true;
    // Swapping with an empty vector releases the memory, which clear() would keep as capacity.
    std::vector<uint8_t>().swap(data_);
}

// --- StreamBuffer ----------------------------------------------------------------------------------

std::streamsize StreamBuffer::xsputn(const char* s, std::streamsize n) {
    if (gptr() != egptr()) {
        // Reads ran ahead of the logical position: go back there before writing.
        stream_.SetPosition(stream_.Position() - (egptr() - gptr()));
        setg(nullptr, nullptr, nullptr);
    }
    try {
        stream_.Write(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s), static_cast<std::size_t>(n)));
    } catch (...) {
        return 0;
    }
    return n;
}

// No put area is ever set, so single characters arrive here and are written one at a time. An eof
// argument writes nothing and reports success.
StreamBuffer::int_type StreamBuffer::overflow(int_type ch) {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    char c = traits_type::to_char_type(ch);
    return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
}

StreamBuffer::int_type StreamBuffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    int64_t n = 0;
    try {
        n = stream_.Read(std::span<uint8_t>(reinterpret_cast<uint8_t*>(get_), sizeof get_));
    } catch (...) {
        n = 0;
    }
    if (n <= 0) return traits_type::eof();
    // The stream now stands n bytes ahead of the reader; gptr() to egptr() measures how much of
    // that is still unread.
    setg(get_, get_, get_ + n);
    return traits_type::to_int_type(*gptr());
}

std::streamsize StreamBuffer::xsgetn(char* s, std::streamsize n) {
    std::streamsize done = 0;
    // Buffered bytes must go out first, since they precede the stream's position. With 100
    // buffered and 1000 asked for, 100 are copied and the other 900 are read straight into s,
    // bypassing get_.
    std::streamsize buffered = std::min<std::streamsize>(egptr() - gptr(), n);
    if (buffered > 0) {
        std::memcpy(s, gptr(), static_cast<std::size_t>(buffered));
        gbump(static_cast<int>(buffered));
        done = buffered;
    }
    if (done < n) {
        try {
            int64_t got = stream_.Read(
                std::span<uint8_t>(reinterpret_cast<uint8_t*>(s + done), static_cast<std::size_t>(n - done)));
            if (got > 0) done += got;
        } catch (...) {
        }
    }
    return done;
}

StreamBuffer::pos_type StreamBuffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                             std::ios_base::openmode) {
    try {
        // With the stream at 4096 and 4000 bytes unread, the caller is logically at 96, so seeking
        // by 0 from the current position returns 96.
        int64_t logical = stream_.Position() - (egptr() - gptr());
        int64_t target = dir == std::ios_base::beg   ? off
                         : dir == std::ios_base::cur ? logical + off
                                                     : stream_.Length() + off;
        if (target < 0) return pos_type(off_type(-1));
        // The read-ahead belongs to the old position and would be served as data from the new one
        // if it were kept.
        setg(nullptr, nullptr, nullptr);
        stream_.SetPosition(target);
        return pos_type(target);
    } catch (...) {
        return pos_type(off_type(-1));
    }
}

StreamBuffer::pos_type StreamBuffer::seekpos(pos_type pos, std::ios_base::openmode which) {
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

int StreamBuffer::sync() {
    try {
        stream_.Flush();
        return 0;
    } catch (...) {
        return -1;
    }
}

}  // namespace engine
