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
    // What a start that failed for `failure` shows: the storage dialog for a full disk (which
    // deletes nothing), else the repair dialogs around ClearAllPackages.
    engine::Task<> ShowStartFailure(std::exception_ptr failure);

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

    // --- package operations for scripts (main thread) ---
    using CompletedCallback = std::function<void(bool)>;
    using StartCallback = std::function<void()>;
    using ProgressCallback = std::function<void(float)>;

    // A newer server version is known and there is something to fetch (a chain or a full size).
    bool PackageHasUpdate(const std::string& packageName) const;
    // Bytes to fetch: the chain's sizes, else the full archive's; 0 without an update.
    uint64_t GetPackageUpdateSize(const std::string& packageName) const;
    // "MainRes:1.0.2.5,X:0.0.0.0" in table order; "" for an empty table.
    std::string GetResVersion() const;
    // In the table with an installed version.
    bool IsPackageExists(const std::string& packageName) const;
    // Updates a package, by its patch chain when it has one, else by its full archive; returns at
    // once. A request while another update is in flight cancels that one and starts once it has
    // ended (GXPackage 10 frames later). onCompleted gets the outcome on the main thread; progress
    // is a fraction of 1 for the whole request. A quiet request only downloads.
    void GXPackage(const std::string& packageName, CompletedCallback onCompleted,
                   StartCallback onStartDownload = {}, ProgressCallback onProgress = {}, bool isQuiet = false,
                   int limitSpeed = 500, bool lowUnzip = false);
    // The same through the package's full archive.
    void XZPackage(const std::string& packageName, CompletedCallback onCompleted,
                   StartCallback onStartDownload = {}, ProgressCallback onProgress = {}, bool isQuiet = false,
                   int limitSpeed = 500, bool lowUnzip = false);
    // Cancels the update in flight; stops the download of the given kind and every unpacking.
    void StopUpdate(bool isQuiet = false);
    // The source is cancelled, or the failure (or one it was caused by) is a cancellation.
    static bool IsCanceled(std::exception_ptr e, const std::shared_ptr<std::stop_source>& tokenSource);

    // --- package download and unpacking ---
    // Applies the record's patch chain from the first patch past the installed version.
    engine::Task<bool> DownloadPachesAsync(std::string packageName, StartCallback onStartDownload,
                                           ProgressCallback onProgress, bool isQuiet, int limitSpeed,
                                           bool lowUnzip, std::shared_ptr<std::stop_source> tokenSource);
    // Fetches and installs the package's full archive.
    engine::Task<bool> XZPackageAsync(std::string packageName, StartCallback onStartDownload,
                                      ProgressCallback onProgress, bool isQuiet, int limitSpeed,
                                      bool lowUnzip, std::shared_ptr<std::stop_source> tokenSource);
    // Whether a stored file can be used: present, not empty, of this CRC-32. Removes one that cannot,
    // with a log line naming the expected (with `size` when known) and the found CRC and size.
    static engine::Task<bool> CheckFile(std::string path, uint32_t crc, uint64_t size = 0);
    // Deletes the package's files in `fileRoot` (names with "_" + packageName + "_" as a whole name
    // component) except those in saveName.
    static void CleanOverduePackage(const std::string& fileRoot, const std::string& packageName,
                                    const std::vector<std::string>& saveName);

    // Names of the update folder; empty when the record's names cannot make a safe file name.
    static std::string PatchFileName(const std::string& packageName, const PatchInfo& patch);
    std::string FullArchiveFileName(const PackageInfo& package) const;
    // Addresses on the package server, with percent-encoded segments; empty for unsafe names.
    std::string PatchUrl(const PatchInfo& patch) const;
    std::string FullArchiveUrl(const PackageInfo& package) const;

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

private:
    using Starter = engine::Task<bool> (ResPackageManager::*)(std::string, StartCallback, ProgressCallback,
                                                              bool, int, bool,
                                                              std::shared_ptr<std::stop_source>);
    void BeginUpdate(const std::string& packageName, CompletedCallback onCompleted,
                     StartCallback onStartDownload, ProgressCallback onProgress, bool isQuiet, int limitSpeed,
                     bool lowUnzip, Starter starter);
    // Nothing to fetch: progress 1 and success at once. An update in flight: cancel it and start
    // once it has ended, after restartWaitFrames frames. Else start now.
    void Request(const std::string& packageName, const CompletedCallback& onCompleted,
                 const ProgressCallback& onProgress, std::function<void()> start, int restartWaitFrames);
    // Stops the update in flight and runs `restart` once it has ended.
    void RestartAfterInFlight(std::function<void()> restart, int waitFrames);
    engine::Task<bool> CompleteUpdate(engine::Task<bool> work, std::string packageName, bool isQuiet,
                                      std::shared_ptr<std::stop_source> tokenSource,
                                      CompletedCallback onCompleted);
    // Downloads url to storedPath until its CRC-32 checks, a few times. `size` (0: not known) bounds
    // the transfer; a full disk is thrown as such, the partial file deleted.
    engine::Task<bool> FetchFile(std::string storedPath, std::string url, uint32_t crc, uint64_t size,
                                 bool isQuiet, int limitSpeed, std::shared_ptr<std::stop_source> tokenSource,
                                 std::function<void(float)> onPercent);
    // An error that ended an operation: logged unless it is a cancellation (then the warning, when
    // given); a full disk shows the storage dialog.
    engine::Task<> ReportOperationFailure(std::exception_ptr failure,
                                          std::shared_ptr<std::stop_source> tokenSource,
                                          std::string cancelWarning);
    engine::Task<bool> UnpackStored(std::string packageName, std::string storedPath, uint64_t size,
                                    bool isPatch, std::shared_ptr<std::stop_source> tokenSource,
                                    std::function<void(float)> onUnpackProgress);
};

}  // namespace ROZazuvi
