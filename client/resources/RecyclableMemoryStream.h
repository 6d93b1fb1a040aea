#pragma once
// Memory streams whose buffers come from, and go back to, shared pools: a stream grows in small
// blocks; asking for its contiguous buffer moves it into one large buffer (a multiple of the large
// size, pooled up to the maximum buffer size). Disposing a stream hands its buffers back at once,
// but a large buffer shared with a reader (ShareBuffer) only once that reader lets go too (in
// between it counts as neither in use nor free: it is the reader's); each pool keeps at most its
// free-byte cap and frees the rest. The manager is safe from any thread;
// a stream is used by one thread at a time.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/Stream.h"

namespace ROZazuvi {

class RecyclableMemoryStream;

class RecyclableMemoryStreamManager : public std::enable_shared_from_this<RecyclableMemoryStreamManager> {
public:
    struct Options {
        int64_t BlockSize = 1024;
        int64_t LargeBufferMultiple = 1048576;
        int64_t MaximumBufferSize = 16777216;
        int64_t MaximumSmallPoolFreeBytes = 1048576;
        int64_t MaximumLargePoolFreeBytes = 33554432;
        bool AggressiveBufferReturn = true;
        bool GenerateCallStacks = false;
    };

    explicit RecyclableMemoryStreamManager(Options options);
    static std::shared_ptr<RecyclableMemoryStreamManager> Create(Options options) {
        return std::make_shared<RecyclableMemoryStreamManager>(options);
    }

    std::shared_ptr<RecyclableMemoryStream> GetStream(std::string tag = {});
    const Options& options() const { return options_; }

    int64_t SmallPoolInUseSize() const { return smallInUse_.load(); }
    int64_t SmallPoolFreeSize() const { return smallFree_.load(); }
    int64_t LargePoolInUseSize() const { return largeInUse_.load(); }
    int64_t LargePoolFreeSize() const { return largeFree_.load(); }

private:
    friend class RecyclableMemoryStream;
    using Buffer = std::unique_ptr<uint8_t[]>;
    Buffer GetBlock();
    void ReturnBlocks(std::vector<Buffer>& blocks);
    // A buffer of at least `size` bytes (of exactly `size` with `exact`, from the pool only when that
    // is a pooled size); `actualSize` is its size.
    Buffer GetLargeBuffer(int64_t size, int64_t& actualSize, bool exact = false);
    // `inUse`: still counted in LargePoolInUseSize (not when a reader kept it after its stream).
    void ReturnLargeBuffer(Buffer buffer, int64_t size, bool inUse = true);
    bool IsPooledLargeSize(int64_t size) const {
        return size % options_.LargeBufferMultiple == 0 && size <= options_.MaximumBufferSize;
    }

    Options options_;
    mutable std::mutex mutex_;
    std::vector<Buffer> smallPool_;
    std::vector<std::vector<Buffer>> largePools_;  // index i: buffers of (i + 1) * multiple bytes
    std::atomic<int64_t> smallInUse_{0}, smallFree_{0}, largeInUse_{0}, largeFree_{0};
};

class RecyclableMemoryStream final : public engine::Stream {
public:
    RecyclableMemoryStream(std::shared_ptr<RecyclableMemoryStreamManager> manager, std::string tag);
    ~RecyclableMemoryStream() override;

    const std::string& tag() const { return tag_; }
    bool CanRead() const override { return !disposed_; }
    bool CanSeek() const override { return !disposed_; }
    bool CanWrite() const override { return !disposed_; }
    int64_t Length() const override;
    int64_t Position() const override;
    void SetPosition(int64_t value) override;
    int64_t Read(std::span<uint8_t> buffer) override;
    using engine::Stream::Read;
    // Only once the bytes are in one large buffer.
    std::span<const uint8_t> PeekBuffer(int64_t count) const override;
    // As PeekBuffer, held by the large buffer itself: a later write to the stream first moves the
    // stream to a copy, so the shared bytes never change.
    SharedBytes ShareBuffer(int64_t count) override;
    int64_t Seek(int64_t offset, engine::SeekOrigin origin) override;
    void SetLength(int64_t value) override;
    void Write(std::span<const uint8_t> bytes) override;
    void Dispose() override;

    // The stream's bytes in one piece (moves them into a large buffer once); valid until the next
    // write beyond its capacity or the disposal.
    std::span<uint8_t> GetBuffer();
    // Sets the length to `length` with the bytes in one buffer (made here: of a pooled size when
    // that wastes at most an eighth, else of the length) and returns them, so a writer can fill them in
    // place; the bytes up to the old length are kept. Valid as GetBuffer's.
    std::span<uint8_t> SetLengthInOnePiece(int64_t length);
    int64_t Capacity() const;

private:
    void check() const {
        if (disposed_) throw engine::ObjectDisposedException();
    }
    void EnsureCapacity(int64_t size);
    // Moves the blocks' bytes into a large buffer of at least (`exact`: of) `capacity` bytes.
    void MoveIntoLargeBuffer(int64_t capacity, bool exact = false);
    // Before the bytes are changed: a large buffer that a reader shares is left to it, the stream
    // going on with a copy.
    void OwnLargeBuffer();
    // Lets go of the large buffer; one that a reader still shares stops counting as in use.
    void ReleaseLargeBuffer();

    // A large buffer and its size, handed back to the pool when its last holder lets go.
    struct LargeBuffer;
    std::shared_ptr<RecyclableMemoryStreamManager> manager_;
    std::string tag_;
    std::vector<RecyclableMemoryStreamManager::Buffer> blocks_;
    std::shared_ptr<LargeBuffer> large_;
    uint8_t* largeData_ = nullptr;
    int64_t largeSize_ = 0;
    int64_t length_ = 0;
    int64_t position_ = 0;
    bool disposed_ = false;
};

}  // namespace ROZazuvi
