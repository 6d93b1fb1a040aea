/*
 * Registers CPU kernels for the blur shaders and implements the renderers that drive them. Static
 * objects register the kernels by shader name at program start, and the list order of the kernels
 * is the pass index that Blit takes. At run time a Render body packs its settings into the vectors
 * and floats the kernels read back by property name, so a renderer and its kernel must agree on
 * the meaning of each component. Most renderers shrink the source into temporary targets, blur
 * between them and draw the last one into the target. Render does nothing until Init has produced
 * a material.
 */
#include "render/postprocessing/BlurEffects.h"

#include <algorithm>
#include <cmath>

#include "engine/device/Screen.h"
#include "engine/render/ShaderKernels.h"
#include "engine/render/TapKernels.h"

namespace QKPostProcessing {

using engine::Color;
using engine::CommandBuffer;
using engine::KernelInput;
using engine::PassKernel;
using engine::PixelFunction;
using engine::RenderTargetIdentifier;
using engine::SampledImage;
using engine::Shader;
using engine::Vector4;

namespace {
int id(const char* name) {
    return Shader::PropertyToID(name);
}
// These ids are looked up during static initialization, so PropertyToID has to work before main.
// The kernels read the same properties by string, so a rename has to be made in both places.
const int kBufferRT = id("_BufferRT"), kBufferRT1 = id("_BufferRT1"), kBufferRT2 = id("_BufferRT2");
const int kBlurOffset = id("_BlurOffset"), kOffset = id("_Offset"), kParams = id("_Params");
const int kGoldenRot = id("_GoldenRot"), kGradient = id("_Gradient"), kMaskColor = id("_MaskColor");
const int kBlurredTex = id("_BlurredTex");

float sw() {
    return static_cast<float>(engine::Screen::width());
}
float sh() {
    return static_cast<float>(engine::Screen::height());
}
// The working size: the screen over the divisor, in floating point, truncated.
struct Size {
    int w, h;
};
// A 1920 x 1080 screen with divisor 1.5 gives 1280 x 720, and 1921 wide over 2 gives 960. The
// divisor must be positive and no larger than either screen side for both results to be at least
// 1.
Size working(float downScaling) {
    return {static_cast<int>(sw() / downScaling), static_cast<int>(sh() / downScaling)};
}
// The temporaries of all renderers here come from this helper, so they share bilinear filtering,
// which the up and down scaling between sizes relies on.
void temp(CommandBuffer& cmd, int nameId, Size s) {
    cmd.GetTemporaryRT(nameId, s.w, s.h, 0, engine::FilterMode::Bilinear,
                       engine::RenderTextureFormat::Default);
}
std::string menuOf(const char* title) {
    return std::string(VolumeDefine::Blur) + title;
}
// A 2 x 2 rotation in row order, cos, sin, -sin, cos, for about 137.5 degrees. The squares of cos
// and sin add to 1, so applying it over and over in spiral turns a vector without changing its
// length.
constexpr std::array<float, 4> kGoldenRotation{-0.7373688f, 0.6754904f, -0.6754904f, -0.7373688f};

// Sample-average helpers for the kernels below.
struct Acc {
    // w sums the weights, so tap lists need not be normalized: 1 4 6 4 1 adds up to 16 and the
    // middle tap counts 6/16.
    float r = 0, g = 0, b = 0, a = 0, w = 0;
    void add(const Color& c, float weight = 1) {
        r += c.r * weight, g += c.g * weight, b += c.b * weight, a += c.a * weight, w += weight;
    }
    // With no taps, or a total weight of zero, the result is transparent black instead of a
    // division by zero.
    Color mean() const { return w > 0 ? Color{r / w, g / w, b / w, a / w} : Color{0, 0, 0, 0}; }
};
// t is not clamped here; the callers pass it through saturate first. Alpha is mixed like the
// colours.
Color lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
float saturate(float x) {
    return std::clamp(x, 0.0f, 1.0f);
}
// The floor of 1 keeps an image of width 0 from dividing by zero.
float texelX(const SampledImage& s) {
    return 1.0f / static_cast<float>(std::max(s.width, 1));
}
float texelY(const SampledImage& s) {
    return 1.0f / static_cast<float>(std::max(s.height, 1));
}
// A golden-angle spiral of n taps reaching `radius` texels.
Color spiral(const SampledImage& s, float u, float v, int n, float radius, float px, float py,
             const Vector4& rot) {
    // (ax, ay) keeps the length radius and is turned by rot for each tap, which saves a sine and
    // cosine per tap. The distance factor is r - 1, and the pixel itself is not sampled. With n of
    // 0 or less the result is transparent black.
    Acc acc;
    float r = 1, ax = 0, ay = radius;
    for (int i = 0; i < n; ++i) {
        // r runs 2, 2.5, 2.9 and so on, so the taps lie at 1, 1.5 and 1.9 times radius. It grows
        // about as the square root of twice the tap number, which spreads the taps evenly over the
        // area, and a higher n also widens the blur.
        r += 1.0f / r;
        const float nx = rot.x * ax + rot.y * ay, ny = rot.z * ax + rot.w * ay;
        ax = nx, ay = ny;
        acc.add(s.sample(u + ax * (r - 1) * px, v + ay * (r - 1) * py, engine::FilterMode::Bilinear));
    }
    return acc.mean();
}
// Taps from the pixel toward the centre, a fraction `strength` of the way over n taps.
Color radial(const SampledImage& s, float u, float v, float cx, float cy, float strength, int n) {
    // strength is the step of one tap, not the whole reach: the last tap lies strength x (n - 1)
    // of the way to the centre. With 0.02 and 10 taps that is 0.18, and a product above 1 runs
    // past the centre.
    Acc acc;
    const float dx = (cx - u) * strength, dy = (cy - v) * strength;
    // Tap 0 is the pixel itself, so at least one tap is taken even for n of 0. At the centre dx
    // and dy are 0, all taps coincide and the image stays sharp.
    for (int i = 0; i < std::max(n, 1); ++i) {
        const float t = static_cast<float>(i);
        acc.add(s.sample(u + dx * t, v + dy * t, engine::FilterMode::Bilinear));
    }
    return acc.mean();
}
using Fn = PixelFunction;
}  // namespace

// ---- kernels (one function per pass; the formula beside each)

// The blurs that average fixed taps: one tap list per pass, sampled bilinearly, both as a pixel
// function and as the row form (the same values).
using TapList = std::vector<engine::Tap>;
using MakeTaps = TapList (*)(const KernelInput&);
static PassKernel tapPixels(MakeTaps make) {
    return [make](const KernelInput& in) {
        // The tap list is built once per kernel input and captured by value with the source, so
        // the work per pixel is only the sampling and nothing refers back to in.
        return Fn([s = in.source, taps = make(in)](float u, float v) {
            Acc acc;
            for (const engine::Tap& t : taps)
                acc.add(s.sample(u + t.du, v + t.dv, engine::FilterMode::Bilinear), t.weight);
            return acc.mean();
        });
    };
}
static engine::RowKernel tapRows(MakeTaps make) {
    return [make](const KernelInput& in) {
        // The filter mode and the tap list must stay the same as in tapPixels, or the two forms of
        // a pass would give different images.
        return engine::TapRows(in.source, in.width, in.height, make(in), engine::FilterMode::Bilinear);
    };
}
// A shader whose passes all average taps.
struct TapShader {
    // Both lists are filled in one loop so that pass i has the same index in the pixel form and in
    // the row form.
    TapShader(const char* shader, std::initializer_list<MakeTaps> passes) {
        std::vector<PassKernel> pixels;
        std::vector<engine::RowKernel> rows;
        for (MakeTaps m : passes) {
            pixels.push_back(tapPixels(m));
            rows.push_back(tapRows(m));
        }
        engine::ShaderKernels::Register(shader, std::move(pixels));
        engine::ShaderKernels::RegisterRows(shader, std::move(rows));
    }
};

// The 3 x 3 mean at _BlurOffset.xy uv steps.
static TapList box3(const KernelInput& in) {
    // The step is in uv and the renderer divides by the screen size, so the radius counts screen
    // pixels. With radius 1 on a 1920 wide screen the step is 1/1920, which is half a texel in a
    // buffer 960 wide.
    const Vector4 o = in.Vector("_BlurOffset");
    TapList t;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            t.push_back({o.x * static_cast<float>(x), o.y * static_cast<float>(y), 1});
    return t;
}
// The five-tap binomial (1 4 6 4 1) along _BlurOffset.xy.
static TapList gauss5(const KernelInput& in) {
    // The direction is data: (x, 0) blurs along rows and (0, y) along columns, so one pass serves
    // both halves of a separable blur and the caller switches the offset between blits.
    const Vector4 o = in.Vector("_BlurOffset");
    const float w[5] = {1, 4, 6, 4, 1};
    TapList t;
    // i + 2 maps -2..2 to the weight index 0..4, so the pixel itself gets weight 6.
    for (int i = -2; i <= 2; ++i)
        t.push_back({o.x * static_cast<float>(i), o.y * static_cast<float>(i), w[i + 2]});
    return t;
}
// Four diagonal taps _Offset + 0.5 source texels away.
static TapList kawase4(const KernelInput& in) {
    // With an _Offset of 1 the taps lie 1.5 texels out on both axes. When source and output have
    // the same size that is a corner between texels, so one bilinear tap averages a 2 x 2 block.
    const float d = in.Float("_Offset") + 0.5f;
    const float dx = d * texelX(in.source), dy = d * texelY(in.source);
    TapList t;
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f}) t.push_back({sx * dx, sy * dy, 1});
    return t;
}
// The dual blurs' offset in source texels: _BlurOffset as a float (Kawase, Tent) or its x in screen
// uv (Box).
template <bool VectorOffset>
static float dualOffset(const KernelInput& in) {
    // The flag must match how the renderer sets the property: SetVector in the box version,
    // SetFloat in Kawase and Tent. For the vector only x is read, and it serves both axes. Radius
    // 2 on a 1920 wide screen with a source 960 wide gives 2 / 1920 x 960 = 1 texel.
    return VectorOffset ? in.Vector("_BlurOffset").x * static_cast<float>(in.source.width)
                        : in.Float("_BlurOffset");
}
// Down: the centre x 4 plus four diagonal taps, over 8.
template <bool VectorOffset>
static TapList dualDown(const KernelInput& in) {
    const float o = dualOffset<VectorOffset>(in);
    const float dx = (o + 0.5f) * texelX(in.source), dy = (o + 0.5f) * texelY(in.source);
    // The centre has weight 4 and the diagonals add 4 x 1, so the pixel itself makes up half of
    // the total of 8.
    TapList t{{0, 0, 4}};
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f}) t.push_back({sx * dx, sy * dy, 1});
    return t;
}
// Up: eight taps of a ring, the diagonals weighted 2, over 12.
template <bool VectorOffset>
static TapList dualUp(const KernelInput& in) {
    const float o = dualOffset<VectorOffset>(in);
    const float dx = (o + 0.5f) * texelX(in.source), dy = (o + 0.5f) * texelY(in.source);
    // The axis taps lie twice as far out as the diagonals: with an offset of 1 they are at 3
    // texels and the diagonals at 1.5. The weights are 4 x 1 + 4 x 2 = 12.
    TapList t{{-2 * dx, 0, 1}, {2 * dx, 0, 1}, {0, -2 * dy, 1}, {0, 2 * dy, 1}};
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f}) t.push_back({sx * dx, sy * dy, 2});
    return t;
}
// A bilinear sample where the output texel is.
static TapList centre(const KernelInput&) {
    return {{0, 0, 1}};
}

