#include "client/resources/BundleReadStream.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"

namespace ROZazuvi {

BundleReadStream::BundleReadStream(std::shared_ptr<engine::Stream> rawStream, std::string name)
    : mRawStream(std::move(rawStream)), mName(std::move(name)) {
    // Per thread, so constructions on different threads cannot mix their comparisons.
    thread_local std::array<uint8_t, engine::BundleFormat::HeaderSize> tmpbuffer;
    tmpbuffer.fill(0);
    std::size_t got = 0;
    if (mRawStream && mRawStream->CanRead()) {
        mRawStream->SetPosition(0);
        while (got < tmpbuffer.size()) {
            int64_t n = mRawStream->Read(std::span<uint8_t>(tmpbuffer.data() + got, tmpbuffer.size() - got));
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        mRawStream->SetPosition(0);
    }
    mHeaderLength = got == tmpbuffer.size() && tmpbuffer == BundleHeader() ? 0 : HeaderSize;
}

BundleReadStream::~BundleReadStream() {
    Dispose();
}

bool BundleReadStream::IsFileStream() const {
    return dynamic_cast<const engine::FileStream*>(mRawStream.get()) != nullptr;
}

bool BundleReadStream::CanRead() const {
    if (mRawStream && mRawStream->CanRead()) return true;
    engine::Debug::LogError("BundleReadStream: mRawStream is not readable! " + mName);
    return false;
}

void BundleReadStream::SetPosition(int64_t value) {
    mPoisiton = value;
    mRawStream->SetPosition(std::max<int64_t>(0, value - mHeaderLength));
}

int64_t BundleReadStream::Read(std::span<uint8_t> buffer) {
    if (!mRawStream || !mRawStream->CanRead()) {
        engine::Debug::LogError("Can't read from stream! " + mName);
        return 0;
    }
    const int64_t count = static_cast<int64_t>(buffer.size());
    const int64_t n = std::min(Length() - mPoisiton, count);
    if (n <= 0) return 0;
    const auto& header = BundleHeader();
    if (mPoisiton >= mHeaderLength) {
        int64_t got = mRawStream->Read(buffer);
        mPoisiton = mRawStream->Position() + mHeaderLength;
        return got;
    }
    if (mPoisiton + n < mHeaderLength) {
        std::memcpy(buffer.data(), header.data() + mPoisiton, static_cast<std::size_t>(n));
        mPoisiton += n;
        return n;
    }
    const int64_t h = mHeaderLength - mPoisiton;
    std::memcpy(buffer.data(), header.data() + mPoisiton, static_cast<std::size_t>(h));
    int64_t got = mRawStream->Read(buffer.subspan(static_cast<std::size_t>(h)));
    mPoisiton = mRawStream->Position() + mHeaderLength;
    return h + got;
}

std::span<const uint8_t> BundleReadStream::PeekBuffer(int64_t count) const {
    // Past the header the position is the stored data's own (less the header).
    if (!mRawStream || mPoisiton < mHeaderLength) return {};
    return mRawStream->PeekBuffer(count);
}

engine::Stream::SharedBytes BundleReadStream::ShareBuffer(int64_t count) {
    if (!mRawStream || mPoisiton < mHeaderLength) return {};
    return mRawStream->ShareBuffer(count);
}

int BundleReadStream::ReadByte() {
    if (mPoisiton < mHeaderLength) return BundleHeader()[static_cast<std::size_t>(mPoisiton++)];
    ++mPoisiton;
    return mRawStream->ReadByte();
}

int64_t BundleReadStream::Seek(int64_t offset, engine::SeekOrigin origin) {
    int64_t target = engine::seekTarget(offset, origin, mPoisiton, Length());
    if (target < 0) throw engine::IOException("Seek before beginning.");
    SetPosition(target);
    return target;
}

void BundleReadStream::SetLength(int64_t) {
    throw engine::IOException("SetLength not supported.");
}

void BundleReadStream::Write(std::span<const uint8_t>) {
    throw engine::IOException("Write not supported.");
}

void BundleReadStream::Flush() {
    if (mRawStream) mRawStream->Flush();
}

void BundleReadStream::Close() {
    if (mRawStream) mRawStream->Close();
}

void BundleReadStream::Dispose() {
    if (mRawStream) mRawStream->Dispose();
}

engine::Task<void> BundleReadStream::DisposeAsync() {
    if (!mRawStream) return engine::Task<void>::completed();
    return mRawStream->DisposeAsync();
}

}  // namespace ROZazuvi
