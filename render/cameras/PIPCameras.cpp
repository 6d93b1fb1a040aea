/*
 * Renders a staged object tree into one pooled render texture, or strips the tree of its visuals
 * while its director plays on. StartPIP gives the texture to the view camera and the overlay
 * cameras, then rebuilds the view's stack in depth order; LoadAdditionalObject puts the cameras of
 * further roots through the same preparation and, once the picture is active, into the same stack.
 * StartHiddenPlay silences the director's graph at once, or from its played event when there is no
 * valid graph yet. The two camera components hook the pipeline's begin and end events, so that
 * objects sit on the picture's layer only while their own camera draws.
 */
#include "render/cameras/PIPCameras.h"

#include <algorithm>

#include "client/core/helpers/GameObjectExtention.h"
#include "client/core/helpers/Utility.h"
#include "client/core/log/DIDid.h"
#include "engine/anim/Skeleton.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/AdditionalCameraData.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderPipeline.h"
#include "engine/render/RenderTexturePool.h"
#include "engine/timeline/Director.h"
#include "render/cameras/MainCamera.h"
#include "render/features/AdditionalMaterials.h"
#include "render/features/OutlineEffect.h"
#include "render/features/SceneHelpers.h"

ENGINE_REGISTER_COMPONENT(PIPCameraManager);
ENGINE_REGISTER_COMPONENT(PIPMainCamera);
ENGINE_REGISTER_COMPONENT(PIPOverlayCamera);

using engine::Camera;
using engine::GameObject;
using ROZazuvi::GameObjectExtention;

namespace {
// `type` tells LoadAdditionalObject what to search a root for, and `lower` is what lowerFxLevel
// runs on each effect. Either may be empty, which switches off only its own half.
struct FxLowering {
    const engine::ComponentType* type = nullptr;
    std::function<void(engine::Component*)> lower;
};
// Function-local, so the registration exists at first use whatever the order of static
// initialisation.
FxLowering& fxLowering() {
    static FxLowering f;
    return f;
}

// Adds the render data when the camera has none, so callers write to the result without a check.
// The camera itself must not be null.
engine::AdditionalCameraData* dataOf(Camera* c) {
    auto* d = engine::AdditionalCameraData::Of(c);
    return d ? d : c->gameObject()->AddComponent<engine::AdditionalCameraData>();
}

// The sort is stable: cameras of equal depth keep their list order, so depths 5, 3, 5 become 3, 5,
// 5 with the former first camera still ahead of the former third.
void sortByDepth(std::vector<engine::Ref<Camera>>& cameras) {
    std::stable_sort(
        cameras.begin(), cameras.end(),
        [](const engine::Ref<Camera>& a, const engine::Ref<Camera>& b) { return a->depth < b->depth; });
}

// Removes at most one component of the kind, and at once, so it is gone before the caller goes on
// to set up the camera.
template <class T>
void destroyFirst(GameObject* go) {
    if (auto* c = go->GetComponent<T>()) engine::Object::DestroyImmediate(c);
}
}  // namespace

// --- manager

// A copy starts inactive with no texture and no joined roots.
PIPCameraManager::PIPCameraManager(const PIPCameraManager& other)
    : Behaviour(other),
      PIPCamera(other.PIPCamera),
      OverlayCameras(other.OverlayCameras),
      PostProcessEffects(other.PostProcessEffects),
      FxLevels(other.FxLevels),
      ExcludeInPIP(other.ExcludeInPIP),
      PIPBackgroundRenderer(other.PIPBackgroundRenderer) {}

// One registration serves the whole process, and a later call replaces the earlier one. Roots
// loaded before the call have already been searched without it.
void PIPCameraManager::SetFxLevelLowering(const engine::ComponentType* type,
                                          std::function<void(engine::Component*)> lower) {
    fxLowering() = {type, std::move(lower)};
}

