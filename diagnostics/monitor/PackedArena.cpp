#include "diagnostics/monitor/PackedArena.h"

#include <sys/mman.h>

#include <cstring>
#include <new>
#include <utility>

namespace ROZazuvi {

namespace detail {

// The head of a mapped chunk; the samples' bytes follow it.
struct ArenaChunk {
    // The blocks in it, and one more while it is the chunk being filled.
    std::atomic<std::size_t> refs{0};
    std::size_t used = 0;  // from the chunk's start, head included
    // Keeps the state alive while any chunk is mapped.
    std::shared_ptr<ArenaState> state;

    static constexpr std::size_t HeadBytes = 64;
    uint8_t* base() { return reinterpret_cast<uint8_t*>(this); }
};
static_assert(sizeof(ArenaChunk) <= ArenaChunk::HeadBytes);

struct ArenaState : std::enable_shared_from_this<ArenaState> {
    mutable std::mutex lock;
    ArenaChunk* current = nullptr;
    std::vector<ArenaChunk*> spares;
    std::size_t mapped = 0;
    bool closed = false;  // the arena is gone: chunks are unmapped as they empty

    // A chunk aligned to its size, so that the system can back it with one huge page; null when
    // the system refuses.
    ArenaChunk* map() {
        constexpr std::size_t size = PackedArena::ChunkBytes;
        void* raw = mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) return nullptr;
        const auto at = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t start = (at + size - 1) & ~(size - 1);
        if (start > at) munmap(raw, start - at);
        if (const std::uintptr_t end = at + 2 * size; end > start + size)
            munmap(reinterpret_cast<void*>(start + size), end - (start + size));
        madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);  // a hint: refused is fine
        auto* chunk = new (reinterpret_cast<void*>(start)) ArenaChunk;
        chunk->used = ArenaChunk::HeadBytes;
        chunk->state = shared_from_this();
        ++mapped;
        return chunk;
    }

    static void unmap(ArenaChunk* chunk) {
        chunk->~ArenaChunk();  // may drop the last hold on the state: nothing of it is used after
        munmap(chunk, PackedArena::ChunkBytes);
    }

    // The last block of a chunk that is no longer filled went: kept for reuse, or unmapped.
    void recycle(ArenaChunk* chunk) {
        {
            std::lock_guard guard(lock);
            if (!closed && spares.size() < PackedArena::MaxSpareChunks) {
                chunk->used = ArenaChunk::HeadBytes;
                spares.push_back(chunk);
                return;
            }
            --mapped;
        }
        unmap(chunk);
    }
};

void release(ArenaChunk* chunk) {
    if (chunk->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) chunk->state->recycle(chunk);
}

}  // namespace detail

PackedBlock& PackedBlock::operator=(PackedBlock&& other) noexcept {
    if (this != &other) {
        reset();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        chunk_ = std::exchange(other.chunk_, nullptr);
        own_ = std::move(other.own_);
    }
    return *this;
}

void PackedBlock::reset() {
    if (detail::ArenaChunk* chunk = std::exchange(chunk_, nullptr)) detail::release(chunk);
    own_.reset();
    data_ = nullptr;
    size_ = 0;
}

PackedArena::PackedArena() : state_(std::make_shared<detail::ArenaState>()) {}

PackedArena::~PackedArena() {
    detail::ArenaChunk* current;
    std::vector<detail::ArenaChunk*> spares;
    {
        std::lock_guard guard(state_->lock);
        state_->closed = true;
        current = std::exchange(state_->current, nullptr);
        spares.swap(state_->spares);
        state_->mapped -= spares.size();
    }
    for (auto* chunk : spares) detail::ArenaState::unmap(chunk);
    if (current) detail::release(current);
}

PackedBlock PackedArena::Store(std::span<const uint8_t> bytes) {
    PackedBlock block;
    if (bytes.empty()) return block;
    // Blocks start on 16 bytes, as the heap's would.
    const std::size_t room = (bytes.size() + 15) & ~std::size_t{15};
    uint8_t* at = nullptr;
    detail::ArenaChunk* retired = nullptr;
    if (room <= MaxSharedBytes) {
        std::lock_guard guard(state_->lock);
        detail::ArenaChunk* chunk = state_->current;
        if (!chunk || chunk->used + room > ChunkBytes) {
            detail::ArenaChunk* next = nullptr;
            if (!state_->spares.empty()) {
                next = state_->spares.back();
                state_->spares.pop_back();
            } else {
                next = state_->map();
            }
            if (next) {
                next->refs.store(1, std::memory_order_relaxed);  // its hold as the chunk being filled
                retired = std::exchange(state_->current, next);
            }
            chunk = next;
        }
        if (chunk) {
            at = chunk->base() + chunk->used;
            chunk->used += room;
            chunk->refs.fetch_add(1, std::memory_order_relaxed);
            block.chunk_ = chunk;
        }
    }
    if (retired) detail::release(retired);
    if (!at) {
        block.own_ = std::make_unique_for_overwrite<uint8_t[]>(bytes.size());
        at = block.own_.get();
    }
    std::memcpy(at, bytes.data(), bytes.size());
    block.data_ = at;
    block.size_ = bytes.size();
    return block;
}

std::size_t PackedArena::MappedChunks() const {
    std::lock_guard guard(state_->lock);
    return state_->mapped;
}

std::size_t PackedArena::SpareChunks() const {
    std::lock_guard guard(state_->lock);
    return state_->spares.size();
}

}  // namespace ROZazuvi
