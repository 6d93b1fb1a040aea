/*
 * Loads timeline instances, keeps them under a key made of id and asset name, and passes play,
 * pause, stage and stop requests on by that key. LoadTimeline takes an object from the preloaded
 * store, the early-load store, a running early load or a fresh request; Completed then registers
 * it in assets and, when it carries a TimelineManager, in tlmgrs. loadingSet makes a late result
 * valid: stopping a key removes it, and the object that arrives afterwards is released. Loader
 * callbacks may outlive this manager and scripts may destroy it, so such paths test a Ref before
 * touching members.
 */
#include "game/timeline/NewTimelineManager.h"

#include <fmt/format.h>

#include <algorithm>

#include "client/core/log/DIDid.h"
#include "client/resources/ResourceManager.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace RAZoro::Timeline {

ENGINE_REGISTER_COMPONENT(NewTimelineManager);

namespace {
// Null for a null input as well as for another type, so callers handle a failed load and an
// unexpected object in one branch.
engine::GameObject* asObject(engine::Object* obj) {
    return dynamic_cast<engine::GameObject*>(obj);
}
// Takes out the first match only; a name that is listed twice stays once.
void eraseOnce(std::vector<std::string>& names, const std::string& name) {
    auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end()) names.erase(it);
}
}  // namespace

void NewTimelineManager::Init() {
    engine::Object::DontDestroyOnLoad(gameObject());
    // Looks the instance up at each call instead of capturing this, so the handler holds no
    // pointer to a destroyed manager.
    TimelineManager::StopAnimHandler = [](const std::string& tlid) {
        if (NewTimelineManager* m = Instance()) m->StopAnim(tlid);
    };
}

void NewTimelineManager::onDestroy() {
    // The base goes first so that HasInstance answers for the time after it; the handler stays
    // while another instance is left.
    MonoSingleton::onDestroy();
    if (!HasInstance()) TimelineManager::StopAnimHandler = nullptr;
}

void NewTimelineManager::Release(engine::Object* obj) {
    if (!engine::isNull(obj)) ROZazuvi::ResourceManager::ReleaseObject(obj);
}

void NewTimelineManager::Preload(const std::string& asset) {
    if (mPreLoadedObjects.count(asset) || mPreLoadedObjectsIsLoading.count(asset)) {
        // Asking again for an asset that ReleasePreload had parked takes it off the unused list,
        // so it no longer counts towards the limit there.
        eraseOnce(mUnusedPreloadedNames, asset);
        return;
    }
    // Set before the request, because a callback that ran at once would otherwise leave a mark
    // that nobody erases, and later preloads of the asset would be skipped.
    mPreLoadedObjectsIsLoading.insert(asset);
    engine::Ref<NewTimelineManager> self = this;
    ROZazuvi::ResourceManager::InstantiateRes(
        asset + TemplateExtension,
        [self, asset](const std::string&, int32_t, engine::Object* obj) {
            // With the manager gone there is no store to put the object in, so it goes straight
            // back to the loader.
            if (!self) return Release(obj);
            self->mPreLoadedObjectsIsLoading.erase(asset);
            engine::GameObject* go = asObject(obj);
            if (!go) {
                engine::Debug::LogError("Preload timeline failed: " + asset);
                return Release(obj);
            }
            engine::Object::DontDestroyOnLoad(go);
            go->SetActive(false);
            self->mPreLoadedObjects[asset] = go;
        },
        true);
}

