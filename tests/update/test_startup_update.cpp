// The start-up update of the application's own packages: one package by its patch chain, one by its
// full archive, with the loading screen's progress and prompts and the analytics of the run; the
// server check that fetches a new version answer when the package list cannot be read.
#include <variant>

#include "client/core/app/EventManager.h"
#include "client/core/app/StartPanel.h"
#include "client/core/data/StringMap.h"
#include "client/update/ServerVersionManager.h"
#include "engine/net/Certificates.h"
#include "tests/support/VersionServer.h"
#include "tests/update/LoadingRecorder.h"
#include "tests/update/PackageFixture.h"

namespace ROZazuvi::dltest {
namespace {

class StartupUpdateTest : public PackageFixture {
protected:
    StartupUpdateTest() {
        // The texts are written before the string table's instance is dropped, so that the next
        // use loads this file instead of keeping entries read earlier.
        fishtest::writeFile(fs::path(Utility::GameDataPath()) / "Config/GlobalText.txt",
                            "NO_NETWORK=no network\nUPDATE_CHECKING_TIPS=checking\n"
                            "UPDATE_DOWNLOADING_TIPS=downloading {0} of {1:F4} MB\n");
        StringMapManager::DestroyInstance();
        auto& services = ClientServices::current();
        services.GetCPS = [] { return std::string("64280"); };
        updatetest::recordAnalytics(rows);
        updatetest::recordPausesAndPrompts(this, events);
        auto& bus = EventManager::Instance();
        // The handlers record in the order in which the events fire. Resets share one list with
        // the pauses and prompts, so a test can compare the whole sequence at once; progress
        // values are kept apart because their number varies.
        bus.AddEvent(RIDizadAdiv::LOADING_PROGRASS_RESET,
                     EventHandler<>::Of(this, "reset", [this] { events.push_back("reset"); }));
        bus.AddEvent(RIDizadAdiv::LOADING_UPDATE_PROCESS,
                     EventHandler<float, bool, bool>::Of(this, "progress", [this](float p, bool e, bool d) {
                         EXPECT_FALSE(e);
                         EXPECT_TRUE(d);
                         progress.push_back(p);
                     }));
        // The application root made a bare panel when it woke; the loading screen takes its place.
        StartPanel::ReleaseInstance();
        panel = StartPanel::Build();
        EXPECT_EQ(StartPanel::Instance(), panel);
    }
    ~StartupUpdateTest() override {
        // The handlers on the bus point at this fixture and its vectors. This body runs before the
        // members are destroyed, so no handler is left behind that points at a dead object.
        EventManager::DestroyInstance();
        StringMapManager::DestroyInstance();
        ServerVersionManager::DestroyInstance();
    }
    // MainRes 1.0.0.0 -> 1.0.0.1 by a patch, Fish 1.0.0.0 -> 1.0.0.2 by its full archive.
    void twoUpdates() {
        // The two folders differ in a.lua alone. The patch is built from that difference, and
        // b.lua stands for a file that needs no change.
        const auto main0 = folderOf("main0", {{"lua/a.lua", "print(0)"}, {"lua/b.lua", "same"}});
        const auto main1 = folderOf("main1", {{"lua/a.lua", "print(1)"}, {"lua/b.lua", "same"}});
        const auto fish2 = folderOf("fish2", {{"fish/f.txt", std::string(3000, 'f')}});
        mainPatch = build("MainRes", "1.0.0.1", main1, "1.0.0.0", main0);
        fishFull = build("Fish", "1.0.0.2", fish2);
        serve();
        PackageInfo& m = record("MainRes", "1.0.0.0", "1.0.0.1");
        // The chain is filled in by hand with the size and checksum of the built patch, so the
        // update runs without a patches.json having been resolved first.
        m.Patches =
            std::vector<PatchInfo>{{mainPatch.patchEntryName, "1.0.0.1",
                                    static_cast<uint32_t>(mainPatch.patch->size), mainPatch.patch->crc}};
        PackageInfo& f = record("Fish", "1.0.0.0", "1.0.0.2");
        f.Size = static_cast<uint32_t>(fishFull.full.size);
        f.Crc = fishFull.full.crc;
        // Not the application's own: fetched later by the scripts.
        PackageInfo& n = record("New", "0.0.0.0", "1.0.0.0", false);
        n.Size = 10;
        // No server version: nothing to do.
        record("Extra", "1.0.0.0");
    }