// The shader names from here on are repeated in the QK_MENU lines below, so a name has to be
// changed in both places. The order inside the braces fixes the pass numbers that the renderers
// pass to Blit.
static const TapShader kBox("Hidden/PostProcessing/Blur/BoxBlur", {box3});
static const TapShader kGaussian("Hidden/PostProcessing/Blur/GaussianBlur", {gauss5});
static const TapShader kKawase("Hidden/PostProcessing/Blur/KawaseBlur", {kawase4});
static const TapShader kDualBox("Hidden/PostProcessing/Blur/DualBoxBlur", {dualDown<true>, dualUp<true>});
static const TapShader kDualKawase("Hidden/PostProcessing/Blur/DualKawaseBlur",
                                   {dualDown<false>, dualUp<false>});
// Tent uses the same two kernels as Kawase, so the same offset and sizes give the same image.
static const TapShader kDualTent("Hidden/PostProcessing/Blur/DualTentBlur", {dualDown<false>, dualUp<false>});
// DualGaussianBlur: pass 0 the five-tap binomial along _BlurOffset.xy; pass 1 a bilinear upsample.
static const TapShader kDualGaussian("Hidden/PostProcessing/Blur/DualGaussianBlur", {gauss5, centre});
// Bokeh: the golden spiral of _Params.x taps reaching _Params.y screen texels (_Params.zw).
static const engine::KernelRegistration kBokeh("Hidden/PostProcessing/Blur/BokehBlur",
                                               {[](const KernelInput& in) {
                                                   // zw is one over the screen size, not the buffer
                                                   // size, so the radius means the same number of
                                                   // screen pixels at any down scaling.
                                                   const Vector4 p = in.Vector("_Params"),
                                                                 rot = in.Vector("_GoldenRot");
                                                   return Fn([s = in.source, p, rot](float u, float v) {
                                                       return spiral(s, u, v, static_cast<int>(p.x), p.y, p.z,
                                                                     p.w, rot);
                                                   });
                                               }});
