/*
 * Hands out byte buffers from mutex-guarded pools and builds a memory stream on them. A stream
 * begins with small blocks; once GetBuffer or SetLengthInOnePiece has moved it into one large
 * buffer, it keeps to large buffers until disposed, so its bytes are never split between the two
 * forms. Before bytes change, EnsureCapacity makes room and OwnLargeBuffer parts the stream from
 * readers that hold its memory through ShareBuffer. Blocks go back through ReturnBlocks, large
 * buffers through the destructor of LargeBuffer. The byte counters are atomics, so they can be
 * read without the mutex.
 */
#include "client/resources/RecyclableMemoryStream.h"

#include <algorithm>
#include <cstring>

namespace ROZazuvi {

RecyclableMemoryStreamManager::RecyclableMemoryStreamManager(Options options) : options_(options) {
    if (options_.BlockSize <= 0 || options_.LargeBufferMultiple <= 0 ||
        options_.MaximumBufferSize < options_.LargeBufferMultiple)
        throw engine::ArgumentOutOfRangeException("Invalid pool sizes.", "options");
    // One list for each pooled size: with the default options 16777216 / 1048576 gives 16 lists.
    // The check above ensures at least one.
    largePools_.resize(static_cast<std::size_t>(options_.MaximumBufferSize / options_.LargeBufferMultiple));
}

std::shared_ptr<RecyclableMemoryStream> RecyclableMemoryStreamManager::GetStream(std::string tag) {
    // shared_from_this needs the manager to be owned by a shared_ptr, as Create arranges; each
    // stream then keeps its manager alive.
    return std::make_shared<RecyclableMemoryStream>(shared_from_this(), std::move(tag));
}

RecyclableMemoryStreamManager::Buffer RecyclableMemoryStreamManager::GetBlock() {
    Buffer block;
    {
        std::lock_guard lock(mutex_);
        if (!smallPool_.empty()) {
            block = std::move(smallPool_.back());
            smallPool_.pop_back();
            smallFree_ -= options_.BlockSize;
        }
    }
    // Allocated outside the lock, so other threads need not wait for it, and counted only
    // afterwards, so a failed allocation leaves the in-use count as it was.
    if (!block) block.reset(new uint8_t[static_cast<std::size_t>(options_.BlockSize)]);
    smallInUse_ += options_.BlockSize;
    return block;
}

void RecyclableMemoryStreamManager::ReturnBlocks(std::vector<Buffer>& blocks) {
    const int64_t returned = static_cast<int64_t>(blocks.size()) * options_.BlockSize;
    smallInUse_ -= returned;
    std::lock_guard lock(mutex_);
    for (auto& b : blocks) {
        // With the default cap of 1048576 bytes the pool holds 1024 blocks of 1024: if 1000 are
        // free and 100 come back, 24 are kept and 76 freed.
        if (smallFree_ + options_.BlockSize > options_.MaximumSmallPoolFreeBytes) break;
        smallPool_.push_back(std::move(b));
        smallFree_ += options_.BlockSize;
    }
    blocks.clear();  // whatever the pool did not take is freed here
}

RecyclableMemoryStreamManager::Buffer RecyclableMemoryStreamManager::GetLargeBuffer(int64_t size,
                                                                                    int64_t& actualSize,
                                                                                    bool exact) {
    const int64_t m = options_.LargeBufferMultiple;
    // Rounds up to a multiple: with the default 1048576, a request for 1500000 bytes becomes
    // 2097152 and uses list 1. With `exact` it does not equal the rounded size, so exactly 1500000
    // bytes are allocated.
    const int64_t rounded = (size + m - 1) / m * m;
    Buffer buffer;
    if (rounded <= options_.MaximumBufferSize && (!exact || rounded == size)) {
        actualSize = rounded;
        std::lock_guard lock(mutex_);
        auto& pool = largePools_[static_cast<std::size_t>(rounded / m - 1)];
        if (!pool.empty()) {
            buffer = std::move(pool.back());
            pool.pop_back();
            largeFree_ -= rounded;
        }
    } else {
        actualSize = size;  // beyond the pooled sizes: allocated to fit and freed on return
    }
    if (!buffer) buffer.reset(new uint8_t[static_cast<std::size_t>(actualSize)]);
    largeInUse_ += actualSize;
    return buffer;
}

// Takes the buffer by value, so either early return frees it: a size that fits no list, or a pool
// that would pass its free-byte cap.
void RecyclableMemoryStreamManager::ReturnLargeBuffer(Buffer buffer, int64_t size, bool inUse) {
    if (inUse) largeInUse_ -= size;
    if (!IsPooledLargeSize(size)) return;
    std::lock_guard lock(mutex_);
    if (largeFree_ + size > options_.MaximumLargePoolFreeBytes) return;
    largePools_[static_cast<std::size_t>(size / options_.LargeBufferMultiple - 1)].push_back(
        std::move(buffer));
    largeFree_ += size;
}

// --- stream ----------------------------------------------------------------------------------------

struct RecyclableMemoryStream::LargeBuffer {
    // Shared ownership, because a reader may drop the last hold after the stream and the other
    // owners of the manager are gone, and the destructor still needs the pool.
    std::shared_ptr<RecyclableMemoryStreamManager> manager;
    RecyclableMemoryStreamManager::Buffer bytes;
    int64_t size;
    // Counted as in use while a stream holds it; a reader that keeps it after that holds memory
    // of its own (as a copy would be), which goes back to the pool when the reader lets go.
    bool inUse = true;
    LargeBuffer(std::shared_ptr<RecyclableMemoryStreamManager> m, RecyclableMemoryStreamManager::Buffer b,
                int64_t n)
        : manager(std::move(m)), bytes(std::move(b)), size(n) {}
    ~LargeBuffer() { manager->ReturnLargeBuffer(std::move(bytes), size, inUse); }
};

void RecyclableMemoryStream::ReleaseLargeBuffer() {
    if (!large_) return;
    // A holder other than this stream lets go only after the reset below, which orders this write
    // before its release.
    if (large_.use_count() > 1) {
        // The size leaves the in-use count here; the cleared flag keeps the destructor from
        // subtracting it a second time.
        large_->inUse = false;
        manager_->largeInUse_ -= large_->size;
    }
    large_.reset();
    largeData_ = nullptr;
    largeSize_ = 0;
}

RecyclableMemoryStream::RecyclableMemoryStream(std::shared_ptr<RecyclableMemoryStreamManager> manager,
                                               std::string tag)
    : manager_(std::move(manager)), tag_(std::move(tag)) {}

RecyclableMemoryStream::~RecyclableMemoryStream() {
    Dispose();
}

int64_t RecyclableMemoryStream::Capacity() const {
    if (large_) return largeSize_;
    return static_cast<int64_t>(blocks_.size()) * manager_->options().BlockSize;
}

void RecyclableMemoryStream::EnsureCapacity(int64_t size) {
    // Capacity only grows here; a smaller size keeps the buffers already held.
    if (size <= Capacity()) return;
    if (size > (int64_t(1) << 40)) throw engine::IOException("Stream length exceeds the maximum.");
    if (large_) {
        int64_t newSize = 0;
        auto bigger = manager_->GetLargeBuffer(size, newSize);
        std::memcpy(bigger.get(), largeData_, static_cast<std::size_t>(length_));
        // Only after the copy above, since letting go may free the old buffer or give it to
        // another stream.
        ReleaseLargeBuffer();
        large_ = std::make_shared<LargeBuffer>(manager_, std::move(bigger), newSize);
        largeData_ = large_->bytes.get();
        largeSize_ = newSize;
        return;
    }
    while (Capacity() < size) blocks_.push_back(manager_->GetBlock());
}

int64_t RecyclableMemoryStream::Length() const {
    check();
    return length_;
}

int64_t RecyclableMemoryStream::Position() const {
    check();
    return position_;
}

void RecyclableMemoryStream::SetPosition(int64_t value) {
    check();
    if (value < 0) throw engine::ArgumentOutOfRangeException("Non-negative number required.", "value");
    // A position beyond the length is accepted: Read then returns 0, and Write grows the stream.
    position_ = value;
}

int64_t RecyclableMemoryStream::Read(std::span<uint8_t> buffer) {
    check();
    if (position_ >= length_) return 0;
    const int64_t n = std::min<int64_t>(length_ - position_, static_cast<int64_t>(buffer.size()));
    if (large_) {
        std::memcpy(buffer.data(), largeData_ + position_, static_cast<std::size_t>(n));
    } else {
        const int64_t bs = manager_->options().BlockSize;
        int64_t done = 0;
        while (done < n) {
            int64_t at = position_ + done;
            int64_t inBlock = at % bs;
            // Cuts each copy at the block's end: with 1024-byte blocks, reading 100 bytes at
            // position 1000 takes 24 from block 0 and 76 from the start of block 1.
            int64_t piece = std::min(n - done, bs - inBlock);
            std::memcpy(buffer.data() + done, blocks_[static_cast<std::size_t>(at / bs)].get() + inBlock,
                        static_cast<std::size_t>(piece));
            done += piece;
        }
    }
    position_ += n;
    return n;
}

std::span<const uint8_t> RecyclableMemoryStream::PeekBuffer(int64_t count) const {
    // Compares against length_ - count rather than adding count to the position, so a huge count
    // cannot overflow.
    if (disposed_ || !large_ || count < 0 || position_ > length_ - count) return {};
    return std::span<const uint8_t>(largeData_ + position_, static_cast<std::size_t>(count));
}

engine::Stream::SharedBytes RecyclableMemoryStream::ShareBuffer(int64_t count) {
    const auto bytes = PeekBuffer(count);
    if (bytes.size() != static_cast<std::size_t>(count)) return {};
    // Handing out large_ raises its use count, which is how OwnLargeBuffer and ReleaseLargeBuffer
    // notice the reader.
    return {large_, bytes};
}

void RecyclableMemoryStream::OwnLargeBuffer() {
    // Only this stream hands out holders, and it is used by one thread at a time: a count of one
    // cannot grow behind its back.
    if (!large_ || large_.use_count() == 1) return;
    int64_t size = 0;
    // Asks for exactly the old size, so the capacity that Write has just ensured still holds after
    // the switch.
    auto copy = manager_->GetLargeBuffer(largeSize_, size, true);
    std::memcpy(copy.get(), largeData_, static_cast<std::size_t>(length_));
    ReleaseLargeBuffer();
    large_ = std::make_shared<LargeBuffer>(manager_, std::move(copy), size);
    largeData_ = large_->bytes.get();
    largeSize_ = size;
}

int64_t RecyclableMemoryStream::Seek(int64_t offset, engine::SeekOrigin origin) {
    check();
    int64_t target = engine::seekTarget(offset, origin, position_, length_);
    if (target < 0)
        throw engine::IOException(
            "An attempt was made to move the position before the beginning of the stream.");
    position_ = target;
    return target;
}

void RecyclableMemoryStream::SetLength(int64_t value) {
    check();
    if (value < 0) throw engine::ArgumentOutOfRangeException("Non-negative number required.", "value");
    // Comes before the length changes, so a failure to grow leaves length and position as they
    // were.
    EnsureCapacity(value);
    length_ = value;
    position_ = std::min(position_, value);
}

void RecyclableMemoryStream::Write(std::span<const uint8_t> bytes) {
    check();
    const int64_t end = position_ + static_cast<int64_t>(bytes.size());
    // Runs before OwnLargeBuffer: if it has to grow a shared large buffer, the stream already gets
    // one of its own and no second copy is made.
    EnsureCapacity(end);
    OwnLargeBuffer();
    const int64_t n = static_cast<int64_t>(bytes.size());
    if (large_) {
        std::memcpy(largeData_ + position_, bytes.data(), bytes.size());
    } else {
        const int64_t bs = manager_->options().BlockSize;
        int64_t done = 0;
        while (done < n) {
            int64_t at = position_ + done;
            int64_t inBlock = at % bs;
            int64_t piece = std::min(n - done, bs - inBlock);
            std::memcpy(blocks_[static_cast<std::size_t>(at / bs)].get() + inBlock, bytes.data() + done,
                        static_cast<std::size_t>(piece));
            done += piece;
        }
    }
    position_ = end;
    // Overwriting bytes inside the stream leaves the length alone; only a write past the end
    // extends it.
    length_ = std::max(length_, end);
}

// Expects the bytes to be in blocks still and `capacity` to be no less than length_; both callers
// see to that.
void RecyclableMemoryStream::MoveIntoLargeBuffer(int64_t capacity, bool exact) {
    int64_t size = 0;
    // At least 1, as a size of 0 would round to 0 and give a list index below zero.
    auto buffer = manager_->GetLargeBuffer(std::max<int64_t>(capacity, 1), size, exact);
    const int64_t bs = manager_->options().BlockSize;
    // The last block is copied only as far as it is filled: a length of 2500 in 1024-byte blocks
    // copies 1024, 1024 and 452 bytes.
    for (int64_t at = 0; at < length_; at += bs)
        std::memcpy(buffer.get() + at, blocks_[static_cast<std::size_t>(at / bs)].get(),
                    static_cast<std::size_t>(std::min(bs, length_ - at)));
    manager_->ReturnBlocks(blocks_);
    large_ = std::make_shared<LargeBuffer>(manager_, std::move(buffer), size);
    largeData_ = large_->bytes.get();
    largeSize_ = size;
}

std::span<uint8_t> RecyclableMemoryStream::GetBuffer() {
    check();
    if (!large_) MoveIntoLargeBuffer(length_);
    OwnLargeBuffer();  // the caller may write into it
    // Spans the whole capacity, which can exceed the length, so the caller has to cut it to the
    // bytes it needs.
    return std::span<uint8_t>(largeData_, static_cast<std::size_t>(largeSize_));
}

std::span<uint8_t> RecyclableMemoryStream::SetLengthInOnePiece(int64_t length) {
    check();
    if (length < 0) throw engine::ArgumentOutOfRangeException("Non-negative number required.", "length");
    if (length > (int64_t(1) << 40)) throw engine::IOException("Stream length exceeds the maximum.");
    // Straight into one buffer: growing by blocks first would only be copied over. A pooled size
    // only when rounding up to it wastes little, as the stream may live long; else just the length.
    if (!large_ && length > Capacity()) {
        const int64_t m = manager_->options().LargeBufferMultiple;
        // With a multiple of 1048576, a length of 10000000 rounds to 10485760 and wastes 485760,
        // under the limit of 1250000, so the pooled size is used. A length of 1200000 would waste
        // 897152, over 150000, so the buffer is made to fit.
        MoveIntoLargeBuffer(length, (length + m - 1) / m * m - length > length / 8);
    }
    // Without this, GetBuffer would fetch a large buffer just to return no bytes.
    if (length == 0 && !large_) {
        SetLength(0);
        return {};
    }
    // Must precede GetBuffer, which takes the size from length_ when the bytes still lie in
    // blocks; it also grows a large buffer that is too small.
    SetLength(length);
    return GetBuffer().first(static_cast<std::size_t>(length));
}

void RecyclableMemoryStream::Dispose() {
    // Makes a second call harmless, such as the destructor's after an explicit Dispose.
    if (disposed_) return;
    disposed_ = true;
    manager_->ReturnBlocks(blocks_);
    ReleaseLargeBuffer();  // back to the pool now, or when the last reader sharing it lets go
    length_ = position_ = 0;
}

}  // namespace ROZazuvi
