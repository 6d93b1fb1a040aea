// Painters (the stand-in for scene geometry the camera walk draws) and the row form of tap kernels,
// which must give the pixel path's values bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/device/Screen.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/Painter.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/TapKernels.h"

namespace {

using namespace engine;

// The pixel path's value of a tap list: the sum of weighted samples in tap order over the weight sum.
Color reference(const SampledImage& s, float u, float v, const std::vector<Tap>& taps, FilterMode mode) {
    Color acc{0, 0, 0, 0};
    float sum = 0;
    for (const Tap& t : taps) {
        const Color c = s.sample(u + t.du, v + t.dv, mode);
        // Weights are applied as the samples are added and the sum is divided once at the end.
        // Float addition depends on order, so the exact comparison below needs this order of
        // operations.
        acc = {acc.r + c.r * t.weight, acc.g + c.g * t.weight, acc.b + c.b * t.weight,
               acc.a + c.a * t.weight};
        sum += t.weight;
    }
    // Written as a negated test so that a NaN weight sum also yields zero, as do sums of zero or
    // less; the list with two zero weights ends here.
    if (!(sum > 0)) return {0, 0, 0, 0};
    return {acc.r / sum, acc.g / sum, acc.b / sum, acc.a / sum};
}

// Compares the two paths over 5 output sizes, 3 wrap modes, 2 filters and 7 tap lists, 210
// combinations in all. The comparison is exact, so a row kernel that reorders its sums or divides
// early can fail here while looking right on screen.
TEST(TapRows, GiveThePixelPathsValuesForEverySizeWrapModeAndTapList) {
    constexpr int kW = 37, kH = 21;
    std::vector<float> pixels(kW * kH * 4);
    // A repeatable scatter of values from 0 to 1 in steps of 1/999: element 1 gets 761/999.
    // Neighbouring texels differ widely, so reading a wrong texel shows up in the result.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<float>((i * 2654435761u) % 1000) / 999.0f;
    const float tx = 1.0f / kW, ty = 1.0f / kH;
    std::vector<Tap> box;
    // Nine equal taps 0.37 of a texel apart, which gives fractional offsets on both axes.
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x) box.push_back({0.37f * tx * x, 0.37f * ty * y, 1});
    std::vector<Tap> many;  // more taps than the unrolled forms
    // Offsets run from -3 to 3 texels across and -2 to 2 down, with weights 0.5, 1.5 and 2.5. Tap
    // 8, for example, sits at (-2, 1) texels with weight 2.5.
    for (int i = 0; i < 40; ++i) many.push_back({tx * (i % 7 - 3), ty * (i % 5 - 2), 0.5f + i % 3});
    const std::vector<std::vector<Tap>> lists = {
        {Tap{}},
        {{-2 * tx, 0, 1}, {-tx, 0, 4}, {0, 0, 6}, {tx, 0, 4}, {2 * tx, 0, 1}},  // whole texels across
        {{0, -3 * ty, 1},
         {0, -1.5f * ty, 4},
         {0, 0, 6},
         {0, 1.5f * ty, 4},
         {0, 3 * ty, 1}},  // half texels down
        {{-0.5f * tx, -0.5f * ty, 1},
         {0.5f * tx, -0.5f * ty, 1},
         {-0.5f * tx, 0.5f * ty, 1},
         {0.5f * tx, 0.5f * ty, 1}},
        box,
        many,
        {{tx, 0, 0}, {0, ty, 0}},  // no weight: zero
    };
    struct Size {
        int w, h;
    };
    // The source's own size, half of it (18x10 after integer division), double, a size with no
    // whole ratio to it, and a single pixel.
    for (Size out : {Size{kW, kH}, Size{kW / 2, kH / 2}, Size{kW * 2, kH * 2}, Size{23, 13}, Size{1, 1}})
        for (TextureWrapMode wrap :
             {TextureWrapMode::Clamp, TextureWrapMode::Repeat, TextureWrapMode::Mirror})
            for (FilterMode mode : {FilterMode::Bilinear, FilterMode::Point})
                for (std::size_t l = 0; l < lists.size(); ++l) {
                    SCOPED_TRACE(testing::Message()
                                 << out.w << "x" << out.h << " wrap " << static_cast<int>(wrap) << " filter "
                                 << static_cast<int>(mode) << " list " << l);
                    SampledImage s;
                    s.floats = pixels.data();
                    s.width = kW;
                    s.height = kH;
                    s.wrap = wrap;
                    // The row function is built once for a combination of image, output size, taps
                    // and filter, then called with each row index.
                    const RowFunction rows = TapRows(s, out.w, out.h, lists[l], mode);
                    ASSERT_TRUE(rows);
                    // Four floats per output pixel. The buffer is reused from row to row, so a
                    // pixel the kernel skipped would still hold the previous row's value.
                    std::vector<float> row(static_cast<std::size_t>(out.w) * 4);
                    for (int y = 0; y < out.h; ++y) {
                        rows(y, row.data());
                        for (int x = 0; x < out.w; ++x) {
                            // Samples are taken at pixel centres: for an output one pixel wide, u
                            // is 0.5.
                            const Color c =
                                reference(s, (x + 0.5f) / out.w, (y + 0.5f) / out.h, lists[l], mode);
                            const float* p = &row[static_cast<std::size_t>(x) * 4];
                            ASSERT_TRUE(p[0] == c.r && p[1] == c.g && p[2] == c.b && p[3] == c.a)
                                << "pixel " << x << "," << y << ": " << p[0] << " vs " << c.r;
                        }
                    }
                }
    // Bytes go through the pixel path; no taps, nothing to do.
    SampledImage bytes;
    const unsigned char texel[4] = {1, 2, 3, 4};
    bytes.bytes = texel;
    bytes.width = bytes.height = 1;
    EXPECT_FALSE(TapRows(bytes, 4, 4, {Tap{}}, FilterMode::Bilinear));
    SampledImage floats;
    floats.floats = pixels.data();
    floats.width = kW;
    floats.height = kH;
    // This image has float pixels like the ones accepted above, so the empty tap list alone
    // accounts for the refusal.
    EXPECT_FALSE(TapRows(floats, 4, 4, {}, FilterMode::Bilinear));
}

