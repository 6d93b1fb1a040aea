// Temporary render textures: the pool hands a free texture of an equal descriptor out again without
// allocating, keeps descriptors apart, refuses what no texture can be, forgets textures nobody used
// for a while, and the interface's texture wrapper gives its pooled texture back exactly once.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/RenderTexturePool.h"
#include "engine/ui/UIToolkit.h"

namespace {

using namespace engine;

// Each test gets its own Player and so starts with an empty pool, which the exact counts below
// rely on.
class TemporaryTextures : public ::testing::Test {
protected:
    Player player{Player::Options::fixed(0.02)};
    LogCapture cap;

    void tick(int n) {
        for (int i = 0; i < n; ++i) player.tick();
    }
};

TEST_F(TemporaryTextures, AnEqualDescriptorGetsTheFreeTextureBackWithoutAllocating) {
    const RenderTextureDescriptor video(320, 180, RenderTextureFormat::ARGB32);
    RenderTexture* first = RenderTexture::GetTemporary(video);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsCreated());
    EXPECT_EQ(first->colorBuffer().size(), 320u * 180u * 4u);
    EXPECT_EQ(first->depth(), 0);
    EXPECT_EQ(first->format(), RenderTextureFormat::ARGB32);
    const uint8_t* pixels = first->colorBuffer().data();
    // Taken before the release. An equal address alone could be a new texture placed where the old
    // one was; an unchanged count rules that out.
    const uint64_t created = RenderTexturePool::createdCount();

    RenderTexture::ReleaseTemporary(first);
    EXPECT_EQ(RenderTexturePool::freeCount(), 1u);
    RenderTexture* again = RenderTexture::GetTemporary(320, 180, 0, RenderTextureFormat::ARGB32);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->colorBuffer().data(), pixels);  // the same buffer, not a new one
    EXPECT_EQ(RenderTexturePool::createdCount(), created);

    // Any field that differs is another texture; two users of one descriptor get two textures.
    struct Case {
        const char* what;
        RenderTextureDescriptor descriptor;
    };
    RenderTextureDescriptor mips = video, msaa = video;
    mips.useMipMap = true;
    msaa.msaaSamples = 4;
    const Case cases[] = {
        {"same descriptor, still in use", video},
        {"one pixel wider", RenderTextureDescriptor(321, 180, RenderTextureFormat::ARGB32)},
        {"with a depth buffer", RenderTextureDescriptor(320, 180, RenderTextureFormat::ARGB32, 24)},
        {"default format", RenderTextureDescriptor(320, 180)},
        {"mip maps", mips},
        {"anti-aliased", msaa},
    };
    // The first texture stays in use throughout, so no round may get it. Each round releases its
    // own texture, so later rounds find free ones of other descriptors, and the descriptor check
    // shows that none of those is passed off as a match.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RenderTexture* other = RenderTexture::GetTemporary(c.descriptor);
        ASSERT_NE(other, nullptr);
        EXPECT_NE(other, first);
        EXPECT_EQ(other->descriptor(), c.descriptor);
        RenderTexture::ReleaseTemporary(other);
    }
    EXPECT_EQ(RenderTexturePool::inUseCount(), 1u);
}

TEST_F(TemporaryTextures, WhatNoTextureCanBeIsRefusedBeforeAllocating) {
    struct Case {
        RenderTextureDescriptor descriptor;
        const char* error;
    };
    RenderTextureDescriptor volume(8, 8);
    volume.volumeDepth = 3;
    // The sides are judged before any size in bytes matters: 16 x 2^30 pixels at four bytes each
    // would be 2^36 bytes, more than 32 bits can hold. 4097 is one past the limit.
    const Case cases[] = {
        {RenderTextureDescriptor(0, 10), "width & height must be larger than 0"},
        {RenderTextureDescriptor(10, -1), "width & height must be larger than 0"},
        {RenderTextureDescriptor(4097, 16), "4097 x 16 is larger than the texture size limit of 4096"},
        {RenderTextureDescriptor(16, 1 << 30),
         "16 x 1073741824 is larger than the texture size limit of 4096"},
        {RenderTextureDescriptor(16, 16, RenderTextureFormat::ARGB32, 8),
         "unsupported depth buffer of 8 bits"},
        {volume, "only flat textures"},
    };
    const uint64_t created = RenderTexturePool::createdCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_NE(RenderTexture::CheckDescriptor(c.descriptor).find(c.error), std::string::npos);
        // Emptied in each round because two cases share one message, and the count below must be
        // of this request alone.
        cap.clear();
        EXPECT_EQ(RenderTexture::GetTemporary(c.descriptor), nullptr);
        EXPECT_EQ(cap.count(LogSeverity::Error, c.error), 1u);
    }
    EXPECT_EQ(RenderTexturePool::createdCount(), created);
    EXPECT_EQ(RenderTexturePool::inUseCount() + RenderTexturePool::freeCount(), 0u);
    // An empty text means the descriptor is acceptable; 4096 itself is still allowed.
    EXPECT_EQ(RenderTexture::CheckDescriptor(RenderTextureDescriptor(4096, 4096)), "");
}

