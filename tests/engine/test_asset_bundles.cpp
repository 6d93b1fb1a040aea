// The engine's bundle container: header, kinds, lookups, caching, unloading, scenes and damaged files.
#include <gtest/gtest.h>

#include <algorithm>

#include <random>

#include "../support/Png.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetSource.h"
#include "engine/assets/Assets.h"
#include "engine/assets/BinaryIO.h"
#include "engine/assets/ComponentFields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/timeline/Director.h"

namespace {

using namespace engine;
using nlohmann::json;

// Copies the characters alone, with no terminating zero, so the sizes match the text.
std::vector<uint8_t> bytesOf(const std::string& s) {
    return {s.begin(), s.end()};
}

// Takes the bytes by value, so a test can pass the same vector again and each load gets its own
// stream at the start. Shared ownership lets the bundle go on reading entries after the caller's
// pointer is gone.
std::shared_ptr<Stream> streamOf(std::vector<uint8_t> bytes) {
    return std::make_shared<MemoryStream>(std::move(bytes), false);
}

// A component with authored fields, registered as the game's components are.
class Spinner : public Component {
public:
    float speed = 0;
    // A plain pointer to an asset the spinner does not own; it stays null unless the fields name a
    // target.
    Object* target = nullptr;
    ENGINE_CLONEABLE(Spinner)
};
// Initialising this constant runs the registration during static initialisation, before any test
// body loads a prefab that names the type.
const bool spinnerRegistered = [] {
    ComponentType::of<Spinner>();
    ComponentFields::Register(fullTypeName<Spinner>(),
                              [](Component& c, const json& f, const AssetResolver& r) {
                                  // The cast relies on the loader being registered under Spinner's
                                  // own type name, so it is handed components of that type.
                                  auto& s = static_cast<Spinner&>(c);
                                  s.speed = f.value("speed", 0.0f);
                                  // A missing speed falls back to 0 and a missing target is left
                                  // alone, so neither field is required.
                                  if (f.contains("target"))
                                      s.target = ComponentFields::Reference(f["target"], r);
                              });
    return true;
}();

// Five entries that refer to one another: the prefab uses the material and the text, and the
// material uses the texture. References are names, looked up when an asset loads.
std::vector<BundleEntrySource> sampleEntries() {
    // Two sprites that split the 4 x 4 image into a left and a right half, each 2 wide and 4 high;
    // the right one begins at x = 2.
    json sprites = {
        {"mipCount", 1},
        {"sprites",
         {{{"name", "left"}, {"rect", {0, 0, 2, 4}}}, {{"name", "right"}, {"rect", {2, 0, 2, 4}}}}}};
    std::vector<BundleEntrySource> e;
    // No kind is passed for any entry; besides the contents, the name with its extension is all
    // that Compile gets to choose one by.
    e.push_back(AssetSource::Compile("ui/notes.txt", bytesOf("hello bundle")));
    e.push_back(AssetSource::Compile("ui/atlas.png", fishtest::samplePng(4, 4), sprites));
    e.push_back(AssetSource::Compile("shaders/unlit.shader",
                                     bytesOf(R"({"name":"Unlit/Texture","properties":["_MainTex"]})")));
    e.push_back(AssetSource::Compile(
        "mats/fish.mat",
        bytesOf(
            R"({"shader":"Unlit/Texture","floats":{"_Cutoff":0.25},"textures":{"_MainTex":"ui/atlas.png"}})")));
    // Covers the cases a prefab can meet: an asset named by path, one named by its bare file name
    // (notes), a component type that does not exist, and an inactive child with its own scale.
    json prefab = {{"name", "Fish"},
                   {"position", {1, 2, 3}},
                   {"rotation", {0, 90, 0}},
                   {"components",
                    {{{"type", fullTypeName<MeshRenderer>()},
                      {"fields", {{"materials", {{{"$asset", "mats/fish.mat"}}}}}}},
                     {{"type", fullTypeName<Spinner>()},
                      {"fields", {{"speed", 2.5}, {"target", {{"$asset", "notes"}}}}}},
                     {{"type", "Game.NoSuchComponent"}}}},
                   {"children", {{{"name", "Tail"}, {"active", false}, {"scale", {2, 2, 2}}}}}};
    e.push_back(AssetSource::Compile("prefabs/fish.prefab", bytesOf(prefab.dump())));
    return e;
}

class AssetBundles : public ::testing::Test {
protected:
    // Asynchronous loads and unloads finish when this player ticks, so a test without a tick never
    // sees them complete.
    Player player{Player::Options::fixed(0.02)};
    // Captures from the start of each test. Counts cover the whole test unless it clears the log,
    // so an expected count of 1 also says that the error was not repeated.
    LogCapture log;
};

// The parts add up as 7 signature bytes, a zero, 4 bytes, 5 characters, a zero and 11 characters
// of engine version: 7 + 1 + 4 + 5 + 1 + 11 = 29. The zero that ends the last text is not among
// them; it is the first byte of the stored data.
TEST_F(AssetBundles, HeaderIsTheFixedTwentyNineBytes) {
    const auto& h = BundleFormat::Header();
    ASSERT_EQ(h.size(), 29u);
    EXPECT_EQ(std::string(h.begin(), h.begin() + 7), BundleFormat::Signature);
    EXPECT_EQ(h[7], 0);
    EXPECT_EQ(std::vector<uint8_t>(h.begin() + 8, h.begin() + 12), (std::vector<uint8_t>{0, 0, 0, 8}));
    EXPECT_EQ(std::string(h.begin() + 12, h.begin() + 17), "5.x.x");
    EXPECT_EQ(h[17], 0);
    EXPECT_EQ(std::string(h.begin() + 18, h.end()), BundleFormat::EngineVersion);
    // The last argument only decides whether the header is put in front. The two outputs must
    // differ by those 29 bytes and in nothing else, so a header can be added to stored data later.
    auto full = AssetSource::WriteBundle("b", sampleEntries(), true);
    auto stripped = AssetSource::WriteBundle("b", sampleEntries(), false);
    ASSERT_EQ(full.size(), stripped.size() + 29);
    EXPECT_TRUE(std::equal(h.begin(), h.end(), full.begin()));
    EXPECT_TRUE(std::equal(stripped.begin(), stripped.end(), full.begin() + 29));
    EXPECT_EQ(stripped[0], 0) << "the stored data starts with the version text's zero byte";
}

TEST_F(AssetBundles, EveryKindLoadsWithItsReferences) {
    AssetBundle* b =
        AssetBundle::LoadFromStream(streamOf(AssetSource::WriteBundle("sample", sampleEntries())));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name(), "sample");
    EXPECT_FALSE(b->isStreamedSceneAssetBundle());
    // Names are counted by entry: the atlas is one name, and its two sprites are reached only as
    // sub-assets.
    EXPECT_EQ(b->GetAllAssetNames().size(), 5u);
    EXPECT_TRUE(b->GetAllScenePaths().empty());

