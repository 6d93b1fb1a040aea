#pragma once
// The forward render pipeline: the pipeline asset with its renderers, and the frame's camera walk.
//
// Each frame, in the player's rendering step, beginFrameRendering gets the cameras of the walk (each
// base followed by its stack's overlays); then the walk draws every enabled base camera in ascending
// depth (ties in the order the cameras were enabled), each followed by the enabled overlay cameras
// of its stack in stack order; stack entries that are none, destroyed, disabled or not overlays are
// skipped. A base camera draws into its target texture or the screen; its overlays draw into the
// same target. For every camera of the walk:
//
//   beginCameraRendering(camera)
//   each active feature of the camera's renderer: AddRenderPasses(frame)   <- features queue passes
//   the queued passes: Configure(frame)
//   the clear of the camera's target (see SceneFrame.h)
//   the queued passes, by renderPassEvent (equal events in the order queued): Execute(frame),
//     with the scene's opaque objects drawn before the first pass of event 300 or later and the
//     transparent ones before the first of 500 or later
//   the queued passes: FrameCleanup(frame)
//   endCameraRendering(camera)
//
// Cameras with a target texture rasterise the scene into it; the walk records, per camera, what it
// drew with (`lastFrame`). Listeners,
// features and passes are guarded: a failure is logged and the walk goes on; a camera destroyed by
// a listener ends its own turn.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/render/AdditionalCameraData.h"

namespace engine {

// Ordering values of render passes within one camera.
namespace RenderPassEvent {
enum : int {
    BeforeRendering = 0,
    BeforeRenderingOpaques = 250,
    AfterRenderingOpaques = 300,
    AfterRenderingSkybox = 400,
    AfterRenderingTransparents = 500,
    BeforeRenderingPostProcessing = 550,
    AfterRenderingPostProcessing = 600,
    AfterRendering = 1000,
};
}

class RendererData;
class Texture2D;

// The post-processing resources of a renderer: the film-grain preset textures (ten tileable grain
// patterns, finest first).
struct PostProcessData {
    std::vector<std::shared_ptr<Texture2D>> filmGrainTex;
    // Ten generated tileable noise textures (64 x 64, grey) of growing grain size.
    static std::shared_ptr<PostProcessData> MakeDefault();
};

// What one camera of the walk draws with; handed to features and passes.
struct CameraRenderData {
    Camera* camera = nullptr;
    AdditionalCameraData* additionalData = nullptr;  // null when the camera has none
    // The camera itself for a base camera; the base it draws over for an overlay.
    Camera* baseCamera = nullptr;
    bool overlay = false;
    RenderTexture* target = nullptr;  // null: the screen
    int rendererIndex = 0;
    RendererData* renderer = nullptr;
    bool postProcessing = false;
    bool renderShadows = true;
    // The colour target the scene is drawn into (the target texture; null for the screen), its
    // depth, and the camera's matrices.
    RenderTexture* colorTarget = nullptr;
    std::vector<float>* depthTarget = nullptr;
    Matrix4x4 view{1.0f}, projection{1.0f};
    // Set by a feature while it adds its passes: the camera's depth goes into the camera depth
    // texture after its opaque objects (CameraDepthTexture.h).
    bool requiresDepthTexture = false;
};

class RenderPass {
public:
    explicit RenderPass(std::string name, int event = RenderPassEvent::AfterRenderingOpaques)
        : renderPassEvent(event), name_(std::move(name)) {}
    virtual ~RenderPass() = default;
    int renderPassEvent;
    const std::string& name() const { return name_; }
    // Before any queued pass of the camera runs.
    virtual void Configure(CameraRenderData&) {}
    virtual void Execute(CameraRenderData& camera) = 0;
    // After every queued pass of the camera has run.
    virtual void FrameCleanup(CameraRenderData&) {}

private:
    std::string name_;
};

// Where features queue their passes for the camera being drawn.
class RenderPassQueue {
public:
    // The pass must live until the camera has been drawn.
    virtual void EnqueuePass(RenderPass* pass) = 0;

protected:
    ~RenderPassQueue() = default;
};

// A renderer feature adds its passes to the cameras its renderer draws, while it is active.
class RendererFeature {
public:
    explicit RendererFeature(std::string name) : name_(std::move(name)) {}
    virtual ~RendererFeature() = default;
    const std::string& name() const { return name_; }
    bool isActive() const { return active_; }
    void SetActive(bool active) { active_ = active; }
    virtual void AddRenderPasses(RenderPassQueue& queue, CameraRenderData& camera) = 0;

private:
    std::string name_;
    bool active_ = true;
};

// One renderer of the pipeline asset: its features, and whether it runs post-processing.
class RendererData {
public:
    RendererData(std::string name, bool postProcessing)
        : name_(std::move(name)), postProcessing_(postProcessing) {}
    const std::string& name() const { return name_; }
    bool postProcessing() const { return postProcessing_; }
    std::vector<std::shared_ptr<RendererFeature>> rendererFeatures;
    // Null for a renderer without post-processing resources.
    std::shared_ptr<PostProcessData> postProcessData;

private:
    std::string name_;
    bool postProcessing_;
};

// The pipeline asset in use. Renderer indices: 0 the default renderer, 1 the renderer with
// post-processing, 2 the renderer that holds the outline feature.
class PipelineAsset {
public:
    static constexpr int kDefaultRenderer = 0, kPostProcessingRenderer = 1, kOutlineRenderer = 2;

