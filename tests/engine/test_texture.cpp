#include <gtest/gtest.h>

#include <span>
#include <string>

#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"
#include "tests/support/PngBytes.h"

using namespace engine;

namespace {

std::span<const uint8_t> asBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(Texture2D, DecodesPngIntoRgbaRows) {
    DecodedImage img;
    img.width = 3;
    img.height = 2;
    for (int i = 0; i < 24; ++i) img.rgba.push_back(static_cast<uint8_t>(i * 10 + 1));
    Texture2D texture("t");
    ASSERT_TRUE(texture.LoadImage(asBytes(fishtest::encodePng(img))));
    EXPECT_EQ(texture.width, 3);
    EXPECT_EQ(texture.height, 2);
    EXPECT_EQ(texture.pixels(), img.rgba);

    // Highly compressed but honest: a large even image is a small file.
    const auto even = fishtest::encodePng(fishtest::filledImage(2048, 1024, 0));
    DecodedImage out;
    std::string error;
    ASSERT_TRUE(Texture2D::DecodeImage(asBytes(even), out, error)) << error;
    EXPECT_EQ(out.rgba.size(), 2048u * 1024 * 4);
}

// A header may claim any size: the claim is checked before a pixel is allocated (40000 x 40000
// would be 6.4 GB), and the texture is left as it was.
TEST(Texture2D, HeadersClaimingHugeImagesAreRefusedBeforeAllocating) {
    const std::string small = fishtest::encodePng(fishtest::filledImage(1, 1, 7));
    struct Case {
        uint32_t width, height;
        const char* error;
    };
    const Case cases[] = {
        {40000, 40000, "image of 40000 x 40000 pixels is too large (at most 8192 x 8192)"},
        {8193, 1, "too large"},
        {1, 8193, "too large"},
        {0x7FFFFFFF, 0x7FFFFFFF, ""},  // libpng's own limit
        {8192, 8192, "more than its"},
        {4000, 4000, "image claims 4000 x 4000 pixels, more than its"},
    };
    for (const auto& c : cases) {
        const std::string bomb = fishtest::withClaimedSize(small, c.width, c.height);
        Texture2D texture("kept", 5, 6);
        LogCapture log;
        EXPECT_FALSE(texture.LoadImage(asBytes(bomb))) << c.width << "x" << c.height;
        EXPECT_EQ(texture.width, 5);
        EXPECT_EQ(texture.height, 6);
        EXPECT_EQ(log.count(LogSeverity::Error, std::string("Texture2D.LoadImage failed: ")), 1u);
        EXPECT_EQ(log.count(LogSeverity::Error, c.error), 1u) << c.width << "x" << c.height;
    }
}

}  // namespace
