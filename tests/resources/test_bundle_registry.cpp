// Bundle records and the registry over real bundle files: requests, use counts, collection passes,
// low memory, dependencies and their cycles, the unload pause, damaged files and unsafe keys.
#include "BundleFixture.h"

namespace {

using namespace bundletest;
using engine::LogSeverity;

// Adds one step that several tests repeat: move the clock on, then collect. The helper releases
// nothing itself, so a test has to call ReleaseBundle first for whatever it expects to see
// unloaded.
class BundleRegistry : public BundleFixture {
protected:
    // Lets every request use go and runs a pass once nothing was loaded in the last 5 seconds.
    void gcAfterQuiet() {
        // The extra 0.1 s takes the clock past the 5 second quiet time, so a load made just before
        // the call no longer holds the pass back.
        seconds(5.1);
        ABManager::BundleGC();
    }
};

// The requests are made back to back without a tick, so the second and third find the load already
// under way and must join it. Each request keeps a use of its own, which gives 3 for the panel,
// while the uses of the dependencies belong to the load and stay at 1 each.
TEST_F(BundleRegistry, ThreeSameFrameRequestsShareOneLoad) {
    bundle("dep/a", {text("a.txt")});
    bundle("dep/b", {text("b.txt")});
    bundle("ui/panel", {text("panel.txt", "P")}, false, {"dep/a", "dep/b"});
    std::vector<engine::Object*> got;
    for (int i = 0; i < 3; ++i)
        ABManager::GetAssetFromBundle("ui/panel", "panel.txt", false,
                                      [&](engine::Object* o) { got.push_back(o); });
    // No tick has run yet: the first request has started the load, and the three callbacks are
    // still waiting for it.
    EXPECT_EQ(record("ui/panel")->Status(), BundleStatus::Loading);
    ASSERT_TRUE(tickUntil([&] { return got.size() == 3; }));
    EXPECT_NE(got[0], nullptr);
    EXPECT_EQ(got[1], got[0]);
    EXPECT_EQ(got[2], got[0]);
    EXPECT_EQ(count("ui/panel"), 3);
    EXPECT_EQ(count("dep/a"), 1) << "one use from the one load";
    EXPECT_EQ(count("dep/b"), 1);
    // Panel plus two dependencies makes three open bundles. A second load of the same file would
    // show up here, or as the error looked for below.
    EXPECT_EQ(engine::AssetBundle::GetAllLoadedAssetBundles().size(), 3u);
    EXPECT_EQ(log.count(LogSeverity::Error, "another AssetBundle"), 0u);
    auto loaded = ABManager::LoadedBundles();
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded.back(), record("ui/panel")) << "dependencies end in front of the bundle that needs them";
}

TEST_F(BundleRegistry, ALoadedAssetIsServedInsideTheCallEvenAsynchronously) {
    bundle("icons", {text("icon.txt")});
    engine::Object* first = getAsset("icons", "icon.txt");
    ASSERT_NE(first, nullptr);
    bool inside = false;
    // The false asks for an asynchronous request. With the asset already loaded, the callback
    // still runs before the call returns, so the flag can be checked without a tick. A caller must
    // therefore be ready for its callback at once.
    ABManager::GetAssetFromBundle("icons", "icon.txt", false,
                                  [&](engine::Object* o) { inside = o == first; });
    EXPECT_TRUE(inside);
    EXPECT_EQ(count("icons"), 2);
}

// Asks for the first asset again after the second one has been served, so a record that remembered
// only its latest asset would hand back the wrong text. Three requests leave three uses, also
// where the asset was loaded before.
TEST_F(BundleRegistry, ASeveralAssetBundleHandsBackTheAssetAskedFor) {
    bundle("many", {text("one.txt", "1"), text("two.txt", "2")});
    auto* one = dynamic_cast<engine::TextAsset*>(getAsset("many", "one.txt"));
    auto* two = dynamic_cast<engine::TextAsset*>(getAsset("many", "two.txt", false));
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->text(), "1");
    EXPECT_EQ(two->text(), "2");
    EXPECT_EQ(dynamic_cast<engine::TextAsset*>(getAsset("many", "one.txt"))->text(), "1");
    EXPECT_EQ(count("many"), 3);
}

