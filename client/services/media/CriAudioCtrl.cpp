/*
 * Starts the audio middleware, binds its archives and gives cue sheets to the sound component.
 * InitCriLib applies the settings and starts the library; its callback creates the binder and
 * starts one bind routine per archive, and the last bind to finish leads to InitCriAtom. Archive
 * and sheet lists come from table rows or from numbered string-map keys, as mExcelConfig says.
 * Named packages take the same row path later but only add sheets to the existing component, so
 * the base start must be finished first. On-demand sheets are counted per use and added or removed
 * with the first and last one.
 */
#include "client/services/media/CriAudioCtrl.h"

#include <stdexcept>

#include "client/core/app/PackageDef.h"
#include "client/core/data/ExcelUtils.h"
#include "client/core/helpers/GameObjectExtention.h"
#include "client/core/helpers/Utility.h"
#include "client/core/log/DIDid.h"
#include "engine/async/Task.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/device/Application.h"
#include "utility/strings/Text.h"

namespace ROZazuvi {

ENGINE_REGISTER_COMPONENT(CriAudioCtrl);

namespace {

namespace Strings = RAZoro::Orbit::Tools::Strings;
using platform::AudioFileSystemConfig;
using platform::AudioSoundConfig;

// Sheets whose names start with this are not handed over with their package; they wait in
// mCueSheetDic until LoadCueSheet asks for them.
constexpr const char* kOnDemandPrefix = "BossFish_";

// "CPK{0}" with n in place of {0}.
std::string keyOf(std::string_view format, int n) {
    // With n = 3 the result is "CPK3". Only the first placeholder is replaced, and the loops that
    // count n upwards depend on it: a format without one would give the same key for each n.
    std::string key(format);
    if (auto at = key.find("{0}"); at != std::string::npos) key.replace(at, 3, std::to_string(n));
    return key;
}
// A LoadCueSheet during this wait raises the count before the drop lowers it, so a sheet that is
// soon wanted again is not removed and added anew.
constexpr double kUnloadDelaySeconds = 1.0;

// An empty optional means the text is not a number, which apply takes as "leave the setting
// alone". The float and bool readers follow the same rule.
std::optional<int> intOf(const StringMap& map, const char* key) {
    return Strings::TryParseInt32(map.GetString(key));
}

std::optional<float> floatOf(const StringMap& map, const char* key) {
    return Strings::TryParseFloat(map.GetString(key));
}

// Case and surrounding blanks do not matter, so " TRUE " is true. Other texts, "1" and "0" among
// them, count as not set.
std::optional<bool> boolOf(const StringMap& map, const char* key) {
    const std::string text = map.GetString(key);
    const auto trimmed = Strings::TrimWhiteSpace(text);
    if (Strings::EqualsIgnoreCase(trimmed, "true")) return true;
    if (Strings::EqualsIgnoreCase(trimmed, "false")) return false;
    return std::nullopt;
}

// Ties a config key to the member it fills, so that one apply loop can serve a whole table. A new
// setting needs only a row in the table of its type.
template <class Config, class T>
struct Setting {
    const char* key;
    T Config::*field;
};

// Each key sets the setting of the same name when its text parses; otherwise the authored value stays.
template <class Config, class T, std::size_t N, class Parse>
void apply(const StringMap& map, Config& config, const Setting<Config, T> (&settings)[N], Parse parse) {
    for (const auto& s : settings)
        if (auto v = parse(map, s.key)) config.*s.field = *v;
}

// The key texts must match the string map exactly; a misspelt one does not fail, it just leaves
// the authored value in place.
constexpr Setting<AudioFileSystemConfig, int> kFileSystemInts[] = {
    {"numberOfLoaders", &AudioFileSystemConfig::numberOfLoaders},
    {"numberOfBinders", &AudioFileSystemConfig::numberOfBinders},
    {"numberOfInstallers", &AudioFileSystemConfig::numberOfInstallers},
    {"installBufferSize", &AudioFileSystemConfig::installBufferSize},
    {"maxPath", &AudioFileSystemConfig::maxPath},
    {"androidDeviceReadBitrate", &AudioFileSystemConfig::androidDeviceReadBitrate},
};
constexpr Setting<AudioFileSystemConfig, bool> kFileSystemBools[] = {
    {"minimizeFileDescriptorUsage", &AudioFileSystemConfig::minimizeFileDescriptorUsage},
    {"enableCrcCheck", &AudioFileSystemConfig::enableCrcCheck},
};

constexpr Setting<AudioSoundConfig, int> kSoundInts[] = {
    {"maxVirtualVoices", &AudioSoundConfig::maxVirtualVoices},
    {"maxVoiceLimitGroups", &AudioSoundConfig::maxVoiceLimitGroups},
    {"maxParameterBlocks", &AudioSoundConfig::maxParameterBlocks},
    {"maxBuses", &AudioSoundConfig::maxBuses},
    {"maxCategories", &AudioSoundConfig::maxCategories},
    {"maxAisacs", &AudioSoundConfig::maxAisacs},
    {"maxBusSends", &AudioSoundConfig::maxBusSends},
    {"maxSequenceEventsPerFrame", &AudioSoundConfig::maxSequenceEventsPerFrame},
    {"maxBeatSyncCallbacksPerFrame", &AudioSoundConfig::maxBeatSyncCallbacksPerFrame},
    {"maxCueLinkCallbacksPerFrame", &AudioSoundConfig::maxCueLinkCallbacksPerFrame},
    {"categoriesPerPlayback", &AudioSoundConfig::categoriesPerPlayback},
    {"maxFaders", &AudioSoundConfig::maxFaders},
    {"outputSamplingRate", &AudioSoundConfig::outputSamplingRate},
    {"asrOutputChannels", &AudioSoundConfig::asrOutputChannels},
    {"maxPreviewObjects", &AudioSoundConfig::maxPreviewObjects},
    {"communicationBufferSize", &AudioSoundConfig::communicationBufferSize},
    {"playbackPositionUpdateInterval", &AudioSoundConfig::playbackPositionUpdateInterval},
    {"memoryVoices", &AudioSoundConfig::memoryVoices},
    {"streamingVoices", &AudioSoundConfig::streamingVoices},
    {"iosBufferingTime", &AudioSoundConfig::iosBufferingTime},
    {"androidBufferingTime", &AudioSoundConfig::androidBufferingTime},
    {"androidStartBufferingTime", &AudioSoundConfig::androidStartBufferingTime},
    {"androidStreamType", &AudioSoundConfig::androidStreamType},
    {"androidMemoryVoices", &AudioSoundConfig::androidMemoryVoices},
    {"androidStreamingVoices", &AudioSoundConfig::androidStreamingVoices},
};
constexpr Setting<AudioSoundConfig, float> kSoundFloats[] = {
    {"serverFrequency", &AudioSoundConfig::serverFrequency},
};
constexpr Setting<AudioSoundConfig, bool> kSoundBools[] = {
    {"useRandomSeedWithTime", &AudioSoundConfig::useRandomSeedWithTime},
    {"keepPlayingSoundOnPause", &AudioSoundConfig::keepPlayingSoundOnPause},
    {"enableSonicSync", &AudioSoundConfig::enableSonicSync},
    {"switchInitializeSocket", &AudioSoundConfig::switchInitializeSocket},
    {"iosEnableSonicSync", &AudioSoundConfig::iosEnableSonicSync},
    {"iosOverrideIPodMusic", &AudioSoundConfig::iosOverrideIPodMusic},
    {"androidEnableSonicSync", &AudioSoundConfig::androidEnableSonicSync},
    {"androidUsesAndroidFastMixer", &AudioSoundConfig::androidUsesAndroidFastMixer},
    {"androidForceToUseAsrForDefaultPlayback", &AudioSoundConfig::androidForceToUseAsrForDefaultPlayback},
    {"androidUsesAAudio", &AudioSoundConfig::androidUsesAAudio},
};

// After UnloadDelaySeconds of game time: one use fewer, and the cue sheet goes with the last one.
engine::Task<> dropCueSheetUseLater(engine::Ref<CriAudioCtrl> ctrl, std::string name,
                                    std::function<void(CriAudioCtrl&, const std::string&)> drop) {
    co_await engine::delaySeconds(kUnloadDelaySeconds, engine::DelayType::DeltaTime);
    // Resolved only after the wait, since the component may have been destroyed in the meantime.
    CriAudioCtrl* c = ctrl.get();
    if (!c) co_return;
    try {
        // UnloadCueSheet does not keep the task, so an exception leaving here would have nobody to
        // receive it.
        drop(*c, name);
    } catch (...) {
        DIDid::Exception(std::current_exception());
    }
}

}  // namespace

// One LoadCPKByExcel run: its archives are counted as they finish, failed ones included.
struct CriAudioCtrl::PackageLoad {
    // Shared by the bind callbacks through a shared_ptr, because they run after LoadCPKByExcel has
    // returned. An empty package means the base start.
    std::string package;
    std::function<void()> onCompleted;
    // All rows of the package, including those with a blank archive name.
    std::size_t count = 0;
    std::size_t completed = 0;
    // Lets the end of the run be handled once, although both the bind callbacks and LoadCPKByExcel
    // itself check for it.
    bool reported = false;
};

// Forgets the bind ids without unbinding them, so it belongs before the first bind: UnloadBinder
// releases only the ids it finds in the table.
void CriAudioCtrl::Init() {
    mBindIDDic.clear();
    mPkgLoadDic.clear();
    mCueSheetDic.clear();
}

void CriAudioCtrl::onDestroy() {
    MonoSingleton<CriAudioCtrl>::onDestroy();
    if (mCPKStringMap) mCPKStringMap->Clear();
    mCPKStringMap.reset();
    if (mCRIStringMap) mCRIStringMap->Clear();
    mCRIStringMap.reset();
    UnloadBinder();
    UnloadAtom();
}

bool CriAudioCtrl::LoadCRI() {
    return InitCriLib();
}

// True means only that the start was requested. The library finishes later, and failures from then
// on show up in the log, not in this result.
bool CriAudioCtrl::InitCriLib() {
    // A map that is already loaded is reused, so a new attempt after a missing initialiser object
    // does not read it again.
    if (!mCRIStringMap) {
        mCRIStringMap =
            StringMapManager::LoadStringMap(std::string(StringMapManager::CONFIG_PATH) + CRIConfigName);
        if (!mCRIStringMap) {
            DIDid::Error("InitCRI Error, CRIConfig load fail!");
            return false;
        }
    }
    engine::GameObject* criInitGo = engine::GameObject::FindWithTag(CRIInitTag);
    if (!criInitGo) {
        DIDid::Error("InitCriAtom Error, criInitGo is null, can not found!");
        return false;
    }
    mCriInit = criInitGo->GetComponent<platform::AudioMiddlewareInitializer>();
    if (!mCriInit) {
        DIDid::Error("InitCriAtom Error, mCriInit is null, can not found!");
        return false;
    }
    // Has to come before InitializeAsync so that the library starts with these values.
    if (CUSTOM_CRI_INIT) LoadCRIInitParams();
    // The callback may arrive after this component is gone, so it holds a Ref and checks it
    // instead of capturing this.
    engine::Ref<CriAudioCtrl> self(this);
    mCriInit->InitializeAsync([self] {
        if (CriAudioCtrl* c = self.get()) c->OnCriLibInitialized();
    });
    return true;
}

// Lays the string map over the values authored on the initialiser. Each config part is optional
// and is skipped when absent.
void CriAudioCtrl::LoadCRIInitParams() {
    platform::AudioMiddlewareInitializer* init = mCriInit.get();
    if (!init || !mCRIStringMap) {
        DIDid::Error("LoadCRIInitParams Error, mCriInit or mCRIStringMap is null");
        return;
    }
    const StringMap& map = *mCRIStringMap;

    if (auto& fs = init->fileSystemConfig) {
        apply(map, *fs, kFileSystemInts, intOf);
        // Unlike the tables around it, this is assigned without a parse step, so an empty text
        // replaces the authored one too.
        fs->userAgentString = map.GetString("userAgentString");
        apply(map, *fs, kFileSystemBools, boolOf);
    }

    init->initializesSound = true;
    if (auto& sound = init->soundConfig) {
        apply(map, *sound, kSoundInts, intOf);
        apply(map, *sound, kSoundFloats, floatOf);
        apply(map, *sound, kSoundBools, boolOf);
        // Three outcomes: true picks the spatializer, false the native renderer, and unreadable
        // text keeps the authored type.
        if (auto spatial = boolOf(map, "useSpatializer"))
            sound->rendererType =
                *spatial ? AudioSoundConfig::kRendererSpatializer : AudioSoundConfig::kRendererNative;
        if (auto mode = intOf(map, "inGamePreviewMode")) {
            sound->inGamePreviewMode = *mode;
            // Mode 1 turns the preview on, mode 2 only when DebugEnabled is set, and other modes
            // turn it off. Mode 2 in a build without debugging therefore gives false.
            sound->usesInGamePreview = *mode == 1 || (*mode == 2 && PackageDef::DebugEnabled);
        }
    }
    init->initializesMovie = false;

    // An unreadable value leaves both the flag and the decrypter config as authored; false clears
    // the flag but does not touch the config.
    if (auto useDecrypter = boolOf(map, "useDecrypter")) {
        init->useDecrypter = *useDecrypter;
        // The key goes to the middleware in memory only; it is never written to a log.
        if (*useDecrypter && init->decrypterConfig) {
            init->decrypterConfig->enableSoundDecryption = true;
            init->decrypterConfig->enableMovieDecryption = false;
            init->decrypterConfig->key = map.GetString("decrypterKey");
        }
    }
}

void CriAudioCtrl::OnCriLibInitialized() {
    // A binder from an earlier start stays: the archives bound through it remain valid.
    if (!mFsBinder) mFsBinder = std::make_shared<platform::AudioFileBinder>();
    // The empty package name selects the base rows and makes the completion step set up the sound
    // component instead of adding to it.
    if (mExcelConfig)
        LoadCPKByExcel("", {});
    else
        LoadCPKByStringMap();
}

bool CriAudioCtrl::LoadCPKByStringMap() {
    if (!mCPKStringMap) {
        mCPKStringMap =
            StringMapManager::LoadStringMap(std::string(StringMapManager::CONFIG_PATH) + CPKFilesName);
        if (!mCPKStringMap) {
            DIDid::Error("LoadCRI Error, CPKFiles load fail!");
            return false;
        }
    }
    std::vector<std::string> names;
    // Numbers must run from 1 without a gap, as the first empty entry ends the list: with 1, 2 and
    // 4 filled in, only the first two are bound.
    for (int n = 1;; ++n) {
        std::string name = mCPKStringMap->GetString(keyOf(CPKKeyFormat, n));
        if (name.empty()) break;
        names.push_back(std::move(name));
    }
    if (names.empty()) {
        DIDid::Error("LoadCRI Error, CPKFiles count is zero!");
        return false;
    }
    // The sound component is set up when the last archive is done, bound or not.
    auto left = std::make_shared<std::size_t>(names.size());
    // The counter holds the full number before the first routine starts, so a bind that ends at
    // once cannot bring it to zero early. Three names count 3, 2, 1, 0, and failed binds count as
    // well.
    engine::Ref<CriAudioCtrl> self(this);
    for (std::size_t i = 0; i < names.size(); ++i)
        StartCoroutine(BindCPKFile(names[i], static_cast<int>(i + 1), [self, left](bool) {
            if (--*left != 0) return;
            if (CriAudioCtrl* c = self.get()) c->InitCriAtom();
        }));
    return true;
}

bool CriAudioCtrl::LoadCRIPackage(const std::string& package, std::function<void()> onCompleted) {
    engine::Debug::Log("LoadCRIPackage: " + package);
    if (mPkgLoadDic.contains(package)) {
        if (onCompleted) onCompleted();
        return true;
    }
    // Marked when the load is requested, not when it ends, so a repeated request neither binds
    // again nor adds the sheets twice; its callback runs at once.
    mPkgLoadDic[package] = true;
    return LoadCPKByExcel(package, std::move(onCompleted));
}

bool CriAudioCtrl::LoadCPKByExcel(const std::string& package, std::function<void()> onCompleted) {
    const auto rows = ExcelUtils::GetCRICPKListByPackage(package);
    auto load = std::make_shared<PackageLoad>();
    load->package = package;
    load->onCompleted = std::move(onCompleted);
    load->count = rows.size();

    engine::Ref<CriAudioCtrl> self(this);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string& cpkName = rows[i]->cpkName;
        if (cpkName.empty()) {
            // No routine will report for a blank name, so it is counted here; otherwise completed
            // could not reach count. Of three rows with one blank, this adds 1 and the two binds
            // bring it to 3.
            ++load->completed;
            continue;
        }
        // Whether the bind worked does not matter here: a failed archive still counts as done.
        StartCoroutine(BindCPKFile(cpkName, static_cast<int>(i), [self, load](bool) {
            ++load->completed;
            if (CriAudioCtrl* c = self.get()) c->OnBindCPKCompleted(*load);
        }));
    }
    // Covers the runs that have no bind callback to finish them: no rows, or only blank names.
    // While binds are pending the counts differ and the call does nothing.
    OnBindCPKCompleted(*load);

