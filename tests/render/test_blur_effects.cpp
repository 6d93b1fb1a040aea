// The blur family on recorded operations: targets and their sizes (from the screen), the passes,
// the values sent; then on pixels: a flat picture stays flat under every blur.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Player.h"
#include "engine/device/Screen.h"
#include "engine/render/RenderTexturePool.h"
#include "engine/render/Shader.h"
#include "engine/render/Volume.h"
#include "render/postprocessing/BlurEffects.h"
#include "render/postprocessing/CustomPostProcess.h"

namespace QKPostProcessing {
namespace {

using engine::CommandOp;
using engine::RenderTargetIdentifier;
using engine::Shader;

// Gives each test a screen, a global volume and the blur shaders, then turns a recorded command
// buffer into short texts that can be compared as lists. Apart from the last test, nothing is run
// on pixels.
class BlurEffects : public ::testing::Test {
protected:
    engine::Player player{engine::Player::Options::fixed(0.02)};
    std::vector<std::unique_ptr<engine::Shader>> shaders;
    std::shared_ptr<engine::VolumeProfile> profile = std::make_shared<engine::VolumeProfile>();
    // Much smaller than the 1920x1080 screen on purpose for the checks: a temporary target sized
    // from the source instead of the screen would be seen at once.
    engine::RenderTexture source{64, 32, 0}, target{64, 32, 0};

    void SetUp() override {
        // The shaders have to exist before a renderer's Init, which must come out with a blit
        // material; the vector keeps them alive for the whole test.
        for (const char* n :
             {"BokehBlur", "BoxBlur", "DirectionalBlur", "DualBoxBlur", "DualGaussianBlur", "DualKawaseBlur",
              "DualTentBlur", "GaussianBlur", "GrainyBlur", "IrisBlur", "IrisBlur2", "KawaseBlur",
              "RadialBlur", "RadialBlur2", "RadialBlur3", "TiltShiftBlur"})
            shaders.push_back(
                std::make_unique<engine::Shader>(std::string("Hidden/PostProcessing/Blur/") + n));
        auto* v = engine::GameObject::Create("Global Volume")->AddComponent<engine::Volume>();
        // The volume and the fixture share one profile, so what on() changes is seen at the next
        // VolumeManager::Update without touching the volume again.
        v->profile = profile;
        engine::Screen::setResolution(1920, 1080);
    }
    void TearDown() override { engine::RenderTexturePool::Clear(); }

