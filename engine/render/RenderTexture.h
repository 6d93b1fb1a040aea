#pragma once
// Textures that cameras render into. The colour lives on the CPU (RGBA floats, with an 8-bit
// read-back, rows top to bottom) once the texture has been created.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Material.h"

namespace engine {

// R8 and R16 keep one 8-bit / 16-bit channel (green and blue read 0, alpha 1); RGB111110Float keeps
// small unsigned floats of 6, 6 and 5 mantissa bits (alpha reads 1); RFloat keeps one 32-bit float
// channel (green and blue read 0, alpha 1). Draws into them are quantised as they land.
enum class RenderTextureFormat { ARGB32, Depth, Default, R8, RGB111110Float, ARGBHalf, RFloat, R16 };

// Everything that makes two render textures interchangeable: the temporary pool hands out a free
// texture only for an equal descriptor.
struct RenderTextureDescriptor {
    int width = 0, height = 0;
    // Bits of the depth buffer: 0, 16, 24 or 32.
    int depthBufferBits = 0;
    RenderTextureFormat colorFormat = RenderTextureFormat::Default;
    int msaaSamples = 1;
    int volumeDepth = 1;
    bool sRGB = false;
    bool useMipMap = false;
    bool autoGenerateMips = true;
    bool useDynamicScale = false;

    RenderTextureDescriptor() = default;
    RenderTextureDescriptor(int width, int height, RenderTextureFormat format = RenderTextureFormat::Default,
                            int depthBufferBits = 0)
        : width(width), height(height), depthBufferBits(depthBufferBits), colorFormat(format) {}
    bool operator==(const RenderTextureDescriptor&) const = default;
};

class RenderTexture : public Texture {
public:
    // Sides above this cannot be created: the buffers live on the CPU.
    static constexpr int kMaxSize = 4096;

    // `depth` is the depth buffer's bit count (0, 16, 24 or 32).
    RenderTexture(int width, int height, int depth,
                  RenderTextureFormat format = RenderTextureFormat::Default);
    explicit RenderTexture(const RenderTextureDescriptor& descriptor);

    int depth() const { return descriptor_.depthBufferBits; }
    RenderTextureFormat format() const { return descriptor_.colorFormat; }
    // The size as created (width and height as they are now).
    RenderTextureDescriptor descriptor() const;

    // Why a texture of this descriptor cannot be created, or empty when it can.
    static std::string CheckDescriptor(const RenderTextureDescriptor& descriptor);

    // A texture of the descriptor from the temporary pool, created when none is free; null (with
    // the error line) when it cannot be created. Give it back with ReleaseTemporary.
    static RenderTexture* GetTemporary(const RenderTextureDescriptor& descriptor);
    static RenderTexture* GetTemporary(int width, int height, int depthBuffer = 0,
                                       RenderTextureFormat format = RenderTextureFormat::Default);
    static void ReleaseTemporary(RenderTexture* texture);

    // Allocates the buffers; false (with an error line) when the size or depth cannot be used.
    bool Create();
    void Release();
    bool IsCreated() const { return created_; }
    // Empty until created; four bytes a pixel for colour formats.
    const std::vector<uint8_t>& colorBuffer() const {
        if (colorStale_) writeColorBuffer();
        return color_;
    }
    std::vector<uint8_t>& colorBuffer() {
        if (colorStale_) writeColorBuffer();
        return color_;
    }
    // Fills the colour (when there is one) with one colour.
    void Fill(const Color& color);

    // The colour as RGBA floats, rows top to bottom, four floats a pixel: the store that command
    // buffers draw into and read from. colorBuffer() is its 8-bit read-back for the texture's other
    // users: UpdateColorBuffer marks it for writing from the floats on its next read (the executor
    // does after each draw, so chains of draws convert once), and
    // LoadColorBuffer takes bytes written there into the floats.
    std::vector<float>& pixels() { return pixels_; }
    const std::vector<float>& pixels() const { return pixels_; }
    void UpdateColorBuffer();
    void LoadColorBuffer();
    // One depth value a pixel (0 near .. 1 far), made on first use at the far value: what scene
    // draws into this texture test against.
    std::vector<float>& depthValues();
    // The high-dynamic-range colour format of the device, for render textures that ask for it.
    static RenderTextureFormat DefaultHDRFormat() { return RenderTextureFormat::ARGBHalf; }
    // The value a pixel of `format` keeps of the colour.
    static Color Quantise(const Color& color, RenderTextureFormat format);

    // The texture that clears draw into; null for the screen (or once the texture is gone).
    static RenderTexture* active();
    static void setActive(RenderTexture* texture);

private:
    RenderTextureDescriptor descriptor_;
    bool created_ = false;
    void writeColorBuffer() const;
    mutable std::vector<uint8_t> color_;
    mutable bool colorStale_ = false;
    std::vector<float> pixels_;
    std::vector<float> depth_;
};

// Immediate drawing commands on the active render target.
class GL {
public:
    // Clears the active texture's colour (and depth) buffers; the screen has nothing to clear here.
    static void Clear(bool clearDepth, bool clearColor, const Color& backgroundColor);
    // Front faces are culled as back faces while set (mirrored views); the scene rasteriser draws
    // both faces, so only renderers that cull read it.
    static bool invertCulling();
    static void setInvertCulling(bool invert);
};

}  // namespace engine