    auto* text = b->LoadAsset<TextAsset>("ui/notes.txt");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "hello bundle");

    auto* tex = b->LoadAsset<Texture2D>("ui/atlas.png");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width, 4);
    EXPECT_EQ(tex->mipmapCount, 1);
    // Rows are 4 pixels wide with 4 bytes to a pixel, so pixel (2,1) starts at (1 x 4 + 2) x 4 =
    // 24, and its first byte is red.
    EXPECT_EQ(tex->pixels()[(1 * 4 + 2) * 4], 2) << "pixel (2,1) keeps its red value";
    auto sprites = b->LoadAssetWithSubAssets<Sprite>("ui/atlas.png");
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(sprites[1]->name(), "right");
    EXPECT_EQ(sprites[1]->rect.x, 2);
    // Compares pointers: the sprite has to use the texture object already loaded, not a second
    // copy of it.
    EXPECT_EQ(sprites[1]->texture(), tex);

    auto* shader = b->LoadAsset<Shader>("shaders/unlit.shader");
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->name(), "Unlit/Texture");

    auto* mat = b->LoadAsset<Material>("mats/fish.mat");
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(mat->shader, "Unlit/Texture");
    EXPECT_FLOAT_EQ(mat->GetFloat("_Cutoff"), 0.25f);
    // The material names the texture by path and gets the same object that the direct load
    // returned, so references go through the same cache.
    EXPECT_EQ(mat->GetTexture("_MainTex"), tex);

    auto* fish = b->LoadAsset<GameObject>("prefabs/fish.prefab");
    ASSERT_NE(fish, nullptr);
    EXPECT_EQ(fish->scene(), nullptr) << "a prefab is a template";
    EXPECT_TRUE(isAsset(fish));
    EXPECT_EQ(fish->transform()->localPosition(), Vector3(1, 2, 3));
    // The angle is compared with a tolerance because converting between angles and a rotation
    // rounds.
    EXPECT_NEAR(fish->transform()->localEulerAngles().y, 90, 1e-3);
    auto* renderer = fish->GetComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->sharedMaterial(), mat);
    auto* spinner = fish->GetComponent<Spinner>();
    ASSERT_NE(spinner, nullptr);
    EXPECT_FLOAT_EQ(spinner->speed, 2.5f);
    // The prefab says only notes, while the text was loaded by its full path; both lead to one
    // object.
    EXPECT_EQ(spinner->target, text);
    ASSERT_EQ(fish->transform()->childCount(), 1);
    GameObject* tail = fish->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(tail->name(), "Tail");
    EXPECT_FALSE(tail->activeSelf());
    EXPECT_EQ(tail->transform()->localScale(), Vector3(2, 2, 2));
    // The unknown type costs only that one component: the renderer and the spinner before it and
    // the child after it are all there.
    EXPECT_EQ(log.count(LogSeverity::Error, "Game.NoSuchComponent"), 1u)
        << "an unknown component is skipped, logged";

    GameObject* clone = static_cast<GameObject*>(Object::Instantiate(fish));
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->scene(), nullptr);
    // Instantiating copies the object tree but not the assets it uses, so the clone shares the
    // prefab's material.
    EXPECT_EQ(clone->GetComponent<MeshRenderer>()->sharedMaterial(), mat);
    // The texture's pixels alone take 4 x 4 x 4 = 64 bytes, so the size must count the loaded
    // assets too.
    EXPECT_GT(runtimeMemorySize(b), 4 * 4 * 4);
}