    // Leaves exactly one enabled component in the profile. Clearing it drops the component of an
    // earlier call, so a pointer from that call must not be used any more.
    template <class T>
    T* on() {
        profile->components.clear();
        T* s = profile->Add<T>();
        s->enableEffect.Override(true);
        return s;
    }
    // Records the renderer once against the current stack.
    template <class R>
    engine::CommandBuffer record(int downSample = 0) {
        // Blends the profile into the stack the renderer reads. Without it, overrides set since
        // the last record would not reach IsActive or Render. The mask ~0 takes in all layers.
        engine::VolumeManager::Update(~0);
        // The renderer is gone when this returns, yet the tests go on to read materials from the
        // operations, so the recording must not depend on the renderer's life.
        R r;
        r.Init();
        EXPECT_NE(r.m_BlitMaterial, nullptr);
        EXPECT_TRUE(r.IsActive());
        engine::CommandBuffer cmd;
        r.Render(cmd, &source, &target, downSample);
        EXPECT_EQ(cmd.ops().front().kind, CommandOp::Kind::BeginSample);
        EXPECT_EQ(cmd.ops().front().name, R::PROFILER_TAG);
        return cmd;
    }
    // Temporary targets print by name. Anything else prints as <tex>, so source and target look
    // alike, and only the side of the arrow tells them apart.
    static std::string name(const RenderTargetIdentifier& id) {
        if (id.type == RenderTargetIdentifier::Type::Temporary) return Shader::PropertyName(id.nameId);
        return "<tex>";
    }
    // Lists the temporary targets in the order they are requested, as in "_BufferRT1 640x360".
    static std::vector<std::string> temps(const engine::CommandBuffer& cmd) {
        std::vector<std::string> out;
        for (auto* op : cmd.opsOf(CommandOp::Kind::GetTemporaryRT))
            out.push_back(Shader::PropertyName(op->nameId) + " " + std::to_string(op->descriptor.width) +
                          "x" + std::to_string(op->descriptor.height));
        return out;
    }
    // Writes each blit as source>dest:pass. A blit without a material reads "copy", and a pass of
    // -1 is printed as it was recorded.
    static std::vector<std::string> blits(const engine::CommandBuffer& cmd) {
        std::vector<std::string> out;
        for (auto* op : cmd.opsOf(CommandOp::Kind::Blit))
            out.push_back(name(op->source) + ">" + name(op->dest) + ":" +
                          (op->material ? std::to_string(op->pass) : std::string("copy")));
        return out;
    }
};

TEST_F(BlurEffects, PyramidsHalveFromTheWorkingSizeAndFinishWithPassOne) {
    // A very low screen makes the height run out early: 6, 3, 1, and then 1 again, while the width
    // still goes 100, 50, 25, 12.
    engine::Screen::setResolution(100, 6);
    auto* g = on<DualGaussianBlur>();
    g->Iteration.Override(1);
    g->BlurRadius.Override(3);
    auto cmd = record<DualGaussianBlurRenderer>();
    // One iteration requests both the down pair and the up pair, but only the down pair is drawn
    // into before the final blit.
    EXPECT_EQ(temps(cmd), (std::vector<std::string>{"_BlurMipDownV0 100x6", "_BlurMipDownH0 100x6",
                                                    "_BlurMipUpV0 100x6", "_BlurMipUpH0 100x6"}));
    EXPECT_EQ(blits(cmd),
              (std::vector<std::string>{"<tex>>_BlurMipDownH0:0", "_BlurMipDownH0>_BlurMipDownV0:0",
                                        "_BlurMipDownV0><tex>:1"}));
    const auto b = cmd.opsOf(CommandOp::Kind::Blit);
    // The radius is divided by the screen size along one axis for each draw: 3/100 = 0.03 across,
    // then 3/6 = 0.5 down.
    EXPECT_EQ(b[0]->material->GetVector("_BlurOffset"), engine::Vector4(0.03f, 0, 0, 0));
    EXPECT_EQ(b[1]->material->GetVector("_BlurOffset"), engine::Vector4(0, 0.5f, 0, 0));
    EXPECT_EQ(cmd.opsOf(CommandOp::Kind::ReleaseTemporaryRT).size(), 3u) << "all but lastUp";

    auto* k = on<DualKawaseBlur>();
    k->Iteration.Override(4);
    k->RTDownScaling.Override(1);
    cmd = record<DualKawaseBlurRenderer>();
    EXPECT_EQ(temps(cmd),
              (std::vector<std::string>{"_BlurMipDown0 100x6", "_BlurMipUp0 100x6", "_BlurMipDown1 50x3",
                                        "_BlurMipUp1 50x3", "_BlurMipDown2 25x1", "_BlurMipUp2 25x1",
                                        "_BlurMipDown3 12x1", "_BlurMipUp3 12x1"}))
        << "halving stops at 1";
    // Four levels give three steps down after the first draw. The way up starts from the smallest
    // down target and writes Up2, Up1 and Up0; Up3 is requested but takes no part. The last blit
    // uses pass 1.
    EXPECT_EQ(blits(cmd),
              (std::vector<std::string>{"<tex>>_BlurMipDown0:-1", "_BlurMipDown0>_BlurMipDown1:-1",
                                        "_BlurMipDown1>_BlurMipDown2:-1", "_BlurMipDown2>_BlurMipDown3:-1",
                                        "_BlurMipDown3>_BlurMipUp2:-1", "_BlurMipUp2>_BlurMipUp1:-1",
                                        "_BlurMipUp1>_BlurMipUp0:-1", "_BlurMipUp0><tex>:1"}));
    // This renderer sends _BlurOffset as a float, where the Gaussian one above sends a vector
    // under the same name, so the getter has to match. The radius is not overridden here and the
    // offset is 0.
    EXPECT_FLOAT_EQ(cmd.opsOf(CommandOp::Kind::Blit)[0]->material->GetFloat("_BlurOffset"), 0);
}

TEST_F(BlurEffects, IterativeBlursPingPongBetweenTwoBuffers) {
    auto* box = on<BoxBlur>();
    box->Iteration.Override(2);
    box->RTDownScaling.Override(3);
    box->BlurRadius.Override(1.5f);
    auto cmd = record<BoxBlurRenderer>();
    // The scaling of 3 divides both sides of the screen: 1920/3 = 640 and 1080/3 = 360.
    EXPECT_EQ(temps(cmd), (std::vector<std::string>{"_BufferRT1 640x360", "_BufferRT2 640x360"}));
    // Each of the two iterations is a round trip, 1 to 2 and back, so the result always ends in
    // _BufferRT1, which the final blit reads. That blit also goes through the material and is not
    // a plain copy.
    EXPECT_EQ(blits(cmd), (std::vector<std::string>{"<tex>>_BufferRT1:copy", "_BufferRT1>_BufferRT2:-1",
                                                    "_BufferRT2>_BufferRT1:-1", "_BufferRT1>_BufferRT2:-1",
                                                    "_BufferRT2>_BufferRT1:-1", "_BufferRT1><tex>:-1"}));
    // The offset is measured in pixels of the full screen, not of the 640x360 buffer that is
    // drawn.
    EXPECT_EQ(cmd.opsOf(CommandOp::Kind::Blit)[1]->material->GetVector("_BlurOffset"),
              engine::Vector4(1.5f / 1920, 1.5f / 1080, 0, 0));

    auto* kawase = on<KawaseBlur>();
    kawase->RTDownScaling.Override(2);
    kawase->Iteration.Override(3);
    kawase->BlurRadius.Override(0.5f);
    cmd = record<KawaseBlurRenderer>(1);
    EXPECT_EQ(temps(cmd), (std::vector<std::string>{"_BufferRT1 480x270", "_BufferRT2 480x270"}))
        << "a = 2 << 1: a quarter of the screen";
    // Here one iteration is one draw, so the buffer holding the result depends on the count: after
    // three draws it is _BufferRT2. Reading the other one would show the picture one step short.
    EXPECT_EQ(blits(cmd), (std::vector<std::string>{"<tex>>_BufferRT1:copy", "_BufferRT1>_BufferRT2:-1",
                                                    "_BufferRT2>_BufferRT1:-1", "_BufferRT1>_BufferRT2:-1",
                                                    "_BufferRT2><tex>:-1"}));
    const auto b = cmd.opsOf(CommandOp::Kind::Blit);
    // Blit 0 is the copy, so b[2] is the second iteration, with index 1: 1/4 + 0.5 = 0.75. The
    // final blit uses the iteration count itself, 3/4 + 0.5 = 1.25. Both use the same property, so
    // each operation must keep the values it was recorded with.
    EXPECT_FLOAT_EQ(b[2]->material->GetFloat("_Offset"), 1.0f / 4 + 0.5f);
    EXPECT_FLOAT_EQ(b[4]->material->GetFloat("_Offset"), 3.0f / 4 + 0.5f);

    auto* gauss = on<GaussianBlur>();
    gauss->Iteration.Override(1);
    gauss->BlurRadius.Override(2);
    cmd = record<GaussianBlurRenderer>();
    const auto gb = cmd.opsOf(CommandOp::Kind::Blit);
    // Guards the indexing below. Blit 1 blurs across and blit 2 down, each with the radius over
    // that side of the screen.
    ASSERT_EQ(gb.size(), 4u);
    EXPECT_EQ(gb[1]->material->GetVector("_BlurOffset"), engine::Vector4(2.0f / 1920, 0, 0, 0));
    EXPECT_EQ(gb[2]->material->GetVector("_BlurOffset"), engine::Vector4(0, 2.0f / 1080, 0, 0));
}

TEST_F(BlurEffects, SingleDrawBlursSendTheirParameters) {
    auto* d = on<DirectionalBlur>();
    d->Iteration.Override(5);
    d->Angle.Override(1.2f);
    d->BlurRadius.Override(0.8f);
    auto cmd = record<DirectionalBlurRenderer>();
    EXPECT_EQ(blits(cmd), (std::vector<std::string>{"<tex>><tex>:0"}))
        << "RTDownScaling 1: straight from source";
    const engine::Vector4 p = cmd.opsOf(CommandOp::Kind::Blit)[0]->material->GetVector("_Params");
    EXPECT_FLOAT_EQ(p.x, 5);
    // The length of a step is 0.8 * 0.05 / 5 = 0.008, split by the angle: the sine goes to y and
    // the cosine to z.
    EXPECT_FLOAT_EQ(p.y, std::sin(1.2f) * 0.8f * 0.05f / 5);
    EXPECT_FLOAT_EQ(p.z, std::cos(1.2f) * 0.8f * 0.05f / 5);
    // Changes the same component, so the iteration count and angle stay set; record() updates the
    // stack and picks up the new scale. 1920/2.5 = 768 and 1080/2.5 = 432, and the downscaled path
    // adds a copy before the blur.
    d->RTDownScaling.Override(2.5f);
    cmd = record<DirectionalBlurRenderer>();
    EXPECT_EQ(temps(cmd), (std::vector<std::string>{"_BufferRT 768x432"}));
    EXPECT_EQ(blits(cmd), (std::vector<std::string>{"<tex>>_BufferRT:copy", "_BufferRT><tex>:0"}));

    on<RadialBlur2>();
    cmd = record<RadialBlur2Renderer>();
    EXPECT_EQ(blits(cmd), (std::vector<std::string>{"<tex>><tex>:2"})) << "default quality: pass 2";

    on<BokehBlur>()->Iteration.Override(16);
    engine::VolumeManager::Update(~0);
    // Built by hand because record() keeps its renderer to itself, and mGoldenRot is read from the
    // object.
    BokehBlurRenderer bokeh;
    bokeh.Init();
    // The four values are cosine, sine, minus sine and cosine of one angle, a 2D rotation matrix.
    // The next check recovers the angle, about 2.4 radians or 137.5 degrees.
    EXPECT_EQ(bokeh.mGoldenRot, (std::array<float, 4>{-0.7373688f, 0.6754904f, -0.6754904f, -0.7373688f}));
    EXPECT_NEAR(std::atan2(bokeh.mGoldenRot[1], bokeh.mGoldenRot[0]), 2.39996f, 1e-4f) << "the golden angle";
    cmd = record<BokehBlurRenderer>();
    // With no scaling override the buffer is half the screen on each side, while the texel size in
    // _Params still comes from the full screen.
    EXPECT_EQ(temps(cmd), (std::vector<std::string>{"_BufferRT1 960x540"}));
    EXPECT_EQ(cmd.opsOf(CommandOp::Kind::Blit)[1]->material->GetVector("_Params"),
              engine::Vector4(16, 0, 1.0f / 1920, 1.0f / 1080));

    auto* iris2 = on<IrisBlur2>();
    iris2->showPreview.Override(true);
    iris2->AreaSize.Override(20);
    cmd = record<IrisBlur2Renderer>();
    // The preview is drawn with pass 1. An AreaSize of 20 reaches the shader as 2 in the z
    // component of _Gradient.
    EXPECT_EQ(blits(cmd), (std::vector<std::string>{"<tex>><tex>:1"}));
    EXPECT_EQ(cmd.opsOf(CommandOp::Kind::Blit)[0]->material->GetVector("_Gradient"),
              engine::Vector4(0, 0, 2, 0));
}

// The final draw reads the sharp source and gets the blurred picture through the global
// _BlurredTex. The global must therefore name the buffer written last: _BufferRT1 after an odd
// number of iterations, _BufferRT2 after an even one.
TEST_F(BlurEffects, CompositeBlursPublishTheLastBlurredTarget) {
    struct Case {
        int iteration;
        std::vector<std::string> temps, blits;
        std::string blurred;
    };
    const Case cases[] = {
        {1, {"_BufferRT1 1920x1080"}, {"<tex>>_BufferRT1:1", "<tex>><tex>:2"}, "_BufferRT1"},
        {2,
         {"_BufferRT1 1920x1080", "_BufferRT2 1920x1080"},
         {"<tex>>_BufferRT1:1", "_BufferRT1>_BufferRT2:1", "<tex>><tex>:2"},
         "_BufferRT2"},
        {3,
         {"_BufferRT1 1920x1080", "_BufferRT2 1920x1080"},
         {"<tex>>_BufferRT1:1", "_BufferRT1>_BufferRT2:1", "_BufferRT2>_BufferRT1:1", "<tex>><tex>:2"},
         "_BufferRT1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iteration);
        on<IrisBlur>()->Iteration.Override(c.iteration);
        auto cmd = record<IrisBlurRenderer>();
        EXPECT_EQ(temps(cmd), c.temps);
        EXPECT_EQ(blits(cmd), c.blits);
        const auto g = cmd.opsOf(CommandOp::Kind::SetGlobalTexture);
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(Shader::PropertyName(g[0]->nameId), "_BlurredTex");
        EXPECT_EQ(name(g[0]->source), c.blurred);
    }
    // Five iterations still give one blur draw, unlike the iris blur above, where each iteration
    // adds one.
    on<TiltShiftBlur>()->Iteration.Override(5);
    auto cmd = record<TiltShiftBlurRenderer>();
    EXPECT_EQ(blits(cmd), (std::vector<std::string>{"<tex>>_BufferRT1:0", "<tex>><tex>:2"}))
        << "one draw always";
}

// Every blur, run through the pass on a flat picture, leaves it flat.
template <class Setting, class Renderer>
void flatStaysFlat(BlurEffects& t, std::shared_ptr<engine::VolumeProfile>& profile) {
    // Puts the renderer's tag into each failure message, since all the effects share these lines.
    SCOPED_TRACE(Renderer::PROFILER_TAG);
    profile->components.clear();
    Setting* s = profile->Add<Setting>();
    s->enableEffect.Override(true);
    // The setting type must have a BlurRadius. The radius is above zero so that the samples really
    // spread.
    s->BlurRadius.Override(0.5f);
    engine::RenderTexture rt(48, 27, 0);
    // A failed ASSERT returns from this helper only; the calling test goes on with the next
    // effect.
    ASSERT_TRUE(rt.Create());
    rt.Fill({0.3f, 0.6f, 0.9f, 1});
    CustomPostProcessPass pass;
    pass.AddEffect(std::make_shared<Renderer>());
    engine::CameraRenderData data;
    // The camera's target is both the input and the place where the result is checked.
    data.target = &rt;
    // Must come before Execute, which would otherwise work from the stack of the effect tested
    // before.
    engine::VolumeManager::Update(~0);
    pass.Execute(data);
    // An effect that recorded nothing would leave the picture flat as well, so the check below
    // counts only if something was drawn.
    ASSERT_FALSE(pass.lastRecording().ops().empty());
    EXPECT_EQ(engine::ScriptableRenderContext::current().temporaryCount(), 0u)
        << "nothing held past the camera";
    // Pixels are four floats each, so i is a red value and i + 2 a blue one. The ASSERT stops at
    // the first wrong pixel instead of reporting up to 48 * 27 = 1296 of them.
    for (std::size_t i = 0; i < rt.pixels().size(); i += 4) {
        ASSERT_NEAR(rt.pixels()[i], 0.3f, 1e-5f) << "pixel " << i / 4;
        ASSERT_NEAR(rt.pixels()[i + 2], 0.9f, 1e-5f) << "pixel " << i / 4;
    }
    (void)t;
}

TEST_F(BlurEffects, AFlatPictureStaysFlatUnderEveryBlur) {
    // Matches the size of the picture in flatStaysFlat, because the working targets take their
    // size from the screen.
    engine::Screen::setResolution(48, 27);
    flatStaysFlat<BokehBlur, BokehBlurRenderer>(*this, profile);
    flatStaysFlat<BoxBlur, BoxBlurRenderer>(*this, profile);
    flatStaysFlat<DirectionalBlur, DirectionalBlurRenderer>(*this, profile);
    flatStaysFlat<DualBoxBlur, DualBoxBlurRenderer>(*this, profile);
    flatStaysFlat<DualGaussianBlur, DualGaussianBlurRenderer>(*this, profile);
    flatStaysFlat<DualKawaseBlur, DualKawaseBlurRenderer>(*this, profile);
    flatStaysFlat<DualTentBlur, DualTentBlurRenderer>(*this, profile);
    flatStaysFlat<GaussianBlur, GaussianBlurRenderer>(*this, profile);
    flatStaysFlat<GrainyBlur, GrainyBlurRenderer>(*this, profile);
    flatStaysFlat<IrisBlur, IrisBlurRenderer>(*this, profile);
    flatStaysFlat<IrisBlur2, IrisBlur2Renderer>(*this, profile);
    flatStaysFlat<KawaseBlur, KawaseBlurRenderer>(*this, profile);
    flatStaysFlat<RadialBlur, RadialBlurRenderer>(*this, profile);
    flatStaysFlat<RadialBlur2, RadialBlur2Renderer>(*this, profile);
    flatStaysFlat<RadialBlur3, RadialBlurRenderer3>(*this, profile);
    flatStaysFlat<TiltShiftBlur, TiltShiftBlurRenderer>(*this, profile);
}

}  // namespace
}  // namespace QKPostProcessing