void NewTimelineManager::EarlyLoad(const std::string& asset) {
    // An asset that is already preloaded needs no early load, as LoadTimeline looks in that store
    // first.
    if (mPreLoadedObjects.count(asset) || mEarlyLoadObjects.count(asset) ||
        mEarlyLoadObjectsIsLoading.count(asset))
        return;
    mEarlyLoadObjectsIsLoading[asset] = true;
    engine::Ref<NewTimelineManager> self = this;
    ROZazuvi::ResourceManager::InstantiateRes(
        asset + TemplateExtension,
        [self, asset](const std::string& resName, int32_t instanceId, engine::Object* obj) {
            if (!self) return Release(obj);
            self->mEarlyLoadObjectsIsLoading.erase(asset);
            auto waiting = self->mEarlyLoadCallback.find(asset);
            Completion callback;
            if (waiting != self->mEarlyLoadCallback.end()) {
                // The waiter is moved out and its entries are erased before it is called, since it
                // can run script code that requests the same asset again.
                callback = std::move(waiting->second);
                self->mEarlyLoadCallback.erase(waiting);
                self->mEarlyLoadWaitingKey.erase(asset);
            }
            engine::GameObject* go = asObject(obj);
            if (!go) {
                engine::Debug::LogError("Early load of timeline failed: " + asset);
                Release(obj);
                // The waiter is told of the failure with a null object, so that Completed can take
                // its key out of loadingSet.
                if (callback) callback(resName, instanceId, nullptr);
                return;
            }
            // An object that a load waits for is delivered directly and does not enter
            // mEarlyLoadObjects.
            if (callback) {
                go->SetActive(true);
                callback(resName, instanceId, go);
                return;
            }
            go->SetActive(false);
            self->mEarlyLoadObjects[asset] = go;
        },
        true);
}

void NewTimelineManager::LoadTimeline(const std::string& id, const std::string& asset,
                                      engine::lua::LuaTable lt, engine::lua::LuaFunction onCompleted,
                                      bool isAsync, int32_t msgDelay) {
    // The id "3" and the asset "boat" give "3_boat"; the methods below look instances up by this
    // key as their tlid.
    const std::string key = id + "_" + asset;
    loadingSet.insert(key);
    // Now minus the delay in milliseconds: at 100.0 s with a msgDelay of 250 the stamp is 99.75.
    const double stamp =
        engine::Time::realtimeSinceStartupAsDouble() - static_cast<double>(msgDelay) / 1000.0;
    const std::string resName = asset + TemplateExtension;
    engine::Ref<NewTimelineManager> self = this;
    // One completion serves all the sources below, so a stored object and a newly loaded one are
    // registered in the same way.
    Completion complete = [self, key, lt, onCompleted, stamp](const std::string&, int32_t,
                                                              engine::Object* obj) {
        if (!self) return Release(obj);
        self->Completed(key, lt, onCompleted, stamp, obj);
    };
    if (auto it = mPreLoadedObjects.find(asset); it != mPreLoadedObjects.end()) {
        engine::GameObject* go = it->second.get();
        mPreLoadedObjects.erase(it);
        eraseOnce(mUnusedPreloadedNames, asset);
        // An object destroyed while it was stored reads as null here; its entry is already gone
        // and the code falls through to a fresh load.
        if (go) {
            go->SetActive(true);
            return complete(resName, 0, go);
        }
    } else if (auto e = mEarlyLoadObjects.find(asset); e != mEarlyLoadObjects.end()) {
        engine::GameObject* go = e->second.get();
        mEarlyLoadObjects.erase(e);
        if (go) {
            go->SetActive(true);
            return complete(resName, 0, go);
        }
    } else if (mEarlyLoadObjectsIsLoading.count(asset)) {
        auto waiting = mEarlyLoadWaitingKey.find(asset);
        if (waiting == mEarlyLoadWaitingKey.end()) {
            // There is room for one waiter per asset. This load makes no request of its own, so
            // isAsync has no effect on it.
            mEarlyLoadCallback[asset] = std::move(complete);
            mEarlyLoadWaitingKey[asset] = key;
            return;
        }
        // The same key already waits for this early load: the loads are one.
        if (waiting->second == key) return;
        // Another key waits for it: this load takes its own object.
    }
    ROZazuvi::ResourceManager::InstantiateRes(resName, std::move(complete), isAsync);
}

