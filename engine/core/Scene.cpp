/*
 * Keeps the state of every scene in one static record: the build list, the loaded scenes, the
 * persistent scene, two queues of requests and the handlers. LoadScene and the asynchronous calls
 * only queue; applyPendingLoads later carries out the unloads first, then the loads, through
 * UnloadScene and loadNow. CreateScene and UnloadScene act at once. The record owns the scenes, so
 * a raw Scene pointer ends with its unload, while a handle can be looked up at any time and then
 * finds nothing. Each scene lists its root objects in slots, and a root stores its own scene and
 * slot, so both sides must change together.
 */
#include "engine/core/Scene.h"

#include <algorithm>
#include <map>

#include "engine/assets/AssetBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// The unique_ptrs own the scenes; active only points at one. Persistent stays apart from loaded,
// which is why a Single load leaves it alone.
struct SceneState {
    std::vector<SceneManager::BuildScene> build;
    std::vector<std::unique_ptr<Scene>> loaded;
    std::unique_ptr<Scene> persistent;
    Scene* active = nullptr;
    // Two forms: a build-list load carries just its index, and name and setup stay empty; a bundle
    // load has index -1 and brings its own name and setup.
    struct Pending {
        int index;  // in the build list; -1 for a scene of a bundle
        LoadSceneMode mode;
        std::shared_ptr<AsyncOperation> op;
        std::string name;
        std::function<void(Scene&)> setup;
    };
    std::vector<Pending> pending;
    // A handle, not a pointer, since the scene may be unloaded by other means before the queue is
    // worked through.
    struct PendingUnload {
        int handle;
        std::shared_ptr<AsyncOperation> op;
    };
    std::vector<PendingUnload> unloads;
    int nextHandler = 1;
    std::map<int, SceneManager::LoadedHandler> loadedHandlers;
    std::map<int, SceneManager::UnloadedHandler> unloadedHandlers;
};
// Built at the first call, so code that runs during static initialisation can use it too.
SceneState& st() {
    static SceneState s;
    return s;
}
// Starts at 1 because 0 means "no scene" in SceneRef. It only counts up, even across reset(), so
// an old SceneRef doesn't match a newer scene.
int gNextHandle = 1;

// Walks a copy of the map, so a handler may add or remove handlers while it runs; one removed
// during the round is still called in that round.
void notifyUnloaded(const std::string& name) {
    for (auto& [id, h] : std::map(st().unloadedHandlers))
        runGuarded("a scene-unloaded handler", [&h = h, &name] { h(name); });
}
}  // namespace

// "levels/Forest.v2.scene" gives "Forest.v2": the directory goes first, so a dot in a directory
// name doesn't count, then only the last extension is cut.
static std::string sceneNameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    auto dot = file.find_last_of('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

SceneRef::SceneRef(const Scene* scene) {
    if (!scene) return;
    handle_ = scene->handle();
    name_ = scene->name();
}

Scene* SceneRef::get() const {
    return handle_ ? SceneManager::GetSceneByHandle(handle_) : nullptr;
}

bool SceneRef::isLoaded() const {
    Scene* s = get();
    return s && s->isLoaded();
}

int SceneRef::buildIndex() const {
    Scene* s = get();
    return s ? s->buildIndex() : -1;
}

Scene::Scene(std::string name, int buildIndex, bool persistent)
    : name_(std::move(name)), buildIndex_(buildIndex), handle_(gNextHandle++), persistent_(persistent) {}

// Also skips roots that are still listed but already dying, so the result can be shorter than
// rootCount().
std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size() - holes_);
    for (auto* r : roots_)
        if (r && r->alive()) out.push_back(r);
    return out;
}

// A root that is already here keeps its place; one from another scene leaves that list first and
// arrives at the end of this one.
void Scene::addRoot(GameObject* go) {
    if (go->rootScene_ == this) return;
    if (go->rootScene_) go->rootScene_->removeRoot(go);  // one list at a time
    go->rootScene_ = this;
    go->rootSlot_ = roots_.size();
    roots_.push_back(go);
    detail::touchScene();
}

