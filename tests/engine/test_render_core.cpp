// The CPU render core: the executor's copies and sampling, kernels on one thread and on the pool,
// bad draws and targets, the volume stack's blend, the random state and the PNG writer.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/Random.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderTexturePool.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderKernels.h"
#include "engine/render/Texture2D.h"
#include "engine/render/Volume.h"

namespace {

using namespace engine;

// A 3-tap horizontal box of "_Offset" texels: enough to show band seams if there were any.
const KernelRegistration kBox("Hidden/Test/Box", {[](const KernelInput& in) {
                                  // The offset is turned from texels into texture coordinates
                                  // once, before any pixel runs: 1.5 texels in a 97-wide image is
                                  // 1.5 / 97, about 0.0155. The returned function captures the
                                  // source and this distance by value, so it does not depend on
                                  // `in` after this lambda returns.
                                  const float d = in.Float("_Offset") / static_cast<float>(in.width);
                                  return PixelFunction([src = in.source, d](float u, float v) {
                                      Color a = src.sample(u - d, v), b = src.sample(u, v),
                                            c = src.sample(u + d, v);
                                      return Color{(a.r + b.r + c.r) / 3, (a.g + b.g + c.g) / 3,
                                                   (a.b + b.b + c.b) / 3, (a.a + b.a + c.a) / 3};
                                  });
                              }});

// Members are destroyed in reverse order, so the player outlives the log capture, and TearDown
// empties the texture pool while both still exist.
class RenderCore : public ::testing::Test {
protected:
    Player player{Player::Options::fixed(0.02)};
    LogCapture log;
    void TearDown() override { RenderTexturePool::Clear(); }

