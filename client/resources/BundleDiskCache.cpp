#include "client/resources/BundleDiskCache.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "client/core/log/DIDid.h"
#include "client/resources/ABData.h"
#include "engine/async/Task.h"
#include "engine/device/Application.h"
#include "engine/device/SystemInfo.h"

namespace ROZazuvi {

namespace {
int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Each reading thread's own handle on the cache file of the current manager.
struct ReadHandle {
    uint64_t generation = 0;
    std::unique_ptr<engine::FileStream> file;
};
thread_local ReadHandle tReadHandle;

}  // namespace

// --- tiers and throttling ----------------------------------------------------------------------------

DiskCacheTierSettings DiskCacheTierSettings::For(DeviceTier tier) {
    switch (tier) {
        case DeviceTier::Aggressive:
            return {200, 262144, 0, 64, 0, 4, 67108864};
        case DeviceTier::Balanced:
            return {600, 196608, 1, 40, 1, 10, 41943040};
        case DeviceTier::Conservative:
            break;
    }
    return {1200, 131072, 1, 20, 2, 20, 25165824};
}

int64_t DiskCacheWriteThrottle::Apply(int64_t bytes, int32_t queueLength, int64_t nowMs) {
    windowBytes_ += bytes;
    if (windowBytes_ < settings_.YieldEveryBytes) return -1;
    const int64_t elapsed = std::max<int64_t>(1, nowMs - windowStartMs_);
    const int64_t allowed = std::max<int64_t>(1, elapsed * settings_.TargetWriteBytesPerSecond / 1000);
    int64_t sleep = settings_.BaseSleepMs;
    if (windowBytes_ > allowed) {
        const int64_t needed = (windowBytes_ * 1000 + settings_.TargetWriteBytesPerSecond - 1) /
                               settings_.TargetWriteBytesPerSecond;
        sleep += std::max<int64_t>(0, needed - elapsed);
    }
    if (queueLength >= settings_.QueueDepthSoftLimit) sleep += settings_.ExtraSleepMsOnPressure;
    sleep = std::min(sleep, settings_.MaxSleepMs);
    windowBytes_ = 0;
    windowStartMs_ = nowMs;
    return std::max<int64_t>(0, sleep);
}

DeviceTier BundleDiskCacheManager::ChooseTier(int64_t memoryMb, int64_t freeDiskMb) {
    if (memoryMb <= 3072 || (freeDiskMb >= 0 && freeDiskMb < 2048)) return DeviceTier::Conservative;
    if (freeDiskMb < 8192 || memoryMb < 7168) return DeviceTier::Balanced;
    return DeviceTier::Aggressive;
}

// --- stream --------------------------------------------------------------------------------------------

std::shared_ptr<DiskCacheReadStream> DiskCacheReadStream::Create(std::shared_ptr<engine::Stream> source) {
    auto s = std::make_shared<DiskCacheReadStream>(std::move(source));
    s->mManager->DeferredEnqueue(s);
    return s;
}

DiskCacheReadStream::DiskCacheReadStream(std::shared_ptr<engine::Stream> source)
    : mLength(source ? source->Length() : 0),
      mOrignalStream(std::move(source)),
      mManager(BundleDiskCacheManager::InstancePtr()) {}

DiskCacheReadStream::~DiskCacheReadStream() = default;

bool DiskCacheReadStream::cached() const {
    std::lock_guard lock(mStreamLock);
    return !mOrignalStream && !mCacheFailed.load();
}

int64_t DiskCacheReadStream::Read(std::span<uint8_t> buffer) {
    if (buffer.empty()) return 0;
    auto& m = *mManager;
    {
        std::unique_lock lock(mStreamLock, std::try_to_lock);
        int64_t waitStart = 0;
        if (!lock.owns_lock()) {
            waitStart = ABData::Timestamp();
            lock.lock();
        }
        int64_t result = -1;
        if (mOrignalStream) {
            mOrignalStream->SetPosition(mPoisiton);
            int64_t n = mOrignalStream->Read(buffer);
            mPoisiton += n;
            if (n > 0) ++m.mOriginalReadCount;
            result = n;
        }
        lock.unlock();
        if (waitStart > 0) {
            int64_t ticks = ABData::Timestamp() - waitStart;
            ++m.mReadLockWaitCount;
            if (ticks > 0) m.mReadLockWaitTicks += ticks;
        }
        if (result >= 0) return result;
    }
    ++m.mCacheReadCount;
    int64_t n = m.readCached(*this, buffer, mPoisiton);
    mPoisiton += n;
    return n;
}

int DiskCacheReadStream::ReadByte() {
    if (mPoisiton >= mLength) return -1;
    uint8_t b = 0;
    return Read(std::span<uint8_t>(&b, 1)) == 1 ? b : -1;
}

int64_t DiskCacheReadStream::Seek(int64_t offset, engine::SeekOrigin origin) {
    int64_t target = engine::seekTarget(offset, origin, mPoisiton, mLength);
    mPoisiton = std::max<int64_t>(0, target);
    return mPoisiton;
}

void DiskCacheReadStream::Dispose() {
    std::lock_guard lock(mStreamLock);
    if (mOrignalStream) {
        mOrignalStream->Dispose();
        mOrignalStream.reset();
    }
}

// --- manager ---------------------------------------------------------------------------------------

BundleDiskCacheManager::BundleDiskCacheManager() {
    namespace fs = std::filesystem;
    mGeneration = ++sGeneration;
    mWriteStopwatchStart = steadyMs();
    mFilePath = (fs::path(engine::Application::temporaryCachePath()) / "abcache").generic_string();
    try {
        std::error_code ec;
        fs::create_directories(fs::path(mFilePath).parent_path(), ec);
        mWriteStream =
            std::make_unique<engine::FileStream>(mFilePath, engine::FileStream::Mode::CreateReadWrite);
    } catch (...) {
        DIDid::Exception(std::current_exception());
    }
    const int64_t memoryMb = engine::SystemInfo::totalMemoryBytes() / (1024 * 1024);
    int64_t freeMb = -1;
    std::error_code ec;
    auto space = fs::space(fs::path(mFilePath).parent_path(), ec);
    if (!ec) freeMb = static_cast<int64_t>(space.available / (1024 * 1024));
    mDeviceTier = ChooseTier(memoryMb, freeMb);
    mTierSettings = DiskCacheTierSettings::For(mDeviceTier);
    mThrottle = std::make_unique<DiskCacheWriteThrottle>(mTierSettings, nowMs());
    sExistingInstance = this;
    mWriter = std::thread([this] {
        engine::setThreadName("BundleDiskCache");
        writerLoop();
    });
}

BundleDiskCacheManager::~BundleDiskCacheManager() {
    OnRelease();
}

void BundleDiskCacheManager::OnRelease() {
    {
        std::lock_guard lock(mQueueLock);
        mStopping = true;
        mSignalled = true;
    }
    mSignal.notify_all();
    if (mWriter.joinable() && mWriter.get_id() != std::this_thread::get_id()) mWriter.join();
    BundleDiskCacheManager* self = this;
    sExistingInstance.compare_exchange_strong(self, nullptr);
}

int64_t BundleDiskCacheManager::nowMs() const {
    return steadyMs() - mWriteStopwatchStart;
}

bool BundleDiskCacheManager::TryReadMetrics(DiagnosticsMetrics& out) {
    BundleDiskCacheManager* m = sExistingInstance.load();
    if (!m) {
        out = {};
        return false;
    }
    out.CacheReadCount = m->mCacheReadCount.load();
    out.OriginalReadCount = m->mOriginalReadCount.load();
    out.WriteBytes = m->mWriteBytesCount.load();
    out.WriteJobCount = m->mWriteJobCount.load();
    out.WriteMsTotal = m->mWriteMsTotal.load();
    out.ReadLockWaitCount = m->mReadLockWaitCount.load();
    out.ReadLockWaitTicks = m->mReadLockWaitTicks.load();
    out.WriteSleepMs = m->mWriteSleepMs.load();
    std::atomic_thread_fence(std::memory_order_seq_cst);
    out.MaxQueueDepth = m->mMaxQueueDepth.load();
    return true;
}

void BundleDiskCacheManager::DeferredEnqueue(std::shared_ptr<DiskCacheReadStream> stream) {
    if (!stream) return;
    auto self = InstancePtr();
    struct Delayed {
        static engine::Task<void> run(std::shared_ptr<BundleDiskCacheManager> m,
                                      std::shared_ptr<DiskCacheReadStream> s, int64_t delayMs) {
            co_await engine::delaySeconds(static_cast<double>(delayMs) / 1000.0, engine::DelayType::Realtime);
            m->enqueueNow(std::move(s));
        }
    };
    auto t = Delayed::run(self, std::move(stream), mTierSettings.EnqueueDelayMs);
    t.forget();
}

void BundleDiskCacheManager::enqueueNow(std::shared_ptr<DiskCacheReadStream> stream) {
    std::size_t length = 0;
    {
        std::lock_guard lock(mQueueLock);
        mCacheQueue.push_back(std::move(stream));
        length = mCacheQueue.size();
        mSignalled = true;
    }
    ++mEnqueueCount;
    int32_t seen = mMaxQueueDepth.load();
    while (static_cast<int32_t>(length) > seen &&
           !mMaxQueueDepth.compare_exchange_weak(seen, static_cast<int32_t>(length))) {
    }
    mSignal.notify_one();
}

void BundleDiskCacheManager::writerLoop() {
    std::vector<uint8_t> buffer(CopyBufferSize);
    for (;;) {
        std::shared_ptr<DiskCacheReadStream> s;
        int32_t left = 0;
        {
            std::unique_lock lock(mQueueLock);
            if (mStopping) return;
            if (mCacheQueue.empty()) {
                mSignal.wait(lock, [this] { return mSignalled; });
                mSignalled = false;  // auto-reset
                continue;
            }
            s = std::move(mCacheQueue.front());
            mCacheQueue.pop_front();
            left = static_cast<int32_t>(mCacheQueue.size());
        }
        write(*s, buffer, left);
    }
}

void BundleDiskCacheManager::write(DiskCacheReadStream& s, std::vector<uint8_t>& buffer, int32_t left) {
    const int64_t start = nowMs();
    try {
        if (!mWriteStream) throw engine::IOException("the cache file " + mFilePath + " is not open");
        s.mOffset = mWriteStream->Position();
        s.mCacheing = true;
        for (int64_t offset = 0; offset < s.mLength;) {
            int64_t n = 0;
            {
                std::lock_guard lock(s.mStreamLock);
                if (!s.mOrignalStream) throw engine::ObjectDisposedException();
                s.mOrignalStream->SetPosition(offset);
                n = s.mOrignalStream->Read(buffer);
            }
            if (n <= 0) break;
            mWriteStream->Write(std::span<const uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
            mWriteBytesCount += n;
            int64_t sleep = mThrottle->Apply(n, left, nowMs());
            if (sleep == 0) {
                std::this_thread::yield();
            } else if (sleep > 0) {
                mWriteSleepMs += sleep;
                std::this_thread::sleep_for(std::chrono::milliseconds(sleep));
            }
            offset += n;
        }
        mWriteStream->Flush();
        std::lock_guard lock(s.mStreamLock);
        if (s.mOrignalStream) {
            s.mOrignalStream->Dispose();
            s.mOrignalStream.reset();
        }
    } catch (...) {
        s.mCacheFailed = true;
        DIDid::Exception(std::current_exception(), true);
    }
    mWriteMsTotal += nowMs() - start;
    ++mWriteJobCount;
    s.mCacheing = false;
}

int64_t BundleDiskCacheManager::readCached(const DiskCacheReadStream& s, std::span<uint8_t> buffer,
                                           int64_t position) {
    auto& h = tReadHandle;
    if (!h.file || h.generation != mGeneration) {
        h.file = std::make_unique<engine::FileStream>(mFilePath, engine::FileStream::Mode::OpenRead);
        h.generation = mGeneration;
    }
    const int64_t left = s.mLength - position;
    if (left <= 0) return 0;
    h.file->SetPosition(s.mOffset + position);
    return h.file->Read(
        buffer.first(static_cast<std::size_t>(std::min<int64_t>(left, static_cast<int64_t>(buffer.size())))));
}

}  // namespace ROZazuvi