// The check on rootScene_ makes a second removal harmless and guards the slot, which has a meaning
// only in the list the root is in.
void Scene::removeRoot(GameObject* go) {
    if (go->rootScene_ != this) return;
    roots_[go->rootSlot_] = nullptr;
    go->rootScene_ = nullptr;
    detail::touchScene();
    // Both limits must be passed: with 40 slots the 33rd hole compacts (66 > 40), with 100 slots
    // only the 51st does (102 > 100).
    ++holes_;
    // Closing the holes costs the live roots once per as many removals: constant per removal.
    if (!clearing_ && holes_ > 32 && holes_ * 2 > roots_.size()) compactRoots();
}

// Moves the live roots forward in place and keeps their order. The write position never passes the
// read position, so no unread root is overwritten. Each moved root must get its new slot, or
// removeRoot would clear someone else's.
void Scene::compactRoots() {
    std::size_t n = 0;
    for (GameObject* r : roots_) {
        if (!r) continue;
        r->rootSlot_ = n;
        roots_[n++] = r;
    }
    roots_.resize(n);
    holes_ = 0;
}

// Holes don't count: in the slots [A, null, B], B has slot 2 but index 1. The walk takes time in
// proportion to the slot.
int Scene::rootIndexOf(const GameObject* go) const {
    if (go->rootScene_ != this) return 0;
    int index = 0;
    for (std::size_t i = 0; i < go->rootSlot_; ++i)
        if (roots_[i]) ++index;
    return index;
}

// clearing_ holds back compaction: the loop goes by slot number, and moving roots to lower slots
// meanwhile would make it miss some.
void Scene::destroyAll() {
    // Front to back; roots that the teardown hooks add on the way are destroyed too.
    clearing_ = true;
    // The size is read again on each turn, since a teardown can append roots and reallocate the
    // vector.
    for (std::size_t i = 0; i < roots_.size(); ++i) {
        GameObject* r = roots_[i];
        if (!r) continue;
        Object::DestroyImmediate(r);
        // Still listed: it was already dying, and its teardown ends later without this list. (A root
        // torn down here has left the list and is gone: not to be touched.)
        if (roots_[i] == r) {
            roots_[i] = nullptr;
            ++holes_;
            // With this cleared, a later removeRoot returns at its first check instead of writing
            // to a slot of the emptied list.
            r->rootScene_ = nullptr;
        }
    }
    roots_.clear();
    holes_ = 0;
    clearing_ = false;
}

// Queued loads hold only an index, so they are resolved against the list in place when they run,
// not the one they were requested with.
void SceneManager::setBuildScenes(std::vector<BuildScene> scenes) {
    st().build = std::move(scenes);
}
int SceneManager::sceneCountInBuildSettings() {
    return static_cast<int>(st().build.size());
}
std::string SceneManager::buildSceneName(int i) {
    return i >= 0 && i < sceneCountInBuildSettings() ? st().build[static_cast<size_t>(i)].name
                                                     : std::string();
}

// True means queued, not loaded: no scene exists until applyPendingLoads runs.
bool SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
    if (buildIndex < 0 || buildIndex >= sceneCountInBuildSettings()) {
        Debug::LogError("Scene with build index " + std::to_string(buildIndex) +
                        " couldn't be loaded because it has not been added to the build settings.");
        return false;
    }
    st().pending.push_back({buildIndex, mode, nullptr, {}, {}});
    return true;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
    if (!LoadScene(buildIndex, mode)) return nullptr;
    auto op = std::make_shared<AsyncOperation>();
    // Relies on LoadScene having just pushed its entry at the back of the queue.
    st().pending.back().op = op;
    return op;
}

// When names repeat in the build list, the first entry wins.
bool SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    auto& b = st().build;
    for (size_t i = 0; i < b.size(); ++i)
        if (b[i].name == name) return LoadScene(static_cast<int>(i), mode);
    Debug::LogError("Scene '" + name +
                    "' couldn't be loaded because it has not been added to the build settings.");
    return false;
}

