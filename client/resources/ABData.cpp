/*
 * Takes one asset bundle from a file or stream to a loaded engine bundle and back again. Load
 * starts a top-level load; LoadAsyncWrap guards it against cycles, deep chains and repeats, and
 * LoadInternal does the work: dependencies, the pause after an unload, the stream, the bundle,
 * then the one asset of a single-asset bundle. Use counts tie the records together: a load takes a
 * use on each dependency, finishLoad keeps or returns it, and ReleaseInternal gives it back with
 * the unload. GC unloads only at a count of exactly 0. Deciphering runs on worker threads, so its
 * counters are atomic.
 */
#include "client/resources/ABData.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>

#include "client/core/helpers/TaskHelpers.h"
#include "client/core/log/DIDid.h"
#include "client/resources/BundleDiskCache.h"
#include "client/resources/BundleReadStream.h"
#include "client/resources/EncryptTool.h"
#include "client/resources/RecyclableMemoryStream.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Texture2D.h"

namespace ROZazuvi {

namespace {

float now() {
    return engine::Time::realtimeSinceStartup();
}

bool endsWith(const std::string& s, const char* tail) {
    return s.ends_with(tail);
}

// Deciphers `path` into `ms` (from its start) with the asset key.
void decipherInto(const std::string& path, RecyclableMemoryStream& ms) {
    EncryptTool::DecryptIntoMemory(path, EncryptTool::K1(), ms);
}

enum class OpenFailure { Other, DirectoryNotFound, AccessDenied };

// Why a file could not be deciphered: a missing folder and a refused access may pass (a download
// moving files in place), anything else will not.
OpenFailure classify(const std::string& path) {
    // The reason comes from opening the file afresh, not from the exception that was caught. A
    // path that opens by now therefore counts as Other, which ends the tries in DecryptAsync.
    try {
        engine::FileStream probe(path, engine::FileStream::Mode::OpenRead);
    } catch (const engine::DirectoryNotFoundException&) {
        return OpenFailure::DirectoryNotFound;
    } catch (const engine::UnauthorizedAccessException&) {
        return OpenFailure::AccessDenied;
    } catch (...) {
    }
    return OpenFailure::Other;
}

}  // namespace

int64_t ABData::TimestampFrequency() {
    using P = std::chrono::steady_clock::period;
    // The clock's period is a fraction of a second, so its inverse gives ticks per second: a
    // period of 1/1000000000 yields 1000000000.
    return P::den / P::num;
}

int64_t ABData::Timestamp() {
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

// The function-local static is built once even when worker threads and the main thread ask for it
// together; DecryptAsync calls this off the main thread.
const std::shared_ptr<RecyclableMemoryStreamManager>& ABData::StreamManager() {
    // Deciphered bundles live in one buffer each for as long as they are loaded: large buffers in
    // steps of 64 KiB keep what rounding wastes small while they still come from the pool.
    static const auto manager = [] {
        RecyclableMemoryStreamManager::Options o;
        o.LargeBufferMultiple = 64 * 1024;
        return RecyclableMemoryStreamManager::Create(o);
    }();
    return manager;
}

// A record made this way enters the first stream branch of LoadInternal, which looks at neither
// ResourcePath, Encrypted nor mKeyError. BundleName is still empty here, so a wrapper made now
// carries an empty name.
ABData::ABData(std::shared_ptr<engine::Stream> stream) {
    if (auto brs = std::dynamic_pointer_cast<BundleReadStream>(stream))
        mManagedStream = std::move(brs);
    else
        mManagedStream = std::make_shared<BundleReadStream>(std::move(stream), BundleName);
}

ABData::~ABData() = default;

// --- counts ------------------------------------------------------------------------------------------

void ABData::Retain() {
    if (mRefCount != DoNotRelease) ++mRefCount;
}

void ABData::Release() {
    // The early return protects the marker value: max(0, -100 - 1) would give 0 and turn a record
    // that must stay into one GC may unload.
    if (mRefCount == DoNotRelease || Status() != BundleStatus::Loaded) return;
    mRefCount = std::max(0, mRefCount - 1);
}

void ABData::ReleaseFailedLoadRetain() {
    // The test for a count above 0 also leaves the marker -100 alone.
    if (Status() == BundleStatus::Failed && mRefCount > 0) --mRefCount;
}

void ABData::ReturnUse() {
    if (mRefCount != DoNotRelease && mRefCount > 0) --mRefCount;
}

// The order of the tests decides the answer when several hold. A failure hides everything else
// until LoadInternal clears the flag, and a record whose Bundle is already set still reports
// Loading while its task is kept. Release therefore has no effect during that time.
BundleStatus ABData::Status() const {
    if (mLoadFailed) return BundleStatus::Failed;
    if (mLoadingTask.valid()) return BundleStatus::Loading;
    if (UnloadOperation) return BundleStatus::Unloading;
    if (Bundle) return BundleStatus::Loaded;
    return BundleStatus::None;
}

bool ABData::GC(bool sync) {
    // Comparing with 0 rather than testing for "not above 0" keeps DoNotRelease records loaded, as
    // their count is -100.
    if (!Bundle || mRefCount != 0) return false;
    ReleaseInternal(sync);
    return true;
}

engine::Object* ABData::GetLoadedAsset(const std::string& assetName) const {
    // With at most one asset in the bundle the requested name is not compared at all. In a larger
    // bundle LoadedObject is merely the first asset that was loaded, so the name has to be looked
    // up.
    if (LoadedObject && Bundle && Bundle->GetAllAssetNames().size() <= 1) return LoadedObject.get();
    auto it = mLoadedByName.find(assetName);
    return it == mLoadedByName.end() ? nullptr : it->second.get();
}

// --- loading -------------------------------------------------------------------------------------------

engine::Task<void> ABData::loadNamedAsset(bool trySyncLoad, std::string assetName) {
    // Holding a reference to itself keeps the record alive while the coroutine is suspended, even
    // if its other owners drop it.
    auto self = shared_from_this();
    engine::Object* asset = nullptr;
    if (trySyncLoad) {
        asset = Bundle->LoadAsset(assetName);
    } else {
        auto request = Bundle->LoadAssetAsync(assetName);
        co_await *request;
        asset = request->asset();
    }
    // A missing asset leaves no entry behind, so the next request for that name asks the bundle
    // again.
    if (!asset) co_return;
    if (!LoadedObject) LoadedObject = engine::Ref<engine::Object>(asset);
    mLoadedByName[assetName] = engine::Ref<engine::Object>(asset);
}

engine::Task<void> ABData::Load(bool trySyncLoad, std::optional<std::string> assetName) {
    auto self = shared_from_this();
    // A new number gives bundles that failed in an earlier load another try. It is raised before
    // use, so the first load is 1 and differs from the initial mFailedInLoad of 0.
    ++sLoadGeneration;
    auto wrap = LoadAsyncWrap(trySyncLoad, std::make_shared<PathSet>());
    co_await wrap;
    if (assetName && Bundle && !GetLoadedAsset(*assetName)) {
        auto named = loadNamedAsset(trySyncLoad, *assetName);
        co_await named;
    }
}

// Walks the records that loads in flight are waiting on right now, not the full dependency lists.
// Example: this record waits on D, D waits on A, and the path holds A: the answer is true, since
// A's load would be waiting on itself.
bool ABData::waitsOnAny(const PathSet& path) const {
    std::vector<const ABData*> todo(mWaitingOn.begin(), mWaitingOn.end());
    // Starting with this record matters because LoadAsyncWrap has already put it on the path: a
    // walk that leads back here must not match on that entry. The set also ends the walk when
    // waits form a loop.
    std::unordered_set<const ABData*> seen{this};
    while (!todo.empty()) {
        const ABData* r = todo.back();
        todo.pop_back();
        if (!seen.insert(r).second) continue;
        if (path.count(r)) return true;
        todo.insert(todo.end(), r->mWaitingOn.begin(), r->mWaitingOn.end());
    }
    return false;
}

// The result tells whether the load was followed to its end, not whether it worked: true can come
// back with Bundle still null, so callers test Bundle. False means a cycle, a chain that is too
// deep, or a bundle that already failed in this load.
engine::Task<bool> ABData::LoadAsyncWrap(bool trySyncLoad, std::shared_ptr<PathSet> path) {
    auto self = shared_from_this();
    // Leaves before the exit guard exists, because the path entry belongs to the caller further up
    // and must stay. With A needing B and B needing A, the second visit to A ends here.
    if (path->count(this)) {
        engine::Debug::LogError("Circular dependency detected: " + BundleName);
        co_return false;
    }
    // The path holds the records above this one, so 64 levels are accepted and the 65th is
    // refused.
    if (path->size() >= MaxDependencyDepth) {
        // Each level is a load waiting on the next: a chain from a data file must not exhaust the stack.
        engine::Debug::LogError("Dependency chain deeper than " + std::to_string(MaxDependencyDepth) +
                                " bundles: " + BundleName + " is not loaded");
        co_return false;
    }
    path->insert(this);
    // On every way out: off the path again, and the finished load forgotten.
    struct Exit {
        ABData* r;
        PathSet* p;
        ~Exit() {
            p->erase(r);
            if (r->mLoadingTask.valid() && r->mLoadingTask.isCompleted()) r->mLoadingTask = {};
        }
    } exit{this, path.get()};
    if (Bundle) co_return true;
    // A bundle that failed in this load is not tried again by the next way that reaches it: loads that
    // end at once would otherwise repeat it once per path, exponentially in a lattice of dependencies.
    const uint64_t generation = sLoadGeneration;
    const bool idle = !mLoadingTask.valid() || mLoadingTask.isCompleted();
    if (idle && mFailedInLoad == generation) co_return false;
    if (idle) {
        mLoadingTask = LoadInternal(trySyncLoad, path);
    } else if (waitsOnAny(*path)) {
        // The load in flight waits, through its dependencies, on a bundle of this path: waiting for
        // it would never end.
        engine::Debug::LogError("Circular dependency detected: " + BundleName);
        co_return false;
    }
    // The local copy keeps the task usable while suspended: another waiter that resumes first may
    // clear the member in its exit guard.
    auto task = mLoadingTask;
    co_await task;
    if (!Bundle) mFailedInLoad = generation;
    co_return true;
}

// Replaces the pointer without disposing the former stream, so it is called only while none is
// attached; LoadInternal tests mManagedStream before the branches that get here.
void ABData::attachStream(std::shared_ptr<engine::Stream> raw) {
    mManagedStream = std::make_shared<BundleReadStream>(std::move(raw), BundleName);
}

void ABData::disposeManagedStream() {
    if (!mManagedStream) return;
    // Memory copies never raised the open-file count, so only a file stream lowers it. A second
    // call finds no stream and returns, which keeps one stream from being counted down twice.
    if (mManagedStream->IsFileStream()) --mFileStreamCount;
    mManagedStream->Dispose();
    mManagedStream.reset();
}

void ABData::giveBackUnloadedDeps() {
    // A dependency that ended without a bundle (failed, or cut as a cycle) keeps no use from this load.
    std::erase_if(mRetainedDepsThisLoad, [](const std::shared_ptr<ABData>& dep) {
        if (dep->Bundle) return false;
        // ReturnUse is needed here: Release ignores a record that is not loaded and would leave
        // the use standing. Erasing the entry keeps finishLoad from returning it a second time.
        dep->ReturnUse();
        return true;
    });
}

// Settles every use taken in this load exactly once. On success the uses move to mDepsHoldingUse,
// where ReleaseDeps finds them at the unload; on failure they go back now, so dependencies of a
// failed bundle can be collected.
void ABData::finishLoad() {
    mWaitingOn.clear();
    if (mLoadFailed || !Bundle) {
        for (auto& dep : mRetainedDepsThisLoad) dep->ReturnUse();
    } else {
        mDepsHoldingUse.insert(mDepsHoldingUse.end(), mRetainedDepsThisLoad.begin(),
                               mRetainedDepsThisLoad.end());
    }
    mRetainedDepsThisLoad.clear();
}

// The bundle of the attached stream: at once, or through a request that an unload can abort.
engine::Task<void> ABData::loadBundleFromStream(bool sync) {
    if (sync) {
        Bundle = engine::Ref<engine::AssetBundle>(engine::AssetBundle::LoadFromStream(mManagedStream));
        co_return;
    }
    AssetBundleRequest = engine::AssetBundle::LoadFromStreamAsync(mManagedStream);
    // The local pointer keeps the request alive across the wait, whatever happens to the member
    // meanwhile.
    auto request = AssetBundleRequest;
    co_await *request;
    Bundle = engine::Ref<engine::AssetBundle>(request->assetBundle());
}

engine::Task<void> ABData::LoadInternal(bool trySyncLoad, std::shared_ptr<PathSet> path) {
    auto self = shared_from_this();
    // A request that is still pending is awaited instead of starting a second one on the same
    // stream. This way out comes before any dependency is retained.
    if (AssetBundleRequest) {
        auto request = AssetBundleRequest;
        co_await *request;
        Bundle = engine::Ref<engine::AssetBundle>(request->assetBundle());
        if (!Bundle) mLoadFailed = true;
        AssetBundleRequest.reset();
        co_return;
    }
    // The callback of an unload disposes the managed stream. Starting before it has run could cost
    // this load the stream it has just attached. The pointer is copied because that callback also
    // clears the member.
    if (UnloadOperation) {
        auto unload = UnloadOperation;
        co_await *unload;
    }
    mLoadFailed = false;
    mRetainedDepsThisLoad.clear();
    std::exception_ptr escaped;
    try {
        // 1. Dependencies: one awaited, several started side by side, each on its own copy of the path.
        if (DependAssetsList.size() == 1) {
            try {
                auto dep = DependAssetsList.front();
                // The use is taken before the wait, so the dependency cannot be collected between
                // its own load and the end of this one.
                dep->Retain();
                mRetainedDepsThisLoad.push_back(dep);
                // Set before the dependency starts loading, since waitsOnAny reads it to find
                // cycles while this load is suspended.
                mWaitingOn = {dep.get()};
                auto depLoad = dep->LoadAsyncWrap(trySyncLoad, path);
                co_await depLoad;
            } catch (...) {
                // A dependency that fails is reported, but this bundle is still loaded without it.
                DIDid::Error("Exception when loading depend assets:" + BundleName);
                DIDid::Exception(std::current_exception());
            }
        } else if (DependAssetsList.size() > 1) {
            std::vector<engine::Task<bool>> loads;
            for (auto& dep : DependAssetsList) {
                dep->Retain();
                mRetainedDepsThisLoad.push_back(dep);
                mWaitingOn.push_back(dep.get());
                // Separate copies keep siblings from seeing each other as ancestors. Example: A
                // needs B and C, and both need D. On a shared path, D entered through B would look
                // like a cycle when C reaches it.
                loads.push_back(dep->LoadAsyncWrap(trySyncLoad, std::make_shared<PathSet>(*path)));
            }
            try {
                auto all = TaskHelpers::WhenAllSettled(std::move(loads));
                co_await all;
            } catch (...) {
                DIDid::Error("Exception when loading depend assets:" + BundleName);
                DIDid::Exception(std::current_exception());
            }
        }
        mWaitingOn.clear();
        giveBackUnloadedDeps();

        // 2. What is left of the 100 ms pause after an unload.
        if (UnloadTimestamp > 0) {
            // Example: unloaded at 5.00 s and now 5.03 s gives -30 + 100, a wait of about 70 ms;
            // at 5.20 s the result is about -100 and nothing is waited for. A timestamp of 0 means
            // no unload has happened yet.
            double delayMs = std::ceil((static_cast<double>(now()) - UnloadTimestamp) * -1000.0 + 100.0);
            if (delayMs > 0) co_await engine::delaySeconds(delayMs / 1000.0, engine::DelayType::Realtime);
        }

        // 3. Open the stream and load the bundle.
        bool aborted = false;
        if (mManagedStream) {
            try {
                co_await loadBundleFromStream(trySyncLoad);
            } catch (...) {
                DIDid::Exception(std::current_exception());
            }
            AssetBundleRequest.reset();
        } else if (Encrypted && !trySyncLoad) {
            try {
                // Thrown inside the try so that a bad key takes the same path as an unreadable
                // file: it is logged, no bundle results, and the load is marked failed below.
                if (!mKeyError.empty()) throw engine::IOException(mKeyError);
                auto decrypt = DecryptAsync(ResourcePath);
                auto ms = co_await decrypt;
                // A null stream means DecryptAsync gave up and has already logged why; Bundle
                // stays null and step 3 ends as a failure.
                if (ms) {
                    attachStream(ms);
                    co_await loadBundleFromStream(false);
                }
                LoadTimestamp = now();
            } catch (...) {
                disposeManagedStream();
                DIDid::Exception(std::current_exception());
            }
            AssetBundleRequest.reset();
        } else if (Encrypted) {
            // The blocking variant deciphers on the calling thread in a single attempt, hence the
            // 0 retries in its metrics.
            const int64_t start = Timestamp();
            const int64_t length = TryGetResourceFileLength(ResourcePath);
            try {
                if (!mKeyError.empty()) throw engine::IOException(mKeyError);
                auto ms = StreamManager()->GetStream(BundleName);
                decipherInto(ResourcePath, *ms);
                RecordDecryptMetrics(Timestamp() - start, 0, false, length);
                attachStream(ms);
                Bundle =
                    engine::Ref<engine::AssetBundle>(engine::AssetBundle::LoadFromStream(mManagedStream));
                LoadTimestamp = now();
            } catch (...) {
                RecordDecryptMetrics(Timestamp() - start, 0, true, length);
                disposeManagedStream();
                DIDid::Exception(std::current_exception());
            }
        } else {
            try {
                if (!mKeyError.empty()) throw engine::IOException(mKeyError);
                // The test is "more than", so with 800 files open one more is still opened, making
                // 801; the next bundle is copied into memory.
                if (mFileStreamCount > MaxFileStreams) {
                    auto ms = StreamManager()->GetStream(BundleName);
                    {
                        engine::FileStream file(ResourcePath, engine::FileStream::Mode::OpenRead);
                        file.CopyTo(*ms);
                    }
                    // Copying leaves the position behind the last byte; without the rewind the
                    // bundle would be read from the end.
                    ms->SetPosition(0);
                    attachStream(ms);
                } else {
                    attachStream(engine::FileStream::OpenRead(ResourcePath));
                    // Counted only once the open has succeeded, so an exception leaves the count
                    // as it was.
                    ++mFileStreamCount;
                }
            } catch (...) {
                DIDid::Error("Exception when loading bundle:" + BundleName);
                DIDid::Exception(std::current_exception());
            }
            if (!mManagedStream) {
                mLoadFailed = true;
                aborted = true;
            } else {
                try {
                    co_await loadBundleFromStream(trySyncLoad);
                    LoadTimestamp = now();
                } catch (...) {
                    disposeManagedStream();
                    DIDid::Exception(std::current_exception());
                }
                AssetBundleRequest.reset();
            }
        }
        if (!Bundle) mLoadFailed = true;

        // 4. The one asset of a single-asset bundle, and when its stream can go.
        const bool keepAll = aborted || !Bundle || Bundle->isStreamedSceneAssetBundle() ||
                             endsWith(BundleName, ".fbx.qka") || endsWith(BundleName, ".mov.qka") ||
                             mDiskCacheStream;
        if (!keepAll) {
            auto names = Bundle->GetAllAssetNames();
            if (names.size() == 1) {
                engine::Object* asset = nullptr;
                if (trySyncLoad) {
                    asset = Bundle->LoadAsset(names.front());
                } else {
                    auto request = Bundle->LoadAssetAsync(names.front());
                    co_await *request;
                    asset = request->asset();
                }
                LoadedObject = engine::Ref<engine::Object>(asset);
                auto* texture = dynamic_cast<engine::Texture2D*>(asset);
                // Example: a prefab as the only asset lets the stream go at once. A texture with
                // one mip level first has its sprites loaded, then lets it go. A texture with 10
                // levels keeps its stream until the unload.
                if (!asset || !texture) {
                    ReleaseStream();
                } else if (texture->mipmapCount <= 1) {
                    std::vector<engine::Object*> subs;
                    if (trySyncLoad) {
                        subs = Bundle->LoadAssetWithSubAssets(names.front());
                    } else {
                        auto request = Bundle->LoadAssetWithSubAssetsAsync(names.front());
                        co_await *request;
                        subs = request->allAssets();
                    }
                    // The sprites are taken now because the stream is about to go;
                    // FindPreloadedSprite answers later requests from this list without reading
                    // the bundle.
                    mPreloadedSpriteAssets.clear();
                    for (engine::Object* o : subs)
                        if (auto* sprite = dynamic_cast<engine::Sprite*>(o))
                            mPreloadedSpriteAssets.emplace_back(sprite);
                    ReleaseStream();
                }
            }
        }
    } catch (...) {
        // Held back so that finishLoad can settle the dependency uses first; rethrowing here would
        // leave them counted for good.
        escaped = std::current_exception();
    }
    finishLoad();
    if (escaped) std::rethrow_exception(escaped);
}

// Only a missing folder or a refused access is retried. If that persists, the file is tried three
// times with 0.1 s after each attempt, then the stream is disposed and null returned. Any other
// error ends the loop at once.
engine::Task<std::shared_ptr<RecyclableMemoryStream>> ABData::DecryptAsync(std::string path) {
    co_await engine::switchToThreadPool();
    auto ms = StreamManager()->GetStream(path);
    int32_t tries = 0, retries = 0;
    const int64_t start = Timestamp();
    const int64_t length = TryGetResourceFileLength(path);
    bool failed = true;
    while (tries <= 2) {
        bool retry = false;
        try {
            decipherInto(path, *ms);
            if (tries > 0) DIDid::Debug("DecryptAsync: Succeed after retry " + path, false, true);
            failed = false;
            break;
        } catch (...) {
            auto error = std::current_exception();
            const OpenFailure kind = classify(path);
            DIDid::Exception(error, true);
            if (kind != OpenFailure::Other) {
                retry = true;
            } else {
                ++tries;
                if (tries > 2) DIDid::Error("DecryptAsync: Failed after retry " + path, true);
                ms->Dispose();
                ms.reset();
                break;
            }
        }
        if (retry) {
            co_await engine::delaySeconds(0.1, engine::DelayType::Realtime);
            // The wait ends on the main thread; the deciphering goes back to the workers.
            co_await engine::switchToThreadPool();
            ++tries;
            ++retries;
            if (tries > 2) {
                DIDid::Error("DecryptAsync: Failed after retry " + path, true);
                ms->Dispose();
                ms.reset();
                break;
            }
        }
    }
    // Recorded on the worker thread, and the elapsed time includes the waits between tries. The
    // switch after it matters because the caller goes on to touch the record and the engine.
    RecordDecryptMetrics(Timestamp() - start, retries, failed, length);
    co_await engine::switchToMainThread();
    co_return ms;
}

// Each counter is atomic by itself, but the group is not updated as one. A length of 0, the answer
// for an unreadable file, adds nothing.
void ABData::RecordDecryptMetrics(int64_t elapsed, int32_t retries, bool failed, int64_t bytes) {
    ++mDecryptCount;
    if (retries > 0) mDecryptRetryCount += retries;
    if (failed) ++mDecryptFailureCount;
    if (bytes > 0) mDecryptBytes += bytes;
    if (elapsed > 0) mDecryptTotalTicks += elapsed;
}

int64_t ABData::TryGetResourceFileLength(const std::string& path) {
    std::error_code ec;
    // The overload with an error code reports failure without throwing, so the metrics cannot
    // break a load.
    auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<int64_t>(size);
}

// --- sprites ---------------------------------------------------------------------------------------

namespace {
bool spriteMatches(const engine::Sprite* s, const std::string& name) {
    // A sprite named "hero" answers to "hero" and "hero.png". Null is accepted, so LoadSprite can
    // pass the result of a failed cast straight in.
    return s && (s->name() == name || s->name() + ".png" == name);
}
}  // namespace

engine::Sprite* ABData::FindPreloadedSprite(const std::string& spriteName) const {
    if (mPreloadedSpriteAssets.empty() || spriteName.empty()) return nullptr;
    for (const auto& s : mPreloadedSpriteAssets)
        if (spriteMatches(s.get(), spriteName)) return s.get();
    return nullptr;
}

// Preloaded sprites come first and work without reading the bundle. Otherwise the sub-assets are
// loaded and searched on every call, as the result is not added to the preloaded list.
engine::Task<engine::Ref<engine::Sprite>> ABData::LoadSprite(bool trySyncLoad, std::string assetName,
                                                             std::string spriteName) {
    auto self = shared_from_this();
    engine::Sprite* found = FindPreloadedSprite(spriteName);
    if (found || !Bundle || assetName.empty()) co_return engine::Ref<engine::Sprite>(found);
    std::vector<engine::Object*> all;
    if (trySyncLoad) {
        all = Bundle->LoadAssetWithSubAssets(assetName);
    } else {
        auto request = Bundle->LoadAssetWithSubAssetsAsync(assetName);
        co_await *request;
        all = request->allAssets();
    }
    for (engine::Object* o : all)
        if (auto* s = dynamic_cast<engine::Sprite*>(o); spriteMatches(s, spriteName))
            co_return engine::Ref<engine::Sprite>(s);
    co_return engine::Ref<engine::Sprite>();
}

// --- unloading -------------------------------------------------------------------------------------

void ABData::ReleaseInternal(bool sync) {
    engine::AssetBundle* bundle = Bundle.get();
    if (!bundle) return;
    if (sync) {
        bundle->Unload(true);
        // The stream goes only after the bundle that reads from it; the asynchronous path keeps
        // the same order by releasing it in the callback.
        ReleaseStream();
        UnloadTimestamp = now();
    } else {
        auto op = bundle->UnloadAsync(true);
        UnloadOperation = op;
        // Weak pointers keep the callback from prolonging the record's life, and keep the
        // operation from owning itself through its own callback.
        std::weak_ptr<ABData> weak = shared_from_this();
        std::weak_ptr<engine::AssetBundleUnloadOperation> weakOp = op;
        op->completed([weak, weakOp] {
            auto self = weak.lock();
            if (!self) return;
            self->UnloadTimestamp = now();
            // Clears the member only if it still refers to this operation, so a later unload is
            // not forgotten.
            if (self->UnloadOperation == weakOp.lock()) self->UnloadOperation.reset();
            self->ReleaseStream();
        });
    }
    // The record lets go of its assets at once, even while an asynchronous unload runs; until the
    // callback, Status answers Unloading.
    LoadedObject = {};
    mPreloadedSpriteAssets.clear();
    mLoadedByName.clear();
    Bundle = {};
    mLoadFailed = false;
    ReleaseDeps();
}

void ABData::ReleaseStream() {
    if (mDiskCacheStream) {
        // The disk cache stream decides when it may go. While it declines, both pointers stay and
        // the managed stream is left open.
        if (mDiskCacheStream->ShouldDispose()) {
            disposeManagedStream();
            mDiskCacheStream.reset();
        }
        return;
    }
    disposeManagedStream();
}

void ABData::ReleaseDeps() {
    // Emptying the list first means a repeated call returns nothing twice. Counts may drop to 0
    // here, but the dependencies stay loaded until GC is called on them.
    auto held = std::move(mDepsHoldingUse);
    mDepsHoldingUse.clear();
    for (auto& dep : held) dep->ReturnUse();
}

void ABData::ReleaseRetainedDepsThisLoad() {
    for (std::size_t i = 0; i < mRetainedDepsThisLoad.size(); ++i) mRetainedDepsThisLoad[i]->Release();
}

// --- metrics ---------------------------------------------------------------------------------------

ABData::MemoryMetrics ABData::ReadMemoryMetrics() {
    MemoryMetrics m;
    for (engine::AssetBundle* b : engine::AssetBundle::GetAllLoadedAssetBundles()) {
        if (!b) continue;
        ++m.LoadedBundleCount;
        // A bundle whose size cannot be read still counts as loaded; only its bytes are left out.
        try {
            int64_t size = engine::runtimeMemorySize(b);
            if (size >= 0) m.AssetBundleMemoryBytes += size;
        } catch (...) {
        }
    }
    const auto& pool = StreamManager();
    m.StreamSmallPoolInUseBytes = pool->SmallPoolInUseSize();
    m.StreamSmallPoolFreeBytes = pool->SmallPoolFreeSize();
    m.StreamLargePoolInUseBytes = pool->LargePoolInUseSize();
    m.StreamLargePoolFreeBytes = pool->LargePoolFreeSize();
    return m;
}

ABData::DiagnosticsMetrics ABData::ReadDiagnosticsMetrics() {
    // The counters are read one after another, so values taken during a decipher may belong to
    // slightly different moments.
    return {mDecryptCount.load(), mDecryptRetryCount.load(), mDecryptFailureCount.load(),
            mDecryptBytes.load(), mDecryptTotalTicks.load()};
}

void ABData::ResetStatics() {
    // Needs all file streams disposed beforehand: one closed later would take the count to -1.
    mFileStreamCount = 0;
    mDecryptCount = mDecryptRetryCount = mDecryptFailureCount = mDecryptBytes = mDecryptTotalTicks = 0;
}

}  // namespace ROZazuvi
