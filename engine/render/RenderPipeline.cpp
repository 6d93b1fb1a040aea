/*
 * Runs the camera walk of a frame and builds the pipeline asset the cameras draw with. A single
 * Walk object holds the state shared by the listeners, the features, the frame's walk and one-off
 * requests. RenderFrame gathers and sorts the base cameras, then hands each camera to drawCamera,
 * which queues passes by event, draws the scene between them and notes what it did.
 * SubmitRenderRequest goes through the same drawCamera, with the walk's queues put aside
 * meanwhile. The asset is built when first asked for and dropped by reset, after which the stored
 * setups run on the next one.
 */
#include "engine/render/RenderPipeline.h"

#include <algorithm>
#include <array>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/device/Quality.h"
#include "engine/device/Screen.h"
#include "engine/render/CameraDepthTexture.h"
#include "engine/render/EngineBloom.h"
#include "engine/render/Material.h"
#include "engine/render/Painter.h"
#include "engine/render/RenderStats.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SceneFrame.h"
#include "engine/render/Texture2D.h"
#include "engine/render/Volume.h"

namespace engine {

namespace {
// State of the walk, kept between frames so that its vectors reuse their storage. It is itself the
// queue handed to features, so their passes land straight in `passes`.
struct Walk final : RenderPassQueue {
    std::unique_ptr<PipelineAsset> asset;
    Event<const std::vector<Camera*>&> frameBegin;
    Event<Camera*> begin, end;
    Event<> frameEnd;
    // Passes queued by begin-camera listeners for the camera about to be drawn.
    bool beginningCamera = false;
    // Kept apart from `passes`, which drawCamera clears after the listeners have run; the early
    // ones are merged in once the camera's renderer is known.
    std::vector<RenderPass*> early;
    // Plain pointers, filled just before the begin-frame listeners get them; the drawing itself
    // goes by the handles in `bases`.
    std::vector<Camera*> frameCameras;
    std::vector<RenderedCamera> record;
    // Number of slots of `record` filled so far in this frame. Slots of the last frame are
    // overwritten in place, and RenderFrame trims the rest at its end.
    std::size_t recorded = 0;
    std::vector<Ref<Camera>> bases;
    std::vector<RenderPass*> passes;
    long long frames = 0;
    bool walking = false;
    bool requesting = false;
    // The renderers of the frame by layer, gathered only while the render counters are read, and
    // again only when the scenes have changed since.
    bool counting = false;
    // Index is the layer number, 0 to 31, matching the bits of a culling mask: a camera with mask
    // 5 (bits 0 and 2) sums entries 0 and 2.
    std::array<int64_t, 32> renderersByLayer{};
    bool renderersCounted = false;
    uint64_t renderersVersion = 0;

