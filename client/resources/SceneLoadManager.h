#pragma once
// Loads, creates, activates and unloads scenes. Each scene ships in a streamed-scene bundle of its
// own, listed in the asset list as the scene's name + ".scene"; the manager loads that bundle through
// the resource API, then the scene from it, one scene load at a time, and keeps a table of the loaded
// scenes by name. A failed request gives its bundle use back and calls back with the empty text.
// Main thread only; routines run on the application root.
#include <functional>
#include <map>
#include <string>

#include "client/core/helpers/Singleton.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"

namespace ROZazuvi {

class SceneLoadManager : public Singleton<SceneLoadManager>,
                         public std::enable_shared_from_this<SceneLoadManager> {
public:
    using CompleteCallback = std::function<void(const std::string& sceneName)>;
    static constexpr const char* SceneExtension = ".scene";

    // Does nothing once it has completed; a failure leaves the manager uninitialised. The members that
    // load, create or unload initialise on first use, and a destroyed instance refuses them.
    void Init();
    int GetSceneCount() const { return static_cast<int>(mCacheSceneDic.size()); }
    engine::SceneRef GetActiveScene() const { return mActiveScene; }
    const std::string& GetActiveSceneName() const { return mActiveName; }
    bool IsSceneLoaded(const std::string& nameOrPath) const;
    engine::SceneRef GetSceneByName(const std::string& name) const;
    int GetSceneBuildIndex(const std::string& name) const;
    void CreateEmptyScene(const std::string& name, bool bActive);
    void LoadScene(const std::string& name, bool bAddition, CompleteCallback completeCallback, bool bActive);
    void UnloadScene(const std::string& name, CompleteCallback completeCallback);

    bool IsInit() const { return mIsInit; }
    bool IsSceneLoading() const { return isSceneLoading; }
    // The scene's name as the table keys it: the last part of a path, without its extension.
    static std::string SceneNameOf(const std::string& nameOrPath);

protected:
    void OnRelease() override;

private:
    static engine::Routine LoadRoutine(std::shared_ptr<SceneLoadManager> self, std::string name,
                                       std::string scenePath, engine::LoadSceneMode mode,
                                       CompleteCallback completeCallback, bool bActive);
    static engine::Routine UnloadRoutine(std::shared_ptr<SceneLoadManager> self, std::string name,
                                         CompleteCallback completeCallback);
    void OnSceneLoaded(engine::Scene* scene, engine::LoadSceneMode mode);
    void OnSceneCompleted(const std::string& name, const CompleteCallback& completeCallback, bool bActive,
                          const std::string& loadedName);
    void add(engine::Scene* scene);
    // Initialised and not destroyed; else false with an error naming the member.
    bool Ready(const char* member);

    std::string mActiveName;
    engine::SceneRef mActiveScene;
    std::map<std::string, engine::SceneRef> mCacheSceneDic;
    bool mIsInit = false;
    std::function<void(const std::string&)> mOnSceneCompleted;
    bool isSceneLoading = false;
    bool mReleased = false;
};

}  // namespace ROZazuvi
