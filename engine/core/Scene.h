#pragma once
// Scenes, the build list and scene loading.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;

class Scene {
public:
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    int handle() const { return handle_; }
    bool isLoaded() const { return loaded_; }
    // The scene that holds the objects kept across loads.
    bool isPersistent() const { return persistent_; }
    // Live root objects in order.
    std::vector<GameObject*> GetRootGameObjects() const;
    int rootCount() const { return static_cast<int>(roots_.size() - holes_); }

private:
    friend class SceneManager;
    friend class Object;
    friend class GameObject;
    friend class Transform;
    friend class Player;
    Scene(std::string name, int buildIndex, bool persistent);
    void addRoot(GameObject* go);
    void removeRoot(GameObject* go);
    void destroyAll();
    // The root's place among the roots (0 when it is none of them).
    int rootIndexOf(const GameObject* go) const;
    void compactRoots();

    std::string name_;
    int buildIndex_ = -1;
    int handle_ = 0;
    bool loaded_ = true;
    bool persistent_ = false;
    // In order of arrival. A removed root leaves a hole (null) that a later compaction closes, so
    // adding and removing cost the same at any number of roots; each root knows its slot.
    std::vector<GameObject*> roots_;
    std::size_t holes_ = 0;
    bool clearing_ = false;
};

enum class LoadSceneMode { Single, Additive };
enum class LocalPhysicsMode { None = 0, Physics2D = 1, Physics3D = 2 };
struct LoadSceneParameters {
    LoadSceneMode loadSceneMode = LoadSceneMode::Single;
    LocalPhysicsMode localPhysicsMode = LocalPhysicsMode::None;
};

// A scene held by its handle, safe to keep after the scene is gone: it is then no longer valid and
// keeps only its name.
class SceneRef {
public:
    SceneRef() = default;
    explicit SceneRef(const Scene* scene);
    int handle() const { return handle_; }
    // Null once the scene is unloaded.
    Scene* get() const;
    bool IsValid() const { return get() != nullptr; }
    bool isLoaded() const;
    const std::string& name() const { return name_; }
    // -1 when the scene is gone or not in the build list.
    int buildIndex() const;
    friend bool operator==(const SceneRef& a, const SceneRef& b) { return a.handle_ == b.handle_; }

private:
    int handle_ = 0;
    std::string name_;
};

// Progress of an asynchronous scene load or unload: queued, then done at the end of a frame.
class AsyncOperation {
public:
    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.0f : 0.9f; }

private:
    friend class SceneManager;
    bool done_ = false;
};

class SceneManager {
public:
    // A scene of the build list: its name and the function that fills it when it loads.
    struct BuildScene {
        std::string name;
        std::function<void(Scene&)> setup;
    };
    static void setBuildScenes(std::vector<BuildScene> scenes);
    static int sceneCountInBuildSettings();
    static std::string buildSceneName(int buildIndex);

    // The load happens at the end of the current frame. False for an unknown scene.
    static bool LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    static bool LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    // Loads at the end of the current frame; the operation is done once the scene is loaded. Null
    // for an unknown scene.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
    // By build-list name, or by the path of a scene in a loaded streamed-scene bundle (its file
    // name without extension is the scene's name). Loads at the end of the current frame; the
    // scene-loaded notification comes then too. Null, logged, when there is no such scene.
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& sceneNameOrPath,
                                                          LoadSceneParameters parameters);
    // A new empty loaded scene, at once.
    static Scene* CreateScene(const std::string& name);
    static bool UnloadScene(Scene* scene);
    // Unloads at the end of the current frame; null, logged, for a scene that is not loaded.
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene* scene);
    static Scene* GetSceneByHandle(int handle);

    static Scene* GetActiveScene();
    static bool SetActiveScene(Scene* scene);
    // Loaded scenes, not counting the persistent one.
    static int sceneCount();
    static Scene* GetSceneAt(int index);
    static Scene* GetSceneByName(const std::string& name);
    static Scene* persistentScene();
    // Every loaded scene including the persistent one (search order: loaded scenes, then persistent).
    static std::vector<Scene*> allLoaded();

    using LoadedHandler = std::function<void(Scene*, LoadSceneMode)>;
    using UnloadedHandler = std::function<void(const std::string& name)>;
    static int addSceneLoaded(LoadedHandler h);
    static int addSceneUnloaded(UnloadedHandler h);
    static void removeHandler(int id);

private:
    friend class Player;
    static void applyPendingLoads();
    static void reset();
    static Scene* loadNow(int buildIndex, LoadSceneMode mode);
    static Scene* loadNow(const std::string& name, int buildIndex, const std::function<void(Scene&)>& setup,
                          LoadSceneMode mode);
};

}  // namespace engine