void PIPCameraManager::lowerFxLevel(engine::Component* fx) {
    if (fx && fxLowering().lower) fxLowering().lower(fx);
}

// The view's object stays inactive until StartPIP has a texture for it.
void PIPCameraManager::awake() {
    if (PIPCamera) PIPCamera->gameObject()->SetActive(false);
}

// Hands over whatever `_renderTexture` holds at the time. Before the first StartPIP that is null,
// which does no lasting harm because StartPIP runs this again for each overlay camera after
// storing its texture.
void PIPCameraManager::prepareOverlay(Camera* camera) {
    engine::AdditionalCameraData* data = dataOf(camera);
    data->renderShadows = false;
    data->renderPostProcessing = false;
    data->renderType = engine::CameraRenderType::Overlay;
    camera->setTargetTexture(_renderTexture.get());
    // Detaches the camera from the texture if its object is destroyed before the manager is.
    camera->gameObject()->AddComponent<RenderTextureCleaner>();
}

// Refills the view's stack from `OverlayCameras` in list order, so callers sort the list first.
// Clearing beforehand keeps a repeated call from stacking a camera twice.
void PIPCameraManager::replaceStack() {
    Camera* view = PIPCamera ? PIPCamera->selfCamera() : nullptr;
    // `selfCamera()` is empty until the view component's start has run, which may not have
    // happened for an object activated a moment ago; the camera is then taken from the object
    // itself.
    if (!view && PIPCamera) view = PIPCamera->gameObject()->GetComponent<Camera>();
    if (!view) return;
    engine::CameraStack* stack = dataOf(view)->cameraStack();
    if (!stack) return;
    stack->Clear();
    for (const auto& c : OverlayCameras)
        if (c) stack->Add(c.get());
}

