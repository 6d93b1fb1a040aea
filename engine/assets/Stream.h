#pragma once
// Byte streams in the engine's shape: readable, writable and seekable sources the asset loaders read
// from. A stream is used by one thread at a time; disposing it releases what it holds and makes
// every later operation fail (or, for CanRead/CanSeek/CanWrite, answer false).
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "engine/async/Task.h"

namespace engine {

enum class SeekOrigin : int { Begin = 0, Current = 1, End = 2 };

class IOException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class EndOfStreamException : public IOException {
public:
    EndOfStreamException() : IOException("Unable to read beyond the end of the stream.") {}
};
class FileNotFoundException : public IOException {
public:
    using IOException::IOException;
};
class DirectoryNotFoundException : public IOException {
public:
    using IOException::IOException;
};
class UnauthorizedAccessException : public IOException {
public:
    using IOException::IOException;
};
class ObjectDisposedException : public IOException {
public:
    ObjectDisposedException() : IOException("Cannot access a closed stream.") {}
};
class NotSupportedException : public IOException {
public:
    using IOException::IOException;
};
// Bytes that do not follow the format they are read as.
class InvalidDataException : public IOException {
public:
    using IOException::IOException;
};
// A bad argument, with the name of the parameter it was given for.
class ArgumentException : public std::invalid_argument {
public:
    ArgumentException(const std::string& message, std::string paramName)
        : std::invalid_argument(message + " (Parameter '" + paramName + "')"),
          message_(message),
          paramName_(std::move(paramName)) {}
    const std::string& message() const { return message_; }
    const std::string& paramName() const { return paramName_; }

private:
    std::string message_, paramName_;
};
class ArgumentOutOfRangeException : public ArgumentException {
public:
    using ArgumentException::ArgumentException;
};

class Stream {
public:
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    virtual ~Stream() = default;

    virtual bool CanRead() const = 0;
    virtual bool CanSeek() const = 0;
    virtual bool CanWrite() const = 0;
    virtual int64_t Length() const = 0;
    virtual int64_t Position() const = 0;
    virtual void SetPosition(int64_t value) = 0;
    // Up to buffer.size() bytes at the position; 0 at the end.
    virtual int64_t Read(std::span<uint8_t> buffer) = 0;
    // `count` bytes into buffer[offset..]; ArgumentOutOfRangeException when they do not fit.
    int64_t Read(std::span<uint8_t> buffer, int64_t offset, int64_t count);
    // The next byte, or -1 at the end.
    virtual int ReadByte();
    // The next `count` bytes from the position when the stream holds them in memory in one piece,
    // so a reader can copy them out at once; otherwise (or past the end) an empty span. Does not
    // move the position; valid until the stream is next changed.
    virtual std::span<const uint8_t> PeekBuffer(int64_t count) const {
        (void)count;
        return {};
    }
    // PeekBuffer's bytes together with a holder that keeps them valid and unchanged however the
    // stream goes on (read, written, disposed), so a reader may keep them instead of a copy; an
    // empty result when the stream cannot share its memory. Does not move the position.
    struct SharedBytes {
        std::shared_ptr<const void> holder;
        std::span<const uint8_t> bytes;
    };
    virtual SharedBytes ShareBuffer(int64_t count) {
        (void)count;
        return {};
    }
    virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual void SetLength(int64_t value) = 0;
    virtual void Write(std::span<const uint8_t> bytes) = 0;
    virtual void Flush() {}
    virtual void Close() { Dispose(); }
    // Releases what the stream holds; safe to call more than once.
    virtual void Dispose() {}
    virtual Task<void> DisposeAsync() {
        Dispose();
        return Task<void>::completed();
    }

    // Reads exactly buffer.size() bytes or throws EndOfStreamException.
    void ReadExactly(std::span<uint8_t> buffer);
    // Everything from the position to the end into `destination`, in pieces of bufferSize.
    void CopyTo(Stream& destination, std::size_t bufferSize = 81920);
};

// The target of a seek, checked: the argument error "Invalid seek origin." for an unknown origin.
int64_t seekTarget(int64_t offset, SeekOrigin origin, int64_t position, int64_t length);

// A file on disk, read and written through its descriptor.
class FileStream final : public Stream {
public:
    enum class Mode { OpenRead, CreateReadWrite };
    // Throws FileNotFoundException, DirectoryNotFoundException, UnauthorizedAccessException or
    // IOException with the path and the system's reason.
    FileStream(const std::string& path, Mode mode);
    ~FileStream() override;

    static std::shared_ptr<FileStream> OpenRead(const std::string& path) {
        return std::make_shared<FileStream>(path, Mode::OpenRead);
    }

    const std::string& path() const { return path_; }
    bool CanRead() const override { return fd_ >= 0; }
    bool CanSeek() const override { return fd_ >= 0; }
    bool CanWrite() const override { return fd_ >= 0 && mode_ == Mode::CreateReadWrite; }
    int64_t Length() const override;
    int64_t Position() const override;
    void SetPosition(int64_t value) override;
    int64_t Read(std::span<uint8_t> buffer) override;
    using Stream::Read;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    void SetLength(int64_t value) override;
    void Write(std::span<const uint8_t> bytes) override;
    void Flush() override;
    void Dispose() override;

private:
    void check() const;
    std::string path_;
    Mode mode_;
    int fd_ = -1;
};

// Throws the exception that fits an errno value from opening `path`.
[[noreturn]] void throwFileError(const std::string& path, int err);

// Bytes in memory, growing on writes.
class MemoryStream final : public Stream {
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<uint8_t> bytes, bool writable = true)
        : data_(std::move(bytes)), writable_(writable) {}

    const std::vector<uint8_t>& bytes() const { return data_; }
    bool CanRead() const override { return !disposed_; }
    bool CanSeek() const override { return !disposed_; }
    bool CanWrite() const override { return !disposed_ && writable_; }
    int64_t Length() const override;
    int64_t Position() const override;
    void SetPosition(int64_t value) override;
    int64_t Read(std::span<uint8_t> buffer) override;
    using Stream::Read;
    std::span<const uint8_t> PeekBuffer(int64_t count) const override;
    int64_t Seek(int64_t offset, SeekOrigin origin) override;
    void SetLength(int64_t value) override;
    void Write(std::span<const uint8_t> bytes) override;
    void Dispose() override;

private:
    void check() const {
        if (disposed_) throw ObjectDisposedException();
    }
    std::vector<uint8_t> data_;
    int64_t position_ = 0;
    bool writable_ = true;
    bool disposed_ = false;
};

// std::iostream access to a Stream (for code written against the standard streams). Writes go
// straight through; reads are buffered in small pieces.
class StreamBuffer final : public std::streambuf {
public:
    explicit StreamBuffer(Stream& stream) : stream_(stream) {}

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int_type overflow(int_type ch) override;
    int_type underflow() override;
    std::streamsize xsgetn(char* s, std::streamsize n) override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
    int sync() override;

private:
    Stream& stream_;
    char get_[4096];
};

}  // namespace engine
