#pragma once
// Read-only view of stored bundle data that puts the engine's 29-byte bundle header back in front
// when the data lacks it (shipped bundles are stored without it), and passes complete bundle files
// through unchanged. Owns the stored-data stream.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Stream.h"

namespace ROZazuvi {

class BundleReadStream final : public engine::Stream {
public:
    static constexpr int32_t HeaderSize = static_cast<int32_t>(engine::BundleFormat::HeaderSize);
    static const std::array<uint8_t, engine::BundleFormat::HeaderSize>& BundleHeader() {
        return engine::BundleFormat::Header();
    }

    BundleReadStream(std::shared_ptr<engine::Stream> rawStream, std::string name);
    ~BundleReadStream() override;

    const std::string& name() const { return mName; }
    int32_t headerLength() const { return mHeaderLength; }
    const std::shared_ptr<engine::Stream>& rawStream() const { return mRawStream; }
    // True when the stored data is read straight from an open file.
    bool IsFileStream() const;

    bool CanRead() const override;
    bool CanSeek() const override { return mRawStream && mRawStream->CanSeek(); }
    bool CanWrite() const override { return mRawStream && mRawStream->CanWrite(); }
    int64_t Length() const override { return mRawStream->Length() + mHeaderLength; }
    int64_t Position() const override { return mPoisiton; }
    void SetPosition(int64_t value) override;
    int64_t Read(std::span<uint8_t> buffer) override;
    using engine::Stream::Read;
    int ReadByte() override;
    std::span<const uint8_t> PeekBuffer(int64_t count) const override;
    SharedBytes ShareBuffer(int64_t count) override;
    int64_t Seek(int64_t offset, engine::SeekOrigin origin) override;
    void SetLength(int64_t) override;
    void Write(std::span<const uint8_t>) override;
    void Flush() override;
    void Close() override;
    void Dispose() override;
    engine::Task<void> DisposeAsync() override;

private:
    std::shared_ptr<engine::Stream> mRawStream;
    int32_t mHeaderLength = 0;
    int64_t mPoisiton = 0;
    std::string mName;
};

}  // namespace ROZazuvi
