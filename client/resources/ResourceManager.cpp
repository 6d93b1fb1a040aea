/*
 * Serves asset requests by name through one shared loader and keeps the records needed to give the
 * assets back. Init builds the state in order: shader map, loader, dependency manifest, then the
 * interface package, which is itself fetched through that loader. Load and clone requests first
 * check that the loader exists and report a null result when it does not. InstantiateRes files the
 * resource name under the clone's instance id, and ReleaseObject uses that entry to return the
 * resource. The script variants wrap the same paths and drop the script function after its one
 * call.
 */
#include "client/resources/ResourceManager.h"

#include <sstream>
#include <stdexcept>

#include "client/core/app/PackageDef.h"
#include "client/core/app/RoutineHost.h"
#include "client/core/helpers/GameObjectExtention.h"
#include "client/core/helpers/Utility.h"
#include "client/core/log/DIDid.h"
#include "client/core/lua/LuaScriptManager.h"
#include "client/resources/ABLoader.h"
#include "client/resources/ABManager.h"
#include "client/resources/AssetBundleDependencyManifest.h"
#include "client/resources/BundleReadStream.h"
#include "client/resources/EncryptTool.h"
#include "client/resources/ResourcePaths.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/Assets.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Shader.h"
#include "engine/ui/UIPackage.h"
#include "utility/strings/Format.h"

