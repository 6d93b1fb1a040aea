#include "engine/render/RenderTexture.h"

#include "engine/core/Log.h"

namespace engine {

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : Texture({}, width, height), depth_(depth), format_(format) {}

bool RenderTexture::Create() {
    if (created_) return true;
    if (width <= 0 || height <= 0) {
        Debug::LogError("RenderTexture.Create failed: width & height must be larger than 0");
        return false;
    }
    if (depth_ != 0 && depth_ != 16 && depth_ != 24 && depth_ != 32) {
        Debug::LogError("RenderTexture.Create failed: unsupported depth buffer of " + std::to_string(depth_) +
                        " bits");
        return false;
    }
    if (format_ != RenderTextureFormat::Depth)
        color_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    created_ = true;
    return true;
}

void RenderTexture::Release() {
    color_.clear();
    color_.shrink_to_fit();
    created_ = false;
}

}  // namespace engine
