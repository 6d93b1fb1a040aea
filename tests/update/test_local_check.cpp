// The local package check of start-up: the saved table, the built-in "vs" and "fls", extraction
// from the content folder with its pacing and failures, the older layout converted once, and the
// dialogs where the check stops.
#include "client/update/UpdateDialogs.h"
#include "tests/update/StartupFixture.h"

namespace ROZazuvi::starttest {
namespace {

using engine::LogSeverity;

// Each test lays out "vs", "fls" and the files they list below dir.path/content, runs the check,
// and compares the copies and version.json under the game data. The saved table is compared as
// whole text, so key order, entry order and number format all count.
class LocalCheckTest : public StartupFixture {
protected:
    LocalCheckTest() { panel = StartPanel::Build(); }

    fs::path content(const std::string& rel) const { return dir.path / "content" / rel; }
    // resVersions is spliced in as raw JSON, so a caller can pass a malformed version as easily as
    // a good one. The platform written here is what the manager must show after a check.
    void vs(const std::string& resVersions) {
        fishtest::writeFile(
            content("Resources/vs.json"),
            R"({"appVersion":"1.2.0","platform":"android","resVersions":)" + resVersions + "}");
    }
    void fls(const std::string& text) { fishtest::writeFile(content("fls"), text); }
    void contentFile(const std::string& rel, const std::string& bytes) {
        fishtest::writeFile(content(rel), bytes);
    }
    std::string dataFile(const std::string& rel) const { return fishtest::readFile(gameData(rel)); }
    bool dataHas(const std::string& rel) const { return fs::exists(gameData(rel)); }
    std::string versionJson() const { return dataHas("version.json") ? dataFile("version.json") : "(none)"; }
    static std::string entry(const std::string& name, const std::string& v, bool isLocal = true) {
        Version ver(v);
        return "\"" + name + R"(":{"Name":")" + name + R"(","LocalVersion":{"Major":)" +
               std::to_string(ver.Major) + ",\"Minor\":" + std::to_string(ver.Minor) +
               ",\"Build\":" + std::to_string(ver.Build) + ",\"Res\":" + std::to_string(ver.Res) +
               "},\"IsLocal\":" + (isLocal ? "true" : "false") + "}";
    }
    // Runs the check until it ends or a dialog opens.
    engine::Task<bool> check() {
        // The task may come back unfinished, with a dialog waiting for its confirm. Callers then
        // have to click through the dialogs and finish the task before they read its result.
        auto t = manager().CheckLocalPackage();
        pumpUntil([&] { return t.isCompleted() || panel->IsOnDialog(); });
        return t;
    }
    // Compares the whole text, so a dialog that adds a cause to its message does not match; tests
    // for those compare the beginning only.
    bool dialogShows(const std::string& text) const {
        return panel->IsOnDialog() && panel->UpdateTipsText->text == text;
    }

    StartPanel* panel = nullptr;
};

TEST_F(LocalCheckTest, FirstStartExtractsEveryBuiltInPackage) {
    vs(R"({"MainRes":"1.0.0.2","Fish":"1.0.0.1"})");
    fls(R"({"MainRes":["lua/main.lua","Config/empty.txt"],"Fish":["RsFls/fish.qka"]})");
    contentFile("lua/main.lua", "print('main')");
    contentFile("Config/empty.txt", "");
    // 70000 bytes are more than one block of 65536, so a copy that stopped after a single block of
    // that size would fail the comparison below.
    contentFile("RsFls/fish.qka", std::string(70000, 'f'));
    ASSERT_FALSE(fs::exists(gameData("version.json")));
    auto t = check();
    ASSERT_TRUE(t.isCompleted());
    EXPECT_TRUE(t.result()) << versionJson();
    EXPECT_EQ(dataFile("lua/main.lua"), "print('main')");
    EXPECT_TRUE(dataHas("Config/empty.txt"));  // an empty file is a file like any other
    EXPECT_EQ(dataFile("Config/empty.txt"), "");
    EXPECT_EQ(dataFile("RsFls/fish.qka"), std::string(70000, 'f'));
    // The saved entries stand in the order of "vs", MainRes before Fish, and not in alphabetical
    // order.
    EXPECT_EQ(versionJson(), "{" + entry("MainRes", "1.0.0.2") + "," + entry("Fish", "1.0.0.1") + "}");
    EXPECT_EQ(manager().platform, "android");
    // The list is compared whole: a second prompt, a missing reset or an additional progress
    // report fails the test as much as a wrong value does.
    EXPECT_EQ(events, (std::vector<std::string>{"reset", "prompt exporting", "progress 100.0"}));
}

TEST_F(LocalCheckTest, OnlyPackagesOlderThanTheirBuiltInVersionAreExtracted) {
    struct Case {
        const char* installed;  // version.json entry of "MainRes"; nullptr: not in the table
        bool isLocal;
        bool extracted;
        const char* after;
    };
    const Case cases[] = {
        {nullptr, false, true, "1.0.0.2"},    {"1.0.0.1", false, true, "1.0.0.2"},
        {"1.0.0.2", false, false, "1.0.0.2"}, {"1.0.0.3", false, false, "1.0.0.3"},
        {"0.0.0.0", true, true, "1.0.0.2"},
    };
    vs(R"({"MainRes":"1.0.0.2"})");
    fls(R"({"MainRes":["a.txt"]})");
    contentFile("a.txt", "built in");
    for (const auto& c : cases) {
        const std::string label = c.installed ? c.installed : "none";
        fs::remove_all(gameData());
        // Other is not in "vs", so its entry must come through the check unchanged, with IsLocal
        // still false, while MainRes ends as local in each case.
        std::string table = "{" + entry("Other", "2.0.0.0", false);
        if (c.installed) table += "," + entry("MainRes", c.installed, c.isLocal);
        fishtest::writeFile(gameData("version.json"), table + "}");
        // The table has to be on disk before the instance is dropped and made again by check();
        // otherwise the case would run on the table that the previous one left in memory.
        ResPackageManager::DestroyInstance();
        auto t = check();
        ASSERT_TRUE(t.isCompleted()) << label;
        EXPECT_TRUE(t.result()) << label;
        EXPECT_EQ(dataHas("a.txt"), c.extracted) << label;
        // Listed in "vs": local whatever the file said; the others keep theirs.
        EXPECT_EQ(versionJson(),
                  "{" + entry("Other", "2.0.0.0", false) + "," + entry("MainRes", c.after) + "}")
            << label;
    }
}

// Four kinds of damage lead to the same dialog: blank text, a JSON null, JSON cut off, and JSON of
// the wrong shape. No package is extracted and the damaged file stays as it was until the repair
// is confirmed.
TEST_F(LocalCheckTest, DamagedVersionFileStopsAtTheRepairDialogAndSavesNothing) {
    struct Case {
        const char* text;
        // An empty string means that no particular log line is asked for, as in the two rows that
        // are neither blank nor null.
        const char* logged;
    };
    const Case cases[] = {
        {"  \n\t ", "version.json is empty: "},
        {"null", "version.json deserialize returned null: "},
        {"{\"MainRes\":", ""},
        {"[1,2]", ""},
    };
    vs(R"({"MainRes":"1.0.0.2"})");
    fls(R"({"MainRes":["a.txt"]})");
    contentFile("a.txt", "built in");
    for (const auto& c : cases) {
        fishtest::writeFile(gameData("version.json"), c.text);
        ResPackageManager::DestroyInstance();
        log.clear();
        auto t = check();
        ASSERT_TRUE(dialogShows(UpdateDialogs::kDamagedRepair)) << c.text;
        // Tests the first character, so rows with an empty text skip the log check. For the others
        // the message ends with the full path of the file and must appear exactly once.
        if (*c.logged) {
            EXPECT_EQ(log.count(LogSeverity::Error, c.logged + gameData("version.json")), 1u) << c.text;
        }
        // Read while the dialog is still open: up to the confirm the check has neither rewritten
        // the table nor copied a.txt.
        EXPECT_EQ(dataFile("version.json"), c.text);
        EXPECT_FALSE(dataHas("a.txt"));
        panel->ConfirmButton->Click();  // the repair clears the saved packages, then asks for a restart
        pumpUntil([&] { return dialogShows(UpdateDialogs::kRepairDone); });
        EXPECT_FALSE(dataHas("version.json")) << c.text;
        panel->ConfirmButton->Click();
        // The task ends only after the second confirm. Its result is false although the repair
        // went through, because this run has no usable table.
        ASSERT_TRUE(finish(t)) << c.text;
        EXPECT_FALSE(t.result()) << c.text;
        EXPECT_TRUE(manager().mPackageDic.empty());
    }
}

// Each failing package fails in its own way: Fish lists a file that is not there, Bird has no list
// in "fls", and Evil names a path that leads out of the folder. That makes the logged count of 3,
// while MainRes completes.
TEST_F(LocalCheckTest, FailedCopiesFailTheirPackagesOnly) {
    vs(R"({"MainRes":"1.0.0.2","Fish":"1.0.0.1","Bird":"1.0.0.1","Evil":"1.0.0.1"})");
    fls(R"({"MainRes":["a.txt"],"Fish":["f1.txt","missing.txt","f2.txt"],"Evil":["../../outside.txt"]})");
    contentFile("a.txt", "a");
    contentFile("f1.txt", "f1");
    contentFile("f2.txt", "f2");
    contentFile("outside.txt", "x");
    auto t = check();
    ASSERT_TRUE(dialogShows(UpdateDialogs::kExtractFailed)) << versionJson();
    for (const char* line : {"ExtractPackages: package Bird has no file list in fls",
                             "ExtractPackages failed, skip writing LocalVersion for Fish",
                             "ExtractPackages failed, skip writing LocalVersion for Bird",
                             "ExtractPackages failed, skip writing LocalVersion for Evil",
                             "ExtractPackages failed, failedPackageCount=3"})
        EXPECT_EQ(log.count(LogSeverity::Error, line), 1u) << line;
    // A missing content file is reported like a failed web request, with status and result, and
    // only once: the copy is not repeated.
    EXPECT_EQ(log.count(LogSeverity::Error,
                        "ExtractPackages download error: pkg=Fish src=" + Utility::ContentPath() +
                            "missing.txt err=404 Not Found result=ProtocolError"),
              1u);
    // The copies of a failed package still ran; nothing was written outside the game data.
    EXPECT_EQ(dataFile("f2.txt"), "f2");
    EXPECT_FALSE(fs::exists(dir.path / "outside.txt"));
    EXPECT_FALSE(fs::exists(fs::path(gameData()).parent_path().parent_path() / "outside.txt"));
    // Saved with the complete package raised, so the next start copies only the others again.
    EXPECT_EQ(versionJson(), "{" + entry("MainRes", "1.0.0.2") + "," + entry("Fish", "0.0.0.0") + "," +
                                 entry("Bird", "0.0.0.0") + "," + entry("Evil", "0.0.0.0") + "}");
    panel->ConfirmButton->Click();  // asks for a restart
    ASSERT_TRUE(finish(t));
    EXPECT_FALSE(t.result());
}

// Runs the whole Start and not just the check, so the quit has to end the outer task too.
TEST_F(LocalCheckTest, QuittingAtADialogEndsTheStart) {
    vs(R"({"MainRes":"1.0.0.2"})");
    fls(R"({"MainRes":["missing.txt"]})");
    auto t = manager().Start();
    pumpUntil([&] { return panel->IsOnDialog(); });
    ASSERT_TRUE(dialogShows(UpdateDialogs::kExtractFailed));
    // No frames are pumped between the quit and the next line, so the waiting task has to complete
    // inside sendQuit itself.
    player.sendQuit();
    ASSERT_TRUE(t.isCompleted());
    EXPECT_FALSE(t.result());
    // Once the application quits, a dialog that a step asks for ends as cancelled at once: none
    // opens that no one could confirm, and nothing waits on it.
    panel->ConfirmButton->Click();
    auto late = UpdateDialogs::ShowConnectFail();
    ASSERT_TRUE(late.isCompleted());
    // The panel may be gone after the quit. Then there is nothing to cancel on, and only the
    // completion of the late dialog is required.
    if (StartPanel* shown = StartPanel::Instance()) {
        EXPECT_TRUE(late.isCanceled());
        EXPECT_FALSE(shown->IsOnDialog());
    }
}

// Free space is looked at before the extraction and again after a failed copy. The first look
// decides whether copying starts at all, the second whether the failure is put down to the disk or
// to the files.
TEST_F(LocalCheckTest, StorageDecidesTheDialogs) {
    vs(R"({"MainRes":"1.0.0.2"})");
    fls(R"({"MainRes":["a.txt","missing.txt"]})");
    contentFile("a.txt", "a");
    struct Case {
        int64_t freeMb;
        const char* dialog;
        bool copied;
    };
    const Case cases[] = {
        {199, UpdateDialogs::kStorageFull, false},  // below 200 MB nothing is tried
        {200, UpdateDialogs::kExtractFailed, true},
        {49, UpdateDialogs::kStorageFull, true},  // the copy failed and there is less than 50 MB left
    };
    for (const auto& c : cases) {
        fs::remove_all(gameData());
        ResPackageManager::DestroyInstance();
        int probes = 0;
        // The probe answers in bytes. The counter moves only in the row of 49, because the &&
        // stops early in the others: there the first call gives 300 MB, which lets the extraction
        // start, and later calls give 49 MB.
        ResPackageManager::FreeSpaceProbe = [&](const std::string&) -> int64_t {
            // The third case: room before the extraction, none after it.
            const int64_t mb = c.freeMb == 49 && probes++ == 0 ? 300 : c.freeMb;
            return mb * 1048576;
        };
        auto t = check();
        ASSERT_TRUE(dialogShows(c.dialog)) << c.freeMb;
        EXPECT_EQ(dataHas("a.txt"), c.copied) << c.freeMb;
        panel->ConfirmButton->Click();
        ASSERT_TRUE(finish(t)) << c.freeMb;
        EXPECT_FALSE(t.result());
        // Even when nothing was tried, the table is saved with MainRes at 0.0.0.0. That is lower
        // than the built-in version, so a later start extracts the package again.
        EXPECT_EQ(versionJson(), "{" + entry("MainRes", "0.0.0.0") + "}") << c.freeMb;
    }
}

// The step is the number of files divided by 50, rounded down, and a step of 0 means no pause. So
// 49 files give none, 50 files pause after each file, and 149 files pause at 2, 4 and so on up to
// 148, which is 74 times.
TEST_F(LocalCheckTest, ExtractionGivesUpTheFrameEveryFiftiethOfTheFiles) {
    struct Case {
        int files;
        std::vector<int> pauses;  // scheduled counts at the pauses
    };
    auto every = [](int step, int total) {
        std::vector<int> v;
        for (int i = step; i <= total; i += step) v.push_back(i);
        return v;
    };
    const Case cases[] = {{1, {}}, {49, {}}, {50, every(1, 50)}, {120, every(2, 120)}, {149, every(2, 149)}};
    for (const auto& c : cases) {
        // Clearing the content folder takes "vs" and "fls" away as well, so both are written anew
        // for each number of files.
        fs::remove_all(dir.path / "content");
        fs::remove_all(gameData());
        ResPackageManager::DestroyInstance();
        vs(R"({"MainRes":"1.0.0.2"})");
        std::string list;
        for (int i = 0; i < c.files; ++i) {
            const std::string rel = "many/f" + std::to_string(i) + ".txt";
            contentFile(rel, std::to_string(i));
            list += (i ? ",\"" : "\"") + rel + "\"";
        }
        fls(R"({"MainRes":[)" + list + "]}");
        std::vector<int> pauses;
        ResPackageManager::ExtractPauseObserver = [&](int scheduled) { pauses.push_back(scheduled); };
        auto t = check();
        ASSERT_TRUE(t.isCompleted()) << c.files;
        EXPECT_TRUE(t.result()) << c.files;
        EXPECT_EQ(pauses, c.pauses) << c.files;
        // The last file is checked because it can lie behind the last pause: with 149 files the
        // final pause comes at 148, and file 149 still has to arrive.
        EXPECT_EQ(dataFile("many/f" + std::to_string(c.files - 1) + ".txt"), std::to_string(c.files - 1));
    }
}

TEST_F(LocalCheckTest, OlderLayoutIsConvertedOnce) {
    auto record = [](const std::string& res) {
        return "<root "
               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n\t<AppVersionStr>1.1.0</"
               "AppVersionStr>\n"
               "\t<ResVersionStr>" +
               res + "</ResVersionStr>\n\t<Url>http://old.test</Url>\n\t<Md5></Md5>\n</root>";
    };
    fishtest::writeFile(gameData("Data/Infos/vs.xml"), record("1.0.2.5"));
    fishtest::writeFile(gameData("Data/Infos/Versions/Fish/vs.xml"), record("1.0.0.7"));
    fishtest::writeFile(gameData("Data/Infos/Versions/MainRes/vs.xml"), record("9.0.0.0"));
    fishtest::writeFile(gameData("Data/Infos/Versions/Sea/vs.xml"), "<root><Url>x</Url></root>");
    fs::create_directories(gameData("Data/Infos/Versions/Reef"));  // its record is missing
    fishtest::writeFile(gameData("Update/1.1.0_MainRes_1.lzp"), "old download");
    fishtest::writeFile(gameData("version.json"), "{" + entry("Stale", "5.0.0.0") + "}");
    fishtest::writeFile(gameData("Data/Infos/GmStIf.xml"), "<root/>");
    vs(R"({"MainRes":"1.0.0.0","Fish":"1.0.0.9"})");
    fls(R"({"MainRes":["m.txt"],"Fish":["f.txt"]})");
    contentFile("m.txt", "m");
    contentFile("f.txt", "f");
    auto t = check();
    ASSERT_TRUE(t.isCompleted());
    EXPECT_TRUE(t.result()) << versionJson();
    // The saved table is replaced by the old records; a package listed twice keeps its first record,
    // one whose record is missing is left out (and a repair that keeps the old layout would fail the
    // same way at every start), and one whose record names no version carries the one bound before it.
    EXPECT_EQ(versionJson(), "{" + entry("MainRes", "1.0.2.5") + "," + entry("Fish", "1.0.0.9") + "," +
                                 entry("Sea", "1.0.0.7", false) + "}");
    EXPECT_EQ(log.count(LogSeverity::Error, "UpgradeFromOldPackage: package MainRes is listed twice"), 1u);
    EXPECT_EQ(log.count(LogSeverity::Error, "UpgradeFromOldPackage: package Reef is skipped: cannot read"),
              1u);
    EXPECT_FALSE(dataHas("m.txt"));
    EXPECT_EQ(dataFile("f.txt"), "f");
    for (const char* gone : {"Data/Infos/vs.xml", "Data/Infos/Versions", "Update"})
        EXPECT_FALSE(dataHas(gone)) << gone;
    // Only the old records and downloads are removed; another file in Data/Infos has to survive
    // the conversion.
    EXPECT_TRUE(dataHas("Data/Infos/GmStIf.xml"));
    // The next start reads the table it saved.
    ResPackageManager::DestroyInstance();
    // With the old layout gone, the second start has nothing to convert and nothing older than
    // "vs", so the table must come out identical.
    const std::string saved = versionJson();
    auto again = check();
    ASSERT_TRUE(again.isCompleted());
    EXPECT_TRUE(again.result());
    EXPECT_EQ(versionJson(), saved);
}

TEST_F(LocalCheckTest, StartThatCannotGoOnShowsTheDamagedFilesDialogWithItsCause) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
        // Text that must appear somewhere in the dialog. An empty string is found in anything, so
        // that row relies on the length check below.
        const char* cause;
    };
    const Case cases[] = {
        {"no vs", [] {}, "vs"},
        {"a bad version in vs", [this] { vs(R"({"MainRes":"1.x.0.0"})"); }, ""},
        {"no fls",
         [this] {
             vs(R"({"MainRes":"1.0.0.2"})");
             fs::remove(content("fls"));
         },
         "fls"},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir.path / "content");
        fs::remove_all(gameData());
        ResPackageManager::DestroyInstance();
        c.setUp();
        auto t = manager().Start();
        pumpUntil([&] { return t.isCompleted() || panel->IsOnDialog(); });
        ASSERT_TRUE(panel->IsOnDialog()) << c.what;
        const std::string shown = panel->UpdateTipsText->text;
        // rfind with position 0 looks at the very beginning only, so this is a prefix test: the
        // standard message comes first and the cause follows it.
        EXPECT_EQ(shown.rfind(UpdateDialogs::kDamagedRepair, 0), 0u) << shown;
        EXPECT_NE(shown.find(c.cause), std::string::npos) << c.what << ": " << shown;
        // The text must be longer than the bare message. That way the row without a fixed cause
        // still proves that some cause is shown.
        EXPECT_GT(shown.size(), std::string(UpdateDialogs::kDamagedRepair).size()) << c.what;
        panel->ConfirmButton->Click();
        pumpUntil([&] { return dialogShows(UpdateDialogs::kRepairDone); });
        panel->ConfirmButton->Click();
        ASSERT_TRUE(finish(t)) << c.what;
        EXPECT_FALSE(t.result()) << c.what;
    }
}