// IrisBlur2: the spiral, scaled by the distance from the centre (0.5 + _Gradient.xy) over
// _Gradient.z; pass 1 shows that mask.
static float irisMask(const Vector4& g, float u, float v) {
    // The offset is halved, so -1..1 moves the centre from one screen edge to the other: g.x = 1
    // puts it at u = 1. Distances are in uv, so on a screen that is not square the shape is an
    // ellipse.
    const float dx = u - 0.5f - g.x * 0.5f, dy = v - 0.5f - g.y * 0.5f;
    // The mask grows with the squared distance. With g.z = 0.5 it is 0.5 at the middle of an edge
    // (0.25 x 2) and reaches 1 in the corner (0.5 x 2). A larger g.z makes the sharp area smaller.
    return saturate((dx * dx + dy * dy) * g.z * 4);
}
static const engine::KernelRegistration kIris2("Hidden/PostProcessing/Blur/IrisBlur2",
                                               {[](const KernelInput& in) {
                                                    const Vector4 p = in.Vector("_Params"),
                                                                  rot = in.Vector("_GoldenRot"),
                                                                  g = in.Vector("_Gradient");
                                                    // The mask scales the radius, not a mix of two
                                                    // images: where it is 0 all taps fall on the pixel
                                                    // and the source stays sharp. The tap count is the
                                                    // same over the whole screen, so sharp areas cost as
                                                    // much as blurred ones.
                                                    return Fn([s = in.source, p, rot, g](float u, float v) {
                                                        return spiral(s, u, v, static_cast<int>(p.x),
                                                                      p.y * irisMask(g, u, v), p.z, p.w, rot);
                                                    });
                                                },
                                                [](const KernelInput& in) {
                                                    const Vector4 g = in.Vector("_Gradient");
                                                    return Fn([g](float u, float v) {
                                                        const float m = irisMask(g, u, v);
                                                        return Color{m, m, m, 1};
                                                    });
                                                }});
// Directional: _Params.x taps each side along _Params.yz uv.
static const engine::KernelRegistration kDirectional(
    "Hidden/PostProcessing/Blur/DirectionalBlur", {[](const KernelInput& in) {
        const Vector4 p = in.Vector("_Params");
        return Fn([s = in.source, p](float u, float v) {
            Acc acc;
            // The loop takes 2n + 1 taps, the pixel included, so n of 0 still returns the source.
            const int n = static_cast<int>(p.x);
            for (int i = -n; i <= n; ++i)
                acc.add(s.sample(u + p.y * i, v + p.z * i, engine::FilterMode::Bilinear));
            return acc.mean();
        });
    }});
// Grainy: _Params.y taps at hashed angles within _Params.x uv of the pixel.
static const engine::KernelRegistration kGrainy(
    "Hidden/PostProcessing/Blur/GrainyBlur", {[](const KernelInput& in) {
        const Vector4 p = in.Vector("_Params");
        return Fn([s = in.source, p](float u, float v) {
            Acc acc;
            // fmod keeps the sign of its argument, so h lies between -1 and 1. The seed depends on
            // uv alone, so the grain pattern stands still from frame to frame.
            float h = std::fmod(std::sin(u * 12.9898f + v * 78.233f) * 43758.5453f, 1.0f);
            for (int i = 0; i < std::max(static_cast<int>(p.y), 1); ++i) {
                h = std::fmod(h * 7.13f + 0.61803f, 1.0f);
                // fabs is needed because h may be negative, and the square root of a negative
                // number would turn the sample position into NaN. The square root also pushes taps
                // outward, so they cover the disc evenly instead of crowding its middle.
                const float a = h * 6.2831853f, r = p.x * std::sqrt(std::fabs(std::fmod(h * 3.7f, 1.0f)));
                acc.add(s.sample(u + std::cos(a) * r, v + std::sin(a) * r, engine::FilterMode::Bilinear));
            }
            return acc.mean();
        });
    }});
// Radial: _Params.y taps toward (_Params.zw), each _Params.x of the way further.
static const engine::KernelRegistration kRadial("Hidden/PostProcessing/Blur/RadialBlur",
                                                {[](const KernelInput& in) {
                                                    const Vector4 p = in.Vector("_Params");
                                                    return Fn([s = in.source, p](float u, float v) {
                                                        return radial(s, u, v, p.z, p.w, p.x,
                                                                      static_cast<int>(p.y));
                                                    });
                                                }});
