#pragma once
// Textures with their pixels on the CPU: RGBA or a single alpha channel, 8 bits a channel, rows top
// to bottom.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/render/Material.h"

namespace engine {

struct DecodedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

enum class TextureFormat { RGBA32, Alpha8 };

class Texture2D : public Texture {
public:
    // The largest width and height a decoded image may have; larger ones are refused before any
    // pixel is allocated.
    static constexpr int kMaxImageSize = 8192;

    explicit Texture2D(std::string name = {}, int width = 0, int height = 0);
    // An empty (zeroed) texture of that format; a side past kMaxImageSize or below 0 leaves it 0 x 0.
    Texture2D(std::string name, int width, int height, TextureFormat format);

    TextureFormat format() const { return format_; }
    int bytesPerPixel() const { return format_ == TextureFormat::Alpha8 ? 1 : 4; }
    // Replaces the pixels with raw bytes in the texture's format, rows top to bottom; bytes past the
    // texture's size are ignored. False (logged) when fewer bytes than the texture holds are given.
    bool LoadRawTextureData(std::span<const uint8_t> data);
    // Hands the pixels to the renderer; here it only counts, as the pixels are already where
    // kernels read them.
    void Apply() { ++applyCount_; }
    int applyCount() const { return applyCount_; }

    const std::vector<uint8_t>& pixels() const { return pixels_; }
    // Takes over a decoded image: size and pixels.
    void SetImage(DecodedImage image);
    // Decodes a PNG file's bytes into the texture; on failure the texture is left as it was.
    bool LoadImage(std::span<const uint8_t> bytes);

    // Thread-safe decoding of PNG bytes; false with the reason in `error` for anything else, and for
    // a header claiming more than kMaxImageSize a side or more pixels than the file's data can hold.
    static bool DecodeImage(std::span<const uint8_t> bytes, DecodedImage& out, std::string& error);
    // PNG bytes of an RGBA image (8 bits a channel, rows top to bottom); false with the reason.
    static bool EncodePNG(int width, int height, std::span<const uint8_t> rgba, std::vector<uint8_t>& out,
                          std::string& error);

private:
    std::vector<uint8_t> pixels_;
    TextureFormat format_ = TextureFormat::RGBA32;
    int applyCount_ = 0;
};

}  // namespace engine
