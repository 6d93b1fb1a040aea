/*
 * Holds texture pixels in a byte vector and converts between PNG bytes and RGBA rows through
 * libpng's simplified API. Loading runs in two stages: a static decode that touches no texture,
 * then a hand-over that moves the finished pixels in. Decoding can therefore run apart from the
 * texture that will receive the result. Failures come back as false with a reason, which the
 * loading methods log.
 */
#include "engine/render/Texture2D.h"

#include <fmt/format.h>
#include <png.h>

#include <cstring>
#include <memory>

#include "engine/core/Log.h"

namespace engine {

namespace {
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A deflate stream expands its data at most 1032 times (a little margin added), and a pixel takes
// at least one bit of it: no file holds more pixels than this many per byte.
constexpr uint64_t kMaxPixelsPerFileByte = 8 * 1100;

// Owns libpng's read or write state, so each early return below releases it. libpng expects the
// struct zeroed with its version set before use; copying is barred because two copies would free
// the same state.
struct PngImage {
    png_image image;
    PngImage() {
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};
}  // namespace

Texture2D::Texture2D(std::string name, int width, int height) : Texture(std::move(name), width, height) {}

// The base starts at 0 x 0 and takes the real size only after the check, so a refused size leaves
// no dimensions without pixels behind them.
Texture2D::Texture2D(std::string name, int w, int h, TextureFormat format)
    : Texture(std::move(name), 0, 0), format_(format) {
    if (w < 0 || h < 0 || w > kMaxImageSize || h > kMaxImageSize) {
        Debug::LogError(fmt::format("Texture2D: a texture of {} x {} pixels is refused", w, h));
        return;
    }
    width = w;
    height = h;
    // bytesPerPixel() reads format_, already set by the initialiser list: 16 x 16 takes 256 bytes
    // as Alpha8 and 1024 as RGBA32.
    pixels_.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * bytesPerPixel(), 0);
}

bool Texture2D::LoadRawTextureData(std::span<const uint8_t> data) {
    const std::size_t need = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * bytesPerPixel();
    if (data.size() < need) {
        Debug::LogError(fmt::format("Texture2D.LoadRawTextureData: {} bytes given, the texture '{}' holds {}",
                                    data.size(), name(), need));
        return false;
    }
    pixels_.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(need));
    return true;
}

// Switches the format too, so an Alpha8 texture becomes RGBA32 here. The caller must supply width
// x height x 4 bytes, as DecodeImage does; nothing is checked.
void Texture2D::SetImage(DecodedImage image) {
    format_ = TextureFormat::RGBA32;
    width = image.width;
    height = image.height;
    pixels_ = std::move(image.rgba);
}

bool Texture2D::LoadImage(std::span<const uint8_t> bytes) {
    DecodedImage image;
    std::string error;
    if (!DecodeImage(bytes, image, error)) {
        Debug::LogError("Texture2D.LoadImage failed: " + error);
        return false;
    }
    SetImage(std::move(image));
    return true;
}

bool Texture2D::DecodeImage(std::span<const uint8_t> bytes, DecodedImage& out, std::string& error) {
    // The length is tested first, so the comparison never reads past a short or empty input.
    if (bytes.size() < sizeof kPngSignature ||
        std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) != 0) {
        error = "not a PNG image";
        return false;
    }
    PngImage png;
    if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size())) {
        error = std::string("bad PNG image: ") + png.image.message;
        return false;
    }
    // The header alone can claim any size: check it before allocating the pixels.
    const uint64_t width = png.image.width, height = png.image.height;
    if (width > kMaxImageSize || height > kMaxImageSize) {
        error = fmt::format("image of {} x {} pixels is too large (at most {} x {})", width, height,
                            kMaxImageSize, kMaxImageSize);
        return false;
    }
    // Bounds the allocation by the input's real length: a 100-byte file may claim up to 880,000
    // pixels, so 900 x 900 passes and 1000 x 1000 is refused. The side limits above keep the
    // product small.
    if (width * height > kMaxPixelsPerFileByte * bytes.size()) {
        error = fmt::format("image claims {} x {} pixels, more than its {} bytes can hold", width, height,
                            bytes.size());
        return false;
    }
    // Must be set before the read finishes: it makes libpng convert palette, grey or 16-bit images
    // to four 8-bit channels, matching the buffer size below.
    png.image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(static_cast<std::size_t>(width * height * 4));
    if (!png_image_finish_read(&png.image, nullptr, rgba.data(), 0, nullptr)) {
        error = std::string("bad PNG image: ") + png.image.message;
        return false;
    }
    // The output is written only once decoding has succeeded, so a failure leaves it untouched.
    out.width = static_cast<int>(png.image.width);
    out.height = static_cast<int>(png.image.height);
    out.rgba = std::move(rgba);
    return true;
}

bool Texture2D::EncodePNG(int width, int height, std::span<const uint8_t> rgba, std::vector<uint8_t>& out,
                          std::string& error) {
    // Signs are checked before the casts to unsigned types. The byte count must match exactly: 2 x
    // 2 needs 16 bytes.
    if (width <= 0 || height <= 0 || width > kMaxImageSize || height > kMaxImageSize ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        error = "PNG encode: bad image size";
        return false;
    }
    PngImage png;
    png.image.width = static_cast<png_uint_32>(width);
    png.image.height = static_cast<png_uint_32>(height);
    png.image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only reports the size needed; the second call does the writing.
    if (!png_image_write_to_memory(&png.image, nullptr, &size, 0, rgba.data(), 0, nullptr)) {
        error = std::string("PNG encode: ") + png.image.message;
        return false;
    }
    out.resize(size);
    if (!png_image_write_to_memory(&png.image, out.data(), &size, 0, rgba.data(), 0, nullptr)) {
        error = std::string("PNG encode: ") + png.image.message;
        return false;
    }
    // The second call stores the bytes actually written in size, so the vector is trimmed to the
    // PNG's true length.
    out.resize(size);
    return true;
}

}  // namespace engine
