/*
 * Holds a render texture's colour twice: as floats that draws work on, and as bytes for other
 * users. Create allocates both, Fill writes both, and after float draws UpdateColorBuffer only
 * marks the bytes stale, so that the next colorBuffer() call converts them. LoadColorBuffer goes
 * the other way. Temporary textures are passed on to RenderTexturePool, while the active target
 * and the inverted culling flag are process-wide state.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/RenderTexturePool.h"

namespace engine {

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : RenderTexture(RenderTextureDescriptor(width, height, format, depth)) {}

// Only records the size and settings; the buffers stay empty until Create.
RenderTexture::RenderTexture(const RenderTextureDescriptor& descriptor)
    : Texture({}, descriptor.width, descriptor.height), descriptor_(descriptor) {}

// Width and height can be changed from outside after construction, so the live values replace the
// stored ones.
RenderTextureDescriptor RenderTexture::descriptor() const {
    RenderTextureDescriptor d = descriptor_;
    d.width = width;
    d.height = height;
    return d;
}

// Checks run in order and the first failure gives the message. Size comes first, so a texture of 0
// x 5000 reports the zero side and not the limit.
std::string RenderTexture::CheckDescriptor(const RenderTextureDescriptor& d) {
    if (d.width <= 0 || d.height <= 0)
        return "RenderTexture.Create failed: width & height must be larger than 0";
    if (d.width > kMaxSize || d.height > kMaxSize)
        return "RenderTexture.Create failed: " + std::to_string(d.width) + " x " + std::to_string(d.height) +
               " is larger than the texture size limit of " + std::to_string(kMaxSize);
    const int depth = d.depthBufferBits;
    if (depth != 0 && depth != 16 && depth != 24 && depth != 32)
        return "RenderTexture.Create failed: unsupported depth buffer of " + std::to_string(depth) + " bits";
    if (d.msaaSamples != 1 && d.msaaSamples != 2 && d.msaaSamples != 4 && d.msaaSamples != 8)
        return "RenderTexture.Create failed: unsupported anti-aliasing of " + std::to_string(d.msaaSamples) +
               " samples";
    if (d.volumeDepth != 1)
        return "RenderTexture.Create failed: only flat textures (volume depth 1) are supported";
    return {};
}

bool RenderTexture::Create() {
    // A created texture is left as it is, so a new width or height reaches the buffers only after
    // Release and another Create.
    if (created_) return true;
    if (std::string why = CheckDescriptor(descriptor()); !why.empty()) {
        Debug::LogError(why);
        return false;
    }
    // A Depth texture has no colour: both colour vectors stay empty, and the loops over them in
    // Fill and the conversions do nothing.
    if (format() != RenderTextureFormat::Depth) {
        const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        color_.assign(n, 0);
        pixels_.assign(n, 0.0f);
    }
    created_ = true;
    return true;
}

RenderTexture* RenderTexture::GetTemporary(const RenderTextureDescriptor& descriptor) {
    return RenderTexturePool::Get(descriptor);
}

RenderTexture* RenderTexture::GetTemporary(int width, int height, int depthBuffer,
                                           RenderTextureFormat format) {
    return RenderTexturePool::Get(RenderTextureDescriptor(width, height, format, depthBuffer));
}

void RenderTexture::ReleaseTemporary(RenderTexture* texture) {
    RenderTexturePool::Release(texture);
}

namespace {
Ref<RenderTexture>& activeTexture() {
    static Ref<RenderTexture> active;
    return active;
}

// Clamps to 0..1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5, hence 128.
uint8_t channel(float v) {
    v = v < 0 ? 0 : (v > 1 ? 1 : v);
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}
}  // namespace

RenderTexture* RenderTexture::active() {
    return activeTexture().get();
}

void RenderTexture::setActive(RenderTexture* texture) {
    activeTexture() = Ref<RenderTexture>(texture);
}

namespace {
// An unsigned float with `mantissa` bits and a 5-bit exponent, rounded to nearest.
float smallFloat(float v, int mantissa, float max) {
    if (!(v > 0)) return 0;  // negatives and NaN
    if (v >= max) return max;
    constexpr float kMinNormal = 1.0f / 16384.0f;  // 2^-14
    // Below the smallest normal value the spacing is constant, so the value is rounded to a
    // multiple of a fixed step: 2^-20 for 6 mantissa bits.
    if (v < kMinNormal) {
        const float step = kMinNormal / static_cast<float>(1 << mantissa);
        return std::round(v / step) * step;
    }
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    // A 32-bit float has 23 mantissa bits; for 6 kept bits, 17 are dropped. Adding half of the
    // last kept bit before masking rounds to nearest: 1.01 becomes 1.015625, which is 1 + 1/64. A
    // carry out of the mantissa moves into the exponent and gives the next power of two, as it
    // should.
    const uint32_t drop = 23u - static_cast<uint32_t>(mantissa);
    bits = (bits + (1u << (drop - 1))) & ~((1u << drop) - 1u);
    float out;
    std::memcpy(&out, &bits, 4);
    return std::min(out, max);
}
}  // namespace

// Gives the value as it would be read back from the format. For R8, 0.5 becomes 128/255, about
// 0.502. RFloat is not clamped, and formats without a case keep the full float colour, so ARGB32
// loses precision only in the byte copy.
Color RenderTexture::Quantise(const Color& c, RenderTextureFormat format) {
    switch (format) {
        case RenderTextureFormat::R8:
            return {static_cast<float>(channel(c.r)) / 255.0f, 0, 0, 1};
        case RenderTextureFormat::RFloat:
            return {c.r, 0, 0, 1};
        case RenderTextureFormat::R16: {
            // std::clamp would pass NaN through, so it is turned into 0 first.
            const float r = std::isnan(c.r) ? 0.0f : std::clamp(c.r, 0.0f, 1.0f);
            return {std::round(r * 65535.0f) / 65535.0f, 0, 0, 1};
        }
        case RenderTextureFormat::RGB111110Float:
            return {smallFloat(c.r, 6, 65024.0f), smallFloat(c.g, 6, 65024.0f), smallFloat(c.b, 5, 64512.0f),
                    1};
        default:
            return c;
    }
}

void RenderTexture::Fill(const Color& fill) {
    const Color color = Quantise(fill, format());
    // Both stores are written below, so the bytes need no later conversion; a flag left set would
    // only cause a needless one.
    colorStale_ = false;
    const uint8_t px[4] = {channel(color.r), channel(color.g), channel(color.b), channel(color.a)};
    for (std::size_t i = 0; i + 3 < color_.size(); i += 4)
        for (int c = 0; c < 4; ++c) color_[i + c] = px[c];
    const float f[4] = {color.r, color.g, color.b, color.a};
    for (std::size_t i = 0; i + 3 < pixels_.size(); i += 4)
        for (int c = 0; c < 4; ++c) pixels_[i + c] = f[c];
}

std::vector<float>& RenderTexture::depthValues() {
    const std::size_t n = created_ ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
    // Refills with the far value only when the length differs from the pixel count; otherwise the
    // depths of earlier draws are kept. Before creation the result is empty.
    if (depth_.size() != n) depth_.assign(n, 1.0f);
    return depth_;
}

// Call after writing to pixels(). The narrow formats are quantised at once, so that the next draw
// reads what the format would have kept; the byte conversion waits for colorBuffer().
void RenderTexture::UpdateColorBuffer() {
    colorStale_ = true;
    if (format() == RenderTextureFormat::R8 || format() == RenderTextureFormat::R16 ||
        format() == RenderTextureFormat::RGB111110Float || format() == RenderTextureFormat::RFloat)
        for (std::size_t i = 0; i + 3 < pixels_.size(); i += 4) {
            const Color q = Quantise({pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]}, format());
            pixels_[i] = q.r, pixels_[i + 1] = q.g, pixels_[i + 2] = q.b, pixels_[i + 3] = q.a;
        }
}

// Const because the const colorBuffer() calls it too; the bytes and the stale flag are mutable for
// this reason.
void RenderTexture::writeColorBuffer() const {
    colorStale_ = false;
    color_.resize(pixels_.size());
    for (std::size_t i = 0; i < pixels_.size(); ++i) color_[i] = channel(pixels_[i]);
}

// The bytes win over the floats here. Obtain them through colorBuffer() before writing, since that
// call first brings them up to date; otherwise older bytes would replace newer floats.
void RenderTexture::LoadColorBuffer() {
    colorStale_ = false;
    pixels_.resize(color_.size());
    for (std::size_t i = 0; i < color_.size(); ++i) pixels_[i] = static_cast<float>(color_[i]) / 255.0f;
}

void GL::Clear(bool /*clearDepth*/, bool clearColor, const Color& backgroundColor) {
    if (RenderTexture* rt = RenderTexture::active(); rt && clearColor) rt->Fill(backgroundColor);
}

// Clearing a vector keeps its capacity, so shrink_to_fit is what asks for the memory back. Size
// and descriptor stay, so Create can build the texture again.
void RenderTexture::Release() {
    color_.clear();
    color_.shrink_to_fit();
    colorStale_ = false;
    pixels_.clear();
    pixels_.shrink_to_fit();
    created_ = false;
}

namespace {
bool& invertedCulling() {
    static bool inverted = false;
    return inverted;
}
}  // namespace

bool GL::invertCulling() {
    return invertedCulling();
}

void GL::setInvertCulling(bool invert) {
    invertedCulling() = invert;
}

}  // namespace engine
