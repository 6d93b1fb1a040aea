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

private:
    int depth_;
    RenderTextureFormat format_;
    bool created_ = false;
    std::vector<uint8_t> color_;
};

}  // namespace engine
