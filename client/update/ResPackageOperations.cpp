// The package operations of ResPackageManager: the queries scripts make over the package table, the
// one update in flight with its cancel-and-restart rule, and the download and unpacking of patch
// chains and full archives into the game-data folder.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "client/core/helpers/FileUtils.h"
#include "client/core/helpers/Utility.h"
#include "client/core/log/DIDid.h"
#include "client/resources/ResourceManager.h"
#include "client/update/Callbacks.h"
#include "client/update/DADav.h"
#include "client/update/PackageNames.h"
#include "client/update/PackageProgress.h"
#include "client/update/ResPackageManager.h"
#include "client/update/XZManager.h"
#include "client/update/ZipUtil.h"
#include "engine/core/Log.h"

namespace ROZazuvi {

namespace fs = std::filesystem;

namespace {

constexpr int kMinFreeMbForUnzip = 100;
constexpr int kMaxAttempts = 2;
constexpr int kRestartWaitFrames = 10;

const Version& installedVersion(const PackageInfo& p) {
    static const Version none;
    return p.LocalVersion ? *p.LocalVersion : none;
}

std::string updateFolder() {
    return Utility::GameDataPath() + DADav::UPDATE_NEW_RES_FOLDER;
}

bool cancelled(const std::shared_ptr<std::stop_source>& source) {
    return source && source->stop_requested();
}

}  // namespace

// --- queries ---------------------------------------------------------------------------------------

bool ResPackageManager::PackageHasUpdate(const std::string& packageName) const {
    const PackageInfo* p = mPackageDic.find(packageName);
    if (!p || !p->ServerVersion) return false;
    if (!(installedVersion(*p) < *p->ServerVersion)) return false;
    return p->Patches.has_value() || p->Size != 0;
}

uint64_t ResPackageManager::GetPackageUpdateSize(const std::string& packageName) const {
    if (!PackageHasUpdate(packageName)) return 0;
    const PackageInfo* p = mPackageDic.find(packageName);
    if (!p->Patches) return p->Size;
    uint64_t total = 0;
    for (const auto& patch : *p->Patches) total += patch.size;
    return total;
}

std::string ResPackageManager::GetResVersion() const {
    std::string out;
    for (const auto& [name, info] : mPackageDic) {
        if (!out.empty()) out += ",";
        out += name + ":" + installedVersion(info).ToString();
    }
    return out;
}

bool ResPackageManager::IsPackageExists(const std::string& packageName) const {
    const PackageInfo* p = mPackageDic.find(packageName);
    return p && p->LocalVersion && p->LocalVersion->IsValid();
}

bool ResPackageManager::IsCanceled(std::exception_ptr e,
                                   const std::shared_ptr<std::stop_source>& tokenSource) {
    if (cancelled(tokenSource)) return true;
    for (const auto& cause : engine::exceptionChain(e)) {
        try {
            std::rethrow_exception(cause);
        } catch (const engine::OperationCanceledException&) {
            return true;
        } catch (...) {
        }
    }
    return false;
}

// --- names and addresses ---------------------------------------------------------------------------

std::string ResPackageManager::PatchFileName(const std::string& packageName, const PatchInfo& patch) {
    const std::string file = PackageNames::FileNamePart(patch.name);
    if (file.empty() || !PackageNames::IsSafeName(packageName)) return {};
    return std::to_string(patch.crc) + "_" + packageName + "_" + file;
}

std::string ResPackageManager::FullArchiveFileName(const PackageInfo& package) const {
    if (!PackageNames::IsSafeName(package.Name)) return {};
    return AppVersion() + "_" + package.Name + "_" + std::to_string(package.Crc) + FileUtils::ZipExt;
}

std::string ResPackageManager::PatchUrl(const PatchInfo& patch) const {
    if (!PackageNames::IsSafeName(platform)) return {};
    std::string url = DADav::MAIN_URL + "/" + PackageNames::PercentEncode(platform);
    std::size_t start = 0;
    while (start <= patch.name.size()) {
        std::size_t end = patch.name.find('/', start);
        if (end == std::string::npos) end = patch.name.size();
        const std::string segment = patch.name.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == ".." || segment.find('\\') != std::string::npos)
            return {};
        url += "/" + PackageNames::PercentEncode(segment);
        start = end + 1;
    }
    return url;
}