// Unlike a request for an asset, a request for the bundle itself owes no ReleaseBundle: the count
// goes from 0 to 1 for the callback and back to 0 after it. Code that needs the bundle for longer
// has to hold a use by other means.
TEST_F(BundleRegistry, GetAssetBundleHoldsAUseOnlyDuringItsCallbackAndAFailureGivesItBack) {
    bundle("scenes", {text("s.txt")});
    // No use count is expected to be negative, so a callback that never ran leaves a value that
    // fails the check for 1.
    int during = -1;
    ABManager::GetAssetBundle("scenes", true, [&](engine::AssetBundle* b) {
        ASSERT_NE(b, nullptr);
        during = count("scenes");
    });
    EXPECT_EQ(during, 1);
    EXPECT_EQ(count("scenes"), 0);
    ABManager::GetAssetBundle("scenes", false, [&](engine::AssetBundle*) { during = count("scenes"); });
    EXPECT_EQ(during, 1) << "a loaded bundle is handed over inside the call";
    EXPECT_EQ(count("scenes"), 0);

    bool called = false;
    ABManager::GetAssetBundle("missing", false, [&](engine::AssetBundle* b) {
        called = true;
        EXPECT_EQ(b, nullptr);
    });
    // The failure of an asynchronous load arrives on a later tick, and the callback still runs,
    // with null. Status and count are read only after it.
    ASSERT_TRUE(tickUntil([&] { return called; }));
    EXPECT_EQ(record("missing")->Status(), BundleStatus::Failed);
    EXPECT_EQ(count("missing"), 0);
    EXPECT_EQ(log.count(LogSeverity::Error, "Exception when loading bundle:missing.qka"), 1u);
    EXPECT_EQ(getAsset("missing", "x"), nullptr);
    EXPECT_EQ(count("missing"), 0) << "a request that gets nothing keeps no use";
}

// Both ways of serving a request are covered: the first callback runs at the end of a load, the
// second on the bundle that is already loaded. The exception is logged and does not reach the
// caller. The uses stay, so a request whose callback threw still has to be released.
TEST_F(BundleRegistry, CallbackErrorsAreReportedAndTheRequestEnds) {
    bundle("boom", {text("b.txt")});
    ABManager::GetAssetFromBundle("boom", "b.txt", true,
                                  [](engine::Object*) { throw std::runtime_error("bad callback"); });
    ABManager::GetAssetFromBundle("boom", "b.txt", true,
                                  [](engine::Object*) { throw std::runtime_error("again"); });
    EXPECT_EQ(log.count(LogSeverity::Error, "bad callback"), 1u);
    EXPECT_EQ(log.count(LogSeverity::Error, "again"), 1u);
    EXPECT_EQ(count("boom"), 2);
}

// Traced on the clock: "old" loads at 0 s, "new" at 2 s, and the first pass comes at 6 s. "old" is
// then past the 5 seconds but "new" is only 4 s old, and that holds back the whole pass, not just
// its own bundle.
TEST_F(BundleRegistry, ARecentLoadAtTheFrontHoldsThePassBackThenEverythingUnusedGoes) {
    bundle("old", {text("o.txt")});
    bundle("new", {text("n.txt")});
    getAsset("old", "o.txt");
    ABManager::ReleaseBundle("old");
    seconds(2);
    getAsset("new", "n.txt");
    ABManager::ReleaseBundle("new");
    seconds(4);  // "new" was loaded 4 s ago and sits in front
    ABManager::BundleGC();
    EXPECT_EQ(record("old")->Status(), BundleStatus::Loaded);
    // A pass that unloads nothing sets the longer interval of 3 s.
    EXPECT_EQ(ABManager::GCInterval(), 3.0f);
    seconds(1.1);
    ABManager::BundleGC();  // 3 s have not passed since the last pass
    EXPECT_EQ(record("old")->Status(), BundleStatus::Loaded);
    // Now 3.1 s have gone by since the last pass that ran, and "new" is 7.1 s old, so neither the
    // interval nor the quiet time stands in the way.
    seconds(2);
    ABManager::BundleGC();
    EXPECT_EQ(record("old")->Status(), BundleStatus::Unloading);
    EXPECT_EQ(record("new")->Status(), BundleStatus::Unloading);
    EXPECT_EQ(ABManager::GCInterval(), 1.0f);
    // A pass only starts the unloading. The tick finishes it and brings the record back to None.
    tick();
    EXPECT_EQ(record("old")->Status(), BundleStatus::None);
    EXPECT_TRUE(ABManager::LoadedBundles().empty());
    EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
}

