// Queued samples keep their packed values in the arena: every block holds exactly its bytes for as
// long as it lives, whichever thread stores or releases it, and chunks come back once their last
// block goes (a few kept, the rest unmapped), even after the arena itself is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "diagnostics/monitor/PackedArena.h"

namespace {

using ROZazuvi::PackedArena;
using ROZazuvi::PackedBlock;

// Bytes that tell a block from its neighbours.
std::vector<uint8_t> pattern(std::size_t size, uint32_t seed) {
    std::vector<uint8_t> v(size);
    for (std::size_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>((seed * 131 + i * 7) ^ (i >> 8));
    return v;
}

bool holds(const PackedBlock& b, const std::vector<uint8_t>& bytes) {
    return b.bytes().size() == bytes.size() && std::equal(bytes.begin(), bytes.end(), b.bytes().begin());
}

TEST(PackedArena, EachBlockHoldsACopyOfItsBytesWhateverItsSize) {
    PackedArena arena;
    const std::size_t sizes[] = {0,
                                 1,
                                 15,
                                 16,
                                 17,
                                 2737,
                                 PackedArena::MaxSharedBytes - 1,
                                 PackedArena::MaxSharedBytes,
                                 PackedArena::MaxSharedBytes + 1,
                                 PackedArena::ChunkBytes};
    std::vector<PackedBlock> blocks;
    for (std::size_t size : sizes) {
        auto source = pattern(size, static_cast<uint32_t>(size));
        blocks.push_back(arena.Store(source));
        std::fill(source.begin(), source.end(), uint8_t{0xEE});  // a copy: the source may change at once
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(sizes[i]);
        EXPECT_TRUE(holds(blocks[i], pattern(sizes[i], static_cast<uint32_t>(sizes[i]))));
        EXPECT_EQ(blocks[i].empty(), sizes[i] == 0);
        if (sizes[i] > 0) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(blocks[i].bytes().data()) % 16, 0u);
        }
    }
    // Moved, a block keeps its bytes and the one moved from is empty; reset empties it.
    PackedBlock moved = std::move(blocks[5]);
    EXPECT_TRUE(holds(moved, pattern(sizes[5], static_cast<uint32_t>(sizes[5]))));
    EXPECT_TRUE(blocks[5].empty());
    moved.reset();
    EXPECT_TRUE(moved.empty());
    EXPECT_TRUE(moved.bytes().empty());
}

TEST(PackedArena, EmptiedChunksAreKeptUpToALimitAndTheRestUnmapped) {
    PackedArena arena;
    // Four blocks of a quarter (less the chunk's head) fill a chunk: 24 blocks take six.
    const auto bytes = pattern(PackedArena::MaxSharedBytes - 64, 1);
    std::vector<PackedBlock> blocks;
    for (int i = 0; i < 24; ++i) blocks.push_back(arena.Store(bytes));
    EXPECT_EQ(arena.MappedChunks(), 6u);
    EXPECT_EQ(arena.SpareChunks(), 0u);
    // The first five chunks are full; released in order, two are kept.
    for (int i = 0; i < 20; ++i) blocks[static_cast<std::size_t>(i)].reset();
    EXPECT_EQ(arena.SpareChunks(), PackedArena::MaxSpareChunks);
    EXPECT_EQ(arena.MappedChunks(), 1 + PackedArena::MaxSpareChunks);
    // The chunk being filled stays while it is, even once empty.
    for (int i = 20; i < 24; ++i) blocks[static_cast<std::size_t>(i)].reset();
    EXPECT_EQ(arena.MappedChunks(), 1 + PackedArena::MaxSpareChunks);
    // New blocks take kept chunks before any new one; the full one they leave is kept in turn.
    for (int i = 0; i < 8; ++i) blocks.push_back(arena.Store(bytes));
    EXPECT_EQ(arena.MappedChunks(), 1 + PackedArena::MaxSpareChunks);
    EXPECT_EQ(arena.SpareChunks(), 1u);
    for (std::size_t i = 24; i < blocks.size(); ++i) EXPECT_TRUE(holds(blocks[i], bytes));
}

TEST(PackedArena, BlocksOutliveTheArena) {
    std::vector<PackedBlock> blocks;
    std::vector<std::vector<uint8_t>> sources;
    {
        PackedArena arena;
        for (uint32_t i = 0; i < 2000; ++i) {
            sources.push_back(pattern(1000 + i % 500, i));
            blocks.push_back(arena.Store(sources.back()));
        }
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) ASSERT_TRUE(holds(blocks[i], sources[i])) << i;
    blocks.clear();  // the last ones unmap their chunks and free what the arena shared
}

TEST(PackedArena, ThreadsStoreWhileAnotherReleases) {
    PackedArena arena;
    constexpr int kThreads = 4, kPerThread = 3000;
    std::vector<std::vector<PackedBlock>> stored(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < kPerThread; ++i) {
                    const auto seed = static_cast<uint32_t>(t * kPerThread + i);
                    stored[static_cast<std::size_t>(t)].push_back(
                        arena.Store(pattern(500 + seed % 3000, seed)));
                }
            });
    }
    // Every block still holds its own bytes once all threads are done.
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPerThread; ++i) {
            const auto seed = static_cast<uint32_t>(t * kPerThread + i);
            ASSERT_TRUE(holds(stored[static_cast<std::size_t>(t)][static_cast<std::size_t>(i)],
                              pattern(500 + seed % 3000, seed)));
        }
    // Released on one thread while others store: the bytes of what is kept never change.
    std::vector<PackedBlock> kept;
    {
        std::jthread releaser([&] {
            for (int t = 0; t < kThreads; ++t) stored[static_cast<std::size_t>(t)].clear();
        });
        for (uint32_t i = 0; i < 3000; ++i) kept.push_back(arena.Store(pattern(2000, i)));
    }
    for (uint32_t i = 0; i < kept.size(); ++i) ASSERT_TRUE(holds(kept[i], pattern(2000, i))) << i;
    EXPECT_LE(arena.SpareChunks(), PackedArena::MaxSpareChunks);
}

}  // namespace
