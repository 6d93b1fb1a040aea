// Package downloads and unpacking against a local package server laid out by the package tool:
// names and addresses, stored-file checks, patch chains and full archives with their progress,
// quiet requests, failures, cancellation and the one update in flight.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/core/app/StartPanel.h"
#include "client/core/log/DIDid.h"
#include "client/update/PackageProgress.h"
#include "client/update/UpdateDialogs.h"
#include "tests/update/PackageFixture.h"

namespace ROZazuvi::dltest {
namespace {

using engine::LogSeverity;

// Bytes that do not compress away, so the archive holding them is large enough to stall part-way.
const std::string kBig = patternBytes(90000, 3);

// Lays out a package server in one of two shapes, a chain of patches for MainRes or a full archive
// for Fish, and enters the matching record in the manager's table. Tests bend the record, the
// stored files or the server's answers afterwards, then watch a Request.
class PackageDownloadTest : public PackageFixture {
protected:
    PackageDownloadTest() {
        // Tests count log lines, so these kinds of message are switched on for each test. The
        // setting is static and outlives the fixture, which is why the destructor puts the default
        // back.
        DIDid::SetType(DIDid::MSG | DIDid::INFO | DIDid::WARNING | DIDid::ERROR | DIDid::EXCEPTION);
    }
    ~PackageDownloadTest() override { DIDid::SetType(DIDid::msDefaultType); }

    // MainRes at 1.0.0.0 and three patches to 1.0.0.3, each changing one file and adding one.
    void layOutChain(const std::string& key = "") {
        // The list carries over from one round to the next: t.txt is rewritten each time and one
        // new file is added, so version 3 holds t.txt as "v3", a.qka unchanged, and new1 to new3.
        std::vector<std::pair<std::string, std::string>> files = {{"Config/t.txt", "v0"},
                                                                  {"RsFls/a.qka", "a0"}};
        std::string old = folderOf("v0", files);
        for (int i = 1; i <= 3; ++i) {
            files[0].second = "v" + std::to_string(i);
            files.push_back({"RsFls/new" + std::to_string(i) + ".qka", std::string(5000 * i, char('a' + i))});
            std::string next = folderOf("v" + std::to_string(i), files);
            auto built = build("MainRes", "1.0.0." + std::to_string(i), next,
                               "1.0.0." + std::to_string(i - 1), old, key);
            // The version in a chain entry is the one reached after applying the patch, and size
            // and CRC are those of the patch archive itself.
            chain.push_back({built.patchEntryName, "1.0.0." + std::to_string(i),
                             static_cast<uint32_t>(built.patch->size), built.patch->crc});
            urls.push_back("/android/" + built.patchEntryName);
            old = next;
        }
        serve();
        auto& r = record("MainRes", "1.0.0.0", "1.0.0.3");
        // The record gets a copy. Tests can change its patches, while chain keeps the true values
        // to compare with or to put back.
        r.Patches = chain;
    }
    // The stored name of chain patch i.
    std::string storedPatch(int i) const {
        // i counts from 0, as in chain and urls: storedPatch(0) is the patch that leads to
        // 1.0.0.1.
        return updateFolder() + "/" + ResPackageManager::PatchFileName("MainRes", chain[i]);
    }
    // Fish at 1.0.0.0 offered as the full archive of 1.0.0.2.
    void layOutFull(const std::string& key = "", bool isLocal = true) {
        auto built = build("Fish", "1.0.0.2",
                           folderOf("fish", {{"Fish/f.txt", "fish"}, {"Fish/big.bin", kBig}}), "", "", key);
        serve();
        // No patches are set here, only size and CRC of the whole archive, so a request for Fish
        // has no chain to follow.
        auto& r = record("Fish", "1.0.0.0", "1.0.0.2", isLocal);
        r.Size = static_cast<uint32_t>(built.full.size);
        r.Crc = built.full.crc;
        fullUrl = "/android/Fish/1.0.0.2/udt.lzp";
    }
    bool run(Request& r) {
        return pumpUntil([&] { return r.done(); });
    }

