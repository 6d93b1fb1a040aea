#pragma once
// The one entry through which scripts play fish animations: creates a director per fish, steps
// the playing ones every frame, stops and releases them, and keeps two caches of directors loaded
// ahead of need (preloads, soft-capped at four released names, and one-shot early loads).
// Main thread only.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/core/helpers/Singleton.h"
#include "engine/lua/LuaRef.h"
#include "game/fishanim/AnimDirector.h"

namespace engine::ui {
class GComponent;
}

namespace Fishing::FishAnim {

class AnimManager : public ROZazuvi::MonoSingleton<AnimManager> {
public:
    using DirectorPtr = std::shared_ptr<AnimDirector>;

    struct EarlyLoadCallback {
        std::string uid;
        AnimDirector::Completion callback;
        engine::lua::LuaTable lt;
    };

    void LoadAnim(const std::string& uid, const std::string& animId, engine::lua::LuaTable lt = {},
                  engine::lua::LuaFunction onCompleted = {}, bool isAsync = false);
    void RunDirector(const std::string& directorId);
    void StopAnim(const std::string& id);
    void StopAllAnim();
    void Preload(const std::string& animId);
    void ReleasePreload(const std::string& asset, bool immediate);
    void ReleaseAllPreload();
    void EarlyLoad(const std::string& animId);
    void SetNodeIndex(const std::string& directorId, int nodeIdx);
    void SetAssetGameLayer(const std::string& directorId, const std::string& assetId, int layer);
    void SetDataValueInt(const std::string& directorId, const std::string& dataname, int val);
    void SetDataValueBool(const std::string& directorId, const std::string& dataname, bool val);
    void SetDataValueString(const std::string& directorId, const std::string& dataname,
                            const std::string& val);
    void SetDataValueFloat3(const std::string& directorId, const std::string& dataname, float x, float y,
                            float z);
    void SetDataValueIntList(const std::string& directorId, const std::string& dataname,
                             const std::vector<int>& list);
    engine::GameObject* GetAsset(const std::string& directorId, const std::string& assetId);

    void RemoveDirector(const std::string& id) { directorDic.erase(id); }
    // The root component of the layer's panel (found by the panel object's name, then cached for
    // the process), or null: layers without a panel, panels that do not exist. Shared by all
    // directors.
    static engine::ui::GComponent* GetPanel(int layer);
    // The name of the layer's panel object; empty for layers without one.
    static const char* PanelName(int layer);
    static std::map<int, std::shared_ptr<engine::ui::GComponent>>& panelDic();
    // World position, then the local z.
    static void SetPosition(engine::GameObject* obj, float x, float y, float z);

    // One step of every started director, then the exited ones go.
    void Step(float deltaTime);

    std::map<std::string, DirectorPtr> directorDic;
    std::map<std::string, DirectorPtr> preloadedDic;
    std::vector<std::string> mUnusedPreloadedNames;
    std::set<std::string> loadingSet;
    std::map<std::string, DirectorPtr> mEarlyLoadObjects;
    std::map<std::string, EarlyLoadCallback> mEarlyLoadCallback;
    std::map<std::string, bool> mEarlyLoadObjectsIsLoading;
    std::vector<std::string> toBeDeleted;

protected:
    void Init() override;
    void update() override;
    void onDestroy() override;

private:
    AnimDirector* Registered(const std::string& id) const;
    AnimDirector::Completion Completion(const std::string& aid, engine::lua::LuaFunction onCompleted);
    // Exit work for a director that is dropped.
    static void ExitDirector(const DirectorPtr& d);
    // A data setter's error goes to the log, not to the script's frame.
    template <class F>
    void WithData(const std::string& directorId, F&& fn);

    // Directors for fish whose document is still loading, by director id: their requests hold
    // them only weakly.
    std::map<std::string, DirectorPtr> pending_;
    std::vector<std::pair<std::string, DirectorPtr>> snapshot_;
    bool stepping_ = false;
};

}  // namespace Fishing::FishAnim
