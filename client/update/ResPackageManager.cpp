/*
 * Gives the update flow its services: saving the package table, fetching texts over HTTP, judging
 * disk space and disk-full errors, clearing what was downloaded, and showing the prompts. The file
 * paths are built by appending names directly to Utility::GameDataPath(), which therefore has to
 * end with a separator. Space that cannot be measured is reported as -1 and does not block
 * unpacking. Save and request failures reach the caller through the returned task.
 */
#include "client/update/ResPackageManager.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <ios>
#include <system_error>

#include "client/core/app/PackageDef.h"
#include "client/core/helpers/Utility.h"
#include "client/core/log/DIDid.h"
#include "client/update/DADav.h"
#include "client/update/UpdateDialogs.h"
#include "engine/device/FileIO.h"
#include "engine/net/WebRequest.h"

namespace ROZazuvi {

namespace fs = std::filesystem;

namespace {

// A request that stops answering must not hold the update flow for ever.
constexpr int kHttpGetStallSeconds = 60;

// Works on its own copy, so lowering the case leaves the caller's text alone. "No space left on
// device" matches through "space"; the other two words catch messages in Chinese.
bool mentionsFullDisk(std::string message) {
    std::transform(message.begin(), message.end(), message.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return message.find("space") != std::string::npos || message.find("磁盘") != std::string::npos ||
           message.find("空间") != std::string::npos;
}

// The platform's codes of a full disk (and of a full quota, which the player meets the same way).
bool fullDiskCode(const std::error_code& ec) {
    // An error number has its errno meaning only in these categories; in another one the same
    // value could stand for something unrelated.
    if (ec.category() != std::generic_category() && ec.category() != std::system_category()) return false;
    return ec.value() == ENOSPC || ec.value() == EDQUOT;
}

}  // namespace

const std::string& ResPackageManager::AppVersion() {
    return PackageDef::AppVersion;
}

engine::Task<> ResPackageManager::SaveVersionInfo() {
    // Written at once on the main thread, so that saves land in the order they were asked for.
    try {
        std::string folder = Utility::GameDataPath();
        fs::create_directories(folder);
        engine::writeFileAtomically(folder + "version.json", SerializePackageDic(mPackageDic));
    } catch (...) {
        // The failure travels inside the task, so the caller meets it in the same place as any
        // other task error and not as a throw from the call itself.
        return engine::Task<>::fromException(std::current_exception());
    }
    return engine::Task<>::completed();
}

// The address is taken by value because the coroutine still needs it for its log lines after it
// has been suspended.
engine::Task<std::string> ResPackageManager::HttpGet(std::string url) {
    auto request = engine::net::WebRequest::Get(url);
    request->replyTimeout = kHttpGetStallSeconds;
    request->stallTimeout = kHttpGetStallSeconds;
    request->SendWebRequest();
    co_await request->completion();
    if (!request->error().empty()) {
        DIDid::Error("HttpGet Error: " + url + " " + request->error());
        throw std::runtime_error(request->error());
    }
    // A request without a transport error can still carry an error page. Only 200 is accepted, so
    // an empty 204 or a partial 206 throws as well.
    if (request->responseCode() != 200) {
        DIDid::Error("HttpGet Error: " + url + " " + std::to_string(request->responseCode()) + " " +
                     request->error());
        throw std::runtime_error(std::to_string(request->responseCode()) + request->error());
    }
    co_return request->text();
}

// Returns -1 whenever the space cannot be found out, so a caller must test for a negative value
// before comparing.
int64_t ResPackageManager::TryGetAvailableFreeBytes(const std::string& path) {
    if (path.empty()) return -1;
    try {
        // The volume of the folder itself, not of the file-system root: on a phone the data lives
        // on a volume of its own. A folder not made yet is measured by its nearest existing parent.
        fs::path p = fs::absolute(path);
        std::error_code ec;
        while (!p.empty() && !fs::exists(p, ec)) {
            // The root is its own parent; without this stop the loop would never end when even the
            // root does not exist. Otherwise a missing /data/game/new is measured at /data/game,
            // if that exists.
            if (p == p.parent_path()) return -1;
            p = p.parent_path();
        }
        if (p.empty()) return -1;
        auto info = fs::space(p, ec);
        if (ec || info.available == static_cast<uintmax_t>(-1)) return -1;
        // Capped so that a huge volume does not turn negative and read as unknown.
        return static_cast<int64_t>(std::min<uintmax_t>(info.available, INT64_MAX));
    } catch (...) {
        return -1;
    }
}

bool ResPackageManager::EnsureEnoughDiskSpaceForUnzip(const std::string& zipPath, uint64_t packageSize,
                                                      int minFreeMb) {
    const std::string dataPath = Utility::GameDataPath();
    int64_t free = FreeSpaceProbe ? FreeSpaceProbe(dataPath) : TryGetAvailableFreeBytes(dataPath);
    // An unknown amount lets the unpacking go on; a disk that is really full then shows up as a
    // write error.
    if (free < 0) return true;
    // A negative minimum counts as 0. With a minimum of 200 MB, an archive of 300 MB needs 600 MB,
    // and one of 50 MB needs the 200 MB.
    const uint64_t minimum = static_cast<uint64_t>(std::max(0, minFreeMb)) * 1048576ull;
    // Twice the size, held at the top: a size from the server that doubles past 64 bits must not
    // wrap into a small need.
    auto twice = [](uint64_t size) { return size > UINT64_MAX / 2 ? UINT64_MAX : 2 * size; };
    uint64_t need = minimum;
    try {
        // The real size of an archive on disk wins over the announced one, which counts only while
        // there is no such file. With neither, the minimum alone decides.
        if (!zipPath.empty() && fs::exists(zipPath))
            need = std::max(minimum, twice(static_cast<uint64_t>(fs::file_size(zipPath))));
        else if (packageSize != 0)
            need = std::max(minimum, twice(packageSize));
    } catch (...) {
        DIDid::Exception(std::current_exception());
        need = minimum;
    }
    if (static_cast<uint64_t>(free) >= need) return true;
    DIDid::Error("Disk space insufficient: free=" + std::to_string(free) + " need≈" + std::to_string(need));
    return false;
}

bool ResPackageManager::IsDiskFullException(std::exception_ptr e) {
    for (const auto& cause : engine::exceptionChain(e)) {
        try {
            std::rethrow_exception(cause);
        } catch (const std::exception& ex) {
            const std::error_code* code = nullptr;
            // Only stream and file-system errors are judged, by message or by code; the word
            // "space" in some other error proves nothing about the disk. A cause that does not
            // match leaves the loop to try the next one.
            if (auto* io = dynamic_cast<const std::ios_base::failure*>(&ex))
                code = &io->code();
            else if (auto* fsError = dynamic_cast<const fs::filesystem_error*>(&ex))
                code = &fsError->code();
            if (code && (mentionsFullDisk(ex.what()) || fullDiskCode(*code))) return true;
        } catch (...) {
        }
    }
    return false;
}

void ResPackageManager::ClearAllPackages() {
    const std::string root = Utility::GameDataPath();
    const fs::path versionFile = root + "version.json";
    // The saved table goes first: if a later removal throws, no version.json is left that lists
    // packages already half deleted. The table in memory is not touched, so a later
    // SaveVersionInfo writes its records again.
    if (fs::exists(versionFile)) fs::remove(versionFile);
    const fs::path bundles = root + DADav::ASSETBUDLE_ROOT_BUNDLE_NAME;
    if (fs::exists(bundles)) fs::remove_all(bundles);
    const fs::path downloads = root + DADav::UPDATE_NEW_RES_FOLDER;
    if (fs::exists(downloads)) fs::remove_all(downloads);
}

engine::Task<> ResPackageManager::ShowConnectFail() {
    return UpdateDialogs::ShowConnectFail();
}

engine::Task<> ResPackageManager::ShowDiskSpaceInsufficientPrompt() {
    return UpdateDialogs::ShowDiskSpaceInsufficientPrompt();
}

engine::Task<> ResPackageManager::ShowExtractPackagesFailedPrompt(int32_t failedCount) {
    return UpdateDialogs::ShowExtractPackagesFailedPrompt(failedCount);
}

engine::Task<> ResPackageManager::ShowVersionJsonInvalidPrompt() {
    // Nothing is deleted by this method itself; the dialog receives the clearing as a callback. It
    // captures nothing and reaches the manager through Instance(), so it holds no pointer that
    // could go stale.
    return UpdateDialogs::ShowVersionJsonInvalidPrompt([] { Instance().ClearAllPackages(); });
}

}  // namespace ROZazuvi
