#pragma once
// The camera depth texture: what the rasteriser left in the depth buffer of the camera being drawn,
// as a texture that shaders sample under the global name "_CameraDepthTexture". A camera gets it
// when a feature asks for it (CameraRenderData::requiresDepthTexture) while adding its passes: the
// walk then queues the copy right after the camera's opaque objects (event 300, after the passes
// of that event queued before it). Main thread only.
#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderPipeline.h"

namespace engine {

class CameraDepthTexture {
public:
    static constexpr const char* kName = "_CameraDepthTexture";
    static int PropertyId();

    // Copies the frame's depth into the kept texture, sized as the camera's colour target (the
    // screen's for a screen camera) and made again when that size changes: every channel but alpha
    // holds the depth (0 near .. 1 far, as the rasteriser keeps it), alpha 1; a camera without a
    // depth buffer reads 1 (far) everywhere. Rows in bands on the current context's threads. Null
    // when no texture can be made.
    static RenderTexture* Capture(const CameraRenderData& frame);
    // The texture the last capture filled; null before the first.
    static RenderTexture* current();
    // Records the binding of current() as the global "_CameraDepthTexture".
    static void Bind(CommandBuffer& cmd);
};

// The walk's copy: Capture, then the binding, in the current context.
class CopyDepthPass : public RenderPass {
public:
    CopyDepthPass() : RenderPass("CopyDepth", RenderPassEvent::AfterRenderingOpaques) {}
    void Execute(CameraRenderData& frame) override;
};

}  // namespace engine
