#pragma once
// Textures that cameras render into. The colour buffer lives on the CPU (RGBA, 8 bits a channel,
// rows top to bottom) once the texture has been created.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/Material.h"

namespace engine {

enum class RenderTextureFormat { ARGB32, Depth, Default };

class RenderTexture : public Texture {
public:
    // `depth` is the depth buffer's bit count (0, 16, 24 or 32).
    RenderTexture(int width, int height, int depth,
                  RenderTextureFormat format = RenderTextureFormat::Default);

    int depth() const { return depth_; }
    RenderTextureFormat format() const { return format_; }

    // Allocates the buffers; false (with an error line) when the size or depth cannot be used.
    bool Create();
    void Release();
    bool IsCreated() const { return created_; }
    // Empty until created; four bytes a pixel for colour formats.
    const std::vector<uint8_t>& colorBuffer() const { return color_; }
    std::vector<uint8_t>& colorBuffer() { return color_; }
    // Fills the colour buffer (when there is one) with one colour.
    void Fill(const Color& color);

    // The texture that clears draw into; null for the screen (or once the texture is gone).
    static RenderTexture* active();
    static void setActive(RenderTexture* texture);

private:
    int depth_;
    RenderTextureFormat format_;
    bool created_ = false;
    std::vector<uint8_t> color_;
};

// Immediate drawing commands on the active render target.
class GL {
public:
    // Clears the active texture's colour (and depth) buffers; the screen has nothing to clear here.
    static void Clear(bool clearDepth, bool clearColor, const Color& backgroundColor);
};

}  // namespace engine