std::string ResPackageManager::FullArchiveUrl(const PackageInfo& package) const {
    if (!PackageNames::IsSafeName(platform) || !PackageNames::IsSafeName(package.Name) ||
        !package.ServerVersion)
        return {};
    return DADav::MAIN_URL + "/" + PackageNames::PercentEncode(platform) + "/" +
           PackageNames::PercentEncode(package.Name) + "/" +
           PackageNames::PercentEncode(package.ServerVersion->ToString()) + "/" + DADav::UPDATE_ZIP_FILE_NAME;
}

// --- stored files ----------------------------------------------------------------------------------

engine::Task<bool> ResPackageManager::CheckFile(std::string path, uint32_t crc, uint64_t size) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) co_return false;
    const auto found = fs::file_size(path, ec);
    bool usable = !ec && found > 0;
    std::optional<uint32_t> sum;
    if (usable) {
        try {
            auto crcTask = Utility::CalcFileCrc32(path);
            sum = co_await crcTask;
            usable = *sum == crc;
        } catch (...) {
            DIDid::Exception(std::current_exception());
            usable = false;
        }
    }
    if (!usable) {
        DIDid::Error("CheckFile failed, " + path + ": expected crc " + std::to_string(crc) +
                     (size > 0 ? ", size " + std::to_string(size) : std::string()) + "; received crc " +
                     (sum ? std::to_string(*sum) : std::string("none")) + ", size " +
                     std::to_string(ec ? 0 : found));
        FileUtils::DeleteFile(path);
    }
    co_return usable;
}

void ResPackageManager::CleanOverduePackage(const std::string& fileRoot, const std::string& packageName,
                                            const std::vector<std::string>& saveName) {
    std::error_code ec;
    if (packageName.empty() || !fs::is_directory(fileRoot, ec)) return;
    std::optional<std::vector<std::string>> names;
    try {
        names = FileUtils::GetFileNames(fileRoot, FileUtils::AllMatch, false, true, true);
    } catch (...) {
        DIDid::Exception(std::current_exception());
        return;
    }
    if (!names) return;
    // A stored name is "<crc or app version>_<package>_<rest>". The package is matched as the whole
    // second component: a longer package of the table that also fits ("Main_Res" for "Main") owns it.
    auto fits = [](const std::string& name, const std::string& package) {
        const auto first = name.find('_');
        return first != std::string::npos && name.compare(first + 1, package.size() + 1, package + "_") == 0;
    };
    std::vector<std::string> longer;
    if (HasInstance())
        for (const auto& [other, info] : Instance().mPackageDic)
            if (other.size() > packageName.size() && other.rfind(packageName + "_", 0) == 0)
                longer.push_back(other);
    for (const auto& name : *names) {
        if (!fits(name, packageName)) continue;
        if (std::find(saveName.begin(), saveName.end(), name) != saveName.end()) continue;
        if (std::any_of(longer.begin(), longer.end(), [&](const std::string& o) { return fits(name, o); }))
            continue;
        try {
            const std::string path = fileRoot + "/" + name;
            if (!fs::remove(path))
                throw fs::filesystem_error("cannot delete", path, std::make_error_code(std::errc::io_error));
        } catch (...) {
            DIDid::Exception("CleanOverdueFile Error > " + name +
                             ", exception : " + engine::describeException(std::current_exception()));
        }
    }
}