TEST_F(AssetBundles, LookupsIgnoreCaseAndAcceptFileNames) {
    AssetBundle* b =
        AssetBundle::LoadFromStream(streamOf(AssetSource::WriteBundle("sample", sampleEntries())));
    ASSERT_NE(b, nullptr);
    // The first load fixes the object. The lookups after it, by file name and then without the
    // extension, must return the same pointer.
    Object* byPath = b->LoadAsset("UI/Notes.TXT");
    ASSERT_NE(byPath, nullptr);
    EXPECT_EQ(b->LoadAsset("notes.txt"), byPath);
    EXPECT_EQ(b->LoadAsset("NOTES"), byPath) << "loaded assets are cached";
    // The fish has not been loaded in this test, so Contains answers for stored entries and not
    // just for loaded ones.
    EXPECT_TRUE(b->Contains("fish"));
    EXPECT_EQ(b->LoadAsset("nothing"), nullptr);
    EXPECT_EQ(b->LoadAsset(""), nullptr);
}

// A director in a prefab takes its timeline from a text asset of the bundle, so an object tree can
// carry nested directors each with its own timeline; broken references fail only that component's
// fields, logged.
TEST_F(AssetBundles, DirectorsTakeTheirTimelineFromATextAsset) {
    struct Case {
        const char* name;
        json fields;
        bool hasTimeline;
        bool playOnAwake;
        DirectorWrapMode wrap;
        const char* error;
    };
    // The plain case leaves out both optional fields and so pins the defaults: not playing on
    // awake, and Hold. The last two cases differ in where they fail: one finds no asset, the other
    // finds one whose tracks are a number and not a list.
    const Case cases[] = {
        {"plain",
         {{"timeline", {{"$asset", "timeline/child.bytes"}}}},
         true,
         false,
         DirectorWrapMode::Hold,
         nullptr},
        {"looping, playing at once",
         {{"timeline", {{"$asset", "timeline/child.bytes"}}},
          {"playOnAwake", true},
          {"extrapolationMode", "Loop"}},
         true,
         true,
         DirectorWrapMode::Loop,
         nullptr},
        {"no such asset",
         {{"timeline", {{"$asset", "timeline/none.bytes"}}}},
         false,
         false,
         DirectorWrapMode::Hold,
         "no such text asset"},
        {"not a timeline",
         {{"timeline", {{"$asset", "timeline/broken.bytes"}}}},
         false,
         false,
         DirectorWrapMode::Hold,
         "not a valid timeline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BundleEntrySource> e;
        e.push_back(
            AssetSource::Compile("timeline/child.bytes", bytesOf(R"({"name": "child", "tracks": []})")));
        e.push_back(AssetSource::Compile("timeline/broken.bytes", bytesOf(R"({"tracks": 3})")));
        json prefab = {
            {"name", "Boss"},
            {"children",
             {{{"name", "Nested"},
               {"components", {{{"type", fullTypeName<PlayableDirector>()}, {"fields", c.fields}}}}}}}};
        e.push_back(AssetSource::Compile("timeline/boss.prefab", bytesOf(prefab.dump())));
        AssetBundle* b = AssetBundle::LoadFromStream(streamOf(AssetSource::WriteBundle("directors", e)));
        ASSERT_NE(b, nullptr);
        auto* boss = b->LoadAsset<GameObject>("timeline/boss.prefab");
        ASSERT_NE(boss, nullptr);
        auto* director = boss->transform()->GetChild(0)->gameObject()->GetComponent<PlayableDirector>();
        // The director exists in the failing cases as well; only its fields are given up, and the
        // rest of the tree still loads.
        ASSERT_NE(director, nullptr);
        EXPECT_EQ(director->playableAsset() != nullptr, c.hasTimeline);
        if (c.hasTimeline) {
            EXPECT_EQ(director->playableAsset()->name, "child");
            EXPECT_EQ(director->playOnAwake, c.playOnAwake);
            EXPECT_EQ(director->extrapolationMode(), c.wrap);
        }
        if (c.error) {
            // The log is not cleared between cases. Each error text belongs to one case, so the
            // count over the whole test is still 1.
            EXPECT_EQ(log.count(LogSeverity::Error, c.error), 1u);
        }
        // Frees the bundle name for the next case, which loads another bundle called directors and
        // would otherwise be refused.
        b->Unload(true);
    }
}

TEST_F(AssetBundles, UnloadDestroysOrKeepsTheLoadedAssets) {
    auto bytes = AssetSource::WriteBundle("sample", sampleEntries());
    AssetBundle* b = AssetBundle::LoadFromStream(streamOf(bytes));
    // These references turn false when their object is destroyed, which is how the test can ask
    // about an asset after the unload without touching freed memory.
    Ref<Object> text(b->LoadAsset("notes"));
    Ref<Object> fish(b->LoadAsset("fish"));
    b->Unload(true);
    EXPECT_FALSE(text);
    EXPECT_FALSE(fish);
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());

    b = AssetBundle::LoadFromStream(streamOf(bytes));
    ASSERT_NE(b, nullptr) << "the name is free again";
    Ref<Object> kept(b->LoadAsset("notes"));
    // With false only the bundle goes. The asset loaded from it stays alive and holds its own
    // text, so it can still be read.
    b->Unload(false);
    ASSERT_TRUE(kept);
    EXPECT_EQ(static_cast<TextAsset*>(kept.get())->text(), "hello bundle");
}

