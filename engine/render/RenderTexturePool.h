#pragma once
// The pool behind RenderTexture::GetTemporary: textures handed out for a while (a video on a panel,
// a pass of an effect) and given back, so that the next request of the same descriptor takes a free
// one instead of allocating. Free textures nobody asked for in kFramesToKeep frames are destroyed,
// and at most kMaxFree stay free. Main thread only.
#include <cstddef>
#include <cstdint>

#include "engine/render/RenderTexture.h"

namespace engine {

class RenderTexturePool {
public:
    static constexpr int64_t kFramesToKeep = 15;
    static constexpr std::size_t kMaxFree = 32;

    static RenderTexture* Get(const RenderTextureDescriptor& descriptor);
    // False (with an error line) for a texture the pool did not hand out or that is free already.
    static bool Release(RenderTexture* texture);

    // Textures handed out and not given back, and free ones waiting for reuse.
    static std::size_t inUseCount();
    static std::size_t freeCount();
    // Textures the pool has created so far (a reuse creates none).
    static uint64_t createdCount();
    // Destroys every texture of the pool; handles to them turn null.
    static void Clear();
};

}  // namespace engine
