#pragma once
// Plays one fish-animation document for one fish: builds the playlist from the node graph when
// run, then steps the current stage every frame until the playlist is done, telling the fish's
// Lua table when it wakes, when each stage starts and when it is disposed.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/lua/LuaRef.h"
#include "game/fishanim/AnimBehaviour.h"
#include "game/fishanim/AnimData.h"
#include "game/fishanim/AnimRuntime.h"

namespace engine::lua {
class LuaState;
}
namespace engine::ui {
class UI3DHolder;
}

namespace Fishing::FishAnim {

class AnimDirector : public AnimBehaviour, public std::enable_shared_from_this<AnimDirector> {
public:
    using Completion = std::function<void(AnimDirector&)>;

    // A cached director (preload, early load): requests its document at once, asynchronously,
    // and starts loading all its stage assets when the document is read.
    static std::shared_ptr<AnimDirector> Create(const std::string& animId);
    // A director for a fish: requests its document at once; `onCompleted` runs when it is read.
    static std::shared_ptr<AnimDirector> Create(const std::string& uid, const std::string& animId,
                                                engine::lua::LuaTable lt, bool isAsync,
                                                Completion onCompleted);
    // The name of the document asset of an animation id.
    static std::string DocumentName(const std::string& animId) { return "QK_" + animId + ".bytes"; }

    // A director for a fish whose document is already converted into `data` (the loading
    // paths hand it over this way). Throws AnimDataError for two stage records of one name or a
    // stage whose tracks cannot be built.
    AnimDirector(std::string directorId, std::unique_ptr<AnimData> data, engine::lua::LuaTable lt = {});
    ~AnimDirector() override;

    explicit AnimDirector(std::string directorId);

    // Binds a cached director to a fish.
    void Init(const std::string& uid, engine::lua::LuaTable lt, Completion onCompleted);
    void LoadAsset(const std::string& assetId);
    void LoadAllStageAssets();
    bool CheckAllStageAssetLoadCompleted();
    // Hangs every holder into the panel of its asset's layer as the layer stands now (a script may
    // have changed it since the instance came).
    void InitLoadedAsset();

    // Builds the playlist of root _nodeIndex - 1 and marks the director started.
    void Run();
    void SetNodeIndex(int nodeIndex) { _nodeIndex = nodeIndex; }
    AnimData& GetAnimData() { return *p; }
    std::shared_ptr<Event> GetEvent(std::string_view eventKey) const;
    DataPtr GetData(std::string_view dataname) const;
    // The scene object of the asset, or null (error logged).
    engine::GameObject* GetAsset(const std::string& assetId);
    bool CheckAssetLoadCompleted(const std::string& assetId) const;
    void MarkAssetLoaded(const std::string& assetId, engine::GameObject* instance);
    // An instance that came for the asset: kept, wrapped in a holder (materials cloned) named after
    // the record's path and hung into its layer's panel (13 for layer 0), then hidden.
    void AddInstance(const std::string& assetId, engine::GameObject* instance);

    // Vector lookups of the tween clip: `target`, replaced by the vector entry named `dataName`.
    DataPack GetAssetVector(const std::string& dataName, const engine::Vector3& target,
                            int targetLayer) const;
    std::optional<DataPack> GetAssetVectorPos(engine::GameObject* asset, const std::string& dataName,
                                              int targetLayer) const;
    // World z of the point (0, 0, value) in the space of the object's parent.
    static float LocalToWorldPosZ(engine::GameObject* obj, float value);

    // The Lua state event clips send through; set by the host.
    static std::function<engine::lua::LuaState*()>& luaState();

    // What every step reads comes first, next to the stepping state of the base.
    int curStageIdx = 0;
    int lastStageNotified = -1;
    float timeOffset = 0;
    bool isInited = false;
    bool allLoadComplete = false;
    std::vector<AnimStage*> stageList;
    engine::lua::LuaTable lt;

    std::string id;
    std::string uid;
    int _nodeIndex = 1;
    std::map<std::string, std::unique_ptr<AnimStage>, std::less<>> stages;
    std::unique_ptr<AnimData> p;
    std::map<std::string, engine::Ref<engine::GameObject>, std::less<>> assets;
    std::map<std::string, std::shared_ptr<engine::ui::UI3DHolder>, std::less<>> loader3Ds;
    std::map<std::string, bool, std::less<>> assetLoadMark;
    bool isAsync = true;
    bool isLoaded = false;
    float startLoadTime = 0;
    std::map<std::string, bool, std::less<>> assetLoadingMark;
    Completion loadCompletedCallback;

protected:
    bool CheckAdditionalCondition() override;
    void _Update(float deltaTime, float time) override;
    void _Exit() override;

private:
    void NotifyStart();
    void BuildStages();
    void RequestDocument(const std::string& animId, Completion onCompleted);
    // Fails the director once: the error line, then exit.
    void Fail(const std::string& why);
    std::vector<std::unique_ptr<AnimStage>> retired_;
};

}  // namespace Fishing::FishAnim
