// The package manager's part of start-up: the local check with the extraction of the built-in
// packages and the conversion of the older layout, the merge of the server's package list with
// its patch chains, and the update of the application's own packages.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "client/core/app/ClientServices.h"
#include "client/core/app/EventManager.h"
#include "client/core/app/PackageDef.h"
#include "client/core/app/StartPanel.h"
#include "client/core/data/StringMap.h"
#include "client/core/helpers/Utility.h"
#include "client/core/log/DIDid.h"
#include "client/update/DADav.h"
#include "client/update/PackageNames.h"
#include "client/update/ResPackageManager.h"
#include "client/update/ServerVersionManager.h"
#include "client/update/UpdateDialogs.h"
#include "client/update/VersionData.h"
#include "engine/async/Task.h"
#include "engine/device/Application.h"
#include "engine/net/WebRequest.h"
#include "utility/strings/Format.h"

namespace ROZazuvi {

namespace fs = std::filesystem;
using nlohmann::json;
using ordered_json = nlohmann::ordered_json;

namespace {

// Bounds of the local texts read at start-up: far above what they hold, low enough that a damaged
// file cannot take the memory.
constexpr std::uintmax_t kMaxRecordBytes = 1u << 20;
// Applies to version.json, while the smaller limit above applies to the version records of the old
// layout. The value is 67,108,864 bytes, which readLocalFile compares with the size on disk before
// it allocates anything.
constexpr std::uintmax_t kMaxTableBytes = 64u << 20;
// The longest patch chain resolved before the full archive is taken instead.
constexpr std::size_t kMaxPatchChain = 64;

// The package list could not be read: the version query's answer is no use and must be fetched again.
class ServerListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// Set by a server check that failed on its list; read by the retry loop (main thread).
bool gServerListUnreadable = false;

EventManager& bus() {
    return EventManager::Instance();
}

// Sends one analytics record under the event name "hot_fix". ThinkTrack is optional: without it
// the call does nothing, so callers need no test of their own.
void track(const AnalyticsProperties& pairs) {
    if (auto& fn = ClientServices::current().ThinkTrack) fn("hot_fix", pairs);
}

// The whole file, or an exception naming it.
std::string readLocalFile(const fs::path& path, std::uintmax_t limit) {
    // The error_code form turns a missing file into the message below, which names the path,
    // instead of a filesystem exception.
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    if (ec) throw std::runtime_error("cannot read " + path.generic_string() + ": " + ec.message());
    if (size > limit) throw std::runtime_error(path.generic_string() + " is too large");
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    // The read must deliver exactly the size taken above, so a file that shrinks in between is an
    // error and not a short text. An empty file passes and gives an empty string.
    if (!in || !in.read(text.data(), static_cast<std::streamsize>(size)))
        throw std::runtime_error("cannot read " + path.generic_string());
    return text;
}

// Strips blanks from both ends, then a leading byte-order mark, then the blanks behind that mark
// by calling itself. A file holding nothing but a mark and blanks comes back empty, which
// CheckLocalPackage treats as a damaged table.
std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    // A byte-order mark is not content either.
    std::string out = text.substr(first, text.find_last_not_of(blanks) - first + 1);
    if (out.rfind("\xEF\xBB\xBF", 0) == 0) out = trimmed(out.substr(3));
    return out;
}

// The outcome of one file copy, made on a worker.
struct CopyResult {
    // This flag alone tells the outcome. The result field starts as Success even though ok starts
    // as false, so it has a meaning only once a failure path has set it.
    bool ok = false;
    std::string error;
    engine::net::WebRequestResult result = engine::net::WebRequestResult::Success;
};

// Copies one content file to the game data: complete when the target holds as many bytes as the
// source, an empty file included.
CopyResult copyContentFile(const std::string& source, const std::string& target) {
    CopyResult r;
    const std::string local = engine::StreamingAssets::resolve(source);
    std::error_code ec;
    if (local.empty() || !fs::is_regular_file(local, ec)) {
        r.error = "404 Not Found";
        r.result = engine::net::WebRequestResult::ProtocolError;
        return r;
    }
    // Taken before the copy so that it can be compared with the target's size afterwards. The
    // error code is tested together with the stream below.
    const auto length = fs::file_size(local, ec);
    std::ifstream in(local, std::ios::binary);
    if (ec || !in) {
        r.error = "cannot read the source";
        r.result = engine::net::WebRequestResult::ConnectionError;
        return r;
    }
    {
        // The enclosing block closes the target before its size is measured. Without it, bytes
        // still in the stream's buffer would be missing from the count and a good copy would look
        // short.
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        char buffer[64 * 1024];
        // The last read usually comes up short and puts the source in a failed state, yet gcount
        // still holds the tail, so it is written before the loop ends. A file of 100,000 bytes
        // takes two rounds, 65,536 and 34,464 bytes; an empty one takes a single round that writes
        // nothing.
        while (out && in) {
            in.read(buffer, sizeof buffer);
            if (in.gcount() > 0) out.write(buffer, in.gcount());
        }
        // Reaching the end of the source sets its fail state as well, so only bad() is tested
        // here: it marks a real read error.
        if (!out || in.bad()) {
            r.error = "cannot write the target";
            r.result = engine::net::WebRequestResult::DataProcessingError;
            return r;
        }
    }
    // Catches what the stream did not report, such as a last flush that failed while closing. On
    // an error the returned size is meaningless, hence the test of ec first and the 0 in the
    // message.
    const auto written = fs::file_size(target, ec);
    r.ok = !ec && written == length;
    if (!r.ok) {
        r.error =
            "the copy has " + std::to_string(ec ? 0 : written) + " of " + std::to_string(length) + " bytes";
        r.result = engine::net::WebRequestResult::DataProcessingError;
    }
    return r;
}

// Small files are copied on the main thread as they are scheduled: their cost fits in a frame, and
// the check then takes the same frames however busy the machine is. Larger ones go to the workers.
constexpr std::uintmax_t kMainThreadCopyBytes = 256u << 10;
// The limit is inclusive: 262,144 bytes still count as small. A source that does not resolve
// counts as size 0 and one whose size cannot be read counts as large; either way copyContentFile
// is what reports it.
bool smallContentFile(const std::string& source) {
    const std::string local = engine::StreamingAssets::resolve(source);
    std::error_code ec;
    const auto size = local.empty() ? 0 : fs::file_size(local, ec);
    return !ec && size <= kMainThreadCopyBytes;
}

// Versions are held as shared constant objects, so a record changes its version by taking a new
// pointer, not by altering the object that others may hold.
std::shared_ptr<const Version> versionOf(const std::string& text) {
    return std::make_shared<const Version>(text);
}

}  // namespace

