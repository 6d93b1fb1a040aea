#include "game/timeline/TimelineManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace RAZoro::Timeline {

ENGINE_REGISTER_COMPONENT(TimelineManager);

namespace {
// The process-wide ownership of nested directors, both maps under the lock of the first.
struct Owners {
    std::mutex lock;
    std::map<int32_t, engine::Ref<TimelineManager>> ControlledTimelineOwners;  // director id -> player
    std::map<int32_t, engine::Ref<TimelineManager>> TimelineEventOwners;       // players that own some
};
Owners& owners() {
    static Owners o;
    return o;
}
}  // namespace

TimelineManager::TimelineManager(const TimelineManager& other) : Behaviour(other), id(other.id) {}

TimelineManager::~TimelineManager() = default;

void TimelineManager::awake() {
    _director = gameObject()->GetComponent<engine::PlayableDirector>();
    if (_director) _director->setTimeUpdateMode(engine::DirectorUpdateMode::UnscaledGameTime);
}

void TimelineManager::lateUpdate() {
    if (paused || isStopping) return;
    currentTime += engine::Time::unscaledDeltaTime();
    UpdateFx();
}

void TimelineManager::onDisable() {
    ClearControlledChildTimelineOwners();
}

void TimelineManager::onDestroy() {
    ClearControlledChildTimelineOwners();
}

void TimelineManager::ShowFxClip(engine::GameObject* obj, double duration) {
    if (engine::isNull(obj)) return;
    fxList.emplace_back(obj, currentTime + duration);
}

void TimelineManager::UpdateFx() {
    for (std::size_t i = fxList.size(); i-- > 0;) {
        if (i >= fxList.size() || fxList[i].endTime > currentTime) continue;
        engine::Ref<engine::GameObject> go = fxList[i].go;
        fxList.erase(fxList.begin() + static_cast<std::ptrdiff_t>(i));
        if (go) go->SetActive(false);
    }
}

void TimelineManager::CleanFx() {
    auto list = std::move(fxList);
    fxList.clear();
    for (std::size_t i = list.size(); i-- > 0;)
        if (engine::GameObject* go = list[i].go.get()) go->SetActive(false);
}

void TimelineManager::RegisterControlledChildTimelineOwner(engine::PlayableDirector* childDirector,
                                                           engine::GameObject* controlRoot) {
    if (engine::isNull(childDirector) || !childDirector->playableAsset()) return;
    const auto& asset = childDirector->playableAsset();
    controlledChildDirectors[childDirector->GetInstanceID()] = childDirector;
    controlledChildTimelineAssets[asset.get()] = asset;
    if (!engine::isNull(controlRoot)) controlledChildTimelineScopes[asset.get()].emplace_back(controlRoot);
    auto& o = owners();
    std::lock_guard guard(o.lock);
    o.ControlledTimelineOwners[childDirector->GetInstanceID()] = this;
    o.TimelineEventOwners[GetInstanceID()] = this;
}

void TimelineManager::ClearControlledChildTimelineOwners() {
    {
        auto& o = owners();
        std::lock_guard guard(o.lock);
        for (auto& [directorId, director] : controlledChildDirectors) {
            auto it = o.ControlledTimelineOwners.find(directorId);
            if (it != o.ControlledTimelineOwners.end() && it->second.id() == GetInstanceID())
                o.ControlledTimelineOwners.erase(it);
        }
        o.TimelineEventOwners.erase(GetInstanceID());
    }
    controlledChildDirectors.clear();
    controlledChildTimelineAssets.clear();
    controlledChildTimelineScopes.clear();
}

TimelineManager* TimelineManager::ResolveEventOwner(engine::PlayableDirector* director) {
    if (engine::isNull(director)) return nullptr;
    {
        auto& o = owners();
        std::lock_guard guard(o.lock);
        auto it = o.ControlledTimelineOwners.find(director->GetInstanceID());
        if (it != o.ControlledTimelineOwners.end() && it->second) return it->second.get();
        const auto* asset = dynamic_cast<const engine::TimelineAsset*>(director->playableAsset().get());
        if (asset) {
            for (auto& [playerId, player] : o.TimelineEventOwners) {
                if (!player) continue;
                auto scopes = player->controlledChildTimelineScopes.find(asset);
                if (scopes == player->controlledChildTimelineScopes.end()) continue;
                for (auto& root : scopes->second)
                    if (root && director->transform()->IsChildOf(root->transform())) return player.get();
            }
        }
    }
    return director->gameObject()->GetComponent<TimelineManager>();
}

}  // namespace RAZoro::Timeline
