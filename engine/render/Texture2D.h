#pragma once
// Textures with their pixels on the CPU: RGBA, 8 bits a channel, rows top to bottom.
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

class Texture2D : public Texture {
public:
    // The largest width and height a decoded image may have; larger ones are refused before any
    // pixel is allocated.
    static constexpr int kMaxImageSize = 8192;

    explicit Texture2D(std::string name = {}, int width = 0, int height = 0);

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
};

}  // namespace engine