// Takes charge of obj, which may be null: it either ends up registered under the key or goes back
// through Release.
void NewTimelineManager::Completed(const std::string& key, engine::lua::LuaTable lt,
                                   engine::lua::LuaFunction onCompleted, double stamp, engine::Object* obj) {
    if (!loadingSet.count(key)) return Release(obj);  // stopped meanwhile
    loadingSet.erase(key);
    engine::GameObject* go = asObject(obj);
    if (!go) {
        engine::Debug::LogError("Timeline load yielded no object: " + key);
        return Release(obj);
    }
    // A second load under a key replaces the first instance, which goes back to the loader. Its Dispose
    // is a script's, which may destroy this manager or the new object.
    if (assets.count(key)) {
        const engine::Ref<NewTimelineManager> self = this;
        const engine::Ref<engine::GameObject> made = go;
        StopAnim(key);
        // After StopAnim the bare pointer go may dangle, so made is what gets tested and released.
        if (!self || !made) return Release(made.get());
    }
    engine::Object::DontDestroyOnLoad(go);
    if (TimelineManager* tm = go->GetComponent<TimelineManager>()) {
        // Until Play this field holds the absolute stamp, not an offset.
        tm->startOffset = stamp;
        tlmgrs[key] = tm;
        tm->SetLuaTable(lt);
        tm->SetId(key);
    }
    assets[key] = go;
    ROZazuvi::DIDid::Debug(fmt::format("NewTimeline Load Completed: {} {}s {}", key,
                                       engine::Time::realtimeSinceStartupAsDouble() - stamp,
                                       engine::Time::realtimeSinceStartupAsDouble()));
    if (!onCompleted) return;
    // The instance is registered by now, so a callback that throws is logged and the timeline can
    // still be reached by its key.
    try {
        onCompleted.Call();
    } catch (...) {
        ROZazuvi::DIDid::Exception(std::current_exception());
    }
}

// Null for an unknown key and for a player that was destroyed while still listed, so callers must
// test the result.
TimelineManager* NewTimelineManager::GetTimelineManager(const std::string& tlid) const {
    auto it = tlmgrs.find(tlid);
    return it == tlmgrs.end() ? nullptr : it->second.get();
}

void NewTimelineManager::SetPlaylist(const std::string& tlid, const std::vector<int32_t>& list) {
    if (TimelineManager* tm = GetTimelineManager(tlid)) tm->SetPlaylist(list);
}

void NewTimelineManager::Play(const std::string& tlid, bool noOffset, bool isNegativeOne) {
    TimelineManager* tm = GetTimelineManager(tlid);
    if (!tm) return;
    TimelineManager::MarkActiveTimelineId(tlid);
    // Converts the stored stamp into elapsed seconds, which include the loading time: stamped
    // 99.75 and played at 101.25, the offset becomes 1.5.
    tm->startOffset = noOffset ? 0 : engine::Time::realtimeSinceStartupAsDouble() - tm->startOffset;
    if (isNegativeOne)
        tm->Play(isNegativeOne);
    else
        tm->Play();
}

void NewTimelineManager::ReleaseAndDispose(const engine::Ref<TimelineManager>& tm) {
    // A release at once destroys the player before its table is told; the table still is.
    const engine::lua::LuaTable table = tm->lt;
    Release(tm->gameObject());
    // tm tests false if the release destroyed the player at once; the table copied beforehand then
    // gets its Dispose directly.
    if (tm)
        tm->LuaDispose();
    else if (table)
        table.CallMethod("Dispose");
}

void NewTimelineManager::StopAnim(const std::string& tlid) {
    const std::string key = tlid;  // the caller's text may live in the player this releases
    if (auto it = tlmgrs.find(key); it != tlmgrs.end()) {
        engine::Ref<TimelineManager> tm = it->second;
        // Unlisted before the release, so a Dispose that stops the same key again finds no player
        // and does not release it twice.
        tlmgrs.erase(it);
        assets.erase(key);
        const engine::Ref<NewTimelineManager> self = this;
        if (tm) ReleaseAndDispose(tm);
        if (!self) return TimelineManager::ClearActiveTimelineId(key);  // the Dispose destroyed the facade
    }
    TimelineManager::ClearActiveTimelineId(key);
    // Cancels a load still under way: Completed misses the key and gives the object back.
    loadingSet.erase(key);
}

void NewTimelineManager::StopAllAnim() {
    const engine::Ref<NewTimelineManager> self = this;  // a Dispose may destroy the facade
    // Released and disposed, not only forgotten: a forgotten player would later stop an unknown key.
    auto players = std::move(tlmgrs);
    tlmgrs.clear();
    assets.clear();
    loadingSet.clear();
    // Walks a local map, so scripts run by Dispose can load or stop timelines without disturbing
    // the iteration.
    for (auto& [tlid, tm] : players) {
        if (!tm) continue;
        engine::runGuarded("NewTimelineManager StopAllAnim", [&] { ReleaseAndDispose(tm); });
    }
    TimelineManager::ClearActiveTimelineId();
    if (self) ReleaseAllPreload();
}