engine::Task<bool> ResPackageManager::FetchFile(std::string storedPath, std::string url, uint32_t crc,
                                                uint64_t size, bool isQuiet, int limitSpeed,
                                                std::shared_ptr<std::stop_source> tokenSource,
                                                std::function<void(float)> onPercent) {
    const fs::path stored(storedPath);
    const std::string folder = stored.parent_path().generic_string();
    const std::string name = stored.filename().string();
    const std::string partial = storedPath + ".dl";
    int attempts = 0;
    for (;;) {
        auto check = CheckFile(storedPath, crc, size);
        if (co_await check) co_return true;
        if (attempts == kMaxAttempts || cancelled(tokenSource)) co_return false;

        auto outcome = std::make_shared<std::optional<bool>>();
        auto current = std::make_shared<bool>(true);  // drops progress of a download we stopped waiting for
        XZManager& xz = XZManager::Instance();
        if (!xz.Initialized()) {
            DIDid::Error("Package download without a download client: " + url);
            *outcome = false;
        } else {
            xz.GetFileAsync(
                url, folder, name + ".dl",
                [outcome](bool ok) {
                    if (!*outcome) *outcome = ok;
                },
                [current, onPercent](float q) {
                    if (*current) invokeCallback(onPercent, q);
                },
                true, "", false, AppVersion(), isQuiet, limitSpeed, false, size);
        }
        while (!*outcome && !cancelled(tokenSource)) co_await engine::nextFrameAsync();
        *current = false;
        const bool ok = outcome->value_or(false) && !cancelled(tokenSource);
        if (!ok && xz.Client() && xz.Client()->TakeFullDisk()) {
            std::error_code ec;
            fs::remove(partial, ec);
            throw fs::filesystem_error("the disk is full while downloading " + url, partial,
                                       std::make_error_code(std::errc::no_space_on_device));
        }
        co_await engine::nextFrameAsync();
        ++attempts;
        if (ok) {
            if (cancelled(tokenSource)) co_return false;
            std::error_code ec;
            if (fs::exists(partial, ec)) FileUtils::MoveFile(partial, storedPath, true);
        }
    }
}

engine::Task<bool> ResPackageManager::UnpackStored(std::string packageName, std::string storedPath,
                                                   uint64_t size, bool isPatch,
                                                   std::shared_ptr<std::stop_source> tokenSource,
                                                   std::function<void(float)> onUnpackProgress) {
    const std::string kind = isPatch ? "patch" : "package";
    if (!EnsureEnoughDiskSpaceForUnzip(storedPath, size, kMinFreeMbForUnzip)) {
        auto prompt = ShowDiskSpaceInsufficientPrompt();
        co_await prompt;
        co_return false;
    }
    auto ended = std::make_shared<bool>(false);
    if (cancelled(tokenSource)) co_return false;
    std::exception_ptr failure;
    try {
        auto unpack = ZipUtil::UnCompress(
            storedPath, Utility::GameDataPath(),
            [ended, onUnpackProgress](float p) {
                if (!*ended) onUnpackProgress(p);
            },
            false, true, tokenSource->get_token());
        co_await unpack;
    } catch (...) {
        failure = std::current_exception();
    }
    co_await engine::switchToMainThread();
    *ended = true;
    if (!failure) co_return true;

    const std::string where = " pkg=" + packageName + " file=" + storedPath;
    const bool diskFull = IsDiskFullException(failure);
    if (diskFull || !IsCanceled(failure, tokenSource)) {
        DIDid::Exception(failure);
        DIDid::Error("UnCompress " + kind + " failed, skip LocalVersion." + where);
        if (diskFull || !EnsureEnoughDiskSpaceForUnzip(storedPath, 0, kMinFreeMbForUnzip)) {
            auto prompt = ShowDiskSpaceInsufficientPrompt();
            co_await prompt;
        }
    } else {
        DIDid::Warning("UnCompress " + kind + " canceled, skip LocalVersion." + where);
    }
    co_return false;
}

// --- the two operations ----------------------------------------------------------------------------

