/*
 * Plays a video in step with a timeline clip by driving an engine VideoPlayer that draws into a
 * texture, shown on a quad in front of a camera unless renderMode is 2. In play mode the clip's
 * time goes through UpdatePlayback: a start-up gate pauses the director until a frame arrives,
 * then the player follows the timeline as its external clock. Outside play mode the player stays
 * paused and is sought frame by frame. Player events come back through weak pointers and move the
 * same flags that the per-frame calls test, so the order in which flags are set and calls are made
 * matters throughout.
 */
#include "game/timeline/VideoPlayableBehaviour.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "client/resources/ResourceManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/device/Application.h"
#include "engine/render/Primitives.h"
#include "render/cameras/MainCamera.h"

namespace RAZoro::Timeline {

namespace {

const char* stageName(VideoPlayableBehaviour::StartupGateTimeoutStage stage) {
    return stage == VideoPlayableBehaviour::StartupGateTimeoutStage::Prepare ? "Prepare" : "FirstFrame";
}

const char* boolText(bool v) {
    return v ? "True" : "False";
}

// A reference names the component itself or the object that carries it.
template <class T>
T* resolveComponent(const engine::ExposedReference<T>& ref, engine::IExposedPropertyTable* table) {
    // No table or an empty name counts as an unset reference: the camera then comes from the
    // fallback chain and the sound goes to direct output.
    if (!table || ref.exposedName.empty()) return nullptr;
    bool valid = false;
    engine::Object* o = table->GetReferenceValue(ref.exposedName, valid);
    if (!valid || engine::isNull(o)) return nullptr;
    if (auto* t = dynamic_cast<T*>(o)) return t;
    if (auto* go = dynamic_cast<engine::GameObject*>(o)) return go->GetComponent<T>();
    return nullptr;
}

// Deferred in play mode, at once otherwise.
void destroyObject(engine::Object* obj) {
    if (engine::isNull(obj)) return;
    if (VideoPlayableBehaviour::ShouldUseRuntimeStartupGate())
        engine::Object::Destroy(obj);
    else
        engine::Object::DestroyImmediate(obj);
}

}  // namespace

// ---- Time-out component ----

void VideoPlayableBehaviour::StartupGateTimeout::Begin(const std::shared_ptr<VideoPlayableBehaviour>& o,
                                                       StartupGateTimeoutStage s, float seconds) {
    // Calling this while a countdown runs replaces it, which is how the gate moves from the
    // Prepare stage to the FirstFrame stage with one component. The owner is held weakly, so a
    // countdown does not keep the behaviour alive.
    owner = o;
    stage = s;
    elapsedFrames = 0;
    timeoutAt = engine::Time::realtimeSinceStartup() + seconds;
    running = true;
}

void VideoPlayableBehaviour::StartupGateTimeout::Cancel() {
    owner.reset();
    running = false;
    elapsedFrames = 0;
}

void VideoPlayableBehaviour::StartupGateTimeout::update() {
    if (!running) return;
    ++elapsedFrames;
    // Both limits must be passed: the deadline in real time and a minimum number of updates. One
    // long stall may pass the deadline but counts as a single update, so the player still gets
    // some frames to deliver before the gate gives up on it.
    if (engine::Time::realtimeSinceStartup() < timeoutAt || elapsedFrames < MinGateTimeoutFrames) return;
    auto o = owner.lock();
    const StartupGateTimeoutStage s = stage;
    // Cancelled before the call-back, because OnStartupGateTimeout may call Begin on this same
    // component and a later Cancel would wipe that new countdown. Owner and stage are copied first
    // for the same reason.
    Cancel();
    if (o) o->OnStartupGateTimeout(s);
}

// ---- Set-up ----

VideoPlayableBehaviour::~VideoPlayableBehaviour() {
    // Gives the pooled texture back, and with it this clip's share of the texture budget that the
    // clips hold in common. After DestroyPlayer there is nothing left to return and the call does
    // nothing.
    ReleaseRenderTexture();
}

engine::IExposedPropertyTable* VideoPlayableBehaviour::resolver() const {
    if (!resolver_) return nullptr;
    // The reference can follow a table that is an engine object. For any other table the id is 0,
    // its lifetime cannot be checked, and the pointer is returned as it stands.
    if (resolverObject_.id() != 0 && !resolverObject_) return nullptr;  // its object is gone
    return resolver_;
}

std::string VideoPlayableBehaviour::resolverTypeName() const {
    engine::IExposedPropertyTable* r = resolver();
    if (!r) return "null";
    auto* o = dynamic_cast<engine::Object*>(r);
    return o ? o->typeName() : "table";
}

// Stores the owner and the table without owning them, then builds the player and starts preparing.
// When the table is itself a director it is remembered as one, since the start-up gate pauses and
// resumes it.
void VideoPlayableBehaviour::Initialize(engine::Transform* owner, engine::IExposedPropertyTable* table) {
    ownerTransform = engine::Ref<engine::Transform>(owner);
    resolver_ = table;
    resolverObject_ = engine::Ref<engine::Object>(dynamic_cast<engine::Object*>(table));
    director = engine::Ref<engine::PlayableDirector>(dynamic_cast<engine::PlayableDirector*>(table));
    if (!loggedInitialize) {
        loggedInitialize = true;
        engine::Debug::Log("Timeline video initialize: clip='" + clipName() + "', owner='" +
                           (owner ? owner->gameObject()->name() : std::string("null")) + "', resolver='" +
                           resolverTypeName() + "'");
    }
    EnsureVideoPlayer();
    // A player that was just built has already asked for preparation, and this call then returns
    // early. It matters when EnsureVideoPlayer found an existing player that is not prepared yet.
    PrepareVideo();
}

// Returns true when a player exists that is bound to the camera resolved at this moment. A change
// of camera tears the player down and builds a new one, which also resets the gate and priming
// state; callers must therefore fetch videoPlayer_ after this call and not before it.
bool VideoPlayableBehaviour::EnsureVideoPlayer() {
    engine::Camera* camera = ResolveCamera();
    if (!camera || !videoClip) {
        // Called every frame through PrepareFrame, so the warning is given once per run of
        // failures; finding a camera again re-arms it.
        if (!loggedMissingCamera) {
            engine::Transform* owner = ownerTransform.get();
            engine::Debug::LogWarning("Timeline video skipped because no camera was resolved for clip '" +
                                      clipName() + "'. owner='" +
                                      (owner ? owner->gameObject()->name() : std::string("null")) +
                                      "', resolver='" + resolverTypeName() + "'");
            loggedMissingCamera = true;
        }
        return false;
    }
    loggedMissingCamera = false;
    if (videoPlayer_ && boundCamera.get() == camera) return true;
    DestroyPlayer();
    // Set after DestroyPlayer, which clears it, and before CreatePlayer, whose last step
    // PrepareVideo enters this method again. That nested call must find player and camera
    // matching, or it would destroy and rebuild without end.
    boundCamera = engine::Ref<engine::Camera>(camera);
    CreatePlayer(camera);
    return videoPlayer_.get() != nullptr;
}

engine::Camera* VideoPlayableBehaviour::ResolveCamera() {
    if (engine::IExposedPropertyTable* r = resolver())
        if (engine::Camera* c = resolveComponent(targetCamera, r); !engine::isNull(c)) return c;
    return ResolveFallbackCamera();
}

// Tries the game's main camera, then the engine's, then the base camera, and returns null when
// none of them is there.
engine::Camera* VideoPlayableBehaviour::ResolveFallbackCamera() {
    if (engine::Camera* c = MainCamera::main(); !engine::isNull(c)) return c;
    if (engine::Camera* c = engine::Camera::main(); !engine::isNull(c)) return c;
    engine::Camera* base = MainCamera::GetBaseCamera();
    return engine::isNull(base) ? nullptr : base;
}

// Builds a hidden object with a VideoPlayer on it, hooks up its events, sets up sound and picture,
// and asks for preparation. Expects boundCamera to be set already and any earlier player to be
// gone.
void VideoPlayableBehaviour::CreatePlayer(engine::Camera* camera) {
    engine::GameObject* root = engine::GameObject::Create("Timeline Video Player");
    root->hideFlags = engine::HideFlags::HideAndDontSave;
    if (engine::Transform* owner = ownerTransform.get()) root->transform()->SetParent(owner, false);
    playerRoot = engine::Ref<engine::GameObject>(root);
    engine::VideoPlayer* p = root->AddComponent<engine::VideoPlayer>();
    videoPlayer_ = engine::Ref<engine::VideoPlayer>(p);
    p->playOnAwake = false;
    p->source = engine::VideoSource::VideoClip;
    p->setClip(videoClip);
    p->waitForFirstFrame = false;
    p->skipOnDrop = true;
    p->timeUpdateMode = engine::VideoTimeUpdateMode::GameTime;
    p->aspectRatio = static_cast<engine::VideoAspectRatio>(aspectRatio);
    p->isLooping = loop;

    // Weak, so that the player's event lists do not keep the behaviour alive; an event that
    // arrives after its end finds nothing to lock and is dropped. The behaviour has to be held by
    // a shared_ptr for this to work.
    std::weak_ptr<VideoPlayableBehaviour> self = weak_from_this();
    // The returned ids are kept so that DestroyPlayer can remove the handlers again.
    prepareId_ = p->prepareCompleted.Add([self](engine::VideoPlayer* v) {
        if (auto b = self.lock()) b->OnPrepareCompleted(v);
    });
    errorId_ = p->errorReceived.Add([self](engine::VideoPlayer* v, const std::string& m) {
        if (auto b = self.lock()) b->OnVideoError(v, m);
    });
    seekId_ = p->seekCompleted.Add([self](engine::VideoPlayer* v) {
        if (auto b = self.lock()) b->OnVideoSeekCompleted(v);
    });
    ConfigureAudio();
    ConfigureDisplay(camera);
    if (!loggedCreatePlayer) {
        loggedCreatePlayer = true;
        engine::Debug::Log(
            fmt::format("Timeline video player created: clip='{0}', camera='{1}', renderMode='{2}'",
                        clipName(), camera->gameObject()->name(),
                        engine::toString(static_cast<engine::VideoRenderMode>(renderMode))));
    }
    PrepareVideo();
}

// Chooses the sound route: mute wins over everything, then a resolved audio source, then direct
// output. The choice matters later, because ApplyVisibility scales the volume with the clip's
// weight in Direct mode and leaves an audio source's volume alone.
void VideoPlayableBehaviour::ConfigureAudio() {
    engine::VideoPlayer* p = videoPlayer_.get();
    if (!p) return;
    engine::IExposedPropertyTable* r = resolver();
    engine::AudioSource* source = resolveComponent(audioSource, r);
    if (mute) {
        p->audioOutputMode = engine::VideoAudioOutputMode::None;
        return;
    }
    // A clip that reports no audio tracks still gets one enabled: a count of 0 gives track 0, a
    // count of 3 gives tracks 0, 1 and 2. GetAudioTrackCount falls back to 1 in the same way.
    uint16_t n = videoClip && videoClip->audioTrackCount > 0 ? videoClip->audioTrackCount : 1;
    if (!engine::isNull(source)) {
        p->audioOutputMode = engine::VideoAudioOutputMode::AudioSource;
        for (uint16_t i = 0; i < n; ++i) {
            p->EnableAudioTrack(i, true);
            p->SetTargetAudioSource(i, source);
        }
    } else {
        p->audioOutputMode = engine::VideoAudioOutputMode::Direct;
        for (uint16_t i = 0; i < n; ++i) p->EnableAudioTrack(i, true);
    }
}

// Drops the previous surface, material and texture, then sets up the new output. With a shared
// texture the player gets its target here; otherwise the target stays null until
// EnsureRenderTexture takes one from the pool.
void VideoPlayableBehaviour::ConfigureDisplay(engine::Camera* camera) {
    engine::VideoPlayer* p = videoPlayer_.get();
    DestroySurface();
    // A texture of its own comes when the clip first plays.
    if (renderTexture) EnsureRenderTexture();
    if (p) {
        p->renderMode = engine::VideoRenderMode::RenderTexture;
        p->setTargetTexture(videoRenderTexture.get());
    }
    // Blackens a shared texture so that the picture of an earlier clip does not show before the
    // first frame. Without a texture the call does nothing.
    if (ShouldUseRuntimeStartupGate()) ClearVideoRenderTexture();
    // In this mode the texture itself is the output: no quad is made, and the player does the
    // fitting to the aspect ratio.
    if (renderMode == 2) {
        if (p) p->aspectRatio = static_cast<engine::VideoAspectRatio>(aspectRatio);
        return;
    }
    // With a quad, CalculateSurfaceScale does the fitting through the quad's size. The player must
    // fill the texture unscaled, or the aspect ratio would be applied twice.
    if (p) p->aspectRatio = engine::VideoAspectRatio::NoScaling;
    EnsureVideoSurface(camera);
    ApplyRenderTextureToMaterial();
    UpdateSurfaceTransform(camera);
}

// Makes sure there is a texture to draw into: the shared one if set, otherwise one from the pool,
// sized to the video and counted against the common budget. It runs on each playback update, so it
// returns at once when a live texture is held.
void VideoPlayableBehaviour::EnsureRenderTexture() {
    if (videoRenderTexture) return;
    if (engine::RenderTexture* shared = renderTexture.get()) {
        videoRenderTexture = engine::Ref<engine::RenderTexture>(shared);
        ownsRenderTexture = false;
        return;
    }
    // Its pooled texture went with the pool: only its bytes are left to give back.
    ReleaseRenderTexture();
    // After a refusal no further attempt is made, which keeps the error from being logged each
    // frame. OnBehaviourPause lifts the refusal once the clip has been left.
    if (textureRefused) return;
    // A clip without a known size gets 1920x1080, which at four bytes a pixel asks for 8,294,400
    // bytes.
    int w = videoClip && videoClip->width > 0 ? static_cast<int>(videoClip->width) : 1920;
    int h = videoClip && videoClip->height > 0 ? static_cast<int>(videoClip->height) : 1080;
    // The clips playing at one time hold their textures together: their sum is budgeted, since a
    // small timeline file can run many clips of the largest size side by side.
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    // Compares with what is left of the budget instead of adding the request to the total. The
    // inner min keeps the unsigned subtraction from wrapping round to a huge number should the
    // total ever exceed the limit.
    if (bytes > MaxVideoTextureBytes - std::min(OwnedVideoTextureBytes, MaxVideoTextureBytes)) {
        textureRefused = true;
        engine::Debug::LogError(fmt::format(
            "Timeline video: clip '{0}' needs a {1}x{2} texture, which would take the video textures past "
            "{3} MB; it is not shown",
            clipName(), w, h, MaxVideoTextureBytes >> 20));
        return;
    }
    engine::RenderTexture* rt = engine::RenderTexture::GetTemporary(
        engine::RenderTextureDescriptor(w, h, engine::RenderTextureFormat::ARGB32, 0));
    if (!rt) {
        textureRefused = true;
        return;
    }
    // Counted once the pool has really delivered. The same figure is kept in this clip so that
    // ReleaseRenderTexture returns exactly what was taken.
    OwnedVideoTextureBytes += bytes;
    ownedTextureBytes_ = bytes;
    videoRenderTexture = engine::Ref<engine::RenderTexture>(rt);
    ownsRenderTexture = true;
    // A texture back from an earlier user still holds what that one drew.
    if (ShouldUseRuntimeStartupGate())
        ClearVideoRenderTexture();
    else
        rt->Fill({0, 0, 0, 0});
    // The player was created before this texture existed, so its target is set now; the material
    // of the quad is joined to the texture below for the same reason.
    if (engine::VideoPlayer* p = videoPlayer_.get()) {
        p->renderMode = engine::VideoRenderMode::RenderTexture;
        p->setTargetTexture(rt);
    }
    ApplyRenderTextureToMaterial();
}

// Returns the pooled texture and its bytes. A shared texture is not owned and is left untouched.
// Player and material are detached first, since the pool may hand the texture to another clip,
// which would otherwise show up here or be drawn over.
void VideoPlayableBehaviour::ReleaseRenderTexture() {
    if (!ownsRenderTexture) return;
    if (engine::RenderTexture* rt = videoRenderTexture.get()) {
        // Detaches a target that is still this texture; one set since then stays.
        if (engine::VideoPlayer* p = videoPlayer_.get(); p && p->targetTexture() == rt)
            p->setTargetTexture(nullptr);
        if (engine::Material* m = videoMaterial.get())
            for (const char* property : {"_BaseMap", "_MainTex"})
                if (m->HasProperty(property) && m->GetTexture(property) == rt)
                    m->SetTexture(property, nullptr);
        engine::RenderTexture::ReleaseTemporary(rt);
    }
    videoRenderTexture = {};
    ownsRenderTexture = false;
    // Runs even when the texture itself is already gone, so the bytes are not lost to the budget.
    // The exchange sets this clip's share to 0, so a second call takes nothing off, and min stops
    // the total at 0.
    OwnedVideoTextureBytes -= std::min(OwnedVideoTextureBytes, std::exchange(ownedTextureBytes_, 0));
}

// Finds or builds the quad that shows the video under the camera. A child with the agreed name is
// reused together with its material, and both are marked as not owned so that DestroySurface
// leaves them in place.
void VideoPlayableBehaviour::EnsureVideoSurface(engine::Camera* camera) {
    if (!camera) return;
    engine::Transform* ct = camera->transform();
    for (int i = 0; i < ct->childCount(); ++i) {
        engine::GameObject* child = ct->GetChild(i)->gameObject();
        if (child->name() != VideoSurfaceName) continue;
        videoSurface = engine::Ref<engine::GameObject>(child);
        ownsSurface = false;
        if (auto* renderer = child->GetComponent<engine::MeshRenderer>()) {
            videoMaterial = engine::Ref<engine::Material>(renderer->sharedMaterial());
            ownsMaterial = false;
        }
        SetLayerRecursively(child, ResolveVisibleLayer(camera));
        UpdateSurfaceTransform(camera);
        return;
    }
    const float d = GetSurfaceDistance(camera);
    engine::GameObject* quad = engine::CreatePrimitive(engine::PrimitiveType::Quad);
    quad->setName(VideoSurfaceName);
    quad->hideFlags = engine::HideFlags::HideAndDontSave;
    const int layer = ResolveVisibleLayer(camera);
    SetLayerRecursively(quad, layer);
    // A primitive quad comes with a collider; it is removed at once so that the picture takes no
    // part in physics.
    if (auto* collider = quad->GetComponent<engine::MeshCollider>())
        engine::Object::DestroyImmediate(collider);
    quad->transform()->SetParent(ct, false);
    quad->transform()->setLocalPosition({0, 0, d});
    quad->transform()->setLocalRotation(engine::Quaternion(1, 0, 0, 0));
    quad->transform()->setLocalScale(CalculateSurfaceScale(camera, d));
    videoSurface = engine::Ref<engine::GameObject>(quad);

    std::unique_ptr<engine::Material> material;
    // When the shader lookup finds nothing, the material is built from the shader's name instead.
    if (engine::Shader* shader = ROZazuvi::ResourceManager::FindShader(UnlitShaderName))
        material = std::make_unique<engine::Material>(*shader);
    else
        material = std::make_unique<engine::Material>(UnlitShaderName);
    material->hideFlags = engine::HideFlags::HideAndDontSave;
    // Ownership passes from the unique_ptr to the engine's object system here. From now on the
    // material ends through destroyObject, called by DestroySurface because ownsMaterial is set
    // below.
    auto* m = static_cast<engine::Material*>(engine::Object::Adopt(std::move(material)));
    videoMaterial = engine::Ref<engine::Material>(m);
    ConfigureVideoMaterial(m);
    if (auto* renderer = quad->GetComponent<engine::MeshRenderer>()) renderer->setSharedMaterials({m});
    ownsSurface = ownsMaterial = true;
    engine::Debug::Log(
        fmt::format("Timeline video surface layer set to {0} for camera '{1}', cullingMask={2}", layer,
                    camera->gameObject()->name(), camera->cullingMask));
}

// Shaders name their tint differently, so each property is tested before it is set. White leaves
// the colours of the video unchanged.
void VideoPlayableBehaviour::ConfigureVideoMaterial(engine::Material* material) {
    if (!material) return;
    if (material->HasProperty("_BaseColor")) material->SetColor("_BaseColor", {1, 1, 1, 1});
    if (material->HasProperty("_Color")) material->SetColor("_Color", {1, 1, 1, 1});
    if (material->HasProperty("_Cull")) material->SetFloat("_Cull", 2.0f);
}

// Needs both the material and the texture, which can come in either order. ConfigureDisplay and
// EnsureRenderTexture both call it, so whichever supplies the second half makes the connection.
void VideoPlayableBehaviour::ApplyRenderTextureToMaterial() {
    engine::Material* m = videoMaterial.get();
    engine::RenderTexture* rt = videoRenderTexture.get();
    if (!m || !rt) return;
    if (m->HasProperty("_BaseMap")) m->SetTexture("_BaseMap", rt);
    if (m->HasProperty("_MainTex")) m->SetTexture("_MainTex", rt);
}

// Picks a layer that the camera really draws: its own if the mask includes it, then layer 0, then
// the lowest one in the mask. With mask 0x28 (layers 3 and 5) and a camera on layer 4, the result
// is 3. An empty mask gives 0.
int VideoPlayableBehaviour::ResolveVisibleLayer(engine::Camera* camera) {
    if (!camera) return 0;
    const auto mask = static_cast<uint32_t>(camera->cullingMask);
    const int own = camera->gameObject()->layer();
    // The range test comes first because shifting by a negative amount or by 32 and more is
    // undefined.
    if (own >= 0 && own < 32 && (mask & (1u << own))) return own;
    if (mask & 1u) return 0;
    for (int layer = 0; layer < 32; ++layer)
        if (mask & (1u << layer)) return layer;
    return 0;
}

void VideoPlayableBehaviour::SetLayerRecursively(engine::GameObject* go, int layer) {
    if (!go) return;
    go->setLayer(layer);
    for (int i = 0; i < go->transform()->childCount(); ++i)
        SetLayerRecursively(go->transform()->GetChild(i)->gameObject(), layer);
}

// Mode 1 puts the quad just behind the near plane, in front of the scene; other modes put it just
// before the far plane, behind the scene. Planes at 0.3 and 1000 give 0.31 and 999.5. When the
// planes are close together, say 0.3 and 0.6, the far result would be 0.1, so the lower bound of
// 0.4 applies.
float VideoPlayableBehaviour::GetSurfaceDistance(engine::Camera* camera) const {
    const float n = camera->nearClipPlane, f = camera->farClipPlane;
    if (renderMode == 1) return n + 0.01f;
    return std::max(n + 0.1f, f - 0.5f);
}

void VideoPlayableBehaviour::GetViewportSizeAtDistance(engine::Camera* camera, float distance, float& width,
                                                       float& height) {
    // Twice the distance times the tangent of half the vertical field of view, converted from
    // degrees to radians. At 60 degrees and distance 10 the height is about 11.55, and an aspect
    // of 16:9 makes the width about 20.53.
    height = 2.0f * std::fabs(distance) * std::tan(camera->fieldOfView * 0.5f * 0.017453292f);
    width = height * camera->aspect();
}

float VideoPlayableBehaviour::GetVideoAspect() const {
    if (videoClip && videoClip->width != 0 && videoClip->height != 0)
        return static_cast<float>(videoClip->width) / static_cast<float>(videoClip->height);
    // An unknown size counts as 16:9, which matches the 1920x1080 fallback of the texture.
    return 1.7777778f;
}

// Sizes the quad from the viewport at that distance. For a viewport of 16 by 9 and a video of
// aspect 2: cases 0 and 1 keep the height and give 18 by 9, case 2 keeps the width and gives 16 by
// 8, case 3 fits inside with 16 by 8, case 4 covers the view with 18 by 9, and other values
// stretch to 16 by 9.
engine::Vector3 VideoPlayableBehaviour::CalculateSurfaceScale(engine::Camera* camera, float distance) const {
    float w = 0, h = 0;
    GetViewportSizeAtDistance(camera, distance, w, h);
    const float a = GetVideoAspect(), c = camera->aspect();
    switch (aspectRatio) {
        case 0:
        case 1:
            return {a * h, h, 1};
        case 2:
            return {w, w / a, 1};
        case 3:
            return a > c ? engine::Vector3(w, w / a, 1) : engine::Vector3(a * h, h, 1);
        case 4:
            return a > c ? engine::Vector3(a * h, h, 1) : engine::Vector3(w, w / a, 1);
        default:
            return {w, h, 1};
    }
}

// Recomputes place and size from the camera's present values. PrepareFrame calls it for each
// frame, so changes of field of view, aspect or clip planes are followed, and a quad that was
// moved to another parent is brought back.
void VideoPlayableBehaviour::UpdateSurfaceTransform(engine::Camera* camera) {
    engine::GameObject* surface = videoSurface.get();
    if (!surface || engine::isNull(camera)) return;
    const float d = GetSurfaceDistance(camera);
    engine::Transform* t = surface->transform();
    if (t->parent() != camera->transform()) t->SetParent(camera->transform(), false);
    t->setLocalPosition({0, 0, d});
    t->setLocalRotation(engine::Quaternion(1, 0, 0, 0));
    t->setLocalScale(CalculateSurfaceScale(camera, d));
}

void VideoPlayableBehaviour::ApplyVisibility(float weight) {
    engine::VideoPlayer* p = videoPlayer_.get();
    if (!p) return;
    // A weight that is not finite counts as 0, as clamp alone would let NaN through to the volume.
    const float w = std::clamp(std::isfinite(weight) ? weight : 0.0f, 0.0f, 1.0f);
    if (engine::GameObject* s = videoSurface.get()) s->SetActive(w > 0.001f);
    // While the sound is muted for priming or the gate, the weight must not bring it back;
    // RestoreAudioAfterPrime ends that state.
    if (isAudioMutedForPrime || p->audioOutputMode != engine::VideoAudioOutputMode::Direct) return;
    for (uint16_t i = 0; i < GetAudioTrackCount(); ++i) p->SetDirectAudioVolume(i, w);
}

// Fills the texture with opaque black and puts the previously active target back, so other drawing
// is not redirected. The result tells the caller whether there was a texture to clear.
bool VideoPlayableBehaviour::ClearVideoRenderTexture() {
    engine::RenderTexture* rt = videoRenderTexture.get();
    if (!rt) return false;
    engine::RenderTexture* previous = engine::RenderTexture::active();
    engine::RenderTexture::setActive(rt);
    engine::GL::Clear(true, true, {0, 0, 0, 1});
    engine::RenderTexture::setActive(previous);
    return true;
}

uint16_t VideoPlayableBehaviour::GetAudioTrackCount() const {
    engine::VideoPlayer* p = videoPlayer_.get();
    if (p && p->clip() && p->clip()->audioTrackCount > 0) return p->clip()->audioTrackCount;
    return 1;
}

// Gives up the picture side: an owned texture goes back to the pool, a shared one is blackened,
// and objects found rather than made are left alone. The texture goes first, because
// ReleaseRenderTexture still needs videoMaterial to detach it.
void VideoPlayableBehaviour::DestroySurface() {
    if (ownsRenderTexture)
        ReleaseRenderTexture();
    else if (videoRenderTexture)
        ClearVideoRenderTexture();
    videoRenderTexture = {};
    if (engine::GameObject* s = videoSurface.get(); s && ownsSurface) destroyObject(s);
    videoSurface = {};
    if (engine::Material* m = videoMaterial.get(); m && ownsMaterial) destroyObject(m);
    videoMaterial = {};
    ownsSurface = ownsMaterial = ownsRenderTexture = false;
}

// Undoes CreatePlayer and puts the playback state back to its start. It is used both when the
// playable ends and when the camera changes, so a new player may be built right after it.
void VideoPlayableBehaviour::DestroyPlayer() {
    // First, while player and director can still be reached: a director that the gate paused has
    // to run again.
    CancelStartupGate(true);
    if (engine::VideoPlayer* p = videoPlayer_.get()) {
        unsubscribeFrame(FirstFrame);
        unsubscribeFrame(GateFrame);
        unsubscribeFrame(PlaybackFrame);
        p->sendFrameReadyEvents = false;
        p->prepareCompleted.Remove(prepareId_);
        p->errorReceived.Remove(errorId_);
        p->seekCompleted.Remove(seekId_);
        prepareId_ = errorId_ = seekId_ = 0;
        p->Stop();
    }
    // Sound that priming or the gate silenced comes back, so tear-down never leaves a source mute.
    if (engine::AudioSource* s = primeMutedAudioSource.get()) s->setVolume(primeMutedAudioSourceVolume);
    hasPrimedFirstFrame = isPrimingFirstFrame = shouldPlayWhenReady = startupGateCompleted = false;
    startupGateFrameReceived = startupGateWaitingForFrame = monitoringPlaybackFrames = false;
    editorPreviewSeekPending = isAudioMutedForPrime = hasRuntimeDisplayedFrame = false;
    needsRenderTextureClearBeforePlayback = false;
    primeFrameWaitFrames = startupGateRecoverAttempts = playbackFrameWaitFrames = playbackFrameReadyCount = 0;
    editorPreviewDisplayedFrame = editorPreviewActiveSeekFrame = editorPreviewQueuedSeekFrame = -1;
    primeMutedAudioSource = {};
    canPrimeSharedRenderTexture = true;
    // Done while videoPlayer_ is still set, so that the player's target can be detached before the
    // texture returns to the pool.
    DestroySurface();
    // The player and the gate's time-out component sit on this object and go with it.
    if (engine::GameObject* root = playerRoot.get()) destroyObject(root);
    playerRoot = {};
    videoPlayer_ = {};
    boundCamera = {};
    startupGateTimeout = {};
    preparing = false;
}

// Connects one of the three frame handlers to the player's single frameReady event. An earlier
// subscription of the same kind is removed first, so a handler does not run twice for one frame.
// The player raises nothing until sendFrameReadyEvents is switched on as well, which the callers
// do.
void VideoPlayableBehaviour::subscribeFrame(FrameHandler which) {
    engine::VideoPlayer* p = videoPlayer_.get();
    if (!p) return;
    unsubscribeFrame(which);
    std::weak_ptr<VideoPlayableBehaviour> self = weak_from_this();
    frameIds_[which] = p->frameReady.Add([self, which](engine::VideoPlayer* v, int64_t f) {
        auto b = self.lock();
        if (!b) return;
        if (which == FirstFrame)
            b->OnFirstFrameReady(v, f);
        else if (which == GateFrame)
            b->OnStartupGateFrameReady(v, f);
        else
            b->OnPlaybackFrameReady(v, f);
    });
}

void VideoPlayableBehaviour::unsubscribeFrame(FrameHandler which) {
    if (engine::VideoPlayer* p = videoPlayer_.get(); p && frameIds_[which])
        p->frameReady.Remove(frameIds_[which]);
    // An id of 0 means not subscribed. It is reset even without a player, so an id does not carry
    // over to the next one.
    frameIds_[which] = 0;
}

// ---- Editor preview ----

bool VideoPlayableBehaviour::ShouldUseRuntimeStartupGate() {
    return engine::Application::isPlaying();
}

void VideoPlayableBehaviour::ResetEditorPreviewState() {
    editorPreviewSeekPending = false;
    editorPreviewDisplayedFrame = editorPreviewActiveSeekFrame = editorPreviewQueuedSeekFrame = -1;
}

// Shows single frames with the player paused. The gate and priming flags are set as if the
// start-up were done, since neither is used here.
void VideoPlayableBehaviour::UpdateEditorPreview(double t, float weight, float speed) {
    pendingSyncTime = t;
    shouldPlayWhenReady = false;
    startupGateCompleted = hasPrimedFirstFrame = true;
    isPrimingFirstFrame = monitoringPlaybackFrames = false;
    engine::VideoPlayer* p = videoPlayer_.get();
    // An invisible clip forgets its seeks, so the next visible frame is requested afresh even when
    // it has the same number.
    if (weight <= 0.001f || !p) {
        ResetEditorPreviewState();
        if (p && !p->isPaused()) p->Pause();
        return;
    }
    EnsureRenderTexture();
    p->skipOnDrop = true;
    p->timeReference = engine::VideoTimeReference::Freerun;
    if (!p->isPrepared() && !preparing) PrepareVideo();
    if (p->isPrepared() && !preparing) {
        if (!p->isPaused()) p->Pause();
        // A speed other than about zero means the timeline is running, which permits the cheap
        // single step instead of a seek.
        RequestEditorPreviewFrame(t, std::fabs(speed) > 0.0001f);
    }
}

// Turns a time into a frame number: 0.5 s at 30 frames per second gives 15. A video without a
// frame rate counts as 30, and the result is -1 when there is no clip.
int64_t VideoPlayableBehaviour::GetPreviewFrame(double t) const {
    if (!videoClip) return -1;
    const double clamped = GetClampedVideoTime(t);
    const double r = videoClip->frameRate > 0 ? videoClip->frameRate : 30.0;
    // The small addition before rounding down keeps a product that falls just short of a whole
    // number, through floating-point error, from showing the frame before.
    const double raw = std::floor(clamped * r + EditorPreviewFrameEpsilon);
    // Limited before the cast, because converting a double outside the range of int64_t is
    // undefined.
    int64_t f = std::isfinite(raw) ? static_cast<int64_t>(std::clamp(raw, -9.0e18, 9.0e18)) : 0;
    const auto n = static_cast<int64_t>(videoClip->frameCount());
    // With 100 frames, looping turns frame 100 into 0 and frame -1 into 99; adding n covers the
    // negative remainder. Without looping, later frames stop at 99.
    if (n > 0) f = loop ? ((f % n) + n) % n : std::min(f, n - 1);
    return std::max<int64_t>(0, f);
}

void VideoPlayableBehaviour::RequestEditorPreviewFrame(double t, bool playing) {
    engine::VideoPlayer* p = videoPlayer_.get();
    if (!p || !p->isPrepared() || !videoClip) return;
    const int64_t f = GetPreviewFrame(t);
    if (f < 0) return;
    // One seek runs at a time. Requests made meanwhile overwrite each other, so fast scrubbing
    // ends on the latest frame without working through those in between.
    if (editorPreviewSeekPending) {
        editorPreviewQueuedSeekFrame = f;
        return;
    }
    if (f == editorPreviewDisplayedFrame) return;
    if (f == editorPreviewDisplayedFrame + 1 && playing && p->canStep()) {
        p->StepForward();
        editorPreviewDisplayedFrame = f;
        return;
    }
    // Recorded before setFrame, so that OnVideoSeekCompleted finds the state in place however soon
    // the event comes.
    editorPreviewSeekPending = true;
    editorPreviewActiveSeekFrame = f;
    p->setFrame(f);
}

// Finishes one preview seek and starts the queued one if it asks for a different frame. Play mode
// seeks too, through SyncVideoTime, but keeps none of this state and leaves at once.
void VideoPlayableBehaviour::OnVideoSeekCompleted(engine::VideoPlayer* player) {
    if (ShouldUseRuntimeStartupGate()) return;
    // The requested number is preferred to the one the player reports, since later requests are
    // compared with numbers from GetPreviewFrame.
    editorPreviewDisplayedFrame =
        editorPreviewActiveSeekFrame >= 0 ? editorPreviewActiveSeekFrame : (player ? player->frame() : -1);
    editorPreviewSeekPending = false;
    const int64_t queued = editorPreviewQueuedSeekFrame;
    editorPreviewActiveSeekFrame = editorPreviewQueuedSeekFrame = -1;
    engine::VideoPlayer* p = videoPlayer_.get();
    if (queued >= 0 && queued != editorPreviewDisplayedFrame && p) {
        editorPreviewSeekPending = true;
        editorPreviewActiveSeekFrame = queued;
        p->setFrame(queued);
    }
}

// ---- Time and speed ----

double VideoPlayableBehaviour::GetEffectivePreloadTime() const {
    // At least one second: a preloadTime of 0.2 gives 1, a value of 3 stays 3.
    return std::max(1.0, preloadTime);
}

// Maps a clip time into the video. For a length of 8 s, time 19 becomes 3 when looping and 8 when
// not. Without a clip, or with a looping clip of no length, the time comes back unchanged, which
// also avoids a remainder by zero.
double VideoPlayableBehaviour::GetClampedVideoTime(double t) const {
    engine::VideoPlayer* p = videoPlayer_.get();
    if (!p || !p->clip()) return t;
    const double len = p->clip()->length;
    if (p->isLooping) return len > 0 ? std::fmod(t, len) : t;
    return std::min(t, len);
}

void VideoPlayableBehaviour::SyncVideoTime(double t) {
    engine::VideoPlayer* p = videoPlayer_.get();
    if (p && p->clip()) p->setTime(GetClampedVideoTime(t));
}

void VideoPlayableBehaviour::SyncVideoToPlayable(engine::Playable playable) {
    engine::VideoPlayer* p = videoPlayer_.get();
    if (p && p->clip()) SyncVideoTime(videoTimeOf(playable));
}

// Play mode prepares at the clip's in point, where priming and gate recovery also start. Preview
// prepares at the time last asked for; a negative pendingSyncTime means none was asked for yet.
double VideoPlayableBehaviour::GetPrepareStartTime() const {
    if (ShouldUseRuntimeStartupGate()) return clipInTime;
    return pendingSyncTime >= 0 ? GetClampedVideoTime(pendingSyncTime) : clipInTime;
}

void VideoPlayableBehaviour::PrepareVideo() {
    if (!EnsureVideoPlayer()) return;
    engine::VideoPlayer* p = videoPlayer_.get();
    // Prepared or on the way there: nothing to do. This also ends the outer call when
    // EnsureVideoPlayer has just built a player, because CreatePlayer has then asked for
    // preparation itself.
    if (p->isPrepared() || preparing) return;
    p->targetCameraAlpha = 0;
    p->setTime(GetPrepareStartTime());
    p->Prepare();
    preparing = true;
}

// Notes that the texture still holds an old frame which must not flash up when playback starts
// again. It applies in play mode once a frame has been shown, and when the end was reached, the
// evaluation was no normal playback, or the clip had no weight.
void VideoPlayableBehaviour::MarkNeedsRenderTextureClearAfterSkip(const engine::FrameData& info,
                                                                  bool reachedEnd) {
    if (!ShouldUseRuntimeStartupGate() || !hasRuntimeDisplayedFrame) return;
    if (reachedEnd || info.evaluationType != engine::FrameEvaluationType::Playback ||
        info.effectiveWeight <= 0.001f)
        needsRenderTextureClearBeforePlayback = true;
}

void VideoPlayableBehaviour::ClearRenderTextureBeforePlaybackIfNeeded() {
    // The mark stays set while there is no texture to clear, so the clearing is made up for later.
    if (needsRenderTextureClearBeforePlayback && ClearVideoRenderTexture())
        needsRenderTextureClearBeforePlayback = false;
}

// ---- Timeline call-backs ----

void VideoPlayableBehaviour::cacheResolver(engine::Playable playable) {
    // Takes the table from the graph when Initialize was given none or when its object has since
    // gone.
    if (!resolver() && playable.IsValid()) {
        engine::IExposedPropertyTable* table = playable.GetGraph().GetResolver();
        resolver_ = table;
        resolverObject_ = engine::Ref<engine::Object>(dynamic_cast<engine::Object*>(table));
    }
    if (!director)
        director = engine::Ref<engine::PlayableDirector>(dynamic_cast<engine::PlayableDirector*>(resolver()));
}

// Runs for each evaluated frame and decides between preview, holding still and playing. Visibility
// is applied last, so it also has the last word on volume after UpdatePlayback has restored the
// sound.
void VideoPlayableBehaviour::PrepareFrame(engine::Playable playable, const engine::FrameData& info) {
    cacheResolver(playable);
    if (!EnsureVideoPlayer()) return;
    engine::VideoPlayer* p = videoPlayer_.get();
    const double local = videoTimeOf(playable);
    if (!ShouldUseRuntimeStartupGate()) {
        UpdateEditorPreview(local, info.effectiveWeight, static_cast<float>(info.effectiveSpeed));
    } else {
        if (!p->isPrepared() && !preparing) PrepareVideo();
        const bool active =
            info.effectiveWeight > 0.001f && info.evaluationType == engine::FrameEvaluationType::Playback;
        // A looping video has no end. For others the timeline clip may outlast the video, and the
        // player then rests at the last moment.
        const bool reachedEnd = !p->isLooping && p->clip() && local >= p->clip()->length;
        if (!active || reachedEnd) {
            MarkNeedsRenderTextureClearAfterSkip(info, reachedEnd);
            // Preparation, priming and the gate need the player to go on working. Pausing or
            // seeking it here would hold back the very frame they are waiting for, so just the
            // visibility changes.
            if (preparing || isPrimingFirstFrame || isStartupGateActive) {
                ApplyVisibility(info.effectiveWeight);
                return;
            }
            shouldPlayWhenReady = false;
            p->timeReference = engine::VideoTimeReference::Freerun;
            if (!p->isPaused()) p->Pause();
            SyncVideoToPlayable(playable);
            ClearRenderTextureBeforePlaybackIfNeeded();
        } else {
            UpdatePlayback(local, static_cast<float>(info.effectiveSpeed));
        }
    }
    // The camera may have moved its planes or changed its view since the last frame. Mode 2 has no
    // quad to update.
    if (videoSurface && renderMode != 2 && boundCamera) UpdateSurfaceTransform(boundCamera.get());
    ApplyVisibility(info.effectiveWeight);
}

void VideoPlayableBehaviour::OnBehaviourPlay(engine::Playable playable, const engine::FrameData& info) {
    cacheResolver(playable);
    if (!EnsureVideoPlayer()) return;
    // Starts at once in play mode, placing the video at the clip's time first. Preview needs
    // nothing here, as PrepareFrame asks for its frames.
    if (ShouldUseRuntimeStartupGate()) {
        videoPlayer_->timeReference = engine::VideoTimeReference::Freerun;
        SyncVideoToPlayable(playable);
        ClearRenderTextureBeforePlaybackIfNeeded();
        UpdatePlayback(videoTimeOf(playable), static_cast<float>(info.effectiveSpeed));
    }
    ApplyVisibility(info.effectiveWeight);
}

void VideoPlayableBehaviour::OnBehaviourPause(engine::Playable playable, const engine::FrameData& info) {
    engine::VideoPlayer* p = videoPlayer_.get();
    if (!p) return;
    if (ShouldUseRuntimeStartupGate()) {
        // The gate pauses the director, and that pause may reach this clip as well. The player
        // must keep running to deliver the awaited frame, so the clip is merely hidden.
        if (isStartupGateActive || isPrimingFirstFrame) {
            ApplyVisibility(0);
            return;
        }
        preparing = false;
        // No weight means the clip has been left: the video goes back to its in point for the next
        // visit. With weight left, as when the timeline is halted in the middle, the picture is
        // held at the current time further down.
        if (info.effectiveWeight <= 0) {
            shouldPlayWhenReady = false;
            pendingSyncTime = clipInTime;
            p->timeReference = engine::VideoTimeReference::Freerun;
            p->Pause();
            SyncVideoTime(clipInTime);
            // Passing true marks the texture even though this is no real end. It is then cleared
            // while still held, so a shared texture does not keep the last frame on show.
            MarkNeedsRenderTextureClearAfterSkip(info, true);
            ClearRenderTextureBeforePlaybackIfNeeded();
            ApplyVisibility(0);
            // Left: its texture serves the next clip; a clip the budget refused may try again.
            ReleaseRenderTexture();
            textureRefused = false;
            return;
        }
        p->Pause();
        SyncVideoToPlayable(playable);
    } else if (info.effectiveWeight <= 0) {
        // Preview holds pooled textures too, and gives them back on leaving the clip so that the
        // budget is free for others.
        ReleaseRenderTexture();
        textureRefused = false;
    }
    ApplyVisibility(info.effectiveWeight);
}

void VideoPlayableBehaviour::OnPlayableDestroy(engine::Playable) {
    DestroyPlayer();
}

// ---- Play-mode control ----

void VideoPlayableBehaviour::UpdatePlayback(double t, float speed) {
    pendingSyncTime = t;
    // Speed 0 becomes 0.1, 25 becomes 10, and a value that is not finite becomes 1. A stored speed
    // is therefore above zero.
    pendingPlaybackSpeed = std::clamp(std::isfinite(speed) ? speed : 1.0f, 0.1f, 10.0f);
    shouldPlayWhenReady = true;
    if (!EnsureVideoPlayer()) return;
    EnsureRenderTexture();
    // After EnsureRenderTexture, so that a clearing still outstanding finds a texture to work on.
    ClearRenderTextureBeforePlaybackIfNeeded();
    if (!ShouldUseRuntimeStartupGate()) {
        UpdateEditorPreview(t, 1, speed);
        return;
    }
    engine::VideoPlayer* p = videoPlayer_.get();
    if (!startupGateCompleted) {
        BeginStartupGate();
        return;
    }
    if (!p->isPrepared() || preparing) {
        PrepareVideo();
        return;
    }
    // A completed gate sets this flag too, since its frame serves as the first one; the priming
    // steps below are then passed over.
    if (hasPrimedFirstFrame) {
        BeginSmoothPlayback(t, pendingPlaybackSpeed);
        return;
    }
    if (isPrimingFirstFrame) {
        TryCompletePrimeAfterTimeout();
        return;
    }
    if (ShouldPrimeRenderTexture()) {
        PrimeFirstFrame();
        return;
    }
    SkipPrimeAndMarkReady();
}

void VideoPlayableBehaviour::SkipPrimeAndMarkReady() {
    primeFrameWaitFrames = 0;
    // Must be set before StartPlayback, which leads back into UpdatePlayback and would otherwise
    // end up here again.
    hasPrimedFirstFrame = true;
    isPrimingFirstFrame = false;
    if (shouldPlayWhenReady) StartPlayback();
}

void VideoPlayableBehaviour::StartPlayback() {
    UpdatePlayback(resumeTime(), pendingPlaybackSpeed);
}

void VideoPlayableBehaviour::TryStartPlaybackWhenReady() {
    if (shouldPlayWhenReady && !isPrimingFirstFrame && hasPrimedFirstFrame) StartPlayback();
}

// Lets the player run with the timeline as its clock. It is called for each frame of normal
// playback, so the steps in it have to bear repetition: the sound is restored just once and Play
// is called when the player is not playing.
void VideoPlayableBehaviour::BeginSmoothPlayback(double t, float speed) {
    engine::VideoPlayer* p = videoPlayer_.get();
    if (!p) return;
    RestoreAudioAfterPrime();
    RestoreOutputToDisplayRenderTexture();
    p->setPlaybackSpeed(speed);
    p->skipOnDrop = true;
    p->timeReference = engine::VideoTimeReference::ExternalTime;
    // The time handed over is divided by the speed: at clip time 6 and speed 2 the reference is 3.
    // The speed the player reports is used, as it may differ from the one requested, and a speed
    // of 0 skips the division.
    const float reported = p->playbackSpeed();
    p->externalReferenceTime = reported > 0 ? t / reported : t;
    if (!p->isPlaying()) p->Play();
    hasRuntimeDisplayedFrame = true;
    if (ShouldUseRuntimeStartupGate())
        MonitorPlaybackFrames();
    else
        monitoringPlaybackFrames = false;
}

// ---- Start-up gate ----

void VideoPlayableBehaviour::BeginStartupGate() {
    if (!ShouldUseRuntimeStartupGate()) {
        startupGateCompleted = true;
        return;
    }
    if (isStartupGateActive) return;
    startupGateFrameReceived = startupGateWaitingForFrame = false;
    isStartupGateActive = true;
    startupGateRecoverAttempts = 0;
    MuteAudioForPrime();
    LogStartupGate("Begin");
    // Just a director that is playing gets paused, and this is remembered, so the gate does not
    // later resume one that was stopped by something else.
    if (engine::PlayableDirector* d = director.get(); d && d->state() == engine::PlayState::Playing) {
        startupGatePausedDirector = true;
        // isStartupGateActive is already set, so an OnBehaviourPause caused by this call takes its
        // short way out and leaves the player running.
        d->Pause();
    }
    EnsureStartupGateTimeout();
    engine::VideoPlayer* p = videoPlayer_.get();
    // With the video already prepared the first stage is skipped and the wait for a frame begins
    // directly.
    if (p && p->isPrepared() && !preparing) {
        StartStartupGateVideo();
        return;
    }
    if (auto* timeout = startupGateTimeout.get())
        timeout->Begin(shared_from_this(), StartupGateTimeoutStage::Prepare, PrepareGateTimeoutSeconds);
    PrepareVideo();
}

// The countdown lives in a component on the player's object, so it gets its own updates and does
// not depend on the director, which is paused during the gate.
void VideoPlayableBehaviour::EnsureStartupGateTimeout() {
    if (startupGateTimeout) return;
    if (engine::GameObject* root = playerRoot.get()) {
        auto* existing = root->GetComponent<StartupGateTimeout>();
        startupGateTimeout =
            engine::Ref<StartupGateTimeout>(existing ? existing : root->AddComponent<StartupGateTimeout>());
    }
}

void VideoPlayableBehaviour::StartStartupGateVideo() {
    engine::VideoPlayer* p = videoPlayer_.get();
    if (!p || !isStartupGateActive) return;
    // If priming is under way, its own frame will complete the gate through OnFirstFrameReady; a
    // second subscription is not needed. A wait that has already begun is not restarted either.
    if (!isPrimingFirstFrame && !startupGateWaitingForFrame) {
        startupGateFrameReceived = false;
        startupGateWaitingForFrame = true;
        // Subscribed before Play, so that the first frame is not missed.
        subscribeFrame(GateFrame);
        p->sendFrameReadyEvents = true;
        p->setPlaybackSpeed(pendingPlaybackSpeed);
        p->skipOnDrop = true;
        // The player runs on its own clock here: the paused director supplies no moving time to
        // follow.
        p->timeReference = engine::VideoTimeReference::Freerun;
        EnsureStartupGateTimeout();
        if (auto* timeout = startupGateTimeout.get())
            timeout->Begin(shared_from_this(), StartupGateTimeoutStage::FirstFrame,
                           FirstFrameGateTimeoutSeconds);
        LogStartupGate("WaitFirstFrame");
    }
    if (!p->isPlaying()) p->Play();
}

void VideoPlayableBehaviour::OnStartupGateFrameReady(engine::VideoPlayer*, int64_t frame) {
    startupGateFrameReceived = true;
    hasRuntimeDisplayedFrame = true;
    LogStartupGate(fmt::format("FrameReady frame={0}", frame));
    CompleteStartupGate();
}

// Opens the gate and hands over to playback on the external clock. It does nothing unless a frame
// was received, or RecoverStartupGate has set that flag to give up waiting.
void VideoPlayableBehaviour::CompleteStartupGate() {
    if (!isStartupGateActive || !startupGateFrameReceived) return;
    startupGateWaitingForFrame = isStartupGateActive = false;
    startupGateCompleted = true;
    if (auto* timeout = startupGateTimeout.get()) timeout->Cancel();
    if (engine::VideoPlayer* p = videoPlayer_.get()) {
        unsubscribeFrame(GateFrame);
        unsubscribeFrame(PlaybackFrame);
        primeFrameWaitFrames = playbackFrameWaitFrames = playbackFrameReadyCount = 0;
        hasPrimedFirstFrame = true;
        isPrimingFirstFrame = false;
        // One frame does not prove that the video keeps running. The next one is watched for, and
        // MonitorPlaybackFrames starts a recovery if it fails to come.
        monitoringPlaybackFrames = true;
        subscribeFrame(PlaybackFrame);
        p->sendFrameReadyEvents = true;
        RestoreAudioAfterPrime();
        RestoreOutputToDisplayRenderTexture();
        p->setPlaybackSpeed(pendingPlaybackSpeed);
        p->skipOnDrop = true;
        p->timeReference = engine::VideoTimeReference::ExternalTime;
        if (!p->isPlaying()) p->Play();
        const float reported = p->playbackSpeed();
        p->externalReferenceTime = reported > 0 ? pendingSyncTime / reported : pendingSyncTime;
    }
    // Last, once the player and the flags are ready: resuming may play this clip again at once,
    // and UpdatePlayback must then find the gate completed. The flag is cleared first for the same
    // reason.
    if (startupGatePausedDirector && director) {
        startupGatePausedDirector = false;
        director->Resume();
    }
    LogStartupGate("Complete");
}

void VideoPlayableBehaviour::OnStartupGateTimeout(StartupGateTimeoutStage stage) {
    if (!isStartupGateActive) return;
    engine::VideoPlayer* p = videoPlayer_.get();
    // The awaited result may be there although the gate has not moved on. A received frame
    // completes it and a prepared player goes on to the next stage; anything else counts as a
    // failed attempt.
    if (stage == StartupGateTimeoutStage::FirstFrame && startupGateFrameReceived) {
        CompleteStartupGate();
        return;
    }
    if (stage == StartupGateTimeoutStage::Prepare && p && p->isPrepared()) {
        StartStartupGateVideo();
        return;
    }
    LogStartupGate(fmt::format("Timeout stage={0}", stageName(stage)));
    RecoverStartupGate();
}

// Stops the player and prepares it again from the in point, a limited number of times. After that
// it gives up waiting and lets the timeline go on.
void VideoPlayableBehaviour::RecoverStartupGate() {
    if (!isStartupGateActive) return;
    const int32_t n = ++startupGateRecoverAttempts;
    engine::VideoPlayer* p = videoPlayer_.get();
    if (n <= MaxStartupGateRecoverAttempts) {
        LogStartupGate(fmt::format("RecoverRetry attempt={0}", n));
        startupGateFrameReceived = startupGateWaitingForFrame = monitoringPlaybackFrames = false;
        // preparing must be false here, or the PrepareVideo call below would take the old request
        // as still running and return.
        isPrimingFirstFrame = preparing = hasPrimedFirstFrame = false;
        playbackFrameWaitFrames = playbackFrameReadyCount = primeFrameWaitFrames = 0;
        if (!p) return;
        unsubscribeFrame(FirstFrame);
        unsubscribeFrame(GateFrame);
        unsubscribeFrame(PlaybackFrame);
        p->sendFrameReadyEvents = false;
        p->Stop();
        p->skipOnDrop = true;
        p->timeReference = engine::VideoTimeReference::Freerun;
        SyncVideoTime(clipInTime);
        EnsureStartupGateTimeout();
        // A fresh countdown for each attempt; if it runs out, OnStartupGateTimeout leads back here
        // with the next number.
        if (auto* timeout = startupGateTimeout.get())
            timeout->Begin(shared_from_this(), StartupGateTimeoutStage::Prepare, PrepareGateTimeoutSeconds);
        PrepareVideo();
        return;
    }
    engine::Debug::LogError(fmt::format(
        "Timeline video startup gate failed after {0} recover attempts: clip='{1}', prepared='{2}', "
        "playing='{3}', frame='{4}', pendingSyncTime={5:.3f}",
        MaxStartupGateRecoverAttempts, clipName(), p ? boolText(p->isPrepared()) : "",
        p ? boolText(p->isPlaying()) : "", p ? std::to_string(p->frame()) : "", pendingSyncTime));
    // Claims a frame so that CompleteStartupGate passes its check and resumes the director.
    // Otherwise the timeline would stay paused because of one video.
    startupGateFrameReceived = true;
    CompleteStartupGate();
    // Completing the gate has switched the watch for frames on. It goes off again, or the missing
    // frames would start another recovery after the last one.
    monitoringPlaybackFrames = false;
    // Fetched again, since resuming the director can run clip code that replaces the player.
    if (engine::VideoPlayer* q = videoPlayer_.get()) {
        unsubscribeFrame(PlaybackFrame);
        q->sendFrameReadyEvents = false;
    }
}

void VideoPlayableBehaviour::OnPlaybackFrameReady(engine::VideoPlayer* player, int64_t) {
    hasRuntimeDisplayedFrame = true;
    ++playbackFrameReadyCount;
    monitoringPlaybackFrames = false;
    // One frame after the start is proof enough, so the events are switched off. During a gate
    // they stay on, because the gate's own handler depends on the same switch.
    if (!isStartupGateActive) {
        unsubscribeFrame(PlaybackFrame);
        if (player) player->sendFrameReadyEvents = false;
    }
}

// Called once per playback frame until a video frame arrives or the limit is reached. At the limit
// the gate is closed again and a recovery starts.
void VideoPlayableBehaviour::MonitorPlaybackFrames() {
    if (!monitoringPlaybackFrames || isStartupGateActive) return;
    if (playbackFrameReadyCount > 0) {
        monitoringPlaybackFrames = false;
        return;
    }
    if (++playbackFrameWaitFrames < PlaybackFrameTimeoutFrames) return;
    LogStartupGate("PlaybackNoFrame");
    monitoringPlaybackFrames = startupGateFrameReceived = startupGateWaitingForFrame = false;
    startupGateCompleted = hasPrimedFirstFrame = false;
    // Set by hand and not through BeginStartupGate, which would reset the attempt counter. A video
    // that repeatedly starts and then stalls thus still reaches the limit.
    isStartupGateActive = true;
    MuteAudioForPrime();
    if (engine::PlayableDirector* d = director.get(); d && d->state() == engine::PlayState::Playing) {
        startupGatePausedDirector = true;
        d->Pause();
    }
    RecoverStartupGate();
}

// Ends the gate without completing it; startupGateCompleted keeps its value. With resumeDirector
// the timeline runs on if the gate had paused it.
void VideoPlayableBehaviour::CancelStartupGate(bool resumeDirector) {
    if (auto* timeout = startupGateTimeout.get()) timeout->Cancel();
    if (engine::VideoPlayer* p = videoPlayer_.get()) {
        unsubscribeFrame(GateFrame);
        unsubscribeFrame(PlaybackFrame);
        // Priming listens through the same switch and still needs its frame.
        if (!isPrimingFirstFrame) p->sendFrameReadyEvents = false;
    }
    isStartupGateActive = startupGateFrameReceived = startupGateWaitingForFrame = monitoringPlaybackFrames =
        false;
    // Cleared first: resuming plays the clip again, which may begin a new gate at once.
    const bool resume = resumeDirector && startupGatePausedDirector && director;
    startupGatePausedDirector = false;
    if (resume) director->Resume();
}

void VideoPlayableBehaviour::OnPrepareCompleted(engine::VideoPlayer* player) {
    // Cleared before going on, because UpdatePlayback treats a player that is still preparing as
    // not ready and would return without starting it.
    preparing = false;
    if (player) player->waitForFirstFrame = false;
    LogStartupGate("PrepareDone");
    if (isStartupGateActive)
        StartStartupGateVideo();
    else
        TryStartPlaybackWhenReady();
}

void VideoPlayableBehaviour::OnVideoError(engine::VideoPlayer*, const std::string& message) {
    // The video will not deliver the awaited frame, so the director is released and the timeline
    // goes on without it.
    CancelStartupGate(true);
    engine::Debug::LogError("Timeline video error: " + message);
}

// ---- Sound ----

void VideoPlayableBehaviour::MuteAudioForPrime() {
    engine::VideoPlayer* p = videoPlayer_.get();
    // A second call while muted must do nothing: it would save the volume 0 as the one to restore,
    // and the source would stay silent.
    if (!p || mute || isAudioMutedForPrime) return;
    isAudioMutedForPrime = true;
    if (p->audioOutputMode == engine::VideoAudioOutputMode::Direct) {
        for (uint16_t i = 0; i < GetAudioTrackCount(); ++i) p->SetDirectAudioVolume(i, 0);
        return;
    }
    engine::IExposedPropertyTable* r = resolver();
    if (engine::AudioSource* s = resolveComponent(audioSource, r); !engine::isNull(s)) {
        primeMutedAudioSource = engine::Ref<engine::AudioSource>(s);
        primeMutedAudioSourceVolume = s->volume();
        s->setVolume(0);
    }
}

void VideoPlayableBehaviour::RestoreAudioAfterPrime() {
    engine::VideoPlayer* p = videoPlayer_.get();
    if (!isAudioMutedForPrime || !p || mute) return;
    isAudioMutedForPrime = false;
    if (p->audioOutputMode == engine::VideoAudioOutputMode::Direct) {
        // Full volume is a starting point; ApplyVisibility scales it by the clip's weight again
        // when PrepareFrame or OnBehaviourPlay finishes.
        for (uint16_t i = 0; i < GetAudioTrackCount(); ++i) p->SetDirectAudioVolume(i, 1);
        return;
    }
    if (engine::AudioSource* s = primeMutedAudioSource.get()) s->setVolume(primeMutedAudioSourceVolume);
    primeMutedAudioSource = {};
}

void VideoPlayableBehaviour::RestoreOutputToDisplayRenderTexture() {
    engine::VideoPlayer* p = videoPlayer_.get();
    if (!p || !videoRenderTexture) return;
    p->renderMode = engine::VideoRenderMode::RenderTexture;
    p->setTargetTexture(videoRenderTexture.get());
}

// ---- Priming ----

bool VideoPlayableBehaviour::ShouldPrimeRenderTexture() const {
    // Priming draws a frame into the target. A texture of the clip's own can take that at any
    // time, but a shared one may be on show for something else, so the flag decides.
    return !renderTexture || canPrimeSharedRenderTexture;
}

// Moves priming on by one step per call: it counts waiting frames while priming runs, and
// otherwise starts it as soon as the player is prepared. With a first frame already there it does
// nothing.
void VideoPlayableBehaviour::TryPrimeDuringPreload() {
    if (isPrimingFirstFrame) {
        TryCompletePrimeAfterTimeout();
        return;
    }
    if (hasPrimedFirstFrame || preparing || !EnsureVideoPlayer() || !videoPlayer_->isPrepared()) return;
    if (ShouldPrimeRenderTexture())
        PrimeFirstFrame();
    else
        SkipPrimeAndMarkReady();
}

// Plays the video silently from its in point until the first frame is drawn. OnFirstFrameReady
// then stops it, so the picture is ready when the clip begins.
void VideoPlayableBehaviour::PrimeFirstFrame() {
    engine::VideoPlayer* p = videoPlayer_.get();
    if (p && p->isPrepared() && !isPrimingFirstFrame && !hasPrimedFirstFrame) {
        if (!ShouldPrimeRenderTexture()) {
            SkipPrimeAndMarkReady();
            return;
        }
        EnsureRenderTexture();
        isPrimingFirstFrame = true;
        primeFrameWaitFrames = 0;
        MuteAudioForPrime();
        p->sendFrameReadyEvents = true;
        // Connected before Play, and kept if the handler is already in place.
        if (!frameIds_[FirstFrame]) subscribeFrame(FirstFrame);
        p->timeReference = engine::VideoTimeReference::Freerun;
        p->skipOnDrop = true;
        SyncVideoTime(clipInTime);
        p->Play();
        return;
    }
    // Reached when priming is not possible or not needed; playback starts here if it was asked for
    // and the first frame is there.
    TryStartPlaybackWhenReady();
}

void VideoPlayableBehaviour::OnFirstFrameReady(engine::VideoPlayer* player, int64_t frame) {
    unsubscribeFrame(FirstFrame);
    if (player) player->sendFrameReadyEvents = false;
    hasRuntimeDisplayedFrame = true;
    // During a gate this frame is the one being waited for: the gate is completed and the player
    // keeps running. Pausing and rewinding, as below, belongs to priming ahead of playback.
    if (isStartupGateActive) {
        isPrimingFirstFrame = false;
        primeFrameWaitFrames = 0;
        startupGateFrameReceived = true;
        LogStartupGate(fmt::format("PrimeFrameReady frame={0}", frame));
        CompleteStartupGate();
        return;
    }
    if (player) player->Pause();
    SyncVideoTime(clipInTime);
    isPrimingFirstFrame = false;
    primeFrameWaitFrames = 0;
    hasPrimedFirstFrame = true;
    // Playback was asked for while priming was still running, so it starts now without waiting for
    // the next timeline frame.
    if (shouldPlayWhenReady) UpdatePlayback(resumeTime(), pendingPlaybackSpeed);
}

// Counts the calls made while waiting and gives up at the limit. In a gate the failure goes to
// RecoverStartupGate. Otherwise the player is paused and rewound, and as hasPrimedFirstFrame stays
// false, a later call may prime again.
void VideoPlayableBehaviour::TryCompletePrimeAfterTimeout() {
    if (!isPrimingFirstFrame) return;
    if (++primeFrameWaitFrames < PrimeFrameTimeoutFrames) return;
    unsubscribeFrame(FirstFrame);
    engine::VideoPlayer* p = videoPlayer_.get();
    if (p) p->sendFrameReadyEvents = false;
    if (isStartupGateActive) {
        isPrimingFirstFrame = false;
        primeFrameWaitFrames = 0;
        RecoverStartupGate();
        return;
    }
    if (p && p->isPlaying()) p->Pause();
    SyncVideoTime(clipInTime);
    isPrimingFirstFrame = false;
    primeFrameWaitFrames = 0;
}

// Makes the next playback go through gate and priming again while keeping the player and its
// surface. isPrimingFirstFrame is cleared ahead of CancelStartupGate, which therefore switches the
// frame events off as well.
void VideoPlayableBehaviour::ResetPreparation() {
    preparing = hasPrimedFirstFrame = isPrimingFirstFrame = startupGateCompleted = false;
    startupGateFrameReceived = startupGateWaitingForFrame = monitoringPlaybackFrames = false;
    hasRuntimeDisplayedFrame = needsRenderTextureClearBeforePlayback = editorPreviewSeekPending = false;
    startupGateRecoverAttempts = playbackFrameWaitFrames = playbackFrameReadyCount = 0;
    editorPreviewDisplayedFrame = editorPreviewActiveSeekFrame = editorPreviewQueuedSeekFrame = -1;
    CancelStartupGate(true);
    primeFrameWaitFrames = 0;
}

// Writes the player's state beside each gate step. Without a player those fields stay empty, so it
// can be called at any point.
void VideoPlayableBehaviour::LogStartupGate(const std::string& message) {
    engine::VideoPlayer* p = videoPlayer_.get();
    engine::Debug::Log(fmt::format(
        "Timeline video gate {0}: clip='{1}', prepared='{2}', playing='{3}', skipOnDrop='{4}', frame='{5}', "
        "pendingSyncTime={6:.3f}",
        message, clipName(), p ? boolText(p->isPrepared()) : "", p ? boolText(p->isPlaying()) : "",
        p ? boolText(p->skipOnDrop) : "", p ? std::to_string(p->frame()) : "", pendingSyncTime));
}

}  // namespace RAZoro::Timeline