TEST_F(AssetBundles, ABundleOfTheSameNameIsRefusedUntilTheFirstIsUnloaded) {
    auto bytes = AssetSource::WriteBundle("same", sampleEntries());
    AssetBundle* first = AssetBundle::LoadFromStream(streamOf(bytes));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(AssetBundle::LoadFromStream(streamOf(bytes)), nullptr);
    // Counted before the second refusal further down, which is turned away for the same reason.
    EXPECT_EQ(log.count(LogSeverity::Error, "another AssetBundle with the same files is already loaded"), 1u);
    // The bundle stops serving assets at once, but its name stays taken until the next tick
    // completes the unload. Code that reloads a bundle therefore has to wait for isDone.
    auto unload = first->UnloadAsync(true);
    EXPECT_EQ(first->LoadAsset("notes"), nullptr) << "an unloading bundle serves nothing";
    EXPECT_EQ(AssetBundle::LoadFromStream(streamOf(bytes)), nullptr)
        << "still there until the unload completes";
    player.tick();
    EXPECT_TRUE(unload->isDone());
    EXPECT_NE(AssetBundle::LoadFromStream(streamOf(bytes)), nullptr);
}

TEST_F(AssetBundles, AsynchronousFormsCompleteOnALaterDrain) {
    auto create =
        AssetBundle::LoadFromStreamAsync(streamOf(AssetSource::WriteBundle("sample", sampleEntries())));
    // Not even a stream that is all in memory finishes within the call; the result is there only
    // after a tick.
    EXPECT_FALSE(create->isDone());
    player.tick();
    ASSERT_TRUE(create->isDone());
    AssetBundle* b = create->assetBundle();
    ASSERT_NE(b, nullptr);
    auto request = b->LoadAssetWithSubAssetsAsync("atlas");
    bool called = false;
    request->completed([&] { called = true; });
    // Adding the callback does not run it, as the request is still open; the next tick completes
    // the request and calls it.
    EXPECT_FALSE(called);
    player.tick();
    EXPECT_TRUE(called);
    // The texture and its two sprites. The typed call in the loading test gave 2 because it asked
    // for sprites only, and asset() is the main one, the texture.
    EXPECT_EQ(request->allAssets().size(), 3u);
    EXPECT_NE(dynamic_cast<Texture2D*>(request->asset()), nullptr);
}