// Radial2: passes 0 to 6 with 4, 6, 8, 10, 12, 20 and 30 taps toward (_Params.yz), step _Params.x.
static PassKernel radial2(int taps) {
    return [taps](const KernelInput& in) {
        // The layout differs from RadialBlur: the centre is in yz because the tap count is fixed
        // by the pass. The step per tap does not depend on the count, so a higher pass also
        // reaches further: with step 0.02, 4 taps end at 0.06 and 30 taps at 0.58 of the way.
        const Vector4 p = in.Vector("_Params");
        return Fn(
            [s = in.source, p, taps](float u, float v) { return radial(s, u, v, p.y, p.z, p.x, taps); });
    };
}
static const engine::KernelRegistration kRadial2("Hidden/PostProcessing/Blur/RadialBlur2",
                                                 {radial2(4), radial2(6), radial2(8), radial2(10),
                                                  radial2(12), radial2(20), radial2(30)});
// Radial3: the radial blur toward the middle (strength _Params.x / taps, _Params.y taps), then mixed
// toward _MaskColor by its alpha x _Params.z x the distance from the middle.
static const engine::KernelRegistration kRadial3(
    "Hidden/PostProcessing/Blur/RadialBlur3", {[](const KernelInput& in) {
        const Vector4 p = in.Vector("_Params");
        const Color mask = in.ColorOf("_MaskColor");
        return Fn([s = in.source, p, mask](float u, float v) {
            // n is floored at 1 before it divides. Here the strength is shared among the taps,
            // unlike in the other radial blurs: 0.5 over 5 taps steps by 0.1 and ends at 0.4 of
            // the way, so more taps refine the blur and lengthen it only slightly.
            const int n = std::max(static_cast<int>(p.y), 1);
            const Color c = radial(s, u, v, 0.5f, 0.5f, p.x / static_cast<float>(n), n);
            // Doubling makes d 1 at the middle of an edge and about 1.41 in a corner; the saturate
            // below limits the mix. The alpha of the blurred colour is kept, as the mask's alpha
            // serves only as strength.
            const float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2;
            return lerp(c, Color{mask.r, mask.g, mask.b, c.a}, saturate(mask.a * p.z * d));
        });
    }});
// Iris and tilt-shift: passes 0 (eight taps) and 1 (four taps) blur _Params.y x 4 source texels;
// pass 2 mixes the sharp source toward _BlurredTex by the mask: outside a circle of radius
// _Params.x / 2 (iris), outside a band of half height _Params.x / 2 (tilt shift), over 0.2.
static PassKernel ring(int taps) {
    return [taps](const KernelInput& in) {
        // The radius is in texels of whatever source is bound, so the same setting reaches further
        // across the screen when the source is a smaller buffer.
        const float r = in.Vector("_Params").y * 4;
        return Fn([s = in.source, r, taps](float u, float v) {
            Acc acc;
            // The centre counts as one more tap of equal weight, so the passes average nine and
            // five samples.
            acc.add(s.sample(u, v, engine::FilterMode::Bilinear));
            for (int i = 0; i < taps; ++i) {
                const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(taps);
                acc.add(s.sample(u + std::cos(a) * r * texelX(s), v + std::sin(a) * r * texelY(s),
                                 engine::FilterMode::Bilinear));
            }
            return acc.mean();
        });
    };
}
static PassKernel composite(bool circle) {
    return [circle](const KernelInput& in) {
        // With _Params.x = 0.4 the sharp area ends at 0.2; a pixel 0.3 away gets (0.3 - 0.2) / 0.2
        // = 0.5 of the blur, and from 0.4 on it is fully blurred.
        const float area = in.Vector("_Params").x * 0.5f;
        return Fn([s = in.source, blur = in.Image("_BlurredTex"), area, circle](float u, float v) {
            const Color c = s.sample(u, v);
            // Without a blurred image the sharp source is returned as it is.
            if (!blur) return c;
            const float d =
                circle ? std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) : std::fabs(v - 0.5f);
            return lerp(c, blur.sample(u, v, engine::FilterMode::Bilinear), saturate((d - area) / 0.2f));
        });
    };
}
// QualityLevel is cast straight to the pass number for the blur, so it must be 0 or 1; pass 2 is
// reserved for the composite.
static const engine::KernelRegistration kIris("Hidden/PostProcessing/Blur/IrisBlur",
                                              {ring(8), ring(4), composite(true)});
static const engine::KernelRegistration kTilt("Hidden/PostProcessing/Blur/TiltShiftBlur",
                                              {ring(8), ring(4), composite(false)});

// ---- renderers

#define QK_MENU(Renderer, title, shaderName)                      \
    const QKRendererMenu* Renderer::menu() const {                \
        static const QKRendererMenu m(menuOf(title), shaderName); \
        return &m;                                                \
    }
// The macro's local static is built on the first call, so the returned pointer stays valid and is
// the same on later calls.
QK_MENU(BokehBlurRenderer, "散景模糊 (Bokeh Blur)", "Hidden/PostProcessing/Blur/BokehBlur")
QK_MENU(BoxBlurRenderer, "方框模糊 (Box Blur)", "Hidden/PostProcessing/Blur/BoxBlur")
QK_MENU(DirectionalBlurRenderer, "方向模糊 (Directional Blur)", "Hidden/PostProcessing/Blur/DirectionalBlur")
QK_MENU(DualBoxBlurRenderer, "双重方框模糊 (Dual Box Blur)", "Hidden/PostProcessing/Blur/DualBoxBlur")
QK_MENU(DualGaussianBlurRenderer, "双重高斯模糊 (Dual Gaussian Blur)",
        "Hidden/PostProcessing/Blur/DualGaussianBlur")
QK_MENU(DualKawaseBlurRenderer, "双重Kawase模糊 (Dual Kawase Blur)",
        "Hidden/PostProcessing/Blur/DualKawaseBlur")
