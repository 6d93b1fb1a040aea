/*
 * Keeps one record per bundle key and serves assets, bundles and sprites from those records. A
 * request finds or creates its record, takes a use on it and starts the load; afterwards the
 * record and its dependencies move to the front of the loaded list and the callback runs. Whether
 * the use stays with the requester depends on the kind of request and its result. The collection
 * passes drop unloaded records from that list, while the key map keeps them for later requests.
 */
#include "client/resources/ABManager.h"

#include <filesystem>
#include <stdexcept>

#include "client/core/helpers/Utility.h"
#include "client/core/log/DIDid.h"
#include "client/resources/AssetBundleDependencyManifest.h"
#include "client/resources/ResourceManager.h"
#include "client/resources/ResourcePaths.h"
#include "engine/core/Time.h"
#include "engine/device/Application.h"

namespace ROZazuvi {

namespace {

struct State {
    std::unordered_map<std::string, std::shared_ptr<ABData>> mAllBundles;
    std::list<std::shared_ptr<ABData>> mLoadedBundleds;
    // Where each record sits in mLoadedBundleds, so one can be removed without a search. The two
    // containers must change together.
    std::unordered_map<const ABData*, std::list<std::shared_ptr<ABData>>::iterator> positions;
    float mLastBundleGC = 0;
    float mGCInterval = 3.0f;
};
State& s() {
    static State state;
    return state;
}

// The path "ui/main" becomes the key "ui/main.qka". Find and CreateABData expect the finished key.
std::string keyOf(const std::string& name) {
    return name + ".qka";
}

std::shared_ptr<ABData> findKey(const std::string& key) {
    auto& all = s().mAllBundles;
    auto it = all.find(key);
    return it == all.end() ? nullptr : it->second;
}

void removeFromLoaded(const ABData* r) {
    auto& st = s();
    auto it = st.positions.find(r);
    if (it == st.positions.end()) return;
    st.mLoadedBundleds.erase(it->second);
    st.positions.erase(it);
}

}  // namespace

// Splits the key at each '/' and refuses a ".." part anywhere; the last part must also be a real
// name. "ui/icons.qka" passes, while "ui/../icons.qka" and "ui/" fail. Empty or "." parts in the
// middle pass, because they do not climb out of the folder.
bool ABManager::IsSafeBundleKey(const std::string& key) {
    if (key.empty() || key.front() == '/' || key.find('\\') != std::string::npos ||
        key.find('\0') != std::string::npos || key.find(':') != std::string::npos)
        return false;
    std::size_t start = 0;
    for (;;) {
        auto cut = key.find('/', start);
        std::string part = key.substr(start, cut == std::string::npos ? std::string::npos : cut - start);
        if (part == "..") return false;
        if (cut == std::string::npos) return !part.empty() && part != ".";
        start = cut + 1;
    }
}

std::shared_ptr<ABData> ABManager::Find(const std::string& key) {
    return findKey(key);
}

std::vector<std::shared_ptr<ABData>> ABManager::LoadedBundles() {
    return {s().mLoadedBundleds.begin(), s().mLoadedBundleds.end()};
}

float ABManager::GCInterval() {
    return s().mGCInterval;
}

float ABManager::LastBundleGC() {
    return s().mLastBundleGC;
}

void ABManager::Reset() {
    auto& st = s();
    st.mLoadedBundleds.clear();
    st.positions.clear();
    // Records own each other through DependAssetsList, and a cycle of shared pointers would
    // outlive the map. The links must therefore go while the map still reaches every record.
    for (auto& [key, record] : st.mAllBundles) record->ClearLinks();
    st.mAllBundles.clear();
    st.mLastBundleGC = 0;
    st.mGCInterval = 3.0f;
}

// Expects a key without a record: an existing entry would be replaced in the map while other
// records still point to the old one. Nothing is loaded here.
std::shared_ptr<ABData> ABManager::CreateABData(const std::string& key) {
    auto& st = s();
    auto make = [&st](const std::string& name) {
        auto record = std::make_shared<ABData>();
        record->BundleName = name;
        record->Encrypted = ResourceManager::IsEncrypt(name);
        // Registered before its dependencies are walked: if A needs B and B needs A, the walk
        // finds A here and links to it instead of making it again.
        st.mAllBundles[name] = record;
        if (!IsSafeBundleKey(name)) {
            // Keys come from data files: one that leaves the bundle folder never names a file.
            record->mKeyError = "The bundle key \"" + name + "\" leaves the bundle folder " + BundleFolder;
        } else {
            // The copy in the game data wins over the packaged one. When neither exists, the game
            // data path is kept, so a later load has a path to report.
            const std::string gameData = Utility::GameDataPath() + BundleFolder + name;
            const std::string package =
                ResourcePaths::LocalFile(Utility::PackagePath() + BundleFolder + name);
            record->ResourcePath = ResourcePaths::Exists(gameData)  ? gameData
                                   : ResourcePaths::Exists(package) ? package
                                                                    : gameData;
        }
        return record;
    };
    auto root = make(key);
    std::shared_ptr<const AssetBundleDependencyManifest> manifest =
        ResourceManager::Instance().BundleDependencies();
    if (!manifest) return root;
    // A worklist, not recursion: the manifest is data, and a long chain of bundles would use up the stack.
    std::vector<std::shared_ptr<ABData>> todo{root};
    while (!todo.empty()) {
        auto record = std::move(todo.back());
        todo.pop_back();
        // The manifest gives direct dependencies only, so each new record joins the worklist to
        // get its own list. One that was registered before is linked but not walked again.
        for (const std::string& dep : manifest->GetAllDependencies(record->BundleName)) {
            auto depRecord = findKey(dep);
            if (!depRecord) {
                depRecord = make(dep);
                todo.push_back(depRecord);
            }
            record->DependAssetsList.push_back(depRecord);
        }
    }
    return root;
}

// Moves the record and everything it depends on to the front of the loaded list. If A needs B and
// C, A is pushed first, then B, then C, and the list starts C, B, A. The visited set ends cycles
// and keeps a shared dependency from moving twice.
void ABManager::AddToLoaded(const std::shared_ptr<ABData>& first,
                            std::unordered_set<const ABData*>& visited) {
    auto& st = s();
    // Depth first in the order of each list, as the nesting of the dependencies goes; without recursion.
    std::vector<std::shared_ptr<ABData>> todo{first};
    while (!todo.empty()) {
        auto record = std::move(todo.back());
        todo.pop_back();
        if (!record || visited.count(record.get())) continue;
        removeFromLoaded(record.get());
        visited.insert(record.get());
        st.mLoadedBundleds.push_front(record);
        st.positions[record.get()] = st.mLoadedBundleds.begin();
        todo.insert(todo.end(), record->DependAssetsList.rbegin(), record->DependAssetsList.rend());
    }
}

// A non-null asset comes with one use of the bundle, which the requester gives back through
// ReleaseBundle. An asset that is already loaded is delivered before this returns. Exceptions are
// logged and do not reach the caller.
void ABManager::GetAssetFromBundle(const std::string& bundleName, const std::string& assetName,
                                   bool trySyncLoad, std::function<void(engine::Object*)> callback) {
    DIDid::Log("GetAssetFromBundle: " + bundleName);
    try {
        const std::string key = keyOf(bundleName);
        auto record = findKey(key);
        if (record)
            if (engine::Object* loaded = record->GetLoadedAsset(assetName)) {
                record->Retain();
                if (callback) callback(loaded);
                return;
            }
        if (!record) record = CreateABData(key);
        // Taken before the load starts, so that the bundle counts as in use for the whole wait.
        record->Retain();
        auto load = record->Load(trySyncLoad, assetName);
        load.onCompleted([record, assetName, callback](const engine::Task<void>& t) {
            try {
                if (auto e = t.exception()) DIDid::Exception(e);
                std::unordered_set<const ABData*> visited;
                AddToLoaded(record, visited);
                engine::Object* asset = record->GetLoadedAsset(assetName);
                // A request that hands nothing back keeps no use.
                if (!asset) record->ReturnUse();
                if (callback) callback(asset);
            } catch (...) {
                DIDid::Exception(std::current_exception());
            }
        });
    } catch (...) {
        DIDid::Exception(std::current_exception());
    }
}

// Lends the bundle for the length of the callback; unlike GetAssetFromBundle, it leaves no use
// with the requester. A callback that keeps the bundle needs its own use, for example from
// RetainBundle.
void ABManager::GetAssetBundle(const std::string& bundleName, bool trySyncLoad,
                               std::function<void(engine::AssetBundle*)> callback) {
    DIDid::Log("GetAssetBundle: " + bundleName);
    try {
        const std::string key = keyOf(bundleName);
        auto record = findKey(key);
        if (record && record->Status() == BundleStatus::Loaded) {
            record->Retain();
            try {
                if (callback) callback(record->Bundle.get());
            } catch (...) {
                DIDid::Exception(std::current_exception());
            }
            record->Release();
            return;
        }
        if (!record) record = CreateABData(key);
        record->Retain();
        auto load = record->Load(trySyncLoad, std::nullopt);
        load.onCompleted([record, callback](const engine::Task<void>& t) {
            try {
                if (auto e = t.exception()) DIDid::Exception(e);
                std::unordered_set<const ABData*> visited;
                AddToLoaded(record, visited);
                engine::AssetBundle* bundle = record->Bundle.get();
                // Has its own handler, because the outer one would skip giving the use back.
                try {
                    if (callback) callback(bundle);
                } catch (...) {
                    DIDid::Exception(std::current_exception());
                }
                // The use was for the callback only; a failed load gives it back too.
                if (record->Bundle)
                    record->Release();
                else
                    record->ReturnUse();
            } catch (...) {
                DIDid::Exception(std::current_exception());
            }
        });
    } catch (...) {
        DIDid::Exception(std::current_exception());
    }
}

void ABManager::GetSpriteFromBundle(const std::string& bundleName, const std::string& assetName,
                                    const std::string& spriteName, bool trySyncLoad,
                                    std::function<void(engine::Sprite*)> callback) {
    auto t = LoadSpriteFromBundle(bundleName, assetName, spriteName, trySyncLoad, std::move(callback));
    t.forget();
}

// Takes the names by value because the coroutine can outlive the caller's strings. With a
// callback, a delivered sprite leaves one use with the requester; without a callback, or without a
// sprite, the use is given back.
engine::Task<void> ABManager::LoadSpriteFromBundle(std::string bundleName, std::string assetName,
                                                   std::string spriteName, bool trySyncLoad,
                                                   std::function<void(engine::Sprite*)> callback) {
    std::shared_ptr<ABData> record;
    // True while this call still owes the use it took. Paths that give the use back clear it or
    // end the call, so the error path at the bottom does not give it back twice.
    bool held = false;
    std::exception_ptr error;
    try {
        const std::string key = keyOf(bundleName);
        record = findKey(key);
        if (!record) record = CreateABData(key);
        record->Retain();
        held = true;
        auto load = record->Load(trySyncLoad, std::nullopt);
        co_await load;
        if (record->Status() == BundleStatus::Failed) {
            record->ReleaseFailedLoadRetain();
            held = false;
            if (callback) callback(nullptr);
            co_return;
        }
        std::unordered_set<const ABData*> visited;
        AddToLoaded(record, visited);
        auto spriteLoad = record->LoadSprite(trySyncLoad, assetName, spriteName);
        engine::Ref<engine::Sprite> sprite = co_await spriteLoad;
        if (!sprite) {
            record->Release();
            held = false;
        }
        try {
            if (callback) {
                callback(sprite.get());
            } else if (sprite) {
                record->Release();
                held = false;
            }
        } catch (...) {
            DIDid::Exception(std::current_exception());
            // A callback that threw leaves no use with the requester. After a null sprite, held is
            // already false.
            if (held) record->Release();
        }
        co_return;
    } catch (...) {
        error = std::current_exception();
    }
    DIDid::Exception(error);
    if (record && held) {
        if (record->Status() == BundleStatus::Failed)
            record->ReleaseFailedLoadRetain();
        else
            record->ReturnUse();
    }
    try {
        if (callback) callback(nullptr);
    } catch (...) {
        DIDid::Exception(std::current_exception());
    }
}

void ABManager::RetainBundle(const std::string& bundleName) {
    if (auto r = findKey(keyOf(bundleName))) r->Retain();
}

void ABManager::ReleaseBundle(const std::string& bundleName) {
    if (auto r = findKey(keyOf(bundleName))) r->Release();
}

// Registers the record without putting it on the loaded list; it can still get there later, for
// instance as a dependency of a requested bundle. When the key is taken, the registered record
// stays and the new one is dropped with the exception.
void ABManager::AddExternalBundle(const std::string& bundleName, engine::AssetBundle* bundle,
                                  std::shared_ptr<engine::Stream> stream) {
    const std::string key = keyOf(bundleName);
    auto record = std::make_shared<ABData>(std::move(stream));
    record->Bundle = engine::Ref<engine::AssetBundle>(bundle);
    record->BundleName = key;
    record->mRefCount = ABData::DoNotRelease;
    if (!s().mAllBundles.emplace(key, record).second)
        throw std::invalid_argument("An item with the same key has already been added. Key: " + key);
}

// Does nothing until mGCInterval seconds have passed since the last pass. A pass that unloads
// something sets the wait to 1 second, one that unloads nothing to 3: after an unloading pass at
// 20.0, the next can run at 21.0.
void ABManager::BundleGC() {
    auto& st = s();
    const float now = engine::Time::realtimeSinceStartup();
    if (now - st.mLastBundleGC < st.mGCInterval) return;
    st.mLastBundleGC = now;
    std::vector<const ABData*> unloaded;
    for (const auto& record : st.mLoadedBundleds) {
        if (record->LoadTimestamp > now - CollectAfterSeconds) break;
        if (record->GC(false)) {
            unloaded.push_back(record.get());
            if (unloaded.size() > MaxUnloadsPerPass) break;
        }
    }
    if (!unloaded.empty()) {
        st.mGCInterval = 1.0f;
        DIDid::Log("Unload " + std::to_string(unloaded.size()) + " bundles");
    } else {
        st.mGCInterval = 3.0f;
    }
    // Removed only after the walk, as erasing the current element would break the loop's iterator.
    // The records stay in mAllBundles, where a later request finds them.
    for (const ABData* r : unloaded) removeFromLoaded(r);
}

// Has no interval, age limit or cap, unlike BundleGC. The walk goes over a copy, so it stays valid
// even if the list changes meanwhile.
void ABManager::OnLowMemory() {
    auto& st = s();
    std::vector<const ABData*> unloaded;
    for (const auto& record :
         std::vector<std::shared_ptr<ABData>>(st.mLoadedBundleds.begin(), st.mLoadedBundleds.end()))
        if (record->GC(true)) unloaded.push_back(record.get());
    for (const ABData* r : unloaded) removeFromLoaded(r);
}

ManagerMemoryMetrics ABManager::ReadManagerMemoryMetrics() {
    auto& st = s();
    int32_t zero = 0, positive = 0, doNotRelease = 0, total = 0;
    for (const auto& r : st.mLoadedBundleds) {
        if (!r->Bundle) continue;
        // DoNotRelease is a marker and not a number of uses, so it must stay out of the total.
        // Counts of 2, 0 and DoNotRelease give one positive, one zero, one doNotRelease and a
        // total of 2.
        if (r->mRefCount == ABData::DoNotRelease) {
            ++doNotRelease;
            continue;
        }
        total += r->mRefCount;
        if (r->mRefCount > 0)
            ++positive;
        else
            ++zero;
    }
    return ManagerMemoryMetrics(static_cast<int32_t>(st.mLoadedBundleds.size()),
                                static_cast<int32_t>(st.mAllBundles.size()), zero, positive, doNotRelease,
                                total);
}

}  // namespace ROZazuvi