    std::vector<PatchInfo> chain;
    std::vector<std::string> urls;
    std::string fullUrl;
};

// Only strings are built here and nothing is fetched. A refused name gives an empty string, both
// for the name on disk and for the address.
TEST_F(PackageDownloadTest, NamesAndAddressesOnlyFromSafeNames) {
    DADav::MAIN_URL = "http://127.0.0.1:1";
    PackageInfo full;
    full.Name = "MainRes";
    full.Crc = 1234567;
    full.ServerVersion = std::make_shared<const Version>(Version("1.2.0.3"));
    EXPECT_EQ(manager().FullArchiveFileName(full), ResPackageManager::AppVersion() + "_MainRes_1234567.lzp");
    EXPECT_EQ(manager().FullArchiveUrl(full), "http://127.0.0.1:1/android/MainRes/1.2.0.3/udt.lzp");

    struct Case {
        std::string package, patchName;
        // The two are judged separately. The stored name needs a safe package name and a safe last
        // part of the patch name; the address is built from the patch name alone, so "../x" loses
        // its file name but keeps a valid address.
        std::string file, url;  // empty: refused
    };
    // The stored name is the CRC, the package and the last part of the patch name. In the address
    // a space becomes %20 and a percent sign %25, so "p%2F.lzp" is sent as "p%252F.lzp" and cannot
    // turn into a slash. Backslashes, an empty last part and ".." are refused.
    const std::vector<Case> cases = {
        {"MainRes", "MainRes/1.0.0.0/p_1_0_0_1.lzp", "77_MainRes_p_1_0_0_1.lzp",
         "http://127.0.0.1:1/android/MainRes/1.0.0.0/p_1_0_0_1.lzp"},
        {"Main-Res.2", "Main-Res.2/1.0.0.0/p 1.lzp", "77_Main-Res.2_p 1.lzp",
         "http://127.0.0.1:1/android/Main-Res.2/1.0.0.0/p%201.lzp"},
        {"MainRes", "MainRes/1.0.0.0/p%2F.lzp", "77_MainRes_p%2F.lzp",
         "http://127.0.0.1:1/android/MainRes/1.0.0.0/p%252F.lzp"},
        {"../x", "MainRes/1.0.0.0/p.lzp", "", "http://127.0.0.1:1/android/MainRes/1.0.0.0/p.lzp"},
        {"a/b", "x", "", "http://127.0.0.1:1/android/x"},
        {"..", "x", "", "http://127.0.0.1:1/android/x"},
        {"", "x", "", "http://127.0.0.1:1/android/x"},
        {"MainRes", "MainRes/1.0.0.0/..\\..\\p.lzp", "", ""},
        {"MainRes", "MainRes/../../p.lzp", "77_MainRes_p.lzp", ""},
        {"MainRes", "MainRes/1.0.0.0/", "", ""},
        {"MainRes", "MainRes/1.0.0.0/..", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.package + " " + c.patchName);
        // The fields are name, version, size and CRC, so 77 is the CRC that opens the stored names
        // above.
        PatchInfo patch{c.patchName, "1.0.0.1", 10, 77};
        EXPECT_EQ(ResPackageManager::PatchFileName(c.package, patch), c.file);
        EXPECT_EQ(manager().PatchUrl(patch), c.url);
        PackageInfo p;
        p.Name = c.package;
        p.ServerVersion = full.ServerVersion;
        // The name of a full archive depends on the package and not on the patch. The rows with
        // MainRes and a refused patch name must therefore still give one, and only the four bad
        // package names give none.
        EXPECT_EQ(manager().FullArchiveFileName(p).empty(),
                  c.file.empty() && c.package != "MainRes" && c.package != "Main-Res.2");
    }
    // The platform is a part of the address too, so a bad one makes the whole address empty even
    // though the package name is good.
    manager().platform = "../android";
    EXPECT_EQ(manager().FullArchiveUrl(full), "");
}

// One name begins like the other, which is where a simple prefix match goes wrong:
// "22_Main_Res_p_1_0_0_1.lzp" also reads as a file "Res_p_1_0_0_1.lzp" of Main.
TEST_F(PackageDownloadTest, CleaningAPackageMatchesItsWholeName) {
    record("Main", "1.0.0.0");
    record("Main_Res", "1.0.0.0");
    const std::string root = updateFolder();
    // A file belongs to Main if the name follows the first part, be that a CRC or an app version,
    // and partial files ending in ".dl" count as well. "33_Other_Main_x.lzp" has the name too late
    // and "Main_x.lzp" has no first part, so both stay.
    const std::vector<std::pair<std::string, bool>> files = {
        {"11_Main_p_1_0_0_1.lzp", false},
        {"11_Main_p_1_0_0_1.lzp.dl", false},
        {"1.2.27_Main_5.lzp", false},
        {"22_Main_p_keep.lzp", true},  // in the keep set
        {"22_Main_Res_p_1_0_0_1.lzp", true},
        {"1.2.27_Main_Res_6.lzp.dl", true},
        {"33_Other_Main_x.lzp", true},
        {"Main_x.lzp", true},
        {"unrelated.txt", true},
    };
    for (auto& [name, kept] : files) fishtest::writeFile(fs::path(root) / name, "x");
    ResPackageManager::CleanOverduePackage(root, "Main", {"22_Main_p_keep.lzp"});
    for (auto& [name, kept] : files) EXPECT_EQ(fs::exists(fs::path(root) / name), kept) << name;
    // A folder that does not exist is no error: the call has to return without throwing.
    ResPackageManager::CleanOverduePackage(dir.str("no such folder"), "Main", {});
}

// The check deletes what it turns down. A stored file that exists afterwards has passed, so a
// later step need not wonder about leftovers.
TEST_F(PackageDownloadTest, CheckFileKeepsOnlyAUsableFile) {
    const std::string good = "some package bytes";
    const uint32_t crc = fishpack::crc32(good);
    struct Case {
        std::string name;
        // No value means that the file is not created, which differs from an empty text: that one
        // creates a file of 0 bytes.
        std::optional<std::string> content;
        bool usable;
    };
    // The wrong text is as long as the right one and differs in its last letter, so the size
    // cannot give it away and only the CRC does.
    const std::vector<Case> cases = {
        {"missing", std::nullopt, false},
        {"empty", "", false},
        {"other bytes", "some package bytez", false},
        {"the right bytes", good, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = dir.str("stored.lzp");
        fs::remove(p);
        if (c.content) fishtest::writeFile(p, *c.content);
        auto t = ResPackageManager::CheckFile(p, crc);
        ASSERT_TRUE(pumpUntil([&] { return t.isCompleted(); }));
        EXPECT_EQ(t.result(), c.usable);
        EXPECT_EQ(fs::exists(p), c.usable);
    }
}

// Follows a full archive from the request to the saved table: download under a key, unpacking, the
// new version in memory and on disk, and the deletion of the archive.
TEST_F(PackageDownloadTest, AFullScrambledArchiveIsFetchedUnpackedAndSaved) {
    layOutFull("pak key", /*isLocal*/ false);
    // The same seven characters as the key the archive was built with; unpacking needs the two to
    // agree.
    DADav::PAK_K = {'p', 'a', 'k', ' ', 'k', 'e', 'y'};
    std::vector<std::string> audio;
    ResourceManager::services().LoadCRIPackage = [&](const std::string& p, std::function<void()> loaded) {
        audio.push_back(p);
        loaded();
    };
    Request r;
    manager().XZPackage("Fish", r.onCompleted(), r.onStart(), r.onProgress());
    ASSERT_TRUE(run(r));
    EXPECT_EQ(r.events, (std::vector<std::string>{"start", "done true"}));
    EXPECT_EQ(audio, std::vector<std::string>{"Fish"}) << "a package from the server loads its audio first";
    EXPECT_EQ(fishtest::readFile(data("Fish/f.txt")), "fish");
    EXPECT_EQ(fishtest::readFile(data("Fish/big.bin")), kBig);
    EXPECT_EQ(manager().mPackageDic.find("Fish")->LocalVersion->ToString(), "1.0.0.2");
    EXPECT_NE(
        savedTable().find(R"("Fish":{"Name":"Fish","LocalVersion":{"Major":1,"Minor":0,"Build":0,"Res":2})"),
        std::string::npos)
        << savedTable();
    EXPECT_TRUE(fs::is_empty(updateFolder())) << "the archive is deleted after unpacking";
    EXPECT_EQ(gets(fullUrl), 1);
    // Download 0..0.8, 0.8 when stored, unpacking 0.8..0.998, 1 when saved. How many reports the
    // download and the unpacking give depends on how fast they run against the frames.
    ASSERT_GE(r.progress.size(), 2u);
    EXPECT_TRUE(std::is_sorted(r.progress.begin(), r.progress.end()));
    // Together with the sorted order this only asks that the first report lies between -0.8 and
    // 0.8, since its exact value depends on how far the download was at that frame.
    EXPECT_NEAR(r.progress.front(), 0.f, 0.8f);
    // Searches by exact equality, so the stored archive must be reported as precisely 0.8f. The
    // report splits the list into download and unpacking for the two checks that follow.
    auto stored = std::find(r.progress.begin(), r.progress.end(), 0.8f);
    ASSERT_NE(stored, r.progress.end());
    EXPECT_TRUE(std::all_of(r.progress.begin(), stored, [](float p) { return p <= 0.8f; }));
    EXPECT_TRUE(
        std::all_of(stored, r.progress.end() - 1, [](float p) { return p >= 0.8f && p <= 0.998f + 1e-6f; }));
    EXPECT_EQ(r.progress.back(), 1.f);
}

TEST_F(PackageDownloadTest, AChainFetchesOnlyWhatIsNotStoredAndAppliesEveryPatchInOrder) {
    layOutChain();
    // The first two patches are already stored (a quiet request left them).
    for (int i = 0; i < 2; ++i)
        fishtest::writeFile(storedPatch(i),
                            fishtest::readFile(serverRoot.path / ("android/" + chain[i].name)));
    // A file of this package from an earlier chain goes; one of a package named alike stays.
    fishtest::writeFile(fs::path(updateFolder()) / "99_MainRes_p_old.lzp", "old");
    fishtest::writeFile(fs::path(updateFolder()) / "99_MainRes2_p_old.lzp", "other");
    Request r;
    std::vector<std::string> versions;
    // Collects the versions the package goes through while the request runs, beginning with the
    // one it has at the start. A patch that was skipped or applied twice would show in this list.
    r.observe = versionsOf("MainRes", versions);
    manager().GXPackage("MainRes", r.onCompleted(), r.onStart(), r.onProgress());
    ASSERT_TRUE(run(r));
    EXPECT_EQ(r.events, (std::vector<std::string>{"start", "done true"}));
    // The stored patches passed their check by CRC, so no request for them may reach the server.
    EXPECT_EQ(gets(urls[0]), 0);
    EXPECT_EQ(gets(urls[1]), 0);
    EXPECT_EQ(gets(urls[2]), 1);
    EXPECT_EQ(versions, (std::vector<std::string>{"1.0.0.0", "1.0.0.1", "1.0.0.2", "1.0.0.3"}));
    EXPECT_EQ(fishtest::readFile(data("Config/t.txt")), "v3");
    for (int i = 1; i <= 3; ++i) EXPECT_TRUE(fs::exists(data("RsFls/new" + std::to_string(i) + ".qka")));
    EXPECT_NE(savedTable().find(R"({"Major":1,"Minor":0,"Build":0,"Res":3})"), std::string::npos);
    EXPECT_FALSE(fs::exists(fs::path(updateFolder()) / "99_MainRes_p_old.lzp"));
    EXPECT_TRUE(fs::exists(fs::path(updateFolder()) / "99_MainRes2_p_old.lzp"));
    // Download of the third patch only: (2/3 + q/3) * 0.8; after each patch is saved (i+1)/3*0.2+0.8.
    for (float p : r.progress) EXPECT_LE(p, 1.f);
    // The expected values are about 0.8667, 0.9333 and 1. They are compared with a small tolerance
    // because the division by 3 is not exact in a float.
    for (int i = 0; i < 3; ++i) {
        const float saved = (i + 1) / 3.f * 0.2f + 0.8f;
        EXPECT_NE(std::find_if(r.progress.begin(), r.progress.end(),
                               [&](float p) { return std::abs(p - saved) < 1e-6f; }),
                  r.progress.end())
            << "patch " << i << " saved";
    }
    EXPECT_EQ(r.progress.back(), 1.f);
    EXPECT_TRUE(std::is_sorted(r.progress.begin(), r.progress.end()));
    auto firstUnpack = std::find_if(r.progress.begin(), r.progress.end(), [](float p) { return p >= 0.8f; });
    // The two stored patches count as downloaded from the beginning, so no report before the
    // unpacking may fall below 2/3 * 0.8, about 0.533.
    EXPECT_TRUE(
        std::all_of(r.progress.begin(), firstUnpack, [](float p) { return p >= 2 / 3.f * 0.8f - 1e-6f; }));
}

// The last argument of GXPackage makes the request quiet: it downloads and checks the patches but
// leaves the version and the game files alone. A later ordinary request then finds them in the
// update folder.
TEST_F(PackageDownloadTest, AQuietChainOnlyDownloadsAndALaterRequestOnlyUnpacks) {
    layOutChain("chain key");
    DADav::PAK_K = {'c', 'h', 'a', 'i', 'n', ' ', 'k', 'e', 'y'};
    Request quiet;
    manager().GXPackage("MainRes", quiet.onCompleted(), quiet.onStart(), quiet.onProgress(), true);
    ASSERT_TRUE(run(quiet));
    EXPECT_EQ(quiet.events.back(), "done true");
    // A quiet request also ends at 1, although nothing was unpacked; for its caller the work is
    // complete.
    EXPECT_EQ(quiet.progress.back(), 1.f);
    EXPECT_EQ(manager().mPackageDic.find("MainRes")->LocalVersion->ToString(), "1.0.0.0");
    EXPECT_FALSE(fs::exists(data("Config/t.txt")));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(fs::exists(storedPatch(i)));

    // Taken between the two requests, so that any contact with the server by the second one shows
    // as a difference.
    const int hits = server->hits();
    Request later;
    manager().GXPackage("MainRes", later.onCompleted(), later.onStart(), later.onProgress());
    ASSERT_TRUE(run(later));
    EXPECT_EQ(later.events.back(), "done true");
    EXPECT_EQ(server->hits(), hits) << "nothing downloaded again";
    // With the whole chain stored there is no download part, and the reports begin at 0.8, where
    // unpacking starts.
    EXPECT_TRUE(std::all_of(later.progress.begin(), later.progress.end(), [](float p) { return p >= 0.8f; }));
    EXPECT_EQ(fishtest::readFile(data("Config/t.txt")), "v3");
    EXPECT_EQ(manager().mPackageDic.find("MainRes")->LocalVersion->ToString(), "1.0.0.3");
}

// A download is tried twice, whether the server sends wrong bytes or an error status. After the
// second failure the request ends with false, no archive is left under its final name, and the
// version stays.
TEST_F(PackageDownloadTest, UnusableDownloadsCountAsAttempts) {
    struct Case {
        std::string name;
        fishtest::Fault fault;
    };
    const std::vector<Case> cases = {
        {"wrong bytes", {.wrongBytes = true}},
        {"not found", {.status = 404}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        layOutFull();
        server->setFault(fullUrl, c.fault);
        // The server's count runs on over both cases, so only the difference belongs to this one.
        const int before = gets(fullUrl);
        log.clear();
        Request r;
        manager().XZPackage("Fish", r.onCompleted(), r.onStart(), r.onProgress());
        ASSERT_TRUE(run(r));
        EXPECT_EQ(r.events.back(), "done false");
        EXPECT_EQ(gets(fullUrl) - before, 2);
        // Each check that failed says what was expected and what came.
        const PackageInfo& fish = *manager().mPackageDic.find("Fish");
        // Wrong bytes arrive as a complete file, so each of the two attempts reaches the check and
        // fails there. After a 404 there is no file to check, and the count must be 0.
        EXPECT_EQ(log.count(LogSeverity::Error, "CheckFile failed"), c.fault.wrongBytes ? 2u : 0u);
        if (c.fault.wrongBytes) {
            EXPECT_EQ(log.count(LogSeverity::Error, ": expected crc " + std::to_string(fish.Crc) + ", size " +
                                                        std::to_string(fish.Size) + "; received crc "),
                      2u);
        }
        EXPECT_FALSE(fs::exists(updateFolder() + "/" +
                                manager().FullArchiveFileName(*manager().mPackageDic.find("Fish"))));
        EXPECT_EQ(manager().mPackageDic.find("Fish")->LocalVersion->ToString(), "1.0.0.0");
        server->clearFaults();
    }
}

TEST_F(PackageDownloadTest, AChainThatFailsPartWayResumesAfterTheLastAppliedPatch) {
    layOutChain();
    // The second patch is served as bytes that are no archive, listed with their own CRC and size.
    const std::string broken(4000, 'z');
    server->addFile(urls[1], broken);
    // With the CRC and size of the broken bytes in the record, the download passes its check and
    // the failure comes only at unpacking.
    manager().mPackageDic.find("MainRes")->Patches->at(1).crc = fishpack::crc32(broken);
    manager().mPackageDic.find("MainRes")->Patches->at(1).size = broken.size();
    // The CRC is part of the stored name, so the name has to be built after the record was
    // changed; storedPatch(1) would give the name of the good patch.
    const std::string brokenStored =
        updateFolder() + "/" +
        ResPackageManager::PatchFileName("MainRes", manager().mPackageDic.find("MainRes")->Patches->at(1));
    Request first;
    manager().GXPackage("MainRes", first.onCompleted(), first.onStart(), first.onProgress());
    ASSERT_TRUE(run(first));
    EXPECT_EQ(first.events.back(), "done false");
    EXPECT_EQ(manager().mPackageDic.find("MainRes")->LocalVersion->ToString(), "1.0.0.1");
    EXPECT_EQ(log.count(LogSeverity::Error,
                        "UnCompress patch failed, skip LocalVersion. pkg=MainRes file=" + brokenStored),
              1u);
    EXPECT_TRUE(fs::exists(brokenStored)) << "a patch that failed to unpack stays";

    // The server is mended; the next request neither fetches nor applies the first patch again.
    server->addFile(urls[1], fishtest::readFile(serverRoot.path / ("android/" + chain[1].name)));
    // chain still holds the true CRC and size, so the record matches the mended file again.
    manager().mPackageDic.find("MainRes")->Patches->at(1).crc = chain[1].crc;
    manager().mPackageDic.find("MainRes")->Patches->at(1).size = chain[1].size;
    fs::remove(brokenStored);
    Request second;
    std::vector<std::string> versions;
    second.observe = versionsOf("MainRes", versions);
    manager().GXPackage("MainRes", second.onCompleted(), second.onStart(), second.onProgress());
    ASSERT_TRUE(run(second));
    EXPECT_EQ(second.events.back(), "done true");
    // The count covers both requests: the first patch was fetched once in the failed run and not
    // again.
    EXPECT_EQ(gets(urls[0]), 1);
    EXPECT_EQ(versions, (std::vector<std::string>{"1.0.0.1", "1.0.0.2", "1.0.0.3"}));
    EXPECT_EQ(manager().mPackageDic.find("MainRes")->LocalVersion->ToString(), "1.0.0.3");

    // A chain that is applied through while the server names a later version has nothing to fetch.
    manager().mPackageDic.find("MainRes")->ServerVersion =
        std::make_shared<const Version>(Version("1.0.0.4"));
    const int hits = server->hits();
    Request third;
    manager().GXPackage("MainRes", third.onCompleted(), third.onStart(), third.onProgress());
    ASSERT_TRUE(run(third));
    EXPECT_EQ(third.events.back(), "done true");
    EXPECT_EQ(third.progress, std::vector<float>{1.f});
    EXPECT_EQ(server->hits(), hits);
    EXPECT_EQ(manager().mPackageDic.find("MainRes")->LocalVersion->ToString(), "1.0.0.3");
}

// A disk that fills while the archive downloads is a full disk, not a network failure: the storage
// dialog, and the partial file is deleted. The partial is a link to the device that is always full.
TEST_F(PackageDownloadTest, ADiskThatFillsWhileDownloadingShowsTheStorageDialogAndDeletesThePartial) {
    // The device exists on Linux but not on every system, and without it there is no simple way to
    // make a real write fail for lack of space.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    layOutFull();
    const std::string stored =
        updateFolder() + "/" + manager().FullArchiveFileName(*manager().mPackageDic.find("Fish"));
    fs::create_directories(updateFolder());
    // The download writes to the ".dl" name, so through this link its bytes go to the device,
    // where writing fails with "no space left". The folder has to exist before the link can be
    // made.
    fs::create_symlink("/dev/full", stored + ".dl");
    StartPanel::ReleaseInstance();  // the bare panel of the application root
    tick();
    StartPanel* panel = StartPanel::Build();
    tick();
    Request r;
    manager().XZPackage("Fish", r.onCompleted(), r.onStart(), r.onProgress());
    ASSERT_TRUE(pumpUntil([&] { return r.done() || panel->IsOnDialog(); }));
    // The request stays open as long as the dialog is up; it ends only after the confirm.
    ASSERT_FALSE(r.done());
    EXPECT_EQ(panel->UpdateTipsText->text, UpdateDialogs::kStorageFull);
    panel->ConfirmButton->Click();
    ASSERT_TRUE(run(r));
    EXPECT_EQ(r.events.back(), "done false");
    // symlink_status looks at the link itself. A plain exists would follow it to the device and
    // say nothing about whether the partial was deleted.
    EXPECT_FALSE(fs::exists(fs::symlink_status(stored + ".dl"))) << "the partial is gone";
    // Deleting the partial must remove the link only, never the device it points to.
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_EQ(gets(fullUrl), 1) << "a full disk is not tried again";
    EXPECT_EQ(manager().mPackageDic.find("Fish")->LocalVersion->ToString(), "1.0.0.0");
    StartPanel::ReleaseInstance();
    tick();
}

// The disk can be full at two moments: before unpacking, as told by the probe, or in the middle of
// it, as told by a failed write. Both end in one storage dialog, keep the archive and leave the
// version at 1.0.0.0.
TEST_F(PackageDownloadTest, AFullDiskShowsTheStorageDialogOnceAndKeepsTheVersion) {
    struct Case {
        std::string name;
        int64_t freeBytes;
        bool fillsWhileUnpacking;  // the second entry meets a full disk
    };
    // 1024 bytes are too few for an archive with 90000 bytes in it. The second row offers 2 to the
    // power of 40 bytes, so the check before unpacking passes and the failure has to come from the
    // entry.
    const std::vector<Case> cases = {
        {"no room before unpacking", 1024, false},
        {"the disk fills while unpacking", int64_t(1) << 40, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case with the failed write leaves big.bin behind by design, so the folder is emptied
        // before each round.
        fs::remove_all(data("Fish"));
        log.clear();
        layOutFull();
        ResPackageManager::FreeSpaceProbe = [free = c.freeBytes](const std::string&) { return free; };
        if (c.fillsWhileUnpacking)
            ZipUtil::EntryObserver = [](const std::string& entry) {
                // Fish/big.bin is unpacked before Fish/f.txt, so throwing at the second entry
                // leaves one finished file and one that was never written.
                if (entry == "Fish/f.txt")
                    throw fs::filesystem_error("cannot write file", entry,
                                               std::make_error_code(std::errc::no_space_on_device));
            };
        StartPanel::ReleaseInstance();  // the bare panel of the application root
        tick();
        StartPanel* panel = StartPanel::Build();
        tick();
        ASSERT_EQ(StartPanel::Instance(), panel);
        Request r;
        manager().XZPackage("Fish", r.onCompleted(), r.onStart(), r.onProgress());
        // The storage dialog waits on the start panel for its confirm.
        ASSERT_TRUE(pumpUntil([&] { return r.done() || panel->IsOnDialog(); }));
        ASSERT_FALSE(r.done()) << "the request ends after the dialog";
        EXPECT_EQ(panel->UpdateTipsText->text, UpdateDialogs::kStorageFull);
        panel->ConfirmButton->Click();
        ASSERT_TRUE(run(r));
        // The observer is static. It is taken away as soon as the request has ended, so that no
        // later unpacking meets the simulated full disk.
        ZipUtil::EntryObserver = nullptr;
        EXPECT_EQ(r.events.back(), "done false");
        EXPECT_EQ(log.count(LogSeverity::Error, UpdateDialogs::kStorageFull), 1u);
        const std::string stored =
            updateFolder() + "/" + manager().FullArchiveFileName(*manager().mPackageDic.find("Fish"));
        // This line belongs to a failed unpacking. When the room is missing beforehand, unpacking
        // never starts and the line must not appear.
        EXPECT_EQ(log.count(LogSeverity::Error,
                            "UnCompress package failed, skip LocalVersion. pkg=Fish file=" + stored),
                  c.fillsWhileUnpacking ? 1u : 0u);
        EXPECT_TRUE(fs::exists(stored)) << "the archive stays for the next request";
        EXPECT_EQ(manager().mPackageDic.find("Fish")->LocalVersion->ToString(), "1.0.0.0");
        EXPECT_FALSE(fs::exists(data("version.json")));
        EXPECT_FALSE(fs::exists(data("Fish/f.txt")));
        EXPECT_EQ(fs::exists(data("Fish/big.bin")), c.fillsWhileUnpacking) << "files already unpacked stay";
        StartPanel::ReleaseInstance();
        tick();
    }
}

// A stopped request ends with false but keeps its partial file, and the next one asks the server
// only for the bytes after it.
TEST_F(PackageDownloadTest, StopUpdateEndsARequestWhoseDownloadNeverAnswersAndTheNextResumesIt) {
    layOutFull();
    // The server sends 1000 bytes and then falls silent, so the request cannot end by itself and
    // the partial has a known size.
    server->setFault(fullUrl, {.stallAfter = 1000});
    const std::string stored =
        updateFolder() + "/" + manager().FullArchiveFileName(*manager().mPackageDic.find("Fish"));
    EXPECT_EQ(fs::path(stored).filename().string(),
              ResPackageManager::AppVersion() + "_Fish_" +
                  std::to_string(manager().mPackageDic.find("Fish")->Crc) + ".lzp");
    Request r;
    manager().XZPackage("Fish", r.onCompleted(), r.onStart(), r.onProgress());
    // The transfer lives under the ".dl" name until it is complete.
    ASSERT_TRUE(pumpUntil([&] {
        // The partial may not exist yet when this is first asked. With an error code file_size
        // returns its largest value and does not throw, so the wait simply goes on.
        std::error_code ec;
        return fs::file_size(stored + ".dl", ec) == 1000;
    }));
    EXPECT_FALSE(r.done());
    manager().StopUpdate();
    ASSERT_TRUE(run(r));
    EXPECT_EQ(r.events, (std::vector<std::string>{"start", "done false"}));
    // The slot for the running update must be free again; otherwise the next request would take
    // the stopped one for still running.
    EXPECT_FALSE(manager()._updatingModule.has_value());
    EXPECT_TRUE(fs::exists(stored + ".dl"));
    EXPECT_FALSE(fs::exists(stored));
    server->releaseStalls();

    server->clearFaults();
    Request again;
    manager().XZPackage("Fish", again.onCompleted(), again.onStart(), again.onProgress());
    ASSERT_TRUE(run(again));
    EXPECT_EQ(again.events.back(), "done true");
    std::vector<std::string> ranges;
    // Only GET requests for this archive that carry a Range header are collected, in the order in
    // which they came in.
    for (auto& req : server->requests())
        if (req.path == fullUrl && req.method == "GET" && req.hasHeader("Range"))
            ranges.push_back(req.header("Range"));
    // The first transfer asks from 0 (its partial file is empty), the next from where it stopped.
    EXPECT_EQ(ranges, (std::vector<std::string>{"bytes=0-", "bytes=1000-"}));
    // The file joins 1000 bytes of the first transfer with the rest from the second. A wrong
    // offset would damage the archive, and the contents would not match.
    EXPECT_EQ(fishtest::readFile(data("Fish/big.bin")), kBig);
}

// One package is refused for its own name and the other for the name of its patch. Neither request
// gets as far as "start", and the server is not contacted.
TEST_F(PackageDownloadTest, RefusedNamesFailTheirPackage) {
    DADav::MAIN_URL = server->url("");
    server->start();
    // A size without patches sends GXPackage to the full archive, whose stored name would be built
    // from the refused package name.
    record("../evil", "1.0.0.0", "1.0.0.1").Size = 10;
    record("MainRes", "1.0.0.0", "1.0.0.1").Patches =
        std::vector<PatchInfo>{{"MainRes/1.0.0.0/..\\..\\p.lzp", "1.0.0.1", 10, 1}};
    for (std::string name : {"../evil", "MainRes"}) {
        SCOPED_TRACE(name);
        Request r;
        manager().GXPackage(name, r.onCompleted(), r.onStart(), r.onProgress());
        ASSERT_TRUE(run(r));
        EXPECT_EQ(r.events, std::vector<std::string>{"done false"});
    }
    EXPECT_EQ(log.count(LogSeverity::Error, "Refused the package name ../evil"), 1u);
    EXPECT_EQ(log.count(LogSeverity::Error,
                        "Refused the patch name MainRes/1.0.0.0/..\\..\\p.lzp of package MainRes"),
              1u);
    EXPECT_EQ(server->hits(), 0);
    EXPECT_FALSE(fs::exists(dir.path / "evil"));
}

// Five ways to have nothing to do: equal versions, no server version, a newer server version
// without patches or size, a local version ahead of the server, and a name that is not in the
// table. All of them count as success.
TEST_F(PackageDownloadTest, RequestsWithNothingToFetchCompleteWithinTheCall) {
    record("Same", "1.0.0.2", "1.0.0.2").Size = 100;
    record("NoServer", "1.0.0.2");
    record("Nothing", "1.0.0.1", "1.0.0.2");
    record("Older", "1.0.0.3", "1.0.0.2").Size = 100;
    for (std::string name : {"Same", "NoServer", "Nothing", "Older", "Unknown"}) {
        for (bool full : {false, true}) {
            SCOPED_TRACE(name + (full ? " XZPackage" : " GXPackage"));
            Request r;
            if (full)
                manager().XZPackage(name, r.onCompleted(), r.onStart(), r.onProgress());
            else
                manager().GXPackage(name, r.onCompleted(), r.onStart(), r.onProgress());
            // No frame is pumped before these checks, so both callbacks must have run inside the
            // call itself. "start" is never reported.
            EXPECT_EQ(r.progress, std::vector<float>{1.f});
            EXPECT_EQ(r.events, std::vector<std::string>{"done true"});
            EXPECT_FALSE(manager().PackageHasUpdate(name));
            EXPECT_EQ(manager().GetPackageUpdateSize(name), 0u);
        }
    }
    EXPECT_EQ(server->hits(), 0);
}

TEST_F(PackageDownloadTest, GXPackageWithoutAChainFetchesTheFullArchive) {
    layOutFull();
    Request r;
    manager().GXPackage("Fish", r.onCompleted(), r.onStart(), r.onProgress());
    ASSERT_TRUE(run(r));
    EXPECT_EQ(r.events, (std::vector<std::string>{"start", "done true"}));
    EXPECT_EQ(gets(fullUrl), 1);
    EXPECT_EQ(fishtest::readFile(data("Fish/f.txt")), "fish");
}

// A second request does not fail because the first is running: it cancels that one, which ends
// with false, and runs afterwards to the end.
TEST_F(PackageDownloadTest, ARequestDuringAnUpdateCancelsItAndStartsAfterIt) {
    for (bool gx : {true, false}) {
        SCOPED_TRACE(gx ? "GXPackage" : "XZPackage");
        layOutFull();
        // The first download gets no answer, so it is surely still in flight when the second
        // request comes. The fault is lifted before that, so the second download is answered
        // normally.
        server->setFault(fullUrl, {.stall = true});
        Request first, second;
        manager().XZPackage("Fish", first.onCompleted(), first.onStart(), first.onProgress());
        tick(5);
        server->clearFaults();
        server->releaseStalls();
        if (gx)
            manager().GXPackage("Fish", second.onCompleted(), second.onStart(), second.onProgress());
        else
            manager().XZPackage("Fish", second.onCompleted(), second.onStart(), second.onProgress());
        ASSERT_TRUE(run(second));
        ASSERT_TRUE(first.done());
        EXPECT_EQ(first.events.back(), "done false");
        EXPECT_EQ(second.events, (std::vector<std::string>{"start", "done true"}));
        // Counts the frames from the end of the first request to the "start" of the second.
        // GXPackage begins 10 frames later, XZPackage in the same frame.
        const long long waited = second.frames.front() - first.frames.back();
        if (gx)
            EXPECT_EQ(waited, 10);
        else
            EXPECT_EQ(waited, 0);
        EXPECT_EQ(fishtest::readFile(data("Fish/f.txt")), "fish");
        // The next round must unpack the files itself and not find those of this one.
        fs::remove_all(data("Fish"));
    }
}

TEST(PackageProgress, OneFractionForTheWholeRequest) {
    namespace pp = ROZazuvi::PackageProgress;
    struct Case {
        std::string name;
        float value, expected;
    };
    // Downloading fills 0 to 0.8 and unpacking the rest, each shared evenly among the patches.
    // Patch 1 of 4 at 25% gives (1/4 + 0.25/4) * 0.8 = 0.25. The unpacking fraction is held
    // between 0 and 0.99, so a full archive stops at 0.99 * 0.2 + 0.8 = 0.998 and only saving
    // reaches 1.
    const std::vector<Case> cases = {
        {"patch 0 of 3, download 0%", pp::PatchDownload(0, 3, 0), 0.f},
        {"patch 0 of 3, download 50%", pp::PatchDownload(0, 3, 50), 0.5f / 3 * 0.8f},
        {"patch 2 of 3, download 100%", pp::PatchDownload(2, 3, 100), 0.8f},
        {"patch 1 of 4, download 25%", pp::PatchDownload(1, 4, 25), (0.25f + 0.0625f) * 0.8f},
        {"patch 0 of 3, unpacking starts", pp::PatchUnpack(0, 3, 0), 0.8f},
        {"patch 1 of 2, unpacking half", pp::PatchUnpack(1, 2, 0.5f), (0.5f + 0.25f) * 0.2f + 0.8f},
        {"patch 2 of 3, unpacking ends below its share", pp::PatchUnpack(2, 3, 1),
         (2 / 3.f + 0.33f) * 0.2f + 0.8f},
        {"unpacking beyond 1 is held", pp::PatchUnpack(0, 1, 7), 0.99f * 0.2f + 0.8f},
        {"unpacking below 0 is held", pp::PatchUnpack(1, 2, -1), 0.9f},
        {"patch 0 of 3 saved", pp::PatchSaved(0, 3), 0.2f / 3 + 0.8f},
        {"last patch saved", pp::PatchSaved(2, 3), 1.f},
        {"full archive, download 50%", pp::FullDownload(50), 0.4f},
        {"full archive, download 100%", pp::FullDownload(100), 0.8f},
        {"full archive, unpacking half", pp::FullUnpack(0.5f), 0.9f},
        {"full archive, unpacking ends", pp::FullUnpack(1), 0.998f},
    };
    for (const auto& c : cases) EXPECT_NEAR(c.value, c.expected, 1e-6f) << c.name;
}

TEST_F(PackageDownloadTest, QueriesOverTheTable) {
    // The two sizes add up to 4500000000, above the 4294967295 that 32 bits can hold, although
    // each one fits by itself.
    record("MainRes", "1.0.2.5", "1.0.2.6").Patches =
        std::vector<PatchInfo>{{"MainRes/1.0.2.5/p1.lzp", "1.0.2.6", 4000000000u, 1},
                               {"MainRes/1.0.2.6/p2.lzp", "1.0.2.7", 500000000u, 2}};
    record("X", "0.0.0.0", "1.0.0.0").Size = 77;
    EXPECT_EQ(manager().GetResVersion(), "MainRes:1.0.2.5,X:0.0.0.0");
    EXPECT_EQ(manager().GetPackageUpdateSize("MainRes"), 4500000000ull) << "totals do not wrap at 32 bits";
    EXPECT_EQ(manager().GetPackageUpdateSize("X"), 77u);
    EXPECT_TRUE(manager().IsPackageExists("MainRes"));
    EXPECT_FALSE(manager().IsPackageExists("X"));
    EXPECT_FALSE(manager().IsPackageExists("Y"));
    manager().mPackageDic.clear();
    EXPECT_EQ(manager().GetResVersion(), "");
}

}  // namespace
}  // namespace ROZazuvi::dltest