    void EnqueuePass(RenderPass* pass) override {
        if (!pass) return;
        // Stable by event: after every queued pass of the same or an earlier event.
        auto at = std::upper_bound(passes.begin(), passes.end(), pass->renderPassEvent,
                                   [](int event, const RenderPass* p) { return event < p->renderPassEvent; });
        // With events 300 and 500 queued, a new pass at 300 goes between them, behind the 300
        // already there. The list stays sorted, which both the binary search and the drawing order
        // rely on.
        passes.insert(at, pass);
    }
};

Walk& walk() {
    // Constructed on the first call, so listeners can be added from static initialisers of other
    // files whatever their order.
    static Walk w;
    return w;
}

// A camera without additional data counts as a base camera.
bool isOverlay(const AdditionalCameraData* data) {
    return data && data->renderType == CameraRenderType::Overlay;
}

// Draws one camera; a camera that a listener destroys ends its turn there. `record` false: a
// render request, kept out of the walk's record.
void drawCamera(Walk& w, Camera* camera, Camera* base, bool overlay, bool record = true) {
    Ref<Camera> held(camera), heldBase(base);
    auto alive = [&held] { return static_cast<bool>(held); };
    w.early.clear();
    w.beginningCamera = true;
    runGuarded("a begin-camera-rendering listener", [&] { w.begin.InvokeWhile(alive, camera); });
    // Closes the window in which RenderPipeline::EnqueuePass accepts passes.
    w.beginningCamera = false;
    if (!held) return;
    CameraRenderData frame;
    frame.camera = camera;
    frame.additionalData = AdditionalCameraData::Of(camera);
    frame.baseCamera = heldBase ? heldBase.get() : camera;
    frame.overlay = overlay;
    // Taken from the base, so an overlay shares its base's target. For a render request the camera
    // is its own base and its target texture has already been swapped for the destination.
    frame.target = frame.baseCamera->targetTexture();
    PipelineAsset& asset = PipelineAsset::current();
    frame.rendererIndex =
        asset.resolveRendererIndex(frame.additionalData ? frame.additionalData->rendererIndex() : -1);
    frame.renderer = asset.renderer(frame.rendererIndex);
    frame.postProcessing = frame.additionalData && frame.additionalData->renderPostProcessing;
    frame.renderShadows = !frame.additionalData || frame.additionalData->renderShadows;
    // The volumes this camera sees.
    VolumeManager::Update(frame.additionalData ? frame.additionalData->volumeLayerMask : 1);

    // The order of queuing settles ties between equal events: listeners' passes first, then those
    // of the features, then the depth copy and the bloom.
    w.passes.clear();
    if (frame.renderer)
        for (RenderPass* p : w.early) w.EnqueuePass(p);
    w.early.clear();
    if (frame.renderer) {
        // A copy of the handles: a feature may change the list while it adds its passes.
        auto features = frame.renderer->rendererFeatures;
        for (const auto& f : features)
            if (f && f->isActive()) runGuarded("a renderer feature", [&] { f->AddRenderPasses(w, frame); });
    }
    // Static because the queue holds plain pointers and a pass must outlive the camera's drawing;
    // one instance serves all cameras. Queued after the features, since they are what sets
    // requiresDepthTexture.
    static CopyDepthPass copyDepth;
    if (frame.requiresDepthTexture) w.EnqueuePass(&copyDepth);
    static EngineBloomPass bloom;
    if (EngineBloomPass::Wanted(frame)) w.EnqueuePass(&bloom);

    RenderedCamera unrecorded;
    if (record && w.recorded == w.record.size()) w.record.emplace_back();
    // The reference stays valid while the passes run: a nested RenderFrame is refused and a nested
    // request writes to its own `unrecorded`, so the vector cannot grow under it.
    RenderedCamera& r = record ? w.record[w.recorded++] : unrecorded;
    r.camera = held;
    r.name = camera->name();
    r.depth = camera->depth;
    r.overlay = overlay;
    r.baseCamera = Ref<Camera>(frame.baseCamera);
    r.target = Ref<RenderTexture>(frame.target);
    r.rendererIndex = frame.rendererIndex;
    r.postProcessing = frame.postProcessing;
    r.passes.clear();
    SceneFrame scene(frame);
    // Each loop over the passes tests `held` on every turn, because any pass may destroy the
    // camera being drawn.
    for (std::size_t i = 0; i < w.passes.size() && held; ++i) {
        RenderPass* pass = w.passes[i];
        runGuarded("a render pass", [&] { pass->Configure(frame); });
    }
    if (held) scene.Begin();
    // Painters stand in for scene geometry: the picture is there, over the camera's clear, before any
    // pass runs.
    if (held) runGuarded("a painter", [&] { Painter::PaintCamera(*camera, frame.target); });
    for (std::size_t i = 0; i < w.passes.size() && held; ++i) {
        RenderPass* pass = w.passes[i];
        runGuarded("the scene's draws", [&] { scene.DrawUpTo(pass->renderPassEvent); });
        // The scene's draws may also have ended the camera, so it is tested again before the pass
        // is noted and run.
        if (!held) break;
        // Noted before Execute, so a pass that fails halfway is still listed.
        r.passes.push_back(pass->name());
        scene.BindCamera();
        runGuarded("a render pass", [&] { pass->Execute(frame); });
    }
    // 1001 lies beyond every named event, so objects that no pass has brought on yet are drawn
    // here, even when no pass was queued at all.
    if (held) runGuarded("the scene's draws", [&] { scene.DrawUpTo(RenderPassEvent::AfterRendering + 1); });
    for (std::size_t i = 0; i < w.passes.size() && held; ++i) {
        RenderPass* pass = w.passes[i];
        runGuarded("a render pass", [&] { pass->FrameCleanup(frame); });
    }
    if (w.counting && record) {
        int64_t drawn = 0;
        for (std::size_t layer = 0; layer < w.renderersByLayer.size(); ++layer)
            if ((camera->cullingMask & (1 << layer)) != 0) drawn += w.renderersByLayer[layer];
        RenderStats::addCamera(drawn, static_cast<int64_t>(w.passes.size()));
    }
    w.passes.clear();
    runGuarded("an end-camera-rendering listener", [&] { w.end.InvokeWhile(alive, camera); });
}
}  // namespace

// Builds each preset from hashed lattice values blended bilinearly. The hash depends only on the
// lattice point and the preset, so each run gives the same textures.
std::shared_ptr<PostProcessData> PostProcessData::MakeDefault() {
    auto data = std::make_shared<PostProcessData>();
    constexpr int kSide = 64;
    for (int preset = 0; preset < 10; ++preset) {
        // Value noise on a lattice of `cell` texels that divides the side, so the pattern tiles.
        const int cell = 1 << (preset / 3);  // 1, 1, 1, 2, 2, 2, 4, 4, 4, 8
        // Lattice points per side: 64 for cell 1, 8 for cell 8.
        const int lattice = kSide / cell;
        auto hash = [preset](int x, int y) {
            // Unsigned arithmetic, so the products wrap around by definition. The low 16 bits
            // divided by 65535 give a value from 0 to 1, both ends included.
            uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                         static_cast<uint32_t>(preset) * 2246822519u;
            h = (h ^ (h >> 13)) * 1274126177u;
            return static_cast<float>((h ^ (h >> 16)) & 0xffffu) / 65535.0f;
        };
        DecodedImage img;
        img.width = img.height = kSide;
        img.rgba.resize(kSide * kSide * 4);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const int cx = x / cell, cy = y / cell;
                const float fx = static_cast<float>(x % cell) / cell,
                            fy = static_cast<float>(y % cell) / cell;
                // The modulo joins the right and bottom edges to the left and top. With cell 4
                // (lattice 16), x = 63 gives cx = 15 and fx = 0.75, and its right neighbour is
                // column 16 % 16 = 0.
                const float a = hash(cx % lattice, cy % lattice), b = hash((cx + 1) % lattice, cy % lattice),
                            c = hash(cx % lattice, (cy + 1) % lattice),
                            d = hash((cx + 1) % lattice, (cy + 1) % lattice);
                // Blends along x on the upper and lower lattice rows, then along y between them.
                // With cell 1 both fractions are 0 and the result is `a`, plain noise per texel.
                const float v = (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
                // Rounds to nearest: 1.0 becomes 255.5 and is cut to 255, so the cast cannot
                // overflow.
                const auto g = static_cast<uint8_t>(v * 255.0f + 0.5f);
                uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * kSide + x) * 4];
                p[0] = p[1] = p[2] = g;
                p[3] = 255;
            }
        auto tex = std::make_shared<Texture2D>("FilmGrain" + std::to_string(preset));
        tex->SetImage(std::move(img));
        tex->wrapMode = TextureWrapMode::Repeat;
        data->filmGrainTex.push_back(std::move(tex));
    }
    return data;
}

