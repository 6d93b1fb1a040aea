/*
 * Drives the audio controller with config files and tables in a scratch folder, ticking a real
 * player so that binding and delayed unloads run frame by frame. The base fixture writes the
 * input, makes the tagged initialiser object and starts the middleware; derived fixtures switch to
 * the string-map lists or bring up an on-demand cue sheet. Input has to be on disk before the
 * first load, because the controller and the table managers keep what they have read. That state
 * is reached through statics, so a test that wants fresh input destroys the controller or clears
 * the caches first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "client/core/app/PackageDef.h"
#include "client/core/data/ExcelManager.h"
#include "client/core/data/ExcelUtils.h"
#include "client/services/media/CriAudioCtrl.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "platform/AudioMiddleware.h"
#include "support.h"

namespace ROZazuvi {
namespace {

using engine::LogSeverity;
using platform::AudioMiddleware;
using platform::AudioMiddlewareInitializer;
using platform::AudioSoundComponent;

using mediatest::kCpkHeader;
using mediatest::kCueHeader;

// The smallest map the tests start with. Its two values are expected later, unchanged, on the
// sound component.
const char* const kConfig =
    "// audio start-up\n"
    "ACFFile=Game.acf\n"
    "DSPBusSetting=DspBusSetting_0\n";

// Shared ground for the audio tests. The player is built from `dir`, so `dir` must stay declared
// before it.
class CriAudioTest : public ::testing::Test {
protected:
    mediatest::ScratchDir dir;
    engine::Player player{mediatest::playerIn(dir)};
    engine::LogCapture cap;

    CriAudioTest() { reset(); }
    ~CriAudioTest() override { reset(); }
    // Runs before and after each test, since cached tables, middleware state and the time scale
    // would otherwise carry over into the next one, whose scratch folder is another.
    static void reset() {
        ExcelManager::DestroyInstance();
        ExcelUtils::ResetCache();
        AudioMiddleware::reset();
        engine::Time::setTimeScale(1);
    }

    // Writes below the data folder, where a file takes precedence over one of the same name
    // written by `content`.
    void gameData(const std::string& rel, const std::string& text) {
        mediatest::writeFile(dir.path / "data/zevizorerazad" / rel, text);
    }
    void content(const std::string& rel, const std::string& text) {
        mediatest::writeFile(dir.path / "content" / rel, text);
    }
    void config(const std::string& text) { gameData("Config/CRIConfig.txt", text); }
    // Rows "id\tdesc\tcpkName\tcueSheets\tpackage" and "id\tnote\tcueSheet\tacb\tawb\tpackage".
    void tables(const std::string& cpkRows, const std::string& cueRows) {
        gameData("Config/CRICPK.txt", kCpkHeader + cpkRows);
        gameData("Config/CRICueSheet.txt", kCueHeader + cueRows);
    }
    // The controller finds this object by its tag and then needs the initialiser component on it;
    // the two are reported separately when absent.
    static AudioMiddlewareInitializer* initObject() {
        auto* go = engine::GameObject::Create("CriLibInit");
        go->setTag("CRILibInit");
        return go->AddComponent<AudioMiddlewareInitializer>();
    }
    static CriAudioCtrl& ctrl() { return *CriAudioCtrl::Instance(); }
    // Null until the controller has set the sound component up, which tests use to tell whether
    // the set-up ran.
    static AudioSoundComponent* atom() { return ctrl().gameObject()->GetComponent<AudioSoundComponent>(); }

    // Starts the middleware and lets it come up and bind the main archives.
    void started() {
        ASSERT_TRUE(ctrl().LoadCRI());
        // 0.1 s is five frames of 0.02 s, enough for the middleware to come up and for the
        // archives used here to finish binding.
        mediatest::advance(player, 0.1);
        ASSERT_TRUE(AudioMiddleware::initialized());
    }
    void advance(double seconds) { mediatest::advance(player, seconds); }

    std::size_t errors(std::string_view fragment) const { return cap.count(LogSeverity::Error, fragment); }
    // Keeps the order of the bind list and leaves out entries that are not bound, so one
    // comparison checks both choice and order.
    static std::vector<std::string> boundPaths() {
        std::vector<std::string> out;
        for (const auto& b : AudioMiddleware::binds())
            if (b.bound) out.push_back(b.path);
        return out;
    }
    // What the component lists for set-up, in order; `registered` asks the middleware instead, and
    // the two differ for sheets loaded on demand.
    static std::vector<std::string> listedCueSheets(const AudioSoundComponent& a) {
        std::vector<std::string> out;
        for (const auto& c : a.cueSheets) out.push_back(c.name);
        return out;
    }
    static bool registered(const std::string& cueSheet) {
        return AudioMiddleware::findCueSheet(cueSheet).has_value();
    }
};

TEST_F(CriAudioTest, LoadCriNamesWhatIsMissingAndStartsNothing) {
    // The flags say which parts exist; a case takes one away to reach one particular error.
    struct Case {
        const char* what;
        bool map, taggedObject, initializer;
        const char* error;
    };
    const Case cases[] = {
        {"no map", false, true, true, "[QK]InitCRI Error, CRIConfig load fail!\r\n"},
        {"no tagged object", true, false, false,
         "[QK]InitCriAtom Error, criInitGo is null, can not found!\r\n"},
        {"no initialiser", true, true, false, "[QK]InitCriAtom Error, mCriInit is null, can not found!\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The map written by an earlier case would otherwise still be there for this one.
        std::filesystem::remove(dir.path / "data/zevizorerazad/Config/CRIConfig.txt");
        if (c.map) config(kConfig);
        engine::GameObject* go = nullptr;
        if (c.taggedObject) {
            go = engine::GameObject::Create("CriLibInit");
            go->setTag("CRILibInit");
            if (c.initializer) go->AddComponent<AudioMiddlewareInitializer>();
        }
        cap.clear();
        EXPECT_FALSE(ctrl().LoadCRI());
        EXPECT_EQ(errors(c.error), 1u);
        // The expected message itself contains this fragment, so a total of 1 means that start-up
        // stopped at the first problem and reported no further one.
        EXPECT_EQ(errors("[QK]Init"), 1u);
        // Gives a start that was wrongly requested time to show up before checking that nothing
        // runs.
        advance(0.2);
        EXPECT_FALSE(AudioMiddleware::initialized());
        EXPECT_TRUE(AudioMiddleware::binds().empty());
        // A fresh controller for the next case, which reads the map again.
        engine::Object::DestroyImmediate(ctrl().gameObject());
        // A tagged object left over would be found by the next case. `go` is null in the case that
        // has none.
        if (go) engine::Object::DestroyImmediate(go);
    }
}

TEST_F(CriAudioTest, ConfigMapIsReadOnceAndKeptAcrossAttempts) {
    config(std::string(kConfig) + "numberOfLoaders=3\n");
    // Fails for want of the initialiser, but only after the map has been read, which is what the
    // second attempt relies on.
    EXPECT_FALSE(ctrl().LoadCRI());  // no initialiser object yet
    EXPECT_EQ(errors("criInitGo is null"), 1u);

    // The map read by the first attempt is the one used, although the file has changed since.
    config("numberOfLoaders=9\n");
    auto* init = initObject();
    EXPECT_TRUE(ctrl().LoadCRI());
    ASSERT_TRUE(init->fileSystemConfig);
    // 3 comes from the first version of the file; 9 would mean that it was read again.
    EXPECT_EQ(init->fileSystemConfig->numberOfLoaders, 3);
}

TEST_F(CriAudioTest, SettingsThatParseReplaceTheAuthoredOnes) {
    // Mixes values that parse with ones that do not: spaces around 512 are ignored, TRUE and False
    // count whatever their case, while "many" is no number and "yes" no boolean. The -3 is taken
    // as it stands, without a range check.
    config(
        "numberOfLoaders=4\n"
        "maxPath= 512 \n"
        "numberOfBinders=many\n"
        "enableCrcCheck=TRUE\n"
        "minimizeFileDescriptorUsage=yes\n"
        "maxVirtualVoices=-3\n"
        "serverFrequency=30.5\n"
        "keepPlayingSoundOnPause=False\n"
        "useSpatializer=true\n"
        "memoryVoices=24\n"
        "androidStreamingVoices=6\n"
        "iosOverrideIPodMusic=true\n"
        "useDecrypter=true\n"
        "decrypterKey=0123456789secret\n");
    auto* init = initObject();
    // Authored values that differ from what the map says, or that it does not mention, so that a
    // kept value can be told from an overwritten one.
    init->fileSystemConfig->numberOfBinders = 11;
    init->fileSystemConfig->userAgentString = "authored agent";
    init->soundConfig->maxBuses = 13;
    init->soundConfig->keepPlayingSoundOnPause = true;

    ASSERT_TRUE(ctrl().LoadCRI());
    const auto& fs = *init->fileSystemConfig;
    EXPECT_EQ(fs.numberOfLoaders, 4);
    EXPECT_EQ(fs.maxPath, 512);
    EXPECT_EQ(fs.numberOfBinders, 11);  // does not parse: the authored value stays
    EXPECT_TRUE(fs.enableCrcCheck);
    EXPECT_FALSE(fs.minimizeFileDescriptorUsage);
    EXPECT_EQ(fs.userAgentString, "");  // always set, empty without a key
    const auto& sound = *init->soundConfig;
    EXPECT_EQ(sound.maxVirtualVoices, -3);
    EXPECT_EQ(sound.maxBuses, 13);
    EXPECT_FLOAT_EQ(sound.serverFrequency, 30.5f);
    EXPECT_FALSE(sound.keepPlayingSoundOnPause);
    // The boolean key `useSpatializer` ends up as a choice of renderer type, not as a flag of its
    // own.
    EXPECT_EQ(sound.rendererType, platform::AudioSoundConfig::kRendererSpatializer);
    EXPECT_EQ(sound.memoryVoices, 24);
    EXPECT_EQ(sound.androidStreamingVoices, 6);
    EXPECT_TRUE(sound.iosOverrideIPodMusic);
    // Start-up switches sound on and movies off, and the decryption flags below follow the same
    // split.
    EXPECT_TRUE(init->initializesSound);
    EXPECT_FALSE(init->initializesMovie);
    EXPECT_TRUE(init->useDecrypter);
    EXPECT_TRUE(init->decrypterConfig->enableSoundDecryption);
    EXPECT_FALSE(init->decrypterConfig->enableMovieDecryption);
    EXPECT_EQ(init->decrypterConfig->key, "0123456789secret");

    advance(0.2);
    // Looks through the captured lines of whatever severity: the decrypter key must not appear in
    // a log, not even in a line that echoes settings.
    for (const auto& line : cap.lines())
        EXPECT_EQ(line.text.find("0123456789secret"), std::string::npos) << line.text;
}

TEST_F(CriAudioTest, AbsentGroupsStayAbsentAndThePreviewModeFollowsTheBuild) {
    struct Case {
        const char* mode;
        bool debugBuild;
        bool preview;
    };
    // Mode 1 turns the preview on in either build, 2 in debug builds alone, and 0 leaves it off
    // even in debug. The release case of mode 2 follows a case that turned it on, so the setting
    // must also be written when it is false.
    const Case cases[] = {{"1", false, true}, {"2", true, true}, {"2", false, false}, {"0", true, false}};
    // A process-wide flag, put back at the end so that later tests see the build's own value.
    const bool debugBefore = PackageDef::DebugEnabled;
    auto* init = initObject();
    // Without these groups the settings meant for them have nowhere to go. Loading must skip them
    // instead of creating them, while `useDecrypter` sits on the initialiser itself and is still
    // set.
    init->fileSystemConfig.reset();
    init->decrypterConfig.reset();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("mode ") + c.mode + (c.debugBuild ? ", debug" : ", release"));
        // A fresh controller reads the map again.
        engine::Object::DestroyImmediate(ctrl().gameObject());
        config(std::string("inGamePreviewMode=") + c.mode + "\nuseDecrypter=true\nnumberOfLoaders=2\n");
        PackageDef::DebugEnabled = c.debugBuild;
        ASSERT_TRUE(ctrl().LoadCRI());
        EXPECT_EQ(init->soundConfig->usesInGamePreview, c.preview);
        EXPECT_FALSE(init->fileSystemConfig);
        EXPECT_FALSE(init->decrypterConfig);
        EXPECT_TRUE(init->useDecrypter);
    }
    PackageDef::DebugEnabled = debugBefore;
}

TEST_F(CriAudioTest, MainArchivesBindOnceTheMiddlewareIsUpThenTheSoundComponentIsSetUp) {
    config(kConfig);
    // A row for each outcome: in both folders, packed only, nowhere, no archive name, empty file,
    // other package. Among the cue sheets, the row without a name is dropped, while the one
    // without a wave file is kept.
    tables(
        "1\tin both folders\tmain.cpk\t1\tMainRes\n"
        "2\tpacked only\tvoice.cpk\t2\tMainRes\n"
        "3\tnowhere\tmissing.cpk\t3\tMainRes\n"
        "4\tno archive\t\t4\tMainRes\n"
        "5\tbroken\tbroken.cpk\t5\tMainRes\n"
        "6\tother package\thall.cpk\t6\tHall\n",
        "1\tx\tBGM\tbgm.acb\tbgm.awb\tMainRes\n"
        "2\tx\tBossFish_Dragon\tdragon.acb\tdragon.awb\tMainRes\n"
        "3\tx\t\tnone.acb\tnone.awb\tMainRes\n"
        "4\tx\tUI\tui.acb\t\tMainRes\n"
        "5\tx\tHallFx\thall.acb\thall.awb\tHall\n");
    gameData("VcRs/main.cpk", "main archive");
    content("VcRs/main.cpk", "packed main archive");
    content("VcRs/voice.cpk", "packed voice archive");
    gameData("VcRs/broken.cpk", "");
    initObject();

    ASSERT_TRUE(ctrl().LoadCRI());
    EXPECT_TRUE(AudioMiddleware::binds().empty());  // the middleware is not up yet
    advance(0.1);

    const std::string gameDataRoot = (dir.path / "data/zevizorerazad/VcRs/").generic_string();
    const std::string packedRoot = "jar:file://" + (dir.path / "content").generic_string() + "!/assets/VcRs/";
    // The copy in the data folder wins for main.cpk. voice.cpk exists only in the content folder
    // and is addressed by its jar path.
    EXPECT_EQ(boundPaths(), (std::vector<std::string>{gameDataRoot + "main.cpk", packedRoot + "voice.cpk"}));
    for (const auto& b : AudioMiddleware::binds()) {
        if (b.path.ends_with("main.cpk")) {
            // With the tables, the priority counts from 0 in row order and is not the row id: id 1
            // gets 0 and id 2 gets 1.
            EXPECT_EQ(b.priority, 0);
        }
        if (b.path.ends_with("voice.cpk")) {
            EXPECT_EQ(b.priority, 1);
        }
    }
    EXPECT_EQ(errors("[QK]BindCPKFile Error: cpkPath:broken.cpk the archive is empty\r\n"), 1u);

    // Failed and missing archives count as done: the set-up still ran, once.
    AudioSoundComponent* a = atom();
    ASSERT_NE(a, nullptr);
    // Exactly 1: the set-up waits for the last of the archives instead of running after each of
    // them.
    EXPECT_EQ(a->setupCount(), 1);
    EXPECT_EQ(a->acfFile, "Game.acf");
    EXPECT_EQ(a->dspBusSetting, "DspBusSetting_0");
    EXPECT_TRUE(a->keepAcrossSceneLoads);
    EXPECT_FALSE(a->keepEarlierCueSheets);
    // BossFish_Dragon is held back for use on demand, the nameless row is skipped and HallFx
    // belongs to another package, which leaves two of the five rows.
    EXPECT_EQ(listedCueSheets(*a), (std::vector<std::string>{"BGM", "UI"}));
    EXPECT_TRUE(registered("BGM"));
    EXPECT_FALSE(registered("BossFish_Dragon"));  // on demand
    EXPECT_FALSE(registered("HallFx"));           // another package
}

TEST_F(CriAudioTest, MainResourcesWithoutArchivesStillSetUpAndReportZero) {
    config(kConfig);
    // The one archive row belongs to Hall, so the main resources have a cue sheet but no archive.
    tables("1\thall\thall.cpk\t1\tHall\n", "1\tx\tBGM\tbgm.acb\tbgm.awb\tMainRes\n");
    initObject();
    started();
    EXPECT_EQ(errors("[QK]LoadCRI Error, CPKFiles count is zero!\r\n"), 1u);
    ASSERT_NE(atom(), nullptr);
    EXPECT_EQ(atom()->setupCount(), 1);
    EXPECT_TRUE(registered("BGM"));

    // The empty name is the main resources: marked as a package, and the set-up runs again.
    int done = 0;
    // Returns false because no archive was found, yet the callback still runs, so a caller waiting
    // for the end is not left hanging.
    EXPECT_FALSE(ctrl().LoadCRIPackage("", [&] { ++done; }));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(atom()->setupCount(), 2);
    EXPECT_EQ(errors("CPKFiles count is zero!"), 2u);
    // The earlier call marked the empty name as loaded, so this one returns true, calls back at
    // once and leaves the set-up count at 2.
    EXPECT_TRUE(ctrl().LoadCRIPackage("", [&] { ++done; }));
    EXPECT_EQ(done, 2);
    EXPECT_EQ(atom()->setupCount(), 2);
}

TEST_F(CriAudioTest, EachPackageLoadsOnceAndEveryCallerHearsOfItsEnd) {
    config(kConfig);
    tables(
        "1\tmain\tmain.cpk\t1\tMainRes\n"
        "2\thall\thall.cpk\t2\tHall\n"
        "3\thall again\thall2.cpk\t3\tHall\n",
        "1\tx\tBGM\tbgm.acb\tbgm.awb\tMainRes\n"
        "2\tx\tHallFx\thall.acb\thall.awb\tHall\n"
        "3\tx\tBossFish_Hall\tboss.acb\tboss.awb\tHall\n"
        "4\tx\tArenaFx\tarena.acb\tarena.awb\tArena\n");
    gameData("VcRs/main.cpk", "main");
    gameData("VcRs/hall.cpk", "hall");
    gameData("VcRs/hall2.cpk", "hall two");
    initObject();
    started();
    // The main archives are in the list already, so later checks compare against this size.
    const auto bindsBefore = AudioMiddleware::binds().size();

    int first = 0, second = 0, third = 0;
    EXPECT_TRUE(ctrl().LoadCRIPackage("Hall", [&] { ++first; }));
    EXPECT_EQ(first, 0);  // binding
    // A second call while the first is still binding completes at once.
    EXPECT_TRUE(ctrl().LoadCRIPackage("Hall", [&] { ++second; }));
    EXPECT_EQ(second, 1);
    // The second caller was called back before the package was usable: its callback does not mean
    // that the cue sheets are registered.
    EXPECT_FALSE(registered("HallFx"));

    advance(0.1);
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(registered("HallFx"));
    // The package's sheet is appended to the main ones. BossFish_Hall is not listed, being on
    // demand.
    EXPECT_EQ(listedCueSheets(*atom()), (std::vector<std::string>{"BGM", "HallFx"}));
    EXPECT_EQ(AudioMiddleware::binds().size(), bindsBefore + 2);

    EXPECT_TRUE(ctrl().LoadCRIPackage("Hall", [&] { ++third; }));
    EXPECT_TRUE(ctrl().LoadCRIPackage("Hall"));  // no callback
    advance(0.1);
    EXPECT_EQ(third, 1);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(AudioMiddleware::binds().size(), bindsBefore + 2);
    // Three calls with a callback and one without: the line is logged per call, including those
    // that load nothing.
    EXPECT_EQ(cap.count(LogSeverity::Plain, "LoadCRIPackage: Hall"), 4u);

    // A package without archive rows completes at once and still adds its cue sheets.
    int arena = 0;
    EXPECT_TRUE(ctrl().LoadCRIPackage("Arena", [&] { ++arena; }));
    EXPECT_EQ(arena, 1);
    EXPECT_TRUE(registered("ArenaFx"));
}

TEST_F(CriAudioTest, APackageAskedForBeforeTheMiddlewareIsUpStillCompletes) {
    config(kConfig);
    tables("1\thall\thall.cpk\t1\tHall\n", "1\tx\tHallFx\thall.acb\thall.awb\tHall\n");
    gameData("VcRs/hall.cpk", "hall");
    int done = 0;
    // Neither LoadCRI nor an initialiser came first, so there is no binder and no sound component.
    // The call reports both, binds nothing, and still returns true and calls back at once.
    EXPECT_TRUE(ctrl().LoadCRIPackage("Hall", [&] { ++done; }));
    EXPECT_EQ(done, 1);
    EXPECT_EQ(errors("BindCPKFile: the archive binder is not created"), 1u);
    EXPECT_EQ(errors("[QK]LoadPackageCueSheets Error, mCriAtom == null! package: Hall\r\n"), 1u);
    EXPECT_TRUE(AudioMiddleware::binds().empty());
}

}  // namespace

// Selects the lists of the string maps, which the build itself never does.
struct CriAudioCtrlTestSeam {
    // Has to be applied before the controller loads anything, and again after a controller has
    // been replaced.
    static void selectStringMaps(CriAudioCtrl& ctrl) { ctrl.mExcelConfig = false; }
};

namespace {

// Runs the controller on numbered keys in the string maps in place of the audio tables.
class StringMapListsTest : public CriAudioTest {
protected:
    void SetUp() override {
        CriAudioCtrlTestSeam::selectStringMaps(ctrl());
        initObject();
    }
    void cpkFiles(const std::string& text) { gameData("Config/CPKFiles.txt", text); }
};

TEST_F(StringMapListsTest, ArchivesAreReadUpToTheFirstEmptyKeyAndBoundByTheirNumber) {
    // Numbering stops at the first gap: CueSheet3 is absent, so CueSheet4 is not reached. Sheet 2
    // has no AWB key and is still taken, with an empty wave file.
    config(std::string(kConfig) +
           "CueSheet1=BGM\nACB1=bgm.acb\nAWB1=bgm.awb\n"
           "CueSheet2=BossFish_Dragon\nACB2=dragon.acb\n"
           "CueSheet4=Unreached\nACB4=never.acb\n");
    // CPK2 names a file that does not exist, which does not end the list; the absent CPK4 does, so
    // CPK5 is not bound although its file is there.
    cpkFiles("CPK1=main.cpk\nCPK2=missing.cpk\nCPK3=voice.cpk\nCPK5=after_the_gap.cpk\n");
    gameData("VcRs/main.cpk", "main");
    gameData("VcRs/voice.cpk", "voice");
    gameData("VcRs/after_the_gap.cpk", "never bound");
    // The audio tables are not read by this variant.
    tables("1\ttable\ttable.cpk\t1\tMainRes\n", "1\tx\tTableSheet\tt.acb\tt.awb\tMainRes\n");
    gameData("VcRs/table.cpk", "table");

    started();
    const std::string root = (dir.path / "data/zevizorerazad/VcRs/").generic_string();
    EXPECT_EQ(boundPaths(), (std::vector<std::string>{root + "main.cpk", root + "voice.cpk"}));
    for (const auto& b : AudioMiddleware::binds()) {
        if (b.path.ends_with("main.cpk")) {
            // Here the priority is the number in the key, so voice.cpk keeps 3 even though the
            // second archive was not bound.
            EXPECT_EQ(b.priority, 1);
        }
        if (b.path.ends_with("voice.cpk")) {
            EXPECT_EQ(b.priority, 3);
        }
    }

    // Set up once the last archive is done (the missing one counts), with the cue sheets of "CRIConfig" in
    // key order; none is held back for use on demand.
    AudioSoundComponent* a = atom();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->setupCount(), 1);
    EXPECT_EQ(listedCueSheets(*a), (std::vector<std::string>{"BGM", "BossFish_Dragon"}));
    ASSERT_EQ(a->cueSheets.size(), 2u);
    EXPECT_EQ(a->cueSheets[0].acbFile, "bgm.acb");
    EXPECT_EQ(a->cueSheets[0].awbFile, "bgm.awb");
    EXPECT_EQ(a->cueSheets[1].acbFile, "dragon.acb");
    EXPECT_EQ(a->cueSheets[1].awbFile, "");
    EXPECT_TRUE(registered("BossFish_Dragon"));
    EXPECT_FALSE(registered("TableSheet"));
    EXPECT_FALSE(registered("Unreached"));
}

TEST_F(StringMapListsTest, AMissingOrEmptyArchiveListIsReportedAndNothingIsSetUp) {
    struct Case {
        const char* what;
        // A null leaves the file out, whereas a map with an empty first key exists but yields no
        // entries; the two give different errors.
        const char* cpkFiles;  // null: no map
        const char* error;
    };
    const Case cases[] = {
        {"no map", nullptr, "[QK]LoadCRI Error, CPKFiles load fail!\r\n"},
        {"an empty first key", "CPK1=\nCPK2=main.cpk\n", "[QK]LoadCRI Error, CPKFiles count is zero!\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case brought the middleware up. Resetting it lets `started` check a real
        // start again.
        AudioMiddleware::reset();
        std::filesystem::remove(dir.path / "data/zevizorerazad/Config/CPKFiles.txt");
        if (c.cpkFiles) cpkFiles(c.cpkFiles);
        config(kConfig);
        gameData("VcRs/main.cpk", "main");
        cap.clear();
        // The load itself succeeds and the middleware comes up; the archive list is the part that
        // fails, so there is an error but no bind and no sound component.
        started();
        EXPECT_EQ(errors(c.error), 1u);
        EXPECT_TRUE(AudioMiddleware::binds().empty());
        EXPECT_EQ(atom(), nullptr);
        engine::Object::DestroyImmediate(ctrl().gameObject());
        // The replacement controller starts out with the tables, so the string maps have to be
        // selected again.
        CriAudioCtrlTestSeam::selectStringMaps(ctrl());
    }
    EXPECT_EQ(std::string(CriAudioCtrl::CPKFilesName), "CPKFiles");
    EXPECT_EQ(std::string(CriAudioCtrl::CRIFilesName), "CRIFiles");
    // The constant keeps its value whatever the seam does to a controller.
    EXPECT_TRUE(CriAudioCtrl::EXCEL_CRI_CONFIG);
}

// Starts with one on-demand cue sheet that is known but not yet registered, so that the tests can
// count its uses from zero.
class CueSheetUseTest : public CriAudioTest {
protected:
    void SetUp() override {
        config(kConfig);
        // Two rows share the on-demand name with different files, to show which one a load picks.
        tables("1\tmain\tmain.cpk\t1\tMainRes\n",
               "1\tx\tBossFish_Dragon\tdragon.acb\tdragon.awb\tMainRes\n"
               "2\tx\tBossFish_Dragon\tlater.acb\tlater.awb\tMainRes\n"
               "3\tx\tBGM\tbgm.acb\tbgm.awb\tMainRes\n");
        gameData("VcRs/main.cpk", "main");
        initObject();
        started();
    }
    static constexpr const char* kBoss = "BossFish_Dragon";
};

TEST_F(CueSheetUseTest, UsesAreCountedAndTheLastUnloadRemovesOneSecondLater) {
    ctrl().LoadCueSheet(kBoss);
    ctrl().LoadCueSheet(kBoss);
    // Two uses but one registration: the second load just raises the use count.
    EXPECT_EQ(AudioMiddleware::addCount(kBoss), 1);
    auto sheet = AudioMiddleware::findCueSheet(kBoss);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->acbFile, "dragon.acb");  // the first row listed wins
    EXPECT_EQ(sheet->awbFile, "dragon.awb");
    // A non-zero id ties the sheet to the binder that holds the archives.
    EXPECT_NE(sheet->binderId, 0u);

    ctrl().UnloadCueSheet(kBoss);
    ctrl().UnloadCueSheet(kBoss);
    // Half a second is short of the delay; the 0.6 s that follow bring the total to 1.1 s. Two
    // unloads still lead to a single removal.
    advance(0.5);
    EXPECT_TRUE(registered(kBoss));
    advance(0.6);
    EXPECT_FALSE(registered(kBoss));
    EXPECT_EQ(AudioMiddleware::removeCount(kBoss), 1);

    // No use left: a further unload changes nothing, and the next load registers it again.
    ctrl().UnloadCueSheet(kBoss);
    advance(1.2);
    EXPECT_EQ(AudioMiddleware::removeCount(kBoss), 1);
    ctrl().LoadCueSheet(kBoss);
    EXPECT_EQ(AudioMiddleware::addCount(kBoss), 2);
}

TEST_F(CueSheetUseTest, ALoadWithinTheSecondKeepsTheCueSheet) {
    ctrl().LoadCueSheet(kBoss);
    ctrl().UnloadCueSheet(kBoss);
    advance(0.5);
    ctrl().LoadCueSheet(kBoss);
    // Reaches 1.5 s after the unload, past the moment of the pending removal, which has to notice
    // the new use and leave the sheet registered.
    advance(1.0);
    EXPECT_TRUE(registered(kBoss));
    EXPECT_EQ(AudioMiddleware::addCount(kBoss), 1);
    EXPECT_EQ(AudioMiddleware::removeCount(kBoss), 0);
}

TEST_F(CueSheetUseTest, NamesThatAreNotOnDemandAreIgnored) {
    // Each name fails for a different reason: BGM is registered at start-up, BossFish_Unknown has
    // the on-demand prefix but no row, and the last is empty.
    for (const char* name : {"BGM", "BossFish_Unknown", ""}) {
        SCOPED_TRACE(name);
        // BGM has been added during start-up, so the check is that the count does not change, not
        // that it is zero.
        const int adds = AudioMiddleware::addCount(name);
        ctrl().LoadCueSheet(name);
        ctrl().UnloadCueSheet(name);
        advance(1.2);
        EXPECT_EQ(AudioMiddleware::addCount(name), adds);
        EXPECT_EQ(AudioMiddleware::removeCount(name), 0);
    }
    EXPECT_TRUE(registered("BGM"));
}

TEST_F(CueSheetUseTest, ATimeScaleOfZeroHoldsAPendingUnload) {
    ctrl().LoadCueSheet(kBoss);
    ctrl().UnloadCueSheet(kBoss);
    engine::Time::setTimeScale(0);
    // The delay counts game time: three seconds of frames at scale 0 add nothing to it.
    advance(3.0);
    EXPECT_TRUE(registered(kBoss));
    engine::Time::setTimeScale(0.5f);
    advance(1.6);
    EXPECT_TRUE(registered(kBoss));  // 0.8 s of game time so far
    // 0.6 s at half speed adds 0.3 s to the 0.8 s so far, and 1.1 s is past the delay.
    advance(0.6);
    EXPECT_FALSE(registered(kBoss));
}

TEST_F(CueSheetUseTest, WithTimeStoppedPackagesStillBindAndUsesStayCounted) {
    tables("1\tmain\tmain.cpk\t1\tMainRes\n2\thall\thall.cpk\t2\tHall\n",
           "1\tx\tBossFish_Dragon\tdragon.acb\tdragon.awb\tMainRes\n"
           "2\tx\tBossFish_Hall\thall.acb\thall.awb\tHall\n");
    // SetUp has already made the controller read the old tables, so both caches must be dropped
    // for the Hall rows to be seen.
    ExcelManager::DestroyInstance();
    ExcelUtils::ResetCache();
    gameData("VcRs/hall.cpk", "hall");
    engine::Time::setTimeScale(0);
    // Binding goes by frames, not by game time.
    int done = 0;
    EXPECT_TRUE(ctrl().LoadCRIPackage("Hall", [&] { ++done; }));
    advance(0.1);
    EXPECT_EQ(done, 1);
    // Three uses, two given back: the unloads wait for game time, and with it one use stays.
    for (int i = 0; i < 3; ++i) ctrl().LoadCueSheet("BossFish_Hall");
    ctrl().UnloadCueSheet("BossFish_Hall");
    ctrl().UnloadCueSheet("BossFish_Hall");
    // Long enough for an unload that ignored the time scale to have run.
    advance(5.0);
    EXPECT_EQ(AudioMiddleware::addCount("BossFish_Hall"), 1);
    EXPECT_EQ(AudioMiddleware::removeCount("BossFish_Hall"), 0);
    engine::Time::setTimeScale(1);
    advance(1.1);
    EXPECT_TRUE(registered("BossFish_Hall"));
    // Gives back the third and last use, so this time the removal goes through.
    ctrl().UnloadCueSheet("BossFish_Hall");
    advance(1.1);
    EXPECT_FALSE(registered("BossFish_Hall"));
    EXPECT_EQ(AudioMiddleware::removeCount("BossFish_Hall"), 1);
}

TEST_F(CueSheetUseTest, DestroyingTheControllerUnbindsAndDropsPendingUnloads) {
    ctrl().LoadCueSheet(kBoss);
    ctrl().UnloadCueSheet(kBoss);
    engine::Object::Destroy(ctrl().gameObject());
    // Destroy takes effect at the end of the frame. 1.2 s also passes the unload delay, so a
    // removal that had outlived the controller would show in the count.
    advance(1.2);
    for (const auto& b : AudioMiddleware::binds()) EXPECT_FALSE(b.bound) << b.path;
    // The pending unload went with its controller.
    EXPECT_EQ(AudioMiddleware::removeCount(kBoss), 0);
}

}  // namespace
}  // namespace ROZazuvi
