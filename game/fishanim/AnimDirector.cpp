/*
 * Takes an animation from document to playback: a request reads the document into the data object,
 * one stage object is built per stage record, and stage assets are instantiated and parked hidden
 * in layer panels. Run then turns one root of the node graph into a list of raw stage pointers,
 * and _Update steps through that list until it ends and the director exits. Load callbacks hold
 * only weak references and test isExited, because the director may be gone before an asset
 * arrives. The asset maps and load marks are the state shared by loading, lookup and teardown.
 */
#include "game/fishanim/AnimDirector.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>

#include "client/core/log/DIDid.h"
#include "client/resources/ResourceManager.h"
#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/UIToolkit.h"
#include "game/fishanim/AnimManager.h"

namespace Fishing::FishAnim {

// A null `data` becomes an empty AnimData, so `p` can be dereferenced everywhere without a check;
// such a director simply has no stages.
AnimDirector::AnimDirector(std::string directorId, std::unique_ptr<AnimData> data,
                           engine::lua::LuaTable table)
    : lt(std::move(table)),
      id(std::move(directorId)),
      p(data ? std::move(data) : std::make_unique<AnimData>()) {
    BuildStages();
}

AnimDirector::AnimDirector(std::string directorId)
    : id(std::move(directorId)), p(std::make_unique<AnimData>()) {}

// The map owns the stages, and each stage keeps a raw pointer back to this director. Null records
// are skipped. The name is tested before construction because emplace would silently keep the
// first stage and drop the second.
void AnimDirector::BuildStages() {
    for (const auto& s : p->stages) {
        if (!s) continue;
        if (stages.count(s->name)) throw AnimDataError("two stages named \"" + s->name + "\"");
        stages.emplace(s->name, std::make_unique<AnimStage>(s, this));
    }
}

std::shared_ptr<AnimDirector> AnimDirector::Create(const std::string& animId) {
    auto d = std::make_shared<AnimDirector>(animId);
    d->isAsync = true;
    d->RequestDocument(animId, nullptr);
    return d;
}

std::shared_ptr<AnimDirector> AnimDirector::Create(const std::string& uid, const std::string& animId,
                                                   engine::lua::LuaTable lt, bool isAsync,
                                                   Completion onCompleted) {
    // The id has the same form Init gives a cached director: uid "7" and animId "shark" make
    // "7_shark".
    auto d = std::make_shared<AnimDirector>(uid + "_" + animId);
    // Must be set before RequestDocument, which takes an empty uid to mean a cached director.
    d->uid = uid;
    d->lt = std::move(lt);
    d->isAsync = isAsync;
    d->startLoadTime = engine::Time::realtimeSinceStartup();
    d->RequestDocument(animId, std::move(onCompleted));
    return d;
}

void AnimDirector::RequestDocument(const std::string& animId, Completion onCompleted) {
    const bool cached = uid.empty();
    // Needs a shared_ptr that already owns the director, so the request is made from the Create
    // functions and not from a constructor.
    std::weak_ptr<AnimDirector> weak = weak_from_this();
    const std::string name = DocumentName(animId);
    ROZazuvi::ResourceManager::LoadResource(
        name,
        [weak, name, cached, onCompleted = std::move(onCompleted)](engine::Object* asset) {
            auto self = weak.lock();
            if (!self || self->isExited) return;
            auto* text = dynamic_cast<engine::TextAsset*>(asset);
            if (!text) {
                engine::Debug::LogError("AnimDirector: no document " + name);
                return;
            }
            const std::vector<std::uint8_t> bytes(text->bytes().begin(), text->bytes().end());
            try {
                self->p->LoadFromBytes(std::span<const std::uint8_t>(bytes), name);
                self->BuildStages();
            } catch (const std::exception& e) {
                // The director is never completed, so it is never registered for a fish.
                engine::Debug::LogError(std::string("AnimDirector: ") + e.what());
                return;
            }
            if (cached) {
                self->LoadAllStageAssets();
                self->isLoaded = true;
                // The callback is moved to a local before it runs, so it stays alive even if the
                // call assigns the member again.
                if (auto work = std::move(self->loadCompletedCallback)) work(*self);
            } else if (onCompleted) {
                onCompleted(*self);
            }
        },
        isAsync);
}

// Works in either order with the document load. If the document is already read, the completion
// runs here; otherwise it is stored and RequestDocument runs it later. In both cases
// InitLoadedAsset comes after onCompleted, so layer changes made there decide which panel the
// holders go to.
void AnimDirector::Init(const std::string& newUid, engine::lua::LuaTable table, Completion onCompleted) {
    if (lt.valid()) {
        ROZazuvi::DIDid::Error("AnimDirector Already Inited!");
        return;
    }
    uid = newUid;
    id = newUid + "_" + id;
    if (table.valid()) lt = std::move(table);
    if (isLoaded) {
        if (onCompleted) onCompleted(*this);
        InitLoadedAsset();
    } else {
        loadCompletedCallback = [onCompleted = std::move(onCompleted)](AnimDirector& self) {
            if (onCompleted) onCompleted(self);
            self.InitLoadedAsset();
        };
    }
}

void AnimDirector::Fail(const std::string& why) {
    engine::Debug::LogError("AnimDirector " + id + ": " + why);
    Exit();
}

// An asset used by two stages appears twice in the list; the marks in LoadAsset turn the second
// request into a no-op.
void AnimDirector::LoadAllStageAssets() {
    // A synchronous completion may fail and exit the director, which empties `stages`.
    std::vector<std::string> ids;
    for (auto& [name, stage] : stages)
        ids.insert(ids.end(), stage->stage->assets.begin(), stage->stage->assets.end());
    for (const auto& assetId : ids) {
        if (isExited) return;
        LoadAsset(assetId);
    }
}

void AnimDirector::LoadAsset(const std::string& assetId) {
    if (isExited || assetLoadMark.count(assetId) || assetLoadingMark.count(assetId)) return;
    auto record = p->GetAssetInfo(assetId);
    if (!record) {
        // Waiting would never end: fail once instead of logging every frame.
        Fail("未找到资源:" + assetId);
        return;
    }
    // An asset with a node path is part of another asset's instance, so nothing is requested and
    // it counts as loaded at once. GetAsset finds the object later.
    if (!record->nodePath.empty()) {
        assetLoadMark[assetId] = true;
        return;
    }
    // Set before the request, since a synchronous load may run the callback inside the call, and
    // that callback erases the mark.
    assetLoadingMark[assetId] = true;
    std::weak_ptr<AnimDirector> weak = weak_from_this();
    ROZazuvi::ResourceManager::InstantiateRes(
        record->path + ".prefab",
        [weak, assetId](const std::string&, int32_t, engine::Object* instance) {
            auto self = weak.lock();
            auto* obj = dynamic_cast<engine::GameObject*>(instance);
            if (!self || self->isExited) {
                // The callback receives ownership of the instance, so one that nobody will keep
                // has to be released here.
                if (instance) ROZazuvi::ResourceManager::ReleaseObject(instance);
                return;
            }
            if (!obj) {
                if (instance) ROZazuvi::ResourceManager::ReleaseObject(instance);
                self->Fail("no instance of asset " + assetId);
                return;
            }
            self->assetLoadingMark.erase(assetId);
            self->AddInstance(assetId, obj);
        },
        isAsync);
}

bool AnimDirector::CheckAllStageAssetLoadCompleted() {
    for (auto& [name, stage] : stages)
        if (!stage->CheckAssetsLoadCompleted()) return false;
    // Time spent loading is added to the first stage update so that the animation catches up. A
    // load of 0.5 s gives 0.5, one of 5 s is cut to 2. Directors whose startLoadTime was never set
    // get 0.
    timeOffset =
        startLoadTime > 0 ? std::min(engine::Time::realtimeSinceStartup() - startLoadTime, 2.0f) : 0.0f;
    return true;
}

AnimDirector::~AnimDirector() = default;

std::function<engine::lua::LuaState*()>& AnimDirector::luaState() {
    // One function shared by all directors. It is empty until assigned, and calling an empty
    // std::function throws.
    static std::function<engine::lua::LuaState*()> fn;
    return fn;
}

std::shared_ptr<Event> AnimDirector::GetEvent(std::string_view eventKey) const {
    return p->GetEvent(eventKey);
}
DataPtr AnimDirector::GetData(std::string_view dataname) const {
    return p->GetData(dataname);
}

// A node asset is searched below its parent's instance once and then cached under its own id. If
// the parent has no instance yet, the lookup falls through to the error below.
engine::GameObject* AnimDirector::GetAsset(const std::string& assetId) {
    if (isExited) return nullptr;
    auto record = p->GetAssetInfo(assetId);
    if (record && record->nodeAsset) {
        if (auto it = assets.find(assetId); it != assets.end() && it->second) return it->second.get();
        if (auto parent = assets.find(record->parentName); parent != assets.end() && parent->second) {
            auto* child = parent->second->transform()->Find(record->nodePath);
            if (!child) {
                engine::Debug::LogError(
                    fmt::format("资源报错 -- assetId: {0}, nodePath: {1}", assetId, record->nodePath));
                return nullptr;
            }
            assets[assetId] = engine::Ref<engine::GameObject>(child->gameObject());
            return child->gameObject();
        }
    }
    if (auto it = assets.find(assetId); it != assets.end() && it->second) return it->second.get();
    engine::Debug::LogError("资源未找到----" + assetId);
    return nullptr;
}

// The entry replaces all three coordinates or none: target (1, 2, 3) comes back unchanged when the
// name is unknown, of another type or without a vector.
DataPack AnimDirector::GetAssetVector(const std::string& dataName, const engine::Vector3& target, int) const {
    DataPack pack{-1, target.x, target.y, target.z};
    auto* entry = dynamic_cast<DataVector3*>(GetData(dataName).get());
    if (entry && entry->type == DataType::Vector3 && entry->value) {
        pack.x = entry->value->x;
        pack.y = entry->value->y;
        pack.z = entry->value->z;
    }
    return pack;
}

std::optional<DataPack> AnimDirector::GetAssetVectorPos(engine::GameObject* asset,
                                                        const std::string& dataName, int targetLayer) const {
    if (engine::isNull(asset)) return std::nullopt;
    const auto world = asset->transform()->position();
    // Mixes spaces on purpose of the caller's data: x and y are world coordinates, z is local to
    // the parent.
    return GetAssetVector(dataName, {world.x, world.y, asset->transform()->localPosition().z}, targetLayer);
}

// With an unrotated, unscaled parent at world z 10, a value of 3 gives 13. Without a parent the
// value is already a world z.
float AnimDirector::LocalToWorldPosZ(engine::GameObject* obj, float value) {
    if (engine::isNull(obj) || !obj->transform()) return 0;
    auto* parent = obj->transform()->parent();
    return parent ? parent->TransformPoint({0, 0, value}).z : value;
}

bool AnimDirector::CheckAssetLoadCompleted(const std::string& assetId) const {
    auto record = p->GetAssetInfo(assetId);
    if (!record) return false;
    // An asset without a path has nothing of its own to load, so naming a parent is enough;
    // whether that parent has arrived is not checked here.
    if (record->path.empty()) return !record->parentName.empty();
    return assetLoadMark.count(assetId) > 0;
}

void AnimDirector::AddInstance(const std::string& assetId, engine::GameObject* instance) {
    MarkAssetLoaded(assetId, instance);
    auto holder = std::make_shared<engine::ui::UI3DHolder>(instance, true);
    auto record = p->GetAssetInfo(assetId);
    holder->name = record ? record->path : assetId;
    loader3Ds[assetId] = holder;
    const int layer = record && record->layer != 0 ? record->layer : AnimLayerType::DEAD;
    if (auto* panel = AnimManager::GetPanel(layer)) panel->AddChild(holder);
    // Instances start hidden; clips show them.
    instance->SetActive(false);
}

void AnimDirector::InitLoadedAsset() {
    for (auto& [assetId, holder] : loader3Ds) {
        auto record = p->GetAssetInfo(assetId);
        // Layer 0 means no panel of its own, so the holder stays where AddInstance put it.
        if (!record || record->layer == 0) continue;
        if (auto* panel = AnimManager::GetPanel(record->layer)) panel->AddChild(holder);
    }
}

void AnimDirector::MarkAssetLoaded(const std::string& assetId, engine::GameObject* instance) {
    assetLoadMark[assetId] = true;
    if (instance) assets[assetId] = engine::Ref<engine::GameObject>(instance);
}

// Polled until it holds. Once true, the result is latched, so timeOffset is not computed again
// during playback. Repeating the load call is cheap because loaded and pending assets are skipped.
bool AnimDirector::CheckAdditionalCondition() {
    if (allLoadComplete || CheckAllStageAssetLoadCompleted()) {
        allLoadComplete = true;
        return true;
    }
    LoadAllStageAssets();
    return false;
}

// _nodeIndex counts from 1 and roots from 0, so the default 1 plays root 0. A stage may be listed
// more than once; the entries then share one AnimStage.
void AnimDirector::Run() {
    for (const auto& name : p->GetStageNames(_nodeIndex - 1)) {
        auto it = stages.find(name);
        if (it == stages.end())
            throw AnimDataError("the playlist names stage \"" + name + "\", which does not exist");
        stageList.push_back(it->second.get());
    }
    lastStageNotified = -1;
    isInited = true;
}

void AnimDirector::NotifyStart() {
    if (!lt.valid() || curStageIdx < 0 || curStageIdx >= static_cast<int>(stageList.size()) ||
        curStageIdx == lastStageNotified)
        return;
    // Recorded before the script call, so a script that leads back here does not get the same
    // stage announced twice.
    lastStageNotified = curStageIdx;
    engine::runGuarded("AnimDirector OnStagePlay", [&] { lt.CallMethod("OnStagePlay", curStageIdx); });
}

void AnimDirector::_Update(float deltaTime, float) {
    if (!isAwaked) {
        isAwaked = true;
        if (lt.valid()) lt.CallMethod("Await");
    }
    // Tested after the wake-up call, because the script may have stopped the director in it.
    if (isExited) return;
    // An empty playlist ends here on the first update, as 0 >= 0.
    if (curStageIdx >= static_cast<int>(stageList.size())) {
        Exit();
        return;
    }
    auto* stage = stageList[static_cast<std::size_t>(curStageIdx)];
    NotifyStart();
    if (!stage->isExited) {
        // The catch-up time is used once: an offset of 0.5 with a 0.02 frame steps the stage by
        // 0.52, and later frames by their own delta.
        stage->Update(timeOffset + deltaTime, localTime);
        timeOffset = 0;
        return;
    }
    localTime = 0;
    ++curStageIdx;
    if (curStageIdx < static_cast<int>(stageList.size())) {
        // The next stage is reset before its start is announced and gets its first Update on the
        // following frame. The reset also lets a stage that was played earlier in the list run
        // again.
        stageList[static_cast<std::size_t>(curStageIdx)]->Reset();
        NotifyStart();
    }
}

void AnimDirector::_Exit() {
    // A failing Dispose is the script's: the clones, holders and bundle uses still go back.
    if (lt.valid()) {
        // The local copy keeps the table referenced for the whole call, whatever the script does
        // to the director.
        const engine::lua::LuaTable table = lt;
        try {
            table.CallMethod("Dispose");
        } catch (...) {
            ROZazuvi::DIDid::Exception(std::current_exception());
        }
    }
    for (auto& [assetId, obj] : assets) {
        auto record = p->GetAssetInfo(assetId);
        // Node assets live inside their parent's instance.
        if (record && record->nodeAsset) continue;
        if (obj) ROZazuvi::ResourceManager::ReleaseObject(obj.get());
    }
    for (auto& [assetId, holder] : loader3Ds) {
        holder->RemoveFromParent();
        holder->Dispose();
    }
    loader3Ds.clear();
    stageList.clear();
    // A script may stop the director from inside a clip's call; the stages on that call's stack
    // must outlive it, so they are only destroyed with the director.
    for (auto& [name, stage] : stages) retired_.push_back(std::move(stage));
    stages.clear();
    assets.clear();
    assetLoadMark.clear();
    // Has to come last: after it GetAssetInfo finds nothing, and the loop above could no longer
    // tell node assets from instances that must be released.
    p->Dispose();
}

}  // namespace Fishing::FishAnim
