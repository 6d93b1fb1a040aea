// The asset list "RsVs" as the loader reads it, and the loader's requests to the registry: names to
// bundles, cipher flags per bundle, the language cut, failures, and the delayed release.
#include "BundleFixture.h"

#include "client/core/app/PackageDef.h"
#include "client/resources/ABLoader.h"
#include "engine/async/Task.h"
#include "utility/strings/Format.h"

namespace {

using namespace bundletest;
using ListOptions = ABLoader::ListOptions;

// Runs the static parser by itself, with no loader and no file. The defaults read the cipher flags
// and leave names uncut, so a test passes options only for the other cases.
ABLoader::Maps read(const std::vector<std::string>& lines, ListOptions options = {true, false, ""}) {
    ABLoader::Maps maps;
    ABLoader::ReadAssetList(lines, options, maps);
    return maps;
}

TEST(AssetList, TheFirstPathOfANameAndTheFirstFlagOfABundleStay) {
    // The list comes in groups of three lines: name, bundle path, flag. The second group loses its
    // name to the first, yet its bundle B still gets a flag of its own. The third names A again
    // with 0, and A keeps the 1 it got first.
    ABLoader loader({"fish.prefab", "A", "1", "fish.prefab", "B", "0", "other.prefab", "A", "0"},
                    {true, false, ""});
    EXPECT_EQ(loader.GetResPath("fish.prefab"), "A");
    EXPECT_EQ(loader.GetResPath("other.prefab"), "A");
    // Flags are stored under the path plus ".qka", while the name table holds the bare path.
    EXPECT_TRUE(loader.IsEncrypt("A.qka")) << "the later plain group of A changes nothing";
    EXPECT_FALSE(loader.IsEncrypt("B.qka"));
    EXPECT_FALSE(loader.IsEncrypt("A")) << "asked with the bundle key only";
    EXPECT_EQ(loader.GetResPath("Fish.prefab"), "") << "names are exact";
    EXPECT_EQ(loader.GetResPath("missing"), "");
}

TEST(AssetList, ModelFilesAreNotNamedButTheirBundlesFlagged) {
    // The ending is compared without regard to case and only at the very end, so "d.fbx.prefab"
    // keeps its name. The flag " 1 " shows that blanks around the number are accepted.
    auto maps = read({"a.fbx", "models/a", "1", "b.FBX", "models/b", "1", "c.Fbx", "models/c", " 1 ",
                      "d.fbx.prefab", "models/d", "0"});
    EXPECT_EQ(maps.mResRealPathDic.size(), 1u);
    EXPECT_EQ(maps.mResRealPathDic.count("d.fbx.prefab"), 1u);
    for (const char* key : {"models/a.qka", "models/b.qka", "models/c.qka"})
        EXPECT_TRUE(maps.mResEncryptDic.at(key)) << key;
}

TEST(AssetList, TheLanguageCutAppliesAfterTheFirstCharacterOnly) {
    // The cut takes "_CN" and all that follows, so "Tip_CN.txt" and "Tip_CN_2.txt" both become
    // "Tip" and compete for one entry. Normally the first would stay. The second wins here because
    // its path lies under Localization/CN.
    const ListOptions cn{true, true, "CN"};
    auto maps = read({"Panel_CN.prefab", "ui/panel", "0",  // cut, extension and all
                      "Panel", "ui/other", "0",            // same cut name, plain path: first stays
                      "_CNTitle.prefab", "ui/title", "0",  // at position 0: not cut
                      "Tip_CN.txt", "ui/tips", "0",        //
                      "Tip_CN_2.txt", "Localization/CN/ui/tips", "0"},  // localised path replaces
                     cn);
    EXPECT_EQ(maps.mResRealPathDic.at("Panel"), "ui/panel");
    EXPECT_EQ(maps.mResRealPathDic.count("Panel_CN.prefab"), 0u);
    EXPECT_EQ(maps.mResRealPathDic.at("_CNTitle.prefab"), "ui/title");
    EXPECT_EQ(maps.mResRealPathDic.at("Tip"), "Localization/CN/ui/tips");
    // Without localisation nothing is cut.
    auto plain = read({"Panel_CN.prefab", "ui/panel", "0"});
    EXPECT_EQ(plain.mResRealPathDic.at("Panel_CN.prefab"), "ui/panel");
}

TEST(AssetList, FlagsAreReadOnlyWhenResourcesAreEnciphered) {
    // "junk" would fail as a number, so its passing shows that the flag line is not parsed. Both
    // bundles still get an entry, set to false, and at() finds it.
    auto maps = read({"a.txt", "a", "junk", "b.txt", "b"}, {false, false, ""});
    EXPECT_EQ(maps.mResRealPathDic.at("b.txt"), "b") << "two lines are enough for the last group";
    EXPECT_FALSE(maps.mResEncryptDic.at("a.qka"));
    EXPECT_FALSE(maps.mResEncryptDic.at("b.qka"));
}

TEST(AssetList, MalformedGroupsFailTheList) {
    engine::LogCapture log;
    // The number parser's own exception reaches the caller. The group is logged as one line, its
    // three parts joined by blanks, so the bad entry can be found in a long list.
    EXPECT_THROW(read({"a.txt", "pack/a", "yes"}), RAZoro::Orbit::Tools::Strings::FormatException);
    EXPECT_EQ(log.count(engine::LogSeverity::Plain, "a.txt pack/a yes"), 1u);
    // With flags on, each group must be complete: four lines leave a name alone, and five leave a
    // name and path without a flag.
    EXPECT_THROW(read({"a.txt", "pack/a", "1", "b.txt"}), engine::InvalidDataException) << "no path line";
    EXPECT_THROW(read({"a.txt", "pack/a", "1", "b.txt", "pack/b"}), engine::InvalidDataException)
        << "no flag line";
    // A sign is part of a valid number, so neither "+1" nor "-7" is a format error. An empty list
    // is valid as well.
    EXPECT_NO_THROW(read({"a.txt", "pack/a", "+1", "b.txt", "pack/b", "-7"}));
    EXPECT_NO_THROW(read({}));
}

class ResourceLoader : public BundleFixture {
protected:
    // An eighth has an exact binary form, so the frame times add up to one second without rounding
    // and a test can name the very frame in which a release happens.
    ResourceLoader() { step = 0.125; }  // 1000 ms are exactly 8 frames
    // Has to run before a loader is constructed, because the constructor reads the file and throws
    // when it finds none.
    void list(const std::string& text) { fishtest::writeFile(Utility::GameDataPath() + "RsVs", text); }
    // Also installs the loader as the resource manager's, so that both the test and the manager
    // work with the same one.
    std::shared_ptr<ABLoader> useLoader() {
        auto loader = std::make_shared<ABLoader>();
        ResourceManager::SetLoader(loader);
        return loader;
    }
};

TEST_F(ResourceLoader, ReadsTheFileWithItsByteOrderMarkAndAnyLineEnds) {
    // The byte order mark has a literal of its own because a hex escape takes in all hex digits
    // that follow: joined up, the "a" of "a.txt" would be read as part of the last escape. The
    // text mixes CR LF, a lone CR and LF, and the final line end starts no new group.
    list(
        "\xEF\xBB\xBF"
        "a.txt\r\npack/a\r\n1\rb.txt\npack/b\n0\n");
    ABLoader loader;
    EXPECT_EQ(loader.GetResPath("a.txt"), "pack/a");
    EXPECT_EQ(loader.GetResPath("b.txt"), "pack/b");
    EXPECT_TRUE(loader.IsEncrypt("pack/a.qka"));
    // The content folder's copy serves when the game data has none.
    fs::remove(Utility::GameDataPath() + "RsVs");
    // With neither copy present the constructor itself throws, so no loader with empty tables
    // comes into being.
    EXPECT_THROW(ABLoader(), engine::FileNotFoundException);
    fishtest::writeFile(dir.path / "content" / "RsVs", "c.txt\npack/c\n0\n");
    EXPECT_EQ(ABLoader().GetResPath("c.txt"), "pack/c");
}

TEST_F(ResourceLoader, UnlistedNamesCallBackWithNothingAfterTheError) {
    list("a.txt\npack/a\n0\n");
    auto loader = useLoader();
    int calls = 0;
    // Each lambda counts only a call that brings a null object, and no frame is run, so a total of
    // three means that all the answers came within the calls.
    loader->LoadResource(
        "nope.txt", [&](engine::Object* o) { calls += o == nullptr; }, false, false);
    loader->LoadResource(
        "nope.txt", [&](engine::Object* o) { calls += o == nullptr; }, false, true);
    loader->InstantiateRes(
        "nope.txt",
        [&](const std::string& n, int32_t id, engine::Object* o) {
            // An instance id of 0 goes with the null object, and the name asked for is still
            // passed on.
            calls += n == "nope.txt" && id == 0 && o == nullptr;
        },
        false, true);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(log.count(engine::LogSeverity::Error, "LoadResource, find asset failed. nope.txt"), 3u);
}

TEST_F(ResourceLoader, AReleaseGivesTheUseBackOneSecondOfScaledTimeLater) {
    bundle("pack/a", {text("a.txt")});
    list("a.txt\npack/a\n0\n");
    auto loader = useLoader();
    engine::Object* got = nullptr;
    loader->LoadResource(
        "a.txt", [&](engine::Object* o) { got = o; }, false, false);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(count("pack/a"), 1);
    loader->ReleaseRes("a.txt", true);
    // Seven frames of 0.125 s make 0.875 s, one frame short of the delay.
    tick(7);
    EXPECT_EQ(count("pack/a"), 1) << "0.875 s";
    tick(1);
    EXPECT_EQ(count("pack/a"), 0) << "1 s";

    // Stopped time holds the release; half speed doubles it.
    loader->LoadResource("a.txt", {}, false, false);
    // The load before this had an empty callback and still took a use, which this release is to
    // give back.
    loader->ReleaseRes("a.txt", true);
    engine::Time::setTimeScale(0);
    // Forty frames would be five seconds at normal speed, but at scale 0 they add nothing to the
    // delay.
    tick(40);
    EXPECT_EQ(count("pack/a"), 1);
    engine::Time::setTimeScale(0.5f);
    // At half speed a frame counts 0.0625 s: fifteen make 0.9375 s, and the sixteenth completes
    // the second.
    tick(15);
    EXPECT_EQ(count("pack/a"), 1);
    tick(1);
    EXPECT_EQ(count("pack/a"), 0);
    // The scale is engine-wide, so it is put back before the test ends.
    engine::Time::setTimeScale(1);
}

TEST_F(ResourceLoader, TheNameIsLookedUpWhenTheDelayEnds) {
    bundle("pack/a", {text("a.txt")});
    list("a.txt\npack/a\n0\n");
    auto loader = useLoader();
    loader->LoadResource("a.txt", {}, false, false);
    loader->ReleaseRes("a.txt", true);
    loader->ReleaseRes("other.txt", true);  // unlisted: nothing to give back
    // Disposing does not cancel the waiting releases. It empties the tables, so when the second is
    // over "a.txt" has no path and its use is not given back.
    loader->Dispose();
    tick(8);
    EXPECT_EQ(count("pack/a"), 1) << "the disposed loader lists nothing any more";
}

TEST_F(ResourceLoader, BundlesAreHandedOutWithAUseTheLoaderKeeps) {
    bundle("pack/a", {text("a.txt")});
    list("a.txt\npack/a\n0\n");
    auto loader = useLoader();
    // Starts at -1 because 0 is what a failed request reports, so the two cases stay apart.
    int32_t id = -1;
    engine::Object* got = nullptr;
    loader->InstantiateRes(
        "a.txt",
        [&](const std::string&, int32_t i, engine::Object* o) {
            id = i;
            got = o;
        },
        false, true);
    // With the last argument true, the callback receives the bundle itself in place of the asset
    // in it.
    ASSERT_NE(dynamic_cast<engine::AssetBundle*>(got), nullptr);
    EXPECT_EQ(id, got->GetInstanceID());
    EXPECT_EQ(count("pack/a"), 1);
    // The release goes by the resource name even though a bundle was handed out, and gives back
    // that bundle's use after the same delay.
    loader->ReleaseRes("a.txt", true);
    tick(8);
    EXPECT_EQ(count("pack/a"), 0);
}

}  // namespace
