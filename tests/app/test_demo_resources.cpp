// The demo's start-up on its real enciphered bundles: the launch mounts the shader bundle and reads
// the asset list and the manifest, and the script's instantiate, release and scene load succeed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/Run.h"

namespace {

namespace fs = std::filesystem;

TEST(DemoResources, TheScriptClonesReleasesAndLoadsAScene) {
    const fs::path dir = fs::temp_directory_path() / ("fishclient-resources-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(std::string(FISH_DEMO_DIR) + "/data", dir / "data", fs::copy_options::recursive);
    for (const char* file : {"RsVs", "RsDeps.bytes", "RsFls/shader/shader.qka", "RsFls/scenes/reef.qka"})
        ASSERT_TRUE(fs::exists(dir / "data/zevizorerazad" / file)) << file;

    auto r = fishtest::runProgram("timeout -s KILL 120 " + std::string(FISHCLIENT_PATH) + " --data " +
                                  (dir / "data").string() + " --content " + std::string(FISH_DEMO_DIR) +
                                  "/content --frames 200 --fixed-step 0.016666667");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    for (const char* line : {
             "ResourceManager InitManifest",
             "ResourceManager LoadAsset AssetBundleDependencyManifest",
             "[demo] resources: shader Hidden/PostProcessing/Bloom, clownfish in bundle fish/clownfish",
             "[demo] resources: Clownfish(Clone) instantiated for the demo with 2 parts",
             "[demo] resources: clownfish released",
             "[demo] resources: scene Reef loaded beside Game, 2 scenes",
             "[demo] resources: scene Reef unloaded, 1 scenes",
         })
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    for (const char* problem :
         {"LoadResource, find asset failed", "FindShader, can not find shader",
          "SceneLoadManager LoadScene Error", "PreloadFGUIPackage", "ReleaseObject, can not find"})
        EXPECT_EQ(r.output.find(problem), std::string::npos) << problem << "\n" << r.output;
    fs::remove_all(dir);
}

}  // namespace