// Every way to fail comes before `isPIPActive` is set, so a null return leaves the tree, the stack
// and any earlier texture as they were. After that point the changes are permanent: excluded
// objects and components are destroyed, not disabled.
engine::RenderTexture* PIPCameraManager::StartPIP(int width, int height, engine::Texture* background) {
    if (!PIPCamera) {
        ROZazuvi::DIDid::Error("PIPCamera is not assigned.");
        return nullptr;
    }
    // Both ends of the range are allowed: 1 x 1 passes, 0 x 720 does not.
    if (width < 1 || height < 1 || width > engine::RenderTexture::kMaxSize ||
        height > engine::RenderTexture::kMaxSize) {
        ROZazuvi::DIDid::Error("PIPCameraManager.StartPIP: " + std::to_string(width) + " x " +
                               std::to_string(height) + " is outside 1 .. " +
                               std::to_string(engine::RenderTexture::kMaxSize));
        return nullptr;
    }
    engine::RenderTextureDescriptor d(width, height, engine::RenderTextureFormat::Default, 24);
    d.sRGB = true;
    d.useMipMap = false;
    d.autoGenerateMips = false;
    if (ROZazuvi::Utility::RenderQualityLevel() == ROZazuvi::ERenderQualityLevel::High)
        d.colorFormat = engine::RenderTextureFormat::RGB111110Float;
    engine::RenderTexture* rt = engine::RenderTexturePool::Get(d);
    if (!rt) return nullptr;
    // Nothing sets this back to false, so roots loaded from here on join the running picture
    // directly.
    isPIPActive = true;
    for (const auto& go : ExcludeInPIP)
        if (go) engine::Object::DestroyImmediate(go.get());
    if (background && PIPBackgroundRenderer)
        if (engine::Material* m = PIPBackgroundRenderer->material()) m->SetTexture("_MainTex", background);
    if (auto* director = gameObject()->GetComponent<engine::PlayableDirector>())
        if (auto timeline = std::dynamic_pointer_cast<engine::TimelineAsset>(director->playableAsset()))
            for (engine::TrackAsset* track : timeline->GetOutputTracks()) {
                // `rfind` with position 0 is a starts-with test. A track named "[!PIP] Fade" is
                // muted, "[PIP] Fade" is unmuted, and a track with neither prefix keeps its
                // setting.
                if (track->name.rfind("[!PIP]", 0) == 0)
                    track->muted = true;
                else if (track->name.rfind("[PIP]", 0) == 0)
                    track->muted = false;
            }
    // Covers effects from roots loaded before the start as well, since those were only collected
    // then.
    for (const auto& fx : FxLevels) lowerFxLevel(fx.get());
    // A second start hands the earlier texture back once the cameras use the new one.
    engine::Ref<engine::RenderTexture> previous = _renderTexture;
    // Must be stored before the overlay loop, because prepareOverlay reads the member and not
    // `rt`.
    _renderTexture = engine::Ref<engine::RenderTexture>(rt);
    GameObject* viewObject = PIPCamera->gameObject();
    viewObject->SetActive(true);
    if (auto* view = viewObject->GetComponent<Camera>()) {
        view->setTargetTexture(rt);
        view->setEnabled(true);
        viewObject->AddComponent<RenderTextureCleaner>();
    }
    sortByDepth(OverlayCameras);
    for (const auto& c : OverlayCameras) {
        if (!c) continue;
        GameObject* go = c->gameObject();
        // A camera waiting in the main-camera chain is disabled. Once its component is gone
        // nothing would hand it the main role, so it is enabled here by hand.
        if (auto* insert = go->GetComponent<InsertOverlayCameras>()) {
            engine::Object::DestroyImmediate(insert);
            c->setEnabled(true);
        }
        // Left in place, this component could still insert the camera into the stack of some other
        // base camera, for instance when its delay runs out.
        GameObjectExtention::RemoveComponents(go, engine::ComponentType::of<InsertToBaseCamera>());
        GameObjectExtention::RemoveComponents(go, engine::ComponentType::of<EnableCameraPostProcessing>());
        GameObjectExtention::RemoveComponents(go, engine::ComponentType::of<OutlineEffect>());
        prepareOverlay(c.get());
    }
    for (const auto& fx : PostProcessEffects)
        if (fx) engine::Object::DestroyImmediate(fx.get());
    replaceStack();
    // The comparison keeps the texture just handed to the cameras from going back to the pool,
    // should the pool have returned the same one.
    if (previous && previous.get() != rt) engine::RenderTexturePool::Release(previous.get());
    return rt;
}

// Joins another object tree to the picture, before or after StartPIP. A null root or one already
// joined is ignored. Inactive children are searched too.
void PIPCameraManager::LoadAdditionalObject(GameObject* root) {
    if (!root) return;
    for (const auto& r : _AdditionalObjects)
        if (r.get() == root) return;
    std::vector<engine::Component*> found;
    if (fxLowering().type) found = root->GetComponentsInChildren(*fxLowering().type, true);
    for (engine::Component* fx : found) FxLevels.emplace_back(fx);
    int added = 0;
    for (Camera* c : root->GetComponentsInChildren<Camera>(true)) {
        // A camera already listed is neither prepared again nor added twice, which would also put
        // it into the stack twice.
        if (std::any_of(OverlayCameras.begin(), OverlayCameras.end(),
                        [c](const auto& o) { return o.get() == c; }))
            continue;
        OverlayCameras.emplace_back(c);
        GameObject* go = c->gameObject();
        destroyFirst<InsertOverlayCameras>(go);
        destroyFirst<InsertToBaseCamera>(go);
        destroyFirst<EnableCameraPostProcessing>(go);
        prepareOverlay(c);
        ++added;
    }
    // Empty entries must go before the sort, which reads each camera's depth. Walking backwards
    // keeps the indexes still to be visited valid: in A, empty, B, erasing index 1 moves only B,
    // which has been checked.
    for (std::size_t i = OverlayCameras.size(); i-- > 0;)
        if (!OverlayCameras[i]) OverlayCameras.erase(OverlayCameras.begin() + static_cast<std::ptrdiff_t>(i));
    sortByDepth(OverlayCameras);
    // Before the start there is nothing to do here, since StartPIP lowers the whole effect list
    // and builds the stack itself.
    if (isPIPActive) {
        for (engine::Component* fx : found) lowerFxLevel(fx);
        replaceStack();
    }
    // A remembered root belongs to the manager and is destroyed with it. A root that brought
    // neither an effect nor a new camera is not remembered, so it outlives the manager and may be
    // offered again.
    if (!found.empty() || added > 0) _AdditionalObjects.emplace_back(root);
}

