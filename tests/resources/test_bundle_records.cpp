// What a bundle record keeps after its load: single assets and sprites, kept or released streams,
// deciphering on the workers with its retries and counters, the cap on open bundle files.
#include "BundleFixture.h"

#include "client/resources/BundleReadStream.h"
#include "client/resources/RecyclableMemoryStream.h"

namespace {

using namespace bundletest;
using engine::LogSeverity;

class BundleRecords : public BundleFixture {
protected:
    // Waits through tickUntil for synchronous calls too. If the callback has already run, the
    // condition holds at once and no frame passes.
    engine::AssetBundle* getBundle(const std::string& path, bool sync) {
        engine::AssetBundle* out = nullptr;
        bool called = false;
        ABManager::GetAssetBundle(path, sync, [&](engine::AssetBundle* b) {
            out = b;
            called = true;
        });
        EXPECT_TRUE(tickUntil([&] { return called; }));
        return out;
    }
    // A null sprite is a valid answer, for a missing sprite or a missing bundle; only a callback
    // that never comes fails here.
    engine::Sprite* getSprite(const std::string& path, const std::string& asset, const std::string& sprite,
                              bool sync) {
        engine::Sprite* out = nullptr;
        bool called = false;
        ABManager::GetSpriteFromBundle(path, asset, sprite, sync, [&](engine::Sprite* s) {
            out = s;
            called = true;
        });
        EXPECT_TRUE(tickUntil([&] { return called; }));
        return out;
    }
};

TEST_F(BundleRecords, SingleTexturesPreloadTheirSpritesUnlessTheyHaveMipLevels) {
    bundle("tex/flat", {texture("ui/flat.png", 1)});
    bundle("tex/mipped", {texture("ui/mipped.png", 3)});
    // The same expectations hold for a synchronous and an asynchronous load. OnLowMemory at the
    // end of each round unloads the bundles, so the second round loads them afresh.
    for (bool sync : {true, false}) {
        getBundle("tex/flat", sync);
        getBundle("tex/mipped", sync);
        auto flat = record("tex/flat");
        auto mipped = record("tex/mipped");
        EXPECT_NE(dynamic_cast<engine::Texture2D*>(flat->LoadedObject.get()), nullptr);
        ASSERT_EQ(flat->mPreloadedSpriteAssets.size(), 1u);
        EXPECT_EQ(flat->mManagedStream, nullptr)
            << "the stream goes once the texture and its sprites are loaded";
        EXPECT_NE(mipped->LoadedObject.get(), nullptr);
        EXPECT_TRUE(mipped->mPreloadedSpriteAssets.empty());
        // Its sprites were not preloaded, so the stream stays open for loading them on request.
        EXPECT_NE(mipped->mManagedStream, nullptr);
        ABManager::OnLowMemory();
        tick();
    }
}

TEST_F(BundleRecords, SpritesAreFoundByNameAndByNameWithPng) {
    bundle("tex/icons", {texture("ui/coin.png", 1)});
    // Two mip levels keep the sprites of this sheet from being preloaded, unlike those of the
    // icons, so both ways of finding a sprite are covered.
    bundle("tex/sheet", {texture("ui/sheet.png", 2)});
    engine::Sprite* a = getSprite("tex/icons", "ui/coin.png", "coin", true);
    engine::Sprite* b = getSprite("tex/icons", "ui/coin.png", "coin.png", false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(count("tex/icons"), 2) << "a found sprite keeps its use for the receiver";
    ASSERT_NE(getSprite("tex/sheet", "ui/sheet.png", "sheet.png", false), nullptr)
        << "loaded from the kept stream";
    EXPECT_EQ(getSprite("tex/icons", "ui/coin.png", "nope", true), nullptr);
    EXPECT_EQ(count("tex/icons"), 2) << "no sprite, no use";
    EXPECT_EQ(getSprite("tex/none", "x.png", "x", false), nullptr);
    // The failed load leaves a record without uses: count() would give -1 if there were none.
    EXPECT_EQ(count("tex/none"), 0);
}

TEST_F(BundleRecords, SeveralAssetsScenesAndMediaBundlesLoadNoAssetDuringTheLoad) {
    // Each bundle has its own reason to load no asset: more than one asset, a media or model
    // ending on a bundle with a single asset, or a scene inside.
    bundle("two", {text("a.txt"), text("b.txt")});
    bundle("clip.mov", {text("clip.bytes")});
    bundle("model.fbx", {text("model.bytes")});
    // Written without bundle(), so the level is not in the dependency manifest and has to load all
    // the same.
    fishtest::writeFile(root() + "level.qka", [] {
        nlohmann::json scene = {{"roots", nlohmann::json::array()}};
        auto b = engine::AssetSource::WriteBundle(
            "level", {engine::AssetSource::Compile("Scenes/Level.scene", bytesOf(scene.dump()))}, false);
        return std::string(b.begin(), b.end());
    }());
    for (const char* path : {"two", "clip.mov", "model.fbx", "level"}) {
        ASSERT_NE(getBundle(path, true), nullptr) << path;
        EXPECT_EQ(record(path)->LoadedObject.get(), nullptr) << path;
        EXPECT_NE(record(path)->mManagedStream, nullptr) << path << " keeps its stream";
    }
    EXPECT_EQ(record("level")->Bundle->GetAllScenePaths().size(), 1u);
}

TEST_F(BundleRecords, EncipheredBundlesDecipherOnTheWorkersIntoPooledMemory) {
    bundle("secret", {text("s.txt", std::string(5000, 's'))}, true);
    auto* asset = dynamic_cast<engine::TextAsset*>(getAsset("secret", "s.txt", false));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->text(), std::string(5000, 's'));
    auto d = ABData::ReadDiagnosticsMetrics();
    EXPECT_EQ(d.DecryptCount, 1);
    EXPECT_EQ(d.DecryptFailureCount, 0);
    // The count covers the whole enciphered file, not the 5000 characters of the text.
    EXPECT_EQ(d.DecryptBytes, static_cast<int64_t>(fs::file_size(root() + "secret.qka")));
    EXPECT_GT(d.DecryptTotalTicks, 0);
    auto m = ABData::ReadMemoryMetrics();
    // Deciphered in place into one buffer of its length (not of a pooled size, for so few bytes).
    EXPECT_EQ(m.StreamSmallPoolInUseBytes, 0);
    EXPECT_EQ(m.StreamLargePoolInUseBytes, 0) << "the single asset is loaded: its deciphered data went back";
    EXPECT_EQ(m.StreamLargePoolFreeBytes, 0) << "and was freed, not pooled";
    EXPECT_EQ(m.LoadedBundleCount, 1);
    EXPECT_GT(m.AssetBundleMemoryBytes, 0);
    // The use is given up first and the bundle then unloaded, so the next request has to decipher
    // the file again. The count of 2 below proves that it did.
    ABManager::ReleaseBundle("secret");
    ABManager::OnLowMemory();
    seconds(0.2);  // past the pause after an unload, so the load can complete inside the call
    ASSERT_NE(getAsset("secret", "s.txt", true), nullptr) << "and synchronously";
    EXPECT_EQ(ABData::ReadDiagnosticsMetrics().DecryptCount, 2);
}

TEST_F(BundleRecords, MissingEncipheredFilesCountOneFailedDecipherAtOnce) {
    // Marking a name as enciphered without writing its file sends the load into the decipher step,
    // where it fails.
    enciphered.insert("gone.qka");
    enciphered.insert("gone2.qka");
    // The folder has to exist: a file missing from an existing folder fails at once, whereas a
    // missing folder is retried.
    fs::create_directories(root());
    EXPECT_EQ(getAsset("gone", "x", true), nullptr);
    auto d = ABData::ReadDiagnosticsMetrics();
    EXPECT_EQ(d.DecryptCount, 1);
    EXPECT_EQ(d.DecryptFailureCount, 1);
    EXPECT_EQ(getAsset("gone2", "x", false), nullptr);
    d = ABData::ReadDiagnosticsMetrics();
    // The counters add up over the test, so the asynchronous failure brings each from 1 to 2.
    EXPECT_EQ(d.DecryptCount, 2);
    EXPECT_EQ(d.DecryptFailureCount, 2);
    EXPECT_EQ(d.DecryptRetryCount, 0) << "no retry for a missing file";
    EXPECT_EQ(log.count(LogSeverity::Error, "DecryptAsync: Failed after retry"), 0u);
}

TEST_F(BundleRecords, AMissingFolderIsTriedThreeTimesAHundredMillisecondsApart) {
    enciphered.insert("later/pack.qka");
    const float start = engine::Time::realtimeSinceStartup();
    EXPECT_EQ(getAsset("later/pack", "x", false), nullptr);
    auto d = ABData::ReadDiagnosticsMetrics();
    // The retries belong to one job: it counts as one decipher and one failure, however often it
    // was tried.
    EXPECT_EQ(d.DecryptCount, 1);
    EXPECT_EQ(d.DecryptRetryCount, 3);
    EXPECT_EQ(d.DecryptFailureCount, 1);
    // Three pauses of 100 ms make at least 0.3 s. There is no upper bound, as frames and threads
    // may add to it.
    EXPECT_GE(engine::Time::realtimeSinceStartup() - start, 0.3f);
    EXPECT_EQ(log.count(LogSeverity::Error, "DecryptAsync: Failed after retry"), 1u);
    EXPECT_EQ(count("later/pack"), 0);
}

TEST_F(BundleRecords, AFolderThatAppearsDuringTheRetriesIsDecipheredAfterAll) {
    enciphered.insert("late/pack.qka");
    bool done = false;
    engine::Object* got = nullptr;
    ABManager::GetAssetFromBundle("late/pack", "p.txt", false, [&](engine::Object* o) {
        got = o;
        done = true;
    });
    // The folder must not appear before deciphering has begun, or no retry would be needed and the
    // last check would fail. An error that names the bundle also ends the wait, so a load that
    // failed early does not use up the full ten seconds.
    ASSERT_TRUE(tickUntil([&] {
        return ABData::ReadDiagnosticsMetrics().DecryptCount > 0 ||
               log.count(LogSeverity::Error, "late/pack") > 0;
    }));
    bundle("late/pack", {text("p.txt", "arrived")}, true);
    ASSERT_TRUE(tickUntil([&] { return done; }));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(static_cast<engine::TextAsset*>(got)->text(), "arrived");
    auto d = ABData::ReadDiagnosticsMetrics();
    EXPECT_EQ(d.DecryptFailureCount, 0);
    // How many retries pass before the file is there depends on timing, so only the first is
    // certain.
    EXPECT_GE(d.DecryptRetryCount, 1);
}

TEST_F(BundleRecords, BeyondEightHundredOpenFilesPlainBundlesAreReadIntoMemory) {
    // Two assets per bundle, because a record with a single asset may let go of its stream after
    // the load, and then the number of open files would not grow.
    for (int i = 0; i < 802; ++i) bundle("open/b" + std::to_string(i), {text("a.txt"), text("b.txt")});
    for (int i = 0; i < 801; ++i) ASSERT_NE(getBundle("open/b" + std::to_string(i), true), nullptr);
    // The 801st bundle still opens its file, as only 800 were open before it. The next one finds
    // 801 and is read into memory, which leaves the count unchanged.
    EXPECT_EQ(ABData::FileStreamCount(), 801);
    ASSERT_NE(getBundle("open/b801", true), nullptr);
    EXPECT_EQ(ABData::FileStreamCount(), 801);
    EXPECT_FALSE(record("open/b801")->mManagedStream->IsFileStream());
    ABManager::OnLowMemory();
    EXPECT_EQ(ABData::FileStreamCount(), 0);
    // The bundle that was read into memory has given its pooled blocks back as well.
    EXPECT_EQ(ABData::ReadMemoryMetrics().StreamSmallPoolInUseBytes, 0);
}

TEST_F(BundleRecords, AStreamThatAlreadyIsABundleReadStreamIsKept) {
    auto raw = std::make_shared<engine::MemoryStream>(std::vector<uint8_t>{1, 2, 3});
    auto wrapped = std::make_shared<BundleReadStream>(raw, "x");
    // The record takes over the very same object instead of wrapping it a second time; a raw
    // stream, as for `b`, gets a wrapper that still leads to the original.
    ABData a(wrapped);
    EXPECT_EQ(a.mManagedStream, wrapped);
    ABData b(raw);
    ASSERT_NE(b.mManagedStream, nullptr);
    EXPECT_EQ(b.mManagedStream->rawStream(), raw);
    // Constructing a record from a stream starts no load.
    EXPECT_EQ(b.Status(), BundleStatus::None);
}

}  // namespace
