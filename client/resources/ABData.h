#pragma once
// The record of one asset bundle file: name, path, cipher flag, direct dependencies, use count, the
// stream the bundle is read from, the engine bundle once loaded, its loaded assets and preloaded
// sprites, and any load or unload in flight. Records are made and driven by ABManager; everything
// but the deciphering runs on the main thread.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/Assets.h"
#include "engine/async/Task.h"
#include "engine/core/Object.h"

namespace ROZazuvi {

class BundleReadStream;
class DiskCacheReadStream;
class RecyclableMemoryStream;
class RecyclableMemoryStreamManager;

enum class BundleStatus : int { None = 0, Loading = 1, Loaded = 2, Failed = 3, Unloading = 4 };

class ABData : public std::enable_shared_from_this<ABData> {
public:
    static constexpr int32_t DoNotRelease = -100;
    // More records than this reading straight from open files: the next plain bundle is copied
    // into memory and its file closed.
    static constexpr int32_t MaxFileStreams = 800;
    // The longest chain of dependencies one load follows; past it the load stops with an error.
    static constexpr std::size_t MaxDependencyDepth = 64;
    // Counts the top-level loads; a record remembers the one in which it last failed.
    static inline uint64_t sLoadGeneration = 0;
    uint64_t mFailedInLoad = 0;

    struct MemoryMetrics {
        int64_t StreamSmallPoolInUseBytes = 0;
        int64_t StreamSmallPoolFreeBytes = 0;
        int64_t StreamLargePoolInUseBytes = 0;
        int64_t StreamLargePoolFreeBytes = 0;
        int32_t LoadedBundleCount = 0;
        int64_t AssetBundleMemoryBytes = 0;
    };
    struct DiagnosticsMetrics {
        int64_t DecryptCount = 0;
        int64_t DecryptRetryCount = 0;
        int64_t DecryptFailureCount = 0;
        int64_t DecryptBytes = 0;
        int64_t DecryptTotalTicks = 0;
    };
    // Ticks of the monotonic high-resolution timestamp per second.
    static int64_t TimestampFrequency();
    static int64_t Timestamp();

    ABData() = default;
    // A record over a stream that is already open (wrapped in a bundle read stream unless it is one).
    explicit ABData(std::shared_ptr<engine::Stream> stream);
    ~ABData();

    std::string BundleName;
    std::string ResourcePath;
    engine::Ref<engine::Object> LoadedObject;
    std::vector<engine::Ref<engine::Sprite>> mPreloadedSpriteAssets;
    bool Encrypted = false;
    int32_t mRefCount = 0;
    std::vector<std::shared_ptr<ABData>> DependAssetsList;
    std::shared_ptr<engine::AssetBundleCreateRequest> AssetBundleRequest;
    std::shared_ptr<engine::AssetBundleUnloadOperation> UnloadOperation;
    engine::Ref<engine::AssetBundle> Bundle;
    float LoadTimestamp = 0;
    float UnloadTimestamp = 0;
    bool mLoadFailed = false;
    std::shared_ptr<DiskCacheReadStream> mDiskCacheStream;
    std::shared_ptr<BundleReadStream> mManagedStream;
    engine::Task<void> mLoadingTask;
    std::vector<std::shared_ptr<ABData>> mRetainedDepsThisLoad;
    // Why the key cannot name a file (it leaves the bundle folder); empty when it can.
    std::string mKeyError;

    void Retain();
    // Only on a loaded record: count - 1, never below 0.
    void Release();
    // Only on a failed record with a count above 0: count - 1.
    void ReleaseFailedLoadRetain();
    // Gives back a use whatever the status (count - 1, never below 0; -100 untouched): for uses of
    // requests and loads that end with nothing.
    void ReturnUse();
    // Unloads the bundle when it is loaded and unused; true when it did.
    bool GC(bool sync);

    // Loads the bundle (dependencies first) and, when an asset name is given and not loaded yet, that
    // asset. Blocking engine steps with trySyncLoad.
    engine::Task<void> Load(bool trySyncLoad, std::optional<std::string> assetName);
    engine::Task<engine::Ref<engine::Sprite>> LoadSprite(bool trySyncLoad, std::string assetName,
                                                         std::string spriteName);
    engine::Sprite* FindPreloadedSprite(const std::string& spriteName) const;
    // The asset a request for `assetName` receives: the one loaded asset of a single-asset bundle, or
    // the asset loaded under that name; null when it is not loaded.
    engine::Object* GetLoadedAsset(const std::string& assetName) const;

    BundleStatus Status() const;
    int32_t RefCount() const { return mRefCount; }
    bool IsDoNotRelease() const { return mRefCount == DoNotRelease; }
    // Dependencies that this bundle's load holds a use on while it is loaded.
    const std::vector<std::shared_ptr<ABData>>& depsHoldingUse() const { return mDepsHoldingUse; }

    static MemoryMetrics ReadMemoryMetrics();
    static DiagnosticsMetrics ReadDiagnosticsMetrics();
    static int32_t FileStreamCount() { return mFileStreamCount; }
    static const std::shared_ptr<RecyclableMemoryStreamManager>& StreamManager();

    using PathSet = std::unordered_set<const ABData*>;
    // False when the load was cut as a dependency cycle.
    engine::Task<bool> LoadAsyncWrap(bool trySyncLoad, std::shared_ptr<PathSet> path);
    engine::Task<void> LoadInternal(bool trySyncLoad, std::shared_ptr<PathSet> path);
    // Deciphers a file into a pooled memory stream on the worker pool; null on failure.
    static engine::Task<std::shared_ptr<RecyclableMemoryStream>> DecryptAsync(std::string path);
    static void RecordDecryptMetrics(int64_t elapsed, int32_t retries, bool failed, int64_t bytes);
    static int64_t TryGetResourceFileLength(const std::string& path);

    void ReleaseInternal(bool sync);
    void ReleaseStream();
    void ReleaseDeps();
    void ReleaseRetainedDepsThisLoad();

    // Tear-down: drops the links to other records (which may form cycles).
    void ClearLinks() {
        DependAssetsList.clear();
        mRetainedDepsThisLoad.clear();
        mDepsHoldingUse.clear();
        mWaitingOn.clear();
    }
    // Tear-down of the process-wide counters (tests).
    static void ResetStatics();

private:
    void attachStream(std::shared_ptr<engine::Stream> raw);
    void disposeManagedStream();
    bool waitsOnAny(const PathSet& path) const;
    void giveBackUnloadedDeps();
    void finishLoad();
    engine::Task<void> loadNamedAsset(bool trySyncLoad, std::string assetName);
    engine::Task<void> loadBundleFromStream(bool sync);

    std::vector<std::shared_ptr<ABData>> mDepsHoldingUse;
    std::vector<const ABData*> mWaitingOn;
    std::map<std::string, engine::Ref<engine::Object>> mLoadedByName;

    static inline int32_t mFileStreamCount = 0;
    static inline std::atomic<int64_t> mDecryptCount{0}, mDecryptRetryCount{0}, mDecryptFailureCount{0},
        mDecryptBytes{0}, mDecryptTotalTicks{0};
};

}  // namespace ROZazuvi
