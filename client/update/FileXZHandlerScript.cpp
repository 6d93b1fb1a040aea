/*
 * Streams the body of an HTTP reply into a file and keeps the counts that tell how far it got. The
 * status code decides whether the body may be written, the length header then fixes the expected
 * total, and chunks of data are checked, counted and written. A failed write is logged and kept as
 * a flag, which makes later chunks and the final completeness check answer false.
 */
#include "client/update/FileXZHandlerScript.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <system_error>

#include "client/core/helpers/FileUtils.h"
#include "client/core/log/DIDid.h"

namespace ROZazuvi {

// The span for the base class is taken before the pointer moves into mBuffer, because bases are
// initialised first. It points into the vector's storage, so the vector must not be resized while
// the handler lives.
FileXZHandlerScript::FileXZHandlerScript(std::shared_ptr<std::vector<uint8_t>> fileBuf,
                                         const std::string& savePath, bool range)
    : engine::net::DownloadHandlerScript(fileBuf ? std::span<uint8_t>(*fileBuf) : std::span<uint8_t>()),
      mBuffer(std::move(fileBuf)),
      mSaveFilePath(savePath),
      mFStream(std::make_unique<DownloadFile>(savePath, range)),
      mRange(range) {
    // The Content-Length of a 206 covers only the rest, so the total starts at what is on disk:
    // 300 bytes held plus 700 announced give 1000.
    if (range) mReceivedLength = mTotalLength = mFStream->length();
}

FileXZHandlerScript::~FileXZHandlerScript() {
    Dispose();
}

std::string FileXZHandlerScript::HeaderRange() const {
    return "bytes=" + std::to_string(mReceivedLength) + "-";
}

void FileXZHandlerScript::ReceiveResponseCode(long code) {
    mWritable = code == 200 || (code == 206 && mRange);
    if (code != 200 || !mRange || !mFStream || mFStream->length() == 0) return;
    // The server ignored the range and sends the whole file: it replaces the partial one.
    try {
        mFStream->truncate();
        // The status must come before the length header: the other way round, this reset would
        // wipe the announced total.
        mReceivedLength = mTotalLength = 0;
    } catch (...) {
        DIDid::Exception(std::current_exception());
        mWriteFailed = true;
    }
}

bool FileXZHandlerScript::ReceiveData(const uint8_t* d, int len) {
    if (!d || len <= 0 || mWriteFailed || mPassedLimit) return false;
    // With a limit of 1000 and 900 bytes received, a chunk of 100 passes and one of 101 is refused
    // before any of it is written.
    if (mWritable && mSizeLimit > 0 &&
        static_cast<uint64_t>(mReceivedLength) + static_cast<uint64_t>(len) > mSizeLimit) {
        // A body with no end (or a wrong one) must not fill the device.
        DIDid::Error("DownloadFileHandler Error, the body passes the expected " + std::to_string(mSizeLimit) +
                     " bytes: " + mSaveFilePath);
        mPassedLimit = true;
        return false;
    }
    mReceivedLength += len;
    if (mDisposed || !mWritable || !mFStream) return true;
    try {
        mFStream->write(d, static_cast<size_t>(len));
    } catch (const std::system_error& e) {
        DIDid::Exception(std::current_exception());
        mDiskFull = e.code().value() == ENOSPC || e.code().value() == EDQUOT;
        mWriteFailed = true;
        return false;
    } catch (...) {
        DIDid::Exception(std::current_exception());
        mWriteFailed = true;
        return false;
    }
    return true;
}

void FileXZHandlerScript::ReceiveContentLengthHeader(uint64_t recvLength) {
    if (mHasLengthHeader) return;
    mHasLengthHeader = true;
    // Capping at half the range keeps the cast positive and leaves room to add the partial file's
    // length.
    int64_t length = static_cast<int64_t>(std::min<uint64_t>(recvLength, INT64_MAX / 2));
    mTotalLength += length;
    mExpectedLength = length;
}

float FileXZHandlerScript::GetProgress() const {
    if (mTotalLength <= 0 || !mHasLengthHeader) return 0;
    double f = static_cast<double>(mReceivedLength) / static_cast<double>(mTotalLength);
    return static_cast<float>(std::clamp(f, 0.0, 1.0));
}

bool FileXZHandlerScript::ReceivedWhole() const {
    if (!mWritable || mWriteFailed) return false;
    // Without an announced length there is nothing to compare with, so a writable reply counts as
    // whole.
    return !mHasLengthHeader || mReceivedLength == mTotalLength;
}

void FileXZHandlerScript::CompleteContent() {
    if (mFStream) mFStream->close();
}

void FileXZHandlerScript::Dispose() {
    // Chunks that still arrive after this are counted but dropped.
    mDisposed = true;
    mFStream.reset();
}

void FileXZHandlerScript::Abort() {
    Dispose();
    FileUtils::DeleteFile(mSaveFilePath);
}

}  // namespace ROZazuvi