engine::Task<bool> ResPackageManager::DownloadPachesAsync(std::string packageName,
                                                          StartCallback onStartDownload,
                                                          ProgressCallback onProgress, bool isQuiet,
                                                          int limitSpeed, bool /*lowUnzip*/,
                                                          std::shared_ptr<std::stop_source> tokenSource) {
    std::exception_ptr failure;
    try {
        const PackageInfo* record = mPackageDic.find(packageName);
        if (!record || !record->Patches) co_return false;
        // Patches already applied by an earlier request that stopped part-way are neither fetched
        // nor applied again.
        std::vector<PatchInfo> chain;
        for (const auto& patch : *record->Patches)
            if (installedVersion(*record) < Version(patch.version)) chain.push_back(patch);
        const std::string folder = updateFolder();
        std::vector<std::string> names, paths, urls;
        for (const auto& patch : chain) {
            names.push_back(PatchFileName(packageName, patch));
            urls.push_back(PatchUrl(patch));
            if (names.back().empty() || urls.back().empty()) {
                DIDid::Error("Refused the patch name " + patch.name + " of package " + packageName);
                co_return false;
            }
            paths.push_back(folder + "/" + names.back());
        }
        const int n = static_cast<int>(chain.size());
        if (n == 0) {
            // Every patch of the chain was applied by an earlier request.
            invokeCallback(onProgress, 1.f);
            co_return true;
        }

        invokeCallback(onStartDownload);
        std::vector<std::string> keep;
        for (std::size_t i = 0; i < chain.size(); ++i) {
            keep.push_back(names[i]);
            keep.push_back(names[i] + ".dl");
            const int at = static_cast<int>(i);
            auto fetch = FetchFile(paths[i], urls[i], chain[i].crc, chain[i].size, isQuiet, limitSpeed,
                                   tokenSource, [onProgress, at, n](float q) {
                                       invokeCallback(onProgress, PackageProgress::PatchDownload(at, n, q));
                                   });
            if (!co_await fetch) co_return false;
        }
        CleanOverduePackage(folder, packageName, keep);
        if (cancelled(tokenSource)) co_return false;
        if (isQuiet) {
            invokeCallback(onProgress, 1.f);
            co_return true;
        }
        for (std::size_t i = 0; i < chain.size(); ++i) {
            const int at = static_cast<int>(i);
            auto unpack = UnpackStored(packageName, paths[i], chain[i].size, true, tokenSource,
                                       [onProgress, at, n](float p) {
                                           invokeCallback(onProgress, PackageProgress::PatchUnpack(at, n, p));
                                       });
            if (!co_await unpack) co_return false;
            PackageInfo* p = mPackageDic.find(packageName);
            if (!p) co_return false;
            const Version reached(chain[i].version);
            // The saved version never moves backwards.
            if (installedVersion(*p) < reached) p->LocalVersion = std::make_shared<const Version>(reached);
            DIDid::Log("Update LocalVersion after unzip ok " + paths[i] + " " +
                       installedVersion(*p).ToString());
            auto save = SaveVersionInfo();
            co_await save;
            invokeCallback(onProgress, PackageProgress::PatchSaved(static_cast<int>(i), n));
        }
        co_return !cancelled(tokenSource);
    } catch (...) {
        failure = std::current_exception();
    }
    auto report = ReportOperationFailure(failure, tokenSource, "");
    co_await report;
    co_return false;
}

