// The demo scene's volumetric light as fishclient runs it in a captured frame (headless runs draw it
// only there): made once, its shaders found through the shader bundle (it is switched on only once
// they are in), nothing missing.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/DemoRun.h"

namespace {

TEST(DemoLight, TheVolumetricLightFindsItsShadersCameraAndLight) {
    fishtest::ProgramRun run =
        fishtest::DemoCopy("fishclient-light").run("--frames 150 --fixed-step 0.05 --capture 100");
    const std::string& out = run.output;
    EXPECT_EQ(run.exitCode, 0) << out;
    EXPECT_NE(out.find("VolumetricLightFeature Create"), std::string::npos) << out;
    EXPECT_NE(out.find("fishclient: frame 100 captured"), std::string::npos) << out;
    EXPECT_EQ(out.find("VolumetricLight: "), std::string::npos) << out;
    EXPECT_EQ(out.find("can not find shader: Hidden/"), std::string::npos) << out;
}

}  // namespace