// Texel centres lie at half positions, so 10.75 is 10.25 past the centre of texel 0 and splits
// into texel 10 and weight 0.25. An offset of 1/1024 rounds to weight 0 while 3/256 survives
// exactly. Just below 11.5 the weight rounds up to a whole texel, and the result carries into
// texel 11 with weight 0. NaN must still give a defined index.
TEST(TapRows, BilinearWeightsComeInSteps) {
    struct Case {
        double position;
        int first;
        float weight;
    };
    for (Case c : {Case{10.5, 10, 0}, Case{10.75, 10, 0.25f}, Case{10.5 + 1.0 / 1024, 10, 0},
                   Case{11.5 - 1.0 / 1024, 11, 0}, Case{10.5 + 3.0 / 256, 10, 3.0f / 256},
                   Case{0.25, -1, 0.75f}, Case{std::numeric_limits<double>::quiet_NaN(), -1000000000, 0}}) {
        SCOPED_TRACE(c.position);
        int first = 0;
        // The call returns the weight and writes the texel index through its second argument, so
        // it has to run before the index is checked.
        EXPECT_EQ(SampledImage::bilinearSplit(c.position, first), c.weight);
        EXPECT_EQ(first, c.first);
    }
}

class Painters : public ::testing::Test {
protected:
    Player player{Player::Options::fixed(0.02)};