// The build list goes before the bundles. In a bundle either the full path or the bare scene name
// matches, and the first match is taken.
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& sceneNameOrPath,
                                                             LoadSceneParameters parameters) {
    auto& b = st().build;
    for (size_t i = 0; i < b.size(); ++i)
        if (b[i].name == sceneNameOrPath)
            return LoadSceneAsync(static_cast<int>(i), parameters.loadSceneMode);
    for (AssetBundle* bundle : AssetBundle::GetAllLoadedAssetBundles()) {
        if (bundle->unloading()) continue;
        for (const std::string& path : bundle->GetAllScenePaths()) {
            if (path != sceneNameOrPath && sceneNameOf(path) != sceneNameOrPath) continue;
            auto op = std::make_shared<AsyncOperation>();
            // The set-up runs later, when the bundle may be gone, so it holds a Ref and tests it
            // then. In that case the scene still loads, but empty.
            Ref<AssetBundle> from(bundle);
            st().pending.push_back(
                {-1, parameters.loadSceneMode, op, sceneNameOf(path), [from, path](Scene& scene) {
                     if (AssetBundle* source = from.get())
                         source->InstantiateScene(path, &scene);
                     else
                         Debug::LogError("The bundle of scene \"" + path + "\" was unloaded");
                 }});
            return op;
        }
    }
    Debug::LogError("Scene '" + sceneNameOrPath +
                    "' couldn't be loaded because it has not been added to the build settings or the "
                    "AssetBundle has not been loaded.");
    return nullptr;
}

Scene* SceneManager::loadNow(int buildIndex, LoadSceneMode mode) {
    auto& def = st().build[static_cast<size_t>(buildIndex)];
    return loadNow(def.name, buildIndex, def.setup, mode);
}

Scene* SceneManager::loadNow(const std::string& name, int buildIndex,
                             const std::function<void(Scene&)>& setup, LoadSceneMode mode) {
    auto& s = st();
    if (mode == LoadSceneMode::Single) {
        // The old scenes leave the list before their teardown, so hooks that look up scenes don't
        // find them. The local vector keeps them all alive until the last one is torn down.
        auto old = std::move(s.loaded);
        s.loaded.clear();
        s.active = nullptr;
        for (auto& sc : old) {
            sc->destroyAll();
            sc->loaded_ = false;
            notifyUnloaded(sc->name());
        }
    }
    s.loaded.push_back(std::unique_ptr<Scene>(new Scene(name, buildIndex, false)));
    Scene* scene = s.loaded.back().get();
    Scene* previous = s.active;
    s.active = scene;  // objects made by the set-up go to the new scene
    if (setup) runGuarded("the set-up of scene '" + name + "'", [&] { setup(*scene); });
    // An additive load borrows the active place for its set-up only; the new scene keeps it when
    // there was no active scene before.
    if (mode == LoadSceneMode::Additive && previous) s.active = previous;
    // A copy again, so handlers can register or remove others during the round.
    for (auto& [id, h] : std::map(s.loadedHandlers))
        runGuarded("a scene-loaded handler", [&h = h, scene, mode] { h(scene, mode); });
    return scene;
}