    // Only the base start treats an empty list as an error. A named package may have no archives
    // and still bring cue sheets, which the call above has already handed over.
    if (rows.empty() && package.empty()) {
        DIDid::Error("LoadCRI Error, CPKFiles count is zero!");
        return false;
    }
    return true;
}

void CriAudioCtrl::OnBindCPKCompleted(PackageLoad& load) {
    if (load.reported || load.completed != load.count) return;
    // Set before the work below, so that a callback leading back here finds the run already
    // closed.
    load.reported = true;
    if (load.package.empty())
        InitCriAtom();
    else
        CriAtomLoadPackage(load.package);
    // Comes last, so the package's cue sheets have been handed to the component by the time the
    // caller hears of it. What it throws must not reach the bind routine that may be calling.
    if (!load.onCompleted) return;
    try {
        load.onCompleted();
    } catch (...) {
        DIDid::Exception(std::current_exception());
    }
}

// Takes its arguments by value because the routine can outlive the caller's rows and names. Each
// way out calls onBound exactly once; the callers' counters depend on that, and a path that missed
// it would leave the sound component without its setup.
engine::Routine CriAudioCtrl::BindCPKFile(std::string cpkName, int priority,
                                          std::function<void(bool)> onBound) {
    if (mBindIDDic.contains(cpkName)) {
        onBound(true);
        co_return;
    }
    // A file under the game data path wins over one of the same name in the content path. The
    // second place is checked through the streaming assets, not as an ordinary file.
    const std::string gameDataPath = Utility::GameDataPath() + GetCriRootPath() + cpkName;
    const bool inGameData = Utility::IsFileExists(gameDataPath);
    const std::string cpkPath =
        inGameData ? gameDataPath : Utility::ContentPath() + GetCriRootPath() + cpkName;
    if (!inGameData && !engine::StreamingAssets::exists(cpkPath)) {
        DIDid::Warning("BindCPKFile Warning: cpkPath:" + cpkName + " file not found!");
        onBound(false);
        co_return;
    }

    // Stays null when the binder is missing or throws, so both failures leave through the one test
    // after the catch.
    std::shared_ptr<platform::AudioBindRequest> request;
    try {
        if (!mFsBinder) throw std::logic_error("BindCPKFile: the archive binder is not created");
        request = mFsBinder->BindArchive(cpkPath);
    } catch (...) {
        DIDid::Exception(std::current_exception());
    }
    if (!request) {
        onBound(false);
        co_return;
    }

    while (!request->isDone()) co_await engine::nextFrame();

    if (!request->error().empty()) {
        DIDid::Error("BindCPKFile Error: cpkPath:" + cpkName + " " + request->error());
        onBound(false);
        co_return;
    }
    // Asked again because frames have passed since the check at the top, and another routine may
    // have stored the same name.
    if (mBindIDDic.contains(cpkName)) {
        // Two packages listed the same archive and the other bind finished first: keep that one.
        if (mFsBinder) mFsBinder->Unbind(request->bindId());
    } else {
        // The id is kept for UnloadBinder. The priority is the archive's place in its list,
        // counted from 0 for table rows and from 1 for string-map names.
        mBindIDDic[cpkName] = request->bindId();
        if (mFsBinder) mFsBinder->SetPriority(request->bindId(), priority);
    }
    onBound(true);
}

