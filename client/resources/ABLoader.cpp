/*
 * Translates asset names into bundle paths and passes the requests on to ABManager. The list is
 * read once at construction into two maps: name to path, and bundle file to cipher flag.
 * LoadResource resolves a name and delivers through a callback, and InstantiateRes builds on it to
 * hand out a clone or the bundle itself. ReleaseRes gives a use back after a delay. The maps are
 * shared with pending callbacks and timers, so these can outlive the loader.
 */
#include "client/resources/ABLoader.h"

#include "client/core/app/PackageDef.h"
#include "client/core/data/I18NManager.h"
#include "client/core/helpers/FileUtils.h"
#include "client/core/helpers/GameObjectExtention.h"
#include "client/core/helpers/Utility.h"
#include "client/core/log/DIDid.h"
#include "client/resources/ABManager.h"
#include "client/resources/ResourcePaths.h"
#include "engine/assets/Stream.h"
#include "engine/async/Task.h"
#include "engine/core/Log.h"
#include "utility/strings/Format.h"
#include "utility/strings/Text.h"

namespace ROZazuvi {

namespace {

namespace Strings = RAZoro::Orbit::Tools::Strings;

bool endsWithFbx(const std::string& name) {
    return name.size() >= 4 &&
           Strings::EqualsIgnoreCase(std::string_view(name).substr(name.size() - 4), ".fbx");
}

// Both parameters are held by value in the coroutine, so the timer needs neither the loader nor
// the caller's string to survive the delay.
engine::Task<void> releaseLater(std::shared_ptr<ABLoader::Maps> maps, std::string assetName) {
    co_await engine::delaySeconds(ABLoader::ReleaseDelaySeconds, engine::DelayType::DeltaTime);
    // Looked up now: a name the list no longer holds (the loader was disposed) releases nothing.
    auto it = maps->mResRealPathDic.find(assetName);
    if (it != maps->mResRealPathDic.end()) ABManager::ReleaseBundle(it->second);
}

}  // namespace

ABLoader::ABLoader() {
    const std::string path = AssetListPath();
    auto lines = FileUtils::ReadLines(path);
    if (!lines) throw engine::FileNotFoundException("Could not find file '" + path + "'.");
    ListOptions options;
    options.resEnc = PackageDef::ResEnc;
    options.localized = I18NManager::Enable;
    // The language is looked up only when localization is on; otherwise ReadAssetList does not use
    // it to cut names or choose paths.
    if (options.localized) options.language = LanguageName(I18NManager::Instance().CurrentLanguage());
    ReadAssetList(*lines, options, *mMaps);
}

ABLoader::ABLoader(const std::vector<std::string>& lines, const ListOptions& options) {
    ReadAssetList(lines, options, *mMaps);
}

ABLoader::~ABLoader() = default;

std::string ABLoader::AssetListPath() {
    return ResourcePaths::GameDataOr(AssetListFile, Utility::ContentPath());
}

// Reads groups of three lines: name, bundle path, flag. Example with language "en": "icon_en",
// "ui/icon", "1" stores "icon" with the path "ui/icon", and "ui/icon.qka" as enciphered. An
// exception leaves the groups read before it in the maps.
void ABLoader::ReadAssetList(const std::vector<std::string>& lines, const ListOptions& options, Maps& into) {
    const std::string cut = "_" + options.language;
    const std::string localizedFolder =
        std::string(I18NManager::LocalizationFolder) + "/" + options.language + "/";
    for (std::size_t i = 0; i < lines.size(); i += 3) {
        std::string name = lines[i];
        if (i + 1 >= lines.size())
            throw engine::InvalidDataException("RsVs: the group of \"" + name + "\" at line " +
                                               std::to_string(i + 1) + " has no bundle path");
        const std::string& path = lines[i + 1];
        bool flag = false;
        if (options.resEnc) {
            if (i + 2 >= lines.size())
                throw engine::InvalidDataException("RsVs: the group of \"" + name + "\" at line " +
                                                   std::to_string(i + 1) + " has no enciphered flag");
            auto value = Strings::TryParseInt32(lines[i + 2]);
            if (!value) {
                engine::Debug::Log(name + " " + path + " " + lines[i + 2]);
                throw Strings::FormatException("Input string was not in a correct format.");
            }
            // Only 1 means enciphered; other integers count as plain, while text that is no
            // integer is logged and thrown. Without resEnc the line is not looked at.
            flag = *value == 1;
        }
        if (options.localized) {
            auto at = name.find(cut);
            // A match at position 0 is left alone, as cutting there would leave an empty name.
            if (at != std::string::npos && at > 0) name.resize(at);
        }
        if (!endsWithFbx(name)) {
            auto [it, added] = into.mResRealPathDic.emplace(name, path);
            // The first path for a name wins, except that one in the current language's folder
            // replaces it. A plain path that comes after a localized one changes nothing.
            if (!added && options.localized && path.find(localizedFolder) != std::string::npos)
                it->second = path;
        }
        // Stored for .fbx entries as well: these get no name of their own, but their bundle still
        // needs its flag.
        into.mResEncryptDic.emplace(path + ".qka", flag);
    }
}

// The key is a bundle path ending in ".qka", not a name as GetResPath takes it. An unknown key
// counts as plain.
bool ABLoader::IsEncrypt(const std::string& assetName) {
    auto it = mMaps->mResEncryptDic.find(assetName);
    return it != mMaps->mResEncryptDic.end() && it->second;
}

std::string ABLoader::GetResPath(const std::string& assetName) {
    auto it = mMaps->mResRealPathDic.find(assetName);
    return it == mMaps->mResRealPathDic.end() ? std::string() : it->second;
}

void ABLoader::LoadResource(const std::string& assetName, ObjectCallback callback, bool isAsync,
                            bool bBundle) {
    const std::string path = GetResPath(assetName);
    // An unknown name, or one asked for after Dispose, gives an empty path; the callback then
    // receives null at once.
    if (path.empty()) {
        DIDid::Error("LoadResource, find asset failed. " + assetName);
        if (callback) callback(nullptr);
        return;
    }
    if (bBundle) {
        ABManager::GetAssetBundle(path, !isAsync, [path, callback](engine::AssetBundle* bundle) {
            // The loader keeps one use of a bundle it hands out; ReleaseRes gives it back.
            if (bundle) ABManager::RetainBundle(path);
            if (callback) callback(bundle);
        });
        return;
    }
    ABManager::GetAssetFromBundle(path, assetName, !isAsync, [callback](engine::Object* asset) {
        if (callback) callback(asset);
    });
}

void ABLoader::InstantiateRes(const std::string& assetName, InstanceCallback callback, bool isAsync,
                              bool bBundle) {
    if (bBundle) {
        LoadResource(
            assetName,
            [assetName, callback](engine::Object* bundle) {
                // An instance id of 0 together with a null object tells the receiver that the load
                // failed.
                if (callback) callback(assetName, bundle ? bundle->GetInstanceID() : 0, bundle);
            },
            isAsync, true);
        return;
    }
    LoadResource(
        assetName,
        [assetName, callback, maps = mMaps](engine::Object* asset) {
            if (!asset) {
                if (callback) callback(assetName, 0, nullptr);
                return;
            }
            try {
                engine::Object* clone = EngineObjectExtension::Instantiate(asset);
                // Nothing to give back through ReleaseObject: the use goes back now.
                if (!clone) releaseLater(maps, assetName).forget();
                if (callback) callback(assetName, clone ? clone->GetInstanceID() : 0, clone);
            } catch (...) {
                engine::Debug::LogError(assetName + " " +
                                        engine::describeException(std::current_exception()) + "/n");
            }
        },
        isAsync, false);
}

void ABLoader::ReleaseRes(const std::string& assetName, bool) {
    // Returns at once; the use goes back after ReleaseDelaySeconds. The second argument has no
    // effect.
    releaseLater(mMaps, assetName).forget();
}

void ABLoader::Dispose() {
    // Empties the shared maps rather than dropping them, so releases still waiting on their timer
    // see the change.
    mMaps->mResRealPathDic.clear();
    mMaps->mResEncryptDic.clear();
}

}  // namespace ROZazuvi