TEST_F(TemporaryTextures, OnlyTexturesInUseGoBackAndUnusedOnesAreDestroyed) {
    RenderTexture* t = RenderTexture::GetTemporary(64, 64);
    ASSERT_NE(t, nullptr);
    // A Ref does not keep the texture alive. It turns null once the texture is destroyed, which is
    // how the test sees the pool let go of it.
    Ref<RenderTexture> handle(t);
    RenderTexture::ReleaseTemporary(t);
    cap.clear();
    // A second release must not list the texture as free twice, or two later users would be handed
    // the same one.
    RenderTexture::ReleaseTemporary(t);  // twice
    RenderTexture own(64, 64, 0);
    RenderTexture::ReleaseTemporary(&own);  // never handed out
    EXPECT_EQ(cap.count(LogSeverity::Error, "is not a temporary texture in use"), 2u);
    EXPECT_EQ(RenderTexturePool::freeCount(), 1u);

    // Kept for a few frames for the next user, then destroyed: handles to it turn null.
    tick(static_cast<int>(RenderTexturePool::kFramesToKeep));
    // Another size than the free 64 x 64 texture, so that one is not taken and goes on ageing.
    // This one stays in use during the ticks below and must survive them.
    RenderTexture* held = RenderTexture::GetTemporary(32, 32);
    EXPECT_TRUE(handle);
    tick(2);
    RenderTexture::ReleaseTemporary(held);
    // Still there after kFramesToKeep frames and gone two frames later. The one free texture
    // counted next is the 32 x 32 one just released.
    EXPECT_FALSE(handle);
    EXPECT_EQ(RenderTexturePool::freeCount(), 1u);

    // The free ones are capped.
    std::vector<RenderTexture*> many;
    // Widths run from 1 to kMaxFree + 5 and all are held at once, so each request needs a texture
    // of its own.
    for (std::size_t i = 0; i < RenderTexturePool::kMaxFree + 5; ++i)
        many.push_back(RenderTexture::GetTemporary(static_cast<int>(i) + 1, 1));
    for (auto* m : many) RenderTexture::ReleaseTemporary(m);
    EXPECT_EQ(RenderTexturePool::freeCount(), RenderTexturePool::kMaxFree);

    // And so are their bytes: sizes named by content files may differ each time.
    RenderTexturePool::Clear();
    // A row is 4096 x 4 = 16384 bytes. All five textures together have 16394 rows; without the
    // first, 12298 rows in four textures remain. The count stays far below kMaxFree only if the
    // limit on bytes is what removes the oldest.
    for (int height : {4096, 4095, 4094, 4093, 16}) {
        RenderTexture* big = RenderTexture::GetTemporary(4096, height, 0, RenderTextureFormat::ARGB32);
        ASSERT_NE(big, nullptr);
        RenderTexture::ReleaseTemporary(big);
        EXPECT_LE(RenderTexturePool::freeBytes(), RenderTexturePool::kMaxFreeBytes) << height;
    }
    EXPECT_EQ(RenderTexturePool::freeCount(), 4u) << "the oldest went";
    EXPECT_EQ(RenderTexturePool::inUseBytes(), 0u);
    RenderTexturePool::Clear();

    // A destroyed temporary texture is dropped by the pool, not handed out again.
    RenderTexture* gone = RenderTexture::GetTemporary(1, 1);
    Ref<RenderTexture> goneHandle(gone);
    Object::DestroyImmediate(gone);
    EXPECT_FALSE(goneHandle);
    // Asks for the same descriptor at once, so a stale entry in the pool would match. The address
    // is not compared, since a new texture may land where the old one was.
    RenderTexture* fresh = RenderTexture::GetTemporary(1, 1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->alive());
}

// Uses no fixture because the Player has to end in the middle of the test. Its texture is never
// released, so textures still in use must go with the player too.
TEST(TemporaryTexturesAcrossPlayers, ANewPlayerStartsWithAnEmptyPool) {
    Ref<RenderTexture> handle;
    {
        Player first{Player::Options::fixed(0.02)};
        handle = Ref<RenderTexture>(RenderTexture::GetTemporary(16, 16));
        ASSERT_TRUE(handle);
    }
    EXPECT_FALSE(handle);
    EXPECT_EQ(RenderTexturePool::inUseCount() + RenderTexturePool::freeCount(), 0u);
}

TEST_F(TemporaryTextures, TheWrapperGivesItsTextureBackOnceAndTheGraphShowsIt) {
    RenderTexture* rt = RenderTexture::GetTemporary(100, 50, 0, RenderTextureFormat::ARGB32);
    ASSERT_NE(rt, nullptr);
    int released = 0;
    Ref<RenderTexture> lent(rt);
    // The callback keeps its own copy of the handle but refers to the counter, which therefore has
    // to outlive the wrapper.
    auto wrapper = std::make_shared<ui::NTexture>(rt, [&, lent](Texture* t) {
        ++released;
        EXPECT_EQ(t, lent.get());
        RenderTexture::ReleaseTemporary(lent.get());
    });
    EXPECT_EQ(wrapper->width(), 100);
    EXPECT_EQ(wrapper->height(), 50);
    EXPECT_EQ(wrapper->nativeTexture(), rt);

    auto graph = std::make_shared<ui::GGraph>();
    EXPECT_TRUE(graph->visible);
    graph->SetNativeTexture(wrapper);
    EXPECT_EQ(graph->texture(), wrapper);

    wrapper->Dispose();
    // The second call must not run the callback again, as that would release a texture no longer
    // in use.
    wrapper->Dispose();
    EXPECT_EQ(released, 1);
    EXPECT_EQ(RenderTexturePool::inUseCount(), 0u);
    EXPECT_EQ(wrapper->nativeTexture(), nullptr);
    EXPECT_EQ(graph->texture(), nullptr);  // a disposed texture is not shown

    // The last share going disposes it too; a disposed graph lets its share go.
    int dropped = 0;
    {
        // There is no native texture here, yet the callback still has to run when the wrapper is
        // disposed.
        auto kept = std::make_shared<ui::NTexture>(nullptr, [&](Texture*) { ++dropped; });
        graph->SetNativeTexture(kept);
    }
    // The local share is gone, but the graph still holds one, so nothing is disposed until the
    // graph lets go.
    EXPECT_EQ(dropped, 0);
    graph->Dispose();
    EXPECT_EQ(dropped, 1);
}

}  // namespace
