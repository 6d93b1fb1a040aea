/*
 * Registers four pixel kernels under one shader name and records the blits that run them. Execute
 * finds the colour target, lets Record fill a command buffer and hands that to the current render
 * context. Record halves the picture down a pyramid, mixes the levels back up and adds the result
 * to the target. The settings travel in one material, the smaller level and the glow as global
 * textures set before the blit that reads them.
 */
#include "engine/render/EngineBloom.h"

#include <algorithm>
#include <string>

#include "engine/render/CommandBuffer.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderKernels.h"
#include "engine/render/Volume.h"

namespace engine {

namespace {
constexpr const char* kShader = "Hidden/Engine/Bloom";

int mipId(const char* kind, int level) {
    return Shader::PropertyToID(std::string("_BloomMip") + kind + std::to_string(level));
}

// The position in this list is the pass number Record gives to Blit, so moving a kernel means
// changing those calls too.
const KernelRegistration kBloomKernels(
    kShader,
    {[](const KernelInput& in) {
         const float limit = in.Float("_Clamp"), t = in.Float("_Threshold");
         return PixelFunction([src = in.source, limit, t](float u, float v) {
             Color c = src.sample(u, v, FilterMode::Bilinear);
             c = {std::min(c.r, limit), std::min(c.g, limit), std::min(c.b, limit), 1};
             const float b = std::max({c.r, c.g, c.b});
             // One factor for all three channels keeps the hue: with t = 1, (3, 1.5, 0) has b = 3
             // and k = 2/3, giving (2, 1, 0). The 1e-4 floor keeps black from dividing by zero.
             const float k = std::max(b - t, 0.0f) / std::max(b, 1e-4f);
             return Color{c.r * k, c.g * k, c.b * k, 1};
         });
     },
     [](const KernelInput& in) {
         // A quarter of an output texel is half a source texel when the source is twice as large:
         // from 8 texels to 4, the output centre 0.125 reads 0.0625 and 0.1875, the centres of
         // source texels 0 and 1.
         const float dx = 0.25f / static_cast<float>(std::max(in.width, 1)),
                     dy = 0.25f / static_cast<float>(std::max(in.height, 1));
         return PixelFunction([src = in.source, dx, dy](float u, float v) {
             const Color a = src.sample(u - dx, v - dy, FilterMode::Bilinear),
                         b = src.sample(u + dx, v - dy, FilterMode::Bilinear),
                         c = src.sample(u - dx, v + dy, FilterMode::Bilinear),
                         d = src.sample(u + dx, v + dy, FilterMode::Bilinear);
             return Color{(a.r + b.r + c.r + d.r) / 4, (a.g + b.g + c.g + d.g) / 4,
                          (a.b + b.b + c.b + d.b) / 4, 1};
         });
     },
     [](const KernelInput& in) {
         const float s = std::clamp(in.Float("_Scatter"), 0.0f, 1.0f);
         return PixelFunction([src = in.source, low = in.Image("_BloomLowMip"), s](float u, float v) {
             const Color c = src.sample(u, v);
             if (!low) return c;
             const Color l = low.sample(u, v, FilterMode::Bilinear);
             return Color{c.r + (l.r - c.r) * s, c.g + (l.g - c.g) * s, c.b + (l.b - c.b) * s, 1};
         });
     },
     [](const KernelInput& in) {
         const float k = in.Float("_Intensity");
         const Color tint = in.ColorOf("_Tint");
         return PixelFunction([src = in.source, glow = in.Image("_BloomTex"), k, tint](float u, float v) {
             const Color c = src.sample(u, v);
             if (!glow) return c;
             const Color g = glow.sample(u, v, FilterMode::Bilinear);
             return Color{c.r + g.r * k * tint.r, c.g + g.g * k * tint.g, c.b + g.b * k * tint.b, c.a};
         });
     }});
}  // namespace

std::function<RenderTexture*()>& EngineBloomPass::screenTarget() {
    static std::function<RenderTexture*()> f;
    return f;
}

bool EngineBloomPass::Wanted(const CameraRenderData& camera) {
    return enabled && camera.postProcessing && VolumeManager::stack().GetComponent<Bloom>()->IsActive();
}

void EngineBloomPass::Record(CommandBuffer& cmd, RenderTexture* target) {
    // A side under 2 would halve to 0 and leave no level, while the steps below count on at least
    // one.
    if (!target || target->width < 2 || target->height < 2) return;
    const Bloom& b = *VolumeManager::stack().GetComponent<Bloom>();
    Material m(kShader);
    m.SetFloat("_Clamp", b.clamp.value());
    m.SetFloat("_Threshold", b.threshold.value());
    m.SetFloat("_Scatter", b.scatter.value());
    m.SetFloat("_Intensity", b.intensity.value());
    m.SetColor("_Tint", b.tint.value());
    cmd.BeginSample("Bloom");
    // Down: level 0 is the half-size bright pass, each next level half the one before.
    int w = target->width / 2, h = target->height / 2, levels = 0;
    // 1920 x 1080 gives six levels, 960 x 540 down to 30 x 16; 8 x 4 stops after 4 x 2 and 2 x 1,
    // as the next height would be 0.
    for (; levels < kMaxLevels && w >= 1 && h >= 1; ++levels, w /= 2, h /= 2) {
        cmd.GetTemporaryRT(mipId("Down", levels), w, h, 0, FilterMode::Bilinear);
        if (levels == 0)
            cmd.Blit(target, mipId("Down", 0), &m, 0);
        else
            cmd.Blit(mipId("Down", levels - 1), mipId("Down", levels), &m, 1);
    }
    // Up: each level mixed with the one below it by scatter.
    int low = mipId("Down", levels - 1);
    // With three levels, Up1 mixes Down1 with Down2, then Up0 mixes Down0 with Up1. With one level
    // the loop is skipped and the bright pass itself is the glow.
    for (int i = levels - 2; i >= 0; --i) {
        cmd.SetGlobalTexture(Shader::PropertyToID("_BloomLowMip"), low);
        const RenderTextureDescriptor d(std::max(target->width >> (i + 1), 1),
                                        std::max(target->height >> (i + 1), 1));
        cmd.GetTemporaryRT(mipId("Up", i), d, FilterMode::Bilinear);
        cmd.Blit(mipId("Down", i), mipId("Up", i), &m, 2);
        low = mipId("Up", i);
    }
    // The composite reads the camera's colour from a copy of it.
    const int copy = Shader::PropertyToID("_BloomSource");
    // Needed because the last blit writes the target itself.
    cmd.GetTemporaryRT(copy, target->descriptor());
    cmd.Blit(target, copy);
    cmd.SetGlobalTexture(Shader::PropertyToID("_BloomTex"), low);
    cmd.Blit(copy, target, &m, 3);
    cmd.ReleaseTemporaryRT(copy);
    for (int i = 0; i < levels; ++i) {
        cmd.ReleaseTemporaryRT(mipId("Down", i));
        // The smallest level has no Up image, hence one fewer to release.
        if (i < levels - 1) cmd.ReleaseTemporaryRT(mipId("Up", i));
    }
    cmd.EndSample("Bloom");
}

void EngineBloomPass::Execute(CameraRenderData& camera) {
    RenderTexture* target = camera.target;
    // An empty std::function throws when called, so it is tested first; its result may still be
    // null.
    if (!target && screenTarget()) target = screenTarget()();
    if (!target) return;
    CommandBuffer cmd("Bloom");
    Record(cmd, target);
    ScriptableRenderContext& context = ScriptableRenderContext::current();
    context.ExecuteCommandBuffer(cmd);
}

}  // namespace engine
