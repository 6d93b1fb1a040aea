#pragma once
// The pool behind RenderTexture::GetTemporary: textures handed out for a while (a video on a panel,
// a pass of an effect) and given back, so that the next request of the same descriptor takes a free
// one instead of allocating. Free textures nobody asked for in kFramesToKeep frames are destroyed,
// and at most kMaxFree, of at most kMaxFreeBytes together, stay free (sizes may come from content
// files: a run of textures of ever new sizes must not pile up). Main thread only.
#include <cstddef>
#include <cstdint>

#include "engine/render/RenderTexture.h"

namespace engine {

class RenderTexturePool {
public:
    static constexpr int64_t kFramesToKeep = 15;
    static constexpr std::size_t kMaxFree = 32;
    // Counted as the 8-bit colour of each free texture (four bytes a pixel).
    static constexpr std::size_t kMaxFreeBytes = std::size_t{256} << 20;

    static RenderTexture* Get(const RenderTextureDescriptor& descriptor);
    // False (with an error line) for a texture the pool did not hand out or that is free already.
    static bool Release(RenderTexture* texture);

    // Textures handed out and not given back, and free ones waiting for reuse.
    static std::size_t inUseCount();
    static std::size_t freeCount();
    // The colour bytes (four a pixel) of the textures handed out, and of the free ones.
    static std::size_t inUseBytes();
    static std::size_t freeBytes();
    // Textures the pool has created so far (a reuse creates none).
    static uint64_t createdCount();
    // Destroys every texture of the pool; handles to them turn null.
    static void Clear();
};

}  // namespace engine
