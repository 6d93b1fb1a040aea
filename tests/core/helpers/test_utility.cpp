/*
 * Checks the static helpers of Utility, from pure string, bit-mask, digest and clock functions to
 * ones that read or change engine state, files and the screen. The pure helpers run as plain
 * tests, mostly over tables of inputs and expected results. The rest share a fixture that gives
 * each test a scratch folder with a player running on it and resets several process-wide engine
 * settings around it. Within a fixture test the order of steps matters: platform, files or objects
 * are set up first, then the helper is called and its effect is read back through the engine.
 * Handlers, the interface scale and similar static state that the fixture does not reset are
 * restored by the test that changed them.
 */
#include <gtest/gtest.h>

#include <optional>

#include <algorithm>
#include <sstream>
#include <thread>

#include "client/core/app/FxLevel.h"
#include "client/core/data/I18NManager.h"
#include "client/core/helpers/Utility.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/device/Application.h"
#include "engine/device/Quality.h"
#include "engine/device/Screen.h"
#include "engine/render/BuiltinResources.h"
#include "engine/render/Volume.h"
#include "engine/timeline/Playables.h"
#include "engine/ui/UIToolkit.h"
#include "test_files_support.h"

namespace ROZazuvi {
namespace {

using engine::RuntimePlatform;
using fishtest::ScratchDir;
using fishtest::writeFile;
namespace fs = std::filesystem;

TEST(UtilityTextTest, ReplaceAndPathPieces) {
    struct ReplaceCase {
        std::string text, oldValue, newValue;
        int start;
        std::string expected;
    };
    // Only the first match at or after start is replaced. With "a-b-c" and start 2, the search
    // skips the dash at index 1 and hits the one at 3, giving "a-b+c". The inserted text is not
    // scanned again, so "xx" becomes "yyx". A start equal to the length is legal and finds
    // nothing.
    const ReplaceCase replaces[] = {
        {"a-b-c", "-", "+", 0, "a+b-c"}, {"a-b-c", "-", "+", 2, "a-b+c"}, {"abc", "-", "+", 0, "abc"},
        {"a-b-c", "-", "+", 4, "a-b-c"}, {"xx", "x", "yy", 0, "yyx"},     {"ab", "b", "", 2, "ab"},
    };
    for (const auto& c : replaces)
        EXPECT_EQ(Utility::Replace(c.text, c.oldValue, c.newValue, c.start), c.expected) << c.text << c.start;
    // Start 3 lies past the end of the two-character text and throws, whereas start 2 in the table
    // above is accepted.
    EXPECT_THROW(Utility::Replace("ab", "a", "b", 3), std::out_of_range);

    // None: the call fails with an argument-range error (no "/" or no ".").
    struct PathCase {
        std::string path;
        std::optional<std::string> dir;
        std::string ext;
        std::optional<std::string> noExt;
    };
    // The directory ends at the last "/" and the extension begins after the last "." of the entire
    // path, not of its last piece. Hence "a/b.c/d" has the extension "c/d" and the stem "a/b".
    // Without a dot, GetFileExt gives back the whole input instead of failing, while the stem call
    // throws.
    const PathCase paths[] = {
        {"dir/name.txt", "dir", "txt", "dir/name"},
        {"dir/name", "dir", "dir/name", std::nullopt},
        {"name.tar.gz", std::nullopt, "gz", "name.tar"},
        {"a/b.c/d", "a/b.c", "c/d", "a/b"},
        {"", std::nullopt, "", std::nullopt},
    };
    for (const auto& c : paths) {
        if (c.dir)
            EXPECT_EQ(Utility::GetDirName(c.path), *c.dir) << c.path;
        else
            EXPECT_THROW(Utility::GetDirName(c.path), std::out_of_range) << c.path;
        EXPECT_EQ(Utility::GetFileExt(c.path), c.ext) << c.path;
        if (c.noExt)
            EXPECT_EQ(Utility::GetFilePathNoExt(c.path), *c.noExt) << c.path;
        else
            EXPECT_THROW(Utility::GetFilePathNoExt(c.path), std::out_of_range) << c.path;
    }
    EXPECT_EQ(Utility::ResolveFileName("a/b/c.txt", '/'), "c.txt");
    // The separator is the one passed in, not the platform's: a backslash is an ordinary character
    // when "/" is asked for, so the name comes back whole.
    EXPECT_EQ(Utility::ResolveFileName("a\\b", '/'), "a\\b");
    EXPECT_EQ(Utility::ResolveFileName("a\\b", '\\'), "b");
}

TEST(UtilityTextTest, CullingMaskBits) {
    struct Case {
        int mask, n;
        bool flag;
        int expected;
    };
    // The bit index counts modulo 32. Index 33 therefore sets bit 1 (value 2), -1 sets bit 31
    // (INT32_MIN), and 64 means bit 0, which is already set in 5, so 5 stays. Clearing bit 31 of
    // -1 leaves INT32_MAX.
    const Case cases[] = {
        {0, 33, true, 2},           {0, 1, true, 2},          {3, 0, false, 2}, {0, 31, true, INT32_MIN},
        {-1, 31, false, INT32_MAX}, {0, -1, true, INT32_MIN}, {5, 64, true, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(Utility::SetCullingMask(c.mask, c.n, c.flag), c.expected) << c.mask << " " << c.n;
    EXPECT_TRUE(Utility::GetCullingMaskState(2, 1));
    // Reading wraps the index just as setting does: 33 is bit 1, which is set in 2.
    EXPECT_TRUE(Utility::GetCullingMaskState(2, 33));
    EXPECT_FALSE(Utility::GetCullingMaskState(2, 0));
    EXPECT_TRUE(Utility::GetCullingMaskState(INT32_MIN, 31));
}

TEST(UtilityDigestTest, Md5Base64AndCrc) {
    EXPECT_EQ(Utility::CalcMD5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Utility::CalcMD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Utility::CalcMD5("\xE4\xB8\xAD"),
              "aed1dfbc31703955e64806b799b67645");  // UTF-8 bytes of a CJK character

    std::vector<uint8_t> src{'a', 'b', 'c'};
    // The digest needs 16 bytes. The 15-byte buffer is filled with a marker value so that a
    // partial write before the refusal would show up.
    std::vector<uint8_t> dst(16), shortDst(15, 0xAA);
    EXPECT_TRUE(Utility::CalcMD5(src, dst));
    EXPECT_EQ(dst[0], 0x90);
    EXPECT_EQ(dst[15], 0x72);
    // A destination that is too short is reported by the return value, not by an exception, and
    // its content stays as it was.
    EXPECT_FALSE(Utility::CalcMD5(src, shortDst));
    EXPECT_EQ(shortDst, std::vector<uint8_t>(15, 0xAA));

    struct B64 {
        std::string text, base64;
    };
    // The first rows cover the padding cases: one leftover byte gives two "=", two give one, three
    // give none. The last row has a two-byte UTF-8 character, so the encoding works on bytes: "h"
    // plus two bytes fill one group exactly.
    const B64 b64[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"h\xC3\xA9", "aMOp"}};
    for (const auto& c : b64) {
        EXPECT_EQ(Utility::Base64Encode(c.text), c.base64);
        EXPECT_EQ(Utility::Base64Decode(c.base64), c.text);
    }
    // Line breaks between groups are skipped when decoding, as in wrapped Base64 text.
    EXPECT_EQ(Utility::Base64Decode("Zm9v\r\nYmFy"), "foobar");
    // In order: a length that is no multiple of four, too much padding, a character outside the
    // alphabet, padding in front of data, and data after the padding has ended the text.
    for (const char* bad : {"Zg=", "Z===", "Zm9v!", "=Zm9", "Zg==Zg=="})
        EXPECT_THROW(Utility::Base64Decode(bad), FormatException) << bad;

    std::stringstream digits("123456789");
    EXPECT_EQ(Utility::CalcCrc32(digits), 0xCBF43926u);
    EXPECT_EQ(Utility::CalcCrc32(digits), 0u);  // left at its end: nothing more to read
    std::stringstream tail("ab123456789");
    // The checksum starts at the stream's current position, not at its beginning. Skipping "ab"
    // must therefore give the same value as the digits alone.
    tail.seekg(2);
    EXPECT_EQ(Utility::CalcCrc32(tail), 0xCBF43926u);
}

TEST(UtilityTimeTest, TimeStampRoundsHalvesToEven) {
    using namespace std::chrono;
    // The clock's own tick may be coarser than a nanosecond, so the cast is explicit. The table
    // uses whole microseconds to lose nothing on the common coarser clocks.
    auto at = [](nanoseconds ns) {
        return system_clock::time_point(duration_cast<system_clock::duration>(ns));
    };
    struct Case {
        nanoseconds since;
        bool full;
        double expected;
    };
    // With full set the result is in seconds, otherwise in milliseconds, and exact halves go to
    // the even neighbour. So 1.5 s gives 2 and 2.5 s also gives 2, but 2.501 s is past the half
    // and gives 3. Likewise 500 microseconds are 0.5 ms and give 0.
    const Case cases[] = {
        {milliseconds(1500), true, 2},           {milliseconds(2500), true, 2},
        {milliseconds(3500), true, 4},           {milliseconds(2501), true, 3},
        {microseconds(500), false, 0},           {microseconds(1500), false, 2},
        {microseconds(2500), false, 2},          {microseconds(2499), false, 2},
        {seconds(1700000000), true, 1700000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utility::GetTimeStamp(c.full, at(c.since)), c.expected) << c.since.count();

    // Without a time point the current time is used. The two calls read the clock separately and
    // round to different units, so they are compared with a tolerance of five seconds.
    double seconds = Utility::GetTimeStamp(true), millis = Utility::GetTimeStamp(false);
    EXPECT_NEAR(millis / 1000.0, seconds, 5.0);
    EXPECT_GT(seconds, 1.6e9);
}

class UtilityEngineTest : public ::testing::Test {
protected:
    // Must stay declared before player, whose initializer uses it. Members are destroyed in
    // reverse order, so the player goes away while the folder object still exists.
    ScratchDir dir;
    engine::Player player{fishtest::playerIn(dir)};
    // Asks again on each call because the path depends on the platform, which a test may switch
    // halfway.
    std::string game() const { return Utility::GameDataPath(); }

    void SetUp() override {
        engine::QualitySettings::reset();
        FxLevel::FxDeviceLevel = EFxLevel::High;
    }
    // These settings, resources and the translation manager are static and would otherwise carry
    // over into the next test in the same process. FxDeviceLevel is given its starting value in
    // SetUp instead.
    void TearDown() override {
        engine::QualitySettings::reset();
        engine::BuiltinResources::reset();
        I18NManager::DestroyInstance();
    }
};

TEST_F(UtilityEngineTest, MobileRootsAndPackedReads) {
    EXPECT_EQ(game(), dir.str("data") + "/zevizorerazad/");
    // On the player's initial platform the content path is a URL into a package, not a folder on
    // disk, so ordinary file calls cannot open it.
    const std::string packed = "jar:file://" + dir.str("content") + "!/assets/";
    EXPECT_EQ(Utility::ContentPath(), packed);
    EXPECT_EQ(Utility::PackagePath(), packed);

    // Packed files are read through the streaming-assets reader from the content folder.
    writeFile(dir.path / "content/RsVs", "list");
    std::string text;
    // The reader maps the package URL back to the scratch content folder, which is how the file
    // written above as content/RsVs is found.
    ASSERT_TRUE(engine::StreamingAssets::readAll(Utility::ContentPath() + "RsVs", text));
    EXPECT_EQ(text, "list");

    struct Case {
        RuntimePlatform platform;
        std::string game, content, package;
    };
    const std::string data = dir.str("content");
    // On iOS content and package share the Raw folder, while on Windows the package path is the
    // data folder itself and content lies below it. The editor's drive path is only compared as
    // text, so that drive need not exist.
    const Case cases[] = {
        {RuntimePlatform::IPhonePlayer, dir.str("data") + "/zevizorerazad/", data + "/Raw/", data + "/Raw/"},
        {RuntimePlatform::WindowsPlayer, data + "/", data + "/StreamingAssets/", data + "/"},
        {RuntimePlatform::WindowsEditor, "D:/zevizorerazad/", data + "/StreamingAssets/", data + "/"},
    };
    for (const auto& c : cases) {
        // Switching the platform on a running player must show at once in the three paths, so
        // caching them inside Utility would break this loop.
        engine::Application::setPlatform(c.platform);
        EXPECT_EQ(Utility::GameDataPath(), c.game);
        EXPECT_EQ(Utility::ContentPath(), c.content);
        EXPECT_EQ(Utility::PackagePath(), c.package);
    }
}

TEST_F(UtilityEngineTest, NetworkQueriesByPlatform) {
    using engine::NetworkReachability;
    struct Case {
        RuntimePlatform platform;
        NetworkReachability reach;
        bool net, wifi;
    };
    // Reachability counts only on the mobile platforms: carrier data means a network but no WiFi.
    // The desktop rows expect true for both even when the engine reports NotReachable.
    const Case cases[] = {
        {RuntimePlatform::Android, NetworkReachability::NotReachable, false, false},
        {RuntimePlatform::Android, NetworkReachability::ReachableViaCarrierDataNetwork, true, false},
        {RuntimePlatform::IPhonePlayer, NetworkReachability::ReachableViaLocalAreaNetwork, true, true},
        {RuntimePlatform::WindowsPlayer, NetworkReachability::NotReachable, true, true},
        {RuntimePlatform::LinuxPlayer, NetworkReachability::NotReachable, true, true},
    };
    for (const auto& c : cases) {
        engine::Application::setPlatform(c.platform);
        engine::Application::setInternetReachability(c.reach);
        EXPECT_EQ(Utility::CheckNetStatus(), c.net);
        EXPECT_EQ(Utility::IsConnectedWiFi(), c.wifi);
    }
    EXPECT_TRUE(Utility::IsSupportGpuInstancing());
    engine::QualitySettings::setGraphicsDeviceType(engine::GraphicsDeviceType::OpenGLES2);
    EXPECT_FALSE(Utility::IsSupportGpuInstancing());
}

TEST_F(UtilityEngineTest, FileDigestsOnWorkersCompleteOnTheMainThread) {
    writeFile(dir.path / "abc.txt", "abc");
    writeFile(dir.path / "digits.txt", "123456789");
    EXPECT_EQ(Utility::CalcFileMD5(dir.str("abc.txt")), Utility::CalcMD5("abc"));
    // The direct call throws to its caller. The asynchronous calls below cannot, so a missing file
    // there ends as a faulted task.
    EXPECT_THROW(Utility::CalcFileMD5(dir.str("missing")), std::exception);

    auto md5 = Utility::CalcFileMD5Async(dir.str("abc.txt"));
    auto crc = Utility::CalcFileCrc32(dir.str("digits.txt"));
    auto missing = Utility::CalcFileCrc32(dir.str("missing"));
    // Completion is delivered on the main thread, so the loop has to tick the player while the
    // workers read. The sleep gives them time, and the limit of 500 rounds makes a stuck task fail
    // the test instead of hanging it.
    for (int i = 0; i < 500 && !(md5.isCompleted() && crc.isCompleted() && missing.isCompleted()); ++i) {
        player.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Has to be a fatal check, because the results read below exist only once the tasks have
    // completed.
    ASSERT_TRUE(md5.isCompleted() && crc.isCompleted() && missing.isCompleted());
    EXPECT_EQ(md5.result(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(crc.result(), 0xCBF43926u);
    EXPECT_TRUE(missing.isFaulted());
}

TEST_F(UtilityEngineTest, WalkDirListsFoldersBeforeTheirFilesAndSkipsMeta) {
    writeFile(dir.path / "w/x.txt", "");
    writeFile(dir.path / "w/x.txt.meta", "");
    writeFile(dir.path / "w/a/y.lua", "");
    writeFile(dir.path / "w/a/y.lua.meta", "");
    // Has ".meta" in the middle of its name. Only names ending in ".meta" are skipped, so this
    // file must be listed.
    writeFile(dir.path / "w/a/b/z.meta.txt", "");
    fs::create_directories(dir.path / "w/e");

    // The lists start non-empty to show that WalkDir appends to them and does not clear what the
    // caller already collected.
    std::vector<std::string> files{"given"}, folders{"given"};
    Utility::WalkDir(dir.str("w"), files, folders);
    EXPECT_EQ(files, (std::vector<std::string>{"given", dir.str("w/x.txt"), dir.str("w/a/y.lua"),
                                               dir.str("w/a/b/z.meta.txt")}));
    // The one given entry plus a, a/b and e. The starting folder w itself is not listed.
    ASSERT_EQ(folders.size(), 4u);
    EXPECT_EQ(folders[0], "given");
    // Depth first: a, then a/b before the sibling e (whatever order the two siblings come in).
    auto pos = [&](const std::string& rel) {
        // A folder that is not in the list yields the list's size, 4. That is why the later check
        // that e's position is below 4 proves that e was found.
        return std::find(folders.begin(), folders.end(), dir.str(rel)) - folders.begin();
    };
    EXPECT_EQ(pos("w/a/b"), pos("w/a") + 1);
    EXPECT_LT(pos("w/e"), 4);
    EXPECT_THROW(Utility::WalkDir(dir.str("missing"), files, folders), fs::filesystem_error);
}

TEST_F(UtilityEngineTest, WalkDirDoesNotFollowLinksToFolders) {
    writeFile(dir.path / "w/a/y.lua", "");
    writeFile(dir.path / "elsewhere/z.lua", "");
    fs::create_directory_symlink("../elsewhere", dir.path / "w/out");
    // Points back to w. Following it would go round through w/a/loop again and again, so this link
    // also guards against endless recursion.
    fs::create_directory_symlink("..", dir.path / "w/a/loop");
    fs::create_symlink("../elsewhere/z.lua", dir.path / "w/z.lua");  // a link to a file is a file here

    std::vector<std::string> files, folders;
    Utility::WalkDir(dir.str("w"), files, folders);
    // The order in which a directory returns its entries is unspecified, so the files are sorted
    // before being compared.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{dir.str("w/a/y.lua"), dir.str("w/z.lua")}));
    EXPECT_EQ(folders, (std::vector<std::string>{dir.str("w/a")}));
}

TEST_F(UtilityEngineTest, CleanClientResRemovesExactlyTheThreeEntries) {
    const fs::path root = game();
    writeFile(root / "Update/pkg.lzp", "p");
    writeFile(root / "Data/Infos/Versions/v1.xml", "v");
    writeFile(root / "Data/Infos/GmStIf.xml", "settings");
    writeFile(root / "RsFls/a.qka", "bundle");

    // The record file vs.xml decides whether anything happens. While it is missing the call
    // returns false and leaves the update package and the version files in place.
    EXPECT_FALSE(Utility::CleanClientRes());
    EXPECT_TRUE(fs::exists(root / "Update/pkg.lzp"));
    EXPECT_TRUE(fs::exists(root / "Data/Infos/Versions/v1.xml"));

    writeFile(root / "Data/Infos/vs.xml", "record");
    // With the record present, the record, the Versions folder and the Update folder are removed.
    // The neighbouring settings file and the bundle folder must survive, so deleting all of
    // Data/Infos would be wrong.
    EXPECT_TRUE(Utility::CleanClientRes());
    EXPECT_FALSE(fs::exists(root / "Data/Infos/vs.xml"));
    EXPECT_FALSE(fs::exists(root / "Data/Infos/Versions"));
    EXPECT_FALSE(fs::exists(root / "Update"));
    EXPECT_TRUE(fs::exists(root / "Data/Infos/GmStIf.xml"));
    EXPECT_TRUE(fs::exists(root / "RsFls/a.qka"));

    writeFile(root / "Data/Infos/vs.xml", "record");
    EXPECT_TRUE(Utility::CleanClientRes());  // the optional folders may be missing
}

TEST_F(UtilityEngineTest, SetQualityLevelPicksLevelScaleAndLod) {
    struct Case {
        int quality, fx, height;
        int level;
        float scale;
        int lod;
    };
    // Quality is clamped to 0..2, so 5 acts as 2 and -4 as 0. An fx of -1 overrides it and selects
    // level 3. The scale also depends on the screen height: level 0 gives 0.8 at 1440 and level 3
    // gives 0.6, but at height 600 both become 1.08, so a scale above 1 is possible.
    const Case cases[] = {
        {5, 0, 1080, 2, 1.0f, 500},  {2, 1, 1080, 2, 1.0f, 500},  {1, 0, 1080, 1, 0.9f, 400},
        {0, 0, 1440, 0, 0.8f, 300},  {0, 0, 600, 0, 1.08f, 300},  {-4, 2, 1440, 0, 0.8f, 300},
        {1, -1, 1440, 3, 0.6f, 300}, {2, -1, 1080, 3, 0.6f, 300}, {1, -1, 600, 3, 1.08f, 300},
    };
    std::vector<ERenderQualityLevel> raised;
    // The handler holds a reference to the local vector, and the event is static and outlives this
    // test. It must be removed before the vector goes out of scope.
    int id = Utility::RenderQualityChangeEvent::Add([&](ERenderQualityLevel l) { raised.push_back(l); });
    for (const auto& c : cases) {
        // The height must be set before SetQualityLevel, since the scale is worked out from it
        // during that call.
        engine::Screen::setResolution(1920, c.height);
        raised.clear();
        int expensiveBefore = engine::QualitySettings::expensiveSwitches();
        Utility::SetQualityLevel(c.quality, c.fx);
        EXPECT_EQ(engine::QualitySettings::GetQualityLevel(), c.level) << c.quality << "," << c.fx;
        EXPECT_EQ(Utility::RenderQualityLevel(), static_cast<ERenderQualityLevel>(c.level));
        EXPECT_FLOAT_EQ(engine::QualitySettings::renderScale(), c.scale)
            << c.quality << "," << c.fx << " h" << c.height;
        EXPECT_EQ(engine::QualitySettings::globalMaximumLOD(), c.lod);
        EXPECT_EQ(static_cast<int>(FxLevel::FxDeviceLevel), c.fx);
        // Exactly one event per call, even if the level stays the same: the first two rows both
        // select level 2, and the second still has to raise it.
        EXPECT_EQ(raised, std::vector<ERenderQualityLevel>{static_cast<ERenderQualityLevel>(c.level)});
        EXPECT_EQ(engine::QualitySettings::expensiveSwitches(), expensiveBefore);  // switched cheaply
    }
    Utility::RenderQualityChangeEvent::Remove(id);
    raised.clear();
    Utility::SetQualityLevel(1, 0);
    EXPECT_TRUE(raised.empty());
}

TEST_F(UtilityEngineTest, QualityEventSubscriptionsFromManyThreads) {
    std::atomic<int> calls{0};
    // Each thread writes only its own eight slots, for example thread 3 with i = 5 writes slot 29,
    // so the vector needs no lock. The counter is atomic because the handlers share it.
    std::vector<int> ids(64);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 8; ++i)
                ids[t * 8 + i] =
                    Utility::RenderQualityChangeEvent::Add([&](ERenderQualityLevel) { ++calls; });
        });
    for (auto& th : threads) th.join();
    Utility::SetQualityLevel(2, 0);
    // One call for each of the 8 * 8 handlers. A smaller number would mean that a concurrent Add
    // lost a subscription.
    EXPECT_EQ(calls.load(), 64);

    threads.clear();
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Ids are removed by new threads, not by the ones that added them, so a subscription
            // is not tied to its thread.
            for (int i = 0; i < 8; ++i) Utility::RenderQualityChangeEvent::Remove(ids[t * 8 + i]);
        });
    for (auto& th : threads) th.join();
    // Also relies on the other tests having removed their handlers, since the list is shared by
    // the whole process.
    EXPECT_FALSE(Utility::RenderQualityChangeEvent::HasHandlers());
}

TEST_F(UtilityEngineTest, BloomSwitchesEveryVolumeAndTheNamedOne) {
    // The volumes get different layers, among them 0 and 31, to show that switching bloom does not
    // depend on the layer.
    auto makeVolume = [](const std::string& name, bool withBloom, int layer) {
        auto* go = engine::GameObject::Create(name);
        go->setLayer(layer);
        auto* v = go->AddComponent<engine::Volume>();
        v->profile = std::make_shared<engine::VolumeProfile>();
        if (withBloom) v->profile->Add<engine::Bloom>();
        return v;
    };
    auto* a = makeVolume("Global Volume", true, 0);
    auto* b = makeVolume("Bloom Volume", true, 31);
    auto* none = makeVolume("Plain", false, 3);
    auto* off = makeVolume("Off", true, 0);
    off->gameObject()->SetActive(false);

    // Glow level 0 turns bloom off in the profiles of active volumes. A profile without bloom is
    // passed over, not given one.
    Utility::SetGlowLevel(0);
    EXPECT_FALSE(a->profile->TryGet<engine::Bloom>()->active);
    EXPECT_FALSE(b->profile->TryGet<engine::Bloom>()->active);
    EXPECT_TRUE(off->profile->TryGet<engine::Bloom>()->active);  // inactive volumes are not touched
    EXPECT_FALSE(none->profile->Has<engine::Bloom>());
    Utility::SetBloomActive(true);
    EXPECT_TRUE(a->profile->TryGet<engine::Bloom>()->active);

    // Unlike the on/off switch, the intensity goes only to the object named "Bloom Volume". The
    // global volume keeps its 0.
    Utility::SetBloomIntensity(2.5f);
    EXPECT_FLOAT_EQ(b->profile->TryGet<engine::Bloom>()->intensity, 2.5f);
    EXPECT_FLOAT_EQ(a->profile->TryGet<engine::Bloom>()->intensity, 0.0f);
    engine::Object::DestroyImmediate(b->gameObject());
    Utility::SetBloomIntensity(1.0f);  // no such object: nothing happens
}

TEST_F(UtilityEngineTest, TimelinePauseAndResumeTheRootPlayable) {
    auto* go = engine::GameObject::Create("timeline");
    auto* director = go->AddComponent<engine::PlayableDirector>();
    Utility::PauseTimeline(go);  // no graph: nothing to pause
    director->Play(std::make_shared<engine::TimelineAsset>());
    // The graph exists only after Play. The graph and playable values are handles, so the speeds
    // read below show what the helper changed through the director.
    engine::PlayableGraph graph = director->playableGraph();
    engine::Playable root = graph.GetRootPlayable(0);
    engine::Playable second = graph.CreatePlayable();
    graph.AddRoot(second);
    // Pausing sets the speed of root 0 to zero and resuming sets it back to 1. The second root was
    // added to prove that other roots keep their speed.
    Utility::PauseTimeline(go);
    EXPECT_EQ(root.GetSpeed(), 0.0);
    EXPECT_EQ(second.GetSpeed(), 1.0);
    Utility::ResumeTimeline(go);
    EXPECT_EQ(root.GetSpeed(), 1.0);
    // An object without a director, and a null object, are accepted and ignored.
    Utility::PauseTimeline(engine::GameObject::Create("plain"));
    Utility::PauseTimeline(nullptr);
}

TEST_F(UtilityEngineTest, ActualBoundsOfAnInterfaceComponent) {
    engine::ui::GComponent root;
    root.x = 100;
    root.y = 50;
    auto* child = root.AddChild(std::make_unique<engine::ui::GComponent>());
    child->x = 10;
    child->y = 20;
    child->width = 200;
    child->height = 100;
    child->pivotX = 0.5f;
    child->pivotY = 0.5f;
    engine::ui::UIContentScaler::setScaleFactor(2.0f);

    // Position is the parent's plus the child's own: 100 + 10 and 50 + 20. The scale factor
    // applies only to the size, so 200 x 100 becomes 400 x 200. The pivot does not count while it
    // is not the anchor.
    auto corner = Utility::GetGComponentActualBounds(child);
    EXPECT_EQ(corner, (std::array<float, 4>{110, 70, 400, 200}));
    child->pivotAsAnchor = true;
    // Now x and y name the pivot point, so half of the unscaled size is taken off: 110 - 0.5 * 200
    // = 10 and 70 - 0.5 * 100 = 20. That this equals the child's local position is a coincidence
    // of the numbers.
    auto anchored = Utility::GetGComponentActualBounds(child);
    EXPECT_EQ(anchored, (std::array<float, 4>{10, 20, 400, 200}));
    EXPECT_EQ(Utility::GetGComponentActualBounds(nullptr), (std::array<float, 4>{0, 0, 0, 0}));
    // The scale factor is static and TearDown does not restore it, so it is put back here for
    // later tests.
    engine::ui::UIContentScaler::setScaleFactor(1.0f);
}

TEST_F(UtilityEngineTest, TextsFromTranslationsAndBuiltInResources) {
    writeFile(dir.path / "content/Resources/Data/Infos/Hello.txt", "from file");
    engine::BuiltinResources::addText("Mem/Text", "from memory");
    // The name is given without ".txt" and relative to the Resources folder. Texts registered in
    // memory are found by the same call, and a name that cannot be found gives an empty string,
    // not an error.
    EXPECT_EQ(Utility::LoadTextRes("Data/Infos/Hello"), "from file");
    EXPECT_EQ(Utility::LoadTextRes("Mem/Text"), "from memory");
    EXPECT_EQ(Utility::LoadTextRes("Missing"), "");
    EXPECT_EQ(Utility::LoadTextRes("../outside"), "");

    // The translations are written before Init so that they are on disk when the manager loads
    // them.
    writeFile(fs::path(game()) / "Localization/CN/Json/CodeTranslation.js",
              R"({"greet": "Hello {0}, {1}!", "pad": "[{0,4}|{0,-4}]", "plain": "x {{y}}"})");
    engine::LogCapture log;
    I18NManager::Instance().Init(nullptr);
    EXPECT_EQ(Utility::GetText(""), "");
    EXPECT_EQ(Utility::GetText("greet", {"Ann", "Bo"}), "Hello Ann, Bo!");
    EXPECT_EQ(Utility::GetText("greet"), "Hello {0}, {1}!");  // no arguments: no formatting
    // The number after the comma is a minimum width: 4 pads "ab" on the left, -4 pads it on the
    // right.
    EXPECT_EQ(Utility::GetText("pad", {"ab"}), "[  ab|ab  ]");
    // Doubled braces become single ones only when formatting runs, and a surplus argument is
    // ignored.
    EXPECT_EQ(Utility::GetText("plain", {"unused"}), "x {y}");
    // A key without a translation serves as its own text and is still formatted with the
    // arguments.
    EXPECT_EQ(Utility::GetText("unknown {0}", {"key"}), "unknown key");
    // The text asks for {1} but only argument 0 is given. Too few arguments throw, and so does a
    // placeholder that is not a number, as in the next check.
    EXPECT_THROW(Utility::GetText("greet", {"only one"}), FormatException);
    EXPECT_THROW(Utility::GetText("bad {x}", {"a"}), FormatException);
}

}  // namespace
}  // namespace ROZazuvi
