// fishclient --capture: the main camera draws to the screen, and its captured pictures hold the
// scene drawn over the painted background: the banded fish, its reflection in the floor, the
// swimming fish's trail and the screen showing the staged picture-in-picture view.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/Texture2D.h"
#include "tests/support/DemoRun.h"
#include "tests/support/Pictures.h"

namespace {

using fishtest::Pixel;

// The share of pixels of the rectangle, sampled every `step`, that pass `test`.
double share(const engine::DecodedImage& image, int x0, int y0, int x1, int y1, int step,
             const std::function<bool(Pixel)>& test) {
    int passed = 0, all = 0;
    for (int y = y0; y < y1; y += step)
        for (int x = x0; x < x1; x += step) {
            passed += test(fishtest::pixelAt(image, x, y));
            ++all;
        }
    return all ? static_cast<double>(passed) / all : 0;
}

TEST(SceneFrames, TheMainCamerasCapturedPictureShowsTheSceneOverThePaintedBackground) {
    const fishtest::DemoCopy demo("fishclient-scene-frames");
    const fishtest::ProgramRun run = demo.run("--fixed-step 0.05 --frames 240 --capture 240");
    const engine::DecodedImage before = fishtest::decodePicture(demo.data() / "frames/000240-before.png");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_NE(run.output.find("[demo] pip: texture 256×128"), std::string::npos) << run.output;
    ASSERT_EQ(before.width, 1920);
    ASSERT_EQ(before.height, 1080);

    // The painted background is blue to teal everywhere: more blue than red.
    EXPECT_GT(share(before, 0, 0, 1920, 60, 37, [](Pixel p) { return p.b > p.r; }), 0.95)
        << "the top of the picture is the painter's";
    // The reflecting floor shows the banded fish mirrored below it: red above blue there too.
    EXPECT_GT(share(before, 780, 870, 1140, 1040, 20, [](Pixel p) { return p.r > p.b + 20; }), 0.95)
        << "the floor reflects the fish";
    // The banded fish fills the middle (x -3..3, y -1.5..1.5 at depth 10 under a 60 degree view):
    // orange and yellow bands under a light blue sheen, red above blue everywhere.
    EXPECT_GT(share(before, 780, 420, 1140, 660, 20, [](Pixel p) { return p.r > p.b + 40; }), 0.95);
    // The swimming fish's trail: bright cyan, a colour nothing else in the picture has.
    EXPECT_GT(
        share(before, 960, 0, 1920, 1080, 4, [](Pixel p) { return p.g > 200 && p.b > 150 && p.r < 150; }),
        0.002)
        << "the trail covers a band of pixels";
    // The screen at the top left shows the staged view: its fish in the middle, its dark
    // background at the sides.
    const Pixel middle = fishtest::pixelAt(before, 352, 241);
    EXPECT_GT(middle.r, 200);
    EXPECT_LT(middle.b, 100);
    EXPECT_GT(share(before, 140, 150, 200, 330, 6, [](Pixel p) { return p.r < 40 && p.g < 50 && p.b < 80; }),
              0.9)
        << "the staged view's clear colour";
}

}  // namespace
