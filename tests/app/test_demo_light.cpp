// The demo scene's volumetric light as fishclient runs it in a captured frame (headless runs draw it
// only there): made once, its shaders found through the shader bundle (it is switched on only once
// they are in), nothing missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/Run.h"

namespace {

namespace fs = std::filesystem;

TEST(DemoLight, TheVolumetricLightFindsItsShadersCameraAndLight) {
    fs::path dir = fs::temp_directory_path() / ("fishclient-light-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(std::string(FISH_DEMO_DIR) + "/data", dir / "data", fs::copy_options::recursive);
    fishtest::ProgramRun run = fishtest::runProgram(std::string(FISHCLIENT_PATH) + " --data " +
                                                    (dir / "data").string() + " --content " + FISH_DEMO_DIR +
                                                    "/content --frames 150 --fixed-step 0.05 --capture 100");
    fs::remove_all(dir);
    const std::string& out = run.output;
    EXPECT_EQ(run.exitCode, 0) << out;
    EXPECT_NE(out.find("VolumetricLightFeature Create"), std::string::npos) << out;
    EXPECT_NE(out.find("fishclient: frame 100 captured"), std::string::npos) << out;
    EXPECT_EQ(out.find("VolumetricLight: "), std::string::npos) << out;
    EXPECT_EQ(out.find("can not find shader: Hidden/"), std::string::npos) << out;
}

}  // namespace
