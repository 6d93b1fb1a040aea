#pragma once
// Read-only view of a scrambled package file: hides the header at the start of the file and undoes
// the repeating byte key laid over everything behind it, so that the file reads as the plain archive
// it holds. Positions are those of the plain archive (0 is the first byte behind the header); Seek
// and Position move the file by the same amount, so the two never drift apart. Owns the file stream.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/assets/Stream.h"

namespace ROZazuvi {

class ZipReadStream final : public engine::Stream {
public:
    // Places the file at the header's end. An empty key leaves the stream unreadable: every read
    // fails with an I/O error, so a scrambled archive cannot be taken for a plain one.
    ZipReadStream(std::shared_ptr<engine::Stream> fileStream, std::vector<uint8_t> key, int32_t headerLength);
    ~ZipReadStream() override;

    int32_t headerLength() const { return mHeaderLength; }

    bool CanRead() const override;
    bool CanSeek() const override { return mFileStream && mFileStream->CanSeek(); }
    bool CanWrite() const override { return mFileStream && mFileStream->CanWrite(); }
    int64_t Length() const override;
    int64_t Position() const override;
    void SetPosition(int64_t value) override;
    int64_t Read(std::span<uint8_t> buffer) override;
    using engine::Stream::Read;
    int ReadByte() override;
    // In archive positions; returns the new one. A target before the start is an I/O error.
    int64_t Seek(int64_t offset, engine::SeekOrigin origin) override;
    void SetLength(int64_t) override;
    void Write(std::span<const uint8_t>) override;
    void Flush() override;
    void Close() override;
    void Dispose() override;
    engine::Task<void> DisposeAsync() override;

private:
    void descramble(std::span<uint8_t> bytes, int64_t position) const;

    std::shared_ptr<engine::Stream> mFileStream;
    std::vector<uint8_t> KEY;
    std::size_t KEY_LEN = 0;
    int32_t mHeaderLength = 0;
};

}  // namespace ROZazuvi
