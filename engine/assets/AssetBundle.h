#pragma once
// The engine's asset bundles: a container file of named assets (format in engine/assets/FORMAT.md),
// loaded from any seekable stream, blocking or asynchronously. A loaded bundle keeps reading its
// stream as assets are asked for, so the stream must stay open while assets may still be loaded;
// loaded assets are cached, and unloading the bundle destroys them unless asked to keep them.
// Main thread only; the asynchronous forms complete at a later drain of the main-thread queue.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/assets/Stream.h"
#include "engine/async/Task.h"
#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Scene;
class AssetBundle;

enum class AssetKind : uint8_t {
    Bytes = 1,
    Texture = 2,
    Shader = 3,
    Material = 4,
    Prefab = 5,
    Scene = 6,
    ShaderVariants = 7
};

// The 29 bytes every bundle file starts with, and the constants they are made of.
struct BundleFormat {
    static constexpr std::size_t HeaderSize = 29;
    static constexpr const char* Signature = "FishBdl";        // 7 characters, then a zero byte
    static constexpr uint32_t FormatVersion = 8;               // big-endian
    static constexpr const char* CompatibleVersion = "5.x.x";  // then a zero byte
    static constexpr const char* EngineVersion =
        "fe-2026.1.0";  // 11 characters; its zero byte follows the header
    static const std::array<uint8_t, HeaderSize>& Header();
};

// An asynchronous engine operation; awaiting it resumes on the main thread once it is done.
class AssetAsyncOperation {
public:
    AssetAsyncOperation();
    virtual ~AssetAsyncOperation() = default;
    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.0f : 0.0f; }
    // Runs fn when done (at once when already done).
    void completed(std::function<void()> fn);
    Task<void> task() const { return Task<void>(state_); }
    auto operator co_await() const { return task().operator co_await(); }

protected:
    void finish();

private:
    std::shared_ptr<Task<void>::State> state_;
    bool done_ = false;
};

class AssetBundleCreateRequest : public AssetAsyncOperation {
public:
    // Null when the load failed (reported on the error log).
    AssetBundle* assetBundle() const { return bundle_.get(); }

private:
    friend class AssetBundle;
    Ref<AssetBundle> bundle_;
};

class AssetBundleRequest : public AssetAsyncOperation {
public:
    Object* asset() const { return asset_.get(); }
    std::vector<Object*> allAssets() const;

private:
    friend class AssetBundle;
    Ref<Object> asset_;
    std::vector<Ref<Object>> all_;
};

class AssetBundleUnloadOperation : public AssetAsyncOperation {
    friend class AssetBundle;
};

class AssetBundle final : public Object {
public:
    struct Entry {
        std::string name;
        AssetKind kind;
        uint64_t offset;  // from the start of the data area
        uint64_t size;
        uint32_t crc;
    };

    // Null, with the reason on the error log, when the stream holds no valid bundle or a bundle of
    // the same name is loaded already.
    static AssetBundle* LoadFromStream(std::shared_ptr<Stream> stream);
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromStreamAsync(std::shared_ptr<Stream> stream);
    static std::vector<AssetBundle*> GetAllLoadedAssetBundles();
    static void UnloadAllAssetBundles(bool unloadAllObjects);

    ~AssetBundle() override;

    bool isStreamedSceneAssetBundle() const { return streamedScenes_; }
    // Names of the assets (empty for a scene bundle) and of the scenes (empty otherwise).
    std::vector<std::string> GetAllAssetNames() const;
    std::vector<std::string> GetAllScenePaths() const;
    bool Contains(const std::string& name) const;
    const std::vector<Entry>& entries() const { return entries_; }

    // The named asset: matched ignoring case by full name, by file name, or by file name without its
    // extension. Null, logged, when there is none or it cannot be read.
    Object* LoadAsset(const std::string& name);
    template <class T>
    T* LoadAsset(const std::string& name) {
        return dynamic_cast<T*>(LoadAsset(name));
    }
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(const std::string& name);
    // The asset followed by its sub-assets (the sprites of a texture).
    std::vector<Object*> LoadAssetWithSubAssets(const std::string& name);
    template <class T>
    std::vector<T*> LoadAssetWithSubAssets(const std::string& name) {
        std::vector<T*> out;
        for (Object* o : LoadAssetWithSubAssets(name))
            if (auto* t = dynamic_cast<T*>(o)) out.push_back(t);
        return out;
    }
    std::shared_ptr<AssetBundleRequest> LoadAssetWithSubAssetsAsync(const std::string& name);

    // Builds the objects of a scene of this bundle into `into`; false, logged, when it cannot.
    bool InstantiateScene(const std::string& scenePath, Scene* into);

    // Unloads the bundle; with unloadAllLoadedObjects its loaded assets are destroyed too, otherwise
    // they stay alive on their own.
    void Unload(bool unloadAllLoadedObjects);
    // The bundle stops serving loads at once and is unloaded at the operation's completion.
    std::shared_ptr<AssetBundleUnloadOperation> UnloadAsync(bool unloadAllLoadedObjects);
    bool unloading() const { return unloading_; }

    // Table and loaded assets, in bytes.
    int64_t runtimeMemorySize() const;

    // Player tear-down: every bundle and every asset kept after an unload goes.
    static void resetAll();

private:
    struct Loaded {
        Object* main = nullptr;
        std::vector<Object*> subs;
    };
    AssetBundle(std::string name, std::shared_ptr<Stream> stream);
    static std::unique_ptr<AssetBundle> parse(std::shared_ptr<Stream> stream, std::string& error);
    static AssetBundle* adopt(std::unique_ptr<AssetBundle> bundle);
    int findEntry(const std::string& name) const;
    const Loaded* loadEntry(int index);
    // An entry's checked bytes: its own copy, or (`shared` set) the stream's memory itself.
    struct EntryBytes {
        std::vector<uint8_t> own;
        Stream::SharedBytes shared;
    };
    EntryBytes readEntry(const Entry& e, bool mayShare = false);
    Object* resolveReference(const std::string& name);
    void decode(int index, EntryBytes bytes, Loaded& out);

    std::shared_ptr<Stream> stream_;
    int64_t dataStart_ = 0;
    int64_t tableSize_ = 0;
    bool streamedScenes_ = false;
    bool unloading_ = false;
    std::vector<Entry> entries_;
    std::map<int, Loaded> loaded_;
    std::vector<int> loading_;  // entries being decoded, to stop reference cycles
    std::vector<std::unique_ptr<Object>> owned_;
    std::vector<Ref<GameObject>> templates_;
};

class UnloadUnusedAssetsOperation : public AssetAsyncOperation {
    friend class Resources;
};

class Resources {
public:
    // Assets that nothing keeps any more, those that outlived the bundle they came from (unloaded
    // without its objects), are destroyed at the operation's completion, a later drain of the
    // main-thread queue. A handle that still points at one sees null then.
    static std::shared_ptr<UnloadUnusedAssetsOperation> UnloadUnusedAssets();
};

// Runtime memory of an object, in bytes (textures: pixels; text assets: bytes; bundles: see above).
int64_t runtimeMemorySize(const Object* obj);

}  // namespace engine