// 305 unused bundles against a limit of 301 leave 4 for the next pass. A pass that found work
// shortens the interval to 1 s, so the call after 0.5 s does nothing and the one after 1.1 s takes
// the last four. The pass after that finds nothing and goes back to 3 s.
TEST_F(BundleRegistry, APassUnloadsAtMost301AndRunsEverySecondWhileThereIsWork) {
    for (int i = 0; i < 305; ++i) bundle("many/b" + std::to_string(i), {text("t.txt")});
    // Each bundle is released right after its load, so all 305 are unused when the pass starts and
    // only the limit can keep any of them.
    for (int i = 0; i < 305; ++i) {
        getAsset("many/b" + std::to_string(i), "t.txt");
        ABManager::ReleaseBundle("many/b" + std::to_string(i));
    }
    gcAfterQuiet();
    EXPECT_EQ(ABManager::LoadedBundles().size(), 4u) << "301 unloaded";
    EXPECT_EQ(ABManager::GCInterval(), 1.0f);
    seconds(0.5);
    ABManager::BundleGC();
    EXPECT_EQ(ABManager::LoadedBundles().size(), 4u) << "1 s between passes that found work";
    seconds(0.6);
    ABManager::BundleGC();
    EXPECT_TRUE(ABManager::LoadedBundles().empty());
    seconds(1.1);
    ABManager::BundleGC();
    EXPECT_EQ(ABManager::GCInterval(), 3.0f);
}

// An external bundle carries the fixed count DoNotRelease. Becoming a dependency, losing its
// dependent and an explicit ReleaseBundle all leave that value as it is, so neither the timed pass
// nor the low memory one takes the bundle.
TEST_F(BundleRegistry, ANeverReleasedRecordSurvivesBothPasses) {
    // This bundle is built and opened in memory and has no file in the bundle folder; the registry
    // is handed the open bundle together with its stream.
    auto raw =
        engine::AssetSource::WriteBundle("shader", {engine::AssetSource::Compile("s.txt", bytesOf("s"))});
    auto stream = std::make_shared<engine::MemoryStream>(raw);
    auto* shader = engine::AssetBundle::LoadFromStream(stream);
    ASSERT_NE(shader, nullptr);
    ABManager::AddExternalBundle("shader/shader", shader, stream);
    // A key can be registered once. The second call throws and must leave the first record usable,
    // which the rest of the test relies on.
    EXPECT_THROW(ABManager::AddExternalBundle("shader/shader", shader, stream), std::invalid_argument);
    bundle("fish", {text("f.txt")}, false, {"shader/shader"});
    getAsset("fish", "f.txt");
    EXPECT_EQ(count("shader/shader"), ABData::DoNotRelease);
    ABManager::ReleaseBundle("fish");
    ABManager::ReleaseBundle("shader/shader");
    gcAfterQuiet();
    tick();
    ABManager::OnLowMemory();
    EXPECT_EQ(record("fish")->Status(), BundleStatus::None);
    EXPECT_EQ(record("shader/shader")->Status(), BundleStatus::Loaded);
    EXPECT_EQ(count("shader/shader"), ABData::DoNotRelease);
    auto m = ABManager::ReadManagerMemoryMetrics();
    EXPECT_EQ(m.DoNotReleaseCount(), 1);
    // The record of "fish" still counts although its bundle is gone: unloading sets a record to
    // None and does not remove it.
    EXPECT_EQ(m.AllBundlesCount(), 2);
}

// Each dependent holds one use of "common" and gives it back when it is unloaded. That happens
// within the pass, after "common" was looked at with its count still above zero, so its turn comes
// one pass later.
TEST_F(BundleRegistry, ASharedDependencyGoesOnlyAfterBothDependentsAndALaterPass) {
    bundle("common", {text("c.txt")});
    bundle("left", {text("l.txt")}, false, {"common"});
    bundle("right", {text("r.txt")}, false, {"common"});
    getAsset("left", "l.txt");
    getAsset("right", "r.txt");
    EXPECT_EQ(count("common"), 2);
    ABManager::ReleaseBundle("left");
    ABManager::ReleaseBundle("right");
    gcAfterQuiet();
    EXPECT_EQ(record("left")->Status(), BundleStatus::Unloading);
    EXPECT_EQ(record("right")->Status(), BundleStatus::Unloading);
    EXPECT_EQ(record("common")->Status(), BundleStatus::Loaded)
        << "the pass had passed it while it was still used";
    EXPECT_EQ(count("common"), 0);
    // The pass before found work, so the interval is 1 s and 1.1 s is enough.
    seconds(1.1);
    ABManager::BundleGC();
    EXPECT_EQ(record("common")->Status(), BundleStatus::Unloading);
}