    // Makes a camera on an object of its own. The mask holds one bit per layer, and a null target
    // sends the picture to the screen's buffer.
    Camera* camera(const char* name, RenderTexture* target, int mask) {
        auto* c = GameObject::Create(name)->AddComponent<Camera>();
        c->cullingMask = mask;
        c->setTargetTexture(target);
        // What the test put in the target stays unless a painter draws.
        c->clearFlags = CameraClearFlags::Nothing;
        return c;
    }
    static Color at(const RenderTexture& rt, int x, int y) {
        // Pixels are stored row by row, four floats each: in a 64-wide target, pixel (16, 5)
        // starts at element (5 * 64 + 16) * 4 = 1344.
        const float* p = &rt.pixels()[(static_cast<std::size_t>(y) * rt.width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

TEST_F(Painters, CamerasThatSeeTheLayerGetTheGradientDiscsAndGrid) {
    RenderTexture seen(64, 32, 0), unseen(64, 32, 0);
    ASSERT_TRUE(seen.Create() && unseen.Create());
    unseen.Fill({0, 0, 0, 0});
    auto* go = GameObject::Create("Painter");
    go->setLayer(8);
    auto* painter = go->AddComponent<Painter>();
    painter->top = {0, 0, 1, 1};
    painter->bottom = {1, 0, 0, 1};
    painter->gridSpacing = 16;
    painter->gridColor = {0, 1, 0, 1};
    // The centre falls on pixel (48, 16) of the 64x32 target. The radius goes by the height, 0.25
    // * 32 = 8 pixels, so (38, 16), ten pixels away, is outside; scaled by the width it would be
    // 16 pixels and cover that point.
    painter->discs = {{{0.75f, 0.5f}, 0.25f, {2, 2, 2, 1}}};
    camera("Sees", &seen, 1 << 8);
    // The complement of the other mask: it sees every layer but 8, so its target must keep the
    // zeros it was filled with.
    camera("Blind", &unseen, ~(1 << 8));

    player.tick();
    // Row 0 is pure top colour and row 31 pure bottom colour, so row 1 has 1 - 1/31 = 30/31 of the
    // blue. Column 1 and rows 1 and 31 keep clear of the grid lines at multiples of 16.
    EXPECT_NEAR(at(seen, 1, 1).b, 30.0f / 31, 1e-6f);  // the top colour
    EXPECT_NEAR(at(seen, 1, 31).r, 1.0f, 1e-6f);       // the bottom colour
    EXPECT_EQ(at(seen, 16, 5).g, 1.0f);                // a grid line
    // Both 48 and 16 are multiples of the grid spacing, yet red is 2 and not the grid's 0, so
    // discs go over the grid.
    EXPECT_EQ(at(seen, 48, 16).r, 2.0f);               // inside the disc, above 1 kept
    EXPECT_NE(at(seen, 38, 16).r, 2.0f);               // outside it
    EXPECT_EQ(unseen.pixels(), std::vector<float>(unseen.pixels().size(), 0.0f));
    // Blue of pixel (1, 1) as a byte: 30/31 * 255 is about 246.8, which rounds to 247.
    EXPECT_EQ(seen.colorBuffer()[(64 + 1) * 4 + 2], 247);  // the read-back follows

    // The camera does not clear, so these zeros survive the next frames unless something paints.
    seen.Fill({0, 0, 0, 0});
    painter->enabled = false;
    player.tick();
    EXPECT_EQ(at(seen, 1, 1).b, 0.0f) << "a disabled painter draws nothing";
    painter->enabled = true;
    go->SetActive(false);
    player.tick();
    EXPECT_EQ(at(seen, 1, 1).b, 0.0f) << "nor does one on an inactive object";
}

// Passes of every event see the picture; a camera without a target paints the screen's buffer.
TEST_F(Painters, PaintBeforeThePassesAndIntoTheScreenWithoutATarget) {
    Screen::setResolution(40, 20);
    // One object serves as both feature and pass: as a feature it queues itself, and as a pass at
    // the earliest event used here it records what has already been painted.
    struct Probe final : RenderPass, RendererFeature {
        Probe() : RenderPass("Probe", RenderPassEvent::BeforeRendering), RendererFeature("Probe") {}
        // Stays at -1 if the pass is never executed, which no painted blue in this test equals.
        float seen = -1;
        void AddRenderPasses(RenderPassQueue& q, CameraRenderData&) override { q.EnqueuePass(this); }
        void Execute(CameraRenderData& frame) override {
            RenderTexture* t = frame.target ? frame.target : RenderPipeline::screenTarget();
            // Element 2 is the blue of the first pixel, in the top row, where the gradient is
            // still purely the top colour.
            seen = t->pixels()[2];
        }
    };
    auto probe = std::make_shared<Probe>();
    // The pointer handed to the renderer shares ownership with the local one but points at the
    // feature base, so the probe outlives this scope for as long as the renderer lists it.
    PipelineAsset::current()
        .renderer(PipelineAsset::kDefaultRenderer)
        ->rendererFeatures.push_back(std::shared_ptr<RendererFeature>(probe, probe.get()));
    auto* painter = GameObject::Create("Painter")->AddComponent<Painter>();
    painter->top = {0, 0, 0.5f, 1};
    // 0.5 is exact in binary, which allows the plain equality below. Spacing 0 leaves out the
    // grid, which could otherwise cover the first pixel.
    painter->gridSpacing = 0;
    camera("Screen", nullptr, -1);
    player.tick();
    ASSERT_NE(RenderPipeline::screenTarget(), nullptr);
    EXPECT_EQ(RenderPipeline::screenTarget()->width, 40);
    EXPECT_EQ(probe->seen, 0.5f);
    // The resolution is global and would carry over into later tests.
    Screen::setResolution(1920, 1080);
}

}  // namespace