QK_MENU(DualTentBlurRenderer, "双重Tent模糊 (Dual Tent Blur)", "Hidden/PostProcessing/Blur/DualTentBlur")
QK_MENU(GaussianBlurRenderer, "高斯模糊 (Gaussian Blur)", "Hidden/PostProcessing/Blur/GaussianBlur")
QK_MENU(GrainyBlurRenderer, "粒状模糊 (Grainy Blur)", "Hidden/PostProcessing/Blur/GrainyBlur")
QK_MENU(IrisBlurRenderer, "光圈模糊 (Iris Blur)", "Hidden/PostProcessing/Blur/IrisBlur")
QK_MENU(IrisBlur2Renderer, "光圈模糊2 (Iris Blur2)", "Hidden/PostProcessing/Blur/IrisBlur2")
QK_MENU(KawaseBlurRenderer, "Kawase模糊 (Kawase Blur)", "Hidden/PostProcessing/Blur/KawaseBlur")
QK_MENU(RadialBlurRenderer, "径向模糊 (Radial Blur)", "Hidden/PostProcessing/Blur/RadialBlur")
QK_MENU(RadialBlur2Renderer, "径向模糊2 (Radial Blur2)", "Hidden/PostProcessing/Blur/RadialBlur2")
QK_MENU(RadialBlurRenderer3, "径向模糊3 (Radial Blur3)", "Hidden/PostProcessing/Blur/RadialBlur3")
QK_MENU(TiltShiftBlurRenderer, "移轴模糊 (Tilt Shift Blur)", "Hidden/PostProcessing/Blur/TiltShiftBlur")
#undef QK_MENU

#define QK_PLAIN_INIT(Renderer)   \
    void Renderer::Init() {       \
        BlurRendererBase::Init(); \
    }
QK_PLAIN_INIT(BoxBlurRenderer)
QK_PLAIN_INIT(GaussianBlurRenderer)
QK_PLAIN_INIT(KawaseBlurRenderer)
QK_PLAIN_INIT(DirectionalBlurRenderer)
QK_PLAIN_INIT(GrainyBlurRenderer)
QK_PLAIN_INIT(RadialBlurRenderer)
QK_PLAIN_INIT(RadialBlur2Renderer)
QK_PLAIN_INIT(RadialBlurRenderer3)
QK_PLAIN_INIT(TiltShiftBlurRenderer)
QK_PLAIN_INIT(IrisBlurRenderer)
#undef QK_PLAIN_INIT

void BokehBlurRenderer::Init() {
    // The base Init runs first in all renderers, before they fill in their own fields.
    BlurRendererBase::Init();
    mGoldenRot = kGoldenRotation;
}
void IrisBlur2Renderer::Init() {
    BlurRendererBase::Init();
    mGoldenRot = kGoldenRotation;
}

template <class R>
static void initPyramid(R& r) {
    // Ids are made for the full pyramid once, so Render can change its iteration count without new
    // lookups. The pair is filled by position, down then up, and must follow the field order of
    // the level type. The three renderers using this share the names, and so the ids.
    for (int i = 0; i < k_MaxPyramidSize; ++i) {
        const std::string n = std::to_string(i);
        r.m_Pyramid[static_cast<std::size_t>(i)] = {Shader::PropertyToID("_BlurMipDown" + n),
                                                    Shader::PropertyToID("_BlurMipUp" + n)};
    }
}
void DualBoxBlurRenderer::Init() {
    BlurRendererBase::Init();
    initPyramid(*this);
}
void DualKawaseBlurRenderer::Init() {
    BlurRendererBase::Init();
    initPyramid(*this);
}
void DualTentBlurRenderer::Init() {
    BlurRendererBase::Init();
    initPyramid(*this);
}
void DualGaussianBlurRenderer::Init() {
    BlurRendererBase::Init();
    for (int i = 0; i < k_MaxPyramidSize; ++i) {
        const std::string n = std::to_string(i);
        // Filled by position: the order of these four names must match the order of the fields in
        // Level.
        m_Pyramid[static_cast<std::size_t>(i)] = {
            Shader::PropertyToID("_BlurMipDownV" + n), Shader::PropertyToID("_BlurMipDownH" + n),
            Shader::PropertyToID("_BlurMipUpH" + n), Shader::PropertyToID("_BlurMipUpV" + n)};
    }
}

// The down/up pyramid with all-passes steps (box, Kawase, tent).
template <class R>
static void pyramid(R& r, CommandBuffer& cmd, const RenderTargetIdentifier& source,
                    const RenderTargetIdentifier& target, int iteration, float downScaling) {
    // Needs iteration between 1 and k_MaxPyramidSize, since it indexes level iteration - 1. With
    // 1920 x 1080, down scaling 2 and three iterations the levels are 960 x 540, 480 x 270 and 240
    // x 135. The blits run source, down 0, down 1, down 2, then up 1, up 0, target.
    Size s = working(downScaling);
    RenderTargetIdentifier lastDown = source;
    for (int i = 0; i < iteration; ++i) {
        const auto& level = r.m_Pyramid[static_cast<std::size_t>(i)];
        // Both targets of a level are made here because only this loop knows the level's size; the
        // way up reuses them by id.
        temp(cmd, level.down, s);
        temp(cmd, level.up, s);
        cmd.Blit(lastDown, level.down, r.m_BlitMaterial, -1);
        lastDown = level.down;
        // The floor of 1 keeps deep levels of a small screen from reaching size 0.
        s = {std::max(s.w / 2, 1), std::max(s.h / 2, 1)};
    }
    // The way up starts at the smallest down level. With one iteration the loop below does not
    // run, and down 0 goes straight to the target.
    RenderTargetIdentifier lastUp = r.m_Pyramid[static_cast<std::size_t>(iteration - 1)].down;
    for (int i = iteration - 2; i >= 0; --i) {
        const int up = r.m_Pyramid[static_cast<std::size_t>(i)].up;
        cmd.Blit(lastUp, up, r.m_BlitMaterial, -1);
        lastUp = up;
    }
    // Only the up kernel, pass 1, is used for the last step to the target.
    cmd.Blit(lastUp, target, r.m_BlitMaterial, 1);
    for (int i = 0; i < iteration; ++i) {
        const auto& level = r.m_Pyramid[static_cast<std::size_t>(i)];
        if (!(RenderTargetIdentifier(level.down) == lastUp)) cmd.ReleaseTemporaryRT(level.down);
        if (!(RenderTargetIdentifier(level.up) == lastUp)) cmd.ReleaseTemporaryRT(level.up);
    }
}