TEST_F(AssetBundles, StreamedSceneBundlesListScenesAndBuildThemIntoAScene) {
    json scene = {{"roots", {{{"name", "Camera"}}, {{"name", "World"}, {"children", {{{"name", "Rock"}}}}}}}};
    auto bytes = AssetSource::WriteBundle(
        "scenes", {AssetSource::Compile("Scenes/Fishing.scene", bytesOf(scene.dump()))});
    AssetBundle* b = AssetBundle::LoadFromStream(streamOf(bytes));
    ASSERT_NE(b, nullptr);
    // The bundle counts as a scene bundle because its entry is a scene. Such a bundle lists scene
    // paths and no asset names, and LoadAsset does not serve the scene under its file name either.
    EXPECT_TRUE(b->isStreamedSceneAssetBundle());
    EXPECT_TRUE(b->GetAllAssetNames().empty());
    EXPECT_EQ(b->GetAllScenePaths(), std::vector<std::string>{"Scenes/Fishing.scene"});
    EXPECT_EQ(b->LoadAsset("Fishing"), nullptr);
    // The target scene is made first and passed in; InstantiateScene fills it and does not create
    // one.
    Scene* target = SceneManager::CreateScene("Fishing");
    ASSERT_TRUE(b->InstantiateScene("Scenes/Fishing.scene", target));
    auto roots = target->GetRootGameObjects();
    ASSERT_EQ(roots.size(), 2u);
    // The roots keep the order of the description, so World is the second, with Rock below it.
    EXPECT_EQ(roots[1]->transform()->GetChild(0)->gameObject()->name(), "Rock");
    // Scenes and other assets cannot share a bundle. The writer refuses the mix, so no such file
    // is produced.
    EXPECT_THROW(AssetSource::WriteBundle("mixed", {AssetSource::Compile("a.scene", bytesOf(scene.dump())),
                                                    AssetSource::Compile("b.txt", bytesOf("x"))}),
                 std::invalid_argument);
}