// --- hidden playback

bool PIPCameraManager::ShouldKeepTrackInHiddenPlayback(const engine::TrackAsset* track) {
    return engine::TrackKind::Is(track, "RAZoro.Timeline.ActionTrack") ||
           engine::TrackKind::Is(track, "RAZoro.Timeline.EventTrack");
}

// Works on the director's current graph and not on its timeline asset. True means the graph was
// valid and has been gone through, even if it had no outputs to silence.
bool PIPCameraManager::TryApplyHiddenPlayback(engine::PlayableDirector* director) {
    if (!director) return false;
    engine::PlayableGraph graph = director->playableGraph();
    if (!graph.IsValid()) return false;
    for (int i = 0, n = graph.GetOutputCount(); i < n; ++i) {
        engine::PlayableGraphOutput output = graph.GetOutput(i);
        auto* track = dynamic_cast<const engine::TrackAsset*>(output.GetReferenceObject());
        if (ShouldKeepTrackInHiddenPlayback(track)) continue;
        const int port = output.GetSourceOutputPort();
        engine::Playable source = output.GetSourcePlayable();
        // The port is the input of the source playable that feeds this output. It is checked
        // against the input count because an output may have no valid source or port.
        if (port >= 0 && source.IsValid() && port < source.GetInputCount()) {
            source.SetInputWeight(port, 0.0f);
            source.DisconnectInput(port);
        }
        // Done even when nothing was disconnected, so an output without a usable source falls
        // silent too.
        output.SetWeight(0.0f);
    }
    return true;
}

// Null when nothing is pending and also when the awaited director has been destroyed, because the
// reference then reads as empty.
engine::PlayableDirector* PIPCameraManager::pendingHiddenPlaybackDirector() const {
    return dynamic_cast<engine::PlayableDirector*>(_pendingHiddenPlaybackDirector.get());
}

// Asking again for the director already awaited keeps its registration; asking for another one
// drops the first.
void PIPCameraManager::WaitForHiddenPlaybackGraph(engine::PlayableDirector* director) {
    if (!director || director == pendingHiddenPlaybackDirector()) return;
    CancelPendingHiddenPlayback();
    // The handler is built once and reused for each director awaited later.
    if (!_directorPlayedHandler) {
        // Through a handle: the director may outlive this manager.
        engine::Ref<PIPCameraManager> self(this);
        _directorPlayedHandler = [self](engine::PlayableDirector* d) {
            if (self) self->OnPlayableDirectorPlayed(d);
        };
    }
    _pendingHiddenPlaybackDirector = engine::Ref<engine::Object>(director);
    pendingHandlerId_ = director->addPlayed(_directorPlayedHandler);
}

// May be called at any time, with or without something pending. The id and the director are reset
// together, so -1 goes with an empty reference.
void PIPCameraManager::CancelPendingHiddenPlayback() {
    if (engine::PlayableDirector* d = pendingHiddenPlaybackDirector(); d && pendingHandlerId_ >= 0)
        d->removeHandler(pendingHandlerId_);
    pendingHandlerId_ = -1;
    _pendingHiddenPlaybackDirector = {};
}

