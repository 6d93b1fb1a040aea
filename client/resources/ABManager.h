#pragma once
// The process-wide registry of asset bundles: one record per bundle file ever asked for (created with
// the records of its dependencies), the three kinds of request, the use counts that decide when a
// bundle may go, the timed collection passes and the low-memory pass. Main thread only. Every public
// operation takes a bundle path below "RsFls/" and appends ".qka" to form the key.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "client/resources/ABData.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/Assets.h"
#include "engine/async/Task.h"

namespace ROZazuvi {

class ManagerMemoryMetrics {
public:
    ManagerMemoryMetrics(int32_t loaded, int32_t all, int32_t zero, int32_t positive, int32_t doNotRelease,
                         int32_t totalRefs)
        : mLoaded(loaded),
          mAll(all),
          mZero(zero),
          mPositive(positive),
          mDoNotRelease(doNotRelease),
          mTotal(totalRefs) {}
    int32_t LoadedCount() const { return mLoaded; }
    int32_t AllBundlesCount() const { return mAll; }
    int32_t RefCountZeroCount() const { return mZero; }
    int32_t RefCountPositiveCount() const { return mPositive; }
    int32_t DoNotReleaseCount() const { return mDoNotRelease; }
    int32_t TotalRefCount() const { return mTotal; }

private:
    int32_t mLoaded, mAll, mZero, mPositive, mDoNotRelease, mTotal;
};

class ABManager {
public:
    static constexpr const char* BundleFolder = "RsFls/";
    static constexpr float CollectAfterSeconds = 5.0f;
    static constexpr std::size_t MaxUnloadsPerPass = 300;  // a pass stops once its list holds more

    static void GetAssetFromBundle(const std::string& bundleName, const std::string& assetName,
                                   bool trySyncLoad, std::function<void(engine::Object*)> callback);
    static void GetAssetBundle(const std::string& bundleName, bool trySyncLoad,
                               std::function<void(engine::AssetBundle*)> callback);
    static void GetSpriteFromBundle(const std::string& bundleName, const std::string& assetName,
                                    const std::string& spriteName, bool trySyncLoad,
                                    std::function<void(engine::Sprite*)> callback);
    static engine::Task<void> LoadSpriteFromBundle(std::string bundleName, std::string assetName,
                                                   std::string spriteName, bool trySyncLoad,
                                                   std::function<void(engine::Sprite*)> callback);
    static void RetainBundle(const std::string& bundleName);
    static void ReleaseBundle(const std::string& bundleName);
    // Registers a bundle loaded outside the registry; it is never collected. std::invalid_argument
    // when the key is registered already.
    static void AddExternalBundle(const std::string& bundleName, engine::AssetBundle* bundle,
                                  std::shared_ptr<engine::Stream> stream);
    static void BundleGC();
    static void OnLowMemory();
    static ManagerMemoryMetrics ReadManagerMemoryMetrics();

    static std::shared_ptr<ABData> CreateABData(const std::string& key);
    static void AddToLoaded(const std::shared_ptr<ABData>& record,
                            std::unordered_set<const ABData*>& visited);

    // Null when the key (path + ".qka") has no record.
    static std::shared_ptr<ABData> Find(const std::string& key);
    static std::vector<std::shared_ptr<ABData>> LoadedBundles();
    static float GCInterval();
    static float LastBundleGC();
    // Whether a bundle key names a file below the bundle folder: relative, no "..", no empty name.
    static bool IsSafeBundleKey(const std::string& key);
    // Tear-down (tests): forgets every record.
    static void Reset();
};

}  // namespace ROZazuvi