engine::Task<bool> ResPackageManager::XZPackageAsync(std::string packageName, StartCallback onStartDownload,
                                                     ProgressCallback onProgress, bool isQuiet,
                                                     int limitSpeed, bool /*lowUnzip*/,
                                                     std::shared_ptr<std::stop_source> tokenSource) {
    std::exception_ptr failure;
    try {
        const PackageInfo* record = mPackageDic.find(packageName);
        if (!record) co_return false;
        const std::string name = FullArchiveFileName(*record);
        const std::string url = FullArchiveUrl(*record);
        if (name.empty() || url.empty()) {
            DIDid::Error("Refused the package name " + packageName);
            co_return false;
        }
        const std::string folder = updateFolder();
        const std::string stored = folder + "/" + name;
        const uint32_t crc = record->Crc;
        const uint64_t size = record->Size;
        CleanOverduePackage(folder, packageName, {name, name + ".dl"});
        invokeCallback(onStartDownload);
        auto fetch = FetchFile(
            stored, url, crc, size, isQuiet, limitSpeed, tokenSource,
            [onProgress](float q) { invokeCallback(onProgress, PackageProgress::FullDownload(q)); });
        const bool fetched = co_await fetch;
        if (!fetched || cancelled(tokenSource)) co_return false;
        invokeCallback(onProgress, isQuiet ? 1.f : 0.8f);
        DIDid::Log("DownloadPackage Finish");
        if (isQuiet) co_return !cancelled(tokenSource);

        auto unpack = UnpackStored(packageName, stored, size, false, tokenSource, [onProgress](float p) {
            invokeCallback(onProgress, PackageProgress::FullUnpack(p));
        });
        if (!co_await unpack) co_return false;
        PackageInfo* p = mPackageDic.find(packageName);
        if (!p || !p->ServerVersion) co_return false;
        if (installedVersion(*p) < *p->ServerVersion) p->LocalVersion = p->ServerVersion;
        DIDid::Log("Update LocalVersion after unzip ok " + stored + " " + installedVersion(*p).ToString());
        auto save = SaveVersionInfo();
        co_await save;
        invokeCallback(onProgress, 1.f);
        co_return !cancelled(tokenSource);
    } catch (...) {
        failure = std::current_exception();
    }
    auto report = ReportOperationFailure(failure, tokenSource, "XZPackage canceled. pkg=" + packageName);
    co_await report;
    co_return false;
}

engine::Task<> ResPackageManager::ReportOperationFailure(std::exception_ptr failure,
                                                         std::shared_ptr<std::stop_source> tokenSource,
                                                         std::string cancelWarning) {
    const bool diskFull = IsDiskFullException(failure);
    if (diskFull || !IsCanceled(failure, tokenSource)) {
        DIDid::Exception(failure);
        if (diskFull) {
            auto prompt = ShowDiskSpaceInsufficientPrompt();
            co_await prompt;
        }
    } else if (!cancelWarning.empty()) {
        DIDid::Warning(cancelWarning);
    }
}

// --- requests from scripts -------------------------------------------------------------------------

void ResPackageManager::GXPackage(const std::string& packageName, CompletedCallback onCompleted,
                                  StartCallback onStartDownload, ProgressCallback onProgress, bool isQuiet,
                                  int limitSpeed, bool lowUnzip) {
    auto start = [this, packageName, onCompleted, onStartDownload, onProgress, isQuiet, limitSpeed,
                  lowUnzip] {
        const PackageInfo* record = mPackageDic.find(packageName);
        if (!record || !record->Patches) {
            XZPackage(packageName, onCompleted, onStartDownload, onProgress, isQuiet, limitSpeed, lowUnzip);
            return;
        }
        BeginUpdate(packageName, onCompleted, onStartDownload, onProgress, isQuiet, limitSpeed, lowUnzip,
                    &ResPackageManager::DownloadPachesAsync);
    };
    Request(packageName, onCompleted, onProgress, std::move(start), kRestartWaitFrames);
}

void ResPackageManager::XZPackage(const std::string& packageName, CompletedCallback onCompleted,
                                  StartCallback onStartDownload, ProgressCallback onProgress, bool isQuiet,
                                  int limitSpeed, bool lowUnzip) {
    auto start = [this, packageName, onCompleted, onStartDownload, onProgress, isQuiet, limitSpeed,
                  lowUnzip] {
        BeginUpdate(packageName, onCompleted, onStartDownload, onProgress, isQuiet, limitSpeed, lowUnzip,
                    &ResPackageManager::XZPackageAsync);
    };
    Request(packageName, onCompleted, onProgress, std::move(start), 0);
}