// Opens the Render function and the profiling sample, and QK_END closes both, so the two must come
// in pairs. A return written between them would leave the sample open. The material check comes
// before BeginSample for the same reason.
#define QK_BEGIN(Renderer)                                                          \
    void Renderer::Render(CommandBuffer& cmd, const RenderTargetIdentifier& source, \
                          const RenderTargetIdentifier& target, int downSample) {   \
        (void)downSample;                                                           \
        if (!m_BlitMaterial) return;                                                \
        cmd.BeginSample(PROFILER_TAG);
#define QK_END                   \
    cmd.EndSample(PROFILER_TAG); \
    }

QK_BEGIN(DualBoxBlurRenderer)
const auto& s = settings();
// The kernel turns this uv offset back into source texels, so it must stay a vector here; the two
// renderers below set the same property as a float.
m_BlitMaterial->SetVector(kBlurOffset, {s.BlurRadius.value() / sw(), s.BlurRadius.value() / sh(), 0, 0});
pyramid(*this, cmd, source, target, s.Iteration.value(), s.RTDownScaling.value());
QK_END

QK_BEGIN(DualKawaseBlurRenderer)
const auto& s = settings();
m_BlitMaterial->SetFloat(kBlurOffset, s.BlurRadius.value());
pyramid(*this, cmd, source, target, s.Iteration.value(), s.RTDownScaling.value());
QK_END

QK_BEGIN(DualTentBlurRenderer)
const auto& s = settings();
m_BlitMaterial->SetFloat(kBlurOffset, s.BlurRadius.value());
pyramid(*this, cmd, source, target, s.Iteration.value(), s.RTDownScaling.value());
QK_END

QK_BEGIN(DualGaussianBlurRenderer)
const auto& s = settings();
// The two directions share one property, so it is set again before each of the blur blits.
const Vector4 horizontal{s.BlurRadius.value() / sw(), 0, 0, 0},
    vertical{0, s.BlurRadius.value() / sh(), 0, 0};
m_BlitMaterial->SetVector(kBlurOffset, {s.BlurRadius.value() / sw(), s.BlurRadius.value() / sh(), 0, 0});
Size size = working(s.RTDownScaling.value());
const int iteration = s.Iteration.value();
RenderTargetIdentifier lastDown = source;
for (int i = 0; i < iteration; ++i) {
    const Level& l = m_Pyramid[static_cast<std::size_t>(i)];
    temp(cmd, l.down_vertical, size);
    temp(cmd, l.down_horizontal, size);
    temp(cmd, l.up_vertical, size);
    temp(cmd, l.up_horizontal, size);
    // Rows are blurred first, while the size changes, then columns at equal size. The result of a
    // level is therefore in down_vertical, which the next level reads.
    m_BlitMaterial->SetVector(kBlurOffset, horizontal);
    cmd.Blit(lastDown, l.down_horizontal, m_BlitMaterial, 0);
    m_BlitMaterial->SetVector(kBlurOffset, vertical);
    cmd.Blit(l.down_horizontal, l.down_vertical, m_BlitMaterial, 0);
    lastDown = l.down_vertical;
    size = {std::max(size.w / 2, 1), std::max(size.h / 2, 1)};
}
// The smallest finished level starts the way up, so Iteration must be at least 1 and at most
// k_MaxPyramidSize. With three iterations the way up runs level 1, level 0, target.
RenderTargetIdentifier lastUp = m_Pyramid[static_cast<std::size_t>(iteration - 1)].down_vertical;
for (int i = iteration - 2; i >= 0; --i) {
    const Level& l = m_Pyramid[static_cast<std::size_t>(i)];
    m_BlitMaterial->SetVector(kBlurOffset, horizontal);
    cmd.Blit(lastUp, l.up_horizontal, m_BlitMaterial, 0);
    m_BlitMaterial->SetVector(kBlurOffset, vertical);
    cmd.Blit(l.up_horizontal, l.up_vertical, m_BlitMaterial, 0);
    lastUp = l.up_vertical;
}
// Pass 1 is a single bilinear sample that does not read _BlurOffset, so the vertical offset left
// from the loop has no effect here.
cmd.Blit(lastUp, target, m_BlitMaterial, 1);
for (int i = 0; i < iteration; ++i) {
    const Level& l = m_Pyramid[static_cast<std::size_t>(i)];
    for (int t : {l.down_vertical, l.down_horizontal, l.up_horizontal, l.up_vertical})
        if (!(RenderTargetIdentifier(t) == lastUp)) cmd.ReleaseTemporaryRT(t);
}
QK_END

QK_BEGIN(BoxBlurRenderer)
const auto& s = settings();
const Size size = working(s.RTDownScaling.value());
temp(cmd, kBufferRT1, size);
temp(cmd, kBufferRT2, size);
// The blit without material only copies, and scales the source to the working size before any
// blurring.
cmd.Blit(source, kBufferRT1);
// One iteration is a round trip between the two buffers, so the result is back in the first one
// whatever the count. The last blit blurs once more: three iterations apply the 3 x 3 mean seven
// times.
for (int i = 0; i < s.Iteration.value(); ++i) {
    m_BlitMaterial->SetVector(kBlurOffset, {s.BlurRadius.value() / sw(), s.BlurRadius.value() / sh(), 0, 0});
    cmd.Blit(kBufferRT1, kBufferRT2, m_BlitMaterial, -1);
    cmd.Blit(kBufferRT2, kBufferRT1, m_BlitMaterial, -1);
}
cmd.Blit(kBufferRT1, target, m_BlitMaterial, -1);
cmd.ReleaseTemporaryRT(kBufferRT1);
cmd.ReleaseTemporaryRT(kBufferRT2);
QK_END

QK_BEGIN(GaussianBlurRenderer)
const auto& s = settings();
const Size size = working(s.RTDownScaling.value());
temp(cmd, kBufferRT1, size);
temp(cmd, kBufferRT2, size);
cmd.Blit(source, kBufferRT1);
for (int i = 0; i < s.Iteration.value(); ++i) {
    // Rows go from buffer 1 to 2 and columns back from 2 to 1, so an iteration is one full
    // separable blur and ends in buffer 1.
    m_BlitMaterial->SetVector(kBlurOffset, {s.BlurRadius.value() / sw(), 0, 0, 0});
    cmd.Blit(kBufferRT1, kBufferRT2, m_BlitMaterial, -1);
    m_BlitMaterial->SetVector(kBlurOffset, {0, s.BlurRadius.value() / sh(), 0, 0});
    cmd.Blit(kBufferRT2, kBufferRT1, m_BlitMaterial, -1);
}
cmd.Blit(kBufferRT1, target, m_BlitMaterial, -1);
cmd.ReleaseTemporaryRT(kBufferRT1);
cmd.ReleaseTemporaryRT(kBufferRT2);
QK_END

