/*
 * Builds package versions on disk, serves them over local HTTP and records what a package request
 * reports back. A test can write folders with folderOf, turn them into server files with build,
 * publish these with serve and put the client's side into the table with record. PackageFixture
 * takes its server, scratch folder and frame pump from DownloadFixture, while Request supplies the
 * callbacks. The managers and several hooks are shared by the whole process, so the fixture renews
 * or clears them around each test.
 */
#pragma once
// A local package server laid out by the package tool, a download client, and the package table of
// the updater, for the tests of package downloads and the script operations.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/core/helpers/Utility.h"
#include "client/resources/ResourceManager.h"
#include "client/update/DADav.h"
#include "client/update/PackageInfo.h"
#include "client/update/ResPackageManager.h"
#include "client/update/XZManager.h"
#include "tests/update/ArchiveFixture.h"
#include "tests/update/DownloadFixture.h"

namespace ROZazuvi::dltest {

namespace fs = std::filesystem;

// What one package request's callbacks received, in order.
struct Request {
    // Grows in step with frames through note(), so events[i] happened in frame frames[i].
    std::vector<std::string> events;  // "start", "done true" / "done false"
    std::vector<float> progress;
    std::vector<long long> frames;  // the frame of each event
    // The callbacks capture this, so the Request must stay at its address and outlive whatever
    // still holds them.
    ResPackageManager::CompletedCallback onCompleted() {
        return [this](bool ok) { note(std::string("done ") + (ok ? "true" : "false")); };
    }
    ResPackageManager::StartCallback onStart() {
        return [this] { note("start"); };
    }
    ResPackageManager::ProgressCallback onProgress() {
        return [this](float p) {
            // Stored before observe runs, so the observer finds the new value at progress.back().
            progress.push_back(p);
            if (observe) observe();
        };
    }
    std::function<void()> observe;  // runs with every progress value
    // Only the last event counts: "start", "done false" gives true, and a further "start" makes it
    // false again.
    bool done() const { return !events.empty() && events.back().rfind("done", 0) == 0; }
    void note(std::string e) {
        events.push_back(std::move(e));
        frames.push_back(engine::AsyncLoop::now().frame);
    }
};

class PackageFixture : public DownloadFixture {
protected:
    PackageFixture() {
        // Both singletons go before Init, so no state of an earlier test is carried over. The
        // platform is set on the new instance and would be lost if it came before the destroy.
        XZManager::DestroyInstance();
        ResPackageManager::DestroyInstance();
        XZManager::Instance().Init();
        DADav::PAK_K.clear();
        manager().platform = "android";
    }
    ~PackageFixture() override {
        // Stopping and then ticking gives work in flight some frames to wind down while the hooks,
        // the managers and the server still exist.
        manager().StopUpdate();
        tick(20);
        ZipUtil::EntryObserver = nullptr;
        ResourceManager::services().LoadCRIPackage = {};
        ResPackageManager::FreeSpaceProbe = {};
        XZManager::DestroyInstance();
        ResPackageManager::DestroyInstance();
        DADav::PAK_K.clear();
    }

    ResPackageManager& manager() { return ResPackageManager::Instance(); }
    // Serves every file the tool wrote below the server root, and points the client at it.
    void serve() {
        for (auto& e : fs::recursive_directory_iterator(serverRoot.path))
            if (e.is_regular_file())
                server->addFile("/" + fs::relative(e.path(), serverRoot.path).generic_string(),
                                fishtest::readFile(e.path()));
        // A test may build another version and call serve again: the files are added anew, but the
        // server is started once only.
        if (!started) server->start();
        started = true;
        DADav::MAIN_URL = server->url("");
    }
    // A package folder with these files.
    std::string folderOf(const std::string& name,
                         const std::vector<std::pair<std::string, std::string>>& files) {
        const std::string f = dir.str("src/" + name);
        // Emptied first, so a second call with the same name leaves no file of the earlier version
        // behind.
        fs::remove_all(f);
        fs::create_directories(f);
        for (auto& [rel, bytes] : files) fishtest::writeFile(fs::path(f) / rel, bytes);
        return f;
    }
    fishpack::BuiltUpdate build(const std::string& package, const std::string& version,
                                const std::string& newFolder, const std::string& from = "",
                                const std::string& oldFolder = "", const std::string& key = "") {
        // With the defaults, fromVersion, oldFolder and key stay empty. The output lands below
        // serverRoot, and the client can fetch it only after serve().
        fishpack::PackageUpdate u;
        u.package = package;
        u.version = version;
        u.newFolder = newFolder;
        u.fromVersion = from;
        u.oldFolder = oldFolder;
        u.key.assign(key.begin(), key.end());
        return fishpack::buildPackageUpdate(u, serverRoot.path);
    }
    PackageInfo& record(const std::string& name, const std::string& local,
                        std::optional<std::string> server = {}, bool isLocal = true) {
        PackageInfo info;
        info.Name = name;
        info.LocalVersion = std::make_shared<const Version>(Version(local));
        info.IsLocal = isLocal;
        // The parameter hides the fixture's server member here. Without a value, ServerVersion
        // stays unset.
        if (server) info.ServerVersion = std::make_shared<const Version>(Version(*server));
        return manager().mPackageDic.set(name, std::move(info));
    }
    std::string data(const std::string& rel) const { return Utility::GameDataPath() + rel; }
    std::string updateFolder() const { return Utility::GameDataPath() + DADav::UPDATE_NEW_RES_FOLDER; }
    std::string savedTable() const { return fishtest::readFile(data("version.json")); }
    int gets(const std::string& urlPath) const {
        int n = 0;
        // The path must match exactly, and requests with another method are not counted.
        for (auto& r : server->requests())
            if (r.path == urlPath && r.method == "GET") ++n;
        return n;
    }
    // Records each new installed version of the package as the request's progress reports it.
    std::function<void()> versionsOf(const std::string& package, std::vector<std::string>& seen) {
        // Fits Request::observe. The list is held by reference and must outlive the callback. Only
        // neighbouring repeats are dropped: 1.0, 1.0, 1.1, 1.0 is kept as 1.0, 1.1, 1.0. A missing
        // package or version counts as an empty text.
        return [this, package, &seen] {
            const PackageInfo* p = manager().mPackageDic.find(package);
            std::string v = p && p->LocalVersion ? p->LocalVersion->ToString() : "";
            if (seen.empty() || seen.back() != v) seen.push_back(v);
        };
    }

    fishtest::ScratchDir serverRoot{"pkgserver"};
    bool started = false;
};

}  // namespace ROZazuvi::dltest