// The order of the push_backs fixes the indices that kDefaultRenderer, kPostProcessingRenderer and
// kOutlineRenderer name. The back() line must directly follow the second one, as it means the
// renderer added last.
PipelineAsset::PipelineAsset() {
    renderers_.push_back(std::make_shared<RendererData>("ForwardRenderer", false));
    renderers_.push_back(std::make_shared<RendererData>("PostProcessingRenderer", true));
    renderers_.back()->postProcessData = PostProcessData::MakeDefault();
    renderers_.push_back(std::make_shared<RendererData>("OutlineRenderer", false));
}

namespace {
// Held outside Walk so that RenderPipeline::reset leaves the setups in place for the next asset.
std::vector<std::function<void(PipelineAsset&)>>& assetSetups() {
    static std::vector<std::function<void(PipelineAsset&)>> setups;
    return setups;
}
}  // namespace

PipelineAsset& PipelineAsset::current() {
    Walk& w = walk();
    if (!w.asset) {
        // Plain `new` because the constructor is private and make_unique could not reach it. The
        // asset is stored before the setups run, so a setup that calls current() gets this one and
        // does not start another.
        w.asset.reset(new PipelineAsset());
        for (const auto& setup : assetSetups())
            runGuarded("a pipeline asset setup", [&] { setup(*w.asset); });
    }
    return *w.asset;
}

void PipelineAsset::AddSetup(std::function<void(PipelineAsset&)> setup) {
    if (!setup) return;
    assetSetups().push_back(setup);
    // With no asset yet, nothing runs now; current() applies the stored setup when it makes one.
    if (Walk& w = walk(); w.asset) runGuarded("a pipeline asset setup", [&] { setup(*w.asset); });
}