namespace ROZazuvi {

namespace {

constexpr const char* kKeptShaderFolders[] = {"shader/postprocessing", "shader/fgui",
                                              "universal/shaders/unlit"};

// Matches a folder anywhere in the asset name, case-sensitively and without a closing slash:
// "assets/shader/fgui/text.shader" and "assets/shader/fguiextra/a.shader" both pass,
// "assets/shader/effects/a.shader" does not. A shader turned away here never enters mShaderMap, so
// FindShader cannot give it out while an ABLoader is in use.
bool keepsShader(const std::string& assetName) {
    for (const char* folder : kKeptShaderFolders)
        if (assetName.find(folder) != std::string::npos) return true;
    return false;
}

// Calls a script function, logging what it raises; the reference goes afterwards in every case.
template <class... A>
void callOnce(engine::lua::LuaFunction& fn, const A&... args) {
    if (!fn.valid()) return;
    try {
        fn.Call(args...);
    } catch (...) {
        // Script errors stop here, so a failing callback cannot unwind into the loader code that
        // invoked it.
        DIDid::Exception(std::current_exception());
    }
    fn.Dispose();
}

// Null before CreateLoader and again after OnRelease or ResetStatics, so each caller has to test
// the result. The operation name only serves the log line.
IResLoader* loader(const char* operation) {
    IResLoader* l = ResourceManager::ResLoader();
    if (!l)
        DIDid::Error(std::string("ResourceManager ") + operation +
                     ", the resource loader is not initialised.");
    return l;
}

}  // namespace

ResourceManager::Services& ResourceManager::services() {
    // Built on first use, so code that runs during static initialisation can install its functions
    // without depending on the order of translation units.
    static Services s;
    return s;
}

// --- set-up ----------------------------------------------------------------------------------------

engine::Task<> ResourceManager::Init() {
    std::exception_ptr failure;
    try {
        LoadShaderBundle();
        CreateLoader();
        InitManifest();
        // Has to follow CreateLoader. Without a loader the bundle request calls back with null,
        // which is only logged, and Init would go on without the package.
        PreloadFGUIPackage(true);
    } catch (...) {
        return engine::Task<>::fromException(std::current_exception());
    }
    try {
        engine::GameObject* volume = engine::GameObject::Find(PostProcessingObject);
        const engine::ComponentType* type = engine::ComponentType::find(PostProcessingType);
        // A missing object, an unknown type, an absent component and a component that is not a
        // Behaviour all end as null here, so one error covers the four cases.
        auto* manager =
            volume && type ? dynamic_cast<engine::Behaviour*>(volume->GetComponent(*type)) : nullptr;
        if (!manager)
            throw std::runtime_error(std::string("ResourceManager Init, no post-processing manager on \"") +
                                     PostProcessingObject + "\"");
        manager->setEnabled(true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) return engine::Task<>::fromException(failure);
    return engine::Task<>::completed();
}

// Looks for the bundle in the game data, then in the package. When neither has it, the path is
// cleared and mounting is skipped, but the lookup functions at the end are installed all the same.
void ResourceManager::LoadShaderBundle() {
    std::string path = Utility::GameDataPath() + ShaderBundleFile;
    if (!ResourcePaths::Exists(path)) {
        path = ResourcePaths::LocalFile(Utility::PackagePath() + ShaderBundleFile);
        if (!ResourcePaths::Exists(path)) path.clear();
    }
    if (!path.empty()) {
        DIDid::Debug("LoadShaderBundle " + path, false);
        auto stream = std::make_shared<BundleReadStream>(engine::FileStream::OpenRead(path), "");
        if (engine::AssetBundle* bundle = engine::AssetBundle::LoadFromStream(stream)) {
            // The registry owns the stream from now on; the bundle is never collected.
            ABManager::AddExternalBundle(ShaderBundleKey, bundle, stream);
            for (const std::string& name : bundle->GetAllAssetNames()) {
                if (!keepsShader(name)) continue;
                auto* shader = bundle->LoadAsset<engine::Shader>(name);
                if (!shader) {
                    DIDid::Error("LoadShaderBundle, " + name + " is not a shader.");
                    continue;
                }
                // The key is the shader's own name, not the asset path that keepsShader tested,
                // because FindShader is asked by shader name. Two kept shaders with one name make
                // emplace fail, and the throw ends Init before the loader exists. Loading again
                // over a map that still holds these names ends the same way.
                if (!mShaderMap.emplace(shader->name(), engine::Ref<engine::Shader>(shader)).second)
                    throw std::invalid_argument("An item with the same key has already been added. Key: " +
                                                shader->name());
            }
            if (auto* variants = bundle->LoadAsset<engine::ShaderVariantCollection>(ShaderVariantsAsset))
                StartOnApplicationRoot(
                    WarmupShaderVariants(engine::Ref<engine::ShaderVariantCollection>(variants)));
        }
    }
    // FindShader can be installed before the loader exists: until mLoader holds an ABLoader it
    // passes lookups on to the engine.
    engine::ui::ShaderConfig::Get = &FindShader;
    if (services().InstallPostProcessingShaderLookup)
        services().InstallPostProcessingShaderLookup(&FindShader);
}

// Spreads shader compilation over frames, one batch of WarmupVariantsPerFrame each. It ends when
// the collection is gone, when the engine reports it warm, or when time is up. With 120 variants
// left and batches of 50, three calls are enough: 50, 50 and 20.
engine::Routine ResourceManager::WarmupShaderVariants(
    engine::Ref<engine::ShaderVariantCollection> collection) {
    co_await engine::nextFrame();
    const double start = engine::Time::realtimeSinceStartupAsDouble();
    for (bool first = true;; first = false) {
        // The first pass reuses start, so its elapsed time is exactly 0 and at least one further
        // frame follows unless the collection is already warm. The limit is tested after a batch:
        // one that starts at 9.9 seconds still runs, and the next test at or past 10 ends the
        // routine.
        const double t = first ? start : engine::Time::realtimeSinceStartupAsDouble();
        engine::ShaderVariantCollection* c = collection.get();
        if (!c || c->WarmUpProgressively(WarmupVariantsPerFrame)) co_return;
        if (t - start >= WarmupSeconds) co_return;
        DIDid::Debug(RAZoro::Orbit::Tools::Strings::Format(
                         "Warmup cost {0}", engine::Time::realtimeSinceStartupAsDouble() - start),
                     false);
        co_await engine::nextFrame();
    }
}

void ResourceManager::CreateLoader() {
    mLoader = std::make_shared<ABLoader>();
}

void ResourceManager::InitManifest() {
    engine::Debug::Log("ResourceManager InitManifest");
    // Dropped before reading, so a load that throws leaves no manifest rather than the previous
    // one.
    mBundleDependencies.reset();
    const std::string path = ResourcePaths::GameDataOr(DependencyManifestFile, Utility::ContentPath());
    // PackageDef::ResEnc has to agree with how the manifest file was written, as the two branches
    // use different readers and neither falls back to the other.
    if (PackageDef::ResEnc)
        LoadDependencyManifestEncrypted(path);
    else
        LoadDependencyManifestPlain(path);
    engine::Debug::Log("ResourceManager LoadAsset AssetBundleDependencyManifest");
}

void ResourceManager::LoadDependencyManifestEncrypted(const std::string& path) {
    std::stringstream plain;
    EncryptTool::DecryptToStreamByAES(path, EncryptTool::K1(), plain);
    // str() returns the whole decrypted text whatever the stream's read position, and the bytes
    // are then copied into a buffer that the memory stream takes over.
    const std::string bytes = plain.str();
    engine::MemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()), false);
    stream.SetPosition(0);
    mBundleDependencies = AssetBundleDependencyManifest::Load(stream);
}

