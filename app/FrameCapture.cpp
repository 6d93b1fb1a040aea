#include "app/FrameCapture.h"

#include <cstdio>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/EngineBloom.h"
#include "engine/render/FrameCaptureRequest.h"
#include "engine/render/Painter.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SceneFrame.h"
#include "engine/render/Texture2D.h"
#include "render/cameras/MainCamera.h"
#include "render/features/VolumetricLight.h"
#include "render/postprocessing/CustomPostProcess.h"
#include "utility/systems/AtomicFile.h"

namespace fishclient {

struct FrameCapture::State {
    std::string folder;
    long long every = 0;
    bool requests = false;
    bool failed = false;
    // The frame a scene asked for at the end of the one before, and what it named.
    long long requestedFrame = -1;
    std::string requestedLabel;
    // The picture before post-processing of the frame being captured.
    std::vector<uint8_t> before;
    int width = 0, height = 0;
    long long frame = -1;

    bool capturing(long long frame) const {
        return !failed && ((every > 0 && frame % every == 0) || frame == requestedFrame);
    }
    bool capturing() const { return capturing(engine::Time::frameCount()); }

    // The camera's colour as it is now; null for a camera that is not the main camera this frame.
    engine::RenderTexture* target(const engine::CameraRenderData& camera) const {
        if (!capturing() || camera.overlay || !camera.camera || camera.camera != MainCamera::main())
            return nullptr;
        return camera.target ? camera.target : engine::RenderPipeline::screenTarget();
    }

    // At the frame's first camera: pictures on for a captured frame, off otherwise.
    long long pictureFrame = -1;
    bool pictures = true;
    int listener = 0, endListener = 0;
    void beginFrame() {
        if (pictureFrame == engine::Time::frameCount()) return;
        pictureFrame = engine::Time::frameCount();
        const bool on = capturing();
        for (engine::Component* c :
             engine::GameObject::FindObjectsOfType(engine::ComponentType::of<engine::Painter>(), true))
            static_cast<engine::Painter*>(c)->enabled = on;
        for (QKPostProcessing::CustomPostProcessFeature* f :
             QKPostProcessing::CustomPostProcessFeature::RendererFeatures())
            f->SetActive(on);
        engine::EngineBloomPass::enabled = on;
        VolumetricLightFeature::enabled = on;
        engine::SceneFrame::drawScreenCameras = on;
        pictures = on;
    }

    // At the frame's end: a capture asked for during this frame's update is the next frame's, so
    // that its offscreen pictures are drawn in its update too (the floor's reflection), which
    // happens only for a captured frame, since the screen is drawn in no other.
    void endFrame() {
        const long long next = engine::Time::frameCount() + 1;
        if (std::string label; engine::FrameCaptureRequest::Take(label) && requests) {
            requestedFrame = next;
            requestedLabel = std::move(label);
        }
        engine::SceneFrame::drawScreenCameras = capturing(next);
    }

    bool write(const std::string& path, int w, int h, std::span<const uint8_t> rgba) {
        std::vector<uint8_t> png;
        std::string error;
        if (!engine::Texture2D::EncodePNG(w, h, rgba, png, error)) return fail(path + ": " + error);
        try {
            RAZoro::Orbit::Tools::Systems::WriteFileAtomically(
                path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
        } catch (const std::exception& e) {
            return fail(e.what());
        }
        return true;
    }
    bool fail(const std::string& why) {
        failed = true;
        engine::Debug::LogError("fishclient: frames cannot be written to " + folder + " (" + why +
                                "); capturing stops");
        return false;
    }
};

namespace {
struct CapturePass final : engine::RenderPass {
    CapturePass(std::shared_ptr<FrameCapture::State> state, bool after)
        : RenderPass(after ? "CaptureAfterPostProcessing" : "CaptureBeforePostProcessing",
                     after ? engine::RenderPassEvent::AfterRenderingPostProcessing
                           : engine::RenderPassEvent::AfterRenderingTransparents),
          state(std::move(state)),
          after(after) {}
    std::shared_ptr<FrameCapture::State> state;
    bool after;

    void Execute(engine::CameraRenderData& camera) override {
        FrameCapture::State& s = *state;
        engine::RenderTexture* rt = s.target(camera);
        if (!rt || !rt->IsCreated()) return;
        const std::vector<uint8_t>& rgba = rt->colorBuffer();
        if (!after) {
            s.before = rgba;
            s.width = rt->width, s.height = rt->height;
            s.frame = engine::Time::frameCount();
            return;
        }
        if (s.frame != engine::Time::frameCount() || s.width != rt->width || s.height != rt->height) return;
        std::error_code ec;
        std::filesystem::create_directories(s.folder, ec);
        if (ec) {
            s.fail(ec.message());
            return;
        }
        char name[32];
        std::snprintf(name, sizeof name, "%06lld", s.frame);
        const std::string base = std::string("frames/") + name;
        const std::string dir = s.folder + "/" + name;
        if (!s.write(dir + "-before.png", s.width, s.height, s.before) ||
            !s.write(dir + "-after.png", rt->width, rt->height, rgba))
            return;
        std::string line = "fishclient: frame " + std::to_string(s.frame) + " captured: " + base +
                           "-before.png, " + base + "-after.png";
        if (s.frame == s.requestedFrame) line += " (" + s.requestedLabel + ")";
        engine::Debug::Log(line);
    }
};

struct CaptureFeature final : engine::RendererFeature {
    explicit CaptureFeature(const std::shared_ptr<FrameCapture::State>& state)
        : RendererFeature("FrameCapture"), before(state, false), after(state, true) {}
    CapturePass before, after;
    void AddRenderPasses(engine::RenderPassQueue& queue, engine::CameraRenderData& camera) override {
        if (!before.state->target(camera)) return;
        queue.EnqueuePass(&before);
        queue.EnqueuePass(&after);
    }
};
}  // namespace

FrameCapture::FrameCapture(std::string folder, long long every, bool requests)
    : state_(std::make_shared<State>()) {
    state_->folder = std::move(folder);
    state_->every = every;
    state_->requests = requests;
    state_->listener = engine::RenderPipeline::beginCameraRendering().Add(
        [s = std::weak_ptr<State>(state_)](engine::Camera*) {
            if (auto state = s.lock()) state->beginFrame();
        });
    state_->endListener =
        engine::RenderPipeline::endFrameRendering().Add([s = std::weak_ptr<State>(state_)]() {
            if (auto state = s.lock()) state->endFrame();
        });
    state_->endFrame();
    for (const auto& renderer : engine::PipelineAsset::current().rendererDataList())
        if (renderer) renderer->rendererFeatures.push_back(std::make_shared<CaptureFeature>(state_));
}

FrameCapture::~FrameCapture() {
    engine::RenderPipeline::beginCameraRendering().Remove(state_->listener);
    engine::RenderPipeline::endFrameRendering().Remove(state_->endListener);
    engine::EngineBloomPass::enabled = true;
    VolumetricLightFeature::enabled = true;
    engine::SceneFrame::drawScreenCameras = true;
    for (const auto& renderer : engine::PipelineAsset::current().rendererDataList())
        if (renderer)
            std::erase_if(renderer->rendererFeatures, [this](const auto& f) {
                auto* c = dynamic_cast<CaptureFeature*>(f.get());
                return c && c->before.state == state_;
            });
}

}  // namespace fishclient