// The registration ends before the attempt, so success leaves nothing pending. If the graph is
// still not valid, the same director is registered afresh, which works only because the pending
// reference was cleared first.
void PIPCameraManager::OnPlayableDirectorPlayed(engine::PlayableDirector* director) {
    if (!director || director != pendingHiddenPlaybackDirector()) return;
    CancelPendingHiddenPlayback();
    if (!TryApplyHiddenPlayback(director)) WaitForHiddenPlaybackGraph(director);
}

// The graph is handled first, then the visuals go in order: camera objects, particle systems, mesh
// renderers, skinned renderers. There is no way back from this call.
void PIPCameraManager::StartHiddenPlay() {
    if (auto* director = gameObject()->GetComponent<engine::PlayableDirector>()) {
        if (TryApplyHiddenPlayback(director))
            CancelPendingHiddenPlayback();
        else
            WaitForHiddenPlaybackGraph(director);
    }
    // Takes the whole object of each overlay camera with its children, so renderers beneath it are
    // already gone when the lists below are gathered.
    for (const auto& c : OverlayCameras)
        if (c) engine::Object::DestroyImmediate(c->gameObject());
    OverlayCameras.clear();
    GameObject* go = gameObject();
    auto particles = go->GetComponentsInChildren<engine::ParticleSystem>(true);
    auto meshes = go->GetComponentsInChildren<engine::MeshRenderer>(true);
    auto skinned = go->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true);
    // Held through references because destroying one component may take others with it; an entry
    // lost that way reads as empty and is skipped.
    std::vector<engine::Ref<engine::Component>> held;
    for (auto* p : particles) held.emplace_back(p);
    for (auto& p : held)
        if (p) engine::Object::DestroyImmediate(p.get());
    held.clear();
    for (auto* m : meshes) held.emplace_back(m);
    for (auto& m : held) {
        if (!m) continue;
        // A 2D skeleton drives its mesh renderer: it goes first.
        std::vector<engine::Ref<engine::Component>> skeletons;
        for (auto* k : m->gameObject()->GetComponents<engine::SkeletonAnimation>()) skeletons.emplace_back(k);
        for (auto& k : skeletons)
            if (k) engine::Object::DestroyImmediate(k.get());
        // Checked again, since removing the skeletons may have removed the renderer too.
        if (m) engine::Object::DestroyImmediate(m.get());
    }
    held.clear();
    for (auto* s : skinned) held.emplace_back(s);
    for (auto& s : held) {
        if (!s) continue;
        if (auto* extra = s->gameObject()->GetComponent<engine::AdditionalMaterials>())
            engine::Object::DestroyImmediate(extra);
        engine::Object::DestroyImmediate(s.get());
    }
}

// Overlay cameras let go of the texture before it returns to the pool, where it may be handed to
// another user. The pending played handler is removed first.
void PIPCameraManager::onDestroy() {
    CancelPendingHiddenPlayback();
    for (const auto& c : OverlayCameras)
        if (c) c->setTargetTexture(nullptr);
    if (_renderTexture) engine::RenderTexturePool::Release(_renderTexture.get());
    _renderTexture = {};
    for (const auto& r : _AdditionalObjects)
        if (r) engine::Object::DestroyImmediate(r.get());
    _AdditionalObjects.clear();
}

// --- view camera

void PIPMainCamera::start() {
    // Without a camera on the object, start ends here and no handlers are registered.
    selfCamera_ = engine::Ref<Camera>(gameObject()->GetComponent<Camera>());
    if (!selfCamera_) return;
    dataOf(selfCamera_.get())->renderShadows = false;
    if (renderers.empty()) return;
    // Layer 7 gives the mask 128, so the camera sees only what the begin handler moves there. With
    // an empty renderer list this line is not reached and the camera keeps its own mask.
    selfCamera_->cullingMask = 1 << PIPCameraManager::kPIPLayer;
    beginHandle_ = engine::RenderPipeline::beginCameraRendering().Add([this](Camera* c) {
        // The event is raised for other cameras too; reacting to them would move the objects out
        // of their view.
        if (c != selfCamera_.get()) return;
        saved_.clear();
        for (const auto& r : renderers)
            if (r) {
                // The layer is noted before it is overwritten on the next line.
                saved_.emplace_back(engine::Ref<GameObject>(r->gameObject()), r->gameObject()->layer());
                r->gameObject()->setLayer(PIPCameraManager::kPIPLayer);
            }
    });
    endHandle_ = engine::RenderPipeline::endCameraRendering().Add([this](Camera* c) {
        if (c != selfCamera_.get()) return;
        // Each object goes back to the layer it had.
        for (const auto& [go, layer] : saved_)
            if (go) go->setLayer(layer);
        saved_.clear();
    });
}

