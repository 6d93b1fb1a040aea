#pragma once
// Optional disk layer under a bundle record's stream: a DiskCacheReadStream wraps bundle data held in
// memory and, shortly after it is made, the writer thread copies that data into one shared cache
// file ("abcache" in the temporary-cache folder); from then on reads come from the file and the
// memory goes. The writer is throttled by a device tier chosen from memory and free disk space.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "client/core/helpers/Singleton.h"
#include "engine/assets/Stream.h"

namespace ROZazuvi {

enum class DeviceTier : int { Aggressive = 0, Balanced = 1, Conservative = 2 };

struct DiskCacheTierSettings {
    int64_t EnqueueDelayMs;
    int64_t YieldEveryBytes;
    int64_t BaseSleepMs;
    int32_t QueueDepthSoftLimit;
    int64_t ExtraSleepMsOnPressure;
    int64_t MaxSleepMs;
    int64_t TargetWriteBytesPerSecond;

    static DiskCacheTierSettings For(DeviceTier tier);
};

// The writer's throttling window: bytes written since the window started.
class DiskCacheWriteThrottle {
public:
    DiskCacheWriteThrottle(DiskCacheTierSettings settings, int64_t nowMs)
        : settings_(settings), windowStartMs_(nowMs) {}
    // After writing `bytes` with `queueLength` streams waiting: -1 while the window is still open;
    // otherwise the window closes and the result is the milliseconds to sleep (0: just yield).
    int64_t Apply(int64_t bytes, int32_t queueLength, int64_t nowMs);
    int64_t windowBytes() const { return windowBytes_; }

private:
    DiskCacheTierSettings settings_;
    int64_t windowStartMs_;
    int64_t windowBytes_ = 0;
};

class BundleDiskCacheManager;

class DiskCacheReadStream final : public engine::Stream,
                                  public std::enable_shared_from_this<DiskCacheReadStream> {
public:
    // Keeps the source and its length and hands the stream to the manager's deferred enqueue
    // (creating the manager on first use).
    static std::shared_ptr<DiskCacheReadStream> Create(std::shared_ptr<engine::Stream> source);
    explicit DiskCacheReadStream(std::shared_ptr<engine::Stream> source);
    ~DiskCacheReadStream() override;

    bool CanRead() const override { return true; }
    bool CanSeek() const override { return true; }
    bool CanWrite() const override { return false; }
    int64_t Length() const override { return mLength; }
    int64_t Position() const override { return mPoisiton; }
    void SetPosition(int64_t value) override { mPoisiton = value; }
    int64_t Read(std::span<uint8_t> buffer) override;
    using engine::Stream::Read;
    int ReadByte() override;
    int64_t Seek(int64_t offset, engine::SeekOrigin origin) override;
    void SetLength(int64_t) override {}
    void Write(std::span<const uint8_t>) override {}
    void Flush() override {}
    void Dispose() override;

    // Copying to the file failed: the owner disposes its stream.
    bool ShouldDispose() const { return mCacheFailed.load(std::memory_order_seq_cst); }
    bool cached() const;
    bool caching() const { return mCacheing.load(); }
    int64_t offset() const { return mOffset.load(); }

private:
    friend class BundleDiskCacheManager;
    std::atomic<int64_t> mPoisiton{0};
    std::atomic<int64_t> mOffset{0};
    int64_t mLength = 0;
    std::atomic<bool> mCacheFailed{false};
    std::atomic<bool> mCacheing{false};
    std::shared_ptr<engine::Stream> mOrignalStream;
    mutable std::mutex mStreamLock;
    std::shared_ptr<BundleDiskCacheManager> mManager;
};

class BundleDiskCacheManager : public Singleton<BundleDiskCacheManager> {
public:
    struct DiagnosticsMetrics {
        int64_t CacheReadCount = 0;
        int64_t OriginalReadCount = 0;
        int64_t WriteBytes = 0;
        int64_t WriteJobCount = 0;
        int64_t WriteMsTotal = 0;
        int64_t ReadLockWaitCount = 0;
        int64_t ReadLockWaitTicks = 0;
        int64_t WriteSleepMs = 0;
        int32_t MaxQueueDepth = 0;
    };
    static constexpr int32_t CopyBufferSize = 102400;

    BundleDiskCacheManager();
    ~BundleDiskCacheManager() override;

    // Memory and free space in MB (-1: unknown free space).
    static DeviceTier ChooseTier(int64_t memoryMb, int64_t freeDiskMb);
    static bool TryReadMetrics(DiagnosticsMetrics& metrics);

    void DeferredEnqueue(std::shared_ptr<DiskCacheReadStream> stream);
    DeviceTier deviceTier() const { return mDeviceTier; }
    const DiskCacheTierSettings& tierSettings() const { return mTierSettings; }
    const std::string& filePath() const { return mFilePath; }
    int64_t enqueueCount() const { return mEnqueueCount.load(); }

protected:
    void OnRelease() override;

private:
    friend class DiskCacheReadStream;
    void enqueueNow(std::shared_ptr<DiskCacheReadStream> stream);
    void writerLoop();
    void write(DiskCacheReadStream& s, std::vector<uint8_t>& buffer, int32_t left);
    int64_t nowMs() const;
    int64_t readCached(const DiskCacheReadStream& s, std::span<uint8_t> buffer, int64_t position);

    static inline std::atomic<BundleDiskCacheManager*> sExistingInstance{nullptr};
    static inline std::atomic<uint64_t> sGeneration{0};

    uint64_t mGeneration = 0;
    std::unique_ptr<engine::FileStream> mWriteStream;
    std::deque<std::shared_ptr<DiskCacheReadStream>> mCacheQueue;
    std::mutex mQueueLock;
    std::condition_variable mSignal;
    bool mSignalled = false;
    bool mStopping = false;
    std::string mFilePath;
    int64_t mWriteStopwatchStart = 0;
    DeviceTier mDeviceTier = DeviceTier::Conservative;
    DiskCacheTierSettings mTierSettings{};
    std::unique_ptr<DiskCacheWriteThrottle> mThrottle;
    std::atomic<int64_t> mCacheReadCount{0}, mOriginalReadCount{0}, mWriteBytesCount{0}, mWriteJobCount{0},
        mWriteMsTotal{0}, mReadLockWaitCount{0}, mReadLockWaitTicks{0}, mWriteSleepMs{0}, mEnqueueCount{0};
    std::atomic<int32_t> mMaxQueueDepth{0};
    std::thread mWriter;
};

}  // namespace ROZazuvi
