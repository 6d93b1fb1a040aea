// The live room's host video as fishclient's captured picture shows it: the stand-in host's I420
// test frames, converted by the YUV surface on its quad at the lower left of the main camera's
// view, keep their four chroma quadrants and their bright and dark luma bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/Texture2D.h"
#include "tests/support/DemoRun.h"
#include "tests/support/Pictures.h"

namespace {

using fishtest::Pixel;

// Standard definition, limited range, to 8-bit colour: the reference the surface must meet.
Pixel fromYuv(int y, int u, int v) {
    const double l = (y - 16) / 219.0, cb = (u - 128) / 224.0, cr = (v - 128) / 224.0;
    auto q = [](double x) { return static_cast<int>(std::lround(std::clamp(x, 0.0, 1.0) * 255)); };
    return {q(l + 1.402 * cr), q(l - 0.344136 * cb - 0.714136 * cr), q(l + 1.772 * cb)};
}

bool near(Pixel a, Pixel b, int steps) {
    return std::abs(a.r - b.r) <= steps && std::abs(a.g - b.g) <= steps && std::abs(a.b - b.b) <= steps;
}

TEST(DemoLiveVideo, TheHostsTestFramesShowOverTheStageInTheCapturedPicture) {
    const fishtest::DemoCopy demo("fishclient-live-video");
    const fishtest::ProgramRun run = demo.run("--fixed-step 0.05 --frames 240 --capture 240");
    const engine::DecodedImage image = fishtest::decodePicture(demo.data() / "frames/000240-before.png");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_NE(run.output.find("[demo] live: joined room 8801, host video 640×360"), std::string::npos)
        << run.output;
    ASSERT_EQ(image.width, 1920);
    ASSERT_EQ(image.height, 1080);

    // The quad covers a quarter of the screen's width and height from (4%, 57%): x 77..557,
    // y 616..886. The host's chroma: U 60 on the left half and 200 on the right, V 60 on the top
    // half and 200 on the bottom; luma bands of 16 and 216.
    struct Quadrant {
        const char* name;
        int x0, y0, u, v;
    };
    const Quadrant quadrants[] = {
        {"top left", 77, 616, 60, 60},
        {"top right", 317, 616, 200, 60},
        {"bottom left", 77, 751, 60, 200},
        {"bottom right", 317, 751, 200, 200},
    };
    for (const Quadrant& q : quadrants) {
        const Pixel bright = fromYuv(216, q.u, q.v), dark = fromYuv(16, q.u, q.v);
        int brights = 0, darks = 0, others = 0;
        // Inside the quadrant, clear of its edges, where the chroma is flat.
        for (int y = q.y0 + 15; y < q.y0 + 120; ++y)
            for (int x = q.x0 + 15; x < q.x0 + 225; ++x) {
                const Pixel px = fishtest::pixelAt(image, x, y);
                if (near(px, bright, 2))
                    ++brights;
                else if (near(px, dark, 2))
                    ++darks;
                else
                    ++others;
            }
        const int all = brights + darks + others;
        SCOPED_TRACE(q.name);
        // The bands are six screen pixels wide: the blends at their edges are the rest.
        EXPECT_GT(brights, all / 5) << "bright " << bright.r << "," << bright.g << "," << bright.b;
        EXPECT_GT(darks, all / 5) << "dark " << dark.r << "," << dark.g << "," << dark.b;
    }
}

}  // namespace