void ResPackageManager::Request(const std::string& packageName, const CompletedCallback& onCompleted,
                                const ProgressCallback& onProgress, std::function<void()> start,
                                int restartWaitFrames) {
    if (!PackageHasUpdate(packageName)) {
        invokeCallback(onProgress, 1.f);
        invokeCallback(onCompleted, true);
        return;
    }
    if (_updatingModule && _updatingModule->task.valid()) {
        RestartAfterInFlight(std::move(start), restartWaitFrames);
        return;
    }
    start();
}

void ResPackageManager::StopUpdate(bool isQuiet) {
    if (_updatingModule && _updatingModule->cancelToken) _updatingModule->cancelToken->request_stop();
    _updatingModule.reset();
    XZManager::Instance().StopAsyncXZ(isQuiet);
    ZipUtil::Stop();
}

void ResPackageManager::BeginUpdate(const std::string& packageName, CompletedCallback onCompleted,
                                    StartCallback onStartDownload, ProgressCallback onProgress, bool isQuiet,
                                    int limitSpeed, bool lowUnzip, Starter starter) {
    auto source = std::make_shared<std::stop_source>();
    auto work = (this->*starter)(packageName, std::move(onStartDownload), std::move(onProgress), isQuiet,
                                 limitSpeed, lowUnzip, source);
    auto whole = CompleteUpdate(work, packageName, isQuiet, source, std::move(onCompleted));
    // An update that ended within the call has already reported; it is no longer in flight.
    if (!whole.isCompleted()) _updatingModule = UpdatingModule{packageName, whole, source};
}

void ResPackageManager::RestartAfterInFlight(std::function<void()> restart, int waitFrames) {
    XZManager::Instance().StopAsyncXZ(true);
    XZManager::Instance().StopAsyncXZ(false);
    if (_updatingModule->cancelToken) _updatingModule->cancelToken->request_stop();
    ZipUtil::Stop();
    auto waiter = [](engine::Task<bool> inFlight, std::function<void()> then, int frames) -> engine::Task<> {
        try {
            co_await inFlight;
        } catch (...) {
        }
        co_await engine::switchToMainThread();
        if (frames > 0) co_await engine::delayFrames(frames);
        try {
            then();
        } catch (...) {
            DIDid::Exception(std::current_exception());
        }
    };
    waiter(_updatingModule->task, std::move(restart), waitFrames).forget();
}

engine::Task<bool> ResPackageManager::CompleteUpdate(engine::Task<bool> work, std::string packageName,
                                                     bool isQuiet,
                                                     std::shared_ptr<std::stop_source> tokenSource,
                                                     CompletedCallback onCompleted) {
    bool outcome = false;
    try {
        outcome = co_await work;
    } catch (...) {
        DIDid::Exception(std::current_exception());
    }
    co_await engine::switchToMainThread();
    if (_updatingModule && _updatingModule->cancelToken == tokenSource) _updatingModule.reset();
    const PackageInfo* record = mPackageDic.find(packageName);
    auto& loadAudio = ResourceManager::services().LoadCRIPackage;
    if (outcome && !isQuiet && record && !record->IsLocal && loadAudio) {
        engine::Debug::Log("Package updated, loading its audio: " + packageName);
        try {
            loadAudio(packageName, [onCompleted] { invokeCallback(onCompleted, true); });
        } catch (...) {
            engine::Debug::LogError("Loading the audio of package " + packageName +
                                    " failed: " + engine::describeException(std::current_exception()));
            invokeCallback(onCompleted, true);
        }
    } else {
        invokeCallback(onCompleted, outcome);
    }
    co_return outcome;
}

}  // namespace ROZazuvi
