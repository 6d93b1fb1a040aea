/*
 * Serves reads from the scrambled file as if only the archive were there. Callers work in archive
 * positions; the mHeaderLength offset is added on the way to mFileStream and taken off on the way
 * back. Read is the one place where bytes are unscrambled, and ReadByte goes through it. The key
 * offset is worked out from the position at each read, so reads may follow a seek in any order.
 */
#include "client/resources/ZipReadStream.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace ROZazuvi {

ZipReadStream::ZipReadStream(std::shared_ptr<engine::Stream> fileStream, std::vector<uint8_t> key,
                             int32_t headerLength)
    : mFileStream(std::move(fileStream)),
      KEY(std::move(key)),
      KEY_LEN(KEY.size()),
      mHeaderLength(std::max<int32_t>(0, headerLength)) {
    if (mFileStream && mFileStream->CanSeek()) mFileStream->SetPosition(mHeaderLength);
}

ZipReadStream::~ZipReadStream() {
    Dispose();
}

bool ZipReadStream::CanRead() const {
    if (mFileStream && mFileStream->CanRead()) return true;
    engine::Debug::LogError("ZipReadStream: mFileStream is not readable! ");
    return false;
}

int64_t ZipReadStream::Length() const {
    // A file shorter than its header gives 0 here, not a negative length.
    return std::max<int64_t>(0, mFileStream->Length() - mHeaderLength);
}

int64_t ZipReadStream::Position() const {
    return mFileStream->Position() - mHeaderLength;
}

void ZipReadStream::SetPosition(int64_t value) {
    if (value < 0) throw engine::ArgumentOutOfRangeException("Non-negative number required.", "value");
    mFileStream->SetPosition(value + mHeaderLength);
}

// XORs each byte with the key byte that belongs to its archive position. With a 4-byte key, a read
// starting at position 6 begins at KEY[2], uses KEY[3], then wraps to KEY[0].
void ZipReadStream::descramble(std::span<uint8_t> bytes, int64_t position) const {
    std::size_t k = static_cast<std::size_t>(position % static_cast<int64_t>(KEY_LEN));
    for (auto& b : bytes) {
        b ^= KEY[k];
        if (++k == KEY_LEN) k = 0;
    }
}

int64_t ZipReadStream::Read(std::span<uint8_t> buffer) {
    if (!mFileStream || !mFileStream->CanRead()) {
        engine::Debug::LogError("Can't read from stream! ");
        return 0;
    }
    // Stops before descramble, where the remainder by KEY_LEN would divide by zero.
    if (KEY_LEN == 0) throw engine::IOException("ZipReadStream: the package key is empty.");
    // The header is never handed out, even to a file stream moved under us.
    if (mFileStream->Position() < mHeaderLength) mFileStream->SetPosition(mHeaderLength);
    // Taken before the read, because reading moves the file on and the key offset belongs to the
    // first byte.
    const int64_t start = Position();
    const int64_t got = mFileStream->Read(buffer);
    // A short read fills only the front of the buffer, so the rest is left untouched.
    if (got > 0) descramble(buffer.first(static_cast<std::size_t>(got)), start);
    return got;
}

int ZipReadStream::ReadByte() {
    uint8_t b = 0;
    return Read(std::span<uint8_t>(&b, 1)) == 1 ? b : -1;
}

int64_t ZipReadStream::Seek(int64_t offset, engine::SeekOrigin origin) {
    const int64_t target = engine::seekTarget(offset, origin, Position(), Length());
    if (target < 0)
        throw engine::IOException("An attempt was made to move the position before the beginning.");
    mFileStream->SetPosition(target + mHeaderLength);
    return target;
}

void ZipReadStream::SetLength(int64_t) {
    throw engine::IOException("SetLength not supported.");
}

void ZipReadStream::Write(std::span<const uint8_t>) {
    throw engine::IOException("Write not supported.");
}

void ZipReadStream::Flush() {
    if (mFileStream) mFileStream->Flush();
}

void ZipReadStream::Close() {
    if (mFileStream) mFileStream->Close();
}

void ZipReadStream::Dispose() {
    if (mFileStream) mFileStream->Dispose();
}

engine::Task<void> ZipReadStream::DisposeAsync() {
    if (!mFileStream) return engine::Task<void>::completed();
    return mFileStream->DisposeAsync();
}

}  // namespace ROZazuvi
