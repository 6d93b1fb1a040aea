#include "game/fishanim/AnimDirector.h"

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace Fishing::FishAnim {

AnimDirector::AnimDirector(std::string directorId, std::unique_ptr<AnimData> data,
                           engine::lua::LuaTable table)
    : id(std::move(directorId)),
      p(data ? std::move(data) : std::make_unique<AnimData>()),
      lt(std::move(table)) {
    for (const auto& s : p->stages) {
        if (!s) continue;
        if (stages.count(s->name)) throw AnimDataError("two stages named \"" + s->name + "\"");
        stages.emplace(s->name, std::make_unique<AnimStage>(s, this));
    }
}

AnimDirector::~AnimDirector() = default;

std::function<engine::lua::LuaState*()>& AnimDirector::luaState() {
    static std::function<engine::lua::LuaState*()> fn;
    return fn;
}

std::shared_ptr<Event> AnimDirector::GetEvent(std::string_view eventKey) const {
    return p->GetEvent(eventKey);
}
DataPtr AnimDirector::GetData(std::string_view dataname) const {
    return p->GetData(dataname);
}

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

bool AnimDirector::CheckAssetLoadCompleted(const std::string& assetId) const {
    auto record = p->GetAssetInfo(assetId);
    if (!record) return false;
    if (record->path.empty()) return !record->parentName.empty();
    return assetLoadMark.count(assetId) > 0;
}

void AnimDirector::MarkAssetLoaded(const std::string& assetId, engine::GameObject* instance) {
    assetLoadMark[assetId] = true;
    if (instance) assets[assetId] = engine::Ref<engine::GameObject>(instance);
}

bool AnimDirector::CheckAdditionalCondition() {
    if (allLoadComplete) return true;
    for (auto& [name, stage] : stages)
        if (!stage->CheckAssetsLoadCompleted()) return false;
    allLoadComplete = true;
    return true;
}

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
    lastStageNotified = curStageIdx;
    engine::runGuarded("AnimDirector OnStagePlay", [&] { lt.CallMethod("OnStagePlay", curStageIdx); });
}

void AnimDirector::_Update(float deltaTime, float) {
    if (!isAwaked) {
        isAwaked = true;
        if (lt.valid()) lt.CallMethod("Await");
    }
    if (isExited) return;
    if (curStageIdx >= static_cast<int>(stageList.size())) {
        Exit();
        return;
    }
    auto* stage = stageList[static_cast<std::size_t>(curStageIdx)];
    NotifyStart();
    if (!stage->isExited) {
        stage->Update(timeOffset + deltaTime, localTime);
        timeOffset = 0;
        return;
    }
    localTime = 0;
    ++curStageIdx;
    if (curStageIdx < static_cast<int>(stageList.size())) {
        stageList[static_cast<std::size_t>(curStageIdx)]->Reset();
        NotifyStart();
    }
}

void AnimDirector::_Exit() {
    if (lt.valid()) lt.CallMethod("Dispose");
    stageList.clear();
    // A script may stop the director from inside a clip's call; the stages on that call's stack
    // must outlive it, so they are only destroyed with the director.
    for (auto& [name, stage] : stages) retired_.push_back(std::move(stage));
    stages.clear();
    assets.clear();
    assetLoadMark.clear();
    p->Dispose();
}

}  // namespace Fishing::FishAnim