QK_BEGIN(KawaseBlurRenderer)
const auto& s = settings();
// The one renderer here that uses downSample. The clamp keeps the shift in a valid range.
// RTDownScaling 2 with downSample 1 gives 4, so 1920 x 1080 becomes 480 x 270; the product must
// not be 0, as it divides below.
const int a = s.RTDownScaling.value() << std::clamp(downSample, 0, 5);
const Size size{engine::Screen::width() / a, engine::Screen::height() / a};
temp(cmd, kBufferRT1, size);
temp(cmd, kBufferRT2, size);
cmd.Blit(source, kBufferRT1);
const int iteration = s.Iteration.value();
for (int i = 0; i < iteration; ++i) {
    // The offset grows by 1/a per iteration, so the diagonal taps of successive steps fall at
    // different places: with a = 4 and radius 1 it runs 1, 1.25, 1.5, and the final blit after
    // three iterations uses 1.75.
    m_BlitMaterial->SetFloat(kOffset, static_cast<float>(i) / static_cast<float>(a) + s.BlurRadius.value());
    if (i % 2 == 0)
        cmd.Blit(kBufferRT1, kBufferRT2, m_BlitMaterial, -1);
    else
        cmd.Blit(kBufferRT2, kBufferRT1, m_BlitMaterial, -1);
}
m_BlitMaterial->SetFloat(kOffset,
                         static_cast<float>(iteration) / static_cast<float>(a) + s.BlurRadius.value());
// The buffers take turns, so the count decides which holds the result: three iterations write 2,
// 1, 2 and the last read is from buffer 2, while an even count, zero included, ends in buffer 1.
cmd.Blit(iteration % 2 == 1 ? kBufferRT2 : kBufferRT1, target, m_BlitMaterial, -1);
cmd.ReleaseTemporaryRT(kBufferRT1);
cmd.ReleaseTemporaryRT(kBufferRT2);
QK_END

QK_BEGIN(BokehBlurRenderer)
const auto& s = settings();
temp(cmd, kBufferRT1, working(s.RTDownScaling.value()));
cmd.Blit(source, kBufferRT1);
// Sent in the same row order that spiral reads as x, y, z, w.
m_BlitMaterial->SetVector(kGoldenRot, {mGoldenRot[0], mGoldenRot[1], mGoldenRot[2], mGoldenRot[3]});
m_BlitMaterial->SetVector(kParams, {static_cast<float>(s.Iteration.value()), s.BlurRadius.value(), 1 / sw(),
                                    1 / sh()});
cmd.Blit(kBufferRT1, target, m_BlitMaterial, -1);
cmd.ReleaseTemporaryRT(kBufferRT1);
QK_END

QK_BEGIN(DirectionalBlurRenderer)
const auto& s = settings();
// At a scaling of 1 the copy is skipped and the kernel samples the source itself.
const bool scaled = s.RTDownScaling.value() > 1;
if (scaled) {
    temp(cmd, kBufferRT, working(s.RTDownScaling.value()));
    cmd.Blit(source, kBufferRT);
}
const float it = static_cast<float>(s.Iteration.value());
// Dividing by the count keeps the length fixed: radius 1 with 10 iterations steps by 0.005 and
// ends 0.05 uv away on either side. Iteration must not be 0. The angle is in radians, and since
// sine goes to u and cosine to v, angle 0 blurs vertically.
m_BlitMaterial->SetVector(kParams, {it, std::sin(s.Angle.value()) * s.BlurRadius.value() * 0.05f / it,
                                    std::cos(s.Angle.value()) * s.BlurRadius.value() * 0.05f / it, 0});
cmd.Blit(scaled ? RenderTargetIdentifier(kBufferRT) : source, target, m_BlitMaterial, 0);
if (scaled) cmd.ReleaseTemporaryRT(kBufferRT);
QK_END

QK_BEGIN(GrainyBlurRenderer)
const auto& s = settings();
const bool scaled = s.RTDownScaling.value() > 1;
if (scaled) {
    temp(cmd, kBufferRT, working(s.RTDownScaling.value()));
    cmd.Blit(source, kBufferRT);
}
// The radius is divided by the height for both axes, so it counts screen pixels vertically and is
// wider horizontally by the aspect ratio.
m_BlitMaterial->SetVector(kParams,
                          {s.BlurRadius.value() / sh(), static_cast<float>(s.Iteration.value()), 0, 0});
cmd.Blit(scaled ? RenderTargetIdentifier(kBufferRT) : source, target, m_BlitMaterial, 0);
cmd.ReleaseTemporaryRT(kBufferRT);
QK_END

QK_BEGIN(RadialBlurRenderer)
const auto& s = settings();
// The factor gives the step of one tap: radius 1 with 10 iterations ends 9 x 0.02 = 0.18 of the
// way to the centre. The centre is in uv.
m_BlitMaterial->SetVector(kParams, {s.BlurRadius.value() * 0.02f, static_cast<float>(s.Iteration.value()),
                                    s.RadialCenterX.value(), s.RadialCenterY.value()});
cmd.Blit(source, target, m_BlitMaterial, 0);
QK_END

QK_BEGIN(RadialBlur2Renderer)
const auto& s = settings();
m_BlitMaterial->SetVector(kParams, {s.BlurRadius.value() * 0.02f, s.RadialCenterX.value(),
                                    s.RadialCenterY.value(), 0});
// The quality value is the pass number, 0 to 6, and so picks the tap count from 4 to 30.
cmd.Blit(source, target, m_BlitMaterial, static_cast<int>(s.QualityLevel.value()));
QK_END

