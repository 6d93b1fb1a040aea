#pragma once
// The one front through which the client and its scripts load assets by name, clone object
// templates, give resources back, find shaders, add interface packages and load audio packages.
// Init (at launch) mounts the shader bundle and starts its variant warm-up, creates the loader
// (ABLoader, which reads "RsVs"), reads the dependency manifest "RsDeps.bytes", preloads the
// interface package "UIModel" and enables the post-processing manager of "Global Volume".
// Main thread only; the working state is static, as the registry reads it from anywhere.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "client/core/helpers/Singleton.h"
#include "client/resources/IResLoader.h"
#include "engine/async/Task.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/lua/LuaRef.h"

namespace engine {
class AssetBundle;
class ParticleSystem;
class Shader;
class ShaderVariantCollection;
class Sprite;
}  // namespace engine

namespace ROZazuvi {

class AssetBundleDependencyManifest;

class ResourceManager : public Singleton<ResourceManager> {
public:
    static constexpr const char* ShaderBundleFile = "RsFls/shader/shader.qka";
    static constexpr const char* ShaderBundleKey = "shader/shader";
    static constexpr const char* ShaderVariantsAsset = "razoro-shadervariants-new.shadervariants";
    static constexpr const char* DependencyManifestFile = "RsDeps.bytes";
    static constexpr const char* PreloadedUIPackage = "UIModel";
    static constexpr const char* PreloadedUIPackagePath = "FGUI/MainRes/UIModel/UIModel";
    static constexpr const char* ModelPanelItem = "ModelPanel";
    static constexpr const char* ModelPanelExtensionClass = "ModelPanelExtension";
    static constexpr const char* PostProcessingObject = "Global Volume";
    static constexpr const char* PostProcessingType = "QKPostProcessing.QKPostProcessingManager";
    static constexpr int WarmupVariantsPerFrame = 50;
    static constexpr double WarmupSeconds = 10;

    using ShaderLookup = std::function<engine::Shader*(const std::string& name)>;
    // What the layers above provide (installed by the composition root); each default does nothing.
    struct Services {
        // Points the post-processing manager's static shader lookup at the given one.
        std::function<void(ShaderLookup)> InstallPostProcessingShaderLookup;
        std::function<void(const std::string& package, std::function<void()> onLoaded)> LoadCRIPackage;
        std::function<void(const std::string& cueSheet)> LoadCueSheet;
        std::function<void(const std::string& cueSheet)> UnloadCueSheet;
    };
    static Services& services();

    // --- set-up ---
    // Runs the steps at once; the task fails with the first error (later steps do not run, except
    // that a missing post-processing manager fails it after all of them).
    engine::Task<> Init();
    void LoadShaderBundle();
    // The loader of Init's second step: reads "RsVs" (throws like ABLoader's creation).
    static void CreateLoader();
    void InitManifest();
    void PreloadFGUIPackage(bool fromBundle);
    std::shared_ptr<const AssetBundleDependencyManifest> BundleDependencies() const {
        return mBundleDependencies;
    }
    static IResLoader* ResLoader() { return mLoader.get(); }
    // Another loader or manifest than Init's (tools and tests that drive the registry alone).
    static void SetLoader(std::shared_ptr<IResLoader> loader) { mLoader = std::move(loader); }
    void SetBundleDependencies(std::shared_ptr<const AssetBundleDependencyManifest> manifest) {
        mBundleDependencies = std::move(manifest);
    }

    // --- the client's own operations ---
    static void LoadResource(const std::string& res, std::function<void(engine::Object*)> callback,
                             bool isAsync);
    static void LoadAssetBundle(const std::string& res, std::function<void(engine::AssetBundle*)> callback,
                                bool isAsync);
    static void InstantiateRes(const std::string& resName, IResLoader::InstanceCallback callback, bool async);
    static bool IsEncrypt(const std::string& resName);
    static std::string GetResourcesPath(const std::string& resName);
    // The shader of that name; an unknown name logs an error and gives null.
    static engine::Shader* FindShader(const std::string& name);

    // --- what scripts call ---
    static void AddFGUIPackage(engine::AssetBundle* bundle);
    static void AddFGUIPackage(const std::string& path);
    static void RemoveFGUIPackage(const std::string& packageNameOrPath);
    static void LoadResourceLua(const std::string& res, engine::lua::LuaFunction fn, bool isAsync);
    static void InstantiateResLua(const std::string& res, engine::lua::LuaFunction fn,
                                  engine::lua::LuaTable callbackArg, bool async);
    static void InstantiateFGUIResLua(const std::string& res, engine::lua::LuaFunction fn, int32_t fguiID);
    static void LoadSpriteLua(const std::string& res, const std::string& spriteName,
                              engine::lua::LuaFunction fn, bool isAsync);
    static void SetParticleSprite(engine::ParticleSystem* particleSystem, int spriteIndex,
                                  engine::Sprite* sprite);
    static void ReleaseObject(engine::Object* obj);
    static void ReleaseRes(const std::string& res);
    static void GCCollect();
    static void LoadCRIPackage(const std::string& package, engine::lua::LuaFunction onLoaded);
    static void LoadCRICUE(const std::string& cueSheet);
    static void UnloadCRICUE(const std::string& cueSheet);

    // Clone instance id -> resource name, of clones not yet released or destroyed.
    static std::unordered_map<int32_t, std::string> InstanceDic();
    static const std::map<std::string, engine::Ref<engine::Shader>>& ShaderMap() { return mShaderMap; }

    // Tear-down (tests): forgets the shader map and the warm-up too, which OnRelease keeps.
    static void ResetStatics();

protected:
    void OnRelease() override;

private:
    void LoadDependencyManifestEncrypted(const std::string& path);
    void LoadDependencyManifestPlain(const std::string& path);
    static engine::Routine WarmupShaderVariants(engine::Ref<engine::ShaderVariantCollection> collection);
    static void registerPackage(engine::AssetBundle* bundle, const std::string& path);

    struct InstanceEntry {
        std::string name;
        engine::Ref<engine::Object> clone;
    };
    static inline std::unordered_map<int32_t, InstanceEntry> mInstanceDic;
    static inline std::map<std::string, engine::Ref<engine::Shader>> mShaderMap;
    static inline std::shared_ptr<IResLoader> mLoader;
    std::shared_ptr<const AssetBundleDependencyManifest> mBundleDependencies;
};

}  // namespace ROZazuvi