    // The asset in use; back to its start state with RenderPipeline::reset.
    static PipelineAsset& current();

    const std::vector<std::shared_ptr<RendererData>>& rendererDataList() const { return renderers_; }
    int defaultRendererIndex() const { return defaultRenderer_; }
    // The renderer at the index; an index out of range (or -1) names the default renderer.
    int resolveRendererIndex(int index) const;
    RendererData* renderer(int index) const;

    // Runs on every asset made from now on, and on the one in use (how the render layer lists its
    // features on the renderers).
    static void AddSetup(std::function<void(PipelineAsset&)> setup);

    // The render scale of the pipeline's settings: the one QualitySettings keeps.
    float renderScale() const;
    void setRenderScale(float scale);

    // World distance up to which shadows are drawn, and the number of shadow cascades (1 to 4).
    float shadowDistance = 50.0f;
    int shadowCascadeCount = 1;

private:
    PipelineAsset();
    friend class RenderPipeline;
    std::vector<std::shared_ptr<RendererData>> renderers_;
    int defaultRenderer_ = kDefaultRenderer;
};

// One camera as the walk drew it.
struct RenderedCamera {
    Ref<Camera> camera;
    std::string name;
    float depth = 0;
    bool overlay = false;
    Ref<Camera> baseCamera;
    Ref<RenderTexture> target;  // empty: the screen
    int rendererIndex = 0;
    bool postProcessing = false;
    std::vector<std::string> passes;  // the passes executed, in order
};

class RenderPipeline {
public:
    // The camera walk of one frame (the player calls it in its rendering step).
    static void RenderFrame();
    // The cameras of the last walk, in walk order.
    static const std::vector<RenderedCamera>& lastFrame();
    static long long framesRendered();

    // Before the first camera, with the cameras the walk is about to draw, in walk order.
    static Event<const std::vector<Camera*>&>& beginFrameRendering();
    static Event<Camera*>& beginCameraRendering();
    // From a begin-camera listener: queues a pass on the renderer of the camera about to be drawn,
    // as its features do (the pass must live until the camera has been drawn). False outside one.
    static bool EnqueuePass(RenderPass* pass);
    static Event<Camera*>& endCameraRendering();
    // After every camera of the frame has been drawn.
    static Event<>& endFrameRendering();

    // Draws one camera now, as the walk draws a base camera (features, passes, scene, the begin and
    // end camera notifications), into `destination` instead of its own target; the camera need not
    // be enabled and is not recorded in lastFrame. False, with an error line, for a dead camera, a
    // destination that is not a created texture, or a request made while another one draws.
    struct SingleCameraRequest {
        RenderTexture* destination = nullptr;
    };
    static bool SubmitRenderRequest(Camera* camera, const SingleCameraRequest& request);

    // A new pipeline asset, no listeners, no record (the player's teardown).
    static void reset();

    // The screen's colour buffer (Screen size, made again when the size changes), for cameras that
    // draw to the screen; null when it cannot be created.
    static RenderTexture* screenTarget();
};

}  // namespace engine