void CriAudioCtrl::InitCriAtom() {
    if (!mCRIStringMap) {
        DIDid::Error("LoadCRI Error, CRIConfig load fail!");
        return;
    }
    // Must be assigned before the sheets are collected below, because GetCueSheetsByExcel returns
    // an empty list while mCriAtom is null.
    mCriAtom = ComponentExtention::GetOrAddComponent<platform::AudioSoundComponent>(this);
    platform::AudioSoundComponent* atom = mCriAtom.get();
    if (!atom) return;
    atom->keepAcrossSceneLoads = true;
    atom->keepEarlierCueSheets = false;
    atom->acfFile = mCRIStringMap->GetString(ACFKeyName);
    atom->dspBusSetting = mCRIStringMap->GetString(DSPKeyName);
    atom->cueSheets = mExcelConfig ? GetCueSheetsByExcel("") : GetCueSheetsByStringMap();
    atom->binder = mFsBinder;
    // Runs after the fields above are filled in, the binder among them, so that the setup sees the
    // complete configuration.
    atom->Setup();
}

// Needs the component that InitCriAtom creates. Without it the package's sheets are not added, and
// only the log tells.
void CriAudioCtrl::CriAtomLoadPackage(const std::string& package) {
    platform::AudioSoundComponent* atom = mCriAtom.get();
    if (!atom) {
        DIDid::Error("LoadPackageCueSheets Error, mCriAtom == null! package: " + package);
        return;
    }
    atom->AddAndLoadCueSheets(GetCueSheetsByExcel(package));
}

