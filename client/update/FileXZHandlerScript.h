#pragma once
// The receive handler of a foreground file download: writes the body into the target file through
// the buffer the client lends it, and resumes a partial file from its length. Only the body of a
// reply that carries the file is written: 200, and 206 when a range was asked for. A 200 answer to
// a range request replaces the partial file from its first byte; the body of any other reply (an
// error page, a redirect, a 304) never reaches the file. Lengths are 64-bit.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "client/update/DownloadFile.h"
#include "engine/net/WebRequest.h"

namespace ROZazuvi {

class FileXZHandlerScript : public engine::net::DownloadHandlerScript {
public:
    // Opens savePath (its folder made when missing): appending with `range`, emptied otherwise.
    // Throws std::system_error when the file cannot be opened, for example while another download
    // writes it. The lent buffer is kept alive as long as the handler is.
    FileXZHandlerScript(std::shared_ptr<std::vector<uint8_t>> fileBuf, const std::string& savePath,
                        bool range = false);
    ~FileXZHandlerScript() override;

    // The value of the request's Range header: "bytes=" + the bytes in the file + "-".
    std::string HeaderRange() const;
    bool HasLengthHader() const { return mHasLengthHeader; }

    bool ReceiveData(const uint8_t* d, int len) override;
    void ReceiveResponseCode(long code) override;
    void ReceiveContentLengthHeader(uint64_t recvLength) override;
    // Fraction of mTotalLength in the file; 0 until a Content-Length is in, never above 1.
    float GetProgress() const override;
    void CompleteContent() override;
    void Dispose() override;
    // Disposes, then deletes the target file.
    void Abort();

    // The whole file's size as the record or patch list gives it; 0: not known. The transfer is
    // refused at the first byte past it (of a resume: past what remains).
    void SetSizeLimit(uint64_t wholeFileBytes) { mSizeLimit = wholeFileBytes; }
    bool PassedSizeLimit() const { return mPassedLimit; }
    // A write failed because the disk is full.
    bool DiskFull() const { return mDiskFull; }

    int64_t ReceivedLength() const { return mReceivedLength; }
    int64_t TotalLength() const { return mTotalLength; }
    int64_t ExpectedLength() const { return mExpectedLength; }
    // The reply carried the file and all of it arrived (when its length was announced).
    bool ReceivedWhole() const;
    const std::string& SavePath() const { return mSaveFilePath; }

private:
    std::shared_ptr<std::vector<uint8_t>> mBuffer;
    std::string mSaveFilePath;
    int64_t mTotalLength = 0;
    int64_t mExpectedLength = -1;
    int64_t mReceivedLength = 0;
    bool mDisposed = false;
    bool mHasLengthHeader = false;
    std::unique_ptr<DownloadFile> mFStream;
    bool mRange = false;
    // Whether the current reply's body goes into the file; unknown (true) until its status is in.
    bool mWritable = true;
    bool mWriteFailed = false;
    uint64_t mSizeLimit = 0;
    bool mPassedLimit = false;
    bool mDiskFull = false;
};

}  // namespace ROZazuvi