void ResourceManager::LoadDependencyManifestPlain(const std::string& path) {
    auto stream = engine::FileStream::OpenRead(path);
    // The buffer gets the file's full length up front, because ReadExactly fills the vector at the
    // size it already has.
    std::vector<uint8_t> bytes(static_cast<std::size_t>(stream->Length()));
    stream->ReadExactly(bytes);
    stream->Dispose();
    mBundleDependencies = AssetBundleDependencyManifest::LoadPlainBytes(bytes);
}

// A non-null bundle wins and path is then ignored; a null bundle means the package is added from
// path. The package has to be added before GetItemURL, which can only find items of registered
// packages. If the item is missing the package stays registered, just without the panel extension.
void ResourceManager::registerPackage(engine::AssetBundle* bundle, const std::string& path) {
    if (bundle)
        AddFGUIPackage(bundle);
    else
        AddFGUIPackage(path);
    const std::string url = engine::ui::UIPackage::GetItemURL(PreloadedUIPackage, ModelPanelItem);
    if (url.empty()) {
        DIDid::Error(std::string("PreloadFGUIPackage, no item ") + ModelPanelItem + " in package " +
                     PreloadedUIPackage + ".");
        return;
    }
    engine::ui::UIObjectFactory::SetPackageItemExtension(url, ModelPanelExtensionClass);
}

void ResourceManager::PreloadFGUIPackage(bool fromBundle) {
    if (!fromBundle) {
        registerPackage(nullptr, PreloadedUIPackagePath);
        return;
    }
    // Asks for a synchronous load. A null bundle must be caught in the callback, since
    // registerPackage would read it as a request to add the package from an empty path.
    LoadAssetBundle(
        PreloadedUIPackage,
        [](engine::AssetBundle* bundle) {
            if (!bundle) {
                DIDid::Error(std::string("PreloadFGUIPackage, no bundle for ") + PreloadedUIPackage + ".");
                return;
            }
            registerPackage(bundle, {});
        },
        false);
}

// Leaves mShaderMap and the installed services in place. With the loader gone, FindShader turns to
// the engine's own lookup, and a later ReleaseObject finds no entry and so gives nothing back to a
// loader.
void ResourceManager::OnRelease() {
    mInstanceDic.clear();
    if (mLoader) mLoader->Dispose();
    mLoader.reset();
    mBundleDependencies.reset();
}

void ResourceManager::ResetStatics() {
    mInstanceDic.clear();
    mShaderMap.clear();
    if (mLoader) mLoader->Dispose();
    mLoader.reset();
    // Empties every service function, so the audio calls do nothing until they are installed
    // again. The manifest is a member of the instance and is not touched here.
    services() = {};
}

// --- loading ---------------------------------------------------------------------------------------

void ResourceManager::LoadResource(const std::string& res, std::function<void(engine::Object*)> callback,
                                   bool isAsync) {
    IResLoader* l = loader("LoadResource");
    if (!l) {
        if (callback) callback(nullptr);
        return;
    }
    l->LoadResource(res, std::move(callback), isAsync, false);
}