void NewTimelineManager::ReleasePreload(const std::string& asset, bool immediate) {
    if (auto it = mPreLoadedObjects.find(asset); it != mPreLoadedObjects.end()) {
        // With fewer than KeptUnusedPreloads names parked, the object is kept for reuse and its
        // name listed. Once the list is full it is this asset that is released, not the one parked
        // longest. An early-loaded object, further down, is released whatever immediate says.
        if (mUnusedPreloadedNames.size() < KeptUnusedPreloads && !immediate) {
            mUnusedPreloadedNames.push_back(asset);
            return;
        }
        // Copied out because the erase destroys the map entry that holds it.
        engine::Ref<engine::GameObject> go = it->second;
        mPreLoadedObjects.erase(it);
        eraseOnce(mUnusedPreloadedNames, asset);
        Release(go.get());
    } else if (auto e = mEarlyLoadObjects.find(asset); e != mEarlyLoadObjects.end()) {
        engine::Ref<engine::GameObject> go = e->second;
        mEarlyLoadObjects.erase(e);
        Release(go.get());
    }
}

void NewTimelineManager::ReleaseAllPreload() {
    auto preloaded = std::move(mPreLoadedObjects);
    mPreLoadedObjects.clear();
    mUnusedPreloadedNames.clear();
    for (auto& [asset, go] : preloaded) Release(go.get());
    auto early = std::move(mEarlyLoadObjects);
    mEarlyLoadObjects.clear();
    // Dropping waiters and marks does not stop a running early load: its callback then finds no
    // waiter and stores the object, inactive, for a later LoadTimeline.
    mEarlyLoadCallback.clear();
    mEarlyLoadWaitingKey.clear();
    mEarlyLoadObjectsIsLoading.clear();
    for (auto& [asset, go] : early) Release(go.get());
}

engine::GameObject* NewTimelineManager::GetAsset(const std::string& tlid) {
    auto it = assets.find(tlid);
    // An entry whose object has been destroyed counts as not found.
    if (it == assets.end() || !it->second) {
        engine::Debug::Log("timeline gameobject not found: " + tlid);
        return nullptr;
    }
    return it->second.get();
}

bool NewTimelineManager::IsPlaying(const std::string& tlid) {
    engine::GameObject* go = GetAsset(tlid);
    if (!go) return false;
    // Asks the director itself rather than the player, so it also works for an instance without a
    // TimelineManager. A paused director gives false.
    auto* d = go->GetComponentInChildren<engine::PlayableDirector>();
    return d && d->state() == engine::PlayState::Playing;
}

// An unknown key is ignored without a log here and in the stage calls below, unlike in GetAsset.
void NewTimelineManager::PauseTimeline(const std::string& tlid) {
    if (TimelineManager* tm = GetTimelineManager(tlid)) tm->PauseTimeline();
}

void NewTimelineManager::ResumeTimeline(const std::string& tlid) {
    if (TimelineManager* tm = GetTimelineManager(tlid)) tm->ResumeTimeline();
}

// An empty result can mean an unknown key or come from the player itself.
std::optional<Stage> NewTimelineManager::GetCurrentStage(const std::string& tlid) {
    TimelineManager* tm = GetTimelineManager(tlid);
    return tm ? tm->GetCurrentStage() : std::nullopt;
}

void NewTimelineManager::JumpToNextStage(const std::string& tlid, int32_t num) {
    if (TimelineManager* tm = GetTimelineManager(tlid)) tm->JumpToNextStage(num);
}

void NewTimelineManager::JumpToStage(const std::string& tlid, int32_t index) {
    if (TimelineManager* tm = GetTimelineManager(tlid)) tm->JumpToStage(index);
}

std::string NewTimelineManager::GetCurrentPlayStage(const std::string& tlid) {
    TimelineManager* tm = GetTimelineManager(tlid);
    return tm ? tm->GetCurrentPlayStage() : std::string();
}

// Here -1 stands for an unknown key, where GetCurrentPlayStage gives an empty text.
int32_t NewTimelineManager::GetCurrentPlayStageIndex(const std::string& tlid) {
    TimelineManager* tm = GetTimelineManager(tlid);
    return tm ? tm->GetCurrentPlayStageIndex() : -1;
}

}  // namespace RAZoro::Timeline