// A stream over bytes in memory that does not lend them out, so readers take them piece by piece.
class PiecewiseStream final : public Stream {
public:
    // The wrapper passes reading and seeking on to a memory stream but does not override
    // PeekBuffer. It therefore lends nothing, and a reader has to fall back to Read.
    explicit PiecewiseStream(std::vector<uint8_t> bytes) : inner_(std::move(bytes), false) {}
    bool CanRead() const override { return inner_.CanRead(); }
    bool CanSeek() const override { return inner_.CanSeek(); }
    bool CanWrite() const override { return false; }
    int64_t Length() const override { return inner_.Length(); }
    int64_t Position() const override { return inner_.Position(); }
    void SetPosition(int64_t value) override { inner_.SetPosition(value); }
    // An override hides the base class's other Read overloads, so the using line below brings them
    // back into view.
    int64_t Read(std::span<uint8_t> buffer) override { return inner_.Read(buffer); }
    using Stream::Read;
    int64_t Seek(int64_t offset, SeekOrigin origin) override { return inner_.Seek(offset, origin); }
    void SetLength(int64_t value) override { inner_.SetLength(value); }
    void Write(std::span<const uint8_t> bytes) override { inner_.Write(bytes); }

private:
    MemoryStream inner_;
};

// Entries come out the same, and damage to them is caught, whether the stream lends its memory or
// hands it over piece by piece (entries longer than a piece included).
TEST_F(AssetBundles, EntriesReadAlikeFromLentMemoryAndInPieces) {
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 gen(5);
    // 300 x 1024 + 11 = 307211 bytes: long enough to need several pieces, with an uneven rest so
    // that the last piece is a short one.
    std::vector<uint8_t> big(300 * 1024 + 11), small(5);
    for (auto& b : big) b = static_cast<uint8_t>(gen());
    for (auto& b : small) b = static_cast<uint8_t>(gen());
    const auto bytes = AssetSource::WriteBundle(
        "pieces", {{"big.bytes", AssetKind::Bytes, big}, {"small.bytes", AssetKind::Bytes, small}}, true);
    auto lent = std::make_shared<MemoryStream>(bytes, false);
    // PeekBuffer lends the full range or nothing: one byte more than the stream holds gives an
    // empty span, not a shortened one.
    EXPECT_EQ(lent->PeekBuffer(lent->Length()).size(), bytes.size());
    EXPECT_TRUE(lent->PeekBuffer(lent->Length() + 1).empty());
    for (bool piecewise : {false, true}) {
        SCOPED_TRACE(piecewise ? "in pieces" : "lent");
        auto stream = piecewise ? std::shared_ptr<Stream>(std::make_shared<PiecewiseStream>(bytes))
                                : std::shared_ptr<Stream>(std::make_shared<MemoryStream>(bytes, false));
        AssetBundle* b = AssetBundle::LoadFromStream(stream);
        ASSERT_NE(b, nullptr);
        auto* bigAsset = dynamic_cast<TextAsset*>(b->LoadAsset("big"));
        auto* smallAsset = dynamic_cast<TextAsset*>(b->LoadAsset("small"));
        ASSERT_TRUE(bigAsset && smallAsset);
        EXPECT_TRUE(std::ranges::equal(bigAsset->bytes(), big));
        EXPECT_TRUE(std::ranges::equal(smallAsset->bytes(), small));
        // The damaged copy below has the same bundle name, so this one has to go first.
        b->Unload(true);

        // The last byte of the big entry's data, past its first pieces.
        auto damaged = bytes;
        // Finds the entry by its last 64 bytes and steps 63 on to its final byte. If the search
        // found nothing, the position would be the size plus 63, and the check below would stop
        // the test before the write.
        const auto at = static_cast<std::size_t>(
            std::search(damaged.begin(), damaged.end(), big.end() - 64, big.end()) - damaged.begin() + 63);
        ASSERT_LT(at, damaged.size());
        // Flips a single bit in the last byte, which a checksum that skipped the end of the data
        // would miss.
        damaged[at] ^= 0x20;
        auto broken = piecewise ? std::shared_ptr<Stream>(std::make_shared<PiecewiseStream>(damaged))
                                : std::shared_ptr<Stream>(std::make_shared<MemoryStream>(damaged, false));
        b = AssetBundle::LoadFromStream(broken);
        // The bundle still opens, because an entry's checksum is tested when that asset is loaded,
        // not when the bundle is.
        ASSERT_NE(b, nullptr);
        // The loop runs twice and produces the same error in each round, so the count starts from
        // zero here.
        log.clear();
        EXPECT_EQ(b->LoadAsset("big"), nullptr);
        EXPECT_EQ(log.count(LogSeverity::Error, "damaged (checksum mismatch)"), 1u);
        // Damage stays with its entry: the other asset of the same bundle still loads.
        EXPECT_NE(b->LoadAsset("small"), nullptr);
        b->Unload(true);
    }
}