int PipelineAsset::resolveRendererIndex(int index) const {
    // With three renderers, 2 stays 2, while 3 and -1 both give the default.
    return index >= 0 && index < static_cast<int>(renderers_.size()) ? index : defaultRenderer_;
}

RendererData* PipelineAsset::renderer(int index) const {
    const int i = resolveRendererIndex(index);
    // Checked again because the default index itself is not tested by resolveRendererIndex; with
    // an empty list this yields null, which drawCamera copes with.
    return i >= 0 && i < static_cast<int>(renderers_.size()) ? renderers_[static_cast<std::size_t>(i)].get()
                                                             : nullptr;
}

void RenderPipeline::RenderFrame() {
    Walk& w = walk();
    // The record, the bases and the pass queue are shared, so a walk within the walk would
    // overwrite those in use.
    if (w.walking) {
        Debug::LogError("RenderPipeline: a camera walk was asked for inside the walk; ignored");
        return;
    }
    w.walking = true;
    w.recorded = 0;
    // Read once, so that beginFrame, addCamera and endFrame agree for the whole frame even if
    // counting is switched meanwhile.
    w.counting = RenderStats::counting();
    if (w.counting) {
        RenderStats::beginFrame();
        // The renderers of objects active in a loaded scene (templates belong to none), counted once
        // per layer so that each camera sums the layers of its mask.
        const uint64_t version = detail::sceneVersion();
        if (!w.renderersCounted || w.renderersVersion != version) {
            w.renderersByLayer.fill(0);
            Component::forEachLoaded(ComponentType::of<Renderer>(), [&](Component* r) {
                const GameObject* go = r->gameObject();
                if (go && go->activeInHierarchy() && go->scene()) ++w.renderersByLayer[go->layer() & 31];
            });
            w.renderersCounted = true;
            w.renderersVersion = version;
        }
    }
    w.bases.clear();
    for (Camera* c : Camera::allCameras())
        if (c->isActiveAndEnabled() && !isOverlay(AdditionalCameraData::Of(c))) w.bases.emplace_back(c);
    // Ascending depth; equal depths keep the order the cameras were enabled in. An insertion sort:
    // a scene has a few cameras, and the walk allocates nothing once it has run.
    for (std::size_t i = 1; i < w.bases.size(); ++i)
        for (std::size_t j = i; j > 0 && w.bases[j]->depth < w.bases[j - 1]->depth; --j)
            std::swap(w.bases[j], w.bases[j - 1]);
    w.frameCameras.clear();
    // Lists the cameras as they stand before the listeners run. The drawing loop below tests each
    // one again, so a camera that a listener disables is announced but not drawn.
    for (const Ref<Camera>& base : w.bases) {
        w.frameCameras.push_back(base.get());
        const AdditionalCameraData* data = AdditionalCameraData::Of(base.get());
        const CameraStack* stack = data ? data->cameraStack() : nullptr;
        for (std::size_t i = 0; stack && i < stack->size(); ++i) {
            Camera* overlay = stack->at(i);
            if (overlay && overlay->isActiveAndEnabled() && isOverlay(AdditionalCameraData::Of(overlay)))
                w.frameCameras.push_back(overlay);
        }
    }
    runGuarded("a begin-frame-rendering listener", [&] { w.frameBegin.Invoke(w.frameCameras); });
    // Handles: a listener may destroy cameras further down the walk.
    for (const Ref<Camera>& base : w.bases) {
        Camera* camera = base.get();
        if (!camera || !camera->isActiveAndEnabled()) continue;
        drawCamera(w, camera, camera, false);
        // Index by index: listeners and passes may change the stack while it is walked.
        for (std::size_t i = 0;; ++i) {
            // Looked up afresh on each turn: if drawing destroyed the base, the stack comes out
            // null and its remaining overlays are dropped.
            Camera* b = base.get();
            AdditionalCameraData* data = b ? AdditionalCameraData::Of(b) : nullptr;
            const CameraStack* stack = data ? data->cameraStack() : nullptr;
            if (!stack || i >= stack->size()) break;
            Camera* overlay = stack->at(i);
            if (!overlay || !overlay->isActiveAndEnabled() || !isOverlay(AdditionalCameraData::Of(overlay)))
                continue;
            drawCamera(w, overlay, b, true);
        }
    }
    // Drops slots left from a longer frame: after five cameras last time and three now, the last
    // two go.
    w.record.resize(w.recorded);
    if (w.counting) RenderStats::endFrame();
    ++w.frames;
    // Cleared before the end-frame listeners, who find the record trimmed and the frame counted.
    w.walking = false;
    runGuarded("an end-frame-rendering listener", [&] { w.frameEnd.Invoke(); });
}

