#pragma once
// The engine's own bloom, drawn after the post-processing passes (event 550) of every camera that
// has post-processing on while the blended Bloom settings are active: a clamped bright pass into
// half size, a pyramid of halvings spread back up by `scatter`, and the glow added to the camera's
// colour times `intensity` and `tint`. Kernels of the shader "Hidden/Engine/Bloom":
//   pass 0, prefilter: c = min(c, _Clamp) per channel; the brightness b = max(r, g, b); out = c x
//           max(b - _Threshold, 0) / max(b, 1e-4), alpha 1.
//   pass 1, downsample: the mean of the four source texels under the output texel (bilinear at
//           the four quarter points).
//   pass 2, upsample: lerp(source, _BloomLowMip sampled bilinear, _Scatter).
//   pass 3, composite: c.rgb + _BloomTex.rgb x _Intensity x _Tint.rgb, alpha kept.
#include <functional>

#include "engine/render/RenderPipeline.h"

namespace engine {

class RenderTexture;

class EngineBloomPass : public RenderPass {
public:
    static constexpr int kEvent = RenderPassEvent::BeforeRenderingPostProcessing + 1;
    static constexpr int kMaxLevels = 6;
    EngineBloomPass() : RenderPass("EngineBloom", kEvent) {}
    void Execute(CameraRenderData& camera) override;

    // Whether the camera gets the pass: enabled, post-processing on and the blended bloom active.
    static bool Wanted(const CameraRenderData& camera);
    // Off: no camera gets the pass (a headless run switches it off in the frames it shows nobody).
    static inline bool enabled = true;
    // The colour target of cameras that draw to the screen (the post-processing layer installs it);
    // without it such cameras get no bloom.
    static std::function<RenderTexture*()>& screenTarget();
    // Records the bloom of `target` into `cmd`.
    static void Record(class CommandBuffer& cmd, RenderTexture* target);
};

}  // namespace engine
