// The bundle packer, run as the build runs it on the demo's sources, and its output loaded through
// the registry as shipped: enciphered bundles, an enciphered dependency manifest, references across
// bundles.
#include <sys/wait.h>

#include <cstdlib>

#include "BundleFixture.h"

#include "client/resources/RecyclableMemoryStream.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"

namespace {

using namespace bundletest;

// A variable that is set wins over the fallback, even when it is empty.
std::string env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v ? v : fallback;
}

// Runs the real packer as a separate process. The members are initialised in the order they are
// declared, and `keys` is built from `source`, so `source` has to stay above it.
class BundlePack : public BundleFixture {
protected:
    std::string source = env("FISH_SOURCE_DIR", FISH_TEST_SOURCE_DIR);
    std::string tool =
        env("FISH_BINARY_DIR", FISH_TEST_BINARY_DIR) + std::string("/tools/bundlepack/fishbundlepack");
    std::string keys = source + "/demo/keys/keysettings.json";

    // Returns the packer's exit code, or -1 when it did not exit normally, a value no exit code
    // can take. Its output is thrown away, so the code is all a test sees.
    int pack(const std::string& src, const std::string& manifest, const std::string& out) {
        std::string cmd = tool + " --keys " + keys + " --src " + src + " --manifest " + manifest + " --out " +
                          out + " >/dev/null 2>&1";
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(BundlePack, TheDemoBundlesLoadAsShipped) {
    ASSERT_TRUE(fs::exists(tool)) << tool;
    // Replaces the test keys from SetUp with those the packer is given; otherwise its output could
    // not be deciphered here.
    ASSERT_TRUE(KeySettings::Load(keys));
    // Packing straight into the game data folder puts the bundles where the registry looks for
    // them.
    const std::string out = Utility::GameDataPath();
    ASSERT_EQ(pack(source + "/demo/bundles/src", source + "/demo/bundles/bundles.json", out), 0);

    // The manifest is read as the resource API reads it: deciphered into memory first.
    auto ms = ABData::StreamManager()->GetStream();
    {
        // The block ends the buffer and the iostream before the manifest is loaded from the same
        // stream.
        engine::StreamBuffer buffer(*ms);
        std::iostream io(&buffer);
        EncryptTool::DecryptToStreamByAES(out + "RsDeps.bytes", EncryptTool::K1(), io);
    }
    auto deps = AssetBundleDependencyManifest::Load(*ms);
    EXPECT_EQ(deps->GetAllDependencies("fish/clownfish.qka"), std::vector<std::string>{"ui/demo.qka"});
    // The resource API reads the packer's asset list and manifest, and answers the registry from them.
    ResourceManager::CreateLoader();
    // FixtureLoader could not answer here: bundle() is never called in this test, so its set is
    // empty and it would report every packed bundle as plain.
    ResourceManager::Instance().InitManifest();
    EXPECT_TRUE(ResourceManager::IsEncrypt("fish/clownfish.qka"));
    // Maps an asset's file name to its bundle path, without ".qka".
    EXPECT_EQ(ResourceManager::GetResourcesPath("clownfish.prefab"), "fish/clownfish");

    // Shipped files lack the header and are enciphered.
    auto stored = fishtest::readFile(out + "RsFls/ui/demo.qka");
    const auto& header = engine::BundleFormat::Header();
    EXPECT_NE(stored.substr(0, 7), std::string(header.begin(), header.begin() + 7));

    // The cast gives null both for a failed load and for an object of another type, so one check
    // covers the two.
    auto* fish =
        dynamic_cast<engine::GameObject*>(getAsset("fish/clownfish", "fish/clownfish.prefab", false));
    ASSERT_NE(fish, nullptr);
    EXPECT_EQ(fish->name(), "Clownfish");
    EXPECT_EQ(fish->transform()->childCount(), 2);
    auto* material = fish->GetComponent<engine::MeshRenderer>()->sharedMaterial();
    ASSERT_NE(material, nullptr);
    auto* coin = dynamic_cast<engine::Texture2D*>(material->GetTexture("_MainTex"));
    ASSERT_NE(coin, nullptr) << "the texture comes from the dependency";
    EXPECT_EQ(coin->width, 8);
    // Checked before the title is fetched from the same bundle, so this single use comes from
    // loading the fish.
    EXPECT_EQ(count("ui/demo"), 1);
    auto* title = dynamic_cast<engine::TextAsset*>(getAsset("ui/demo", "ui/title.txt", true));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Welcome to the demo reef\n");
}

// Exit code 1 stands for a manifest that parses but names a path outside its folder, and 2 for one
// that is broken or missing.
TEST_F(BundlePack, BadInputIsRefusedWithItsExitCode) {
    ASSERT_TRUE(fs::exists(tool)) << tool;
    fishtest::writeFile(dir.path / "src" / "a.txt", "a");
    // The file exists, so the refusal must come from the path that leads out of the source folder,
    // not from a missing asset. In the same way a.txt exists for the manifest with the bad bundle
    // name.
    fishtest::writeFile(dir.path / "outside.txt", "secret");
    fishtest::writeFile(dir.path / "escape.json",
                        R"({"bundles":[{"name":"x","assets":["../outside.txt"]}]})");
    fishtest::writeFile(dir.path / "badname.json", R"({"bundles":[{"name":"../x","assets":["a.txt"]}]})");
    fishtest::writeFile(dir.path / "broken.json", "{");
    EXPECT_EQ(pack(dir.str("src"), dir.str("escape.json"), dir.str("out")), 1);
    EXPECT_FALSE(fs::exists(dir.path / "out" / "RsFls" / "x.qka"));
    EXPECT_EQ(pack(dir.str("src"), dir.str("badname.json"), dir.str("out")), 1);
    // Taken literally, "../x" under RsFls would land one folder up, so that is where a stray
    // bundle is looked for.
    EXPECT_FALSE(fs::exists(dir.path / "out" / "x.qka"));
    EXPECT_EQ(pack(dir.str("src"), dir.str("broken.json"), dir.str("out")), 2);
    EXPECT_EQ(pack(dir.str("src"), dir.str("missing.json"), dir.str("out")), 2);
}

}  // namespace
