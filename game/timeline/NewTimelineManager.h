#pragma once
// The scripts' single entry to staged timelines: preloads and early loads of timeline objects by
// asset name, instances loaded under the key id + "_" + asset, and the commands forwarded to each
// instance's staged player. A timeline object is an object template (".prefab") whose root carries
// the director and the staged player; the player's authored fields name the timeline's text asset
// in the JSON form of TimelineJson.h.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "client/core/helpers/Singleton.h"
#include "engine/core/GameObject.h"
#include "engine/lua/LuaRef.h"
#include "game/timeline/TimelineManager.h"

namespace RAZoro::Timeline {

class NewTimelineManager : public ROZazuvi::MonoSingleton<NewTimelineManager> {
public:
    static constexpr const char* TemplateExtension = ".prefab";
    static constexpr std::size_t KeptUnusedPreloads = 4;
    using Completion =
        std::function<void(const std::string& resName, int32_t instanceId, engine::Object* obj)>;

    ENGINE_CLONEABLE(NewTimelineManager)

    void Preload(const std::string& asset);
    void EarlyLoad(const std::string& asset);
    void LoadTimeline(const std::string& id, const std::string& asset, engine::lua::LuaTable lt = {},
                      engine::lua::LuaFunction onCompleted = {}, bool isAsync = false, int32_t msgDelay = 0);
    void SetPlaylist(const std::string& tlid, const std::vector<int32_t>& list);
    void Play(const std::string& tlid, bool noOffset = false, bool isNegativeOne = false);
    void StopAnim(const std::string& tlid);
    void StopAllAnim();
    void ReleasePreload(const std::string& asset, bool immediate);
    void ReleaseAllPreload();
    engine::GameObject* GetAsset(const std::string& tlid);
    bool IsPlaying(const std::string& tlid);
    void PauseTimeline(const std::string& tlid);
    void ResumeTimeline(const std::string& tlid);
    std::optional<Stage> GetCurrentStage(const std::string& tlid);
    void JumpToNextStage(const std::string& tlid, int32_t num = 0);
    void JumpToStage(const std::string& tlid, int32_t index);
    std::string GetCurrentPlayStage(const std::string& tlid);
    int32_t GetCurrentPlayStageIndex(const std::string& tlid);

    TimelineManager* GetTimelineManager(const std::string& tlid) const;
    // What is cached or in flight (tests and diagnostics).
    std::size_t PreloadedCount() const { return mPreLoadedObjects.size(); }
    std::size_t UnusedPreloadedCount() const { return mUnusedPreloadedNames.size(); }
    bool IsPreloading(const std::string& asset) const { return mPreLoadedObjectsIsLoading.count(asset) > 0; }
    bool IsEarlyLoading(const std::string& asset) const {
        return mEarlyLoadObjectsIsLoading.count(asset) > 0;
    }
    bool IsLoading(const std::string& tlid) const { return loadingSet.count(tlid) > 0; }

protected:
    void Init() override;
    void onDestroy() override;

private:
    void Completed(const std::string& key, engine::lua::LuaTable lt, engine::lua::LuaFunction onCompleted,
                   double stamp, engine::Object* obj);
    static void Release(engine::Object* obj);
    // Releases a player's object and has its script table disposed, even when the release destroyed it.
    static void ReleaseAndDispose(const engine::Ref<TimelineManager>& tm);

    std::map<std::string, engine::Ref<TimelineManager>> tlmgrs;
    std::map<std::string, engine::Ref<engine::GameObject>> assets;
    std::set<std::string> loadingSet;
    std::map<std::string, engine::Ref<engine::GameObject>> mPreLoadedObjects;
    std::vector<std::string> mUnusedPreloadedNames;
    std::set<std::string> mPreLoadedObjectsIsLoading;
    std::map<std::string, engine::Ref<engine::GameObject>> mEarlyLoadObjects;
    std::map<std::string, Completion> mEarlyLoadCallback;
    std::map<std::string, std::string> mEarlyLoadWaitingKey;  // asset -> the key whose load waits
    std::map<std::string, bool> mEarlyLoadObjectsIsLoading;
};

}  // namespace RAZoro::Timeline