void SceneManager::applyPendingLoads() {
    // Both queues are moved out before they are worked through, so requests made by hooks, set-ups
    // or handlers during loads wait for the next call instead of changing the vector under the
    // loop.
    auto unloads = std::move(st().unloads);
    st().unloads.clear();
    for (auto& u : unloads) {
        if (Scene* scene = GetSceneByHandle(u.handle)) UnloadScene(scene);
        // Set even if the scene was already gone: what was asked for holds either way.
        u.op->done_ = true;
    }
    auto pending = std::move(st().pending);
    st().pending.clear();
    for (auto& p : pending) {
        // The range is tested again because the build list may have been replaced since the
        // request.
        if (p.index >= 0 && p.index < sceneCountInBuildSettings())
            loadNow(p.index, p.mode);
        else if (p.index < 0)
            loadNow(p.name, -1, p.setup, p.mode);
        if (p.op) p.op->done_ = true;
    }
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(Scene* scene) {
    auto& l = st().loaded;
    if (!scene || std::none_of(l.begin(), l.end(), [&](auto& p) { return p.get() == scene; })) {
        Debug::LogError("Scene to unload is invalid");
        return nullptr;
    }
    auto op = std::make_shared<AsyncOperation>();
    st().unloads.push_back({scene->handle(), op});
    return op;
}

Scene* SceneManager::GetSceneByHandle(int handle) {
    for (auto& p : st().loaded)
        if (p->handle() == handle) return p.get();
    if (st().persistent && st().persistent->handle() == handle) return st().persistent.get();
    return nullptr;
}

Scene* SceneManager::CreateScene(const std::string& name) {
    auto& s = st();
    s.loaded.push_back(std::unique_ptr<Scene>(new Scene(name, -1, false)));
    Scene* sc = s.loaded.back().get();
    // Takes the active place only if it is free. Unlike a load, this runs no loaded handlers.
    if (!s.active) s.active = sc;
    return sc;
}

bool SceneManager::UnloadScene(Scene* scene) {
    auto& s = st();
    auto it = std::find_if(s.loaded.begin(), s.loaded.end(), [&](auto& p) { return p.get() == scene; });
    if (it == s.loaded.end()) return false;
    // Taken out of the list first: erasing the entry then doesn't destroy the scene, which must
    // outlive its teardown and the notice that uses its name.
    std::unique_ptr<Scene> owned = std::move(*it);
    s.loaded.erase(it);
    owned->destroyAll();
    owned->loaded_ = false;
    // The scene loaded longest ago takes over.
    if (s.active == scene) s.active = s.loaded.empty() ? nullptr : s.loaded.front().get();
    notifyUnloaded(owned->name());
    return true;
}

// Never null: with nothing loaded it makes an empty "Untitled" scene.
Scene* SceneManager::GetActiveScene() {
    auto& s = st();
    if (!s.active) {
        if (s.loaded.empty()) s.loaded.push_back(std::unique_ptr<Scene>(new Scene("Untitled", -1, false)));
        s.active = s.loaded.front().get();
    }
    return s.active;
}

// Only scenes in the loaded list qualify, so the persistent scene is refused.
bool SceneManager::SetActiveScene(Scene* scene) {
    auto& s = st();
    for (auto& p : s.loaded)
        if (p.get() == scene) {
            s.active = scene;
            return true;
        }
    return false;
}

int SceneManager::sceneCount() {
    return static_cast<int>(st().loaded.size());
}
Scene* SceneManager::GetSceneAt(int i) {
    auto& l = st().loaded;
    return i >= 0 && i < static_cast<int>(l.size()) ? l[static_cast<size_t>(i)].get() : nullptr;
}
Scene* SceneManager::GetSceneByName(const std::string& name) {
    for (auto& p : st().loaded)
        if (p->name() == name) return p.get();
    return nullptr;
}

// Made on first request; until then allLoaded() doesn't list it.
Scene* SceneManager::persistentScene() {
    auto& s = st();
    if (!s.persistent) s.persistent = std::unique_ptr<Scene>(new Scene("DontDestroyOnLoad", -1, true));
    return s.persistent.get();
}

std::vector<Scene*> SceneManager::allLoaded() {
    std::vector<Scene*> out;
    for (auto& p : st().loaded) out.push_back(p.get());
    if (st().persistent) out.push_back(st().persistent.get());
    return out;
}

// Both kinds of handler draw ids from one counter, so an id is in one map at most and
// removeHandler can erase it from both.
int SceneManager::addSceneLoaded(LoadedHandler h) {
    int id = st().nextHandler++;
    st().loadedHandlers[id] = std::move(h);
    return id;
}
int SceneManager::addSceneUnloaded(UnloadedHandler h) {
    int id = st().nextHandler++;
    st().unloadedHandlers[id] = std::move(h);
    return id;
}
void SceneManager::removeHandler(int id) {
    st().loadedHandlers.erase(id);
    st().unloadedHandlers.erase(id);
}

// Runs no unloaded handlers and keeps the build list. The queues are cleared after the teardowns,
// which also drops requests that hooks made during them.
void SceneManager::reset() {
    auto& s = st();
    auto loaded = std::move(s.loaded);
    s.loaded.clear();
    s.active = nullptr;
    for (auto& sc : loaded) sc->destroyAll();
    if (s.persistent) s.persistent->destroyAll();
    s.persistent.reset();
    s.pending.clear();
    s.unloads.clear();
    s.loadedHandlers.clear();
    s.unloadedHandlers.clear();
}

}  // namespace engine
