/*
 * Loads, creates and unloads scenes by name and keeps a cache of the loaded ones that the engine's
 * notifications keep current. Public operations pass through Ready, which sets the manager up on
 * first use. LoadScene fetches the scene's bundle and starts LoadRoutine, which lets one load run
 * at a time; OnSceneLoaded then fills the cache and fires the stored completion. UnloadRoutine
 * takes the scene out of the cache, waits for the engine and gives the bundle back.
 */
#include "client/resources/SceneLoadManager.h"

#include "client/core/app/RoutineHost.h"
#include "client/core/log/DIDid.h"
#include "client/resources/ResourceManager.h"
#include "engine/assets/AssetBundle.h"

namespace ROZazuvi {

namespace {

// Loading and releasing both build the name here, so a use taken under a path and one given back
// under the bare scene name refer to the same resource.
std::string bundleResourceOf(const std::string& name) {
    return SceneLoadManager::SceneNameOf(name) + SceneLoadManager::SceneExtension;
}

void callBack(const SceneLoadManager::CompleteCallback& cb, const std::string& name) {
    if (!cb) return;
    try {
        // Exceptions from the caller's function end here, so they cannot cut short the routine or
        // engine notification that is running it.
        cb(name);
    } catch (...) {
        DIDid::Exception(std::current_exception());
    }
}

}  // namespace

// Strips folders and the last extension: "Assets/Scenes/City.unity" gives "City" and "a.b.unity"
// gives "a.b". A leading dot does not count as an extension, so ".city" stays whole, and a path
// ending in a slash gives an empty name.
std::string SceneLoadManager::SceneNameOf(const std::string& nameOrPath) {
    auto slash = nameOrPath.find_last_of("/\\");
    std::string file = slash == std::string::npos ? nameOrPath : nameOrPath.substr(slash + 1);
    auto dot = file.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

void SceneLoadManager::add(engine::Scene* scene) {
    // emplace keeps the first entry for a name, so the overlapping passes in Init cannot replace
    // one already cached. A second scene with the same name is not tracked.
    if (scene) mCacheSceneDic.emplace(scene->name(), engine::SceneRef(scene));
}

bool SceneLoadManager::Ready(const char* member) {
    if (mReleased) {
        DIDid::Error(std::string("SceneLoadManager ") + member +
                     " Error, this manager was destroyed; use SceneLoadManager.Instance.");
        return false;
    }
    // A failed Init leaves mIsInit false, so the next operation tries again. A released manager is
    // refused before that and is not set up anew.
    if (!mIsInit) Init();
    return mIsInit;
}

void SceneLoadManager::Init() {
    if (mIsInit || mReleased) return;
    engine::Scene* active = engine::SceneManager::GetActiveScene();
    if (!active || !active->isLoaded()) {
        DIDid::Error("SceneLoadManager Init Error, activeScene is invalid !");
        return;
    }
    mActiveScene = engine::SceneRef(active);
    mActiveName = active->name();
    mCacheSceneDic.clear();
    add(active);
    for (int i = 0; i < engine::SceneManager::sceneCount(); ++i)
        if (engine::Scene* s = engine::SceneManager::GetSceneAt(i); s && s->isLoaded()) add(s);
    for (int b = 0; b < engine::SceneManager::sceneCountInBuildSettings(); ++b)
        for (int i = 0; i < engine::SceneManager::sceneCount(); ++i)
            if (engine::Scene* s = engine::SceneManager::GetSceneAt(i);
                s && s->isLoaded() && s->buildIndex() == b)
                add(s);
    // The engine's handlers can outlive this object, so they hold it weakly. They also test
    // mReleased, because a running routine may keep the manager alive after OnRelease.
    // weak_from_this needs the manager to be owned by a shared_ptr.
    std::weak_ptr<SceneLoadManager> weak = weak_from_this();
    engine::SceneManager::addSceneLoaded([weak](engine::Scene* scene, engine::LoadSceneMode mode) {
        if (auto self = weak.lock(); self && !self->mReleased) self->OnSceneLoaded(scene, mode);
    });
    engine::SceneManager::addSceneUnloaded([weak](const std::string& name) {
        // Also catches scenes that go without UnloadScene, such as those replaced by a load in
        // Single mode.
        if (auto self = weak.lock(); self && !self->mReleased) self->mCacheSceneDic.erase(name);
    });
    mIsInit = true;
}

bool SceneLoadManager::IsSceneLoaded(const std::string& nameOrPath) const {
    return mCacheSceneDic.count(SceneNameOf(nameOrPath)) > 0;
}

engine::SceneRef SceneLoadManager::GetSceneByName(const std::string& name) const {
    // Takes the exact cached name; unlike IsSceneLoaded it does not strip folders or an extension.
    // On a miss it logs and returns whatever the engine finds.
    auto it = mCacheSceneDic.find(name);
    if (it != mCacheSceneDic.end()) return it->second;
    DIDid::Error("SceneLoadManager GetSceneByName Error, can not found scene in mCacheSceneDic.");
    return engine::SceneRef(engine::SceneManager::GetSceneByName(name));
}

int SceneLoadManager::GetSceneBuildIndex(const std::string& name) const {
    auto it = mCacheSceneDic.find(name);
    if (it != mCacheSceneDic.end() && it->second.IsValid()) return it->second.buildIndex();
    DIDid::Error("SceneLoadManager GetSceneBuildIndex Error, scene is invalid or not in mCacheSceneDic.");
    return -1;
}

void SceneLoadManager::CreateEmptyScene(const std::string& name, bool bActive) {
    if (!Ready("CreateEmptyScene")) return;
    // The cache is keyed by name, so a second scene under a cached name could not be told apart
    // from the first.
    if (mCacheSceneDic.count(name)) {
        DIDid::Error("SceneLoadManager CreateEmptyScene Error, already load same name : " + name);
        return;
    }
    engine::Scene* scene = name.empty() ? nullptr : engine::SceneManager::CreateScene(name);
    if (!scene) {
        DIDid::Error("SceneLoadManager.CreateEmptyScene Error, create empty scene fail.");
        return;
    }
    if (bActive) {
        engine::SceneManager::SetActiveScene(scene);
        mActiveScene = engine::SceneRef(scene);
        mActiveName = scene->name();
    }
    add(scene);
}

// An empty name passed to the callback means failure; success passes the loaded scene's name. The
// bundle is requested synchronously, while the scene itself loads over later frames in
// LoadRoutine. Only the first scene path in the bundle is used.
void SceneLoadManager::LoadScene(const std::string& name, bool bAddition, CompleteCallback completeCallback,
                                 bool bActive) {
    if (!Ready("LoadScene")) {
        callBack(completeCallback, "");
        return;
    }
    if (IsSceneLoaded(name)) {
        DIDid::Error("SceneLoadManager LoadScene Error, already exists scene. scene path : " + name);
        callBack(completeCallback, "");
        return;
    }
    const std::string res = bundleResourceOf(name);
    const auto mode = bAddition ? engine::LoadSceneMode::Additive : engine::LoadSceneMode::Single;
    std::shared_ptr<SceneLoadManager> self = shared_from_this();
    ResourceManager::LoadAssetBundle(
        res,
        [self, name, res, mode, completeCallback, bActive](engine::AssetBundle* bundle) {
            const char* problem = nullptr;
            if (!bundle || !bundle->isStreamedSceneAssetBundle())
                problem =
                    "SceneLoadManager LoadScene Error, scene bundle is null or is not streamed scene bundle. "
                    "scene path : ";
            else if (bundle->GetAllScenePaths().empty())
                problem =
                    "SceneLoadManager LoadScene Error, in scene bundle, scene paths is empty. scene path : ";
            if (problem) {
                DIDid::Error(problem + name);
                // Nothing will load: the use goes back and the caller is not left waiting.
                if (bundle) ResourceManager::ReleaseRes(res);
                callBack(completeCallback, "");
                return;
            }
            StartOnApplicationRoot(
                LoadRoutine(self, name, bundle->GetAllScenePaths().front(), mode, completeCallback, bActive));
        },
        false);
}

// Parameters are taken by value because the coroutine outlives the call that starts it, and
// references would dangle after the first wait. The self pointer keeps the manager alive until the
// load ends.
engine::Routine SceneLoadManager::LoadRoutine(std::shared_ptr<SceneLoadManager> self, std::string name,
                                              std::string scenePath, engine::LoadSceneMode mode,
                                              CompleteCallback completeCallback, bool bActive) {
    while (self->isSceneLoading) co_await engine::nextFrame();
    // Closes the gate for other loads. mOnSceneCompleted has room for one handler, so a second
    // load starting now would overwrite the first one's completion.
    self->isSceneLoading = true;
    // The handler is stored in the manager itself, so a strong pointer in it would form a cycle
    // and keep the manager from being freed.
    std::weak_ptr<SceneLoadManager> weak = self;
    // Set before the load is started, so the loaded notification cannot arrive while there is no
    // handler.
    self->mOnSceneCompleted = [weak, name, completeCallback, bActive](const std::string& loaded) {
        if (auto s = weak.lock()) s->OnSceneCompleted(name, completeCallback, bActive, loaded);
    };
    auto op = engine::SceneManager::LoadSceneAsync(scenePath, {mode, engine::LocalPhysicsMode::None});
    if (!op) {
        // The engine refused the load: no notification will come.
        self->isSceneLoading = false;
        self->mOnSceneCompleted = {};
        ResourceManager::ReleaseRes(bundleResourceOf(name));
        callBack(completeCallback, "");
        co_return;
    }
    while (!op->isDone()) co_await engine::nextFrame();
}

void SceneLoadManager::OnSceneLoaded(engine::Scene* scene, engine::LoadSceneMode) {
    // Opened before the scene is checked, so that even an invalid scene lets waiting loads go on.
    isSceneLoading = false;
    if (!scene || !scene->isLoaded()) {
        DIDid::Error("SceneLoadManager OnSceneLoaded Error, scene is invalid.");
        return;
    }
    // Must come before the completion, as OnSceneCompleted looks the scene up in the cache to make
    // it active.
    add(scene);
    if (mOnSceneCompleted) {
        // Moved out and cleared before the call, so the slot is already free when the caller's
        // function runs and nothing set from there is wiped afterwards.
        auto completed = std::move(mOnSceneCompleted);
        mOnSceneCompleted = {};
        completed(scene->name());
    }
}

void SceneLoadManager::OnSceneCompleted(const std::string& name, const CompleteCallback& completeCallback,
                                        bool bActive, const std::string& loadedName) {
    if (bActive) {
        auto it = mCacheSceneDic.find(loadedName);
        if (it == mCacheSceneDic.end()) {
            DIDid::Error(
                "SceneLoadManager OnSceneCompleted Error, scene not in mCacheSceneDic. scene path : " + name);
        } else if (engine::Scene* scene = it->second.get()) {
            engine::SceneManager::SetActiveScene(scene);
            mActiveScene = it->second;
            mActiveName = scene->name();
        } else {
            DIDid::Error("SceneLoadManager OnSceneCompleted Error, scene is invalid. scene path : " + name);
        }
    }
    // Runs even when the scene could not be made active: the load itself succeeded, and the
    // activation problem is only logged.
    callBack(completeCallback, loadedName);
}

void SceneLoadManager::UnloadScene(const std::string& name, CompleteCallback completeCallback) {
    if (!Ready("UnloadScene")) return;
    if (!IsSceneLoaded(name)) {
        DIDid::Warning("SceneLoadManager UnloadScene Error, " + name + " is not loaded.");
        return;
    }
    StartOnApplicationRoot(UnloadRoutine(shared_from_this(), name, std::move(completeCallback)));
}

engine::Routine SceneLoadManager::UnloadRoutine(std::shared_ptr<SceneLoadManager> self, std::string name,
                                                CompleteCallback completeCallback) {
    engine::SceneRef scene = self->GetSceneByName(name);
    if (!scene.isLoaded()) {
        DIDid::Error("SceneLoadManager UnloadScene Error, unload target is not a valid scene.");
        co_return;
    }
    // Removed before the engine starts unloading, so IsSceneLoaded is false at once and a repeated
    // UnloadScene is turned away.
    self->mCacheSceneDic.erase(scene.name());
    auto op = engine::SceneManager::UnloadSceneAsync(scene.get());
    while (op && !op->isDone()) co_await engine::nextFrame();
    callBack(completeCallback, name);
    // Gives back the use LoadScene took, and only after the wait, so the bundle is still held
    // while the engine is unloading the scene.
    ResourceManager::ReleaseRes(bundleResourceOf(name));
}

void SceneLoadManager::OnRelease() {
    // Makes Ready refuse further operations and the engine handlers do nothing. Clearing
    // mOnSceneCompleted drops the completion of a load still under way, so its caller is not
    // called back.
    mReleased = true;
    mIsInit = false;
    mCacheSceneDic.clear();
    mOnSceneCompleted = {};
}

}  // namespace ROZazuvi