void ResourceManager::LoadAssetBundle(const std::string& res,
                                      std::function<void(engine::AssetBundle*)> callback, bool isAsync) {
    IResLoader* l = loader("LoadAssetBundle");
    if (!l) {
        if (callback) callback(nullptr);
        return;
    }
    l->LoadResource(
        res,
        [callback = std::move(callback)](engine::Object* o) {
            // An object of another type arrives as null, so callers need only one test for both a
            // failed load and a wrong kind of asset.
            if (callback) callback(dynamic_cast<engine::AssetBundle*>(o));
        },
        isAsync, true);
}

void ResourceManager::InstantiateRes(const std::string& resName, IResLoader::InstanceCallback callback,
                                     bool async) {
    IResLoader* l = loader("InstantiateRes");
    if (!l) {
        if (callback) callback(resName, 0, nullptr);
        return;
    }
    l->InstantiateRes(
        resName,
        [callback = std::move(callback)](const std::string& name, int32_t id, engine::Object* clone) {
            // Failed clones, with id 0 or no object, get no entry but still reach the callback. A
            // good clone is recorded before the callback runs, so the callback may already pass it
            // to ReleaseObject.
            if (id != 0 && clone) {
                // Entries of clones destroyed without a release go as new ones come.
                std::erase_if(mInstanceDic, [](const auto& e) { return !e.second.clone; });
                mInstanceDic[id] = {name, engine::Ref<engine::Object>(clone)};
            }
            if (callback) callback(name, id, clone);
        },
        async, false);
}

bool ResourceManager::IsEncrypt(const std::string& resName) {
    // Answers false without a log line when there is no loader, unlike the operations that go
    // through the common check.
    return mLoader && mLoader->IsEncrypt(resName);
}

std::string ResourceManager::GetResourcesPath(const std::string& resName) {
    IResLoader* l = loader("GetResourcesPath");
    return l ? l->GetResPath(resName) : std::string();
}

engine::Shader* ResourceManager::FindShader(const std::string& name) {
    // Only an ABLoader goes with the mounted shader map. With another loader, or none, the
    // engine's lookup answers and a miss is not logged here.
    if (!dynamic_cast<ABLoader*>(mLoader.get())) return engine::Shader::Find(name);
    auto it = mShaderMap.find(name);
    if (it == mShaderMap.end()) {
        DIDid::Error("ResourceManager FindShader, can not find shader: " + name);
        return nullptr;
    }
    return it->second.get();
}

// --- script operations -----------------------------------------------------------------------------

void ResourceManager::AddFGUIPackage(engine::AssetBundle* bundle) {
    engine::ui::UIPackage::AddPackage(bundle);
}

void ResourceManager::AddFGUIPackage(const std::string& path) {
    engine::ui::UIPackage::AddPackage(path);
}

void ResourceManager::RemoveFGUIPackage(const std::string& packageNameOrPath) {
    engine::ui::UIPackage::RemovePackage(packageNameOrPath);
}

void ResourceManager::LoadResourceLua(const std::string& res, engine::lua::LuaFunction fn, bool isAsync) {
    // The lambda is mutable because callOnce disposes of the captured function reference. It is
    // meant for a single call.
    LoadResource(
        res, [fn](engine::Object* asset) mutable { callOnce(fn, asset); }, isAsync);
}

void ResourceManager::InstantiateResLua(const std::string& res, engine::lua::LuaFunction fn,
                                        engine::lua::LuaTable callbackArg, bool async) {
    InstantiateRes(
        res,
        [fn, callbackArg](const std::string&, int32_t, engine::Object* clone) mutable {
            callOnce(fn, clone, callbackArg);
        },
        async);
}

void ResourceManager::InstantiateFGUIResLua(const std::string& res, engine::lua::LuaFunction fn,
                                            int32_t fguiID) {
    IResLoader* l = loader("InstantiateFGUIResLua");
    if (!l) {
        callOnce(fn, static_cast<engine::Object*>(nullptr), fguiID);
        return;
    }
    // Goes straight to the loader instead of through InstantiateRes, so no entry is made in
    // mInstanceDic. ReleaseObject therefore cannot find the resource name of what is handed out
    // here.
    l->InstantiateRes(
        res,
        [fn, fguiID](const std::string&, int32_t, engine::Object* bundle) mutable {
            callOnce(fn, dynamic_cast<engine::AssetBundle*>(bundle), fguiID);
        },
        false, true);
}

