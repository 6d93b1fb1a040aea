// The bundle disk cache: device tiers, the writer's throttle, and streams moving from memory to the
// cache file.
#include <gtest/gtest.h>

#include <numeric>

#include "../support/Scratch.h"
#include "client/resources/BundleDiskCache.h"
#include "engine/core/Player.h"

namespace {

using namespace ROZazuvi;

TEST(BundleDiskCache, WithoutAnyCacheStreamTheMetricsSayThereIsNoCache) {
    BundleDiskCacheManager::DiagnosticsMetrics m;
    // Nonzero values beforehand show that a refused read still clears the metrics instead of
    // leaving them untouched.
    m.CacheReadCount = 5;
    m.MaxQueueDepth = 3;
    EXPECT_FALSE(BundleDiskCacheManager::TryReadMetrics(m));
    EXPECT_EQ(m.CacheReadCount, 0);
    EXPECT_EQ(m.MaxQueueDepth, 0);
}

// Little memory or little free space is enough for the lowest tier, while the highest needs plenty
// of both: 6144 MB with 20000 MB free stays Balanced. A free space of -1 is not treated as a full
// disk, since 8192 MB then gives Balanced where 1000 MB free gives Conservative, but it does not
// reach Aggressive either.
TEST(BundleDiskCache, TiersFollowMemoryAndFreeSpace) {
    struct Case {
        int64_t memoryMb, freeMb;
        DeviceTier tier;
    } cases[] = {
        {3072, 100000, DeviceTier::Conservative}, {3072, -1, DeviceTier::Conservative},
        {8192, 1000, DeviceTier::Conservative},   {8192, 5120, DeviceTier::Balanced},
        {8192, -1, DeviceTier::Balanced},         {6144, 20000, DeviceTier::Balanced},
        {8192, 20000, DeviceTier::Aggressive},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BundleDiskCacheManager::ChooseTier(c.memoryMb, c.freeMb), c.tier)
            << c.memoryMb << " MB, " << c.freeMb;
    auto s = DiskCacheTierSettings::For(DeviceTier::Balanced);
    EXPECT_EQ(s.EnqueueDelayMs, 600);
    EXPECT_EQ(s.YieldEveryBytes, 196608);
    EXPECT_EQ(s.TargetWriteBytesPerSecond, 41943040);
}

TEST(BundleDiskCache, TheConservativeThrottleSleepsForWhatTheWindowOverran) {
    const auto settings = DiskCacheTierSettings::For(DeviceTier::Conservative);
    // Queue lengths 19 and 20 lie on either side of the step at which the sleep grows from 8 to
    // 10.
    for (auto [queue, sleep] : {std::pair{0, 8}, std::pair{19, 8}, std::pair{20, 10}}) {
        DiskCacheWriteThrottle t(settings, 1000);
        // Apply answers -1 while the window is open. The second call brings it to 204800 bytes,
        // past 131072, which closes it and yields a sleep.
        EXPECT_EQ(t.Apply(102400, queue, 1001), -1) << "the window stays open below 131072 bytes";
        EXPECT_EQ(t.Apply(102400, queue, 1002), sleep) << queue << " queued";
        EXPECT_EQ(t.windowBytes(), 0) << "a new window starts";
    }
    DiskCacheWriteThrottle slow(settings, 0);
    EXPECT_EQ(slow.Apply(200000, 0, 1000), 1) << "within the rate only the base sleep";
    // Here 0 differs from -1: the window did close, but the writer has nothing to sleep off.
    DiskCacheWriteThrottle fast(DiskCacheTierSettings::For(DeviceTier::Aggressive), 0);
    EXPECT_EQ(fast.Apply(300000, 0, 1000), 0) << "no base sleep: just a yield";
    DiskCacheWriteThrottle capped(settings, 0);
    // 100 MiB within one millisecond, with a long queue on top, so the limit decides the result.
    EXPECT_EQ(capped.Apply(100 << 20, 50, 1), 20) << "never more than the tier's maximum";
}

TEST(BundleDiskCache, StreamsMoveFromMemoryToTheCacheFile) {
    fishtest::ScratchDir dir{"diskcache"};
    {
        engine::Player player(fishtest::playerIn(dir, 0.1));
        std::vector<uint8_t> a(300000), b(5000);
        // The bytes wrap at 256, so a[i] is (i + 1) % 256 and b[i] is (i + 9) % 256. The different
        // starts make a read at the other stream's offset show up in the comparison.
        std::iota(a.begin(), a.end(), uint8_t(1));
        std::iota(b.begin(), b.end(), uint8_t(9));
        auto sa = DiskCacheReadStream::Create(std::make_shared<engine::MemoryStream>(a));
        auto sb = DiskCacheReadStream::Create(std::make_shared<engine::MemoryStream>(b));
        EXPECT_EQ(sa->Length(), 300000);
        std::vector<uint8_t> buf(10);
        // No frame has run yet, so this read is served from the memory stream and counts as an
        // original read.
        sa->SetPosition(1000);
        ASSERT_EQ(sa->Read(buf), 10);
        EXPECT_EQ(buf[0], a[1000]);
        BundleDiskCacheManager::DiagnosticsMetrics m;
        ASSERT_TRUE(BundleDiskCacheManager::TryReadMetrics(m));
        EXPECT_EQ(m.OriginalReadCount, 1);
        EXPECT_EQ(m.CacheReadCount, 0);

        // The move needs both frames and wall time, so each round gives a tick and 5 ms, for at
        // most 200 rounds.
        for (int i = 0; i < 200 && !(sa->cached() && sb->cached()); ++i) {
            player.tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(sa->cached() && sb->cached());
        EXPECT_EQ(sa->offset(), 0);
        EXPECT_EQ(sb->offset(), 300000) << "the second stream follows the first in the file";
        EXPECT_EQ(std::filesystem::file_size(dir.path / "cache" / "abcache"), 305000u);

        std::vector<uint8_t> all(5000);
        sb->SetPosition(0);
        ASSERT_EQ(sb->Read(all), 5000);
        EXPECT_EQ(all, b);
        // Position 5000 is the end of the second stream; reading on returns 0.
        EXPECT_EQ(sb->Read(all), 0);
        EXPECT_EQ(sa->Seek(-3, engine::SeekOrigin::End), 299997);
        EXPECT_EQ(sa->ReadByte(), a[299997]);
        EXPECT_EQ(sa->Seek(-10, engine::SeekOrigin::Begin), 0) << "seeks stop at 0";
        ASSERT_TRUE(BundleDiskCacheManager::TryReadMetrics(m));
        // The full read, the read at the end that returned 0 and the ReadByte each count, while
        // the seeks do not.
        EXPECT_EQ(m.CacheReadCount, 3);
        EXPECT_EQ(m.WriteBytes, 305000);
        EXPECT_EQ(m.WriteJobCount, 2);
        // Only a lower bound, as the depth reached depends on how fast the writer empties the
        // queue.
        EXPECT_GE(m.MaxQueueDepth, 1);
        EXPECT_FALSE(sa->ShouldDispose());
    }
    // Comes after the block, so the streams and the player are already gone when the manager is
    // destroyed.
    BundleDiskCacheManager::DestroyInstance();
}

}  // namespace