QK_BEGIN(RadialBlurRenderer3)
const auto& s = settings();
m_BlitMaterial->SetColor(kMaskColor, s.MaskColor.value());
// The radius goes in unscaled because this kernel divides it by the tap count itself.
m_BlitMaterial->SetVector(kParams, {s.BlurRadius.value(), static_cast<float>(s.Iteration.value()),
                                    s.BlurFade.value(), 0});
cmd.Blit(source, target, m_BlitMaterial, 0);
QK_END

QK_BEGIN(IrisBlur2Renderer)
const auto& s = settings();
m_BlitMaterial->SetVector(kGoldenRot, {mGoldenRot[0], mGoldenRot[1], mGoldenRot[2], mGoldenRot[3]});
// AreaSize 5 becomes 0.5, the factor irisMask multiplies by 4; a larger value therefore leaves
// less of the image sharp.
m_BlitMaterial->SetVector(kGradient,
                          {s.centerOffsetX.value(), s.centerOffsetY.value(), s.AreaSize.value() * 0.1f, 0});
m_BlitMaterial->SetVector(kParams, {static_cast<float>(s.Iteration.value()), s.BlurRadius.value(), 1 / sw(),
                                    1 / sh()});
// Pass 1 draws the mask in grey in place of the image, which shows where the blur would act.
cmd.Blit(source, target, m_BlitMaterial, s.showPreview.value() ? 1 : 0);
QK_END

QK_BEGIN(IrisBlurRenderer)
const auto& s = settings();
// One iteration needs a single temporary; more need two to alternate between. Both ways run inside
// the sample opened above and rely on its check that the material exists.
if (s.Iteration.value() == 1)
    HandleOneBlitBlur(cmd, source, target);
else
    HandleMultipleIterationBlur(cmd, source, target, s.Iteration.value());
QK_END

void IrisBlurRenderer::HandleOneBlitBlur(CommandBuffer& cmd, const RenderTargetIdentifier& source,
                                         const RenderTargetIdentifier& target) {
    const auto& s = settings();
    m_BlitMaterial->SetVector(kParams, {s.AreaSize.value(), s.BlurRadius.value(), 0, 0});
    temp(cmd, kBufferRT1, working(s.RTDownScaling.value()));
    cmd.Blit(source, kBufferRT1, m_BlitMaterial, static_cast<int>(s.QualityLevel.value()));
    // The blurred image must be bound before pass 2 reads it, and its buffer is released only
    // after that blit. Pass 2 draws from the original source, so the area inside the circle keeps
    // full resolution.
    cmd.SetGlobalTexture(kBlurredTex, kBufferRT1);
    cmd.Blit(source, target, m_BlitMaterial, 2);
    cmd.ReleaseTemporaryRT(kBufferRT1);
}

void IrisBlurRenderer::HandleMultipleIterationBlur(CommandBuffer& cmd, const RenderTargetIdentifier& source,
                                                   const RenderTargetIdentifier& target, int Iteration) {
    const auto& s = settings();
    m_BlitMaterial->SetVector(kParams, {s.AreaSize.value(), s.BlurRadius.value(), 0, 0});
    const Size size = working(s.RTDownScaling.value());
    temp(cmd, kBufferRT1, size);
    temp(cmd, kBufferRT2, size);
    // The source is read only by the first blit, and buffer 1 is written first. From then on the
    // two buffers swap roles: three iterations write 1, 2, 1, and final names the last one
    // written, here buffer 1.
    RenderTargetIdentifier first = source, second = kBufferRT1, final = second;
    for (int i = 0; i < Iteration; ++i) {
        cmd.Blit(first, second, m_BlitMaterial, static_cast<int>(s.QualityLevel.value()));
        final = second;
        first = second;
        // The next output is the buffer not just written, so a blit does not read and write the
        // same target.
        second = second == RenderTargetIdentifier(kBufferRT1) ? kBufferRT2 : kBufferRT1;
    }
    cmd.SetGlobalTexture(kBlurredTex, final);
    cmd.Blit(source, target, m_BlitMaterial, 2);
    cmd.ReleaseTemporaryRT(kBufferRT1);
    cmd.ReleaseTemporaryRT(kBufferRT2);
}

QK_BEGIN(TiltShiftBlurRenderer)
const auto& s = settings();
// The same steps as the single blur of the iris, but pass 2 of this shader measures only the
// vertical distance from the middle, so a horizontal band stays sharp. An AreaSize of 0.4 keeps v
// from 0.3 to 0.7 sharp.
m_BlitMaterial->SetVector(kParams, {s.AreaSize.value(), s.BlurRadius.value(), 0, 0});
temp(cmd, kBufferRT1, working(s.RTDownScaling.value()));
cmd.Blit(source, kBufferRT1, m_BlitMaterial, static_cast<int>(s.QualityLevel.value()));
cmd.SetGlobalTexture(kBlurredTex, kBufferRT1);
cmd.Blit(source, target, m_BlitMaterial, 2);
cmd.ReleaseTemporaryRT(kBufferRT1);
QK_END
#undef QK_BEGIN
#undef QK_END

QK_REGISTER_RENDERER(BokehBlurRenderer)
QK_REGISTER_RENDERER(BoxBlurRenderer)
QK_REGISTER_RENDERER(DirectionalBlurRenderer)
QK_REGISTER_RENDERER(DualBoxBlurRenderer)
QK_REGISTER_RENDERER(DualGaussianBlurRenderer)
QK_REGISTER_RENDERER(DualKawaseBlurRenderer)
QK_REGISTER_RENDERER(DualTentBlurRenderer)
QK_REGISTER_RENDERER(GaussianBlurRenderer)
QK_REGISTER_RENDERER(GrainyBlurRenderer)
QK_REGISTER_RENDERER(IrisBlurRenderer)
QK_REGISTER_RENDERER(IrisBlur2Renderer)
QK_REGISTER_RENDERER(KawaseBlurRenderer)
QK_REGISTER_RENDERER(RadialBlurRenderer)
QK_REGISTER_RENDERER(RadialBlur2Renderer)
QK_REGISTER_RENDERER(RadialBlurRenderer3)
QK_REGISTER_RENDERER(TiltShiftBlurRenderer)

}  // namespace QKPostProcessing

// Keeps this file linked: the renderer classes and kernels above register themselves.
extern "C" const int fish_blur_effects = 1;