// The handlers capture a raw `this`, so they must not outlive the component. A handle of -1 means
// that handler was never registered.
PIPMainCamera::~PIPMainCamera() {
    if (beginHandle_ >= 0) engine::RenderPipeline::beginCameraRendering().Remove(beginHandle_);
    if (endHandle_ >= 0) engine::RenderPipeline::endCameraRendering().Remove(endHandle_);
}

// --- interface overlay camera

void PIPOverlayCamera::start() {
    selfCamera_ = engine::Ref<Camera>(gameObject()->GetComponent<Camera>());
    if (!selfCamera_) return;
    // Wraps any integer into 0 .. 31 so that the shift is valid: 39 becomes 7, and -1 becomes 31,
    // because % keeps the sign and the added 32 corrects it.
    const int layer = ((cullingLayer % 32) + 32) % 32;
    selfCamera_->cullingMask = 1 << layer;
    auto setRoots = [this](int to) {
        for (const auto& root : uiRoots)
            if (root) GameObjectExtention::SetLayer(root.get(), to);
    };
    beginHandle_ = engine::RenderPipeline::beginCameraRendering().Add([this, setRoots, layer](Camera* c) {
        if (c == selfCamera_.get()) setRoots(layer);
    });
    endHandle_ = engine::RenderPipeline::endCameraRendering().Add([this, setRoots](Camera* c) {
        // The roots go to layer 0, whatever layer they had before; unlike the view camera, this
        // one saves no layers.
        if (c == selfCamera_.get()) setRoots(0);
    });
    engine::Transform* t = transform();
    if (PositionType == PosType::WorldSpace) {
        // Uses the local position's numbers as a world position. Under an unrotated, unscaled
        // parent at (10, 0, 0), a local (1, 2, 3) ends up at world (1, 2, 3) and not at (11, 2,
        // 3).
        t->setPosition(t->localPosition());
    } else if (PositionType == PosType::UICamera) {
        if (GameObject* ui = GameObject::Find("UICamera"))
            if (auto* uc = ui->GetComponent<Camera>()) {
                // Pose and lens are copied once, at start; later changes to the interface camera
                // are not followed. Depth and culling mask are left alone.
                t->SetPositionAndRotation(uc->transform()->position(), uc->transform()->rotation());
                selfCamera_->fieldOfView = uc->fieldOfView;
                selfCamera_->nearClipPlane = uc->nearClipPlane;
                selfCamera_->farClipPlane = uc->farClipPlane;
                selfCamera_->orthographic = uc->orthographic;
                selfCamera_->orthographicSize = uc->orthographicSize;
            }
    }
    // With no roots there is nothing to draw, so the object switches itself off. Otherwise the
    // roots go to layer 0 now, without waiting for the first end event.
    if (uiRoots.empty())
        gameObject()->SetActive(false);
    else
        setRoots(0);
}

// Also covers a component whose start never ran or found no camera, as both handles are then still
// -1.
PIPOverlayCamera::~PIPOverlayCamera() {
    if (beginHandle_ >= 0) engine::RenderPipeline::beginCameraRendering().Remove(beginHandle_);
    if (endHandle_ >= 0) engine::RenderPipeline::endCameraRendering().Remove(endHandle_);
}
