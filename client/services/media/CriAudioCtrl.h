#pragma once
// The client's one audio controller: starts the audio middleware with the "CRIConfig" settings,
// binds the audio archives of each resource package as the audio tables list them, sets up the
// sound component with the main cue sheets, and loads the on-demand cue sheets by use count.
//
//   CriAudioCtrl::Instance()->LoadCRI();                          // once, at start-up
//   CriAudioCtrl::Instance()->LoadCRIPackage("Hall", [] { ... }); // after a package update
//   CriAudioCtrl::Instance()->LoadCueSheet("BossFish_Dragon");    // scripts, by use
//
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "client/core/data/ExcelDataBase.h"
#include "client/core/data/StringMap.h"
#include "client/core/helpers/Singleton.h"
#include "engine/core/Routine.h"
#include "platform/AudioMiddleware.h"

namespace ROZazuvi {

class CriAudioCtrl : public MonoSingleton<CriAudioCtrl> {
public:
    // Archives and cue sheets come from the audio tables; false selects the lists of the string
    // maps ("CPKFiles" for the archives, "CRIConfig" for the cue sheets).
    static constexpr bool EXCEL_CRI_CONFIG = true;
    // The initialiser is configured from "CRIConfig" before it starts.
    static constexpr bool CUSTOM_CRI_INIT = true;
    static constexpr const char* CRIInitTag = "CRILibInit";
    static constexpr const char* CRIConfigName = "CRIConfig";
    static constexpr const char* ACFKeyName = "ACFFile";
    static constexpr const char* DSPKeyName = "DSPBusSetting";
    static constexpr const char* CPKFilesName = "CPKFiles";
    // Declared with the others; nothing reads it.
    static constexpr const char* CRIFilesName = "CRIFiles";
    // Keys of the string-map lists, {0} counting from 1.
    static constexpr const char* CPKKeyFormat = "CPK{0}";
    static constexpr const char* SheetKeyFormat = "CueSheet{0}";
    static constexpr const char* ACBKeyFormat = "ACB{0}";
    static constexpr const char* AWBKeyFormat = "AWB{0}";

    // Starts the middleware; true when its initialisation was started. Once it is up, the archives
    // of the main resources are bound and the sound component is set up.
    bool LoadCRI();
    // Binds the package's archives once and then adds its cue sheets; `onCompleted` runs once when
    // that is done (at once when the package was loaded before). True unless the main resources
    // list no archive.
    bool LoadCRIPackage(const std::string& package, std::function<void()> onCompleted = {});
    // One more use of an on-demand cue sheet; the first use registers it. Unknown names are ignored.
    void LoadCueSheet(const std::string& name);
    // One use fewer, one second of game time from now; the last use removes the cue sheet.
    void UnloadCueSheet(const std::string& name);
    // Unbinds every bound archive and disposes the binder.
    void UnloadBinder();
    // Destroys the sound component.
    void UnloadAtom();
    // "VcRs/", below the game-data or content folder.
    static std::string GetCriRootPath() { return "VcRs/"; }

protected:
    void Init() override;
    void onDestroy() override;

private:
    friend struct CriAudioCtrlTestSeam;

    struct CueSheetUse {
        std::shared_ptr<CRICueSheet> row;
        int count = 0;
    };
    struct PackageLoad;

    bool InitCriLib();
    void LoadCRIInitParams();
    void OnCriLibInitialized();
    bool LoadCPKByExcel(const std::string& package, std::function<void()> onCompleted);
    engine::Routine BindCPKFile(std::string cpkName, int priority, std::function<void(bool)> onBound);
    void OnBindCPKCompleted(PackageLoad& load);
    void InitCriAtom();
    void CriAtomLoadPackage(const std::string& package);
    std::vector<platform::AudioCueSheetInfo> GetCueSheetsByExcel(const std::string& package);
    bool LoadCPKByStringMap();
    std::vector<platform::AudioCueSheetInfo> GetCueSheetsByStringMap();

    // Which lists are read; only tests select the string maps.
    bool mExcelConfig = EXCEL_CRI_CONFIG;
    std::shared_ptr<StringMap> mCPKStringMap;
    std::shared_ptr<StringMap> mCRIStringMap;
    std::shared_ptr<platform::AudioFileBinder> mFsBinder;
    std::unordered_map<std::string, uint32_t> mBindIDDic;
    engine::Ref<platform::AudioSoundComponent> mCriAtom;
    engine::Ref<platform::AudioMiddlewareInitializer> mCriInit;
    std::unordered_map<std::string, bool> mPkgLoadDic;
    std::unordered_map<std::string, CueSheetUse> mCueSheetDic;
};

}  // namespace ROZazuvi
