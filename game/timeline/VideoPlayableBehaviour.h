#pragma once
// The node behaviour of one video clip on a video track: it owns one video player on a hidden
// object, has it render into a render texture and (in every render mode but texture-only) shows that
// texture on a quad kept in front of a camera at the right distance and size. Visibility and sound
// follow the clip's weight. A clip without a shared texture takes one of the video's size from the
// temporary texture pool when it first plays or primes, and gives it back when the clip is left or
// its graph goes: a timeline of hundreds of clips holds only the textures of the clips playing, and
// clips of one size one after the other reuse one texture.
//
// In play mode it keeps the video in step with the timeline: the first time the clip wants to play,
// a start-up gate pauses the director and silences the clip until the video is prepared (8 s at
// most) and its first frame has come (5 s at most); a time-out re-prepares the video, at most twice,
// before the gate gives up and lets the timeline run. After the gate the video runs on the
// timeline's time as its external clock, and the gate comes back when frames stop arriving. Outside
// play mode the player stays paused on the exact frame of the timeline time (the editor preview).
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/timeline/Director.h"
#include "engine/video/VideoPlayer.h"

namespace RAZoro::Timeline {

// What a video clip asset says of its clip; the behaviour of each clip node takes a copy.
struct VideoClipSettings {
    std::shared_ptr<const engine::VideoClip> videoClip;
    engine::ExposedReference<engine::Camera> targetCamera;
    engine::ExposedReference<engine::AudioSource> audioSource;
    bool mute = false;
    bool loop = false;
    int renderMode = 1;
    int aspectRatio = 2;
    double preloadTime = 1.0;
    engine::Ref<engine::RenderTexture> renderTexture;
    // Written by the track each time a graph is built.
    double clipInTime = 0;
    double startTime = 0;
};

class VideoPlayableBehaviour : public engine::PlayableBehaviour,
                               public VideoClipSettings,
                               public std::enable_shared_from_this<VideoPlayableBehaviour> {
public:
    enum class StartupGateTimeoutStage : int32_t { Prepare = 0, FirstFrame = 1 };

    // Times one stage of the gate on real time: fires when both the seconds and at least
    // MinGateTimeoutFrames frames have passed.
    class StartupGateTimeout : public engine::Behaviour {
    public:
        StartupGateTimeout() = default;
        StartupGateTimeout(const StartupGateTimeout& other) : Behaviour(other) {}
        ENGINE_CLONEABLE(StartupGateTimeout)

        std::weak_ptr<VideoPlayableBehaviour> owner;
        StartupGateTimeoutStage stage = StartupGateTimeoutStage::Prepare;
        float timeoutAt = 0;
        int32_t elapsedFrames = 0;
        bool running = false;

        void Begin(const std::shared_ptr<VideoPlayableBehaviour>& owner, StartupGateTimeoutStage stage,
                   float seconds);
        void Cancel();

    protected:
        void update() override;
    };

    engine::Ref<engine::Transform> ownerTransform;
    engine::Ref<engine::PlayableDirector> director;
    engine::Ref<engine::GameObject> playerRoot;
    engine::Ref<engine::GameObject> videoSurface;
    engine::Ref<engine::Material> videoMaterial;
    engine::Ref<engine::RenderTexture> videoRenderTexture;
    bool ownsSurface = false;
    bool ownsMaterial = false;
    bool ownsRenderTexture = false;
    // The bytes of the pooled texture this clip holds, counted in OwnedVideoTextureBytes until it
    // goes back.
    std::size_t ownedTextureBytes_ = 0;
    // Refused by the budget: not asked again until the clip is left.
    bool textureRefused = false;
    bool preparing = false;
    bool hasPrimedFirstFrame = false;
    bool isPrimingFirstFrame = false;
    int32_t primeFrameWaitFrames = 0;
    static constexpr int32_t PrimeFrameTimeoutFrames = 90;
    bool shouldPlayWhenReady = false;
    double pendingSyncTime = -1;
    int64_t editorPreviewDisplayedFrame = -1;
    bool editorPreviewSeekPending = false;
    int64_t editorPreviewActiveSeekFrame = -1;
    int64_t editorPreviewQueuedSeekFrame = -1;
    float pendingPlaybackSpeed = 1;
    bool isStartupGateActive = false;
    bool startupGateCompleted = false;
    bool startupGatePausedDirector = false;
    bool startupGateFrameReceived = false;
    bool startupGateWaitingForFrame = false;
    int32_t startupGateRecoverAttempts = 0;
    bool monitoringPlaybackFrames = false;
    int32_t playbackFrameWaitFrames = 0;
    int32_t playbackFrameReadyCount = 0;
    engine::Ref<StartupGateTimeout> startupGateTimeout;
    bool isAudioMutedForPrime = false;
    engine::Ref<engine::AudioSource> primeMutedAudioSource;
    float primeMutedAudioSourceVolume = 1;
    engine::Ref<engine::Camera> boundCamera;
    bool canPrimeSharedRenderTexture = true;
    bool hasRuntimeDisplayedFrame = false;
    bool needsRenderTextureClearBeforePlayback = false;
    bool loggedMissingCamera = false;
    bool loggedInitialize = false;
    bool loggedCreatePlayer = false;

    static constexpr int32_t MaxStartupGateRecoverAttempts = 2;
    static constexpr int32_t MinGateTimeoutFrames = 10;
    static constexpr int32_t PlaybackFrameTimeoutFrames = 90;
    static constexpr double EditorPreviewFrameEpsilon = 0.00001;
    // The most bytes the pooled textures that clips hold at one time take together (32 clips of the
    // default 1920 x 1080, four of the largest size); past it a clip is left without one.
    static constexpr std::size_t MaxVideoTextureBytes = std::size_t{256} << 20;
    static inline std::size_t OwnedVideoTextureBytes = 0;
    static constexpr float PrepareGateTimeoutSeconds = 8.0f;
    static constexpr float FirstFrameGateTimeoutSeconds = 5.0f;
    static constexpr const char* VideoSurfaceName = "Timeline Video Surface";
    // The unlit shader the created surface's material uses.
    static constexpr const char* UnlitShaderName = "Universal Render Pipeline/Unlit";

    ~VideoPlayableBehaviour() override;

    engine::VideoPlayer* videoPlayer() const { return videoPlayer_.get(); }
    void setVideoPlayer(engine::VideoPlayer* player) {
        videoPlayer_ = engine::Ref<engine::VideoPlayer>(player);
    }
    engine::IExposedPropertyTable* resolver() const;

    // Set-up and surface.
    void Initialize(engine::Transform* owner, engine::IExposedPropertyTable* table);
    bool EnsureVideoPlayer();
    engine::Camera* ResolveCamera();
    static engine::Camera* ResolveFallbackCamera();
    void CreatePlayer(engine::Camera* camera);
    void ConfigureAudio();
    void ConfigureDisplay(engine::Camera* camera);
    // The shared texture, or a pooled one of the video's size within the budget; at once when the
    // clip has one already.
    void EnsureRenderTexture();
    // Gives a pooled texture back (a shared one stays with its name).
    void ReleaseRenderTexture();
    void EnsureVideoSurface(engine::Camera* camera);
    void UpdateSurfaceTransform(engine::Camera* camera);
    float GetSurfaceDistance(engine::Camera* camera) const;
    static void GetViewportSizeAtDistance(engine::Camera* camera, float distance, float& width,
                                          float& height);
    float GetVideoAspect() const;
    engine::Vector3 CalculateSurfaceScale(engine::Camera* camera, float distance) const;
    static int ResolveVisibleLayer(engine::Camera* camera);
    static void SetLayerRecursively(engine::GameObject* go, int layer);
    static void ConfigureVideoMaterial(engine::Material* material);
    void ApplyRenderTextureToMaterial();
    void ApplyVisibility(float weight);
    bool ClearVideoRenderTexture();
    uint16_t GetAudioTrackCount() const;
    void DestroySurface();
    void DestroyPlayer();

    // Editor preview.
    void UpdateEditorPreview(double syncTime, float weight, float speed);
    void RequestEditorPreviewFrame(double syncTime, bool previewPlaying);
    int64_t GetPreviewFrame(double syncTime) const;
    void OnVideoSeekCompleted(engine::VideoPlayer* player);
    void ResetEditorPreviewState();
    static bool ShouldUseRuntimeStartupGate();

    // Timeline call-backs.
    void OnBehaviourPlay(engine::Playable playable, const engine::FrameData& info) override;
    void OnBehaviourPause(engine::Playable playable, const engine::FrameData& info) override;
    void PrepareFrame(engine::Playable playable, const engine::FrameData& info) override;
    void OnPlayableDestroy(engine::Playable playable) override;

    // Play-mode control.
    void PrepareVideo();
    double GetEffectivePreloadTime() const;
    void UpdatePlayback(double syncTime, float speed);
    double GetPrepareStartTime() const;
    double GetClampedVideoTime(double time) const;
    void SyncVideoTime(double time);
    void SyncVideoToPlayable(engine::Playable playable);
    void MarkNeedsRenderTextureClearAfterSkip(const engine::FrameData& info, bool reachedEnd);
    void ClearRenderTextureBeforePlaybackIfNeeded();
    void BeginStartupGate();
    void StartStartupGateVideo();
    void CompleteStartupGate();
    void RecoverStartupGate();
    void EnsureStartupGateTimeout();
    void OnStartupGateTimeout(StartupGateTimeoutStage stage);
    void CancelStartupGate(bool resumeDirector);
    void BeginSmoothPlayback(double syncTime, float speed);
    void MonitorPlaybackFrames();
    void StartPlayback();
    void TryStartPlaybackWhenReady();
    void SkipPrimeAndMarkReady();
    void TryPrimeDuringPreload();
    bool ShouldPrimeRenderTexture() const;
    void PrimeFirstFrame();
    void TryCompletePrimeAfterTimeout();
    void MuteAudioForPrime();
    void RestoreAudioAfterPrime();
    void RestoreOutputToDisplayRenderTexture();
    void LogStartupGate(const std::string& message);
    void ResetPreparation();
    void SetCanPrimeSharedRenderTexture(bool value) { canPrimeSharedRenderTexture = value; }

    // Player events.
    void OnPrepareCompleted(engine::VideoPlayer* player);
    void OnVideoError(engine::VideoPlayer* player, const std::string& message);
    void OnStartupGateFrameReady(engine::VideoPlayer* player, int64_t frame);
    void OnPlaybackFrameReady(engine::VideoPlayer* player, int64_t frame);
    void OnFirstFrameReady(engine::VideoPlayer* player, int64_t frame);

private:
    enum FrameHandler { FirstFrame, GateFrame, PlaybackFrame, FrameHandlerCount };
    void subscribeFrame(FrameHandler which);
    void unsubscribeFrame(FrameHandler which);
    void cacheResolver(engine::Playable playable);
    // The video time of the clip node: the timeline's clip nodes count their time from the clip-in
    // already (clip-in + time into the clip x speed), so the clip-in is not added again.
    static double videoTimeOf(engine::Playable playable) { return playable.GetTime(); }
    double resumeTime() const { return pendingSyncTime >= 0 ? pendingSyncTime : clipInTime; }
    std::string clipName() const { return videoClip ? videoClip->name : "null"; }
    std::string resolverTypeName() const;

    engine::Ref<engine::VideoPlayer> videoPlayer_;
    engine::IExposedPropertyTable* resolver_ = nullptr;
    // The resolver's object, so a destroyed resolver is never used.
    engine::Ref<engine::Object> resolverObject_;
    int prepareId_ = 0, errorId_ = 0, seekId_ = 0;
    int frameIds_[FrameHandlerCount] = {};
};

}  // namespace RAZoro::Timeline