const std::vector<RenderedCamera>& RenderPipeline::lastFrame() {
    return walk().record;
}

long long RenderPipeline::framesRendered() {
    return walk().frames;
}

bool RenderPipeline::SubmitRenderRequest(Camera* camera, const SingleCameraRequest& request) {
    Walk& w = walk();
    if (isNull(camera)) {
        Debug::LogError("RenderPipeline.SubmitRenderRequest: the camera is none or destroyed");
        return false;
    }
    RenderTexture* destination = request.destination;
    if (isNull(destination) || !destination->IsCreated()) {
        Debug::LogError(
            "RenderPipeline.SubmitRenderRequest: the destination is not a created render texture");
        return false;
    }
    // One request at a time, but a request during the walk is allowed; that is why this flag is
    // separate from `walking`.
    if (w.requesting) {
        Debug::LogError("RenderPipeline.SubmitRenderRequest: asked for while another request draws; ignored");
        return false;
    }
    // A request from inside the walk (a begin-camera listener, say) must leave the walk's camera
    // as it was: its queued passes and its early passes are put aside while the request draws.
    struct Aside {
        Walk& w;
        std::vector<RenderPass*> passes, early;
        bool beginning;
        explicit Aside(Walk& walk)
            : w(walk),
              passes(std::move(walk.passes)),
              early(std::move(walk.early)),
              beginning(walk.beginningCamera) {
            w.passes.clear();
            w.early.clear();
            w.requesting = true;
        }
        // Runs on every way out of the function. Without the restored `beginningCamera`, which
        // drawCamera leaves false, later begin-camera listeners of the interrupted camera could no
        // longer queue passes.
        ~Aside() {
            w.passes = std::move(passes);
            w.early = std::move(early);
            w.beginningCamera = beginning;
            w.requesting = false;
        }
    } aside(w);
    // The camera sees through the destination while it draws (its viewport and aspect).
    Ref<Camera> held(camera);
    // A handle, because the old target may be destroyed while the request draws.
    Ref<RenderTexture> previous(camera->targetTexture());
    camera->setTargetTexture(destination);
    drawCamera(w, camera, camera, false, false);
    if (held) held->setTargetTexture(previous.get());
    // True says that the camera outlived the drawing, not that each pass succeeded: guarded
    // failures are only logged.
    return static_cast<bool>(held);
}

Event<const std::vector<Camera*>&>& RenderPipeline::beginFrameRendering() {
    return walk().frameBegin;
}

bool RenderPipeline::EnqueuePass(RenderPass* pass) {
    Walk& w = walk();
    if (!w.beginningCamera || !pass) return false;
    w.early.push_back(pass);
    return true;
}

Event<Camera*>& RenderPipeline::beginCameraRendering() {
    return walk().begin;
}

Event<Camera*>& RenderPipeline::endCameraRendering() {
    return walk().end;
}

Event<>& RenderPipeline::endFrameRendering() {
    return walk().frameEnd;
}

// Ends the life of the asset, so references taken from PipelineAsset::current() must not be used
// past this call.
void RenderPipeline::reset() {
    Walk& w = walk();
    w.asset.reset();
    w.frameBegin.Clear();
    w.begin.Clear();
    w.end.Clear();
    w.frameEnd.Clear();
    w.record.clear();
    RenderStats::clearLastFrame();
    w.renderersCounted = false;
    w.recorded = 0;
    w.bases.clear();
    w.passes.clear();
    w.frames = 0;
}

float PipelineAsset::renderScale() const {
    return QualitySettings::renderScale();
}

void PipelineAsset::setRenderScale(float scale) {
    QualitySettings::setRenderScale(scale);
}

// The returned pointer holds only until a call that finds a new screen size, which replaces the
// texture, so ask again rather than keep it.
RenderTexture* RenderPipeline::screenTarget() {
    static std::unique_ptr<RenderTexture> owned;
    const int w = Screen::width(), h = Screen::height();
    if (!owned || owned->width != w || owned->height != h) {
        owned = std::make_unique<RenderTexture>(w, h, 0);
        owned->setName("Screen");
        if (!owned->Create()) {
            // Forgets the failed texture, so the next call tries again instead of returning one
            // that was not created.
            owned.reset();
            return nullptr;
        }
    }
    return owned.get();
}

}  // namespace engine
