#pragma once
// PNG files made in memory for the image tests: a real encoding of RGBA pixels, and a copy whose
// header claims another size (with a correct header checksum, so only the size is a lie).
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "engine/render/Texture2D.h"

namespace fishtest {

inline std::string encodePng(const engine::DecodedImage& img) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(img.width);
    image.height = static_cast<png_uint_32>(img.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, img.rgba.data(), 0, nullptr))
        throw std::runtime_error("cannot size the PNG");
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, img.rgba.data(), 0, nullptr))
        throw std::runtime_error("cannot encode the PNG");
    out.resize(size);
    return out;
}

// The signature is 8 bytes; the header chunk follows: length (4), "IHDR", width (4), height (4),
// five more bytes, then the checksum of type and data.
inline std::string withClaimedSize(std::string png, uint32_t width, uint32_t height) {
    auto put = [&png](std::size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) png[at + i] = static_cast<char>(v >> (24 - 8 * i));
    };
    put(16, width);
    put(20, height);
    const auto* chunk = reinterpret_cast<const Bytef*>(png.data() + 12);
    put(29, static_cast<uint32_t>(crc32(0, chunk, 17)));
    return png;
}

inline engine::DecodedImage filledImage(int width, int height, uint8_t value) {
    engine::DecodedImage img;
    img.width = width;
    img.height = height;
    img.rgba.assign(static_cast<std::size_t>(width) * height * 4, value);
    return img;
}

}  // namespace fishtest
