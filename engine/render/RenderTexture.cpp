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

namespace {
Ref<RenderTexture>& activeTexture() {
    static Ref<RenderTexture> active;
    return active;
}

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

void RenderTexture::Fill(const Color& color) {
    const uint8_t px[4] = {channel(color.r), channel(color.g), channel(color.b), channel(color.a)};
    for (std::size_t i = 0; i + 3 < color_.size(); i += 4)
        for (int c = 0; c < 4; ++c) color_[i + c] = px[c];
}

void GL::Clear(bool /*clearDepth*/, bool clearColor, const Color& backgroundColor) {
    if (RenderTexture* rt = RenderTexture::active(); rt && clearColor) rt->Fill(backgroundColor);
}

void RenderTexture::Release() {
    color_.clear();
    color_.shrink_to_fit();
    created_ = false;
}

}  // namespace engine