// Every cut and every flipped byte of a bundle: the load or the asset fails with a logged reason,
// nothing crashes, nothing else is served.
TEST_F(AssetBundles, TruncatedOrDamagedBundlesFailCleanly) {
    auto bytes = AssetSource::WriteBundle("sample", sampleEntries());
    // Tries every seventh length from 0 upwards, always short of the full size. Each cut is
    // refused on opening, even one that only shortens the last entry's data.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 7) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        AssetBundle* b = AssetBundle::LoadFromStream(streamOf(part));
        EXPECT_EQ(b, nullptr) << "cut at " << cut;
        // If a cut bundle did open, it would hold the name and the rounds below would be refused
        // for that reason instead.
        if (b) b->Unload(true);
    }
    std::mt19937 gen(42);
    int refusedAssets = 0;
    for (int round = 0; round < 200; ++round) {
        auto damaged = bytes;
        // The index runs from 29, just past the header, to the last byte. The mask is 1 to 255 and
        // never 0, so each round really changes a byte.
        damaged[29 + gen() % (damaged.size() - 29)] ^= static_cast<uint8_t>(1 + gen() % 255);
        AssetBundle* b = AssetBundle::LoadFromStream(streamOf(damaged));
        // Refusing the whole bundle is a valid outcome, as when its table is hit. Otherwise each
        // asset it lists either loads or returns null, and the nulls are counted.
        if (!b) continue;
        for (const auto& name : b->GetAllAssetNames())
            if (!b->LoadAsset(name)) ++refusedAssets;
        b->Unload(true);
    }
    // These checks keep the test from passing idly: damage must have reached both single assets
    // and the container. The log covers both loops, so the cuts above count too.
    EXPECT_GT(refusedAssets, 0);
    EXPECT_GT(log.count(LogSeverity::Error, "damaged (checksum mismatch)"), 0u);
    EXPECT_GT(log.count(LogSeverity::Error, "the bundle is truncated"), 0u);
}

TEST_F(AssetBundles, HostileCountsAndDepthsAreRefusedWithoutHugeAllocations) {
    // A table that claims four billion entries.
    std::vector<uint8_t> bytes(BundleFormat::Header().begin(), BundleFormat::Header().end());
    // The writer appends to the vector it is given, so what follows lands right behind the header.
    BinaryWriter w(bytes);
    for (char c : {'\0', 'T', 'O', 'C', '1'}) w.Write(static_cast<uint8_t>(c));
    w.WriteString("huge");
    w.Write(0);
    // The count is 4294967295, and no entry follows it. A reader that reserved memory by this
    // number before checking it against the bytes left would ask for a huge block.
    w.Write7BitEncodedInt(0xFFFFFFFFu);
    EXPECT_EQ(AssetBundle::LoadFromStream(streamOf(bytes)), nullptr);

    // A prefab nested 200 deep, written by hand.
    std::vector<uint8_t> blob;
    BinaryWriter p(blob);
    // Each level writes an object with no components and one child, and the next round supplies
    // that child. The innermost one promises a child that never comes, but the expected error is
    // the one for depth, so the limit is met before the data runs out.
    for (int i = 0; i < 200; ++i) {
        p.WriteString("n");
        p.WriteString("Untagged");
        p.WriteInt32(0);
        p.WriteBoolean(true);
        for (float f : {0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 1.f, 1.f, 1.f, 1.f}) p.WriteSingle(f);
        p.Write7BitEncodedInt(0);
        p.Write7BitEncodedInt(1);
    }
    auto deep = AssetSource::WriteBundle("deep", {{"deep.prefab", AssetKind::Prefab, blob}});
    AssetBundle* b = AssetBundle::LoadFromStream(streamOf(deep));
    // The bundle itself is sound and opens; the depth is only noticed when the prefab is built,
    // and then the load returns null with one logged error.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->LoadAsset("deep"), nullptr);
    EXPECT_EQ(log.count(LogSeverity::Error, "nest deeper"), 1u);
}

}  // namespace