// --- Start ------------------------------------------------------------------------------------------

engine::Task<bool> ResPackageManager::Start() {
    // A coroutine cannot co_await inside a catch block, so the exception is kept here and its
    // dialog is awaited after the handlers.
    std::exception_ptr failure;
    try {
        // False means that the check has already shown its own dialog, so the start ends here
        // without a second one. The order of the three steps matters: the first fills mPackageDic,
        // the second adds the server versions to it, and the third compares the two.
        const bool checked = co_await CheckLocalPackage();
        if (!checked) co_return false;
        co_await BeginCheckVersion();
        co_await BeginUpdateLocalPackage();
        co_return true;
    } catch (const engine::OperationCanceledException&) {
        // The application is going, or a dialog closed without its confirm: nothing left to show.
        DIDid::Warning("ResPackageManager.Start stopped: " +
                       engine::describeException(std::current_exception()));
        co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    DIDid::Exception(failure);
    engine::Task<> dialog = ShowStartFailure(failure);
    co_await dialog;
    co_return false;
}

// Not a coroutine: it picks one dialog and returns that dialog's task for Start to await. The
// general dialog also receives a callback that clears the packages.
engine::Task<> ResPackageManager::ShowStartFailure(std::exception_ptr failure) {
    // A full disk damages nothing: the storage dialog, and the files stay for the next start.
    if (IsDiskFullException(failure)) return UpdateDialogs::ShowDiskSpaceInsufficientPrompt();
    // A start that cannot go on says so, rather than leaving the player on the loading screen.
    return UpdateDialogs::ShowStartFailedPrompt(engine::describeException(failure),
                                                [] { Instance().ClearAllPackages(); });
}

// --- the local check -----------------------------------------------------------------------------

engine::Task<bool> ResPackageManager::CheckLocalPackage() {
    const std::string dataPath = Utility::GameDataPath();
    const std::string versionFile = dataPath + "version.json";

    const std::string builtInText = Utility::LoadTextRes("vs");
    if (builtInText.empty()) throw std::runtime_error("the built-in version asset \"vs\" is missing");
    const LocalVersionInfo builtIn = LocalVersionInfo::Parse(builtInText);
    // Kept in the member because ResolvePatches later builds the patch addresses from it.
    platform = builtIn.platform;

    // A successful conversion has already filled mPackageDic, so version.json is not read in that
    // case.
    if (!UpgradeFromOldPackage()) {
        std::error_code ec;
        // No table is the normal state of a first start: with an empty one, each built-in package
        // below is planned for extraction.
        if (!fs::exists(versionFile, ec)) {
            DIDid::Log("new mPackageDic1");
            mPackageDic.clear();
        } else {
            DIDid::Log("new mPackageDic2");
            const std::string text = trimmed(readLocalFile(versionFile, kMaxTableBytes));
            std::optional<PackageDic> table;
            // Stays true unless a table was really parsed, which covers the empty text, the null
            // result and the format error in one place. The prompt is awaited after the handler
            // because co_await is not allowed inside it.
            bool damaged = true;
            if (text.empty()) {
                DIDid::Error("version.json is empty: " + versionFile);
            } else {
                try {
                    table = ParsePackageDic(text);
                    if (!table)
                        DIDid::Error("version.json deserialize returned null: " + versionFile);
                    else
                        damaged = false;
                } catch (const JsonFormatError&) {
                    DIDid::Exception(std::current_exception());
                }
            }
            // The check stops before SaveVersionInfo, so it does not write the emptied table over
            // the damaged file itself.
            if (damaged) {
                mPackageDic.clear();
                co_await ShowVersionJsonInvalidPrompt();
                co_return false;
            }
            mPackageDic = std::move(*table);
        }
    }

    fs::create_directories(dataPath);

    // The packages to copy, and for each the version its record receives once the copy has
    // succeeded. The records keep their old version until then.
    std::vector<std::string> extraction;
    std::map<std::string, Version> targets;
    if (!builtIn.resVersions) {
        DIDid::Error("LocalVersionInfo.resVersions is null (vs asset).");
    } else {
        for (const auto& [name, text] : *builtIn.resVersions) {
            const Version v(text);
            if (PackageInfo* record = mPackageDic.find(name)) {
                // Set even for a package that is already current, because UpdateLocalPackage takes
                // only records with this flag.
                record->IsLocal = true;
                // An equal or newer installed version stays, so a package updated from the server
                // is not overwritten by the older built-in one. With 1.2 built in, a record at 1.2
                // or 1.3 is skipped and one at 1.1 is extracted.
                if (record->LocalVersion && record->LocalVersion->CompareTo(v) >= 0) continue;
            }
            extraction.push_back(name);
            targets[name] = v;
            if (PackageInfo* record = mPackageDic.find(name)) {
                record->IsLocal = true;
            } else {
                PackageInfo info;
                info.Name = name;
                info.IsLocal = true;
                // A default version stands in until the files are there; a failed extraction
                // therefore leaves the record without the built-in version.
                info.LocalVersion = std::make_shared<const Version>();
                mPackageDic.set(name, std::move(info));
            }
        }
    }

    if (!extraction.empty()) {
        // Space is checked before the first copy. The table is saved on this exit too, since it
        // may hold new records or the result of a conversion whose old files are already deleted.
        if (!EnsureEnoughDiskSpaceForUnzip("", 0, 200)) {
            co_await ShowDiskSpaceInsufficientPrompt();
            co_await SaveVersionInfo();
            co_return false;
        }
        const std::set<std::string> copied = co_await ExtractPackages(extraction);
        int32_t failed = 0;
        // A version moves forward only for a package whose files were all copied. An older record
        // that failed keeps its old version, so the comparison above selects it again at the next
        // start.
        for (const auto& name : extraction) {
            if (copied.count(name)) {
                if (PackageInfo* record = mPackageDic.find(name))
                    record->LocalVersion = std::make_shared<const Version>(targets[name]);
            } else {
                DIDid::Error("ExtractPackages failed, skip writing LocalVersion for " + name);
                ++failed;
            }
        }
        // Saved before the dialog so that the packages that did succeed are not extracted again.
        // The second space check, with a smaller figure than the first, decides whether the player
        // is told about the disk or about the failed packages.
        if (failed > 0) {
            co_await SaveVersionInfo();
            if (EnsureEnoughDiskSpaceForUnzip("", 0, 50))
                co_await ShowExtractPackagesFailedPrompt(failed);
            else
                co_await ShowDiskSpaceInsufficientPrompt();
            co_return false;
        }
    }
    co_await SaveVersionInfo();
    co_return true;
}

bool ResPackageManager::UpgradeFromOldPackage() {
    const std::string dataPath = Utility::GameDataPath();
    const fs::path mainRecord = dataPath + DADav::VERSION_SETTINGS_PATH_FULL;
    std::error_code ec;
    // The main record marks the old layout. Without it there is nothing to convert, and the caller
    // goes on to version.json.
    if (!fs::is_regular_file(mainRecord, ec)) return false;

    // One object serves all the records: SetByXml loads each module's text into it further down,
    // so ResVersionStr has to be read before the next module is loaded.
    VersionData record(readLocalFile(mainRecord, kMaxRecordBytes));
    DIDid::Log("new mPackageDic3");
    PackageDic table;
    PackageInfo main;
    main.Name = DADav::APP_MAIN_RES;
    main.LocalVersion = versionOf(record.ResVersionStr());
    table.set(DADav::APP_MAIN_RES, std::move(main));

    const fs::path downloads = dataPath + DADav::UPDATE_NEW_RES_FOLDER;
    if (fs::exists(downloads, ec)) fs::remove_all(downloads);

    const fs::path modules = dataPath + DADav::MODULE_VERSIONS_PATH;
    if (fs::is_directory(modules, ec)) {
        // Directory iteration has no defined order. Collecting and sorting the folders makes the
        // order of the table and of the log the same on each run.
        std::vector<fs::path> folders;
        for (const auto& entry : fs::directory_iterator(modules))
            if (entry.is_directory()) folders.push_back(entry.path());
        std::sort(folders.begin(), folders.end());
        for (const auto& folder : folders) {
            const std::string name = folder.filename().string();
            DIDid::Log("OldPackage " + folder.generic_string());
            std::string text;
            try {
                text = readLocalFile(folder / DADav::UPDATE_VERSION_FILE_NAME, kMaxRecordBytes);
            } catch (const std::exception& e) {
                // As with a duplicate: the repair keeps the old layout, so failing here would fail again
                // at every start. Without its record the package counts as not installed.
                DIDid::Error(std::string("UpgradeFromOldPackage: package ") + name +
                             " is skipped: " + e.what());
                continue;
            }
            DIDid::Log("OldPackage " + text);
            // The main package is already in the table at this point, so a module folder bearing
            // its name ends up here.
            if (table.contains(name)) {
                // The first record stands; failing here would fail again at every start.
                DIDid::Error("UpgradeFromOldPackage: package " + name +
                             " is listed twice, the first record is kept");
                continue;
            }
            record.SetByXml(text);
            PackageInfo info;
            info.Name = name;
            info.LocalVersion = versionOf(record.ResVersionStr());
            table.set(name, std::move(info));
        }
    }
    for (const auto& [name, info] : table)
        DIDid::Log(RAZoro::Orbit::Tools::Strings::Format("UpgradeFromOldPackage {0} {1}", name,
                                                         info.LocalVersion->ToString()));

    // The old records are deleted only after the table is complete. An exception before this line
    // leaves the main record in place, and the conversion starts over at the next start.
    fs::remove(mainRecord);
    if (fs::exists(modules, ec)) fs::remove_all(modules);
    mPackageDic = std::move(table);
    return true;
}

engine::Task<std::set<std::string>> ResPackageManager::ExtractPackages(std::vector<std::string> names) {
    // Names of packages that cannot be completed, gathered both while planning and by the running
    // copies. The result is the requested names minus this set.
    std::set<std::string> failed;
    const std::string contentRoot = Utility::ContentPath();
    const std::string listUrl = contentRoot + DADav::RESOURCE_INFO_FILE_NAME;
    std::string listText;
    if (!engine::StreamingAssets::readAll(listUrl, listText)) {
        DIDid::Error("HttpGet Error: " + listUrl + " 404 Not Found");
        throw std::runtime_error("the file list cannot be read: " + listUrl);
    }
    const std::map<std::string, std::vector<std::string>> files = ParseFileList(listText);

    bus().SendEvent(RIDizadAdiv::LOADING_PROGRASS_RESET);
    bus().SendEvent(RIDizadAdiv::LOADING_UPDATE_PROMPT, StringMapManager::GetString("UPDATE_EXPORTING_TIPS"));

    // Each package's copies, source and target; a path that would leave the game-data folder fails
    // its package before anything of it is copied.
    const fs::path dataRoot = fs::weakly_canonical(fs::absolute(Utility::GameDataPath()));
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> plan;
    int total = 0;
    for (const auto& name : names) {
        // A package without files counts as failed, not as trivially done; otherwise its version
        // would be recorded with nothing copied.
        auto it = files.find(name);
        if (it == files.end() || it->second.empty()) {
            DIDid::Error("ExtractPackages: package " + name + " has no file list in fls");
            failed.insert(name);
            continue;
        }
        auto& copiesOf = plan[name];
        for (const auto& path : it->second) {
            std::string why;
            const fs::path target = PackageNames::ContainedPath(dataRoot, path, why);
            if (target.empty()) {
                DIDid::Error("ExtractPackages: package " + name + " lists a path that is refused (" + why +
                             "): " + path);
                // The paths planned before the refused one stay in the plan, but the copy loop
                // passes over each name in this set, so none of them is copied. They are left out
                // of the total as well.
                failed.insert(name);
                break;
            }
            copiesOf.emplace_back(contentRoot + path, target.string());
        }
        if (!failed.count(name)) total += static_cast<int>(copiesOf.size());
    }
    // The empty result makes the caller count each requested package as failed.
    if (total == 0) {
        DIDid::Error("ExtractPackages: no files to export");
        bus().SendEvent(RIDizadAdiv::LOADING_UPDATE_PROCESS, 100.0f, false, false);
        co_return std::set<std::string>{};
    }

    // Spreads roughly fifty pauses over the work. 1,000 files give a pause after every 20, so 50
    // pauses; 120 files give one after every 2, so 60; with fewer than 50 files there is none.
    const int pauseEvery = total >= 50 ? total / 50 : 0;
    std::vector<engine::Task<>> copies;
    int scheduled = 0;
    for (const auto& name : names) {
        // Names without a plan entry are in the failed set too, so this test must come before
        // plan.at, which would throw for them.
        if (failed.count(name)) continue;
        for (const auto& [source, target] : plan.at(name)) {
            // The lambda has no captures on purpose: the closure is a temporary that is gone while
            // its coroutine may still be suspended. The strings are copied into the coroutine as
            // parameters, and the failed set is a reference that stays valid because the tasks are
            // awaited before this function returns.
            copies.push_back([](std::string pkg, std::string src, std::string dst,
                                std::set<std::string>& failedSet) -> engine::Task<> {
                // Each copy turns its own errors into an entry in the failed set, so one bad file
                // does not stop the others or make the joint wait throw.
                try {
                    fs::create_directories(fs::path(dst).parent_path());
                    CopyResult r;
                    if (smallContentFile(src)) {
                        r = copyContentFile(src, dst);
                    } else {
                        auto work = [src, dst] { return copyContentFile(src, dst); };
                        r = co_await engine::runOnThreadPool(work);
                    }
                    if (!r.ok) {
                        failedSet.insert(pkg);
                        DIDid::Error(RAZoro::Orbit::Tools::Strings::Format(
                            "ExtractPackages download error: pkg={0} src={1} err={2} result={3}", pkg, src,
                            r.error, std::string(engine::net::toString(r.result))));
                    }
                    co_return;
                } catch (...) {
                    failedSet.insert(pkg);
                    DIDid::Exception(std::current_exception());
                }
                // Reached only after the handler, since the normal path returns above. It adds the
                // package and the source, which the logged exception may not name.
                DIDid::Error("ExtractPackages download exception: pkg=" + pkg + " src=" + src);
            }(name, source, target, failed));
            ++scheduled;
            // Gives up the rest of the frame so that the screen can keep moving while many small
            // files are copied on the main thread.
            if (pauseEvery > 0 && scheduled % pauseEvery == 0) {
                if (ExtractPauseObserver) ExtractPauseObserver(scheduled);
                co_await engine::nextFrameAsync();
            }
        }
    }
    // The failed set is complete only after this wait, so the result must not be built any
    // earlier.
    co_await engine::whenAll(std::move(copies));
    // Reports the end of the work, not its success: the bar fills even when packages failed, and
    // the returned set tells which ones are complete.
    bus().SendEvent(RIDizadAdiv::LOADING_UPDATE_PROCESS, 100.0f, false, false);

    std::set<std::string> copied;
    for (const auto& name : names)
        if (!failed.count(name)) copied.insert(name);
    co_return copied;
}

// --- the server check ----------------------------------------------------------------------------

engine::Task<> ResPackageManager::BeginCheckVersion() {
    // Leaves the loop only on a successful check or by an exception. Being offline skips the check
    // and goes straight to the connection dialog, after which the next round tries again.
    while (true) {
        // Cleared in each round so that an unreadable list from an earlier round does not cause
        // another query after a plain network failure.
        gServerListUnreadable = false;
        if (Utility::CheckNetStatus()) {
            const bool checked = co_await CheckServerPackageVersion();
            if (checked) co_return;
        }
        // Copied before the dialog is awaited, since other code may run in the meantime.
        const bool listUnreadable = gServerListUnreadable;
        co_await ShowConnectFail();
        // A list that could not be read never will: ask the version server for a new answer.
        if (listUnreadable && Utility::CheckNetStatus())
            co_await ServerVersionManager::Instance().GetClientAndResVersion();
    }
}

engine::Task<bool> ResPackageManager::CheckServerPackageVersion() {
    bus().SendEvent(RIDizadAdiv::LOADING_PAUSE, true);
    bus().SendEvent(RIDizadAdiv::LOADING_UPDATE_PROMPT, StringMapManager::GetString("UPDATE_CHECKING_TIPS"));
    if (!ServerVersionManager::HasVersionServer()) {
        // A build without a version server has no package list: its own packages are current.
        co_return true;
    }
    std::exception_ptr failure;
    // Declared outside the try block so that chains started before a failure can still be awaited
    // after it.
    std::vector<engine::Task<>> resolving;
    try {
        const auto& answer = ServerVersionManager::Instance().ClientAndResVersion;
        if (!answer || !answer->data || !answer->data->versionInfo)
            throw ServerListError("the version server's answer has no package list");
        // The whole list is read before any record is touched, so an entry that cannot be parsed
        // leaves mPackageDic as it was.
        std::vector<std::pair<std::string, ServerPackageInfo>> list;
        try {
            // The ordered type keeps the server's sequence of packages, where the plain json type
            // would sort the keys. Each value is converted to plain json because that is what
            // FromJson is given.
            const ordered_json doc = ordered_json::parse(answer->data->versionInfo->versionList);
            if (!doc.is_object()) throw JsonFormatError("the package list is not an object");
            for (auto it = doc.begin(); it != doc.end(); ++it) {
                ServerPackageInfo info = ServerPackageInfo::FromJson(json(it.value()));
                (void)Version(info.version);
                // A name becomes part of file names and addresses: one that fails the rule is never
                // stored.
                if (!PackageNames::IsSafeName(it.key())) {
                    DIDid::Error("CheckServerPackageVersion: refused the package name \"" + it.key() +
                                 "\" of the server's package list");
                    continue;
                }
                list.emplace_back(it.key(), std::move(info));
            }
        } catch (const std::exception& e) {
            // Any parsing error becomes a ServerListError, which is how the retry loop learns that
            // it needs a new answer and not just another attempt.
            throw ServerListError(std::string("the server package list cannot be read: ") + e.what());
        }
        for (const auto& [name, info] : list) {
            DIDid::Debug("CheckServerPackageVersion " + name + " " + info.version);
            if (PackageInfo* record = mPackageDic.find(name)) {
                record->ServerVersion = versionOf(info.version);
                const bool installed = record->LocalVersion && record->LocalVersion->IsValid();
                // Size and checksum are taken over only when the local version is behind. Patches
                // are looked up only for an installed package, as a patch needs a version to start
                // from.
                if (!record->LocalVersion || record->LocalVersion->CompareTo(*record->ServerVersion) < 0) {
                    record->Size = info.size;
                    record->Crc = info.crc;
                    if (installed) resolving.push_back(ResolvePatches(name));
                }
            } else {
                PackageInfo added;
                added.Name = name;
                added.LocalVersion = std::make_shared<const Version>();
                added.ServerVersion = versionOf(info.version);
                added.Size = info.size;
                added.Crc = info.crc;
                // A package known only to the server is recorded but not flagged as local, so the
                // start-up update leaves it alone.
                added.IsLocal = false;
                mPackageDic.set(name, std::move(added));
            }
        }
        if (!resolving.empty()) co_await engine::whenAll(std::move(resolving));
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    DIDid::Exception(failure);
    // Chains already running finish before the caller tries again.
    for (auto& t : resolving) co_await t;
    // Rethrown only to sort by type. Errors other than a ServerListError leave the flag false, so
    // the next round works with the same answer.
    try {
        std::rethrow_exception(failure);
    } catch (const ServerListError&) {
        gServerListUnreadable = true;
    } catch (...) {
    }
    co_return false;
}

// Climbs from the local to the server version: each round fetches the patches offered for the
// current version and takes the furthest one that does not pass the server's. From 1 to 5, an
// offer of 2, 3, 6 selects 3, and an offer of 5 for version 3 completes a chain of two. Any
// failure drops the chain, so no half chain is stored. The name is taken by value because the
// coroutine can outlive the caller's loop variable.
engine::Task<> ResPackageManager::ResolvePatches(std::string packageName) {
    std::string serverText;
    try {
        PackageInfo* record = mPackageDic.find(packageName);
        if (!record || !record->ServerVersion) co_return;
        const Version server = *record->ServerVersion;
        serverText = server.ToString();
        Version current = record->LocalVersion ? *record->LocalVersion : Version();
        const uint64_t fullSize = record->Size;
        std::vector<PatchInfo> chain;
        uint64_t chainSize = 0;
        while (current.CompareTo(server) < 0) {
            // A chain longer than any release history, or heavier than the full archive, is worth
            // less than the archive itself.
            if (chain.size() >= kMaxPatchChain)
                throw std::runtime_error("the patch chain passes " + std::to_string(kMaxPatchChain) +
                                         " patches, the full archive is used");
            if (!PackageNames::IsSafeName(platform) || !PackageNames::IsSafeName(packageName))
                throw std::runtime_error("the platform or package name cannot be part of an address");
            const std::string url = DADav::MAIN_URL + "/" + platform + "/" + packageName + "/" +
                                    current.ToString() + "/patches.json";
            const std::string text = co_await HttpGet(url);
            const json doc = json::parse(text, nullptr, false);
            if (doc.is_discarded() || !doc.is_array())
                throw std::runtime_error("patches.json is not a JSON array");
            std::optional<PatchInfo> candidate;
            for (const auto& element : doc) {
                const ServerPackageInfo step = ServerPackageInfo::FromJson(element);
                const Version v(step.version);
                // Stops at the first entry outside the range above current and up to server, so
                // the entries must be in ascending order; an out-of-range one hides those behind
                // it. The last entry accepted before the stop wins.
                if (v.CompareTo(server) > 0 || v.CompareTo(current) <= 0) break;
                const auto name = element.find("name");
                if (name == element.end() || !name->is_string() ||
                    !PackageNames::IsSafeName(name->get<std::string>()))
                    throw std::runtime_error("a patch has no usable \"name\"");
                // The path carries the version the patch starts from, so current must not be
                // advanced until the offer has been read to its end.
                candidate = PatchInfo{packageName + "/" + current.ToString() + "/" + name->get<std::string>(),
                                      step.version, step.size, step.crc};
            }
            // A candidate is newer than current by the range test, so each round either moves
            // forward or ends here; the loop cannot repeat a version.
            if (!candidate) throw std::runtime_error("No patch found " + text);
            current = Version(candidate->version);
            chainSize += candidate->size;
            chain.push_back(std::move(*candidate));
            // A full size of 0 means there is nothing to compare with, and the test is skipped.
            // With an archive of 100 bytes, patches of 60 and 50 add up to 110 and the chain is
            // given up; a sum of exactly 100 is accepted.
            if (fullSize > 0 && chainSize > fullSize)
                throw std::runtime_error("the patch chain (" + std::to_string(chainSize) +
                                         " bytes) is larger than the full archive (" +
                                         std::to_string(fullSize) + " bytes), the full archive is used");
        }
        // The record may have moved while the chain was fetched; write it once, complete.
        if (PackageInfo* now = mPackageDic.find(packageName)) {
            if (!chain.empty()) now->Patches = std::move(chain);
        }
        co_return;
    } catch (const std::exception& e) {
        DIDid::Error("ResolvePatches failed: " + packageName + " " + serverText + " " + e.what());
    } catch (...) {
        DIDid::Error("ResolvePatches failed: " + packageName + " " + serverText);
    }
    // Also clears a chain left from an earlier check, which may not lead to the present server
    // version.
    if (PackageInfo* record = mPackageDic.find(packageName)) record->Patches.reset();
}

// --- the update of the application's own packages ----------------------------------------------

engine::Task<> ResPackageManager::BeginUpdateLocalPackage() {
    // Each round calls UpdateLocalPackage afresh, and that rebuilds its work list from the table,
    // so a retry follows the present state of the records and not the list of the failed round.
    while (true) {
        // GCC 12 miscompiles a co_await inside a condition with && : keep it a statement of its own.
        if (Utility::CheckNetStatus()) {
            const bool updated = co_await UpdateLocalPackage();
            if (updated) co_return;
        }
        co_await ShowConnectFail();
    }
}

engine::Task<bool> ResPackageManager::UpdateLocalPackage() {
    // The names are collected first because the table may change while the packages are being
    // installed, which must not happen during an iteration over it.
    std::vector<std::string> taken;
    uint32_t total = 0;
    for (const auto& [name, info] : mPackageDic) {
        if (!info.IsLocal || !PackageHasUpdate(name)) continue;
        taken.push_back(name);
        total += static_cast<uint32_t>(GetPackageUpdateSize(name));
    }
    // Returns before any event or tracking, so a start with nothing to update shows no progress
    // and reports no update.
    if (taken.empty()) co_return true;

    DIDid::Log("UpdateLocalPackage Start " + std::to_string(total));
    track({{"sub_event_name", "lb_source_update"}, {"step_name", "start"}});
    if (StartPanel* panel = StartPanel::Instance()) panel->DownloadSize = static_cast<int>(total);
    bus().SendEvent(RIDizadAdiv::LOADING_PROGRASS_RESET);
    bus().SendEvent(RIDizadAdiv::LOADING_PAUSE, true);

    const std::size_t n = taken.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::string name = taken[i];
        const PackageInfo* record = mPackageDic.find(name);
        const std::string serverText =
            record && record->ServerVersion ? record->ServerVersion->ToString() : "";
        // The size shown is the total of all the packages, not of this one, converted from bytes:
        // 50,331,648 becomes 48.0.
        const std::string prompt = StringMapManager::GetTextString("UPDATE_DOWNLOADING_TIPS", serverText,
                                                                   static_cast<float>(total) / 1048576.0f);
        DIDid::Log("UpdateLocalPackage " + prompt);
        bus().SendEvent(RIDizadAdiv::LOADING_UPDATE_PROMPT, prompt);
        // Each package gets an equal share of the bar whatever its size. With four packages, the
        // third starts at 0.5, and halfway through it the bar stands at (0.5 + 0.5 / 4) * 100 =
        // 62.5.
        const float startFraction = static_cast<float>(i) / static_cast<float>(n);
        auto& services = ClientServices::current();
        track({{"sub_event_name", "lb_source_update"},
               {"step_name", "download"},
               {"url", name + "." + serverText},
               {"channel_id", DADav::CHANNEL},
               {"package_id", ServerVersionManager::GetPackageName().value_or("")},
               {"sub_package_id", services.GetCPS ? services.GetCPS() : std::string()}});

        // Turns the completion callback into something that can be awaited. The callback and the
        // task below share this state, so it stays alive for as long as either of them needs it.
        auto done = std::make_shared<engine::Task<bool>::State>();
        const float count = static_cast<float>(n);
        GXPackage(
            name,
            [done](bool ok) {
                // The first result stands and later calls are ignored. The value is set before the
                // state is finished, so that whoever waits finds it there.
                if (done->done()) return;
                done->setValue(ok);
                done->finish();
            },
            {},
            [startFraction, count](float p) {
                bus().SendEvent(RIDizadAdiv::LOADING_UPDATE_PROCESS, (startFraction + p / count) * 100.0f,
                                false, true);
            },
            false, 500, false);
        const engine::Task<bool> completion(done);
        const bool ok = co_await completion;
        DIDid::Log("UpdateLocalPackage " + name + " " + (ok ? "True" : "False"));
        // The first failure ends the pass and leaves the remaining packages untried;
        // BeginUpdateLocalPackage then shows the connection dialog and starts another pass.
        if (!ok) {
            track({{"sub_event_name", "lb_source_update"}, {"step_name", "end"}, {"result", "0"}});
            co_return false;
        }
    }
    track({{"sub_event_name", "lb_source_update"}, {"step_name", "end"}, {"result", "1"}});
    co_return true;
}

}  // namespace ROZazuvi