// The script function gets null when a name is empty or the path cannot be resolved, so a script
// waiting for its sprite hears of these failures too.
void ResourceManager::LoadSpriteLua(const std::string& res, const std::string& spriteName,
                                    engine::lua::LuaFunction fn, bool isAsync) {
    auto done = [fn](engine::Sprite* sprite) mutable { callOnce(fn, sprite); };
    if (res.empty() || spriteName.empty()) {
        DIDid::Error("LoadSpriteLua, resource or sprite name is empty.");
        done(nullptr);
        return;
    }
    const std::string path = GetResourcesPath(res);
    if (path.empty()) {
        DIDid::Error("LoadSpriteLua, resource not found: " + res);
        done(nullptr);
        return;
    }
    // The flag is passed negated: isAsync true arrives as false.
    ABManager::GetSpriteFromBundle(path, res, spriteName, !isAsync, done);
}

void ResourceManager::SetParticleSprite(engine::ParticleSystem* particleSystem, int spriteIndex,
                                        engine::Sprite* sprite) {
    if (engine::isNull(particleSystem) || engine::isNull(sprite)) return;
    particleSystem->textureSheetAnimation.SetSprite(spriteIndex, sprite);
}

void ResourceManager::ReleaseObject(engine::Object* obj) {
    if (engine::isNull(obj)) {
        DIDid::Warning("ReleaseInstance, obj is null.");
        return;
    }
    // Read before the destroy call, since the id is the only key to the entry that holds the
    // resource name.
    const int32_t id = obj->GetInstanceID();
    EngineObjectExtension::Destroy(obj);
    // An object that InstantiateRes did not record is destroyed all the same, but no resource can
    // be given back for it.
    auto it = mInstanceDic.find(id);
    if (it == mInstanceDic.end()) {
        DIDid::Error(RAZoro::Orbit::Tools::Strings::Format(
            "ResourceManager ReleaseObject, can not find resName by insID: {0} {1}", id, obj->name()));
        return;
    }
    // The entry goes with the release, so a second release of the same clone gives nothing back.
    const std::string name = std::move(it->second.name);
    mInstanceDic.erase(it);
    if (IResLoader* l = loader("ReleaseObject")) l->ReleaseRes(name, true);
}

void ResourceManager::ReleaseRes(const std::string& res) {
    if (res.empty()) {
        DIDid::Warning("ReleaseResource, resName is null.");
        return;
    }
    if (IResLoader* l = loader("ReleaseRes")) l->ReleaseRes(res, true);
}

void ResourceManager::GCCollect() {
    engine::Resources::UnloadUnusedAssets();
    // A closed Lua state must not be passed to lua_gc, so the collection runs only on a live one.
    // LUA_GCCOLLECT does a full cycle, which can be felt as a pause with a large script heap.
    if (auto* lua = LuaScriptManager::Instance().LuaState(); lua && !lua->closed())
        lua_gc(lua->L(), LUA_GCCOLLECT);
}

void ResourceManager::LoadCRIPackage(const std::string& package, engine::lua::LuaFunction onLoaded) {
    std::function<void()> done;
    // Without a valid script function done stays empty, so the service must accept an empty
    // callback. When no service is installed, nothing is loaded and onLoaded does not run.
    if (onLoaded.valid()) done = [onLoaded]() mutable { callOnce(onLoaded); };
    if (services().LoadCRIPackage) services().LoadCRIPackage(package, std::move(done));
}

void ResourceManager::LoadCRICUE(const std::string& cueSheet) {
    if (services().LoadCueSheet) services().LoadCueSheet(cueSheet);
}

void ResourceManager::UnloadCRICUE(const std::string& cueSheet) {
    if (services().UnloadCueSheet) services().UnloadCueSheet(cueSheet);
}

std::unordered_map<int32_t, std::string> ResourceManager::InstanceDic() {
    std::unordered_map<int32_t, std::string> out;
    for (const auto& [id, e] : mInstanceDic)
        if (e.clone) out.emplace(id, e.name);
    return out;
}

}  // namespace ROZazuvi