    // The panel belongs to StartPanel, which hands it out through Instance(); this pointer is for
    // reading it and must not be deleted.
    StartPanel* panel = nullptr;
    fishpack::BuiltUpdate mainPatch, fishFull;
    std::vector<std::string> events, rows;
    std::vector<float> progress;
};

TEST_F(StartupUpdateTest, UpdatesTheOwnPackagesOneAfterTheOtherWithProgressAndAnalytics) {
    twoUpdates();
    // MainRes counts with its patch and Fish with its full archive, since those are the files
    // fetched. New is not the application's own and must not add its 10 bytes.
    const uint32_t total = static_cast<uint32_t>(mainPatch.patch->size + fishFull.full.size);
    auto t = manager().UpdateLocalPackage();
    ASSERT_TRUE(pumpUntil([&] { return t.isCompleted(); }));
    EXPECT_TRUE(t.result());
    EXPECT_EQ(fishtest::readFile(data("lua/a.lua")), "print(1)");
    EXPECT_EQ(fishtest::readFile(data("fish/f.txt")), std::string(3000, 'f'));
    // Each updated package now shows its server version, while New and Extra keep theirs.
    EXPECT_EQ(manager().GetResVersion(), "MainRes:1.0.0.1,Fish:1.0.0.2,New:0.0.0.0,Extra:1.0.0.0");
    EXPECT_EQ(panel->DownloadSize, static_cast<int>(total));

    char mb[32];
    // Mirrors the {1:F4} of the prompt text: the total in units of 1048576 bytes, with four
    // decimals. Both prompts show this same total rather than the size of the package at hand.
    std::snprintf(mb, sizeof mb, "%.4f", total / 1048576.0);
    EXPECT_EQ(events, (std::vector<std::string>{"reset", "pause true",
                                                "prompt downloading 1.0.0.1 of " + std::string(mb) + " MB",
                                                "prompt downloading 1.0.0.2 of " + std::string(mb) + " MB"}));
    // The first package's progress runs up to 50, the second's from 50 to 100.
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GE(progress.front(), 0.f);
    EXPECT_FLOAT_EQ(progress.back(), 100.f);
    // The scale is split by the number of packages, not by bytes: with two, each gets 100 / 2.
    // Hitting 50 exactly shows that the first one reports its end before the second begins.
    EXPECT_TRUE(std::find(progress.begin(), progress.end(), 50.f) != progress.end());
    const auto firstOfSecond =
        std::find_if(progress.begin(), progress.end(), [](float p) { return p > 50.f; });
    EXPECT_TRUE(std::all_of(progress.begin(), firstOfSecond, [](float p) { return p <= 50.f; }));

    const std::string download = "hot_fix sub_event_name=lb_source_update step_name=download url=";
    // The package name is optional, so a missing one is expected as an empty value with the key
    // still present. The 64280 comes from the GetCPS service set in the constructor.
    const std::string tail = " channel_id=" + DADav::CHANNEL +
                             " package_id=" + ServerVersionManager::GetPackageName().value_or("") +
                             " sub_package_id=64280";
    EXPECT_EQ(rows,
              (std::vector<std::string>{"hot_fix sub_event_name=lb_source_update step_name=start",
                                        download + "MainRes.1.0.0.1" + tail, download + "Fish.1.0.0.2" + tail,
                                        "hot_fix sub_event_name=lb_source_update step_name=end result=1"}));
    // Nothing is left to update: the next run yields true at once and sends nothing.
    rows.clear();
    events.clear();
    auto again = manager().UpdateLocalPackage();
    // Completed without a single frame being pumped: with nothing outdated the task returns before
    // its first wait.
    ASSERT_TRUE(again.isCompleted());
    EXPECT_TRUE(again.result());
    EXPECT_TRUE(rows.empty());
    EXPECT_TRUE(events.empty());
}

TEST_F(StartupUpdateTest, AFailedPackageEndsTheRunAndTheRetryTakesOnlyWhatIsStillOutdated) {
    twoUpdates();
    const std::string fishUrl = "/" + fishFull.full.path;
    // Only Fish's full archive fails. MainRes comes first and is already updated by then.
    server->setFault(fishUrl, {.status = 500});
    auto t = manager().UpdateLocalPackage();
    ASSERT_TRUE(pumpUntil([&] { return t.isCompleted(); }));
    EXPECT_FALSE(t.result());
    EXPECT_EQ(rows.back(), "hot_fix sub_event_name=lb_source_update step_name=end result=0");
    // Versions move on one package at a time, so MainRes keeps its new version although the run as
    // a whole failed. This is what lets the retry skip it.
    EXPECT_EQ(manager().GetResVersion(), "MainRes:1.0.0.1,Fish:1.0.0.0,New:0.0.0.0,Extra:1.0.0.0");

    // The start-up loop: the connect-fail dialog, then the update again, now of Fish alone.
    server->clearFaults();
    rows.clear();
    auto loop = manager().BeginUpdateLocalPackage();
    // The wait also ends when a dialog opens, so a failed retry shows at once in the next check
    // instead of running into the timeout. With the fault cleared, the loop has to finish without
    // one.
    ASSERT_TRUE(pumpUntil([&] { return loop.isCompleted() || panel->IsOnDialog(); }));
    EXPECT_TRUE(loop.isCompleted());
    EXPECT_EQ(manager().GetResVersion(), "MainRes:1.0.0.1,Fish:1.0.0.2,New:0.0.0.0,Extra:1.0.0.0");
    // The start row, one download and the end row. A second download row would mean that MainRes
    // had been fetched again.
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[1].find("url=Fish.1.0.0.2"), std::string::npos) << rows[1];
}

TEST_F(StartupUpdateTest, AnUnreadablePackageListIsFetchedAgainAfterTheDialog) {
    fishtest::TestCertificates ca;
    auto versions = fishtest::VersionServer::https(ca.issue("IP:127.0.0.1"));
    versions->answers.versionList = R"({"Fish":{"version":"1.0.0.2","size":7,"crc":8}})";
    versions->start();
    // The test server's certificate comes from an authority made for this test, so the client has
    // to be told to trust it before the first request.
    engine::net::TrustSettings::setExtraCaFile(ca.writeCaFile(dir.path / "ca.pem"));
    UpdateHosts hosts;
    hosts.versionHost = versions->host();
    DADav::Configure(hosts);
    serve();
    // With nothing installed the package is fetched whole, so the check needs no patches.json from
    // the package server.
    record("Fish", "0.0.0.0");
    // The answer of the start-up query held a list that cannot be read.
    ClientAndResVersionResponse stale;
    // data and versionInfo are both optional, and each has to be created before the next level is
    // filled in.
    stale.data.emplace();
    stale.data->versionInfo.emplace();
    stale.data->versionInfo->versionList = "{\"Fish\":";
    ServerVersionManager::Instance().ClientAndResVersion = stale;

    auto t = manager().BeginCheckVersion();
    ASSERT_TRUE(pumpUntil([&] { return panel->IsOnDialog(); }));
    EXPECT_EQ(panel->UpdateTipsText->text, "no network");
    // The unreadable answer leads to the dialog first; the version server must not be asked until
    // the player has confirmed.
    EXPECT_TRUE(versions->bodies(fishtest::VersionServer::kSourcePath).empty());
    panel->ConfirmButton->Click();
    ASSERT_TRUE(pumpUntil([&] { return t.isCompleted(); }));
    EXPECT_FALSE(t.isFaulted());
    // Exactly one new query: the fresh answer replaces the stale one, and the check then goes
    // through without another round.
    EXPECT_EQ(versions->bodies(fishtest::VersionServer::kSourcePath).size(), 1u);
    const PackageInfo* fish = manager().mPackageDic.find("Fish");
    ASSERT_TRUE(fish->ServerVersion);
    EXPECT_EQ(fish->ServerVersion->ToString(), "1.0.0.2");
    EXPECT_EQ(fish->Size, 7u);
}

}  // namespace
}  // namespace ROZazuvi::dltest