std::vector<platform::AudioCueSheetInfo> CriAudioCtrl::GetCueSheetsByExcel(const std::string& package) {
    std::vector<platform::AudioCueSheetInfo> sheets;
    if (!mCriAtom) return sheets;
    for (const auto& row : ExcelUtils::GetCueSheetListByPackage(package)) {
        if (row->cueSheet.empty()) continue;
        if (row->cueSheet.starts_with(kOnDemandPrefix)) {
            // Recorded with a count of 0, meaning known but not loaded. try_emplace leaves an
            // existing entry alone, so listing a sheet again does not reset the count of one in
            // use.
            mCueSheetDic.try_emplace(row->cueSheet, CueSheetUse{row, 0});
            continue;
        }
        sheets.push_back({row->cueSheet, row->acb, row->awb});
    }
    return sheets;
}

std::vector<platform::AudioCueSheetInfo> CriAudioCtrl::GetCueSheetsByStringMap() {
    std::vector<platform::AudioCueSheetInfo> sheets;
    if (!mCRIStringMap) return sheets;
    // Each number has three keys, but only the sheet name ends the list; the two file names are
    // passed on even when empty.
    for (int n = 1;; ++n) {
        std::string name = mCRIStringMap->GetString(keyOf(SheetKeyFormat, n));
        if (name.empty()) break;
        sheets.push_back({std::move(name), mCRIStringMap->GetString(keyOf(ACBKeyFormat, n)),
                          mCRIStringMap->GetString(keyOf(AWBKeyFormat, n))});
    }
    return sheets;
}