// Low memory waits for neither the 5 second quiet time nor the interval between passes, and it
// finishes the unloading inside the call: the records are None without a tick. A bundle still in
// use stays even then.
TEST_F(BundleRegistry, LowMemoryUnloadsEverythingUnusedAtOnce) {
    bundle("a", {text("a.txt")});
    bundle("b", {text("b.txt")});
    bundle("kept", {text("k.txt")});
    getAsset("a", "a.txt");
    getAsset("b", "b.txt");
    getAsset("kept", "k.txt");
    ABManager::ReleaseBundle("a");
    ABManager::ReleaseBundle("b");
    ABManager::OnLowMemory();
    EXPECT_EQ(record("a")->Status(), BundleStatus::None);
    EXPECT_EQ(record("b")->Status(), BundleStatus::None);
    EXPECT_EQ(record("kept")->Status(), BundleStatus::Loaded);
    EXPECT_EQ(engine::AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
    auto m = ABManager::ReadManagerMemoryMetrics();
    EXPECT_EQ(m.LoadedCount(), 1);
    EXPECT_EQ(m.RefCountPositiveCount(), 1);
    EXPECT_EQ(m.TotalRefCount(), 1);
}

// Loading a leads to b, and b leads back to a. That last edge is reported and takes no use. If it
// did, a would hold 2 uses, one of them given back only by b, which itself waits for a, and
// neither could ever be collected.
TEST_F(BundleRegistry, ADependencyCycleIsReportedOnceBothLoadAndBothAreCollected) {
    bundle("cycle/a", {text("a.txt")}, false, {"cycle/b"});
    bundle("cycle/b", {text("b.txt")}, false, {"cycle/a"});
    ASSERT_NE(getAsset("cycle/a", "a.txt"), nullptr);
    EXPECT_EQ(log.count(LogSeverity::Error, "Circular dependency detected: cycle/a.qka"), 1u);
    EXPECT_EQ(record("cycle/b")->Status(), BundleStatus::Loaded);
    EXPECT_EQ(count("cycle/a"), 1) << "only the request's use: the edge closing the cycle holds none";
    EXPECT_EQ(count("cycle/b"), 1);
    ABManager::ReleaseBundle("cycle/a");
    gcAfterQuiet();
    tick();
    // The use of b comes back only when a is unloaded, so b may need a second pass, and that one
    // needs the 1 s interval behind it.
    seconds(1.1);
    ABManager::BundleGC();
    tick();
    EXPECT_EQ(record("cycle/a")->Status(), BundleStatus::None);
    EXPECT_EQ(record("cycle/b")->Status(), BundleStatus::None);
    EXPECT_TRUE(engine::AssetBundle::GetAllLoadedAssetBundles().empty());
}

// A small manifest may chain tens of thousands of bundles: the records are made without recursion,
// and the load follows the chain only so deep before it stops that branch with an error.
TEST_F(BundleRegistry, AVeryLongDependencyChainIsCutWithAnErrorInsteadOfExhaustingTheStack) {
    // Only the first bundle has a file. The other 29999 exist as names in the manifest.
    bundle("chain/0", {text("c.txt")});
    constexpr int32_t kLength = 30000;
    std::vector<std::string> all;
    std::vector<std::vector<int32_t>> links(kLength);
    for (int32_t i = 0; i < kLength; ++i) {
        all.push_back("chain/" + std::to_string(i) + ".qka");
        // Bundle i needs bundle i + 1. The last, 29999, has nothing behind it and keeps an empty
        // list.
        if (i + 1 < kLength) links[static_cast<std::size_t>(i)] = {i + 1};
    }
    ResourceManager::Instance().SetBundleDependencies(
        AssetBundleDependencyManifest::LoadPlainBytes(AssetBundleDependencyManifest::Write(all, links)));
    std::size_t loads = 0;
    for (bool sync : {true, false}) {
        SCOPED_TRACE(sync);
        EXPECT_NE(getAsset("chain/0", "c.txt", sync), nullptr) << "the bundle itself still loads";
        // The log runs on through both rounds, so the expected total is 1 after the first and 2
        // after the second: one error per load.
        EXPECT_EQ(log.count(LogSeverity::Error, "Dependency chain deeper than 64 bundles"), ++loads);
        ABManager::ReleaseBundle("chain/0");
        ABManager::OnLowMemory();  // unloaded, so that the next round walks the chain again
        settle();
    }
    // The load stops near depth 64, yet the records reach the end of the chain and are linked
    // there, so the cut applies to the load and not to making the records.
    ASSERT_TRUE(record("chain/29999"));
    EXPECT_EQ(record("chain/29998")->DependAssetsList.front(), record("chain/29999"));
    ABManager::OnLowMemory();
}

// Each bundle of a lattice needs the next two, and none of them is there: every one is tried once per
// load, not once per way of reaching it (which would be exponential in the lattice's length).
TEST_F(BundleRegistry, ALatticeOfMissingDependenciesIsTriedOncePerBundle) {
    // With steps of one and two there are about 1.5 trillion ways from bundle 0 to bundle 59, so a
    // load that followed each of them would never end. The length of 60 also stays below the depth
    // limit of 64, which could otherwise hide the effect.
    bundle("lattice/0", {text("l.txt")});
    constexpr int32_t kLength = 60;
    std::vector<std::string> all;
    std::vector<std::vector<int32_t>> links(kLength);
    for (int32_t i = 0; i < kLength; ++i) {
        all.push_back("lattice/" + std::to_string(i) + ".qka");
        // At the end of the lattice the list gets shorter: 58 needs only 59, and 59 needs nothing.
        for (int32_t next : {i + 1, i + 2})
            if (next < kLength) links[static_cast<std::size_t>(i)].push_back(next);
    }
    ResourceManager::Instance().SetBundleDependencies(
        AssetBundleDependencyManifest::LoadPlainBytes(AssetBundleDependencyManifest::Write(all, links)));
    for (bool sync : {true, false}) {
        SCOPED_TRACE(sync);
        EXPECT_NE(getAsset("lattice/0", "l.txt", sync), nullptr);
        // The last bundle was tried and failed, so the walk went on through dependencies that had
        // themselves failed.
        EXPECT_EQ(record("lattice/59")->Status(), BundleStatus::Failed);
        ABManager::ReleaseBundle("lattice/0");
        // Unloads the first bundle, so the second round has to load it again and walk the lattice
        // anew, this time asynchronously.
        ABManager::OnLowMemory();
        settle();
    }
}

// A dependency without a file becomes Failed with count 0, and the bundle that needs it is still
// served.
TEST_F(BundleRegistry, AFailedDependencyDoesNotStopTheLoadAndKeepsNoUse) {
    bundle("needs", {text("n.txt")}, false, {"absent"});
    ASSERT_NE(getAsset("needs", "n.txt"), nullptr);
    EXPECT_EQ(record("absent")->Status(), BundleStatus::Failed);
    EXPECT_EQ(count("absent"), 0);
    // Once the dependency is there, it loads and is collected like any other.
    bundle("absent", {text("x.txt")});
    // Failed is not a final state: a new request for the same record tries the file again.
    ASSERT_NE(getAsset("absent", "x.txt"), nullptr);
    ABManager::ReleaseBundle("absent");
    // This bundle never got a use of "absent", so its unloading has none to give back. The only
    // use was the one of the direct request, released just above.
    ABManager::ReleaseBundle("needs");
    ABManager::OnLowMemory();
    EXPECT_EQ(record("absent")->Status(), BundleStatus::None);
}

TEST_F(BundleRegistry, AReloadSoonAfterAnUnloadWaitsForTheRestOfTheHundredMilliseconds) {
    bundle("pause", {text("p.txt"), text("q.txt")});
    tick(10);
    getAsset("pause", "p.txt");
    ABManager::ReleaseBundle("pause");
    ABManager::OnLowMemory();
    auto r = record("pause");
    // Copied now as the fixed point the later times are measured from.
    const float unloadedAt = r->UnloadTimestamp;
    ASSERT_GT(unloadedAt, 0);
    tick(3);  // 30 ms later
    bool done = false;
    ABManager::GetAssetFromBundle("pause", "p.txt", false, [&](engine::Object* o) { done = o != nullptr; });
    // An open stream on the record is the sign that the file was opened. The checks bracket that
    // moment: no stream until 69.5 ms after the unload, and a load stamped less than 130 ms after
    // it.
    while (engine::Time::realtimeSinceStartup() - unloadedAt < 0.0695f) {
        EXPECT_EQ(r->mManagedStream, nullptr) << "no stream opened before the pause ends";
        tick();
    }
    ASSERT_TRUE(tickUntil([&] { return done; }));
    EXPECT_GE(r->LoadTimestamp - unloadedAt, 0.0695f);
    EXPECT_LT(r->LoadTimestamp - unloadedAt, 0.13f) << "opened once the pause ended";
}

// Covers two kinds of damage, a file cut short and one that is noise from its first byte, each
// loaded synchronously and asynchronously. A failed load keeps no use and does not get in the way
// of later loads.
TEST_F(BundleRegistry, DamagedOrTruncatedFilesFailTheirLoadWithAClearError) {
    bundle("good", {text("g.txt", std::string(200, 'g'))}, true);
    bundle("cut", {text("c.txt", std::string(200, 'c'))}, true);
    bundle("noise", {text("n.txt")});
    const std::string cut = root() + "cut.qka";
    // The asset alone has 200 bytes, so taking 60 off the end leaves the bundle pointing at data
    // that is no longer there.
    fs::resize_file(cut, fs::file_size(cut) - 60);
    fishtest::writeFile(root() + "noise.qka", std::string(300, '\x5a'));
    for (bool sync : {true, false}) {
        EXPECT_EQ(getAsset("cut", "c.txt", sync), nullptr);
        EXPECT_EQ(getAsset("noise", "n.txt", sync), nullptr);
        EXPECT_EQ(record("cut")->Status(), BundleStatus::Failed);
        EXPECT_EQ(count("cut"), 0);
    }
    // The first message belongs to the cut file, once in each of the two rounds. The second is
    // expected for both files in both rounds, so at least 4 times.
    EXPECT_GE(log.count(LogSeverity::Error, "lies beyond the end of the stream"), 2u);
    EXPECT_GE(log.count(LogSeverity::Error, "Failed to read the AssetBundle from its stream"), 4u);
    auto* good = dynamic_cast<engine::TextAsset*>(getAsset("good", "g.txt", false));
    ASSERT_NE(good, nullptr) << "the process goes on";
    EXPECT_EQ(good->text(), std::string(200, 'g'));
}

TEST_F(BundleRegistry, KeysThatLeaveTheBundleFolderNeverOpenAFile) {
    // A valid bundle just outside the bundle folder, reachable only through "..".
    auto bytes = engine::AssetSource::WriteBundle(
        "outside", {engine::AssetSource::Compile("o.txt", bytesOf("o"))}, false);
    // The file is a complete bundle, so a null result must come from the refusal of its key and
    // not from bad content.
    fishtest::writeFile(Utility::GameDataPath() + "outside.qka", std::string(bytes.begin(), bytes.end()));
    declare("victim", {"../outside"});
    // The key comes in as a dependency name, not from a direct request. The bundle naming it loads
    // all the same, as with any failed dependency.
    bundle("victim", {text("v.txt")}, false, {"../outside"});
    ASSERT_NE(getAsset("victim", "v.txt"), nullptr);
    auto r = record("../outside");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Status(), BundleStatus::Failed);
    // A refused key gets a record, but no path is ever set on it, so there is nothing a later load
    // could open.
    EXPECT_TRUE(r->ResourcePath.empty());
    EXPECT_EQ(log.count(LogSeverity::Error, "leaves the bundle folder"), 1u);
    EXPECT_EQ(getAsset("../outside", "o.txt"), nullptr);
    // Only the doubled slash passes, since it does not climb out of the folder. The key with
    // backslashes is refused although its ".." would end up inside the folder again, as are
    // absolute paths and a drive letter.
    for (const char* key : {"/etc/passwd.qka", "a/../../b.qka", "a\\..\\b.qka", "c:/x.qka", "..", "a//b.qka"})
        EXPECT_EQ(ABManager::IsSafeBundleKey(key), std::string(key) == "a//b.qka") << key;
}

}  // namespace
