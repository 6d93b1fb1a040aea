#pragma once
// Pictures fishclient wrote (its captured frames), read back for checks on their pixels.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/Texture2D.h"

namespace fishtest {

struct Pixel {
    int r, g, b;
};

// The image of a PNG file; an empty one, with a test failure, when it cannot be read.
inline engine::DecodedImage decodePicture(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    engine::DecodedImage image;
    std::string error;
    EXPECT_TRUE(engine::Texture2D::DecodeImage(bytes, image, error)) << file << ": " << error;
    return image;
}

inline Pixel pixelAt(const engine::DecodedImage& image, int x, int y) {
    const uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
    return {p[0], p[1], p[2]};
}

}  // namespace fishtest