// Works only for on-demand sheets that a loaded package has listed; other names are ignored. The
// first use adds the sheet and later ones just count, so each call needs its own UnloadCueSheet.
void CriAudioCtrl::LoadCueSheet(const std::string& name) {
    auto it = mCueSheetDic.find(name);
    if (it == mCueSheetDic.end()) return;
    CueSheetUse& use = it->second;
    if (use.count == 0)
        platform::AudioSoundComponent::AddCueSheet(name, use.row->acb, use.row->awb, mFsBinder.get());
    // Raised after the add, so if that throws the count stays at 0 and the next call tries again.
    ++use.count;
}

void CriAudioCtrl::UnloadCueSheet(const std::string& name) {
    // Looks the sheet up and tests the count when the wait is over, not when the unload was asked
    // for. After two loads, the first unload takes the count from 2 to 1 and the sheet stays; the
    // second reaches 0 and removes it. A surplus unload is ignored, so the count does not go
    // negative.
    auto drop = [](CriAudioCtrl& ctrl, const std::string& sheet) {
        auto it = ctrl.mCueSheetDic.find(sheet);
        if (it == ctrl.mCueSheetDic.end() || it->second.count <= 0) return;
        if (--it->second.count == 0) platform::AudioSoundComponent::RemoveCueSheet(sheet);
    };
    // Not forgotten: a wait that the player drops at shut-down must not leave the task behind.
    dropCueSheetUseLater(engine::Ref<CriAudioCtrl>(this), name, drop);
}

// The ids mean something only to this binder, so they are unbound before it is disposed of, and
// the table is emptied together with it.
void CriAudioCtrl::UnloadBinder() {
    if (mFsBinder) {
        for (const auto& [name, bindId] : mBindIDDic) mFsBinder->Unbind(bindId);
        mFsBinder->Dispose();
    }
    mBindIDDic.clear();
    mFsBinder.reset();
}

void CriAudioCtrl::UnloadAtom() {
    if (platform::AudioSoundComponent* atom = mCriAtom.get())
        EngineObjectExtension::Destroy(atom, 0.0f, true);
    // With this null, GetCueSheetsByExcel returns no sheets and CriAtomLoadPackage logs an error
    // until InitCriAtom has run again.
    mCriAtom = nullptr;
}

}  // namespace ROZazuvi
