/*
 * Lends out render textures and takes them back for reuse. Get sweeps the list, then hands out a
 * free entry with an equal descriptor or creates a new one; Release marks the entry free, stamps
 * the frame and sweeps again. The pool owns the textures throughout, so callers hold plain
 * pointers and must return them through Release.
 */
#include "engine/render/RenderTexturePool.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

namespace {

// The descriptor is the one requested and stays fixed even if a user resizes the texture, so
// matching and byte counts do not drift. The texture sits behind a unique_ptr, so pointers handed
// out survive growth of the list.
struct Entry {
    std::unique_ptr<RenderTexture> texture;
    RenderTextureDescriptor descriptor;
    bool inUse = false;
    int64_t releasedFrame = 0;
};

struct Pool {
    std::vector<Entry> entries;
    uint64_t created = 0;
};

std::size_t bytesOf(const RenderTextureDescriptor& d) {
    if (d.colorFormat == RenderTextureFormat::Depth) return 0;
    return static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height) * 4;
}

std::size_t bytesWhere(const Pool& p, bool inUse) {
    std::size_t n = 0;
    for (const auto& e : p.entries)
        if (e.inUse == inUse) n += bytesOf(e.descriptor);
    return n;
}

Pool& pool() {
    static Pool p;
    return p;
}

// Drops textures destroyed by someone else, free ones left unused too long, and the oldest free ones
// beyond the caps of count and bytes. A frame count below a release stamp means a new player: all free ones
// are stale.
void sweep(Pool& p) {
    const int64_t now = Time::frameCount();
    std::erase_if(p.entries, [now](const Entry& e) {
        // Tested before inUse, so an entry whose texture was destroyed elsewhere goes even while
        // lent out.
        if (!e.texture->alive()) return true;
        if (e.inUse) return false;
        // A texture released at frame 100 is still kept at frame 115 and dropped at 116.
        return now < e.releasedFrame || now - e.releasedFrame > RenderTexturePool::kFramesToKeep;
    });
    std::size_t free = 0;
    for (const auto& e : p.entries) free += e.inUse ? 0 : 1;
    std::size_t freeBytes = bytesWhere(p, false);
    // Either condition implies at least one free entry, so the search below finds one. Five free
    // 4096 x 4096 colour textures take 64 MiB each, 320 MiB in all, so one is dropped to get back
    // to the 256 MiB cap.
    while (free > RenderTexturePool::kMaxFree || freeBytes > RenderTexturePool::kMaxFreeBytes) {
        auto oldest = p.entries.end();
        for (auto it = p.entries.begin(); it != p.entries.end(); ++it)
            if (!it->inUse && (oldest == p.entries.end() || it->releasedFrame < oldest->releasedFrame))
                oldest = it;
        freeBytes -= bytesOf(oldest->descriptor);
        p.entries.erase(oldest);
        --free;
    }
}

}  // namespace

RenderTexture* RenderTexturePool::Get(const RenderTextureDescriptor& descriptor) {
    Pool& p = pool();
    sweep(p);
    for (auto& e : p.entries) {
        if (e.inUse || !(e.descriptor == descriptor)) continue;
        e.inUse = true;
        // A user may have resized or released it while it was out.
        e.texture->width = descriptor.width;
        e.texture->height = descriptor.height;
        if (!e.texture->IsCreated() && !e.texture->Create()) {
            // When the buffers cannot be rebuilt, the entry goes back to being free with its old
            // release stamp.
            e.inUse = false;
            return nullptr;
        }
        return e.texture.get();
    }
    auto texture = std::make_unique<RenderTexture>(descriptor);
    texture->setName("TempBuffer " + std::to_string(p.created + 1) + " " + std::to_string(descriptor.width) +
                     "x" + std::to_string(descriptor.height));
    texture->hideFlags = HideFlags::HideAndDontSave;
    // On failure the unique_ptr destroys the texture, and neither the list nor the creation count
    // changes.
    if (!texture->Create()) return nullptr;
    ++p.created;
    RenderTexture* raw = texture.get();
    p.entries.push_back({std::move(texture), descriptor, true, 0});
    return raw;
}

bool RenderTexturePool::Release(RenderTexture* texture) {
    if (!texture) return false;
    Pool& p = pool();
    auto it = std::find_if(p.entries.begin(), p.entries.end(),
                           [texture](const Entry& e) { return e.texture.get() == texture; });
    if (it == p.entries.end() || !it->inUse) {
        Debug::LogError("RenderTexture.ReleaseTemporary: '" + texture->name() +
                        "' is not a temporary texture in use");
        return false;
    }
    // The entry must be marked and stamped before the sweep, which judges it by both. The sweep
    // may destroy this very texture, as when many are released in one frame and tie for oldest, so
    // the pointer must not be used after the call.
    it->inUse = false;
    it->releasedFrame = Time::frameCount();
    sweep(p);
    return true;
}

std::size_t RenderTexturePool::inUseCount() {
    const auto& e = pool().entries;
    return static_cast<std::size_t>(
        std::count_if(e.begin(), e.end(), [](const Entry& x) { return x.inUse; }));
}

std::size_t RenderTexturePool::freeCount() {
    return pool().entries.size() - inUseCount();
}

std::size_t RenderTexturePool::inUseBytes() {
    return bytesWhere(pool(), true);
}

std::size_t RenderTexturePool::freeBytes() {
    return bytesWhere(pool(), false);
}

// Clear leaves this number alone, so the names of later textures go on counting.
uint64_t RenderTexturePool::createdCount() {
    return pool().created;
}

void RenderTexturePool::Clear() {
    // Taken out first, then freed: handles to them see the objects gone.
    auto entries = std::move(pool().entries);
    pool().entries.clear();
}

}  // namespace engine
