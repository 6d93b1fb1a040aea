/*
 * Moves fish animation directors between tables as they load, play and end. LoadAnim takes a
 * director from the preloads, from the early loads or newly created, and marks its id in
 * loadingSet; the callback built by Completion then registers it in directorDic, where the
 * script-facing calls find it by id. Step updates the registered directors each frame and erases
 * those that have exited. Taking an id out of loadingSet cancels its load, because the callback
 * then exits the director. Directors can run scripts that call back in here, so the bulk
 * operations empty or copy a table before they walk it.
 */
#include "game/fishanim/AnimManager.h"

#include <algorithm>

#include "client/core/log/DIDid.h"
#include "client/core/lua/LuaScriptManager.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/lua/ValueChecks.h"
#include "engine/ui/UIToolkit.h"

namespace Fishing::FishAnim {

ENGINE_REGISTER_COMPONENT(AnimManager);

// Errors end here, so a loop that exits several directors goes on after one of them throws. The
// pointer comes by reference: the caller must hold it until Exit returns.
void AnimManager::ExitDirector(const DirectorPtr& d) {
    if (!d) return;
    try {
        d->Exit();
    } catch (...) {
        ROZazuvi::DIDid::Exception(std::current_exception());
    }
}

// Finds only directors whose load has completed; an id still loading gives null. The result does
// not own the director, so callers use it at once and do not keep it.
AnimDirector* AnimManager::Registered(const std::string& id) const {
    auto it = directorDic.find(id);
    return it == directorDic.end() ? nullptr : it->second.get();
}

AnimDirector::Completion AnimManager::Completion(const std::string& aid,
                                                 engine::lua::LuaFunction onCompleted) {
    engine::Ref<AnimManager> self(this);
    // The manager is tested when the load ends, not when it starts, since it may be gone by then.
    // `keep` holds the director for the length of the callback, whatever the tables do meanwhile.
    return [self, aid, onCompleted](AnimDirector& director) {
        AnimManager* m = self.get();
        DirectorPtr keep = director.shared_from_this();
        if (!m || !m->loadingSet.count(aid)) {
            // Stopped while loading: the director is dropped unplayed.
            director.Exit();
            return;
        }
        // Registered before the script callback runs, so that the callback can already pass this
        // id to RunDirector or the data setters. An error in the callback is logged and leaves the
        // director registered.
        m->loadingSet.erase(aid);
        m->directorDic[aid] = keep;
        if (onCompleted.valid()) {
            try {
                onCompleted.Call();
            } catch (...) {
                ROZazuvi::DIDid::Exception(std::current_exception());
            }
        }
    };
}

// The director id is uid and animId joined by an underscore: "f1" and "swim" give "f1_swim", the
// id the other calls expect. Sources are tried in order: a preload, a finished early load, an
// early load still under way, then a fresh director. isAsync matters only for the fresh one.
void AnimManager::LoadAnim(const std::string& uid, const std::string& animId, engine::lua::LuaTable lt,
                           engine::lua::LuaFunction onCompleted, bool isAsync) {
    try {
        const std::string aid = uid + "_" + animId;
        if (directorDic.count(aid)) {
            engine::Debug::LogError("重复加载--" + aid);
            return;
        }
        auto closure = Completion(aid, std::move(onCompleted));
        if (auto it = preloadedDic.find(animId); it != preloadedDic.end()) {
            auto d = it->second;
            // Taken out before Init, so the same director cannot be handed to a second fish; a
            // later Preload of this animation creates a new one.
            preloadedDic.erase(it);
            // The cached name goes with its director.
            std::erase(mUnusedPreloadedNames, animId);
            // Marked before Init, because a completion that runs inside Init would otherwise find
            // no mark and exit the director.
            loadingSet.insert(aid);
            d->Init(uid, std::move(lt), closure);
            return;
        }
        if (auto it = mEarlyLoadObjects.find(animId); it != mEarlyLoadObjects.end()) {
            auto d = it->second;
            mEarlyLoadObjects.erase(it);
            loadingSet.insert(aid);
            // Without this the mark would outlive the director, and EarlyLoad would turn away
            // later requests for this animation.
            mEarlyLoadObjectsIsLoading.erase(animId);
            d->Init(uid, std::move(lt), closure);
            return;
        }
        if (mEarlyLoadObjectsIsLoading.count(animId)) {
            // Only one fish can wait per animation. The throw is caught at the end of this method,
            // so a second request is logged and dropped.
            if (mEarlyLoadCallback.count(animId))
                throw std::runtime_error("a load for animation " + animId +
                                         " is already waiting for its early load");
            // Parked until EarlyLoad picks it up; the id enters loadingSet only then.
            mEarlyLoadCallback.emplace(animId, EarlyLoadCallback{uid, closure, std::move(lt)});
            mEarlyLoadObjectsIsLoading.erase(animId);
            return;
        }
        loadingSet.insert(aid);
        // The director keeps itself alive through its pending requests only; the completion
        // registers it.
        pending_[aid] = AnimDirector::Create(uid, animId, std::move(lt), isAsync, closure);
    } catch (...) {
        ROZazuvi::DIDid::Exception(std::current_exception());
    }
}

void AnimManager::RunDirector(const std::string& directorId) {
    if (auto* d = Registered(directorId)) d->Run();
}

void AnimManager::StopAnim(const std::string& idIn) {
    const std::string id = idIn;  // the caller's text may belong to what the scripts release
    // Held: its Dispose may stop everything, which drops the table's hold.
    if (auto it = directorDic.find(id); it != directorDic.end()) ExitDirector(DirectorPtr(it->second));
    // For a load still in flight this is the cancel: its completion finds no mark and exits the
    // director instead of registering it.
    loadingSet.erase(id);
}

void AnimManager::onDestroy() {
    // A released manager exits what it still plays, as StopAllAnim does, instead of dropping it.
    engine::runGuarded("AnimManager release", [this] { StopAllAnim(); });
    MonoSingleton::onDestroy();
}

void AnimManager::StopAllAnim() {
    // The table is emptied first, so a script reached from an Exit sees no director as registered
    // and cannot disturb this loop.
    auto playing = std::move(directorDic);
    directorDic.clear();
    for (auto& [id, d] : playing) ExitDirector(d);
    // The panels are shared by the whole process; GetPanel looks them up again when next asked.
    panelDic().clear();
    // Loads still in flight are stopped too, so nothing registers and plays after this.
    loadingSet.clear();
    auto loading = std::move(pending_);
    pending_.clear();
    for (auto& [id, d] : loading) ExitDirector(d);
    ReleaseAllPreload();
}

void AnimManager::Preload(const std::string& animId) {
    if (preloadedDic.count(animId)) {
        // The preload is wanted again, so its name leaves the list of released ones and frees a
        // place under the cap.
        if (auto it = std::find(mUnusedPreloadedNames.begin(), mUnusedPreloadedNames.end(), animId);
            it != mUnusedPreloadedNames.end())
            mUnusedPreloadedNames.erase(it);
        return;
    }
    ROZazuvi::DIDid::Debug("Preload animId: " + animId + " Preloaded " + std::to_string(preloadedDic.size()));
    preloadedDic[animId] = AnimDirector::Create(animId);
}

void AnimManager::ReleasePreload(const std::string& asset, bool immediate) {
    if (auto it = preloadedDic.find(asset); it != preloadedDic.end()) {
        // A released preload stays usable while there is room. With three names waiting, a fourth
        // is parked as well; with four waiting, the next one released is exited at once and the
        // older four stay. LoadAnim can still take a parked director, as it remains in
        // preloadedDic.
        if (mUnusedPreloadedNames.size() <= 3 && !immediate) {
            mUnusedPreloadedNames.push_back(asset);
            return;
        }
        auto d = it->second;
        preloadedDic.erase(it);
        // A name whose director is gone would only hold a place under the cap.
        std::erase(mUnusedPreloadedNames, asset);
        ExitDirector(d);
        return;
    }
    if (auto it = mEarlyLoadObjects.find(asset); it != mEarlyLoadObjects.end()) {
        auto d = it->second;
        mEarlyLoadObjects.erase(it);
        // With the early director gone, a later LoadAnim loads afresh instead of waiting for an
        // early load that may never come.
        mEarlyLoadObjectsIsLoading.erase(asset);
        ExitDirector(d);
    }
}

void AnimManager::ReleaseAllPreload() {
    // Both caches are moved out before their directors exit, as in StopAllAnim. Waiting early-load
    // requests are dropped without their callbacks being called.
    auto preloaded = std::move(preloadedDic);
    preloadedDic.clear();
    mUnusedPreloadedNames.clear();
    for (auto& [id, d] : preloaded) ExitDirector(d);
    auto early = std::move(mEarlyLoadObjects);
    mEarlyLoadObjects.clear();
    mEarlyLoadCallback.clear();
    mEarlyLoadObjectsIsLoading.clear();
    for (auto& [id, d] : early) ExitDirector(d);
}

void AnimManager::EarlyLoad(const std::string& animId) {
    if (preloadedDic.count(animId) || mEarlyLoadObjects.count(animId) ||
        mEarlyLoadObjectsIsLoading.count(animId))
        return;
    mEarlyLoadObjectsIsLoading[animId] = true;
    auto d = AnimDirector::Create(animId);
    mEarlyLoadObjects[animId] = d;
    // A LoadAnim may have parked its request while no early director was there. The new director
    // then goes straight to that fish and leaves the early cache, so it is used once.
    if (auto it = mEarlyLoadCallback.find(animId); it != mEarlyLoadCallback.end()) {
        auto parked = std::move(it->second);
        mEarlyLoadCallback.erase(it);
        loadingSet.insert(parked.uid + "_" + animId);
        mEarlyLoadObjectsIsLoading.erase(animId);
        mEarlyLoadObjects.erase(animId);
        d->Init(parked.uid, std::move(parked.lt), parked.callback);
        pending_[parked.uid + "_" + animId] = d;
    }
}

// Unlike the data setters, which ignore an unknown id silently, this one logs it.
void AnimManager::SetNodeIndex(const std::string& directorId, int nodeIdx) {
    if (auto* d = Registered(directorId))
        d->SetNodeIndex(nodeIdx);
    else
        engine::Debug::LogError("未找到 directorId --" + directorId);
}

template <class F>
void AnimManager::WithData(const std::string& directorId, F&& fn) {
    auto* d = Registered(directorId);
    if (!d) return;
    // Covers the lookup of the data as well as the setter, so a bad name or type that throws is
    // logged and the script goes on.
    try {
        fn(d->GetAnimData());
    } catch (...) {
        ROZazuvi::DIDid::Exception(std::current_exception());
    }
}

void AnimManager::SetAssetGameLayer(const std::string& directorId, const std::string& assetId, int layer) {
    WithData(directorId, [&](AnimData& p) { p.SetAssetGameLayer(assetId, layer); });
}
void AnimManager::SetDataValueInt(const std::string& directorId, const std::string& dataname, int val) {
    WithData(directorId, [&](AnimData& p) { p.SetDataValueInt(dataname, val); });
}
void AnimManager::SetDataValueBool(const std::string& directorId, const std::string& dataname, bool val) {
    WithData(directorId, [&](AnimData& p) { p.SetDataValueBool(dataname, val); });
}
void AnimManager::SetDataValueString(const std::string& directorId, const std::string& dataname,
                                     const std::string& val) {
    WithData(directorId, [&](AnimData& p) { p.SetDataValueString(dataname, val); });
}
void AnimManager::SetDataValueFloat3(const std::string& directorId, const std::string& dataname, float x,
                                     float y, float z) {
    // All three numbers are checked before any is written, and outside WithData's catch, so an
    // error raised here reaches the caller.
    for (float v : {x, y, z}) engine::lua::requireFinite("AnimManager.SetDataValueFloat3", v);
    WithData(directorId, [&](AnimData& p) { p.SetDataValueFloat3(dataname, x, y, z); });
}
void AnimManager::SetDataValueIntList(const std::string& directorId, const std::string& dataname,
                                      const std::vector<int>& list) {
    WithData(directorId, [&](AnimData& p) { p.SetDataValueIntList(dataname, list); });
}

engine::GameObject* AnimManager::GetAsset(const std::string& directorId, const std::string& assetId) {
    auto* d = Registered(directorId);
    return d ? d->GetAsset(assetId) : nullptr;
}

std::map<int, std::shared_ptr<engine::ui::GComponent>>& AnimManager::panelDic() {
    static std::map<int, std::shared_ptr<engine::ui::GComponent>> panels;
    return panels;
}

const char* AnimManager::PanelName(int layer) {
    switch (layer) {
        case AnimLayerType::COMMON:
            return "CommonFishPanel";
        case AnimLayerType::DEAD:
            return "DeadFishPanel";
        case AnimLayerType::SKILL:
            return "DeadFishSkillPanel";
        case AnimLayerType::ABOVEUI:
            return "fishAboveUIPanel";
        case AnimLayerType::ORTHOGONAL:
            return "OrthogonalFishPanel";
        default:
            return "";
    }
}

engine::ui::GComponent* AnimManager::GetPanel(int layer) {
    auto& panels = panelDic();
    auto it = panels.find(layer);
    // A missing or disposed panel is searched for again on each call, so one created later is
    // still found. The returned pointer belongs to the cache and must not be kept past
    // StopAllAnim.
    if (it == panels.end() || !it->second || it->second->isDisposed()) {
        std::shared_ptr<engine::ui::GComponent> root;
        const std::string name = PanelName(layer);
        if (auto* obj = name.empty() ? nullptr : engine::GameObject::Find(name))
            if (auto* panel = obj->GetComponent<engine::ui::UIPanelComponent>()) root = panel->rootHandle();
        it = panels.insert_or_assign(layer, std::move(root)).first;
    }
    return it->second.get();
}

void AnimManager::SetPosition(engine::GameObject* obj, float x, float y, float z) {
    if (engine::isNull(obj) || !obj->transform()) return;
    auto* t = obj->transform();
    t->setPosition({x, y, z});
    // The given z ends up as the local one. Under an unrotated, unscaled parent at z 10, a call
    // with z 2 first gives local z -8, then sets it to 2, which leaves the world z at 12.
    auto local = t->localPosition();
    local.z = z;
    t->setLocalPosition(local);
}

void AnimManager::Step(float deltaTime) {
    // Directors whose load finished (or was dropped) no longer need holding here.
    std::erase_if(pending_, [this](const auto& e) {
        // Runs before the early return below, so holds are let go even when nothing plays. The
        // pointers are compared, not just the ids: a different director registered under the same
        // id does not release this one.
        auto it = directorDic.find(e.first);
        return e.second->isExited || (it != directorDic.end() && it->second == e.second);
    });
    if (directorDic.empty()) return;
    // A script called from a step may change the table; step a snapshot, kept from frame to frame
    // so that taking it allocates nothing (a step reached from inside a step takes its own).
    std::vector<std::pair<std::string, DirectorPtr>> nested;
    auto& snapshot = stepping_ ? nested : snapshot_;
    const bool outer = !stepping_;
    stepping_ = true;
    // Resizing keeps the vector's capacity and the text buffers of entries that stay. A director
    // removed during the step still gets its turn, since the snapshot holds it; one added waits
    // for the next step.
    snapshot.resize(directorDic.size());
    std::size_t n = 0;
    for (const auto& [id, d] : directorDic) {
        snapshot[n].first = id;
        snapshot[n++].second = d;
    }
    for (auto& [id, d] : snapshot) {
        if (d->isInited) {
            try {
                d->Update(deltaTime, 0);
            } catch (...) {
                engine::logException("AnimManager.Update " + id, std::current_exception());
            }
        }
        if (d->isExited) toBeDeleted.push_back(id);
    }
    for (const auto& id : toBeDeleted) {
        // Looked up again because a script may have put a new director under this id since it was
        // noted; only an exited one is erased.
        auto it = directorDic.find(id);
        if (it != directorDic.end() && it->second->isExited) directorDic.erase(it);
    }
    toBeDeleted.clear();
    // The directors dropped meanwhile go once the step is over.
    for (auto& entry : snapshot) entry.second.reset();
    if (outer) stepping_ = false;
}

void AnimManager::Init() {
    // Event clips send through the host's Lua state unless something else was set up.
    if (!AnimDirector::luaState())
        AnimDirector::luaState() = []() -> engine::lua::LuaState* {
            return ROZazuvi::LuaScriptManager::HasInstance()
                       ? ROZazuvi::LuaScriptManager::Instance().LuaState()
                       : nullptr;
        };
}

void AnimManager::update() {
    Step(engine::Time::deltaTime());
}

}  // namespace Fishing::FishAnim
