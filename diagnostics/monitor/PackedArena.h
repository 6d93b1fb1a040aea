#pragma once
// Room for packed samples (PackedJson.h) while they wait in the client's queue.
//
// A caller that queues samples faster than the send loop drains them needs room the process has
// not used before for nearly every sample. Taken from the general heap, a buffer of a few
// kilobytes is a large-block search that also merges the heap's small free blocks, and its pages
// fault in one by one. Here a sample's bytes are copied into big chunks by a bump pointer, each
// chunk asking for huge pages where the system grants them. A chunk goes back when its last sample
// does: a few are kept for the next samples, the rest are unmapped. A sample bigger than a share
// of a chunk takes room of its own.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace ROZazuvi {

namespace detail {
struct ArenaChunk;
struct ArenaState;
}  // namespace detail

// The bytes of one packed sample; empty when default-made. Releasing them (reset or destruction)
// may happen on any thread.
class PackedBlock {
public:
    PackedBlock() = default;
    PackedBlock(PackedBlock&& other) noexcept { *this = std::move(other); }
    PackedBlock& operator=(PackedBlock&& other) noexcept;
    PackedBlock(const PackedBlock&) = delete;
    PackedBlock& operator=(const PackedBlock&) = delete;
    ~PackedBlock() { reset(); }

    std::span<const uint8_t> bytes() const { return {data_, size_}; }
    bool empty() const { return size_ == 0; }
    void reset();

private:
    friend class PackedArena;
    const uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    detail::ArenaChunk* chunk_ = nullptr;  // null for room of its own (or none)
    std::unique_ptr<uint8_t[]> own_;
};

class PackedArena {
public:
    // Chunks of 2 MiB (a huge page); a sample above a quarter of that is kept on its own.
    static constexpr std::size_t ChunkBytes = std::size_t{2} << 20;
    static constexpr std::size_t MaxSharedBytes = ChunkBytes / 4;
    // Empty chunks kept for reuse; more are unmapped.
    static constexpr std::size_t MaxSpareChunks = 2;

    PackedArena();
    // Blocks may outlive the arena: their chunks are unmapped when the last of them goes.
    ~PackedArena();
    PackedArena(const PackedArena&) = delete;
    PackedArena& operator=(const PackedArena&) = delete;

    // A copy of `bytes`. Callers on several threads may store at once.
    PackedBlock Store(std::span<const uint8_t> bytes);

    // What the arena holds now (for tests): chunks in use or kept, and those kept empty.
    std::size_t MappedChunks() const;
    std::size_t SpareChunks() const;

private:
    std::shared_ptr<detail::ArenaState> state_;
};

}  // namespace ROZazuvi
