// The demo's start-up on its real enciphered bundles: the launch mounts the shader bundle and reads
// the asset list and the manifest, and the script's instantiate, release and scene load succeed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/DemoRun.h"

namespace {

namespace fs = std::filesystem;

TEST(DemoResources, TheScriptClonesReleasesAndLoadsAScene) {
    const fishtest::DemoCopy demo("fishclient-resources");
    for (const char* file : {"RsVs", "RsDeps.bytes", "RsFls/shader/shader.qka", "RsFls/scenes/reef.qka"})
        ASSERT_TRUE(fs::exists(demo.data() / "zevizorerazad" / file)) << file;

    auto r = demo.run("--frames 200 --fixed-step 0.016666667", 120);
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
}

}  // namespace