    // Puts a ramp in red and green and a checker of 3 x 3 blocks in blue, so a shifted, flipped or
    // smoothed copy differs from the source. Texel (4, 2) of a 37-wide image gets red 4 / 37 and
    // blue 1, since 4 / 3 + 2 / 3 is 1 in whole numbers.
    static void paint(RenderTexture& rt) {
        auto& p = rt.pixels();
        for (int y = 0; y < rt.height; ++y)
            for (int x = 0; x < rt.width; ++x) {
                float* px = &p[(static_cast<std::size_t>(y) * rt.width + x) * 4];
                px[0] = static_cast<float>(x) / rt.width;
                px[1] = static_cast<float>(y) / rt.height;
                px[2] = ((x / 3 + y / 3) % 2) ? 1.0f : 0.0f;
                px[3] = 1;
            }
    }
};

TEST_F(RenderCore, CopiesAreExactAndFlatImagesStayFlatAcrossSizesAndFilters) {
    RenderTexture src(37, 21, 0), same(37, 21, 0);
    ASSERT_TRUE(src.Create() && same.Create());
    paint(src);
    ScriptableRenderContext ctx;
    CommandBuffer cmd;
    cmd.Blit(&src, &same);
    ctx.ExecuteCommandBuffer(cmd);
    // Compared bit for bit, without a tolerance: at equal sizes each sample has to land on its own
    // texel.
    EXPECT_EQ(same.pixels(), src.pixels());

    struct Case {
        int w, h;
        FilterMode filter;
    };
    for (Case c : {Case{10, 5, FilterMode::Bilinear}, Case{80, 44, FilterMode::Bilinear},
                   Case{13, 9, FilterMode::Point}, Case{1, 1, FilterMode::Bilinear}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        RenderTexture flat(37, 21, 0), out(c.w, c.h, 0);
        ASSERT_TRUE(flat.Create() && out.Create());
        flat.Fill({0.2f, 0.4f, 0.6f, 0.8f});
        flat.filterMode = c.filter;
        CommandBuffer scale;
        scale.Blit(&flat, &out);
        ctx.ExecuteCommandBuffer(scale);
        for (std::size_t i = 0; i < out.pixels().size(); i += 4)
            ASSERT_NEAR(out.pixels()[i + 1], 0.4f, 1e-6f) << "pixel " << i / 4;
    }
}

TEST_F(RenderCore, KernelsGiveTheSameBitsOnOneThreadAndOnThePool) {
    RenderTexture src(97, 61, 0), a(97, 61, 0), b(97, 61, 0);
    ASSERT_TRUE(src.Create() && a.Create() && b.Create());
    paint(src);
    Material m("Hidden/Test/Box");
    m.SetFloat("_Offset", 1.5f);
    CommandBuffer cmd;
    cmd.Blit(&src, &a, &m, 0);
    ScriptableRenderContext one, pool;
    // One thread here, while `pool` keeps the context's default. The two runs need separate
    // buffers because the destination is part of the recorded command.
    one.threads = 1;
    one.ExecuteCommandBuffer(cmd);
    CommandBuffer cmd2;
    cmd2.Blit(&src, &b, &m, 0);
    pool.ExecuteCommandBuffer(cmd2);
    EXPECT_EQ(a.pixels(), b.pixels());
    // Without this the test would also pass if the kernel had left both images as plain copies.
    EXPECT_NE(a.pixels(), src.pixels());
}

TEST_F(RenderCore, RecordedValuesAreSnapshotsAndTemporariesLiveByIdUntilReleased) {
    const int temp = Shader::PropertyToID("_TempA");
    EXPECT_EQ(Shader::PropertyToID("_TempA"), temp);
    EXPECT_EQ(Shader::PropertyName(temp), "_TempA");
    Material m("Hidden/Test/Box");
    m.SetFloat("_Offset", 1);
    CommandBuffer cmd;
    cmd.GetTemporaryRT(temp, 8, 4, 0, FilterMode::Bilinear);
    // The offset is 1 when the temporary is requested, 2 when the Blit is recorded and 3
    // afterwards. The command must hold 2, which shows that the values are taken when the Blit is
    // recorded and not when it runs.
    m.SetFloat("_Offset", 2);
    RenderTexture src(8, 4, 0);
    ASSERT_TRUE(src.Create());
    cmd.Blit(&src, temp, &m, 0);
    m.SetFloat("_Offset", 3);
    auto blits = cmd.opsOf(CommandOp::Kind::Blit);
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_FLOAT_EQ(blits[0]->material->GetFloat("_Offset"), 2);
    ScriptableRenderContext ctx;
    ctx.ExecuteCommandBuffer(cmd);
    // The id still resolves after the buffer has finished, because the context keeps the texture
    // until a release command for that id runs, here from a different buffer.
    ASSERT_NE(ctx.Resolve(temp), nullptr);
    EXPECT_EQ(ctx.Resolve(temp)->width, 8);
    EXPECT_EQ(ctx.Resolve(temp)->filterMode, FilterMode::Bilinear);
    CommandBuffer release;
    release.ReleaseTemporaryRT(temp);
    ctx.ExecuteCommandBuffer(release);
    EXPECT_EQ(ctx.Resolve(temp), nullptr);
    EXPECT_EQ(RenderTexturePool::inUseCount(), 0u);
}

TEST_F(RenderCore, BadDrawsAreRefusedWithOneErrorEach) {
    RenderTexture src(8, 8, 0), dst(8, 8, 0);
    ASSERT_TRUE(src.Create() && dst.Create());
    dst.Fill({1, 0, 0, 1});
    Material noKernel("Hidden/Test/Missing");
    ScriptableRenderContext ctx;
    CommandBuffer cmd;
    cmd.Blit(&src, &dst, &noKernel, 0);
    // The same failing draw is recorded twice to show that the error is reported once for the
    // shader and not per draw.
    cmd.Blit(&src, &dst, &noKernel, 0);
    const int huge = Shader::PropertyToID("_Huge");
    // One texel over the limit in width alone is enough to be refused. The id then has no texture,
    // so the following Blit has no target.
    cmd.GetTemporaryRT(huge, RenderTexture::kMaxSize + 1, 4);
    cmd.Blit(&src, huge);
    ctx.ExecuteCommandBuffer(cmd);
    EXPECT_EQ(log.count(LogSeverity::Error, "Hidden/Test/Missing"), 1u) << "logged once";
    EXPECT_FLOAT_EQ(dst.pixels()[0], 1.0f) << "and draws nothing";
    EXPECT_EQ(log.count(LogSeverity::Error, "refused \"_Huge\""), 1u);
    EXPECT_EQ(ctx.Resolve(huge), nullptr);
}

TEST_F(RenderCore, TheStackBlendsOverriddenValuesByPriorityAndWeight) {
    auto volume = [](const char* name, float priority, float weight, float intensity, bool over) {
        auto* v = GameObject::Create(name)->AddComponent<Volume>();
        v->priority = priority;
        v->weight = weight;
        v->profile = std::make_shared<VolumeProfile>();
        Bloom* b = v->profile->Add<Bloom>();
        EXPECT_FALSE(b->intensity.overrideState) << "Add turns overrides off";
        b->intensity = intensity;
        b->intensity.overrideState = over;
        return v;
    };
    // The higher priority is created first: blending in creation order would go 0, 2, 2, while
    // priority order goes 0, 2, 3.
    volume("high", 2, 0.5f, 4.0f, true);
    volume("low", 1, 1.0f, 2.0f, true);
    volume("ignored", 0, 1.0f, 100.0f, false);
    VolumeManager::Update(~0);
    Bloom* b = VolumeManager::stack().GetComponent<Bloom>();
    // Defaults 0; low (weight 1) sets 2; high moves halfway toward 4.
    EXPECT_FLOAT_EQ(b->intensity, 3.0f);
    EXPECT_TRUE(b->intensity.overrideState);
    EXPECT_FALSE(b->threshold.overrideState);
    EXPECT_FLOAT_EQ(b->threshold, 0.9f);
    // An update starts again from the defaults: with no volume in the mask, the 3 of the previous
    // update must not linger.
    VolumeManager::Update(0);
    EXPECT_FLOAT_EQ(VolumeManager::stack().GetComponent<Bloom>()->intensity, 0.0f) << "mask sees no volume";

    ClampedFloatParameter p(5.0f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(p, 5.0f) << "the default is stored as given";
    p = 3.0f;
    EXPECT_FLOAT_EQ(p, 1.0f) << "set values are clamped";
}

TEST_F(RenderCore, RandomStateRestoresTheSequenceAndPngRoundTrips) {
    Random::InitState(11);
    const Random::State saved = Random::state();
    // The declarators are evaluated left to right, so a is the first draw and b the second, the
    // order in which they are replayed below.
    const float a = Random::value(), b = Random::value();
    ASSERT_TRUE(Random::setState(saved));
    EXPECT_EQ(Random::value(), a);
    EXPECT_EQ(Random::value(), b);
    EXPECT_FALSE(Random::setState({"not a state"}));

    std::vector<uint8_t> rgba(5 * 3 * 4);
    // The products run past 255 and wrap in the cast, as 59 * 7 = 413 becomes 157, so the bytes
    // cover both low and high values.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(Texture2D::EncodePNG(5, 3, rgba, png, error)) << error;
    DecodedImage back;
    ASSERT_TRUE(Texture2D::DecodeImage(png, back, error)) << error;
    EXPECT_EQ(back.width, 5);
    EXPECT_EQ(back.rgba, rgba);
    // A 5 x 4 image needs 80 bytes and the buffer holds 60, so the encoder has to refuse it.
    EXPECT_FALSE(Texture2D::EncodePNG(5, 4, rgba, png, error));
}

}  // namespace
