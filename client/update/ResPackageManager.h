#pragma once
// The package updater: the package table and its saved file, the helpers of the package work
// (text GET, disk space, clean-up) and the dialogs where the update flow stops.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "client/core/helpers/Singleton.h"
#include "client/update/PackageInfo.h"
#include "engine/async/Task.h"

namespace ROZazuvi {

class ResPackageManager : public Singleton<ResPackageManager> {
public:
    // The application version of the build switches.
    static const std::string& AppVersion();

    // True when the local packages are checked and up to date. With no package server configured
    // the packages that came with the application are the current ones.
    engine::Task<bool> Start();

    // --- start-up: local check and extraction, server check, update of the application's packages ---
    // Builds the table from "version.json", "vs" and (once) the older layout, and copies built-in
    // packages newer than the installed ones out of the content folder. False after a dialog.
    engine::Task<bool> CheckLocalPackage();
    // Converts the older layout's version records into the table and deletes them; false when there
    // are none.
    bool UpgradeFromOldPackage();
    // Copies the listed built-in packages' files (from "fls") into the game data; the names copied
    // completely.
    engine::Task<std::set<std::string>> ExtractPackages(std::vector<std::string> names);
    // Repeats the server check until it succeeds; between tries the connect-fail dialog, and a new
    // version query when the package list could not be read.
    engine::Task<> BeginCheckVersion();
    // Merges the server's package list into the table and resolves the outdated packages' chains.
    engine::Task<bool> CheckServerPackageVersion();
    // Follows "patches.json" from the installed version to the server version; no chain (a full
    // archive) when that fails. Always completes normally.
    engine::Task<> ResolvePatches(std::string packageName);
    // Repeats the update of the application's own packages until it succeeds.
    engine::Task<> BeginUpdateLocalPackage();
    engine::Task<bool> UpdateLocalPackage();
    // Called with the number of copies scheduled each time an extraction gives up the frame.
    static inline std::function<void(int)> ExtractPauseObserver;

    // Writes the saved part of the table to GameDataPath + "version.json", replacing the file in one
    // step (a crash leaves the old file or the new one). A failure reaches the awaiting caller.
    engine::Task<> SaveVersionInfo();
    // The body of a GET answered with 200; otherwise logged and thrown (the error text; for another
    // status the status followed by the error text). The certificate is validated in the standard way.
    static engine::Task<std::string> HttpGet(std::string url);
    // Whether there is room to unpack: at least minFreeMb MiB free, and twice the archive (or twice
    // packageSize when there is no archive file). Free space that cannot be measured passes.
    static bool EnsureEnoughDiskSpaceForUnzip(const std::string& zipPath, uint64_t packageSize,
                                              int minFreeMb);
    // Free bytes of the volume that holds `path` (or its nearest existing folder); -1 when unknown.
    static int64_t TryGetAvailableFreeBytes(const std::string& path);
    // Whether a failure (or one it was caused by) is an I/O error of a full disk.
    static bool IsDiskFullException(std::exception_ptr e);
    // Deletes version.json, the bundle folder and the download folder under the game-data path; the
    // table in memory stays. File-system errors are thrown.
    void ClearAllPackages();

    engine::Task<> ShowConnectFail();
    engine::Task<> ShowDiskSpaceInsufficientPrompt();
    engine::Task<> ShowExtractPackagesFailedPrompt(int32_t failedCount);
    engine::Task<> ShowVersionJsonInvalidPrompt();

    // How the disk test measures free space; empty: TryGetAvailableFreeBytes. Tests set it.
    static inline std::function<int64_t(const std::string&)> FreeSpaceProbe;

    PackageDic mPackageDic;
    // The platform folder of the package server's addresses, from "vs".
    std::string platform;
    // The one package update in flight.
    struct UpdatingModule {
        std::string packageName;
        engine::Task<bool> task;
        std::shared_ptr<std::stop_source> cancelToken;
    };
    std::optional<UpdatingModule> _updatingModule;
};

}  // namespace ROZazuvi