// A start that failed on a full disk (a record that could not be saved, for one) damaged nothing:
// the storage dialog, and every file stays; any other failure is the repair.
TEST_F(LocalCheckTest, AStartThatFailedOnAFullDiskShowsTheStorageDialogAndDeletesNothing) {
    // The failure is passed directly to ShowStartFailure, with no start running, so the choice of
    // dialog depends on the exception alone: the error code for no space on the device against a
    // plain runtime_error.
    struct Case {
        const char* what;
        std::exception_ptr failure;
        const char* dialog;
        bool kept;
    };
    const Case cases[] = {
        {"a full disk",
         std::make_exception_ptr(fs::filesystem_error("Could not write", gameData("version.json"),
                                                      std::make_error_code(std::errc::no_space_on_device))),
         UpdateDialogs::kStorageFull, true},
        {"a damaged file", std::make_exception_ptr(std::runtime_error("vs is damaged")),
         UpdateDialogs::kDamagedRepair, false},
    };
    for (const auto& c : cases) {
        // Both files are written again in each round, since the repair of a damaged start deletes
        // them.
        fishtest::writeFile(gameData("RsFls/a.qka"), "bundle");
        fishtest::writeFile(gameData("version.json"), "{" + entry("MainRes", "1.0.0.2") + "}");
        auto t = manager().ShowStartFailure(c.failure);
        pumpUntil([&] { return panel->IsOnDialog(); });
        ASSERT_TRUE(panel->IsOnDialog()) << c.what;
        EXPECT_EQ(panel->UpdateTipsText->text.rfind(c.dialog, 0), 0u)
            << c.what << ": " << panel->UpdateTipsText->text;
        panel->ConfirmButton->Click();
        // The storage dialog ends the task with one confirm, while the repair opens a second
        // dialog that asks for the restart. The wait accepts either, and the next line clicks only
        // in the second case.
        pumpUntil([&] { return t.isCompleted() || dialogShows(UpdateDialogs::kRepairDone); });
        if (!t.isCompleted()) panel->ConfirmButton->Click();
        ASSERT_TRUE(finish(t)) << c.what;
        EXPECT_EQ(dataHas("RsFls/a.qka"), c.kept) << c.what;
        EXPECT_EQ(dataHas("version.json"), c.kept) << c.what;
    }
}

}  // namespace
}  // namespace ROZazuvi::starttest
